// What the program settles before its window opens: the data folder, one
// instance per data folder whatever the environment, and the options.

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kivora;

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
}

bool IsRoot()
{
#ifdef Q_OS_UNIX
    return qEnvironmentVariable("USER") == QLatin1String("root") || QFileInfo(QDir::homePath()).ownerId() == 0;
#else
    return false;
#endif
}

// A lock left by a process that has ended, as after a crash or a kill.
void WriteDeadOwnersLock(const QString& folder)
{
    // The pid of a process that has surely ended: taken while it runs, since
    // QProcess forgets it once the process is gone.
    QProcess ended;
    ended.start(QStringLiteral(KIVORA_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId(); // known only while it runs
    QVERIFY(deadPid > 0);
    QVERIFY(ended.waitForFinished());
    // The host as QLockFile names it: on Windows the computer name, which
    // differs from QSysInfo's host name ("VM" and "vm").
    QString host;
    {
        QTemporaryDir probe;
        QLockFile own(probe.filePath(QStringLiteral("probe.lock")));
        QVERIFY(own.tryLock(0));
        qint64 ownPid = 0;
        QString ownApp;
        QVERIFY(own.getLockInfo(&ownPid, &host, &ownApp));
    }
    QFile lock(LockFilePathFor(folder));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\nkivora\n" + host.toUtf8() + "\n");
}

// The built program on `folder`, with its own temporary and current folders.
void StartProgram(QProcess& p, const QString& folder, const QString& tmp, const QString& cwd,
                  const QStringList& tracedBy = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("TEMP"), tmp);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    const QStringList arguments{QStringLiteral("--data-dir"), folder};
    if (tracedBy.isEmpty())
        p.start(QStringLiteral(KIVORA_PROGRAM), arguments);
    else
        p.start(tracedBy.first(), tracedBy.mid(1) + QStringList{QStringLiteral(KIVORA_PROGRAM)} + arguments);
    QVERIFY(p.waitForStarted());
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void dataFolder_data();
    void dataFolder();
    void dataFolderThatCannotBeMade();
    void userDataFolderIsTheUsersOwn();

    void secondInstanceOnTheSameFolderIsRefused_data();
    void secondInstanceOnTheSameFolderIsRefused();
    void otherFoldersRunSideBySide();
    void lockWithoutALiveOwnerIsTakenOver_data();
    void lockWithoutALiveOwnerIsTakenOver();
    void olderVersionsLockCountsBothWays();
    void plantedLockIsRefusedAndLeftAlone_data();
    void plantedLockIsRefusedAndLeftAlone();
    void lockIsHiddenSharedLikeTheFolderAndGoneAfterUse();

    void programStartsOncePerDataFolder();
    void programInAFolderWithAJapaneseNameAndSpaces();
    void secondStartAsksTheFirstToShowItself();
    void secondStartReachesAFirstStillAskingAtItsStart();
    void programThatCannotStartSaysWhy_data();
    void programThatCannotStartSaysWhy();
    void versionAndHelp();
};

void StartupTest::dataFolder_data()
{
    QTest::addColumn<QString>("program");  // relative to a scratch folder; "-" names a file, not a folder
    QTest::addColumn<QString>("requested"); // --data-dir, relative to the scratch folder
    QTest::addColumn<QString>("expected");  // "program", "user" or the requested folder
    QTest::addColumn<bool>("readOnlyProgram");

    QTest::newRow("program folder writable")  << "bin" << "" << "program" << false;
    QTest::newRow("program folder read-only") << "bin" << "" << "user" << true;
    QTest::newRow("program folder unusable")  << "-" << "" << "user" << false;
    QTest::newRow("inside a macOS bundle")    << "Kivora.app/Contents/MacOS" << "" << "user" << false;
    QTest::newRow("--data-dir wins")          << "bin" << "shared/kivora" << "shared/kivora" << false;
    QTest::newRow("--data-dir on read-only")  << "bin" << "shared" << "shared" << true;
}

void StartupTest::dataFolder()
{
    QFETCH(QString, program);
    QFETCH(QString, requested);
    QFETCH(QString, expected);
    QFETCH(bool, readOnlyProgram);
    if (readOnlyProgram && IsRoot())
        QSKIP("root writes into a read-only folder; the unusable row covers the fallback");
#ifdef Q_OS_WIN
    // Microsoft: the read-only attribute is not honoured on folders; only an
    // access list keeps files out (Program Files), and Wine enforces none.
    if (readOnlyProgram)
        QSKIP("a read-only attribute does not keep files out of a Windows folder; the unusable row covers the fallback");
#endif

    QTemporaryDir scratch;
    const QString programFolder = scratch.filePath(program == "-" ? QStringLiteral("afile") : program);
    if (program == "-") {
        QFile file(programFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(programFolder));
    }
    if (readOnlyProgram)
        QVERIFY(QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString userFolder = scratch.filePath(QStringLiteral("home/.local/share/Kivora")); // not there yet

    const QString cwd = QDir::currentPath();
    QDir::setCurrent(scratch.path()); // a relative --data-dir is taken from here
    const DataFolder chosen = ChooseDataFolder(QDir::toNativeSeparators(programFolder), userFolder, requested);
    QDir::setCurrent(cwd);
    QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY2(chosen.error.isEmpty(), qPrintable(chosen.error));
    if (expected == "program") {
        QCOMPARE(chosen.path, QDir::toNativeSeparators(programFolder));
        QCOMPARE(chosen.seedFolder, QString());
    } else if (expected == "user") {
        QCOMPARE(chosen.path, QDir::toNativeSeparators(userFolder));
        QVERIFY(QFileInfo(userFolder).isDir()); // made for the lock and the first save
        QCOMPARE(chosen.seedFolder, QDir::toNativeSeparators(programFolder)); // an earlier history is read from there
    } else {
        QCOMPARE(chosen.path, QDir::toNativeSeparators(scratch.filePath(expected)));
        QVERIFY(QFileInfo(chosen.path).isDir());
        QCOMPARE(chosen.seedFolder, QString());
    }
    if (program != "-")
        QCOMPARE(Entries(programFolder), QStringList()); // the probe left nothing behind
}

void StartupTest::dataFolderThatCannotBeMade()
{
    QTemporaryDir scratch;
    QFile blocker(scratch.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString underAFile = scratch.filePath(QStringLiteral("file/Kivora"));

    const DataFolder requested = ChooseDataFolder(scratch.path(), QString(), underAFile);
    QCOMPARE(requested.path, QString());
    QVERIFY(requested.error.contains(QDir::toNativeSeparators(underAFile)));

    const DataFolder user = ChooseDataFolder(blocker.fileName(), underAFile, QString());
    QCOMPARE(user.path, QString());
    QVERIFY(!user.error.isEmpty());
}

// Where an installed program keeps the files: %APPDATA%\Kivora on Windows,
// $XDG_DATA_HOME/Kivora elsewhere (macOS aside).
void StartupTest::userDataFolderIsTheUsersOwn()
{
#ifdef Q_OS_MACOS
    QSKIP("macOS keeps it under ~/Library/Application Support");
#endif
    const QString appName = QCoreApplication::applicationName();
    SetApplicationNames();
    QTemporaryDir home;
#ifdef Q_OS_WIN
    const QString expected = QDir(qEnvironmentVariable("APPDATA")).filePath(QStringLiteral("Kivora"));
#else
    const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString expected = home.filePath(QStringLiteral("Kivora"));
#endif
    const QString chosen = UserDataFolder();
#ifndef Q_OS_WIN
    qputenv("XDG_DATA_HOME", dataHomeBefore);
#endif
    QCoreApplication::setApplicationName(appName);
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(chosen)), QDir::cleanPath(QDir::fromNativeSeparators(expected)));
}

void StartupTest::secondInstanceOnTheSameFolderIsRefused_data()
{
    QTest::addColumn<QString>("secondPath"); // how the second start names the folder
    QTest::addColumn<QByteArray>("secondTmpDir");

    QTest::newRow("same path")            << "%1" << QByteArray();
    QTest::newRow("other TMPDIR")         << "%1" << QByteArray("%1/other-tmp");
    QTest::newRow("missing TMPDIR")       << "%1" << QByteArray("/no/such/folder");
    QTest::newRow("path with ./ and ..")  << "%1/./sub/.." << QByteArray();
#ifdef Q_OS_UNIX
    QTest::newRow("through a symlink")    << "%1-link" << QByteArray();
#endif
}

void StartupTest::secondInstanceOnTheSameFolderIsRefused()
{
    QFETCH(QString, secondPath);
    QFETCH(QByteArray, secondTmpDir);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QVERIFY(QDir().mkpath(folder + "/other-tmp"));
    QVERIFY(QFile::link(folder, folder + "-link") || !secondPath.endsWith("-link"));

    SingleInstance first(folder);
    QVERIFY(first.IsFirst());

    const QByteArray tmpBefore = qgetenv("TMPDIR");
    if (!secondTmpDir.isEmpty())
        qputenv("TMPDIR", QString::fromUtf8(secondTmpDir).arg(folder).toUtf8());
    SingleInstance second(secondPath.arg(folder));
    const bool secondRuns = second.IsFirst();
    qputenv("TMPDIR", tmpBefore);
    QVERIFY(!secondRuns);
}

void StartupTest::otherFoldersRunSideBySide()
{
    QTemporaryDir one, two;
    SingleInstance a(one.path()), b(two.path());
    QVERIFY(a.IsFirst());
    QVERIFY(b.IsFirst());
}

void StartupTest::lockWithoutALiveOwnerIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("left"); // what the lock file holds; "dead" for a dead owner's lock

    QTest::newRow("a dead owner's")              << QByteArray("dead");
    QTest::newRow("empty (killed at its write)") << QByteArray();
    QTest::newRow("no pid in it")                << QByteArray("\n\n\n");
}

