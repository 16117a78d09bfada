#pragma once
// "kvr.dat": one record body per line, oldest draw first, each line ending
// in CR LF ("05 09 17 23 38 41" CR LF, 19 bytes a draw). Sequence numbers
// are not stored: they follow from the line positions.

#include "core/tally.h"

#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "storage/file_io.h"

namespace kivora::storage {

inline const QString kHistoryFileName = QStringLiteral("kvr.dat");

// The lines of the file, exactly as they stand, one record each. CR LF, a
// lone CR and a lone LF each end a line; an empty line is a record too; a
// last line without a line end still counts. UTF-8 byte order marks in
// front of the first line (as some editors write one) are not part of it,
// and a file of marks alone holds no line. notDraws, when given, receives
// the line numbers in the file (from 1) of the lines that the tally cannot
// count (TallyNumbersOf): they are kept all the same.
std::vector<std::string> ParseHistory(std::string_view bytes, std::vector<std::int64_t>* notDraws = nullptr);

// The same lines, kept small: what the tally reads of every line
// (TallyNumbersOf), and only for the lines that are not in the tool's own
// form (IsDrawBody) their text, as views into bytes. Any other line is
// DrawBodyText of its numbers.
struct HistoryViews {
    std::vector<DrawNumbers> draws;           // one per line
    std::vector<std::size_t> otherRows;       // the lines not in the tool's form, by index in draws
    std::vector<std::string_view> otherLines; // and their texts
    std::vector<std::int64_t> notDraws;       // the lines that cannot be counted, as ParseHistory numbers them
};
HistoryViews SplitHistory(std::string_view bytes);
// Every line's text, in order.
std::vector<std::string> HistoryLinesOf(const HistoryViews& history);
// How many lines, from the first on, a and b have in common.
std::size_t SharedFirstLines(const HistoryViews& a, const HistoryViews& b);

struct HistoryLines {
    std::vector<std::string> lines;
    std::vector<std::int64_t> notDraws; // see ParseHistory
};
// The lines (ParseHistory): Done, Absent (an empty history) or Failed.
Result<HistoryLines> ReadHistoryFile(const QString& path);
// The file's bytes and the views into them (SplitHistory): what a load keeps
// no longer than it takes to fill the list.
struct HistoryText {
    QByteArray bytes;
    HistoryViews views;
};
Result<HistoryText> ReadHistoryText(const QString& path);

// The body of every record (see BodyOf) followed by CR LF.
std::string FormatHistory(std::int32_t recordCount, const RecordAt& recordAt);
// Atomic: on failure the previous file stays whole.
Result<> WriteHistoryFile(const QString& path, std::int32_t recordCount, const RecordAt& recordAt);

} // namespace kivora::storage
