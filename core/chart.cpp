/*
 * Rounds bar geometry to whole pixels; at width 16 the first bar starts at 14.
 */
#include "core/chart.h"

#include "core/runtime.h"

namespace kivora::chart {

std::int32_t FirstBarLeft(double barWidth)
{
    return RoundToInt32(kFirstCentre - barWidth / 2.0);
}

std::int32_t BarHeight(std::int32_t count, double scale)
{
    return RoundToInt32(static_cast<double>(count) * scale + 1.0);
}

} // namespace kivora::chart
