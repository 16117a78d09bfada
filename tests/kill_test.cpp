// kill -9 while the history is being saved: a child process saves a history
// of 100,000 draws over another one and is killed at random moments, and at
// the exact system calls of the save (strace's fault injection). After every
// kill the folder holds the old or the new file whole, and the next start
// leaves no temporary file behind. The same system calls made to fail leave
// the old file and nothing else. The test starts itself as that child:
//   --save-loop <folder>   saves the two histories in turn until killed
//   --save-once <folder>   saves the new history once
// KIVORA_KILL_COUNT sets the number of random kills (40 by default).

#include "form_fixture.h"

#include "core/history.h"
#include "storage/file_io.h"
#include "storage/history_file.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstring>
#include <random>

using namespace kivora;
using namespace kivora::testing;

namespace {

constexpr int kDraws = 100000;

const QByteArray& OldHistory()
{
    static const QByteArray bytes = HistoryBytes(kDraws, 1);
    return bytes;
}

const QByteArray& NewHistory()
{
    static const QByteArray bytes = HistoryBytes(kDraws, 2);
    return bytes;
}

std::vector<std::string> RecordsOf(const QByteArray& bytes)
{
    std::vector<std::string> records;
    for (const std::string& line : storage::ParseHistory(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        records.push_back(MakeDrawRecord(int(records.size() + 1), line));
    return records;
}

int Save(const QString& folder, bool loop)
{
    const std::vector<std::string> histories[2] = {RecordsOf(OldHistory()), RecordsOf(NewHistory())};
    const QString path = storage::PathIn(folder, storage::kHistoryFileName);
    if (loop) {
        std::printf("saving\n");
        std::fflush(stdout);
    }
    for (int turn = 1;; ++turn) {
        const std::vector<std::string>& records = histories[turn % 2];
        const storage::Result<> saved = storage::WriteHistoryFile(
            path, std::int32_t(records.size()), [&](std::int32_t i) { return std::string_view(records[std::size_t(i)]); });
        if (!saved.Ok()) {
            std::fprintf(stderr, "not saved: %s\n", qPrintable(saved.reason));
            return 2;
        }
        if (!loop)
            return 0;
    }
}

// Answers every message box with Yes (or OK) while it lives.
class YesToEveryBox {
public:
    YesToEveryBox()
    {
        for (int i = 0; i < 16; ++i) // more boxes than any start and close can show
            toolkit::AnswerNextMsgBox([](QMessageBox& box) {
                QAbstractButton* yes = box.button(QMessageBox::Yes);
                (yes ? yes : box.button(QMessageBox::Ok))->click();
            });
    }
    ~YesToEveryBox() { toolkit::ForgetMsgBoxAnswers(); }
};

// The history a save is about to replace, as kvr.dat in the folder.
bool PutOldHistory(const QString& folder)
{
    QFile file(QDir(folder).filePath("kvr.dat"));
    return file.open(QIODevice::WriteOnly) && file.write(OldHistory()) == OldHistory().size();
}

QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString Which(const QByteArray& bytes)
{
    return bytes == OldHistory() ? QStringLiteral("old") : bytes == NewHistory() ? QStringLiteral("new") : QStringLiteral("neither");
}

// What a kill left: kvr.dat old or new, and any stray a whole old or new
// file. Then the next start: it offers a finished stray that differs from
// kvr.dat (answered Yes), shows a whole history, and once closed only the
// two files remain, and the copy of the replaced history where it was one.
void CheckAfterKill(const QString& folder, int* straysLeft)
{
    const QString history = storage::PathIn(folder, storage::kHistoryFileName);
    QVERIFY2(Which(Read(history)) != "neither", "kvr.dat is neither the old nor the new file");
    bool offered = false;
    for (const QString& name : Entries(folder)) {
        if (name.startsWith("kvr.dat.")) {
            ++*straysLeft;
            const QByteArray bytes = Read(storage::PathIn(folder, name));
            QVERIFY2(Which(bytes) != "neither", qPrintable(name + " is cut short"));
            offered = offered || bytes != Read(history);
        }
    }
    const QByteArray before = Read(history);
    {
        YesToEveryBox yes;
        Form1 form({QStringLiteral("Kivora"), folder, QStringLiteral("Copyright (C) 2026 Kivora"), QString()});
        QVERIFY(form.Start());
        QCOMPARE(form.List1->ListCount(), kDraws);
        QVERIFY(form.close());
    }
    QVERIFY(Which(Read(history)) != "neither");
    if (offered) { // the two histories share no line: the copy stays
        QCOMPARE(Entries(folder), (QStringList{"kvr.dat", "kvr.dat.before-recovery", "kvr.ini"}));
        QCOMPARE(Read(storage::PathIn(folder, "kvr.dat.before-recovery")), before);
        QVERIFY(Read(history) != before);
    } else {
        QCOMPARE(Entries(folder), (QStringList{"kvr.dat", "kvr.ini"}));
    }
}

// Runs this test as the saving child under strace, which makes the listed
// system calls do what `inject` says (strace's inject= syntax after the names).
void SaveUnderStrace(QProcess& child, const QString& strace, const QString& syscalls, const QString& inject,
                     const QString& folder)
{
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // LeakSanitizer (in the sanitized build) cannot run under ptrace: it
    // would end a child that returns with an error of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscalls, "-e",
                         "inject=" + syscalls + ":" + inject, QCoreApplication::applicationFilePath(), "--save-once",
                         folder});
    QVERIFY(child.waitForFinished(60000));
}

} // namespace

