// The history reader on any bytes: it never crashes, every line, an empty
// one too, comes back exactly, and a save of what it read reads back to the
// same lines, with no byte order mark and CR LF after every line.

#include "core/history.h"
#include "storage/history_file.h"

#include "require.h"

#include <cstdlib>

using namespace kivora;
using namespace kivora::storage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::int64_t> notDraws;
    const std::vector<std::string> lines = ParseHistory(bytes, &notDraws);

    std::size_t expectedNotDraws = 0;
    for (const std::string& line : lines) {
        Require(line.find_first_of("\r\n") == std::string::npos);
        expectedNotDraws += IsDraw(TallyNumbersOf(line)) ? 0 : 1;
    }
    Require(notDraws.size() == expectedNotDraws);
    for (std::size_t i = 1; i < notDraws.size(); ++i)
        Require(notDraws[i - 1] < notDraws[i]);

    std::vector<std::string> records;
    for (std::size_t i = 0; i < lines.size(); ++i)
        records.push_back(MakeDrawRecord(int(i + 1), lines[i]));
    const std::string saved = FormatHistory(std::int32_t(records.size()),
                                            [&](std::int32_t i) { return std::string_view(records[std::size_t(i)]); });
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\r\n";
    Require(saved == expected);
    std::vector<std::int64_t> savedNotDraws;
    Require(ParseHistory(saved, &savedNotDraws) == lines);
    Require(savedNotDraws.size() == notDraws.size());
    return 0;
}
