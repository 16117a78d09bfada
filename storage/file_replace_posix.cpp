/*
 * Replaces one file by another through rename or an overwriting copy, and turns a failure into a
 * Result with the system's own words.
 */
#include "storage/file_replace.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kivora::storage {

Result<> MoveOver(const QString& from, const QString& to)
{
    // A rename works only within one file system; across two it fails and the reason is returned.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return {Outcome::Failed, {}, qt_error_string(errno)};
    return {};
}

Result<> CopyOver(const QString& from, const QString& to)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    // The error_code overload reports a failure through failure instead of throwing it.
    fs::copy_file(fs::path(QFile::encodeName(from).toStdString()), fs::path(QFile::encodeName(to).toStdString()),
                  fs::copy_options::overwrite_existing, failure);
    if (failure)
        return {Outcome::Failed, {}, QString::fromLocal8Bit(failure.message())};
    return {};
}

bool HeldOpenElsewhere(const QString& path)
{
    (void)path; // an open file never stops a rename over it here
    return false;
}

} // namespace kivora::storage
