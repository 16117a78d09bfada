#pragma once
// The frequency tally of the latest N draws: 43 counters, the height scale
// and the status caption, computed from the history without touching it.

#include "core/history.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kivora {

struct TallyTable {
    std::array<std::int32_t, kHighestNumber> counters{}; // counter k: how many draws hold k + 1
    double scale = 0.0;                                  // 256 / largest counter; 0.0 when nothing was tallied
};

struct Tally {
    TallyTable table;
    std::int32_t n = 0;  // draws tallied: the draws among the latest N records
    std::string caption; // the status line, UTF-8
};

// How many of the latest draws the text of the tally-count box asks for,
// limited to 0..recordCount (a negative value counts as 0).
std::int32_t TallyCountOf(std::string_view countText, std::int32_t recordCount);

// " データがありません" for n == 0, else " {recordCount}件中、最新 {n}件を集計".
std::string StatusCaption(std::int32_t recordCount, std::int32_t n);

// The text of record index; the view need only last until the next call.
using RecordAt = std::function<std::string_view(std::int32_t index)>;

// A tally before counting: N from the box's text (in n) and the status
// caption, so that the caption can be shown while a long count runs.
Tally StartTally(std::int32_t recordCount, std::string_view countText);
// Counts the latest n of the history's records, as parsed once
// (TallyNumbersOf), one per record, into the tally's table and sets its
// scale. Records in that range that cannot be counted are skipped, and n
// becomes the number of records counted; where that differs, the caption is
// made again, so that it and the counters describe the same draws.
// everyThirty(i) runs before record i whenever i is a multiple of 30, so a
// caller can keep its window painting during a long tally.
void CountLatest(Tally& tally, std::span<const DrawNumbers> draws,
                 const std::function<void(std::int32_t index)>& everyThirty = {});

} // namespace kivora
