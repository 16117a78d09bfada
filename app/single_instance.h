#pragma once
// One running instance per data folder: two windows saving into one kvr.dat
// would overwrite each other's draws. The lock is a hidden file inside the
// data folder, so it depends on that folder alone (not on the temporary
// folder, the current directory or the user), every path to the folder
// (symlinks included) meets the same file, and whoever may write the files
// may also clear the lock of an owner that died.

#include <QLockFile>
#include <QString>

namespace kivora {

class SingleInstance {
public:
    explicit SingleInstance(const QString& dataFolder);
    // False when another running instance holds the lock. True when this one
    // now holds it, and also when the folder admits no lock file at all: then
    // nothing can be saved there either, so no instance can overwrite another.
    bool IsFirst();

private:
    QString path_;
    QLockFile lock_;
};

// The lock file of a data folder.
QString LockFilePathFor(const QString& dataFolder);

} // namespace kivora
