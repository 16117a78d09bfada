#include "core/tally.h"

#include "core/history.h"
#include "core/runtime.h"

#include <algorithm>

namespace kivora {

std::int32_t TallyCountOf(std::string_view countText, std::int32_t recordCount)
{
    const std::int32_t asked = RoundToInt32(ValueOf(countText));
    return std::clamp(asked, std::int32_t{0}, std::max(recordCount, std::int32_t{0}));
}

std::string StatusCaption(std::int32_t recordCount, std::int32_t n)
{
    if (n == 0)
        return " データがありません";
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on a chain of std::string +.
    std::string caption = " ";
    caption += DecimalText(recordCount);
    caption += "件中、最新 ";
    caption += DecimalText(n);
    caption += "件を集計";
    return caption;
}

namespace {

bool CountDraw(TallyTable& table, const DrawNumbers& draw)
{
    if (!IsDraw(draw))
        return false;
    for (const std::uint8_t number : draw)
        ++table.counters[number - 1u];
    return true;
}

// n becomes the draws counted; the caption and the scale follow it.
void FinishTally(Tally& tally, std::int32_t recordCount, std::int32_t asked, std::int32_t counted)
{
    tally.n = counted;
    if (tally.n != asked) // records in the range that cannot be counted: the caption counts only the others
        tally.caption = StatusCaption(recordCount, tally.n);
    const std::int32_t largest = *std::max_element(tally.table.counters.begin(), tally.table.counters.end());
    // The range may hold nothing that counts (hand-edited lines only).
    tally.table.scale = largest > 0 ? 256.0 / largest : 0.0;
}

} // namespace

Tally StartTally(std::int32_t recordCount, std::string_view countText)
{
    Tally tally;
    tally.n = TallyCountOf(countText, recordCount);
    tally.caption = StatusCaption(recordCount, tally.n);
    return tally;
}

void CountLatest(Tally& tally, std::span<const DrawNumbers> draws, const std::function<void(std::int32_t)>& everyThirty)
{
    const auto recordCount = static_cast<std::int32_t>(draws.size());
    const std::int32_t asked = tally.n;
    std::int32_t counted = 0;
    std::int32_t i = recordCount - asked;
    while (i < recordCount) {
        if (i % 30 == 0 && everyThirty)
            everyThirty(i);
        // Up to the next pump without a call or a check in between.
        const std::int32_t stop = std::min(recordCount, (i / 30 + 1) * 30);
        for (; i < stop; ++i)
            counted += CountDraw(tally.table, draws[static_cast<std::size_t>(i)]) ? 1 : 0;
    }
    FinishTally(tally, recordCount, asked, counted);
}

} // namespace kivora
