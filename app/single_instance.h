#pragma once
// One running instance per program folder: the lock lives in the temporary
// folder (never beside the program's files), keyed on the program's folder,
// and a lock left by a crashed instance is taken over.

#include <QLockFile>
#include <QString>

namespace kivora {

class SingleInstance {
public:
    explicit SingleInstance(const QString& programFolder);
    // True when no other instance holds the lock (which this one now holds).
    bool IsFirst();

private:
    QLockFile lock_;
};

QString LockFilePathFor(const QString& programFolder);

} // namespace kivora
