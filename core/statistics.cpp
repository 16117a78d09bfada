/*
 * Turns a history of draws into counts, gaps, pairs and chance figures, and checks a ticket
 * against that history. One pass over the records, oldest first, updates gaps for the whole
 * history and counts only for the latest records; derived figures are filled in once the pass
 * ends. Draws become 64-bit sets where repeated numbers must collapse, both for gaps and pairs and
 * for ticket matching. Records that fail IsDraw are skipped throughout.
 */
#include "core/statistics.h"

#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace kivora {

namespace {

constexpr double kShareOfDraw = double(kNumbersPerDraw) / kHighestNumber; // chance of one number in one draw

// Bit k - 1 for each number k the draw holds (a hand-edited line may repeat one).
std::uint64_t NumbersIn(const DrawNumbers& draw)
{
    // Numbers must lie in 1 to 43: a 0 would wrap to a huge shift count, which is undefined.
    std::uint64_t set = 0;
    for (const std::uint8_t number : draw)
        set |= std::uint64_t{1} << (number - 1u);
    return set;
}

} // namespace

double UniformityChiSquare(const std::array<std::int32_t, kHighestNumber>& counts, std::int32_t n)
{
    // Without this, expected would be 0 and each term a division by zero.
    if (n <= 0)
        return 0.0;
    const double expected = n * kShareOfDraw;
    double sum = 0.0;
    for (const std::int32_t count : counts)
        sum += (count - expected) * (count - expected) / expected;
    return sum * kChiSquareDegrees / (kHighestNumber - kNumbersPerDraw);
}

double ChiSquarePValue(double chiSquare, int degrees)
{
    // Written as a negation so that NaN also gives 1.0.
    if (!(chiSquare > 0.0))
        return 1.0;
    // The upper tail of a chi-square is the regularized upper incomplete gamma function at half
    // the degrees and half the statistic.
    return boost::math::gamma_q(degrees / 2.0, chiSquare / 2.0);
}

