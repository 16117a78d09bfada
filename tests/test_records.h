#pragma once
// A history as the window hands it to the engine and the files (records
// read through a RecordAt), and a file read back whole, for the tests that
// do not start the window.

#include "core/tally.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kivora::testing {

// Record i of records; records must outlive what is returned.
inline RecordAt RecordsAt(const std::vector<std::string>& records)
{
    return [&records](std::int32_t i) { return std::string_view(records[static_cast<std::size_t>(i)]); };
}

inline std::int32_t CountOf(const std::vector<std::string>& records)
{
    return static_cast<std::int32_t>(records.size());
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace kivora::testing
