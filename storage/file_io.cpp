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

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // commit() closes the file without noticing when its last flush fails
    // (a full disk: the truncated file would replace the old one), so flush
    // and check first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    ShareWithFolderWriters(path);
    return true;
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
