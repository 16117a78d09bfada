// The tally over whatever the history reader returns, with any tally-count
// text (the input up to its first NUL byte): it never crashes, counts only
// draws, all six numbers of each, and agrees with a count made here from
// the lines themselves.

#include "core/history.h"
#include "core/tally.h"
#include "storage/history_file.h"

#include <array>
#include "require.h"

#include <cstdlib>
#include <numeric>

using namespace kivora;
using namespace kivora::storage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view countText = input.substr(0, split);
    const std::vector<std::string> lines = ParseHistory(input.substr(std::min(split + 1, input.size())));
    std::vector<std::string> records;
    for (std::size_t i = 0; i < lines.size(); ++i)
        records.push_back(MakeDrawRecord(int(i + 1), lines[i]));
    const auto count = std::int32_t(records.size());

    std::int32_t pumps = 0;
    const Tally tally = TallyLatest(
        count, countText, [&](std::int32_t i) { return std::string_view(records[std::size_t(i)]); },
        [&](std::int32_t i) {
            Require(i % 30 == 0);
            ++pumps;
        });

    // The same count made independently: the latest N records, draws only.
    const std::int32_t asked = TallyCountOf(countText, count);
    std::array<std::int32_t, 43> counters{};
    std::int32_t draws = 0;
    for (std::int32_t i = count - asked; i < count; ++i) {
        const std::string& line = lines[std::size_t(i)];
        if (!IsDrawBody(line))
            continue;
        ++draws;
        for (std::size_t at = 0; at < line.size(); at += 3)
            ++counters[std::size_t(std::stoi(line.substr(at, 2)) - 1)];
    }
    Require(tally.n == draws);
    Require(tally.table.counters == counters);
    Require(std::accumulate(counters.begin(), counters.end(), 0) == 6 * draws);
    Require(tally.caption == StatusCaption(count, draws));
    const std::int32_t largest = *std::max_element(counters.begin(), counters.end());
    Require(tally.table.scale == (largest > 0 ? 256.0 / largest : 0.0));
    return 0;
}
