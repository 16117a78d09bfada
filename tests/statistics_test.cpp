// The statistics window's numbers against plain recounts, and the test of
// chance against published values.

#include "core/statistics.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace kivora;

namespace {

using History = std::vector<DrawNumbers>;

// The casts are needed because brace initialisation refuses to narrow an int to a byte. They don't
// check the range, so callers pass only numbers that fit.
DrawNumbers D(int a, int b, int c, int d, int e, int f)
{
    return {std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d), std::uint8_t(e), std::uint8_t(f)};
}

// Random draws, with now and then a line that is no draw (all zero) or a
// hand-edited line that repeats a number, as the history list may hold.
History RandomHistory(std::mt19937& random, int records)
{
    History history;
    std::vector<int> pool(kHighestNumber);
    for (int i = 0; i < records; ++i) {
        // One record in twenty, on average, becomes the all-zero line and another one the line
        // with a repeat. The other values of kind leave an ordinary draw.
        const auto kind = random() % 20;
        if (kind == 0) {
            history.push_back({});
            continue;
        }
        for (int k = 0; k < kHighestNumber; ++k)
            pool[std::size_t(k)] = k + 1;
        std::shuffle(pool.begin(), pool.end(), random);
        // Only the six numbers taken are put in order. They are different because the pool holds
        // each number once.
        std::sort(pool.begin(), pool.begin() + kNumbersPerDraw);
        DrawNumbers draw = D(pool[0], pool[1], pool[2], pool[3], pool[4], pool[5]);
        if (kind == 1)
            draw[5] = draw[0]; // "05 09 17 23 38 05" counts 05 twice
        history.push_back(draw);
    }
    return history;
}

bool Holds(const DrawNumbers& draw, int number)
{
    // Answers yes or no, so a number repeated within a line counts once here. The recount of
    // single numbers uses std::count instead, which sees both.
    return std::find(draw.begin(), draw.end(), number) != draw.end();
}

int CountOf(const std::vector<PairCount>& pairs, const PairCount& pair)
{
    // Matches only with the lower number first, as the recount builds its pairs. The -1 for an
    // unlisted pair can never equal a real count, so a reversed or invented pair fails the
    // comparison.
    const auto found = std::find_if(pairs.begin(), pairs.end(),
                                    [&](const PairCount& p) { return p.low == pair.low && p.high == pair.high; });
    return found == pairs.end() ? -1 : found->count;
}