// Whatever a crash or a kill left in the file, nobody holds it any more.
void StartupTest::lockWithoutALiveOwnerIsTakenOver()
{
    QFETCH(QByteArray, left);
    QTemporaryDir folder;
    if (left == "dead") {
        WriteDeadOwnersLock(folder.path());
    } else {
        QFile lock(LockFilePathFor(folder.path()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(lock.write(left), left.size());
    }
    {
        SingleInstance next(folder.path());
        QVERIFY(next.IsFirst());
        QCOMPARE(next.Refusal(), QString());
        QFile lock(LockFilePathFor(folder.path()));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readLine(), QByteArray::number(QCoreApplication::applicationPid()) + "\n"); // now its own
        SingleInstance later(folder.path());
        QVERIFY(!later.IsFirst()); // and held again
        QCOMPARE(later.Refusal(), QString());
    }
    QCOMPARE(Entries(folder.path()), QStringList());
}

// During an update an older version may still run: its QLockFile and the
// lock here keep each other out.
void StartupTest::olderVersionsLockCountsBothWays()
{
    QTemporaryDir folder;
    {
        QLockFile older(LockFilePathFor(folder.path()));
        older.setStaleLockTime(0);
        QVERIFY(older.tryLock(0));
        SingleInstance newer(folder.path());
        QVERIFY(!newer.IsFirst());
        QCOMPARE(newer.Refusal(), QString());
    }
    SingleInstance newer(folder.path());
    QVERIFY(newer.IsFirst());
    QLockFile older(LockFilePathFor(folder.path()));
    older.setStaleLockTime(0);
    QVERIFY(!older.tryLock(0));
}

void StartupTest::plantedLockIsRefusedAndLeftAlone_data()
{
    QTest::addColumn<QString>("planted");

    QTest::newRow("folder")            << "folder";
    QTest::newRow("not a lock's size") << "large";
#ifdef Q_OS_UNIX
    QTest::newRow("pipe")              << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("link to a file")    << "link";
    QTest::newRow("dangling link")     << "dangling";
    QTest::newRow("hard link")         << "hard";
#endif
}

// Someone who may write into a shared folder plants the lock's name: the
// start neither blocks on it, nor reads it without end, nor writes through
// it; it is refused by name and stays as it was.
void StartupTest::plantedLockIsRefusedAndLeftAlone()
{
    QFETCH(QString, planted);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString lock = LockFilePathFor(folder);
    const QString victim = scratch.filePath(QStringLiteral("notes.txt"));
    const QByteArray notes = "the user's own notes\n";
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(notes);
    }
    if (planted == "folder") {
        QVERIFY(QDir().mkpath(lock));
    } else if (planted == "large") {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
#ifdef Q_OS_UNIX
    if (planted == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0666), 0);
    if (planted == "zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), lock));
    if (planted == "link")
        QVERIFY(QFile::link(victim, lock));
    if (planted == "dangling")
        QVERIFY(QFile::link(scratch.filePath(QStringLiteral("not-yet")), lock));
    if (planted == "hard")
        QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(lock).constData()), 0);
