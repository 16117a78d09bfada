#pragma once
// The calls whose safe form differs per system (file_system_unix.cpp,
// file_system_windows.cpp); file_io.cpp builds the readers and writers on them.

#include "storage/file_io.h"

namespace kivora::storage::sys {

EntryKind EntryAt(const QString& path);

// See ReadWholeFile.
Result<QByteArray> ReadRegularFile(const QString& path);

// Writes bytes into a new file beside path and gives it a Saved temporary
// name (TemporaryName) only once every byte is on disk; the new file has the
// permissions of the regular file at path (the defaults where there is none)
// and the folder's sharing. Done with the Saved name, or Failed with nothing
// left behind.
Result<QString> WriteSaved(const QString& path, const QByteArray& bytes);

// Renames from to to in one step, replacing what stands at `to` (never
// following it) when replace, else only where nothing stands there yet.
Result<> Rename(const QString& from, const QString& to, bool replace);

// Puts the folder's entries on disk after a rename, where the system needs it.
void SyncFolder(const QString& folder);

} // namespace kivora::storage::sys
