#pragma once
// The statistics window's numbers: per-number counts and gaps, pairs, the
// odd/even split, the sums, a chi-square test of the counts against chance,
// and how often a ticket of six numbers matched the history.

#include "core/history.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kivora {

struct NumberStatistics {
    int number = 0;               // 1..43
    std::int32_t count = 0;       // in the latest n draws, as the chart counts it
    double share = 0.0;           // count / n * 100; 0.0 when n == 0
    double expected = 0.0;        // 6n / 43
    double difference = 0.0;      // count - expected
    std::int32_t drawsSince = -1; // draws after the last one holding it, whole history; -1: never drawn
    std::int32_t longestGap = -1; // largest distance in draws between two appearances; -1: fewer than two
    double meanGap = -1.0;        // mean of those distances; -1.0: fewer than two appearances
    int mark = 0;                 // +1 hot, -1 cold: count at least one standard deviation from expected
};

struct PairCount {
    int low = 0;
    int high = 0;
    std::int32_t count = 0;
};

struct Statistics {
    std::int32_t n = 0; // draws counted: the draws among the latest N records
    std::array<NumberStatistics, kHighestNumber> numbers{};
    double pairExpected = 0.0;        // how often one pair comes up in n draws by chance
    std::vector<PairCount> mostPairs; // up to 20, most frequent first (ties: lower numbers first)
    std::vector<PairCount> leastPairs;
    std::array<std::int32_t, kNumbersPerDraw + 1> oddCounts{}; // draws with 0..6 odd numbers
    std::vector<std::int32_t> sums;                            // draws whose six numbers sum to index s
    double chiSquare = 0.0; // the uniformity statistic of the 43 counts, df 42; 0 when n == 0
    double pValue = 1.0;
};

inline constexpr int kPairsListed = 20;
inline constexpr int kChiSquareDegrees = kHighestNumber - 1;

// The statistics of the latest `asked` records (limited to 0..draws.size()),
// records that are no draw skipped as the tally skips them; gaps and the
// draws since last seen over the whole history.
Statistics StatisticsOf(std::span<const DrawNumbers> draws, std::int32_t asked);

// The chi-square statistic of the 43 counts of n draws of six different
// numbers. The counts of one draw are not independent (six different
// numbers), which makes the plain sum of (count - expected)^2 / expected
// 37/42 of a chi-square with 42 degrees of freedom; it is scaled back so
// that the usual distribution applies.
double UniformityChiSquare(const std::array<std::int32_t, kHighestNumber>& counts, std::int32_t n);
// P(X >= chiSquare) for X chi-square distributed with df degrees of freedom.
double ChiSquarePValue(double chiSquare, int degrees);

// The chance that a draw holds exactly `odd` odd numbers (22 of the 43 are odd).
double OddShareByChance(int odd);

struct TicketMatches {
    // records[k]: record numbers (1-based) of the draws sharing exactly k of the ticket's numbers, k = 3..6
    std::array<std::vector<std::int32_t>, kNumbersPerDraw + 1> records;
};
// Every draw of the history against six different numbers 1..43.
TicketMatches MatchTicket(std::span<const DrawNumbers> draws, const DrawNumbers& ticket);

} // namespace kivora
