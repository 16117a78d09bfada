// SIGTERM, SIGHUP and SIGINT sent to the running window, as a session or
// service manager, a closed terminal or Ctrl+C sends them: the draws typed
// in that run are saved without a question and the program ends. The test
// starts itself as the window's process ("--window <folder> <draws>").

#include "app/termination_signals.h"
#include "form_fixture.h"
#include "storage/settings_file.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>

using namespace kivora;
using namespace kivora::testing;

namespace {

const QByteArray kTyped[] = {"01 02 03 04 05 06\r\n", "07 08 09 10 11 12\r\n"};

// The window's process: as main() runs it, with `draws` draws typed. It
// says "ready" once they are typed, or "asked" once the start asks its question.
int RunWindow(const QString& folder, int draws)
{
    Form1 form({QStringLiteral("Kivora"), folder, QStringLiteral("Copyright (C) 2026 Kivora"), QString()});
    const TerminationSignals termination([&form](int) { form.EndOnSignal(); });
    if (!termination.Active())
        return 3;
    const auto say = [](const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    };
    QTimer question;
    question.setInterval(5);
    QObject::connect(&question, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            question.stop();
            say("asked");
        }
    });
    question.start();
    if (!form.Start())
        return 0;
    question.stop();
    for (int d = 0; d < draws; ++d) {
        for (int i = 0; i < 6; ++i)
            form.Text1[i]->SetText(QString::fromLatin1(kTyped[d].mid(3 * i, 2)));
        form.Com1->Widget()->click();
    }
    say("ready");
    return QApplication::exec();
}

} // namespace

class SignalTest : public QObject {
    Q_OBJECT

private slots:
    void signalSavesAndEnds_data();
    void signalSavesAndEnds();
    void signalDuringTheStartsQuestionWritesNothing();
};

void SignalTest::signalSavesAndEnds_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("draws");
    QTest::addColumn<bool>("historyIsAFolder"); // the save of the draws fails

    for (const auto& [name, number] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}, std::pair{"SIGINT", SIGINT}}) {
        QTest::addRow("%s, two draws typed", name) << number << 2 << false;
        QTest::addRow("%s, nothing changed", name) << number << 0 << false;
    }
    // The exit status tells whoever sent the signal that the draws were not saved.
    QTest::newRow("SIGTERM, the save fails") << SIGTERM << 2 << true;
}

void SignalTest::signalSavesAndEnds()
{
    QFETCH(int, signal);
    QFETCH(int, draws);
    QFETCH(bool, historyIsAFolder);

    FormFixture fixture;
    if (historyIsAFolder)
        QVERIFY(QDir(fixture.Folder()).mkdir("kvr.dat"));
    else
        fixture.Write("kvr.dat", kTwoDraws);
    const QDateTime written = QDateTime::currentDateTime().addDays(-3);
    if (!historyIsAFolder) {
        QFile file(fixture.PathOf("kvr.dat"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    }

    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--window"), fixture.Folder(), QString::number(draws), "-platform", "offscreen"});
    QVERIFY(window.waitForStarted());
    QVERIFY(window.waitForReadyRead(20000));
    QCOMPARE(window.readAllStandardOutput(), QByteArray("ready\n"));

    ::kill(pid_t(window.processId()), signal);
    QVERIFY(window.waitForFinished(20000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit); // not killed by the signal
    QCOMPARE(window.exitCode(), historyIsAFolder ? 1 : 0);

    QByteArray expected = kTwoDraws;
    for (int d = 0; d < draws; ++d)
        expected += kTyped[d];
    if (historyIsAFolder)
        QVERIFY(QFileInfo(fixture.PathOf("kvr.dat")).isDir());
    else
        QCOMPARE(fixture.Read("kvr.dat"), expected);
    if (draws == 0) // not even rewritten
        QCOMPARE(QFileInfo(fixture.PathOf("kvr.dat")).lastModified(), written);
    QCOMPARE(storage::ReadSettingsFile(fixture.PathOf("kvr.ini")).outcome, storage::Outcome::Done);
    QCOMPARE(QDir(fixture.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"kvr.dat", "kvr.ini"}));
}

// The start asks about a finished temporary file, newer than kvr.dat; the
// signal ends the program there, before the settings are read: nothing is
// written or removed.
void SignalTest::signalDuringTheStartsQuestionWritesNothing()
{
    FormFixture fixture;
    const QByteArray ini = "0,960,720,40,9,C00000\r\n";
    const QString leftover = "kvr.dat.kivora-saved-Qm3xZ9";
    fixture.Write("kvr.dat", kTwoDraws);
    fixture.Write("kvr.ini", ini);
    fixture.Write(leftover, kTwoDraws + kTyped[0]);
    QFile older(fixture.PathOf("kvr.dat"));
    QVERIFY(older.open(QIODevice::Append));
    QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    older.close();

    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(QCoreApplication::applicationFilePath(), {"--window", fixture.Folder(), "0", "-platform", "offscreen"});
    QVERIFY(window.waitForReadyRead(20000));
    QCOMPARE(window.readLine(), QByteArray("asked\n"));
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(20000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(fixture.Read("kvr.dat"), kTwoDraws);
    QCOMPARE(fixture.Read("kvr.ini"), ini);
    QCOMPARE(fixture.Read(leftover), kTwoDraws + kTyped[0]); // asked again at the next start
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::UseJapanese();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 4 && arguments[1] == QLatin1String("--window"))
        return RunWindow(arguments[2], arguments[3].toInt());
    SignalTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "signal_test.moc"
