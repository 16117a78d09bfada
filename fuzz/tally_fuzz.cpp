// The tally over whatever the history reader returns, with any tally-count
// text (the input up to its first NUL byte): it never crashes, counts all
// six places of every line it can count and nothing of the others, and
// agrees with a count made here from the lines themselves.

#include "core/history.h"
#include "core/runtime.h"
#include "core/tally.h"
#include "storage/history_file.h"

#include "require.h"
#include <array>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using namespace kivora;
using namespace kivora::storage;

namespace {

// The two characters (UTF-8) at each of the six places of a number, as
// the tally reads them: the counter of each, or nothing when one is no
// number from 1 to 43.
std::optional<std::array<std::size_t, 6>> Places(const std::string& line)
{
    // A lead byte takes the continuation bytes it announces while they
    // follow; any other byte stands alone.
    std::vector<std::string> characters;
    std::size_t wanted = 0;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (wanted > 0 && (byte & 0xC0) == 0x80) {
            characters.back() += c;
            --wanted;
            continue;
        }
        characters.emplace_back(1, c);
        wanted = byte >= 0xC2 && byte <= 0xDF ? 1
            : byte >= 0xE0 && byte <= 0xEF    ? 2
            : byte >= 0xF0 && byte <= 0xF4    ? 3
                                              : 0;
    }
    characters.resize(std::max<std::size_t>(characters.size(), 17));
    std::array<std::size_t, 6> counters{};
    for (std::size_t place = 0; place < 6; ++place) {
        const std::int32_t k = RoundToInt32(ValueOf(characters[3 * place] + characters[3 * place + 1]) - 1);
        if (k < 0 || k > 42)
            return std::nullopt;
        counters[place] = std::size_t(k);
    }
    return counters;
}

} // namespace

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

    // Parsed once, as the window keeps the history.
    std::vector<DrawNumbers> parsed;
    for (const std::string& record : records)
        parsed.push_back(TallyNumbersOf(BodyOf(record)));

    std::int32_t pumps = 0;
    Tally tally = StartTally(count, countText);
    CountLatest(tally, parsed, [&](std::int32_t i) {
        Require(i % 30 == 0);
        ++pumps;
    });

    // The same count made independently: the latest N records, those that can be counted.
    const std::int32_t asked = TallyCountOf(countText, count);
    std::array<std::int32_t, 43> counters{};
    std::int32_t draws = 0;
    for (std::int32_t i = count - asked; i < count; ++i) {
        const auto places = Places(lines[std::size_t(i)]);
        if (!places)
            continue;
        ++draws;
        for (const std::size_t k : *places)
            ++counters[k];
    }
    Require(tally.n == draws);
    Require(tally.table.counters == counters);
    Require(std::accumulate(counters.begin(), counters.end(), 0) == 6 * draws);
    Require(tally.caption == StatusCaption(count, draws));
    const std::int32_t largest = *std::max_element(counters.begin(), counters.end());
    Require(tally.table.scale == (largest > 0 ? 256.0 / largest : 0.0));
    return 0;
}
