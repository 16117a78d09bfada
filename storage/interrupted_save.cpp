#include "storage/interrupted_save.h"

#include "storage/file_io.h"
#include "storage/file_replace.h"
#include "storage/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kivora::storage {

namespace {

// A plain word ("backup", "before") is more likely a copy the user made than
// one of Qt's random names, which hold an upper-case letter or a digit in all
// but one case of 180; such a file is left alone.
bool IsRandomSuffix(const QString& suffix)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{6}$"));
    static const QRegularExpression word(QStringLiteral("^[a-z]{6}$"));
    return pattern.match(suffix).hasMatch() && !word.match(suffix).hasMatch();
}

// The tool ends the history with CR LF after every line and writes the
// settings as one valid line; a file cut short elsewhere fails these.
bool EndsAsWritten(const QString& path, const QString& name)
{
    const Result<QByteArray> read = ReadWholeFile(path);
    if (read.outcome != Outcome::Done)
        return false;
    const QByteArray& bytes = read.value;
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (name == kSettingsFileName)
        return bytes.endsWith("\r\n") && ParseSettings(text).outcome == Outcome::Done;
    return bytes.isEmpty() || bytes.endsWith("\r\n");
}

} // namespace

bool StraysAreFinished(const QString& folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    (void)folder;
    return false;
#endif
}

std::vector<StrayFile> FindStrays(const QString& folder, const QString& name)
{
    const QFileInfoList entries = QDir(folder).entryInfoList({name + QStringLiteral(".??????")},
                                                             QDir::Files | QDir::Hidden, QDir::Time);
    if (entries.isEmpty())
        return {}; // the common start: no test file made in the folder for nothing
    const bool finished = StraysAreFinished(folder);
    std::vector<StrayFile> strays;
    for (const QFileInfo& entry : entries) {
        if (!IsRandomSuffix(entry.fileName().mid(name.size() + 1)))
            continue;
        const QString path = QDir::toNativeSeparators(entry.filePath());
        strays.push_back({path, finished && EndsAsWritten(path, name)});
    }
    return strays;
}

QString ReplacedFileName(const QString& name)
{
    return name + QStringLiteral(".before-recovery");
}

Result<> UseStray(const QString& folder, const QString& name, const QString& strayPath)
{
    const QString path = PathIn(folder, name);
    // A copy, not a move, so that the file's name is never empty: the
    // rename below replaces it in one step.
    if (IsOrdinaryFile(path)) {
        const Result<> kept = CopyOver(path, PathIn(folder, ReplacedFileName(name)));
        if (!kept.Ok())
            return kept;
    }
    return MoveOver(strayPath, path);
}

} // namespace kivora::storage