#endif
    const QFileDevice::Permissions victimMode = QFileInfo(victim).permissions();
    const QFileInfo before(lock);
    const QString type = before.isSymLink() ? QStringLiteral("link") : before.isDir() ? QStringLiteral("dir")
                                                                                      : QStringLiteral("other");

    SingleInstance start(folder);
    QVERIFY(!start.IsFirst());
    QVERIFY2(start.Refusal().contains(QDir::toNativeSeparators(lock)), qPrintable(start.Refusal()));

    const QFileInfo after(lock);
    QVERIFY(after.exists() || after.isSymLink());
    QCOMPARE(after.isSymLink() ? QStringLiteral("link") : after.isDir() ? QStringLiteral("dir") : QStringLiteral("other"),
             type);
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), notes);
    QCOMPARE(QFileInfo(victim).permissions(), victimMode);
    QVERIFY(!QFile::exists(scratch.filePath(QStringLiteral("not-yet"))));
}

void StartupTest::lockIsHiddenSharedLikeTheFolderAndGoneAfterUse()
{
    QTemporaryDir folder;
    {
        SingleInstance only(folder.path());
        QVERIFY(only.IsFirst());
        QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral(".kvr.lock")});
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()); // hidden
        QVERIFY(QFileInfo(LockFilePathFor(folder.path())).permissions() & QFileDevice::WriteOwner);
    }
    QCOMPARE(Entries(folder.path()), QStringList()); // a normal end leaves nothing

