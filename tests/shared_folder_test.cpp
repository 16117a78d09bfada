// A data folder that a group shares (setgid, group-writable), used by two
// real users: a member plants symbolic links and named pipes under the
// files' names, pointing into the other user's home, and that user's
// program runs on the folder. It must refuse what was planted, name it, and
// change nothing outside the folder. Needs root, to make the two users
// (kvdf...) and their group; removes them again. The test starts itself as
// the users' program:
//   --as-user start-and-close <folder>  starts, adds a draw, closes (Yes)
//   --as-user wait-and-close <folder>   the same, waiting for a line on stdin
//                                       between the start and the draw
//   --as-user share-lock <folder>       as after taking the lock: shares .kvr.lock
// and prints every message box's text, then STARTED and CLOSED with 0 or 1.

#include "form_fixture.h"

#include "storage/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <cstring>
#include <iostream>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

int RunAsUser(const QString& scenario, const QString& folder)
{
    ::umask(022); // Debian's default for users
    if (scenario == "share-lock") {
        storage::ShareWithFolderWriters(QDir(folder).filePath(".kvr.lock"));
        return 0;
    }
    int argc = 1;
    char name[] = "shared_folder_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::UseJapanese();
    QTextStream out(stdout);
    for (int i = 0; i < 16; ++i)
        toolkit::AnswerNextMsgBox([&out](QMessageBox& box) {
            out << "BOX: " << QString(box.text()).replace('\n', QStringLiteral("\\n")) << "\n";
            QAbstractButton* yes = box.button(QMessageBox::Yes);
            (yes ? yes : box.button(QMessageBox::Ok))->click();
        });
    Form1 form({QStringLiteral("Kivora"), folder, QStringLiteral("Copyright (C) 2026 Kivora"), QString()});
    const bool started = form.Start();
    out << "STARTED " << int(started) << "\n";
    if (started) {
        if (scenario == "wait-and-close") {
            out << "READY\n";
            out.flush();
            std::string line;
            std::getline(std::cin, line);
        }
        AddDraw(form);
        const bool closed = form.close();
        out << "CLOSED " << int(closed) << "\n";
    }
    return 0;
}

// What the planted entries point at: the other user's own files.
struct OwnFile {
    const char* name;
    QByteArray bytes;
    mode_t mode;
};
const OwnFile kOwnFiles[] = {
    {"notes.txt", "my notes, only mine\n", 0600},
    {"script.sh", "#!/bin/sh\necho hello\n", 0700},
    {"profile.sh", "export PATH=$HOME/bin:$PATH\n", 0644},
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What the folder's other member plants.
enum Planted { SettingsLink, HistoryLink, HistoryPipe, KeptCopyLink, HistoryLinkWhileOpen, LockLink };

} // namespace

class SharedFolderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void plantedLinksAndPipes_data();
    void plantedLinksAndPipes();

private:
    // Runs command as the user, from a clean environment; false when it failed.
    bool Run(const QString& user, const QStringList& command, QProcess& process);
    bool Sh(const QString& user, const QString& script);
    static bool Root(const QStringList& command);

    QTemporaryDir work_{"/tmp/kvdf-XXXXXX"}; // not TMPDIR, which the users may not reach
    QString program_, shared_, group_, user_, member_;
    QStringList made_; // users made here
};

bool SharedFolderTest::Root(const QStringList& command)
{
    // useradd and groupadd refuse while another one holds /etc/passwd: retry.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(command[0], command.mid(1));
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        QThread::msleep(250);
    }
    return false;
}

