/*
 * Builds whole-file reads and saves on the per-system calls in sys, with helpers for splitting
 * text and naming temporary files. A save looks at what stands at the name, has the bytes written
 * to a complete file beside it, renames that file to the name and then syncs the folder.
 */
#include "storage/file_io.h"

#include "core/runtime.h"
#include "storage/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace kivora::storage {

QString PathIn(const QString& folder, const QString& name)
{
    const char sep = QDir::separator().toLatin1();
    return QString::fromStdString(AddPathSep(folder.toStdString(), sep)) + name;
}

EntryKind EntryAt(const QString& path)
{
    return sys::EntryAt(path);
}

bool IsOrdinaryFile(const QString& path)
{
    return sys::EntryAt(path) == EntryKind::File;
}

// The piece is a view into text, so text must outlive it, and pos must not exceed text.size() or
// substr throws. With CR and LF as separators, "a\r\nb" from pos 0 gives "a" and moves pos to 3,
// then gives "b" and moves it to 4.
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

Result<QByteArray> ReadWholeFile(const QString& path)
{
    return sys::ReadRegularFile(path);
}

namespace {

const QString kSavingMarker = QStringLiteral(".kivora-saving-");
const QString kSavedMarker = QStringLiteral(".kivora-saved-");

Result<> FailedWith(const QString& reason)
{
    return {Outcome::Failed, {}, reason};
}

Result<> Save(const QString& path, const QByteArray& bytes, bool replace)
{
    switch (sys::EntryAt(path)) {
    case EntryKind::None: break;
    case EntryKind::File:
        // Refusing here spares the write. The rename below gets the same flag, so a file that
        // appears after this look is refused too.
        if (!replace)
            return FailedWith(QStringLiteral("同じ名前のファイルがあります"));
        break;
    case EntryKind::Folder: return FailedWith(kFolderInPlaceReason);
    case EntryKind::Link: return FailedWith(kLinkReason);
    case EntryKind::Other: return FailedWith(kSpecialFileReason);
    }
    const Result<QString> saved = sys::WriteSaved(path, bytes);
    // Not Ok(), which also accepts Absent: only Done comes with a name to rename.
    if (saved.outcome != Outcome::Done)
        return FailedWith(saved.reason);
    // Whatever was put at the name meanwhile is replaced, never followed.
    const Result<> renamed = sys::Rename(saved.value, path, replace);
    if (!renamed.Ok()) {
        // The rename did not happen, so the finished file beside path would otherwise stay behind.
        QFile::remove(saved.value);
        return renamed;
    }
    sys::SyncFolder(QFileInfo(path).absolutePath());
    return {};
}

} // namespace

Result<> WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    return Save(path, bytes, /*replace=*/true);
}

Result<> WriteNewFile(const QString& path, const QByteArray& bytes)
{
    return Save(path, bytes, /*replace=*/false);
}

QString TemporaryName(const QString& path, TemporaryKind kind)
{
    // sizeof counts the closing NUL, so 63 - 1 = 62 is the exclusive bound and the index runs from
    // 0 to 61.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return path + (kind == TemporaryKind::Saved ? kSavedMarker : kSavingMarker) + suffix;
}

TemporaryKind TemporaryKindOf(const QString& fileName, const QString& name)
{
    static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
    if (!fileName.startsWith(name))
        return TemporaryKind::None;
    const QStringView rest = QStringView(fileName).mid(name.size());
    // For the name "a.csv", "a.csv.kivora-saved-Ab3dE9" is Saved, while "a.csv" itself and
    // "a.csv.bak" are None.
    for (const auto& [marker, kind] :
         {std::pair{kSavedMarker, TemporaryKind::Saved}, std::pair{kSavingMarker, TemporaryKind::Saving}}) {
        if (rest.startsWith(marker) && suffix.match(rest.mid(marker.size()).toString()).hasMatch())
            return kind;
    }
    return TemporaryKind::None;
}

} // namespace kivora::storage
