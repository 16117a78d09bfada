// The window as an installed program meets it: files left in the program's
// folder by an earlier portable use, a position saved on a screen that is
// gone, the desktop session ending with draws unsaved, and the program
// started again while its window runs.

#include "app/single_instance.h"
#include "form_fixture.h"

#include <QGuiApplication>
#include <QProcess>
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

    void placement_data();
    void placement();
    void savedPositionOffEveryScreenComesBack_data();
    void savedPositionOffEveryScreenComesBack();

    void sessionEnd_data();
    void sessionEnd();
    void sessionEndThatCannotSaveIsToldAndHeldBack();
    void sessionManagersCommitRequestSavesTheDraws();
    void windowsQueryEndSession_data();
    void windowsQueryEndSession();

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

void Form1InstalledTest::placement_data()
{
    QTest::addColumn<QRect>("outer"); // a frame of 1-pixel borders and a title bar of 24 rows
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("place");

    const QSize frame(718, 443);
    const QRect full(0, 0, 1024, 768), taskbarBelow(0, 0, 1024, 728), second(1024, 0, 1280, 1024);
    const QList<QRect> one{full}, two{full, second};
    const auto at = [&](int x, int y) { return QRect(QPoint(x, y), frame); };
    QTest::newRow("centred")                          << at(153, 154)  << one << QPoint(153, 154);
    QTest::newRow("title bar 4 rows in")              << at(47, -20)   << one << QPoint(47, -20);
    QTest::newRow("title bar wholly above")           << at(47, -24)   << one << QPoint(47, 0);
    QTest::newRow("saved on 1920x1080, now 1366x768") << at(1190, 640) << QList<QRect>{QRect(0, 0, 1366, 728)}
                                                      << QPoint(648, 285);
#ifndef Q_OS_MACOS
    QTest::newRow("close button off at the right")    << at(400, 100)  << one << QPoint(306, 100);
#endif
    QTest::newRow("half off at the left")             << at(-359, 100) << one << QPoint(-359, 100);
    QTest::newRow("more than half off at the left")   << at(-360, 100) << one << QPoint(0, 100);
    QTest::newRow("below the taskbar line")           << at(100, 726)  << QList<QRect>{taskbarBelow} << QPoint(100, 285);
    QTest::newRow("second monitor")                   << at(1500, 300) << two << QPoint(1500, 300);
    QTest::newRow("across two monitors")              << at(700, 100)  << two << QPoint(700, 100);
    QTest::newRow("second monitor gone")              << at(1500, 300) << one << QPoint(306, 300);
    QTest::newRow("nearer to the second monitor")     << at(2400, 100) << two << QPoint(1586, 100);
    // Two screens showing the same picture: what one shows, the other shows too.
    QTest::newRow("mirrored screens")                 << at(-360, 100) << QList<QRect>{full, full} << QPoint(0, 100);
    // 922 px at scale 1 is off a 1024 px screen shown at scale 2 (512 px wide).
    QTest::newRow("saved at another scale")           << at(922, 100)  << QList<QRect>{QRect(0, 0, 512, 384)}
                                                      << QPoint(0, 0);
    QTest::newRow("no screen")                        << at(-5000, 100) << QList<QRect>{} << QPoint(-5000, 100);
}

void Form1InstalledTest::placement()
{
    QFETCH(QRect, outer);
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, place);
    QCOMPARE(toolkit::PlaceOnAScreen(outer, 24, areas), place);
}

void Form1InstalledTest::savedPositionOffEveryScreenComesBack_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QPointF>("place"); // twips

    // The offscreen platform's screen is 800 x 800 pixels (12000 x 12000
    // twips); its frame adds 2 pixels on every side and no title bar, so the
    // close button is taken as the 24-row square at the top right of the
    // 720 x 422 pixels.
    QTest::newRow("on the screen")             << QByteArray("0,960,720,15,7,FF8080\r\n") << QPointF(960, 720);
    QTest::newRow("partly above, reachable")   << QByteArray("0,709.5,-300,15,7,FF8080\r\n") << QPointF(710, -300);
    QTest::newRow("right of the screen")       << QByteArray("0,13830,720,15,7,FF8080\r\n") << QPointF(1200, 720);
    QTest::newRow("above the screen")          << QByteArray("0,709.5,-1500,15,7,FF8080\r\n") << QPointF(710, 0);
    QTest::newRow("on a monitor that is gone") << QByteArray("0,-30000,30000,15,7,FF8080\r\n") << QPointF(0, 5670);
    // Closed at 1190,640 on a larger screen: moved only as far as needed.
    QTest::newRow("saved on a larger screen")  << QByteArray("0,17850,9600,15,7,FF8080\r\n") << QPointF(1200, 5670);
}

void Form1InstalledTest::savedPositionOffEveryScreenComesBack()
{
    QFETCH(QByteArray, settings);
    QFETCH(QPointF, place);
    FormFixture fixture;
    fixture.Write("kvr.ini", settings);
    Form1& form = fixture.Start();

    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    QCOMPARE(form.Left(), place.x());
    QCOMPARE(form.Top(), place.y());
    QCOMPARE(form.Text2->Text(), QStringLiteral("15")); // the rest of the file still applies
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.ini"), QStringLiteral("0,%1,%2,15,7,FF8080\r\n").arg(place.x()).arg(place.y()).toLatin1());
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
