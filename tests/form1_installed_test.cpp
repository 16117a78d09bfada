// The window as an installed program meets it: files left in the program's
// folder by an earlier portable use, a position saved on a screen that is
// gone, the desktop session ending with draws unsaved, and the program
// started again while its window runs.

#include "form_fixture.h"
#include "single_instance.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtGui/private/qguiapplication_p.h>

using namespace kivora;
using namespace kivora::testing;

class Form1InstalledTest : public QObject {
    Q_OBJECT

private slots:
    void historyOfThePortableFolderIsReadAndSavedToTheDataFolder();
    void dataFolderOwnFilesWinOverThePortableOnes();

    void reachability_data();
    void reachability();
    void savedPositionOffEveryScreenComesBack_data();
    void savedPositionOffEveryScreenComesBack();

    void sessionEnd_data();
    void sessionEnd();
    void sessionEndThatCannotSaveIsToldAndHeldBack();
    void sessionManagersCommitRequestSavesTheDraws();

    void secondStartBringsTheWindowBack_data();
    void secondStartBringsTheWindowBack();
};

void Form1InstalledTest::historyOfThePortableFolderIsReadAndSavedToTheDataFolder()
{
    FormFixture portable; // the program's folder, no longer written
    portable.Write("kvr.dat", kTwoDraws);
    portable.Write("kvr.ini", "0,960,720,40,9,C00000\r\n");
    FormFixture fixture;
    fixture.SetSeedFolder(portable.Folder());
    Form1& form = fixture.Start();

    QCOMPARE(form.List1->ListCount(), 2);
    QCOMPARE(form.Text2->Text(), QStringLiteral("40"));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 2件中、最新 2件を集計"));
    QCOMPARE(form.LabTotal[4].Caption(), QStringLiteral("1")); // 05

    AddDraw(form);
    QVERIFY(form.Modified());
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.dat"), kTwoDraws + kAddedDraw);
    QCOMPARE(fixture.Read("kvr.ini"), QByteArray("0,960,720,40,9,C00000\r\n"));
    QCOMPARE(portable.Read("kvr.dat"), kTwoDraws); // left as it was
    QCOMPARE(portable.Read("kvr.ini"), QByteArray("0,960,720,40,9,C00000\r\n"));

    // Until a save moves it, the portable history stays the starting point.
    FormFixture unchanged;
    unchanged.SetSeedFolder(portable.Folder());
    QCOMPARE(unchanged.Start().List1->ListCount(), 2);
    QVERIFY(unchanged.Close());
    QVERIFY(!unchanged.Exists("kvr.dat"));
    QVERIFY(unchanged.Exists("kvr.ini"));
}

void Form1InstalledTest::dataFolderOwnFilesWinOverThePortableOnes()
{
    FormFixture portable;
    portable.Write("kvr.dat", kTwoDraws);
    portable.Write("kvr.ini", "0,960,720,40,9,C00000\r\n");
    FormFixture fixture;
    fixture.Write("kvr.dat", QByteArray()); // every draw deleted earlier: still the user's own history
    fixture.Write("kvr.ini", "0,960,720,20,7,FF8080\r\n");
    fixture.SetSeedFolder(portable.Folder());
    Form1& form = fixture.Start();
    QCOMPARE(form.List1->ListCount(), 0);
    QCOMPARE(form.Text2->Text(), QStringLiteral("20"));
    QVERIFY(fixture.Close());
}