class KillTest : public QObject {
    Q_OBJECT

private slots:
    void killedAtRandomMoments();
    void killedAtSystemCalls_data();
    void killedAtSystemCalls();
    void olderLeftoverIsNotOffered();
};

void KillTest::killedAtRandomMoments()
{
    const int kills = qEnvironmentVariableIsSet("KIVORA_KILL_COUNT") ? qEnvironmentVariableIntValue("KIVORA_KILL_COUNT") : 40;
    const unsigned seed = std::random_device{}();
    qInfo("seed %u, %d kills", seed, kills);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 120); // ms; a save takes some 10 to 30

    int straysLeft = 0;
    QMap<QString, int> found;
    for (int k = 0; k < kills; ++k) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(PutOldHistory(dir.path()));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--save-loop", dir.path()});
        QVERIFY(child.waitForReadyRead(20000));
        QThread::msleep(static_cast<unsigned long>(delay(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        ++found[Which(Read(dir.filePath("kvr.dat")))];
        CheckAfterKill(dir.path(), &straysLeft);
        if (QTest::currentTestFailed()) {
            qInfo("failed at kill %d of seed %u", k + 1, seed);
            return;
        }
    }
    qInfo("after the kills: old %d, new %d; strays left by a kill %d", found["old"], found["new"], straysLeft);
}

void KillTest::killedAtSystemCalls_data()
{
    QTest::addColumn<QString>("syscalls");
    QTest::addColumn<QString>("inject"); // signal=KILL, or error=E... to make the call fail
    QTest::addColumn<bool>("stray");

    // The save: open an unnamed file, write, fdatasync, link it in under a
    // temporary name, rename that over kvr.dat.
    QTest::newRow("killed at the first write") << "write"                    << "signal=KILL" << false;
    QTest::newRow("killed at fdatasync")       << "fdatasync,fsync"          << "signal=KILL" << false;
    QTest::newRow("killed at linkat")          << "link,linkat"              << "signal=KILL" << false;
    QTest::newRow("killed at rename")          << "rename,renameat,renameat2" << "signal=KILL" << true;
    // Each step failing: the save says so and leaves nothing beside kvr.dat.
    QTest::newRow("disk full at the first write") << "write"                 << "error=ENOSPC" << false;
    QTest::newRow("the final flush fails")     << "fdatasync,fsync"          << "error=EIO"   << false;
    QTest::newRow("the link fails")            << "link,linkat"              << "error=EIO"   << false;
    QTest::newRow("the rename fails")          << "rename,renameat,renameat2" << "error=EIO"  << false;
}

void KillTest::killedAtSystemCalls()
{
    QFETCH(QString, syscalls);
    QFETCH(QString, inject);
    QFETCH(bool, stray);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QSKIP("strace is not installed (scripts/deps installs it)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(PutOldHistory(dir.path()));

    QProcess child;
    SaveUnderStrace(child, strace, syscalls, inject + ":when=1", dir.path());
    if (inject == "signal=KILL") { // strace ends as its child did: killed
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), SIGKILL);
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 2); // not saved
    }

    QCOMPARE(Which(Read(dir.filePath("kvr.dat"))), QStringLiteral("old"));
    const QStringList strays = Entries(dir.path()).filter(QRegularExpression("^kvr\\.dat\\."));
    QCOMPARE(strays.size(), stray ? 1 : 0);
    if (stray) // killed between the link and the rename: the whole new file
        QCOMPARE(Which(Read(dir.filePath(strays[0]))), QStringLiteral("new"));
    int straysLeft = 0;
    CheckAfterKill(dir.path(), &straysLeft);
    if (stray) // offered at the start and taken
        QCOMPARE(Which(Read(dir.filePath("kvr.dat"))), QStringLiteral("new"));
}

