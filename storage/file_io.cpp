#include "storage/file_io.h"

#include "core/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

namespace {
template <typename Value>
Result<Value> FailedBecause(const QFileDevice& file)
{
    return {Outcome::Failed, Value{}, file.errorString()};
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
    if (!file.open(QIODevice::WriteOnly))
        return FailedBecause<std::monostate>(file);
    // commit() closes the file without noticing when its last flush fails
    // (a full disk: the truncated file would replace the old one), so flush
    // and check first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        Result<> failed = FailedBecause<std::monostate>(file);
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return FailedBecause<std::monostate>(file);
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