void Form1InstalledTest::reachability_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<bool>("reachable");

    const QRect full(0, 0, 1024, 768), taskbarBelow(0, 0, 1024, 728);
    const QList<QRect> one{full}, two{full, QRect(1024, 0, 1280, 1024)};
    QTest::newRow("centred")                 << QRect(154, 155, 716, 418) << one << true;
    QTest::newRow("title bar 4 rows in")     << QRect(154, -20, 716, 418) << one << true;
    QTest::newRow("title bar 3 rows in")     << QRect(154, -21, 716, 418) << one << false;
    QTest::newRow("64 pixels at the left")   << QRect(-652, 100, 716, 418) << one << true;
    QTest::newRow("63 pixels at the left")   << QRect(-653, 100, 716, 418) << one << false;
    QTest::newRow("below the taskbar line")  << QRect(100, 726, 716, 418) << QList<QRect>{taskbarBelow} << false;
    QTest::newRow("second monitor")          << QRect(1500, 300, 716, 418) << two << true;
    QTest::newRow("second monitor gone")     << QRect(1500, 300, 716, 418) << one << false;
    // 922 px at scale 1 is off a 1024 px screen shown at scale 2 (512 px wide).
    QTest::newRow("saved at another scale")  << QRect(922, 100, 716, 418) << QList<QRect>{QRect(0, 0, 512, 384)} << false;
    QTest::newRow("screen smaller than it")  << QRect(0, 0, 716, 418) << QList<QRect>{QRect(0, 0, 640, 480)} << false;
    QTest::newRow("no screen")               << QRect(0, 0, 716, 418) << QList<QRect>{} << false;
}

void Form1InstalledTest::reachability()
{
    QFETCH(QRect, outer);
    QFETCH(QList<QRect>, areas);
    QFETCH(bool, reachable);
    QCOMPARE(toolkit::IsReachable(outer, areas), reachable);
}

void Form1InstalledTest::savedPositionOffEveryScreenComesBack_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("kept");

    QTest::newRow("on the screen")             << QByteArray("0,960,720,15,7,FF8080\r\n") << true;
    QTest::newRow("partly above, reachable")   << QByteArray("0,709.5,-300,15,7,FF8080\r\n") << true;
    QTest::newRow("right of the screen")       << QByteArray("0,13830,720,15,7,FF8080\r\n") << false;
    QTest::newRow("above the screen")          << QByteArray("0,960,-1500,15,7,FF8080\r\n") << false;
    QTest::newRow("on a monitor that is gone") << QByteArray("0,-30000,30000,15,7,FF8080\r\n") << false;
}

void Form1InstalledTest::savedPositionOffEveryScreenComesBack()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, kept);
    FormFixture fixture;
    fixture.Write("kvr.ini", settings);
    Form1& form = fixture.Start();

    const QList<QByteArray> fields = settings.trimmed().split(',');
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (kept) {
        QCOMPARE(form.Left(), std::nearbyint(fields[1].toDouble()));
        QCOMPARE(form.Top(), std::nearbyint(fields[2].toDouble()));
    } else {
        const QSize outer = form.frameGeometry().size();
        QCOMPARE(form.Left(), (screen.width() - outer.width()) * 15.0 / 2);
        QCOMPARE(form.Top(), (screen.height() - outer.height()) * 15.0 / 2 - 128);
    }
    QCOMPARE(form.Text2->Text(), QStringLiteral("15")); // the rest of the file still applies
    QVERIFY(fixture.Close());
}

void Form1InstalledTest::sessionEnd_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("mayAsk");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("held");  // the window asks the session to go on
    QTest::addColumn<bool>("historyWritten");

    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    QTest::newRow("unchanged")            << false << true  << 0      << false << false;
    QTest::newRow("yes saves")            << true  << true  << yes    << false << true;
    QTest::newRow("no drops the draws")   << true  << true  << no     << false << false;
    QTest::newRow("cancel holds the end") << true  << true  << cancel << true  << false;
    QTest::newRow("nobody to ask: saved") << true  << false << 0      << false << true;
}