// Cut short at the rename, the save leaves the new history beside the old.
// The next run keeps the old one (Cancel) and saves two other draws onto it:
// from then on the leftover is older than kvr.dat. It must never be offered
// again, neither replace kvr.dat nor go, whatever the answers.
void KillTest::olderLeftoverIsNotOffered()
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QSKIP("strace is not installed (scripts/deps installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(PutOldHistory(dir.path()));
    QProcess child;
    SaveUnderStrace(child, strace, "rename,renameat,renameat2", "signal=KILL:when=1", dir.path());
    const QStringList left = Entries(dir.path()).filter(QRegularExpression("^kvr\\.dat\\."));
    QCOMPARE(left.size(), 1);
    QCOMPARE(Which(Read(dir.filePath(left[0]))), QStringLiteral("new"));
    const AppInfo app{QStringLiteral("Kivora"), dir.path(), QStringLiteral("Copyright (C) 2026 Kivora"), QString()};

    QByteArray typed;
    {
        MessageBoxAnswer question, closing;
        AnswerNextMessageBox(QMessageBox::Cancel, &question);
        Form1 form(app);
        QVERIFY(form.Start());
        QCOMPARE(question.shown, 1);
        AddDrawThroughBoxes(form, {"02", "07", "11", "20", "33", "40"});
        AddDrawThroughBoxes(form, {"03", "08", "15", "27", "36", "42"});
        AnswerNextMessageBox(QMessageBox::Yes, &closing);
        QVERIFY(form.close());
        QCOMPARE(closing.shown, 1);
        typed = Read(dir.filePath("kvr.dat"));
        QCOMPARE(typed, OldHistory() + "02 07 11 20 33 40\r\n03 08 15 27 36 42\r\n");
    }
    {
        MessageBoxAnswer unexpected;
        AnswerNextMessageBox(QMessageBox::Yes, &unexpected);
        Form1 form(app);
        QVERIFY(form.Start());
        toolkit::ForgetMsgBoxAnswers();
        QVERIFY2(unexpected.shown == 0, qPrintable(unexpected.text));
        QCOMPARE(form.List1->ListCount(), kDraws + 2);
        QVERIFY(form.close());
    }
    QCOMPARE(Read(dir.filePath("kvr.dat")), typed);
    QCOMPARE(Entries(dir.path()), (QStringList{"kvr.dat", left[0], "kvr.ini"}));
    QCOMPARE(Which(Read(dir.filePath(left[0]))), QStringLiteral("new"));
}

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--save-loop") == 0 || std::strcmp(argv[1], "--save-once") == 0))
        return Save(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[1], "--save-loop") == 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::UseJapanese();
    FailUnansweredDialogs();
    KillTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "kill_test.moc"
