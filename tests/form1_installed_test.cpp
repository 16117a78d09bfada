// The window as an installed program meets it: files left in the program's
// folder by an earlier portable use, a position saved on a screen that is
// gone, and the desktop session ending with draws unsaved.

#include "form_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/private/qguiapplication_p.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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
    void windowsQueryEndSession_data();
    void windowsQueryEndSession();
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

void Form1InstalledTest::windowsQueryEndSession_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("held"); // the window asks Windows not to end the session
    QTest::newRow("yes saves, the session ends") << int(QMessageBox::Yes) << false;
    QTest::newRow("cancel holds the session") << int(QMessageBox::Cancel) << true;
}

// Windows asks every top-level window with WM_QUERYENDSESSION before a
// logoff or a shutdown, then tells the outcome with WM_ENDSESSION; Qt's
// Windows platform raises the commit request from the first.
void Form1InstalledTest::windowsQueryEndSession()
{
#ifndef Q_OS_WIN
    QSKIP("WM_QUERYENDSESSION is Windows's");
#else
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        QSKIP("needs Qt's Windows platform (form1_session_end_windows runs it there)");
    QFETCH(int, answer);
    QFETCH(bool, held);
    FormFixture fixture;
    Form1& form = fixture.Start();
    AddDraw(form);
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::StandardButton(answer), &seen);
    const auto window = reinterpret_cast<HWND>(form.winId());
    const LRESULT mayEnd = SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    QCOMPARE(seen.shown, 1);
    QCOMPARE(mayEnd == FALSE, held);
    QCOMPARE(fixture.Read("kvr.dat"), held ? QByteArray() : kAddedDraw);
    SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF); // the session went on after all
    if (held)
        AnswerNextMessageBox(QMessageBox::No);
    QVERIFY(fixture.Close());
#endif
}

KIVORA_FORM_TEST_MAIN(Form1InstalledTest)
#include "form1_installed_test.moc"
