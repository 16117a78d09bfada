#include "storage/file_replace.h"

#include <QDir>

#include <windows.h>

namespace kivora::storage {

namespace {

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

Result<> MoveOver(const QString& from, const QString& to)
{
    // MoveFileEx replaces only with MOVEFILE_REPLACE_EXISTING (a plain
    // rename fails on an existing file), and returns only once the move is
    // flushed with MOVEFILE_WRITE_THROUGH.
    if (MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    if (HeldOpenElsewhere(to))
        return {Outcome::Failed, {}, kHeldOpenReason};
    return {Outcome::Failed, {}, qt_error_string(static_cast<int>(error))};
}

Result<> CopyOver(const QString& from, const QString& to)
{
    // libstdc++'s copy_file refuses an existing target here even when told
    // to overwrite it; CopyFile replaces it.
    if (CopyFileW(Native(from).c_str(), Native(to).c_str(), FALSE))
        return {};
    return {Outcome::Failed, {}, qt_error_string(static_cast<int>(GetLastError()))};
}

bool HeldOpenElsewhere(const QString& path)
{
    // Replacing a file needs it opened for DELETE; that open fails with a
    // sharing violation exactly when a handle on it withholds
    // FILE_SHARE_DELETE. Nothing is read or changed.
    const HANDLE file = CreateFileW(Native(path).c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

} // namespace kivora::storage
