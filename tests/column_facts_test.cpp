// The facts a chart column's tooltip shows and the tooltip text built from them.

#include "core/column_facts.h"
#include "core/history.h"
#include "core/tally.h"

#include <QString>
#include <QTest>

#include <string>
#include <vector>

using namespace kivora;

namespace {

// Oldest first; record i + 1 at index i.
std::vector<std::string> Records(const std::vector<std::string>& bodies)
{
    std::vector<std::string> records;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        records.push_back(MakeDrawRecord(static_cast<int>(i + 1), bodies[i]));
    return records;
}

// The records as the window keeps them: parsed once as they enter the history.
std::vector<DrawNumbers> DrawsOf(const std::vector<std::string>& records)
{
    std::vector<DrawNumbers> draws;
    for (const std::string& record : records)
        draws.push_back(TallyNumbersOf(BodyOf(record)));
    return draws;
}

const std::vector<std::string> kSix = Records({
    "01 02 03 04 05 06",
    "07 08 09 10 11 12",
    "01 13 14 15 16 17",
    "05 18 19 20 21 22",
    "01 05 23 24 25 26",
    "05 07 27 28 29 30", // newest
});

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

class ColumnFactsTest : public QObject {
    Q_OBJECT

private slots:
    void facts_data()
    {
        QTest::addColumn<int>("history"); // how many of kSix's records, from the oldest
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("askedN");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("everDrawn");
        QTest::addColumn<int>("drawsSince");
        QTest::addColumn<int>("lastRecord");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("in every tallied draw, the newest too")
            << 6 << 5 << 3 << 3 << 3 << true << 0 << 6 << "05: 最新3件中 3回 (100.0%)\n最新の抽選で出現 (0006番)";
        QTest::newRow("one of three, one draw ago")
            << 6 << 1 << 3 << 3 << 1 << true << 1 << 5 << "01: 最新3件中 1回 (33.3%)\n最後の出現から 1件 (0005番)";
        QTest::newRow("share rounded to one decimal")
            << 6 << 5 << 6 << 6 << 4 << true << 0 << 6 << "05: 最新6件中 4回 (66.7%)\n最新の抽選で出現 (0006番)";
        QTest::newRow("last seen before the tallied draws")
            << 6 << 2 << 2 << 2 << 0 << true << 5 << 1 << "02: 最新2件中 0回 (0.0%)\n最後の出現から 5件 (0001番)";
        QTest::newRow("never drawn")
            << 6 << 43 << 6 << 6 << 0 << false << 0 << 0 << "43: 最新6件中 0回 (0.0%)\n未出現";
        QTest::newRow("N larger than the history")
            << 6 << 7 << 99 << 6 << 2 << true << 0 << 6 << "07: 最新6件中 2回 (33.3%)\n最新の抽選で出現 (0006番)";
        QTest::newRow("N larger than a shorter history")
            << 4 << 1 << 15 << 4 << 2 << true << 1 << 3 << "01: 最新4件中 2回 (50.0%)\n最後の出現から 1件 (0003番)";
        QTest::newRow("N = 0: no data, the absence still known")
            << 6 << 1 << 0 << 0 << 0 << true << 1 << 5 << "01: データがありません";
        QTest::newRow("negative N counts as 0")
            << 6 << 1 << -4 << 0 << 0 << true << 1 << 5 << "01: データがありません";
        QTest::newRow("empty history")
            << 0 << 5 << 15 << 0 << 0 << false << 0 << 0 << "05: データがありません";
    }
    void facts()
    {
        QFETCH(int, history);
        QFETCH(int, number);
        QFETCH(int, askedN);
        QFETCH(int, n);
        QFETCH(int, count);
        QFETCH(bool, everDrawn);
        QFETCH(int, drawsSince);
        QFETCH(int, lastRecord);
        QFETCH(QString, tooltip);

        const std::vector<std::string> records(kSix.begin(), kSix.begin() + history);
        const ColumnFacts facts = FactsOfColumn(number, DrawsOf(records), askedN);
        QCOMPARE(facts.number, number);
        QCOMPARE(facts.n, n);
        QCOMPARE(facts.count, count);
        QCOMPARE(facts.everDrawn, everDrawn);
        QCOMPARE(facts.drawsSince, drawsSince);
        QCOMPARE(facts.lastRecord, lastRecord);
        QCOMPARE(Q(ColumnTooltip(facts)), tooltip);
    }

    // The tooltip's count is the column's count label: for every number and
    // every N, also over hand-edited records the tally reads in its own way
    // (a short line, a field that is no number, another order, text after
    // the sixth number, a number three times).
    void countMatchesTheTally()
    {
        const std::vector<std::string> records = {
            MakeDrawRecord(1, "01 02 03 04 05 06"),
            "0002 05 09",
            "0003 07 07 xx 12 43 44",
            MakeDrawRecord(4, "03 09 17 23 38 41"),
            "0005 43",
        };
        const std::vector<std::string> edited = {
            "0001 07 07 07 12 43 41",
            "0002 41 05 17 09 38 23 memo",
            MakeDrawRecord(3, "01 02 03 04 05 06"),
        };
        for (const std::vector<std::string>* history : {&records, &edited}) {
            const auto count = static_cast<std::int32_t>(history->size());
            const std::vector<DrawNumbers> draws = DrawsOf(*history);
            for (std::int32_t n = 0; n <= count; ++n) {
                Tally tally = StartTally(count, std::to_string(n));
                CountLatest(tally, draws);
                for (int number = 1; number <= kHighestNumber; ++number) {
                    const ColumnFacts facts = FactsOfColumn(number, draws, n);
                    QCOMPARE(facts.count, tally.table.counters[static_cast<std::size_t>(number - 1)]);
                    QCOMPARE(facts.n, tally.n);
                }
            }
        }
        QCOMPARE(FactsOfColumn(7, DrawsOf(edited), 3).count, 3);
        const std::vector<DrawNumbers> draws = DrawsOf(records);
        // And the absence follows the same reading: lines that cannot be counted
        // hold no number and are no draw in between.
        QVERIFY(!FactsOfColumn(43, draws, 1).everDrawn); // only in lines that are no draws
        QVERIFY(!FactsOfColumn(7, draws, 1).everDrawn);
        QCOMPARE(FactsOfColumn(9, draws, 1).drawsSince, 0); // the line after it is no draw
        QCOMPARE(FactsOfColumn(9, draws, 1).lastRecord, 4);
        QCOMPARE(FactsOfColumn(1, draws, 1).drawsSince, 1);
        QCOMPARE(FactsOfColumn(1, draws, 1).lastRecord, 1);
    }

    void recordNumberBeyondFourDigits()
    {
        std::vector<std::string> records;
        for (int i = 1; i <= 12345; ++i)
            records.push_back(MakeDrawRecord(i, i == 12340 ? "01 02 03 04 05 06" : "10 11 12 13 14 15"));
        const ColumnFacts facts = FactsOfColumn(1, DrawsOf(records), 15);
        QCOMPARE(Q(ColumnTooltip(facts)), QString("01: 最新15件中 1回 (6.7%)\n最後の出現から 5件 (12340番)"));
    }
};

QTEST_APPLESS_MAIN(ColumnFactsTest)
#include "column_facts_test.moc"
