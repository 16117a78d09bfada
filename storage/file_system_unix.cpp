// POSIX: links are never followed at a file's name (O_NOFOLLOW, lstat),
// every check is made on the opened descriptor (fstat), modes are changed
// through it (fchmod), and a file is replaced only by a rename.

#include "storage/file_system.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kivora::storage {

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString ReasonFor(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFullReason;
    case ELOOP: return kLinkReason; // O_NOFOLLOW met a link
    default: return qt_error_string(error);
    }
}

template <typename Value>
Result<Value> FailedWith(int error)
{
    return {Outcome::Failed, Value{}, ReasonFor(error)};
}

// A descriptor closed when it goes, unless Close() has closed it already.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Opens what stands at path for reading, never through a link there, and
// without waiting for a writer where it is a pipe.
int OpenNoFollow(const QString& path)
{
    return ::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// What a file needs so that every writer of its folder may replace it.
mode_t SharedBits(const QString& folder)
{
    struct stat st {};
    if (::stat(Native(folder).constData(), &st) != 0)
        return 0;
    mode_t bits = 0;
    if (st.st_mode & S_IWGRP)
        bits |= S_IRGRP | S_IWGRP;
    if (st.st_mode & S_IWOTH)
        bits |= S_IROTH | S_IWOTH;
    return bits;
}

bool WriteAll(int fd, const QByteArray& bytes, int* error)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, next, std::size_t(std::min<qsizetype>(left, qsizetype{1} << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        next += n;
        left -= n;
    }
    return true;
}

// The final flush: only once it succeeds are the bytes on disk.
bool SyncData(int fd, int* error)
{
    for (;;) {
#ifdef Q_OS_LINUX
        if (::fdatasync(fd) == 0)
            return true;
#else
        if (::fsync(fd) == 0)
            return true;
#endif
        if (errno != EINTR) {
            *error = errno;
            return false;
        }
    }
}

} // namespace

void ShareWithFolderWriters(const QString& path)
{
    Descriptor file(OpenNoFollow(path));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    const mode_t mode = (st.st_mode & 07777) | SharedBits(QFileInfo(path).absolutePath());
    if (mode != (st.st_mode & 07777))
        ::fchmod(file.Get(), mode);
}

namespace sys {

EntryKind EntryAt(const QString& path)
{
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0)
        return EntryKind::None;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    return S_ISLNK(st.st_mode) ? EntryKind::Link : EntryKind::Other;
}

Result<QByteArray> ReadRegularFile(const QString& path)
{
    Descriptor file(OpenNoFollow(path));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Outcome::Absent, {}, {}};
        return FailedWith<QByteArray>(errno);
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0)
        return FailedWith<QByteArray>(errno);
    if (S_ISDIR(st.st_mode))
        return {Outcome::Absent, {}, {}};
    if (!S_ISREG(st.st_mode))
        return {Outcome::Failed, {}, kSpecialFileReason};
    // One byte more than the size, so the end shows without growing the buffer.
    QByteArray bytes(qsizetype(std::max<off_t>(st.st_size, 0)) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + 65536); // it grew since fstat
        const ssize_t n = ::read(file.Get(), bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FailedWith<QByteArray>(errno);
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return {Outcome::Done, std::move(bytes), {}};
}

Result<QString> WriteSaved(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    struct stat old {};
    const bool replacing = ::lstat(Native(path).constData(), &old) == 0 && S_ISREG(old.st_mode);
    // The old file's permissions, else those the umask leaves of 0666; and
    // the folder's sharing. Set before the first byte, on the descriptor.
    const auto fill = [&](int fd, int* error) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            *error = errno;
            return false;
        }
        const mode_t mode = ((replacing ? old.st_mode : made.st_mode) & 0777) | SharedBits(folder);
        if ((made.st_mode & 07777) != mode)
            ::fchmod(fd, mode); // a file system without modes keeps its own
        return WriteAll(fd, bytes, error) && SyncData(fd, error);
    };

#ifdef O_TMPFILE
    // Linux: a file without a name until it is complete, so a kill at any
    // moment leaves no partial file behind, named or not.
    {
        Descriptor file(::open(Native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (file.Get() >= 0) {
            int error = 0;
            if (!fill(file.Get(), &error))
                return FailedWith<QString>(error);
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Get());
            for (int attempt = 0; attempt < 16; ++attempt) {
                const QString saved = TemporaryName(path, TemporaryKind::Saved);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, Native(saved).constData(), AT_SYMLINK_FOLLOW) == 0) {
                    if (file.Close())
                        return {Outcome::Done, saved, {}};
                    error = errno;
                    ::unlink(Native(saved).constData());
                    return FailedWith<QString>(error);
                }
                if (errno != EEXIST)
                    break;
            }
            if (errno != ENOENT) // ENOENT: no /proc to name it from; named from the start below
                return FailedWith<QString>(errno);
        }
    }
#endif

    // Elsewhere the file has a name from its first byte, one that says it
    // may be cut short; only once complete and on disk is it renamed Saved.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString saving = TemporaryName(path, TemporaryKind::Saving);
        Descriptor file(
            ::open(Native(saving).constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
        if (file.Get() < 0 && errno == EEXIST)
            continue;
        if (file.Get() < 0)
            return FailedWith<QString>(errno);
        int error = 0;
        bool written = fill(file.Get(), &error);
        if (!file.Close() && written) {
            written = false;
            error = errno;
        }
        const QString saved = TemporaryName(path, TemporaryKind::Saved);
        if (written && ::rename(Native(saving).constData(), Native(saved).constData()) == 0)
            return {Outcome::Done, saved, {}};
        if (written)
            error = errno;
        ::unlink(Native(saving).constData());
        return FailedWith<QString>(error);
    }
    return FailedWith<QString>(EEXIST);
}

Result<> Rename(const QString& from, const QString& to, bool replace)
{
    const QByteArray source = Native(from), target = Native(to);
    if (replace) {
        if (::rename(source.constData(), target.constData()) == 0)
            return {};
        return FailedWith<std::monostate>(errno);
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return FailedWith<std::monostate>(errno);
#endif
    // A hard link is made only where the name is free.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return {};
    }
    if (errno == EEXIST)
        return FailedWith<std::monostate>(errno);
    // A file system without hard links (FAT): look first.
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return FailedWith<std::monostate>(EEXIST);
    if (::rename(source.constData(), target.constData()) == 0)
        return {};
    return FailedWith<std::monostate>(errno);
}

void SyncFolder(const QString& folder)
{
    Descriptor dir(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get()); // the rename is done: a failure here changes nothing the user can act on
}

} // namespace sys

} // namespace kivora::storage
