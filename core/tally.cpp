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

bool CountRecord(TallyTable& table, std::string_view record)
{
    const std::string_view body = BodyOf(record);
    if (!IsDrawBody(body))
        return false;
    for (std::size_t offset = 0; offset < kBodyLength; offset += 3) {
        const int number = (body[offset] - '0') * 10 + (body[offset + 1] - '0');
        ++table.counters[static_cast<std::size_t>(number - 1)];
    }
    return true;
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
    const std::int32_t asked = tally.n;
    tally.n = 0;
    for (std::int32_t i = recordCount - asked; i <= recordCount - 1; ++i) {
        if (i % 30 == 0 && everyThirty)
            everyThirty(i);
        if (CountRecord(tally.table, recordAt(i)))
            ++tally.n;
    }
    if (tally.n != asked) // records in the range that are not draws: the caption counts only draws
        tally.caption = StatusCaption(recordCount, tally.n);
    const std::int32_t largest = *std::max_element(tally.table.counters.begin(), tally.table.counters.end());
    // The range may hold no draw at all (hand-edited lines only).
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