#ifdef Q_OS_UNIX
    // A folder that a group shares: each member may clear a dead member's lock.
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    QVERIFY(QFile::setPermissions(folder.path(), shared));
    SingleInstance member(folder.path());
    QVERIFY(member.IsFirst());
    const auto lock = QFileInfo(LockFilePathFor(folder.path())).permissions();
    QVERIFY(lock & QFileDevice::WriteGroup);
    QVERIFY(!(lock & QFileDevice::WriteOther));
#endif
}

// The built program: a second start on the same files ends at once and
// silently, whatever its TMPDIR, current directory or path to the folder;
// once the first is killed, the next start runs.
void StartupTest::programStartsOncePerDataFolder()
{
    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("elsewhere"))));
    QString other = data;
#ifdef Q_OS_UNIX
    other = scratch.filePath(QStringLiteral("data-link"));
    QVERIFY(QFile::link(data, other));
#endif
    const auto start = [](QProcess& p, const QString& folder, const QString& tmp, const QString& cwd) {
        StartProgram(p, folder, tmp, cwd);
    };

    QProcess first;
    start(first, data, scratch.path(), scratch.path());
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(LockFilePathFor(data)); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(data + "/kvr.ini") || first.state() == QProcess::Running; }));

    QProcess second;
    start(second, other, QStringLiteral("/no/such/folder"), scratch.filePath(QStringLiteral("elsewhere")));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAll(), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(Entries(data), QStringList{QStringLiteral(".kvr.lock")}); // the second wrote nothing

    first.kill();
    QVERIFY(first.waitForFinished());
    QFile lock(LockFilePathFor(data));
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate)); // as a kill at the lock's write leaves it
    lock.close();
    QProcess third;
    start(third, other, scratch.path(), scratch.path());
    QVERIFY(!third.waitForFinished(1500)); // it runs: the dead owner's lock did not stop it
    third.kill();
    QVERIFY(third.waitForFinished());
}

