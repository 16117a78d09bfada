#pragma once
// Replacing one file by another where the systems differ: Windows renames
// over an existing file only when asked to, and refuses to replace a file
// that another program holds open without sharing it.

#include "storage/file_io.h"

#include <QString>

namespace kivora::storage {

inline const QString kHeldOpenReason = QStringLiteral(
    "ほかのプログラムがこのファイルを開いています。そのプログラムでファイルを閉じてから、もう一度お試しください");

// Renames from over to in one step, an existing to replaced (on Windows
// also written through to the disk before it returns): Done, or Failed with
// the reason (kHeldOpenReason when another program holds to).
Result<> MoveOver(const QString& from, const QString& to);

// Copies from over to (an existing to is replaced): Done, or Failed with the reason.
Result<> CopyOver(const QString& from, const QString& to);

// True when another program holds the file open without letting others
// delete or replace it (a spreadsheet showing the CSV, an editor): Windows
// then refuses every replacement. Always false where the system has no
// such locks.
bool HeldOpenElsewhere(const QString& path);

} // namespace kivora::storage
