#include "storage/file_io.h"

#include "core/runtime.h"
#include "storage/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace kivora::storage {

QString PathIn(const QString& folder, const QString& name)
{
    const char sep = QDir::separator().toLatin1();
    return QString::fromStdString(AddPathSep(folder.toStdString(), sep)) + name;
}

bool IsOrdinaryFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

std::string_view NextPiece(std::string_view text, std::size_t& pos, std::string_view separators)
{
    std::size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view piece = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) {
        const char separator = text[pos++];
        if (separator == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return piece;
}

std::string_view SkipByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

namespace {

template <typename Value>
Result<Value> FailedBecause(const QFileDevice& file)
{
    return {Outcome::Failed, Value{}, file.errorString()};
}

// The device's reason, or the system's last error where the device has
// none of its own (Qt leaves "Unknown error" behind for some failures).
QString ReasonOf(const QFileDevice& file, int systemError)
{
    if (file.error() != QFileDevice::UnspecifiedError && file.errorString() != QFile().errorString())
        return file.errorString();
    return systemError != 0 ? qt_error_string(systemError) : kDiskFullReason;
}

Result<> FailedWith(const QString& reason)
{
    return {Outcome::Failed, {}, reason};
}

} // namespace

Result<QByteArray> ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FailedBecause<QByteArray>(file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FailedBecause<QByteArray>(file);
    return {Outcome::Done, std::move(bytes), {}};
}

Result<> WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FailedWith(ReasonOf(file, errno));
    // Unbuffered, so the one write reaches the system here and its count is
    // the system's: a short count means the disk took only part of the bytes
    // (Qt reports that without a reason). commit() must not see a pending
    // flush fail, which it would not notice.
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        const QString reason = written >= 0 ? kDiskFullReason : ReasonOf(file, errno);
        file.cancelWriting();
        return FailedWith(reason);
    }
    errno = 0;
    if (!file.commit())
        return FailedWith(HeldOpenElsewhere(path) ? kHeldOpenReason : ReasonOf(file, errno));
    ShareWithFolderWriters(path);
    return {};
}

void ShareWithFolderWriters(const QString& path)
{
    const QFileDevice::Permissions folder = QFileInfo(QFileInfo(path).absolutePath()).permissions();
    QFileDevice::Permissions file = QFile::permissions(path);
    if (folder & QFileDevice::WriteGroup)
        file |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    if (folder & QFileDevice::WriteOther)
        file |= QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (file != QFile::permissions(path))
        QFile::setPermissions(path, file);
}

} // namespace kivora::storage
