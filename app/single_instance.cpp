#include "app/single_instance.h"

#include "app/local_call.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600 // FILE_DISPOSITION_INFO
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kivora {

namespace {

// A lock file holds one short line per fact; anything larger under that name
// was not made by the program and is left alone.
constexpr qint64 kLargestLock = 1024;
// How often a lock that changes hands under our eyes is looked at again.
constexpr int kAttempts = 50;

enum class Claim { Owned, Held, NoLock, Refused };

// pid, program, host: what QLockFile writes, so an older version of the
// program that still reads the file sees a live owner.
QByteArray LockContents()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + "\nkivora\n" + QSysInfo::machineHostName().toUtf8()
        + "\n";
}

QString NotRegular(const QString& path)
{
    return QStringLiteral("ロックファイル「%1」が通常のファイルではありません（シンボリックリンク、パイプ、"
                          "フォルダーなど）。\n安全のため、このファイルには触れずに終了します。")
        .arg(QDir::toNativeSeparators(path));
}

QString NotALock(const QString& path)
{
    return QStringLiteral("「%1」は Kivora のロックファイルではありません。\n安全のため、このファイルには触れずに"
                          "終了します。")
        .arg(QDir::toNativeSeparators(path));
}

QString CannotLock(const QString& path, const QString& reason)
{
    return QStringLiteral("ロックファイル「%1」を作成できないため、起動できません。\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

#ifdef Q_OS_WIN

Claim Take(const QString& path, HANDLE& owned, QString& refusal)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The link itself is opened, never what it names. An older version's
        // QLockFile shares no writing: its live lock refuses this open.
        HANDLE h = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION)
                return Claim::Held;
            if (error == ERROR_ACCESS_DENIED) {
                const DWORD attributes = GetFileAttributesW(native.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES)
                    return Claim::NoLock; // the folder takes no files
                if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
                    refusal = NotRegular(path);
                    return Claim::Refused;
                }
                Sleep(20); // the owner is deleting it on its way out
                continue;
            }
            refusal = CannotLock(path,
                                 error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                                     ? QStringLiteral("ディスクに空きがありません。")
                                     : QStringLiteral("（エラー %1）").arg(error));
            return Claim::Refused;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = GetFileInformationByHandle(h, &info);
        if (!known || GetFileType(h) != FILE_TYPE_DISK
            || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            CloseHandle(h);
            refusal = NotRegular(path);
            return Claim::Refused;
        }
        if (info.nNumberOfLinks != 1 || info.nFileSizeHigh != 0 || info.nFileSizeLow > kLargestLock) {
            CloseHandle(h);
            refusal = NotALock(path);
            return Claim::Refused;
        }
        // The lock: one byte far past the contents, which stay readable.
        OVERLAPPED beyond{};
        beyond.OffsetHigh = 1;
        const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond);
        const DWORD lockError = GetLastError();
        // The owner deletes the file on its way out: a lock on a file that is
        // going proves nothing either way.
        FILE_STANDARD_INFO standard{};
        const bool going = GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)
            && standard.DeletePending;
        if (!locked || going) {
            CloseHandle(h);
            if (going) {
                Sleep(20);
                continue;
            }
            if (lockError == ERROR_LOCK_VIOLATION || lockError == ERROR_IO_PENDING)
                return Claim::Held;
            return Claim::NoLock; // a file system without locks: as before there was one
        }
        const QByteArray contents = LockContents();
        DWORD written = 0;
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        if (WriteFile(h, contents.constData(), DWORD(contents.size()), &written, nullptr))
            SetEndOfFile(h); // a full disk leaves it empty: the lock on it is what counts
        owned = h;
        return Claim::Owned;
    }
    refusal = CannotLock(path, QStringLiteral("ほかのプログラムがこのファイルを使っています。"));
    return Claim::Refused;
}

void Release(const QString& path, HANDLE h)
{
    // Deleted through a second handle while the lock still holds, so that
    // no later start has taken it yet; a reader without delete sharing keeps
    // it, and the next start takes it over.
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    HANDLE deleter = CreateFileW(native.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (deleter != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION mine{}, named{};
        if (GetFileInformationByHandle(h, &mine) && GetFileInformationByHandle(deleter, &named)
            && mine.dwVolumeSerialNumber == named.dwVolumeSerialNumber && mine.nFileIndexHigh == named.nFileIndexHigh
            && mine.nFileIndexLow == named.nFileIndexLow) {
            FILE_DISPOSITION_INFO disposition{};
            disposition.DeleteFile = TRUE;
            SetFileInformationByHandle(deleter, FileDispositionInfo, &disposition, sizeof disposition);
        }
        CloseHandle(deleter);
    }
    CloseHandle(h);
}

#else

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whoever may write into the folder may also take over the lock of a member
// who died; the mode is set on the open file, never through its name.
void ShareLikeFolder(int fd, const QString& folder)
{
    struct stat dir {};
    struct stat file {};
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || ::fstat(fd, &file) != 0)
        return;
    mode_t mode = file.st_mode & 07777;
    if (dir.st_mode & S_IWGRP)
        mode |= S_IRGRP | S_IWGRP;
    if (dir.st_mode & S_IWOTH)
        mode |= S_IROTH | S_IWOTH;
    if (mode != (file.st_mode & 07777))
        ::fchmod(fd, mode); // only its owner may: otherwise it stays as its maker shared it
}

