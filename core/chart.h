#pragma once
// Geometry of the 43-column frequency chart, in client-area pixels.
// Column k shows number k + 1: a bar standing on the baseline, its count
// label directly on top of the bar, its number label below the baseline.

#include "core/tally.h"

#include <cstdint>

namespace kivora::chart {

inline constexpr int kColumns = kHighestNumber; // one column a number
inline constexpr int kBaseline = 389;           // bottom edge of every bar
inline constexpr int kLabelBase = 374;          // kBaseline - count label height
inline constexpr int kHiddenLabelOffset = 64;   // pushes a zero count's label below the window
inline constexpr int kPitch = 16;
inline constexpr int kPanelWidth = 700; // the hatched panel the bars stand in: no bar is wider
inline constexpr double kFirstCentre = 21.5;

// Left edge of bar 0 for a bar width: 21.5 - width / 2, ties to even.
std::int32_t FirstBarLeft(double barWidth);
// Left edge of column k's element, given element 0's left.
constexpr std::int32_t ColumnLeft(std::int32_t firstLeft, int k)
{
    return firstLeft + kPitch * k;
}

// Bar height for a count: count * scale + 1, ties to even (1..257).
std::int32_t BarHeight(std::int32_t count, double scale);
constexpr std::int32_t BarTop(std::int32_t height)
{
    return kBaseline - height;
}
// Top of the count label: on top of the bar, or out of sight for a zero count.
constexpr std::int32_t CountLabelTop(std::int32_t count, std::int32_t height)
{
    return kLabelBase - height + (count == 0 ? kHiddenLabelOffset : 0);
}

} // namespace kivora::chart
