#include "single_instance.h"

#include "storage/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kivora {

namespace {

void Hide(const QString& lockPath)
{
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(lockPath).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
#else
    (void)lockPath; // the leading dot hides it
#endif
}

} // namespace

QString LockFilePathFor(const QString& dataFolder)
{
    const QString real = QFileInfo(dataFolder).canonicalFilePath();
    return QDir(real.isEmpty() ? dataFolder : real).filePath(QStringLiteral(".kvr.lock"));
}

SingleInstance::SingleInstance(const QString& dataFolder) : path_(LockFilePathFor(dataFolder)), lock_(path_)
{
    // A running instance may hold the lock for weeks; only a dead owner frees it.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::IsFirst()
{
    if (lock_.tryLock(0)) {
        storage::ShareWithFolderWriters(path_); // so any of them may clear it after a crash
        Hide(path_);
        return true;
    }
    return lock_.error() == QLockFile::PermissionError;
}

} // namespace kivora