QString Reason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("ディスクに空きがありません。");
    return QStringLiteral("（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
}

Claim Take(const QString& path, int& owned, QString& refusal)
{
    const QByteArray name = QFile::encodeName(path);
    // Never follow a link, never wait on a pipe, never take a terminal.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool writable = true;
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            writable = false; // a lock held on a file read-only to us still counts
            fd = ::open(name.constData(), O_RDONLY | kFlags);
            if (fd < 0 && errno == ENOENT)
                return Claim::NoLock; // the folder takes no files
        }
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP || error == EISDIR || error == ENXIO || error == EMLINK) {
                refusal = NotRegular(path);
            } else if (error == ENOENT) {
                continue; // removed between the two opens
            } else {
                refusal = CannotLock(path, Reason(error));
            }
            return Claim::Refused;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            refusal = NotRegular(path);
            return Claim::Refused;
        }
        if (opened.st_nlink != 1 || opened.st_size > kLargestLock) {
            ::close(fd);
            refusal = NotALock(path);
            return Claim::Refused;
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const int lockError = errno;
        // The owner removes the file on its way out: a lock on a file the
        // folder no longer names proves nothing either way.
        struct stat named {};
        const bool current = ::lstat(name.constData(), &named) == 0 && SameFile(named, opened);
        if (!locked || !current) {
            ::close(fd);
            if (!current)
                continue;
            if (lockError == EWOULDBLOCK)
                return Claim::Held;
            return Claim::NoLock; // a file system without locks: as before there was one
        }
        if (writable) {
            const QByteArray contents = LockContents();
            // A full disk leaves it empty: the lock on the open file is what counts.
            if (::ftruncate(fd, 0) == 0) {
                const ssize_t written = ::pwrite(fd, contents.constData(), size_t(contents.size()), 0);
                (void)written;
            }
            ShareLikeFolder(fd, QFileInfo(path).absolutePath());
        }
        owned = fd;
        return Claim::Owned;
    }
    refusal = CannotLock(path, QStringLiteral("ほかのプログラムがこのファイルを置き換え続けています。"));
    return Claim::Refused;
}

void Release(const QString& path, int fd)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &named) == 0 && SameFile(mine, named))
        ::unlink(name.constData()); // still held, so no later start has taken it yet
    ::close(fd);
}

#endif

// The running instance's address: one per user and data folder, whatever
// path or temporary folder a start was given.
QString ServerName(const QString& dataFolder)
{
    QString real = QFileInfo(dataFolder).canonicalFilePath();
    if (real.isEmpty())
        real = QDir::cleanPath(QDir(dataFolder).absolutePath());
#ifdef Q_OS_WIN
    real = real.toLower(); // one folder, however its name is cased
    const QString user = qEnvironmentVariable("USERDOMAIN") + QLatin1Char('\\') + qEnvironmentVariable("USERNAME");
#else
    const QString user = QString::number(::getuid());
#endif
    const QByteArray key = (user + QLatin1Char('\n') + real).toUtf8();
    const QString name = QStringLiteral("kivora-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
#if defined(Q_OS_UNIX) && !defined(Q_OS_LINUX)
    return QStringLiteral("/tmp/") + name; // not in TMPDIR, which each start may name differently
#else
    return name;
#endif
}

} // namespace

QString LockFilePathFor(const QString& dataFolder)
{
    const QString real = QFileInfo(dataFolder).canonicalFilePath();
    return QDir(real.isEmpty() ? dataFolder : real).filePath(QStringLiteral(".kvr.lock"));
}

SingleInstance::SingleInstance(const QString& dataFolder) : folder_(dataFolder), path_(LockFilePathFor(dataFolder))
{
}

SingleInstance::~SingleInstance()
{
    server_.reset();
#ifdef Q_OS_WIN
    if (handle_)
        Release(path_, HANDLE(handle_));
#else
    if (fd_ >= 0)
        Release(path_, fd_);
#endif
}

bool SingleInstance::IsFirst()
{
#ifdef Q_OS_WIN
    HANDLE owned = nullptr;
    const Claim claim = Take(path_, owned, refusal_);
    handle_ = owned;
#else
    const Claim claim = Take(path_, fd_, refusal_);
#endif
    return claim == Claim::Owned || claim == Claim::NoLock;
}

void SingleInstance::ListenForLaterStarts(std::function<void()> show)
{
    if (const LocalCall* call = TheLocalCall())
        server_ = call->Listen(ServerName(folder_), std::move(show));
}

bool AskFirstToShow(const QString& dataFolder, int waitMs)
{
    const LocalCall* call = TheLocalCall();
    return call && call->Ask(ServerName(dataFolder), waitMs);
}

QString TakenFolderMessage(const QString& dataFolder)
{
    return QStringLiteral("このデータフォルダーは、すでに起動している Kivora が使っています。\nその画面を"
                          "前に出せませんでした（ほかのユーザーや別の画面で起動しているのかもしれません）。\n\n%1")
        .arg(QDir::toNativeSeparators(dataFolder));
}

} // namespace kivora
