#pragma once
// What the tooltip of one chart column says about its number: the count in
// the latest N draws with its share, and how long ago the number last came
// up over the whole history. Computed on demand from the history's records.

#include "core/history.h"
#include "core/tally.h"

#include <cstdint>
#include <span>
#include <string>

namespace kivora {

struct ColumnFacts {
    int number = 0;              // 1..43
    std::int32_t n = 0;          // draws counted: the draws among the latest N records, as the status line says
    std::int32_t count = 0;      // how often the number is in those n draws, as the chart counts it
    bool everDrawn = false;      // false: in no draw of the whole history
    std::int32_t drawsSince = 0; // draws after the last one holding the number; 0 = in the newest draw
    std::int32_t lastRecord = 0; // record number (1-based position) of that draw; 0 when never drawn
};

// Facts for number over the history's records (oldest first) as parsed when
// they entered it (TallyNumbersOf), as the window keeps them, n as the tally
// uses it (TallyCountOf / Tally::n; larger values are limited to the record
// count). A line that cannot be counted holds no number and is no draw, as
// for the tally, so count and n always equal the column's count label and
// the status line.
ColumnFacts FactsOfColumn(int number, std::span<const DrawNumbers> draws, std::int32_t n);

// The tooltip, UTF-8, two lines:
//   "07: 最新15件中 5回 (33.3%)\n最後の出現から 2件 (0012番)"
//   second line "最新の抽選で出現 (0012番)" when in the newest draw, "未出現" when never drawn;
//   "07: データがありません" when n == 0 (as the status line says).
std::string ColumnTooltip(const ColumnFacts& facts);

} // namespace kivora