void SharedFolderTest::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root: it makes two users (kvdf...) and a group that share a data folder");
    for (const char* tool : {"useradd", "userdel", "groupadd", "groupdel", "setpriv", "sh"})
        if (QStandardPaths::findExecutable(tool).isEmpty() && QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
    QVERIFY(work_.isValid());
    QVERIFY(QFile::setPermissions(work_.path(), QFileDevice::Permissions(0x7755)));
    // The users cannot reach the build folder: the program runs from here.
    program_ = work_.filePath("shared_folder_test");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program_));
    QVERIFY(QFile::setPermissions(program_, QFileDevice::Permissions(0x7755)));

    const QString tag = QString::number(QCoreApplication::applicationPid());
    group_ = "kvdf" + tag + "g";
    user_ = "kvdf" + tag + "u";
    member_ = "kvdf" + tag + "m";
    QVERIFY(Root({"groupadd", group_}));
    for (const QString& name : {user_, member_}) {
        const QString home = work_.filePath("home-" + name);
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(home + "/run"));
        QVERIFY(Root({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", "-d", home, "-G", group_, name}));
        made_ << name;
        QVERIFY(Root({"chown", "-R", name + ":", home}));
        QVERIFY(Root({"chmod", "-R", "700", home}));
    }
    shared_ = work_.filePath("shared");
    QVERIFY(QDir().mkpath(shared_));
    QVERIFY(Root({"chgrp", group_, shared_}));
    QVERIFY(Root({"chmod", "2770", shared_}));
}

void SharedFolderTest::cleanupTestCase()
{
    for (const QString& name : std::as_const(made_))
        Root({"userdel", name});
    if (!group_.isEmpty())
        Root({"groupdel", group_});
}

bool SharedFolderTest::Run(const QString& user, const QStringList& command, QProcess& process)
{
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    if (!account)
        return false;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", QString::fromLocal8Bit(account->pw_dir));
    env.insert("USER", user);
    env.insert("LANG", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromLocal8Bit(account->pw_dir) + "/run");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(shared_);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start("setpriv", QStringList{"--reuid=" + QString::number(account->pw_uid),
                                         "--regid=" + QString::number(account->pw_gid), "--init-groups", "--"}
                                 + command);
    return process.waitForStarted(10000);
}

bool SharedFolderTest::Sh(const QString& user, const QString& script)
{
    QProcess process;
    if (!Run(user, {"sh", "-euc", script}, process) || !process.waitForFinished(30000))
        return false;
    if (process.exitCode() != 0)
        qWarning("%s", process.readAllStandardError().constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void SharedFolderTest::plantedLinksAndPipes_data()
{
    QTest::addColumn<int>("planted");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("named"); // the name the program must refuse
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("started");

    const QString link = storage::kLinkReason, pipe = storage::kSpecialFileReason;
    QTest::newRow("settings, a link to the user's notes") << int(SettingsLink) << "start-and-close" << "kvr.ini"
                                                           << link << true;
    QTest::newRow("history, a link to the user's script") << int(HistoryLink) << "start-and-close" << "kvr.dat"
                                                           << link << false;
    QTest::newRow("history, a named pipe")                << int(HistoryPipe) << "start-and-close" << "kvr.dat"
                                                           << pipe << false;
    QTest::newRow("the kept copy's name, a link to the user's profile") << int(KeptCopyLink) << "start-and-close"
                                                                         << "" << "" << true;
    QTest::newRow("history, replaced by a link while the window is open") << int(HistoryLinkWhileOpen)
                                                                           << "wait-and-close" << "kvr.dat" << link
                                                                           << true;
    QTest::newRow("lock, a link renamed over it") << int(LockLink) << "share-lock" << "" << "" << false;
}

void SharedFolderTest::plantedLinksAndPipes()
{
    QFETCH(int, planted);
    QFETCH(QString, scenario);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    QFETCH(bool, started);

    // The user's own files, and the folder emptied of the last row's.
    const QString home = work_.filePath("home-" + user_);
    for (const OwnFile& own : kOwnFiles) {
        const QString path = home + "/" + own.name;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(own.bytes) == own.bytes.size());
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), own.mode) == 0);
        QVERIFY(Root({"chown", user_ + ":", path}));
    }
    const QStringList homeBefore = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(Root({"find", shared_, "-mindepth", "1", "-delete"}));

    const QString draws = "printf '05 09 17 23 38 41\\r\\n01 12 19 22 30 43\\r\\n' > kvr.dat; ";
    const QString to = home + "/";
    switch (planted) {
    case SettingsLink: QVERIFY(Sh(member_, draws + "ln -s " + to + "notes.txt kvr.ini")); break;
    case HistoryLink: QVERIFY(Sh(member_, "ln -s " + to + "script.sh kvr.dat")); break;
    case HistoryPipe: QVERIFY(Sh(member_, "mkfifo kvr.dat")); break;
    case KeptCopyLink:
        // A newer save cut short, as if the user's own, and the kept copy's name taken.
        QVERIFY(Sh(member_, draws + "touch -d '1 minute ago' kvr.dat; "
                                    "printf '05 09 17 23 38 41\\r\\n01 12 19 22 30 43\\r\\n02 07 11 20 33 40\\r\\n' "
                                    "> kvr.dat.kivora-saved-Ab12Cd; "
                                    "ln -s " + to + "profile.sh kvr.dat.before-recovery"));
        break;
    case HistoryLinkWhileOpen: QVERIFY(Sh(member_, draws)); break;
    case LockLink: QVERIFY(Sh(member_, "ln -s " + to + "notes.txt .kvr.lock")); break;
    }

    QProcess program;
    QVERIFY(Run(user_, {program_, "--as-user", scenario, shared_}, program));
    if (planted == HistoryLinkWhileOpen) {
        QVERIFY(program.waitForReadyRead(30000));
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine() && program.peek(4096).contains("READY"), 30000);
        QVERIFY(Sh(member_, "ln -s " + to + "notes.txt planted; mv -T planted kvr.dat"));
        program.write("go\n");
        program.closeWriteChannel();
    }
    QVERIFY(program.waitForFinished(60000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(said + program.readAllStandardError()));
    if (scenario != "share-lock")
        QVERIFY2(said.contains(QStringLiteral("STARTED %1").arg(int(started))), qPrintable(said));

    // Nothing outside the folder changed.
    for (const OwnFile& own : kOwnFiles) {
        const QString path = home + "/" + own.name;
        QVERIFY2(ReadAll(path) == own.bytes, own.name);
        QCOMPARE(ModeOf(path), own.mode);
    }
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    // What was planted is still there, refused by name.
    if (!named.isEmpty()) {
        const QString path = QDir(shared_).filePath(named);
        QVERIFY2(said.contains(QStringLiteral("「%1」").arg(QDir::toNativeSeparators(path))), qPrintable(said));
        QVERIFY2(said.contains(reason), qPrintable(said));
        QVERIFY(storage::EntryAt(path) != storage::EntryKind::File);
    }
    if (planted == SettingsLink) { // the history beside it saved as ever, by the user
        QCOMPARE(ReadAll(shared_ + "/kvr.dat").count("\r\n"), 3);
        QCOMPARE(QFileInfo(shared_ + "/kvr.dat").owner(), user_);
    }
    if (planted == KeptCopyLink) {
        QVERIFY2(said.contains(QStringLiteral("kvr.dat.before-recovery-2")), qPrintable(said));
        QCOMPARE(ReadAll(shared_ + "/kvr.dat").count("\r\n"), 4); // the leftover and the draw added
        QCOMPARE(storage::EntryAt(shared_ + "/kvr.dat.before-recovery"), storage::EntryKind::Link);
    }
    if (planted == HistoryLinkWhileOpen)
        QVERIFY2(said.contains("CLOSED 0"), qPrintable(said)); // the draws stay in the window
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--as-user") == 0)
        return RunAsUser(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SharedFolderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "shared_folder_test.moc"