Statistics StatisticsOf(std::span<const DrawNumbers> draws, std::int32_t asked)
{
    Statistics stats;
    const auto recordCount = static_cast<std::int32_t>(draws.size());
    asked = std::clamp(asked, std::int32_t{0}, recordCount);

    std::array<std::int32_t, kHighestNumber> counts{};
    std::array<std::int32_t, kHighestNumber> first{}, last{}, seen{}, longest{};
    first.fill(-1);
    longest.fill(-1);
    std::vector<std::int32_t> pairs(kHighestNumber * kHighestNumber, 0);
    // The largest index is 43 * 6 = 258, reachable because a line may repeat a number.
    stats.sums.assign(kHighestNumber * kNumbersPerDraw + 1, 0);

    std::int32_t drawIndex = 0; // among the draws only, oldest first
    for (std::int32_t i = 0; i < recordCount; ++i) {
        const DrawNumbers& draw = draws[static_cast<std::size_t>(i)];
        if (!IsDraw(draw))
            continue;
        // The draw's different numbers, less one, ascending.
        std::array<int, kNumbersPerDraw> held{};
        int different = 0;
        // Clearing the lowest set bit each round yields ascending order: numbers 3 and 5 set bits
        // 2 and 4, so held starts 2, 4.
        for (std::uint64_t set = NumbersIn(draw); set != 0; set &= set - 1)
            held[std::size_t(different++)] = std::countr_zero(set);
        // A number seen at draws 2, 5 and 9 has distances 3 and 4: longest gap 4, mean (9 - 2) / 2
        // = 3.5.
        for (int j = 0; j < different; ++j) {
            const auto k = std::size_t(held[std::size_t(j)]);
            if (first[k] >= 0)
                longest[k] = std::max(longest[k], drawIndex - last[k]);
            else
                first[k] = drawIndex;
            last[k] = drawIndex;
            ++seen[k];
        }
        // The window is measured in records, not draws, so n ends below asked when some of them
        // are skipped.
        if (i >= recordCount - asked) {
            ++stats.n;
            int odd = 0;
            int sum = 0;
            for (const std::uint8_t number : draw) {
                ++counts[number - 1u];
                odd += number % 2;
                sum += number;
            }
            ++stats.oddCounts[static_cast<std::size_t>(odd)];
            ++stats.sums[static_cast<std::size_t>(sum)];
            // held ascends, so only cells with the lower number as row are filled, the same cells
            // the pair list reads later.
            for (int a = 0; a < different; ++a)
                for (int b = a + 1; b < different; ++b)
                    ++pairs[std::size_t(held[std::size_t(a)] * kHighestNumber + held[std::size_t(b)])];
        }
        // Skipped records never get here, so they don't widen a gap.
        ++drawIndex;
    }

    const double expected = stats.n * kShareOfDraw;
    // Binomial standard deviation. For n = 100, expected is about 13.95 and deviation 3.46, so 18
    // or more is hot and 10 or fewer cold.
    const double deviation = std::sqrt(stats.n * kShareOfDraw * (1.0 - kShareOfDraw));
    for (std::size_t k = 0; k < stats.numbers.size(); ++k) {
        NumberStatistics& row = stats.numbers[k];
        row.number = int(k) + 1;
        row.count = counts[k];
        row.share = stats.n > 0 ? 100.0 * row.count / stats.n : 0.0;
        row.expected = expected;
        row.difference = row.count - expected;
        if (first[k] >= 0)
            row.drawsSince = drawIndex - 1 - last[k];
        row.longestGap = longest[k];
        if (seen[k] >= 2)
            row.meanGap = double(last[k] - first[k]) / (seen[k] - 1);
        // With n at 0, difference and deviation are both 0, and without the check every number
        // would be marked hot.
        if (stats.n > 0 && row.difference >= deviation)
            row.mark = 1;
        else if (stats.n > 0 && row.difference <= -deviation)
            row.mark = -1;
    }

    if (stats.n > 0) {
        // The chance that two given numbers are both among six of 43.
        stats.pairExpected = stats.n * (kNumbersPerDraw * (kNumbersPerDraw - 1.0))
            / (kHighestNumber * (kHighestNumber - 1.0));
        std::vector<PairCount> all;
        all.reserve(kHighestNumber * (kHighestNumber - 1) / 2);
        for (int a = 0; a < kHighestNumber; ++a)
            for (int b = a + 1; b < kHighestNumber; ++b)
                all.push_back({a + 1, b + 1, pairs[static_cast<std::size_t>(a * kHighestNumber + b)]});
        // `all` is in (low, high) order, so a stable sort keeps ties in it.
        std::stable_sort(all.begin(), all.end(),
                         [](const PairCount& x, const PairCount& y) { return x.count > y.count; });
        stats.mostPairs.assign(all.begin(), all.begin() + kPairsListed);
        std::stable_sort(all.begin(), all.end(), [](const PairCount& x, const PairCount& y) {
            return x.count != y.count ? x.count < y.count : (x.low != y.low ? x.low < y.low : x.high < y.high);
        });
        stats.leastPairs.assign(all.begin(), all.begin() + kPairsListed);
        stats.chiSquare = UniformityChiSquare(counts, stats.n);
        stats.pValue = ChiSquarePValue(stats.chiSquare, kChiSquareDegrees);
    }
    return stats;
}

// Hypergeometric chance: for odd = 3, 1540 * 1330 / 6096454, about 0.336.
double OddShareByChance(int odd)
{
    const auto choose = [](int n, int k) {
        double ways = 1.0;
        // Multiplying before dividing keeps each step a whole number: choose(5, 2) goes 4, then 4
        // * 5 / 2 = 10.
        for (int i = 1; i <= k; ++i)
            ways = ways * (n - k + i) / i;
        return ways;
    };
    constexpr int kOdd = (kHighestNumber + 1) / 2;
    if (odd < 0 || odd > kNumbersPerDraw)
        return 0.0;
    return choose(kOdd, odd) * choose(kHighestNumber - kOdd, kNumbersPerDraw - odd)
        / choose(kHighestNumber, kNumbersPerDraw);
}

TicketMatches MatchTicket(std::span<const DrawNumbers> draws, const DrawNumbers& ticket)
{
    TicketMatches matches;
    const std::uint64_t wanted = NumbersIn(ticket);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        if (!IsDraw(draws[i]))
            continue;
        // Shared numbers are the bits set in both, so order within a draw doesn't matter and a
        // repeated number counts once.
        const int shared = std::popcount(NumbersIn(draws[i]) & wanted);
        if (shared >= 3)
            matches.records[static_cast<std::size_t>(shared)].push_back(static_cast<std::int32_t>(i + 1));
    }
    return matches;
}

} // namespace kivora
