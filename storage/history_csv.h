#pragma once
// The history as a CSV file for spreadsheets and other tools: a header row,
// then one row per record with its record number and its six numbers.
//
//   <BOM>番号,数字1,数字2,数字3,数字4,数字5,数字6 CR LF
//   1,05,09,17,23,38,41 CR LF
//
// UTF-8 with a byte order mark, so a spreadsheet opens the Japanese header
// as UTF-8 rather than as the system's code page. The header names are ones
// the draw import reads, so an exported file can be imported again.

#include "core/tally.h"
#include "storage/file_io.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivora::storage {

// Row i + 1 holds record i: its number (i + 1) and the fields of its body
// (see BodyOf) as they stand, split at blanks. A well-formed record gives
// six two-digit fields; a hand-edited one gives what it holds, a field
// quoted when it carries a comma, a quote or a line break.
QByteArray FormatHistoryCsv(std::int32_t recordCount, const RecordAt& recordAt);

// Any table in the same form: BOM, the rows as given (the first one the
// header), fields quoted as above, CR LF after each row.
QByteArray FormatCsv(const QList<QStringList>& rows);

// Atomic like the history file: Done, or Failed with the reason, the
// previous file then whole.
Result<> WriteHistoryCsv(const QString& path, std::int32_t recordCount, const RecordAt& recordAt);

} // namespace kivora::storage
