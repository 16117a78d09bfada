#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>

namespace kivora {

QString LockFilePathFor(const QString& programFolder)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(programFolder).canonicalPath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir::temp().filePath(QStringLiteral("kivora-%1.lock").arg(QString::fromLatin1(key.left(16))));
}

SingleInstance::SingleInstance(const QString& programFolder) : lock_(LockFilePathFor(programFolder))
{
    // A running instance may hold the lock for weeks; only a dead owner frees it.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::IsFirst()
{
    return lock_.tryLock(0);
}

} // namespace kivora
