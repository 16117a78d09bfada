// One instance per program folder, and a crashed instance never blocks the next.

#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

// Builds SingleInstance objects on fresh temporary folders and checks IsFirst() while they are all
// still in scope, so two live claims meet inside one process. The crash case has no live owner: it
// writes the lock file by hand at the path from LockFilePathFor() before making its claim.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondInstanceOfTheSameFolderIsRefused();
    void otherFoldersRunSideBySide();
    void lockOfACrashedInstanceIsTakenOver();
};

void SingleInstanceTest::secondInstanceOfTheSameFolderIsRefused()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QVERIFY(first.IsFirst());
    SingleInstance second(folder.path());
    QVERIFY(!second.IsFirst());
    QVERIFY(!QFile::exists(folder.filePath("kivora.lock"))); // nothing beside the program's files
    // Hidden entries are listed too, so a lock file with a dot name would also fail this.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

void SingleInstanceTest::otherFoldersRunSideBySide()
{
    QTemporaryDir one, two;
    // Both live until the test ends, so neither result comes from the other having let go.
    SingleInstance a(one.path()), b(two.path());
    QVERIFY(a.IsFirst());
    QVERIFY(b.IsFirst());
}

void SingleInstanceTest::lockOfACrashedInstanceIsTakenOver()
{
    QTemporaryDir folder;
    // A process that has ended owns the lock, as after a crash.
    QProcess ended;
    ended.start("true");
    QVERIFY(ended.waitForFinished());
    const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
    QFile lock(LockFilePathFor(folder.path()));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // One line each for process id, name and host; a process id means something only on its own
    // machine.
    lock.write(QByteArray::number(deadPid) + "\nkivora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing flushes QFile's buffer, so the claim below finds the whole text on disk.
    lock.close();

    SingleInstance next(folder.path());
    QVERIFY(next.IsFirst());
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
