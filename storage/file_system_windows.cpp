// Windows: a symbolic link or junction at a file's name is refused before it
// is opened, and the opened file is checked to be the one named (no link put
// there meanwhile was followed); a file is replaced only by MoveFileEx.
// Access is the folder's inherited ACL: there are no mode bits to share.

#include "storage/file_system.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string>

#include <windows.h>

namespace kivora::storage {

namespace {

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString ReasonFor(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDiskFullReason;
    default: return qt_error_string(int(error));
    }
}

template <typename Value>
Result<Value> FailedWith(DWORD error)
{
    return {Outcome::Failed, Value{}, ReasonFor(error)};
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Close()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// The file's path as the system resolves it, links and junctions followed.
QString FinalPath(HANDLE handle)
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= buffer.size())
        return {};
    return QString::fromWCharArray(buffer.data(), int(length));
}

// Whether the opened file is the one at path's name in its folder, not one
// reached through a link put there after the look: where the system cannot
// tell, the look before opening stands.
bool IsNamedFile(HANDLE file, const QString& path)
{
    const QFileInfo info(path);
    Handle folder(CreateFileW(Native(info.absolutePath()).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const QString opened = FinalPath(file);
    const QString folderPath = folder.Valid() ? FinalPath(folder.Get()) : QString();
    if (opened.isEmpty() || folderPath.isEmpty())
        return true;
    return opened.compare(PathIn(folderPath, info.fileName()), Qt::CaseInsensitive) == 0;
}

// Whether another program holds the file open without FILE_SHARE_DELETE,
// which keeps Windows from replacing it: replacing needs the file opened
// for DELETE, and that open then fails with a sharing violation. Nothing is
// read or changed.
bool HeldOpenElsewhere(const QString& path)
{
    const Handle file(CreateFileW(Native(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return !file.Valid() && (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION);
}

bool WriteAll(HANDLE file, const QByteArray& bytes, DWORD* error)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(left, qsizetype{1} << 30));
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) {
            *error = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

} // namespace

void ShareWithFolderWriters(const QString& /*path*/)
{
}

namespace sys {

EntryKind EntryAt(const QString& path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(Native(path).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return EntryKind::None;
    FindClose(search);
    // A reparse point that stands for another name is a link; others (cloud
    // files that sync on demand) are plain files to their users.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(found.dwReserved0))
        return EntryKind::Link;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Folder;
    return found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE ? EntryKind::Other : EntryKind::File;
}

Result<QByteArray> ReadRegularFile(const QString& path)
{
    switch (EntryAt(path)) {
    case EntryKind::None:
    case EntryKind::Folder: return {Outcome::Absent, {}, {}};
    case EntryKind::Link: return {Outcome::Failed, {}, kLinkReason};
    case EntryKind::Other: return {Outcome::Failed, {}, kSpecialFileReason};
    case EntryKind::File: break;
    }
    Handle file(CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {Outcome::Absent, {}, {}};
        return FailedWith<QByteArray>(error);
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return {Outcome::Failed, {}, kSpecialFileReason};
    if (!IsNamedFile(file.Get(), path))
        return {Outcome::Failed, {}, kLinkReason};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        return FailedWith<QByteArray>(GetLastError());
    QByteArray bytes(qsizetype(size.QuadPart) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + 65536); // it grew since the size was taken
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - filled, qsizetype{1} << 30));
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + filled, chunk, &read, nullptr))
            return FailedWith<QByteArray>(GetLastError());
        if (read == 0)
            break;
        filled += read;
    }
    bytes.truncate(filled);
    return {Outcome::Done, std::move(bytes), {}};
}

Result<QString> WriteSaved(const QString& path, const QByteArray& bytes)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString saving = TemporaryName(path, TemporaryKind::Saving);
        Handle file(
            CreateFileW(Native(saving).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return FailedWith<QString>(error);
        }
        DWORD error = 0;
        bool written = WriteAll(file.Get(), bytes, &error);
        if (written && !FlushFileBuffers(file.Get())) { // the final flush
            written = false;
            error = GetLastError();
        }
        if (!file.Close() && written) {
            written = false;
            error = GetLastError();
        }
        const QString saved = TemporaryName(path, TemporaryKind::Saved);
        if (written && MoveFileExW(Native(saving).c_str(), Native(saved).c_str(), MOVEFILE_WRITE_THROUGH))
            return {Outcome::Done, saved, {}};
        if (written)
            error = GetLastError();
        DeleteFileW(Native(saving).c_str());
        return FailedWith<QString>(error);
    }
    return FailedWith<QString>(ERROR_FILE_EXISTS);
}

Result<> Rename(const QString& from, const QString& to, bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(Native(from).c_str(), Native(to).c_str(), flags))
        return {};
    const DWORD error = GetLastError();
    if (replace && HeldOpenElsewhere(to))
        return {Outcome::Failed, {}, kHeldOpenReason};
    return FailedWith<std::monostate>(error);
}

void SyncFolder(const QString& /*folder*/)
{
}

} // namespace sys

} // namespace kivora::storage