// Unpacked into a folder with a Japanese name and blanks, the program keeps
// its files there; named through --data-dir, the same folder is the same
// data folder, so a second start ends at once.
void StartupTest::programInAFolderWithAJapaneseNameAndSpaces()
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("抽選 データ (キヴォラ)"));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = QDir(folder).filePath(QFileInfo(QStringLiteral(KIVORA_PROGRAM)).fileName());
    QVERIFY(QFile::copy(QStringLiteral(KIVORA_PROGRAM), copy));
#ifdef KIVORA_LOCAL_CALL_MODULE
    // The connection to a running start is a module on Linux: it comes along.
    const QString module = QStringLiteral(KIVORA_LOCAL_CALL_MODULE);
    QVERIFY(QFile::copy(module, QDir(folder).filePath(QFileInfo(module).fileName())));
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess unpacked;
    unpacked.setProcessEnvironment(env);
    unpacked.start(copy, {});
    QVERIFY(unpacked.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(LockFilePathFor(folder)); }, 10000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KIVORA_PROGRAM), {QStringLiteral("--data-dir"), QDir::toNativeSeparators(folder)});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(unpacked.state(), QProcess::Running);
    unpacked.kill();
    QVERIFY(unpacked.waitForFinished());
}

// The second start reaches the first through the folder whatever path,
// temporary folder or current directory it was given, asks it to show
// itself, and ends at once without a word or a file.
void StartupTest::secondStartAsksTheFirstToShowItself()
{
    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("elsewhere"))));
    QString other = data + QStringLiteral("/.");
#ifdef Q_OS_UNIX
    other = scratch.filePath(QStringLiteral("data-link"));
    QVERIFY(QFile::link(data, other));
#endif
    SingleInstance first(data);
    QVERIFY(first.IsFirst());
    int asked = 0;
    first.ListenForLaterStarts([&asked] { ++asked; });

    QProcess second;
    StartProgram(second, other, QStringLiteral("/no/such/folder"), scratch.filePath(QStringLiteral("elsewhere")));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000); // the first answers meanwhile
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAll(), QByteArray());
    QCOMPARE(asked, 1);
    QCOMPARE(Entries(data), QStringList{QStringLiteral(".kvr.lock")});

    // Another data folder's start is no business of this one.
    QTemporaryDir elsewhere;
    QProcess unrelated;
    StartProgram(unrelated, elsewhere.path(), scratch.path(), scratch.path());
    QVERIFY(!unrelated.waitForFinished(1500));
    unrelated.kill();
    QVERIFY(unrelated.waitForFinished());
    QCOMPARE(asked, 1);
}

// A first start that waits on a message box before its window shows (here:
// a line of its history it cannot count) is still reached by a second start,
// which ends at once instead of saying that nobody answered.
void StartupTest::secondStartReachesAFirstStillAskingAtItsStart()
{
    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    QFile history(QDir(data).filePath(QStringLiteral("kvr.dat")));
    QVERIFY(history.open(QIODevice::WriteOnly));
    QVERIFY(history.write("01 02 03 04 05 06\r\nnot a draw\r\n") > 0);
    history.close();

    QProcess first;
    StartProgram(first, data, scratch.path(), scratch.path());
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(LockFilePathFor(data)); }, 10000));
    QVERIFY(!first.waitForFinished(300)); // it waits on its message box

    QProcess second;
    StartProgram(second, data, scratch.path(), scratch.path());
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished());
}

