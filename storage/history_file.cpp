#include "storage/history_file.h"

#include "core/history.h"
#include "storage/file_io.h"

#include <algorithm>

namespace kivora::storage {

namespace {

// The end of the line that starts at pos: the first CR or LF, or the end.
// A plain loop: find_first_of over two characters calls memchr per byte.
std::size_t LineEnd(std::string_view bytes, std::size_t pos)
{
    while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n')
        ++pos;
    return pos;
}

} // namespace

HistoryViews SplitHistory(std::string_view bytes)
{
    HistoryViews history;
    // A draw's line is 19 bytes: one allocation for a file of draws.
    history.draws.reserve(bytes.size() / (kBodyLength + 2) + 1);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Nearly every line is a draw in the tool's own form and CR LF; a
        // draw holds no line break, so such a line needs no search for its end.
        if (bytes.size() - pos >= kBodyLength + 2 && bytes[pos + kBodyLength] == '\r'
            && bytes[pos + kBodyLength + 1] == '\n') {
            const DrawNumbers draw = ParseDrawBody(bytes.substr(pos, kBodyLength));
            if (IsDraw(draw)) {
                history.draws.push_back(draw);
                pos += kBodyLength + 2;
                continue;
            }
        }
        const std::size_t end = LineEnd(bytes, pos);
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        const bool ended = pos < bytes.size();
        if (ended && bytes[pos++] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
        // Byte order marks in front of the first line are not the user's:
        // the save would put them at the start of the file, where the next
        // load drops them, and the lines would not read back the same.
        while (history.draws.empty() && SkipByteOrderMark(line).size() != line.size())
            line = SkipByteOrderMark(line);
        if (line.empty() && !ended)
            continue; // marks alone, with no line end: no line
        const DrawNumbers own = ParseDrawBody(line);
        if (IsDraw(own)) {
            history.draws.push_back(own);
            continue;
        }
        history.draws.push_back(TallyNumbersOf(line));
        history.otherRows.push_back(history.draws.size() - 1);
        history.otherLines.push_back(line);
        if (!IsDraw(history.draws.back()))
            history.notDraws.push_back(static_cast<std::int64_t>(history.draws.size()));
    }
    return history;
}

std::vector<std::string> HistoryLinesOf(const HistoryViews& history)
{
    std::vector<std::string> lines;
    lines.reserve(history.draws.size());
    std::size_t other = 0;
    for (std::size_t row = 0; row < history.draws.size(); ++row) {
        if (other < history.otherRows.size() && history.otherRows[other] == row)
            lines.emplace_back(history.otherLines[other++]);
        else
            lines.push_back(DrawBodyText(history.draws[row]));
    }
    return lines;
}

std::vector<std::string> ParseHistory(std::string_view bytes, std::vector<std::int64_t>* notDraws)
{
    HistoryViews history = SplitHistory(bytes);
    if (notDraws)
        *notDraws = std::move(history.notDraws);
    return HistoryLinesOf(history);
}

Result<HistoryText> ReadHistoryText(const QString& path)
{
    Result<QByteArray> read = ReadWholeFile(path);
    if (read.outcome != Outcome::Done)
        return {read.outcome, {}, read.reason};
    HistoryText text;
    text.bytes = std::move(read.value);
    text.views = SplitHistory(std::string_view(text.bytes.constData(), static_cast<std::size_t>(text.bytes.size())));
    return {Outcome::Done, std::move(text), {}};
}

Result<HistoryLines> ReadHistoryFile(const QString& path)
{
    Result<HistoryText> read = ReadHistoryText(path);
    if (read.outcome != Outcome::Done)
        return {read.outcome, {}, read.reason};
    HistoryLines history;
    history.lines = HistoryLinesOf(read.value.views);
    history.notDraws = std::move(read.value.views.notDraws);
    return {Outcome::Done, std::move(history), {}};
}

std::size_t SharedFirstLines(const HistoryViews& a, const HistoryViews& b)
{
    const std::size_t lines = std::min(a.draws.size(), b.draws.size());
    std::size_t i = 0;
    std::size_t other = 0; // the lines that are not draws before line i, the same in both
    for (; i < lines && a.draws[i] == b.draws[i]; ++i) {
        if (!IsDraw(a.draws[i])) {
            if (a.otherLines[other] != b.otherLines[other])
                break;
            ++other;
        }
    }
    return i;
}

std::string FormatHistory(std::int32_t recordCount, const RecordAt& recordAt)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(recordCount > 0 ? recordCount : 0) * (kBodyLength + 2));
    for (std::int32_t i = 0; i < recordCount; ++i) {
        text += BodyOf(recordAt(i));
        text += "\r\n";
    }
    return text;
}

Result<> WriteHistoryFile(const QString& path, std::int32_t recordCount, const RecordAt& recordAt)
{
    return WriteWholeFile(path, QByteArray::fromStdString(FormatHistory(recordCount, recordAt)));
}

} // namespace kivora::storage
