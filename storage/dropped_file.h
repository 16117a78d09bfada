#pragma once
// A file the user dropped onto the window, read whole for the draw import.
// Anything can be dropped: a folder, a pipe, a device such as /dev/zero, a
// file still growing. Only an ordinary file is read, never more than a
// limit, and opening it cannot wait for a writer.

#include "storage/file_io.h"

#include <functional>

#include <QByteArray>
#include <QString>

namespace kivora::storage {

// Why a dropped file is not read; the window names the limit in MB.
inline const QString kNotOrdinaryFileReason = QStringLiteral(
    "通常のファイルではありません（フォルダー、名前付きパイプ、デバイスなどは読みません）");
QString TooLargeReason(qint64 limit);

// Done with the bytes, or Failed with the reason: not an ordinary file
// (checked on the opened file too, so a file swapped for a pipe between the
// look and the open is not read), more than `limit` bytes (counted while
// reading, whatever the file's size says), or the system's reason.
// keepGoing is asked between pieces; false stops the read (Failed, no reason).
Result<QByteArray> ReadDroppedFile(const QString& path, qint64 limit, const std::function<bool()>& keepGoing = {});

} // namespace kivora::storage
