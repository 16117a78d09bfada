#include "storage/file_replace.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace kivora::storage {

Result<> MoveOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return {Outcome::Failed, {}, qt_error_string(errno)};
    return {};
}

bool HeldOpenElsewhere(const QString& path)
{
    (void)path; // an open file never stops a rename over it here
    return false;
}

} // namespace kivora::storage
