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

void CountRecord(TallyTable& table, std::string_view record)
{
    const std::string_view body = BodyOf(record);
    for (std::size_t offset = 0; offset + 2 <= body.size() && offset < kBodyLength; offset += 3) {
        const std::int32_t k = RoundToInt32(ValueOf(body.substr(offset, 2)) - 1);
        if (k >= 0 && k < kHighestNumber)
            ++table.counters[static_cast<std::size_t>(k)];
    }
}

Tally StartTally(std::int32_t recordCount, std::string_view countText)
{
    Tally tally;
    tally.n = TallyCountOf(countText, recordCount);
    tally.caption = StatusCaption(recordCount, tally.n);
    return tally;
}

void CountLatest(Tally& tally, std::int32_t recordCount, const RecordAt& recordAt,
                 const std::function<void(std::int32_t)>& everyThirty)
{
    if (tally.n == 0)
        return;

    for (std::int32_t i = recordCount - tally.n; i <= recordCount - 1; ++i) {
        if (i % 30 == 0 && everyThirty)
            everyThirty(i);
        CountRecord(tally.table, recordAt(i));
    }
    const std::int32_t largest = *std::max_element(tally.table.counters.begin(), tally.table.counters.end());
    // A history of hand-edited records may hold no countable number at all.
    tally.table.scale = largest > 0 ? 256.0 / largest : 0.0;
}

Tally TallyLatest(std::int32_t recordCount, std::string_view countText, const RecordAt& recordAt,
                  const std::function<void(std::int32_t)>& everyThirty)
{
    Tally tally = StartTally(recordCount, countText);
    CountLatest(tally, recordCount, recordAt, everyThirty);
    return tally;
}

} // namespace kivora
