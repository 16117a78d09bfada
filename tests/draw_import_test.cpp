// Draws read from pasted text: the accepted forms, every refused form with
// its reason, numbered rows, and what an import offers against the history.
// The bytes of files and their encodings: text_decoding_test.

#include "core/draw_import.h"
#include "core/history.h"
#include "import_texts.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Hands the text over as UTF-16 that is already decoded, so the rows below test the reading of
// lines and not the guessing of an encoding.
DrawsRead Read(const QString& text)
{
    return ReadDrawText(text.toStdU16String());
}

// The last body gets a line end too, so two results can be joined without running two draws into
// one line.
QString Lines(const QStringList& bodies)
{
    return bodies.join(u'\n') + u'\n';
}

// Distinct draws for long histories: draw i of a fixed sequence.
QString BodyNumber(int i)
{
    DrawNumbers draw{};
    // The offsets 0, 7, .. 35 stay below 43, so the six numbers of a draw differ: i = 0 gives 1 8
    // 15 22 29 36. The sequence repeats after 43 draws, so a test that needs distinct draws must
    // keep i within a span of 43; the offer rows use 0 to 34.
    for (int k = 0; k < kNumbersPerDraw; ++k)
        draw[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((i + 7 * k) % 43 + 1);
    // From i = 8 on the remainder wraps round: 9 16 23 30 37 1. The bodies are compared as text
    // with ascending expectations, so the order has to be restored here.
    std::sort(draw.begin(), draw.end());
    return QString::fromStdString(DrawBodyText(draw));
}

// Ranges that overlap give equal bodies: BodiesFrom(0, 30) and BodiesFrom(20, 15) share draws 20
// to 29. The offer rows build their overlaps this way.
QStringList BodiesFrom(int first, int count)
{
    QStringList bodies;
    for (int i = first; i < first + count; ++i)
        bodies << BodyNumber(i);
    return bodies;
}

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once for each row there.
// Renaming only one of the two leaves QFETCH without its columns.
class DrawImportTest : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("text");
        // The expected draws in the order of the result, which for numbered rows need not be the
        // order of the text.
        QTest::addColumn<QStringList>("draws");
        // The expected refusals as "line: reason", with lines counted from 1.
        QTest::addColumn<QStringList>("refused");

        // Plain lines.
        QTest::newRow("six numbers, blanks") << "05 09 17 23 38 41" << QStringList{"05 09 17 23 38 41"} << QStringList{};
        // Three lines with the same draw give three draws: plain lines carry no draw number, so
        // equal ones are not merged as repeated numbered rows are.
        QTest::newRow("any order, no leading zeros, commas, tabs, mixed")
            << "41,5,17,9,38,23\n41\t05\t17\t09\t38\t23\n5, 9 17,\t23  38 ,41"
            << QStringList{"05 09 17 23 38 41", "05 09 17 23 38 41", "05 09 17 23 38 41"} << QStringList{};
        // Leading fields of four and five digits are passed over here, while the two-digit 12 in
        // front of six numbers further down makes the line one of seven numbers and gets it
        // refused.
        QTest::newRow("record number of the history list skipped")
            << "0012 05 09 17 23 38 41\n12345 01 02 03 04 05 43"
            << QStringList{"05 09 17 23 38 41", "01 02 03 04 05 43"} << QStringList{};
        QTest::newRow("full-width digits and spaces")
            << "０５　０９　１７　２３　３８　４１" << QStringList{"05 09 17 23 38 41"} << QStringList{};
        QTest::newRow("lines without digits skipped, line numbers over CR LF, CR and LF")
            << "履歴\r\n\r\n05 09 17 23 38 41\r-- --\n01 02 03 04 05 44\n"
            << QStringList{"05 09 17 23 38 41"} << QStringList{"5: 1〜43 の範囲外の数字があります「44」"};
        // Refused plain lines, each with its reason.
        QTest::newRow("a seventh number nothing explains")
            << "12 05 09 17 23 38 41" << QStringList{} << QStringList{"1: 数字が 7 個あります（1 回分は 6 個）"};
        QTest::newRow("five numbers") << "05 09 17 23 38" << QStringList{}
                                      << QStringList{"1: 数字が 5 個あります（1 回分は 6 個）"};
        QTest::newRow("a 44") << "05 09 17 23 38 44" << QStringList{}
                              << QStringList{"1: 1〜43 の範囲外の数字があります「44」"};
        // Twenty nines exceed even an unsigned 64-bit integer, so the number must be found out of
        // range without wrapping into 1 to 43. Both reasons cite the digits as they were written.
        QTest::newRow("a 0, a number too long for any counter")
            << "00 09 17 23 38 41\n05 09 17 23 38 99999999999999999999" << QStringList{}
            << QStringList{"1: 1〜43 の範囲外の数字があります「00」",
                           "2: 1〜43 の範囲外の数字があります「99999999999999999999」"};
        QTest::newRow("a repeat") << "05 09 17 23 09 41" << QStringList{}
                                  << QStringList{"1: 同じ数字が 2 回あります「09」"};
        // An item has to be a number as a whole: reading just its leading digits would turn 9.5
        // into 9 and let both lines pass.
        QTest::newRow("not a whole number") << "05 9.5 17 23 38 41\n05 09 17 23 38 41番"
                                            << QStringList{}
                                            << QStringList{"1: 数字でない項目があります「9.5」",
                                                           "2: 数字でない項目があります「41番」"};
        // Since the second field is no valid date, the row is not taken as a dated one. It falls
        // back to the rules of a plain line, where that field is the first item that is no number.
        QTest::newRow("a date that is none: no month 13")
            << "1,2001/13/05,05,09,17,23,38,41" << QStringList{}
            << QStringList{"1: 数字でない項目があります「2001/13/05」"};

        // Quoted fields are rebuilt without their quotes: each keeps its own
        // text, however many come after it on the line.
        QTest::newRow("quoted fields of a dated row, quoted words of a plain line")
            << "\"2\",\"2024/01/08\",\"05\",09,\"17\",23,38,\"41\"\n\"02 04\",06,08,\"10 12\"\n"
            << QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12"} << QStringList{};
        QTest::newRow("a doubled quote inside a quoted field is one quote, as the reason cites it")
            << "05,09,17,23,38,\"4\"\"1\"" << QStringList{} << QStringList{"1: 数字でない項目があります「4\"1」"};

        // The results CSV with a header: only the six named columns count,
        // rows ascending by 開催回 whatever order the file has.
        QTest::newRow("header 第1数字..第6数字, bonus and prizes ignored, newest first")
            << "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字,BONUS数字,1等口数,1等賞金\r\n"
               "第1235回,2023/10/05,2,4,6,8,10,12,43,1,\"123,456,789\"\r\n"
               "第1234回,2023/10/02,05,09,17,23,38,41,12,0,0\r\n"
            << QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12"} << QStringList{};
        // The numbers are found by column name, not by position: in the second row 数字6 comes first
        // and holds 12, and the draw number 3 puts that row ahead of 7.
        QTest::newRow("header 数字1..数字6, quoted, in another column order")
            << "\"数字6\",\"開催回\",\"数字1\",\"数字2\",\"数字3\",\"数字4\",\"数字5\"\n"
               "\"41\",\"7\",\"05\",\"09\",\"17\",\"23\",\"38\"\n"
               "\"12\",\"3\",\"02\",\"04\",\"06\",\"08\",\"10\"\n"
            << QStringList{"02 04 06 08 10 12", "05 09 17 23 38 41"} << QStringList{};
        QTest::newRow("header 本数字1..本数字6 in full-width digits, draw numbers under 回")
            << "回,本数字１,本数字２,本数字３,本数字４,本数字５,本数字６,ボーナス数字\n"
               "2,05,09,17,23,38,41,1\n1,02,04,06,08,10,12,3\n"
            << QStringList{"02 04 06 08 10 12", "05 09 17 23 38 41"} << QStringList{};
        // The dates do not serve as a sort key: 2001/4/12 stays ahead of 2001/4/5.
        QTest::newRow("header without a column of draw numbers: file order")
            << "日付,本数字1,本数字2,本数字3,本数字4,本数字5,本数字6,ボーナス数字\n"
               "2001/4/12,05,09,17,23,38,41,1\n2001/4/5,02,04,06,08,10,12,3\n"
            << QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12"} << QStringList{};
        // The second header begins with a byte order mark, as when two files are pasted together,
        // and has a stray 第1数字 beside the full set 数字1 to 数字6. Reading that stray column would
        // refuse both rows below for their 44. The plain line keeps second place while rows 4 and
        // 3 are put in order after it.
        QTest::newRow("under a header: a plain line is read as one, a repeated header restarts")
            << "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字\n"
               "1,2001/4/5,05,09,17,23,38,41\n"
               "0002 02 04 06 08 10 12\n"
               "\uFEFF開催回,日付,数字1,数字2,数字3,数字4,数字5,数字6,第1数字\n"
               "4,2001/4/19,01,02,03,04,05,06,44\n"
               "3,2001/4/12,07,08,09,10,11,12,44\n"
            << QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12", "07 08 09 10 11 12", "01 02 03 04 05 06"}
            << QStringList{};
        QTest::newRow("the draw-number column named otherwise: 回号, its name in the reason")
            << "回号,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字\n第?回,05,09,17,23,38,41\n"
            << QStringList{} << QStringList{"2: 回号が読めません「第?回」"};
        QTest::newRow("header rows refused: a short row, a 44, an unreadable 開催回, a bonus never read")
            << "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字,BONUS数字\n"
               "3,2023/10/09,05,09,17\n"
               "4,2023/10/12,05,09,17,23,38,44,1\n"
               "-,2023/10/16,05,09,17,23,38,41,1\n"
               "5,2023/10/19,05,09,17,23,38,41,44\n"
            << QStringList{"05 09 17 23 38 41"}
            << QStringList{"2: 数字の列が足りません（5 列）", "3: 1〜43 の範囲外の数字があります「44」",
                           "4: 開催回が読めません「-」"};
        // Without a header: a date in the second field says where the six are.
        QTest::newRow("no header, dates with / and -, ascending by draw number")
            << "1235,2023-10-05,2,4,6,8,10,12,43,1,0\n1234,2023/10/2,05,09,17,23,38,41,12\n"
            << QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12"} << QStringList{};
        // The six numbers are those right after the date, here in descending order; the 12 after
        // them is left out. The date may have a two-digit year.
        QTest::newRow("no header, blank-separated with a date")
            << "第1234回 23/10/02 41 38 23 17 09 05 12" << QStringList{"05 09 17 23 38 41"} << QStringList{};
        // U+FFFD stands where a decoder could not read a character. Such a line may have held a
        // draw, so dropping it silently like other lines without digits would hide a loss.
        QTest::newRow("undecodable characters and no digit: refused, not skipped")
            << QString::fromUtf16(u"05 09 17 23 38 41\n\uFFFD\uFFFD\uFFFD\n") << QStringList{"05 09 17 23 38 41"}
            << QStringList{"2: 読めない文字があります（文字コードが違うようです）"};
        QTest::newRow("a reason cites a long text cut short")
            << "05 09 17 23 38 " + QString(5000, u'x') << QStringList{}
            << QStringList{"1: 数字でない項目があります「xxxxxxxxxxxxxxxxxxxx…」"};
        // The date settles the form of the row, so the reason speaks of the numbers after the date
        // and not of the count a plain line would be measured by.
        QTest::newRow("no header, too few fields after the date")
            << "1234,2023/10/02,05,09,17,23,38" << QStringList{}
            << QStringList{"1: 日付の後に数字が 6 個ありません"};

        QTest::newRow("mixed text: plain lines keep their place among numbered rows")
            << "01 02 03 04 05 06\n2,2023/10/05,2,4,6,8,10,12\nabc\n07 08 09 10 11 12 13\n"
               "1,2023/10/02,05,09,17,23,38,41\n30 31 32 33 34 35\n"
            << QStringList{"01 02 03 04 05 06", "05 09 17 23 38 41", "02 04 06 08 10 12", "30 31 32 33 34 35"}
            << QStringList{"4: 数字が 7 個あります（1 回分は 6 個）"};
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, draws);
        QFETCH(QStringList, refused);
        const DrawsRead result = Read(text);
        QCOMPARE(Bodies(result.draws), draws);
        QCOMPARE(Refusals(result.refused), refused);
    }

    // A refused line comes back as it was written, not as it was read.
    void refusedLineKeepsItsText()
    {
        const DrawsRead result = Read("05 09 17 23 38 41\r\n０５　０９　４４\r\n");
        // Checked before the element is read: QCOMPARE leaves the test on a mismatch, so the index
        // below cannot run past an empty list.
        QCOMPARE(result.refused.size(), std::size_t{1});
        QCOMPARE(result.refused[0].line, 2);
        // The full-width characters are kept and the CR LF is not part of the text.
        QCOMPARE(QString::fromStdU16String(result.refused[0].text), QString("０５　０９　４４"));
    }

    // Numbered rows: ordered by their numbers, a row repeated (a file pasted
    // twice) read once and counted, a number given other numbers refused.
    void numbered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("draws");
        // Runs parallel to the draws, one number for each, with -1 for a plain line.
        QTest::addColumn<QList<int>>("numbers");
        // The line numbers of the rows dropped as repeats, not their draw numbers.
        QTest::addColumn<QList<int>>("repeated");
        QTest::addColumn<QStringList>("refused");

        const QString header = "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字\n";
        // Ends with a line end, so that a header or further rows can be appended directly.
        const QString newestFirst = "第3回,2001/4/19,07,08,09,10,11,12\n第2回,2001/4/12,02,04,06,08,10,12\n"
                                    "第1回,2001/4/5,05,09,17,23,38,41\n";
        const QStringList ascending{"05 09 17 23 38 41", "02 04 06 08 10 12", "07 08 09 10 11 12"};
        QTest::newRow("a results file pasted twice") << header + newestFirst + header + newestFirst << ascending
                                                     << QList<int>{1, 2, 3} << QList<int>{6, 7, 8} << QStringList{};
        QTest::newRow("without its header, twice, with a new draw in the second")
            << newestFirst + "4,2001/4/26,01,02,03,04,05,06\n" + newestFirst << ascending + QStringList{"01 02 03 04 05 06"}
            << QList<int>{1, 2, 3, 4} << QList<int>{5, 6, 7} << QStringList{};
        QTest::newRow("a number given other numbers")
            << header + "1,2001/4/5,05,09,17,23,38,41\n1,2001/4/5,05,09,17,23,38,42\n" << QStringList{"05 09 17 23 38 41"}
            << QList<int>{1} << QList<int>{} << QStringList{"3: 2 行目と同じ回 (1) で、数字が違います"};
        QTest::newRow("the history's own CSV: 番号") << "\uFEFF番号,数字1,数字2,数字3,数字4,数字5,数字6\n2,02,04,06,08,10,12\n"
                                                  "1,05,09,17,23,38,41\n"
                                               << QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12"}
                                               << QList<int>{1, 2} << QList<int>{} << QStringList{};
        QTest::newRow("plain lines keep their place and have no number")
            << "2,2001/4/12,02,04,06,08,10,12\n01 02 03 04 05 06\n1,2001/4/5,05,09,17,23,38,41\n"
            << QStringList{"05 09 17 23 38 41", "01 02 03 04 05 06", "02 04 06 08 10 12"} << QList<int>{1, -1, 2}
            << QList<int>{} << QStringList{};
    }
    void numbered()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, draws);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<int>, repeated);
        QFETCH(QStringList, refused);
        const DrawsRead result = Read(text);
        QCOMPARE(Bodies(result.draws), draws);
        QCOMPARE(QList<int>(result.numbers.begin(), result.numbers.end()), numbers);
        QCOMPARE(QList<int>(result.repeated.begin(), result.repeated.end()), repeated);
        QCOMPARE(result.repeatedCount, std::size_t(repeated.size()));
        QCOMPARE(Refusals(result.refused), refused);
    }

    // Every line with a digit is a header, a draw, a repeat or a refusal:
    // none is lost, even past the lines kept in full.
    void everyLineAccountedFor()
    {
        QString text = "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字\n";
        // Draw numbers run from 1 to 150 twice. Odd i ends in 41 and is valid, even i ends in 44
        // and is refused. As 150 is even, the second round meets each number with the same ending:
        // 75 draws, 75 repeats and 150 refusals make up the 300 rows.
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("%1,2001/4/5,05,09,17,23,38,%2\n").arg(i % 150 + 1).arg(i % 2 ? 41 : 44);
        const DrawsRead result = Read(text);
        QCOMPARE(result.headerCount, std::size_t{1});
        QCOMPARE(result.draws.size(), std::size_t{75});
        QCOMPARE(result.refusedCount, std::size_t{150});
        // The list of refused lines stops at its limit while refusedCount goes on to 150, so a
        // total has to come from the count and not from the size of the list.
        QCOMPARE(result.refused.size(), kLinesKept);
        QCOMPARE(result.repeatedCount, std::size_t{75});
        QCOMPARE(result.refused.front().line, 2);
    }

    // The history is given oldest first. Overlap counts the draws of the text that match the end
    // of the history, skipped those plus the ones before them, and alike the offered draws whose
    // numbers the history or an earlier offered draw already has.
    void offer_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("overlap");
        QTest::addColumn<QString>("gaps");
        QTest::addColumn<int>("alike");

        const QString a = "01 02 03 04 05 06", b = "07 08 09 10 11 12", c = "13 14 15 16 17 18";
        QTest::newRow("empty history: all") << QStringList{} << Lines({a, b}) << QStringList{a, b} << 0 << 0 << ""
                                            << 0;
        QTest::newRow("the same list again: nothing") << QStringList{a, b} << Lines({a, b}) << QStringList{} << 2 << 2
                                                      << "" << 0;
        QTest::newRow("the list grown: the new draws")
            << QStringList{a, b} << Lines({a, b, c}) << QStringList{c} << 2 << 2 << "" << 0;
        // The text holds draws 20 to 34 and the history ends with 29, so 20 to 29 overlap and 30
        // to 34 are offered.
        QTest::newRow("the history's last 10 and 5 new: the 5")
            << BodiesFrom(0, 30) << Lines(BodiesFrom(20, 15)) << BodiesFrom(30, 5) << 10 << 10 << "" << 0;
        // The text is c, 28, 29, 30, 31. Draws 28 and 29 overlap, and c before them is skipped but
        // not part of the overlap, hence 3 against 2.
        QTest::newRow("older draws before the overlap are passed over too")
            << BodiesFrom(0, 30) << Lines(QStringList{c} + BodiesFrom(28, 4)) << BodiesFrom(30, 2) << 3 << 2 << ""
            << 0;
        QTest::newRow("the whole history inside the list, not at its start: what follows")
            << QStringList{a, b} << Lines({c, a, b}) << QStringList{} << 3 << 2 << "" << 0;
        // The end of the history, a b, fits the text at two places. The later one has to be taken;
        // the earlier one would offer the second a b as new.
        QTest::newRow("pasted twice onto the history it ends with: nothing")
            << QStringList{c, a, b} << Lines({a, b, a, b}) << QStringList{} << 4 << 2 << "" << 0;
        QTest::newRow("pasted twice, no overlap: both, said alike")
            << QStringList{c} << Lines({a, b, a, b}) << QStringList{a, b, a, b} << 0 << 0 << "" << 2;
        // Only b, the last draw of the history, overlaps. The a after it is offered although the
        // history has it, since position decides what is new; alike reports it.
        QTest::newRow("no overlap at the end, draws the history holds: said alike")
            << QStringList{a, b} << Lines({b, a, c}) << QStringList{a, c} << 1 << 1 << "" << 1;
        // If the short record counted as the last draw, b would no longer be at the end of the
        // history and no overlap would be found.
        QTest::newRow("a record that is no draw is passed over, as the tally passes it")
            << QStringList{a, b, "05 09 17"} << Lines({a, b, c}) << QStringList{c} << 2 << 2 << "" << 0;
        // In ascending order the numbers are 1, 2, 4, 5, 9. Draws 1 and 2 overlap; the gap 3-3
        // lies between the last skipped and the first offered draw, so gaps are looked for from
        // the overlap on.
        QTest::newRow("numbered newest first, overlapping: ascending, only the new, gaps named")
            << QStringList{a, b}
            << "回号,数字1,数字2,数字3,数字4,数字5,数字6\n9,02,04,06,08,10,12\n5,03,04,06,08,10,12\n"
               "4,13,14,15,16,17,18\n2,07,08,09,10,11,12\n1,01,02,03,04,05,06\n"
            << QStringList{c, "03 04 06 08 10 12", "02 04 06 08 10 12"} << 2 << 2 << "3-3,6-8" << 0;
    }
    void offer()
    {
        QFETCH(QStringList, history);
        QFETCH(QString, text);
        QFETCH(QStringList, offered);
        QFETCH(int, skipped);
        QFETCH(int, overlap);
        QFETCH(QString, gaps);
        QFETCH(int, alike);
        const DrawsOffer offer = DrawsToOffer(HistoryOf(history), Read(text));
        QCOMPARE(Bodies(offer.draws), offered);
        QCOMPARE(offer.skipped, std::size_t(skipped));
        QCOMPARE(offer.overlap, std::size_t(overlap));
        QStringList gapTexts;
        // Each gap is a pair of its first and last absent number, both inclusive, so a single one
        // reads 3-3.
        for (const auto& [first, last] : offer.gaps)
            gapTexts << QStringLiteral("%1-%2").arg(first).arg(last);
        QCOMPARE(gapTexts.join(u','), gaps);
        QCOMPARE(offer.gapCount, offer.gaps.size());
        QCOMPARE(offer.alike, std::size_t(alike));
    }

    // A hand-edited record is the draw the tally reads in it: read again
    // as the tool's own lines, it is no new draw.
    void historyIsReadAsTheTallyReadsIt()
    {
        // The first record is out of order and the second has a word behind its numbers. Both must
        // still match the normal form of the same draws, or the overlap would be lost and old
        // draws offered again.
        const DrawsOffer offer = DrawsToOffer(HistoryOf({"41 05 17 09 38 23", "02 04 06 08 10 12 memo"}),
                                              Read("05 09 17 23 38 41\n02 04 06 08 10 12\n01 13 22 30 41 43"));
        QCOMPARE(Bodies(offer.draws), QStringList{"01 13 22 30 41 43"});
        QCOMPARE(offer.overlap, std::size_t{2});
        QCOMPARE(offer.alike, std::size_t{0});
    }
};

// Runs with a QCoreApplication only, as nothing here needs a window or a display. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DrawImportTest)
#include "draw_import_test.moc"
