// kill -9 while the history is being saved: a child process saves a history
// of 100,000 draws over another one and is killed at random moments, and at
// the exact system calls of the save (strace's fault injection). After every
// kill the folder holds the old or the new file whole, and the next start
// leaves no temporary file behind. The test starts itself as that child:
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
        if (!storage::WriteHistoryFile(path, std::int32_t(records.size()),
                                       [&](std::int32_t i) { return std::string_view(records[std::size_t(i)]); })
                 .Ok())
            return 2;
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
// file. Then the next start: it offers a finished stray (answered Yes),
// shows a whole history, and once closed only the two files remain.
void CheckAfterKill(const QString& folder, int* straysLeft)
{
    const QString history = storage::PathIn(folder, storage::kHistoryFileName);
    QVERIFY2(Which(Read(history)) != "neither", "kvr.dat is neither the old nor the new file");
    for (const QString& name : Entries(folder)) {
        if (name.startsWith("kvr.dat.")) {
            ++*straysLeft;
            QVERIFY2(Which(Read(storage::PathIn(folder, name))) != "neither", qPrintable(name + " is cut short"));
        }
    }
    {
        YesToEveryBox yes;
        Form1 form({QStringLiteral("Kivora"), folder, QStringLiteral("Copyright (C) 2026 Kivora"), QString()});
        QVERIFY(form.Start());
        QCOMPARE(form.List1->ListCount(), kDraws);
        QVERIFY(form.close());
    }
    QCOMPARE(Entries(folder), (QStringList{"kvr.dat", "kvr.ini"}));
    QVERIFY(Which(Read(history)) != "neither");
}

} // namespace

class KillTest : public QObject {
    Q_OBJECT

private slots:
    void killedAtRandomMoments();
    void killedAtSystemCalls_data();
    void killedAtSystemCalls();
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
    QTest::addColumn<bool>("stray");

    // The save: open an unnamed file, write, fdatasync, link it in under a
    // temporary name, rename that over kvr.dat.
    QTest::newRow("first write") << "write"                    << false;
    QTest::newRow("fdatasync")   << "fdatasync,fsync"          << false;
    QTest::newRow("linkat")      << "link,linkat"              << false;
    QTest::newRow("rename")      << "rename,renameat,renameat2" << true;
}

void KillTest::killedAtSystemCalls()
{
    QFETCH(QString, syscalls);
    QFETCH(bool, stray);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QSKIP("strace is not installed (scripts/deps installs it)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(PutOldHistory(dir.path()));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscalls, "-e",
                         "inject=" + syscalls + ":signal=KILL:when=1", QCoreApplication::applicationFilePath(),
                         "--save-once", dir.path()});
    QVERIFY(child.waitForFinished(60000));
    // strace ends as its child did: killed.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), SIGKILL);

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

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--save-loop") == 0 || std::strcmp(argv[1], "--save-once") == 0))
        return Save(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[1], "--save-loop") == 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Q_INIT_RESOURCE(icons);
    toolkit::UseJapanese();
    KillTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "kill_test.moc"
