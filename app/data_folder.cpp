#include "app/data_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kivora {

namespace {

// The folder as an absolute, native path; created when missing.
DataFolder Made(const QString& folder, const QString& seedFolder)
{
    const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
    if (!QDir().mkpath(absolute))
        return {QString(), QString(), QStringLiteral("フォルダー「%1」を作成できません。").arg(absolute)};
    return {absolute, seedFolder, QString()};
}

// Inside a macOS application bundle: never a place for data, even where
// an administrator may write (files there break the bundle's signature).
bool InsideAppBundle(const QString& folder)
{
    return QDir::fromNativeSeparators(folder).endsWith(QStringLiteral(".app/Contents/MacOS"));
}

} // namespace

bool CanCreateFileIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kvr-probe-XXXXXX")));
    return probe.open(); // removed again when probe goes
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

DataFolder ChooseDataFolder(const QString& programFolder, const QString& userFolder, const QString& requested)
{
    if (!requested.isEmpty())
        return Made(requested, QString());
    if (!InsideAppBundle(programFolder) && CanCreateFileIn(programFolder))
        return {QDir::toNativeSeparators(programFolder), QString(), QString()};
    if (userFolder.isEmpty())
        return {QString(), QString(), QStringLiteral("ユーザーのデータフォルダーが見つかりません。")};
    return Made(userFolder, QDir::toNativeSeparators(programFolder));
}

} // namespace kivora