void StartupTest::programThatCannotStartSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("told"); // the start of the message

    QTest::newRow("taken, nobody answers") << "older" << "このデータフォルダーは、すでに起動している";
#ifdef Q_OS_UNIX
    QTest::newRow("pipe as its lock")      << "fifo"  << "ロックファイル「%1」が通常のファイルではありません";
    QTest::newRow("link to /dev/zero")     << "zero"  << "ロックファイル「%1」が通常のファイルではありません";
#endif
#ifdef Q_OS_LINUX
    QTest::newRow("full disk")             << "full"  << "ロックファイル「%1」を作成できないため、起動できません。\n"
                                                         "ディスクに空きがありません。";
#endif
}

// A start that cannot run says why (on standard error as in its message
// box, which then waits for the user) instead of ending without a word, and
// neither blocks nor spins before it says it.
void StartupTest::programThatCannotStartSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, told);
    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    const QString lock = LockFilePathFor(data);
    QLockFile older(lock); // an older version's lock, held by a window that cannot be asked
    QStringList tracer;
    if (cause == "older")
        QVERIFY(older.tryLock(0));
#ifdef Q_OS_UNIX
    if (cause == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0666), 0);
    if (cause == "zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), lock));
#endif
    if (cause == "full") {
        // The lock's creation fails as on a full disk.
        QProcess probe;
        probe.start(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                               QStringLiteral("true")});
        if (!probe.waitForFinished() || probe.exitCode() != 0)
            QSKIP("strace is missing or may not trace here");
        tracer = QStringList{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-P"), lock,
                             QStringLiteral("-e"), QStringLiteral("trace=openat"), QStringLiteral("-e"),
                             QStringLiteral("inject=openat:error=ENOSPC")};
    }

    QProcess start;
    StartProgram(start, data, scratch.path(), scratch.path(), tracer);
    QByteArray said;
    const QByteArray expected = (told.contains("%1") ? told.arg(QDir::toNativeSeparators(lock)) : told).toLocal8Bit();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     said += start.readAllStandardError();
                     return said.contains(expected) || start.state() != QProcess::Running;
                 },
                 20000),
             said.constData());
    QVERIFY2(said.contains(expected), said.constData());
    QCOMPARE(start.state(), QProcess::Running); // the message box waits for its OK
    start.kill();
    QVERIFY(start.waitForFinished());
    if (cause != "older" && cause != "full")
        QVERIFY(QFileInfo(lock).isSymLink() || QFileInfo(lock).exists()); // left where it was planted
    if (cause == "full")
        QVERIFY(!QFile::exists(lock));
}

void StartupTest::versionAndHelp()
{
#ifdef Q_OS_WIN
    QSKIP("a window program on Windows shows these texts in a message box, not on standard output");
#endif
    QProcess version;
    version.start(QStringLiteral(KIVORA_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(version.waitForFinished());
    QCOMPARE(version.exitCode(), 0);
    QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Kivora 1.01"));

    QProcess help;
    help.start(QStringLiteral(KIVORA_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished());
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("--data-dir <フォルダー>")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("kvr.dat")), qPrintable(text));

    QProcess wrong; // told once the toolkit has taken its own options, so it needs a screen
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    wrong.setProcessEnvironment(env);
    wrong.start(QStringLiteral(KIVORA_PROGRAM), {QStringLiteral("--no-such-option")});
    QVERIFY(wrong.waitForFinished());
    QCOMPARE(wrong.exitCode(), 1);
    QVERIFY(!wrong.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