// Every column recounted the plain way: from the list of draws, then by
// looking at each number and pair in turn.
void CompareWithRecount(const History& history, int asked)
{
    const Statistics stats = StatisticsOf(history, asked);
    History all, latest;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!IsDraw(history[i]))
            continue;
        all.push_back(history[i]);
        // The window is measured in records, not draws: with 6 records and asked = 4 it starts at
        // index 2, and a blank record there uses up a place. An asked larger than the history
        // makes the bound negative and takes everything.
        if (int(i) >= int(history.size()) - asked)
            latest.push_back(history[i]);
    }
    const int n = int(latest.size());
    QCOMPARE(stats.n, n);
    const double expected = 6.0 * n / 43.0;
    // Binomial spread of one number's count. For n = 15, expected is 2.09 and sd 1.34, so a count
    // of 4 or more is marked 1, and only a count of 0 is marked -1.
    const double sd = std::sqrt(n * (6.0 / 43.0) * (37.0 / 43.0));
    double chi = 0.0;
    for (int number = 1; number <= kHighestNumber; ++number) {
        const NumberStatistics& row = stats.numbers[std::size_t(number - 1)];
        int count = 0;
        for (const DrawNumbers& draw : latest)
            count += int(std::count(draw.begin(), draw.end(), number));
        // Positions index the list of draws over the whole history, not the window, so blank
        // records don't lengthen a gap and the gaps don't depend on N.
        std::vector<int> at;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (Holds(all[i], number))
                at.push_back(int(i));
        QCOMPARE(row.number, number);
        QCOMPARE(row.count, count);
        QCOMPARE(row.share, n ? 100.0 * count / n : 0.0);
        // QCOMPARE allows doubles a relative error, which shrinks to nothing near zero. The same
        // shift on both sides keeps rounding from failing a value at or close to 0, as the
        // difference is when a count meets its expectation.
        QCOMPARE(row.expected + 1.0, expected + 1.0);
        QCOMPARE(row.difference + 100.0, count - expected + 100.0);
        QCOMPARE(row.drawsSince, at.empty() ? -1 : int(all.size()) - 1 - at.back());
        int longest = -1;
        double gaps = 0.0;
        for (std::size_t j = 1; j < at.size(); ++j) {
            longest = std::max(longest, at[j] - at[j - 1]);
            gaps += at[j] - at[j - 1];
        }
        QCOMPARE(row.longestGap, longest);
        // A gap needs two appearances; with fewer, both gap columns hold -1. Positions 0, 2, 4
        // give (2 + 2) / 2 = 2.
        QCOMPARE(row.meanGap, at.size() >= 2 ? gaps / double(at.size() - 1) : -1.0);
        // Without the test for n == 0, expected and sd would both be 0 and every number would be
        // marked 1, since 0 >= 0.
        QCOMPARE(row.mark, n == 0 ? 0 : count >= expected + sd ? 1 : count <= expected - sd ? -1 : 0);
        if (n > 0)
            chi += (count - expected) * (count - expected) / expected;
    }
    // Six different numbers per draw vary less than independent ones: each term averages 37/43,
    // and all 43 together 37. The factor 42/37 brings that to the mean of chi-square with 42
    // degrees of freedom.
    QCOMPARE(stats.chiSquare + 1.0, chi * 42.0 / 37.0 + 1.0);

    // All 43 * 42 / 2 = 903 pairs are listed, those never drawn too, since the least frequent
    // pairs may well have a count of 0.
    std::vector<PairCount> pairs;
    for (int a = 1; a <= kHighestNumber; ++a)
        for (int b = a + 1; b <= kHighestNumber; ++b) {
            int count = 0;
            for (const DrawNumbers& draw : latest)
                count += Holds(draw, a) && Holds(draw, b) ? 1 : 0;
            pairs.push_back({a, b, count});
        }
    if (n == 0) {
        QVERIFY(stats.mostPairs.empty());
        QVERIFY(stats.leastPairs.empty());
    } else {
        QCOMPARE(int(stats.mostPairs.size()), kPairsListed);
        QCOMPARE(int(stats.leastPairs.size()), kPairsListed);
        std::vector<int> sorted;
        for (const PairCount& pair : pairs)
            sorted.push_back(pair.count);
        std::sort(sorted.begin(), sorted.end());
        for (int j = 0; j < kPairsListed; ++j) {
            const PairCount most = stats.mostPairs[std::size_t(j)];
            const PairCount least = stats.leastPairs[std::size_t(j)];
            // Pairs often tie, so each rank is compared by count alone. Looking the pair up with
            // CountOf then shows that the listed pair really has that count.
            QCOMPARE(most.count, sorted[sorted.size() - 1 - std::size_t(j)]);
            QCOMPARE(least.count, sorted[std::size_t(j)]);
            QCOMPARE(CountOf(pairs, most), most.count);
            QCOMPARE(CountOf(pairs, least), least.count);
        }
        // A given pair is in a draw with chance (6 * 5) / (43 * 42) = 30 / 1806, so 100 draws give
        // about 1.66.
        QCOMPARE(stats.pairExpected, n * 30.0 / 1806.0);
    }

    std::array<int, 7> odd{};
    // Indexed by the sum itself, so the table under test must reach 38 + 39 + 40 + 41 + 42 + 43 =
    // 243, the largest sum of six different numbers.
    std::vector<int> sums(stats.sums.size(), 0);
    for (const DrawNumbers& draw : latest) {
        int o = 0, s = 0;
        for (const int number : draw) {
            o += number % 2;
            s += number;
        }
        ++odd[std::size_t(o)];
        ++sums[std::size_t(s)];
    }
    for (std::size_t k = 0; k < odd.size(); ++k)
        QCOMPARE(stats.oddCounts[k], odd[k]);
    for (std::size_t s = 0; s < sums.size(); ++s)
        QCOMPARE(stats.sums[s], sums[s]);
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows for the slot of
// the same name. Each test builds its own history and generator, so none depends on the order of
// the others.
class StatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void againstRecount_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("asked");
        QTest::newRow("empty history") << 0 << 0 << 15;
        QTest::newRow("N = 0") << 1 << 30 << 0;
        QTest::newRow("N = 1") << 2 << 30 << 1;
        QTest::newRow("latest 15 of 100") << 3 << 100 << 15;
        QTest::newRow("N larger than the history") << 4 << 40 << 9999;
        QTest::newRow("negative N counts as 0") << 5 << 40 << -3;
        // Seeds 10 to 29 give 130 to 377 records and windows of 70 to 203, so the window always
        // leaves out part of the history.
        for (int seed = 10; seed < 30; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(seed))) << seed << seed * 13 << seed * 7;
    }
    void againstRecount()
    {
        QFETCH(int, seed);
        QFETCH(int, records);
        QFETCH(int, asked);
        std::mt19937 random(static_cast<unsigned>(seed));
        const History history = RandomHistory(random, records);
        // The recount gets N already limited to 0..records: -3 becomes 0, and 9999 becomes 40.
        CompareWithRecount(history, std::max(asked, 0) > records ? records : std::max(asked, 0));
        // The clamped and the unclamped N give the same statistics.
        QCOMPARE(StatisticsOf(history, asked).n, StatisticsOf(history, std::clamp(asked, 0, records)).n);
    }

    void fixture()
    {
        // Record 3 is no draw; 05 is in records 1, 4 and 6 (draws 0, 2, 4).
        const History history = {D(1, 2, 3, 4, 5, 6),      D(7, 8, 9, 10, 11, 12),   {},
                                 D(5, 13, 14, 15, 16, 17), D(1, 18, 19, 20, 21, 22), D(1, 5, 23, 24, 25, 26)};
        // The window drops records 1 and 2, so 05 is counted twice although it was drawn three
        // times; its gaps still come from all five draws.
        const Statistics stats = StatisticsOf(history, 4);
        QCOMPARE(stats.n, 3); // records 3..6, one of them no draw
        const NumberStatistics& five = stats.numbers[4];
        QCOMPARE(five.count, 2);
        QCOMPARE(five.drawsSince, 0);
        QCOMPARE(five.longestGap, 2);
        QCOMPARE(five.meanGap, 2.0);
        // For n = 3, expected is 0.42 and sd 0.60, so a count of 2 lies above 1.02.
        QCOMPARE(five.mark, 1);
        // 07 is in draw 1 and the last draw is 4, hence 3.
        QCOMPARE(stats.numbers[6].drawsSince, 3); // 07 only in the second draw
        QCOMPARE(stats.numbers[42].drawsSince, -1);
        QCOMPARE(stats.mostPairs.front().low, 1); // 01-05 in the latest draw only, ties by number
        QCOMPARE(stats.mostPairs.front().high, 5);
        QCOMPARE(stats.oddCounts[3], 1); // record 5
        QCOMPARE(stats.oddCounts[4], 2); // records 4 and 6
        CompareWithRecount(history, 4);
    }

    void chiSquare_data()
    {
        QTest::addColumn<double>("chiSquare");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<double>("p");
        // Upper-tail critical values of the published chi-square tables.
        QTest::newRow("df 42, 5 %") << 58.124 << 42 << 0.05;
        QTest::newRow("df 42, 1 %") << 66.206 << 42 << 0.01;
        QTest::newRow("df 42, 95 %") << 28.144 << 42 << 0.95;
        QTest::newRow("df 1, 5 %") << 3.841 << 1 << 0.05;
        QTest::newRow("df 10, 10 %") << 15.987 << 10 << 0.10;
        QTest::newRow("zero") << 0.0 << 42 << 1.0;
    }
    void chiSquare()
    {
        QFETCH(double, chiSquare);
        QFETCH(int, degrees);
        QFETCH(double, p);
        // The tolerance leaves room for the critical values being rounded to three decimals.
        QVERIFY2(std::abs(ChiSquarePValue(chiSquare, degrees) - p) < 0.0005,
                 qPrintable(QString::number(ChiSquarePValue(chiSquare, degrees), 'g', 8)));
    }

    void oddShareByChance()
    {
        // C(22,3) C(21,3) / C(43,6) = 1540 * 1330 / 6096454.
        QCOMPARE(OddShareByChance(3), 1540.0 * 1330.0 / 6096454.0);
        QCOMPARE(OddShareByChance(0), 54264.0 / 6096454.0); // C(21,6)
        double total = 0.0;
        for (int odd = 0; odd <= kNumbersPerDraw; ++odd)
            total += OddShareByChance(odd);
        QCOMPARE(total, 1.0);
        // Seven odd numbers can't be among six, so a count outside 0..6 has share 0 rather than
        // being an error.
        QCOMPARE(OddShareByChance(7), 0.0);
    }

    void equalCountsGiveOne()
    {
        // 43 draws that hold every number exactly six times: no deviation at all.
        History history;
        for (int i = 0; i < kHighestNumber; ++i) {
            DrawNumbers draw{};
            // For a fixed j, i runs through all 43 numbers once, so six values of j give each
            // number six times. The offsets 0, 7, ..., 35 stay below 43, so no draw repeats a
            // number: i = 10 gives 11, 18, 25, 32, 39, 3.
            for (int j = 0; j < kNumbersPerDraw; ++j)
                draw[std::size_t(j)] = std::uint8_t((i + j * 7) % kHighestNumber + 1);
            std::sort(draw.begin(), draw.end());
            history.push_back(draw);
        }
        const Statistics stats = StatisticsOf(history, kHighestNumber);
        for (const NumberStatistics& row : stats.numbers)
            QCOMPARE(row.count, 6);
        QCOMPARE(stats.chiSquare, 0.0);
        QCOMPARE(stats.pValue, 1.0);
        // One number drawn every time instead of another: 2 * 37^2 / 6 * 42/37.
        std::array<std::int32_t, kHighestNumber> skewed{};
        skewed.fill(6);
        skewed[0] = 43;
        // No history can give a count of -31. It only keeps the total at 43 * 6 = 258, so that two
        // numbers deviate by 37 each and the result is 518.
        skewed[1] = 6 - 37;
        QCOMPARE(UniformityChiSquare(skewed, 43), 2.0 * 37 * 37 / 6.0 * 42.0 / 37.0);
    }

    // Under chance (fair draws of six different numbers) the statistic
    // follows chi-square with 42 degrees of freedom: mean 42, and p < 0.05
    // about one time in twenty. The unscaled sum would average 37.
    void statisticFollowsChiSquareUnderChance()
    {
        std::mt19937 random(2026);
        constexpr int kHistories = 2000;
        double total = 0.0;
        int unusual = 0;
        for (int h = 0; h < kHistories; ++h) {
            // The draws are made here because RandomHistory mixes in blank lines and repeats,
            // which would not be fair draws.
            History history;
            std::vector<int> pool(kHighestNumber);
            for (int i = 0; i < 100; ++i) {
                for (int k = 0; k < kHighestNumber; ++k)
                    pool[std::size_t(k)] = k + 1;
                std::shuffle(pool.begin(), pool.end(), random);
                std::sort(pool.begin(), pool.begin() + kNumbersPerDraw);
                history.push_back(D(pool[0], pool[1], pool[2], pool[3], pool[4], pool[5]));
            }
            const Statistics stats = StatisticsOf(history, 100);
            total += stats.chiSquare;
            unusual += stats.pValue < 0.05 ? 1 : 0;
        }
        const double mean = total / kHistories;
        // The mean of 2000 histories has a standard error of about sqrt(84 / 2000) = 0.2, so a
        // margin of 1 passes correct scaling and still rejects the unscaled 37.
        QVERIFY2(std::abs(mean - 42.0) < 1.0, qPrintable(QString::number(mean)));
        // About 100 histories are expected below 0.05; the bounds accept 61 to 139, roughly four
        // standard deviations either way.
        QVERIFY2(unusual > kHistories * 3 / 100 && unusual < kHistories * 7 / 100,
                 qPrintable(QString::number(unusual)));
    }

    void ticketAgainstBruteForce()
    {
        std::mt19937 random(77);
        const History history = RandomHistory(random, 3000);
        for (int round = 0; round < 20; ++round) {
            const DrawNumbers ticket = round == 0 ? history[5] : RandomHistory(random, 1).front();
            DrawNumbers sorted = ticket;
            std::sort(sorted.begin(), sorted.end());
            // Sorting comes first because RandomHistory puts the repeat in the last place, away
            // from its twin, where adjacent_find would miss it.
            if (!IsDraw(ticket) || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                continue;
            const TicketMatches matches = MatchTicket(history, ticket);
            std::array<std::vector<std::int32_t>, 7> expected;
            for (std::size_t i = 0; i < history.size(); ++i) {
                if (!IsDraw(history[i]))
                    continue;
                int shared = 0;
                for (const int number : ticket)
                    shared += Holds(history[i], number) ? 1 : 0;
                // Records are numbered from 1 and blank ones keep their number. Fewer than three
                // shared numbers are not recorded, so slots 0 to 2 must be empty in the result as
                // well.
                if (shared >= 3)
                    expected[std::size_t(shared)].push_back(std::int32_t(i + 1));
            }
            for (std::size_t k = 0; k < 7; ++k)
                QCOMPARE(matches.records[k], expected[k]);
            if (round == 0)
                QVERIFY(!matches.records[6].empty());
        }
    }
};

// The tests only calculate, so they run without an application object.
QTEST_APPLESS_MAIN(StatisticsTest)
#include "statistics_test.moc"