void Form1InstalledTest::sessionEnd()
{
    QFETCH(bool, change);
    QFETCH(bool, mayAsk);
    QFETCH(int, answer);
    QFETCH(bool, held);
    QFETCH(bool, historyWritten);

    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    fixture.Write("kvr.ini", "0,960,720,15,7,FF8080\r\n");
    Form1& form = fixture.Start();
    if (change) {
        AddDraw(form);
        QVERIFY(form.Modified());
    }
    form.Text2->SetText("20");

    MessageBoxAnswer seen;
    if (answer)
        AnswerNextMessageBox(QMessageBox::StandardButton(answer), &seen);
    QCOMPARE(form.EndSession(mayAsk), held);

    QCOMPARE(seen.shown, answer ? 1 : 0);
    if (answer)
        QCOMPARE(seen.text, QStringLiteral("更新内容をデータファイルに保存しますか？"));
    QCOMPARE(fixture.Read("kvr.dat"), historyWritten ? kTwoDraws + kAddedDraw : kTwoDraws);
    QCOMPARE(fixture.Read("kvr.ini"), QByteArray(held ? "0,960,720,15,7,FF8080\r\n" : "0,960,720,20,7,FF8080\r\n"));
    QVERIFY(form.isVisible()); // the session, not the window, ends the program
    QCOMPARE(form.Modified(), held);

    // What the session end settled is not asked again at a later close.
    if (held)
        AnswerNextMessageBox(QMessageBox::No);
    QVERIFY(fixture.Close());
}

void Form1InstalledTest::sessionEndThatCannotSaveIsToldAndHeldBack()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    AddDraw(form);
    QVERIFY(form.Modified());
    QVERIFY(QDir(fixture.Folder()).mkdir("kvr.dat")); // a folder where the file should go

    MessageBoxAnswer question, failure;
    AnswerNextMessageBox(QMessageBox::Yes, &question);
    AnswerNextMessageBox(QMessageBox::Ok, &failure);
    QVERIFY(form.EndSession(true));
    QCOMPARE(failure.shown, 1);
    QVERIFY(failure.text.contains("保存できませんでした"));
    QVERIFY(form.Modified());

    QVERIFY(!form.EndSession(false)); // nobody to tell: nothing shown, and the end goes on
    QVERIFY(form.Modified());

    QVERIFY(QDir(fixture.Folder()).rmdir("kvr.dat"));
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.dat"), kAddedDraw);
}

// The request as the platform raises it (the offscreen platform's session
// manager lets nobody be asked).
void Form1InstalledTest::sessionManagersCommitRequestSavesTheDraws()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    AddDraw(form);
    QVERIFY(form.Modified());
    QGuiApplicationPrivate* app = QGuiApplicationPrivate::instance();
    QVERIFY(app->session_manager);
    app->commitData();
    QCOMPARE(fixture.Read("kvr.dat"), kAddedDraw);
    QVERIFY(!form.Modified());
    QVERIFY(fixture.Close());
}

void Form1InstalledTest::secondStartBringsTheWindowBack_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("state"); // WindowState once it is back

    QTest::newRow("minimised")                 << "minimised" << 0;
    QTest::newRow("maximised, then minimised") << "maximised, then minimised" << 2;
    QTest::newRow("behind another window")     << "behind" << 0;
}

// The program started again on the same folder (the built program, as the
// user starts it): the running window is restored, as it was before it was
// minimised, raised and activated; the second start ends on its own.
void Form1InstalledTest::secondStartBringsTheWindowBack()
{
    QFETCH(QString, before);
    QFETCH(int, state);
    FormFixture fixture;
    Form1& form = fixture.Start();
    SingleInstance instance(fixture.Folder()); // as main() holds it for the window
    QVERIFY(instance.IsFirst());
    instance.ListenForLaterStarts([&form] { form.BringToFront(); });

    QWidget other;
    if (before.startsWith("maximised")) {
        form.showMaximized();
        QTRY_COMPARE(form.WindowState(), 2);
    }
    if (before.endsWith("minimised")) {
        form.setWindowState(form.windowState() | Qt::WindowMinimized);
        QTRY_COMPARE(form.WindowState(), 1);
    }
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    QVERIFY(!form.isActiveWindow());

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KIVORA_PROGRAM), {QStringLiteral("--data-dir"), fixture.Folder()});
    QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 10000);
    QCOMPARE(form.WindowState(), state);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(fixture.Close());
}

KIVORA_FORM_TEST_MAIN(Form1InstalledTest)
#include "form1_installed_test.moc"
