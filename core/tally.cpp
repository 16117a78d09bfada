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
    return " " + DecimalText(recordCount) + "件中、最新 " + DecimalText(n) + "件を集計";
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

Tally TallyLatest(std::int32_t recordCount, std::string_view countText, const RecordAt& recordAt,
                  const std::function<void(std::int32_t)>& everyThirty)
{
    Tally tally;
    const std::int32_t asked = TallyCountOf(countText, recordCount);
    for (std::int32_t i = recordCount - asked; i <= recordCount - 1; ++i) {
        if (i % 30 == 0 && everyThirty)
            everyThirty(i);
        if (CountRecord(tally.table, recordAt(i)))
            ++tally.n;
    }
    tally.caption = StatusCaption(recordCount, tally.n);
    const std::int32_t largest = *std::max_element(tally.table.counters.begin(), tally.table.counters.end());
    // The range may hold no draw at all (hand-edited lines only).
    tally.table.scale = largest > 0 ? 256.0 / largest : 0.0;
    return tally;
}

} // namespace kivora
