#include "storage/history_file.h"

#include "core/history.h"
#include "storage/file_io.h"

namespace kivora::storage {

std::vector<std::string> ParseHistory(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view line = NextPiece(bytes, pos, "\r\n");
        if (!line.empty())
            lines.emplace_back(line);
    }
    return lines;
}

Result<std::vector<std::string>> ReadHistoryFile(const QString& path)
{
    if (!IsOrdinaryFile(path))
        return {Outcome::Absent, {}, {}};
    const Result<QByteArray> read = ReadWholeFile(path);
    if (!read.Ok())
        return {read.outcome, {}, read.reason};
    const QByteArray& bytes = read.value;
    return {
        Outcome::Done, ParseHistory(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), {}};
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
