#pragma once
// One running instance per data folder: two windows saving into one kvr.dat
// would overwrite each other's draws. The lock is a hidden file inside the
// data folder, so it depends on that folder alone (not on the temporary
// folder, the current directory or the user), every path to the folder
// (symlinks included) meets the same file, and whoever may write the files
// may also clear the lock of an owner that died.
//
// The proof of a live owner is a lock the system holds on the open file
// (flock on Unix, a handle that shares no deletion on Windows): it ends with
// the process, however it ends, so a file left by a crash or a kill, empty
// or not, is simply taken over. Only a regular file is ever opened there; a
// link, a pipe or a device under that name is refused, never read.

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace kivora {

class SingleInstance {
public:
    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance(); // a lock it holds is released and its file removed
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another running instance holds the lock, or when the lock
    // could not be had (then Refusal() says why). True when this one now
    // holds it, and also when the folder admits no lock file at all: then
    // nothing can be saved there either, so no instance can overwrite another.
    bool IsFirst();
    // Why this start cannot run, in Japanese, naming the lock file; empty
    // when IsFirst() was true or another instance holds the lock.
    QString Refusal() const { return refusal_; }

    // Once first: later starts on the folder (see AskFirstToShow) call
    // `show`. Only the user's own processes are heard, and they can ask for
    // nothing else.
    void ListenForLaterStarts(std::function<void()> show);

private:
    QString folder_;
    QString path_;
    QString refusal_;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::unique_ptr<QObject> server_; // listening for later starts
};

// The lock file of a data folder.
QString LockFilePathFor(const QString& dataFolder);

// Asks the instance that holds the folder's lock to show its window; false
// when none of this user's answered within `waitMs` (it may still be
// starting, so it is asked again until then).
bool AskFirstToShow(const QString& dataFolder, int waitMs);

// What a start that found the folder taken but nobody to show says.
QString TakenFolderMessage(const QString& dataFolder);

} // namespace kivora
