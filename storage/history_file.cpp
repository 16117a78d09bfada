#include "storage/history_file.h"

#include "core/history.h"
#include "storage/file_io.h"

namespace kivora::storage {

std::vector<std::string> ParseHistory(std::string_view bytes, std::vector<std::int64_t>* notDraws)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    std::int64_t number = 0;
    while (pos < bytes.size()) {
        std::string_view line = NextPiece(bytes, pos, "\r\n");
        ++number;
        // Byte order marks in front of the first line are not the user's:
        // the save would put them at the start of the file, where the next
        // load drops them, and the lines would not read back the same.
        while (lines.empty() && SkipByteOrderMark(line).size() != line.size())
            line = SkipByteOrderMark(line);
        if (line.empty())
            continue;
        lines.emplace_back(line);
        if (notDraws && !IsDrawBody(line))
            notDraws->push_back(number);
    }
    return lines;
}

Result<HistoryLines> ReadHistoryFile(const QString& path)
{
    if (!IsOrdinaryFile(path))
        return {Outcome::Absent, {}, {}};
    const Result<QByteArray> read = ReadWholeFile(path);
    if (!read.Ok())
        return {read.outcome, {}, read.reason};
    const QByteArray& bytes = read.value;
    HistoryLines history;
    history.lines = ParseHistory(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                 &history.notDraws);
    return {Outcome::Done, std::move(history), {}};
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
