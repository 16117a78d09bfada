#include "storage/dropped_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kivora::storage {

namespace {

Result<QByteArray> Refused(const QString& reason)
{
    return {Outcome::Failed, {}, reason};
}

#ifdef Q_OS_UNIX
bool IsOrdinary(const struct stat& status)
{
    return S_ISREG(status.st_mode);
}
#endif

// Opens path for reading into file when it is an ordinary file; the reason
// when not.
QString OpenOrdinary(const QString& path, QFile& file)
{
#ifdef Q_OS_UNIX
    // A look first, so that no device is opened at all (opening some has
    // effects); then the descriptor itself, for what the name was by then.
    // Non-blocking, so that a pipe put there meanwhile cannot keep the open
    // waiting for a writer.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return qt_error_string(errno);
    if (!IsOrdinary(status))
        return kNotOrdinaryFileReason;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    if (::fstat(fd, &status) != 0 || !IsOrdinary(status)) {
        const int error = errno;
        ::close(fd);
        return IsOrdinary(status) ? qt_error_string(error) : kNotOrdinaryFileReason;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
#else
    // Windows has no pipes or devices among the files of a folder a drop
    // comes from; what is not a file there is refused before it is opened.
    if (!QFileInfo(path).isFile())
        return QFileInfo::exists(path) ? kNotOrdinaryFileReason : QStringLiteral("ファイルがありません");
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return {};
#endif
}

} // namespace

QString TooLargeReason(qint64 limit)
{
    return QStringLiteral("抽選結果のファイルとしては大きすぎます (%1 MB まで)").arg(limit >> 20);
}

Result<QByteArray> ReadDroppedFile(const QString& path, qint64 limit, const std::function<bool()>& keepGoing)
{
    QFile file;
    if (const QString reason = OpenOrdinary(path, file); !reason.isEmpty())
        return Refused(reason);
    if (file.size() > limit)
        return Refused(TooLargeReason(limit));
    // In pieces up to one byte past the limit: the size said above may be
    // wrong (a file that grows, a system file that says 0).
    constexpr qint64 kPiece = 1 << 20;
    QByteArray bytes;
    bytes.reserve(std::min(file.size(), limit) + 1);
    while (bytes.size() <= limit) {
        if (keepGoing && !keepGoing())
            return Refused({});
        const QByteArray piece = file.read(std::min(kPiece, limit + 1 - bytes.size()));
        if (file.error() != QFileDevice::NoError)
            return Refused(file.errorString());
        if (piece.isEmpty())
            return {Outcome::Done, std::move(bytes), {}};
        bytes += piece;
    }
    return Refused(TooLargeReason(limit));
}

} // namespace kivora::storage
