// Draw records, the tally, the chart geometry and the run-time conversions
// they are built on.

#include "core/chart.h"
#include "core/history.h"
#include "core/runtime.h"
#include "core/tally.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace kivora;

namespace {

// The view's length is passed along, so the text needs no terminating zero. The bytes are read as
// UTF-8, which the Japanese captions rely on.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every number 1..43 that the table counted, as often as it was counted.
QList<int> Counted(const TallyTable& table)
{
    // Counter k stands for number k + 1, so the list comes out ascending with repeats side by
    // side: counters 2, 0, 1 at the front give 1, 1, 3. A counter at zero adds nothing.
    QList<int> numbers;
    for (int k = 0; k < kHighestNumber; ++k)
        for (int c = 0; c < table.counters[static_cast<std::size_t>(k)]; ++c)
            numbers << k + 1;
    return numbers;
}

// The two limits that values outside the 32-bit range are expected to stop at.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

} // namespace

// Qt Test calls each slot once for every row its _data partner adds, with the row's name shown on
// failure. The slots share no state, so each can be run alone.
class CoreTest : public QObject {
    Q_OBJECT

private slots:
    void roundToInt32_data();
    void roundToInt32();
    void valueOf_data();
    void valueOf();
    void digitPatterns_data();
    void digitPatterns();
    void hexText_data();
    void hexText();
    void parseHexRejects_data();
    void parseHexRejects();
    void singleText_data();
    void singleText();
    void addPathSep_data();
    void addPathSep();

    void drawRecord_data();
    void drawRecord();
    void bodyOfHandEditedRecord_data();
    void bodyOfHandEditedRecord();

    void countRecord_data();
    void countRecord();
    void parseBodyNearADraw_data();
    void parseBodyNearADraw();
    void parseRandomBodies();
    void tallyCountAndCaption_data();
    void tallyCountAndCaption();
    void tallyLatestRecords_data();
    void tallyLatestRecords();
    void tallyScale_data();
    void tallyScale();

    void firstBarLeft_data();
    void firstBarLeft();
    void barGeometry_data();
    void barGeometry();
};

void CoreTest::roundToInt32_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("709.5 up to even")   << 709.5        << 710;
    QTest::newRow("708.5 down to even") << 708.5        << 708;
    QTest::newRow("17.5 up to even")    << 17.5         << 18;
    QTest::newRow("18.5 down to even")  << 18.5         << 18;
    QTest::newRow("-0.5 to zero")       << -0.5         << 0;
    QTest::newRow("-2.5 to -2")         << -2.5         << -2;
    QTest::newRow("below a half")       << 1.4999       << 1;
    QTest::newRow("above a half")       << 2.5001       << 3;
    // A plain cast of a double outside the range is undefined in C++, so these rows pin the result
    // to the nearest limit, and NaN to 0.
    QTest::newRow("above the range")    << 1e20         << kInt32Max;
    QTest::newRow("below the range")    << -1e20        << kInt32Min;
    QTest::newRow("NaN")                << std::nan("") << 0;
}

void CoreTest::roundToInt32()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RoundToInt32(value), expected);
}

// The value is that of the longest number the text starts with, after any blanks. Text with no
// number at its start is 0 and no error, which is how an unreadable field later ends up matching
// no counter.
void CoreTest::valueOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("leading zero")        << "05"   << 5.0;
    QTest::newRow("one digit")           << "5"    << 5.0;
    QTest::newRow("empty")               << ""     << 0.0;
    QTest::newRow("no number")           << "abc"  << 0.0;
    // The blank is skipped, 12 is read, and reading stops at the x.
    QTest::newRow("blank then junk")     << " 12x" << 12.0;
    QTest::newRow("only blanks")         << "   "  << 0.0;
    QTest::newRow("negative")            << "-5"   << -5.0;
    QTest::newRow("fraction")            << "7.5"  << 7.5;
    QTest::newRow("exponent")            << "1E3"  << 1000.0;
    QTest::newRow("number not at start") << "x12"  << 0.0;
}

void CoreTest::valueOf()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ValueOf(text.toStdString()), expected);
}

// Four and two digits are least widths, not limits: 7 would be padded, but 10000 keeps all its
// digits. FormatSeq also ends with the blank that separates the number from the body.
void CoreTest::digitPatterns_data()
{
    QTest::addColumn<qlonglong>("number");
    QTest::addColumn<QString>("seq");
    QTest::addColumn<QString>("twoDigits");

    QTest::newRow("1")     << 1LL     << "0001 "  << "01";
    QTest::newRow("12")    << 12LL    << "0012 "  << "12";
    QTest::newRow("43")    << 43LL    << "0043 "  << "43";
    QTest::newRow("123")   << 123LL   << "0123 "  << "123";
    QTest::newRow("9999")  << 9999LL  << "9999 "  << "9999";
    QTest::newRow("10000") << 10000LL << "10000 " << "10000";
}

void CoreTest::digitPatterns()
{
    QFETCH(qlonglong, number);
    QFETCH(QString, seq);
    QFETCH(QString, twoDigits);
    QCOMPARE(Q(FormatSeq(number)), seq);
    QCOMPARE(Q(FormatTwoDigits(number)), twoDigits);
}

void CoreTest::hexText_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("default bar colour") << 0x00FF8080u << "FF8080";
    QTest::newRow("dark blue")          << 0x00C00000u << "C00000";
    QTest::newRow("zero")               << 0x0u        << "0";
    QTest::newRow("one digit")          << 0xFu        << "F";
    // A reader that took four digits as a signed 16-bit value would turn 8000 into FFFF8000. The
    // round trip in hexText fails if that happens.
    QTest::newRow("four digits, 8 top") << 0x8000u     << "8000";
    QTest::newRow("top bit set")        << 0x8000000Fu << "8000000F";
    QTest::newRow("all bits")           << 0xFFFFFFFFu << "FFFFFFFF";
}

// Every colour written must read back as the same unsigned value, in either case.
void CoreTest::hexText()
{
    // The text has capital letters and no leading zeros. Reading must accept small letters too, so
    // the same text is parsed a second time in lower case.
    QFETCH(uint, value);
    QFETCH(QString, text);
    QCOMPARE(Q(HexText(value)), text);
    QCOMPARE(ParseHex(text.toStdString()), std::optional<std::uint32_t>(value));
    QCOMPARE(ParseHex(text.toLower().toStdString()), std::optional<std::uint32_t>(value));
}

// Rejected text gives an empty optional and not 0, because 0 is itself a valid colour.
void CoreTest::parseHexRejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty")                     << "";
    QTest::newRow("not hex")                   << "GG";
    QTest::newRow("one bad digit")             << "FF80G0";
    QTest::newRow("nine digits")               << "1FF808080";
    // The value FF808080 would fit in 32 bits, but the limit is on the number of digits, eight at
    // most, leading zeros included.
    QTest::newRow("nine digits, leading zero") << "0FF808080";
    QTest::newRow("signed")                    << "-1";
}

void CoreTest::parseHexRejects()
{
    QFETCH(QString, text);
    QCOMPARE(ParseHex(text.toStdString()), std::nullopt);
}

// A float is written with at most seven significant digits, without trailing zeros or a bare
// decimal point, and zero loses its sign.
void CoreTest::singleText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole")             << 960.0f      << "960";
    QTest::newRow("negative")          << -300.0f     << "-300";
    QTest::newRow("half")              << 709.5f      << "709.5";
    QTest::newRow("zero")              << 0.0f        << "0";
    QTest::newRow("negative zero")     << -0.0f       << "0";
    QTest::newRow("below one")         << 0.5f        << "0.5";
    QTest::newRow("negative fraction") << -0.25f      << "-0.25";
    QTest::newRow("seven digits")      << 1234567.0f  << "1234567";
    // The float nearest to 123456.789 is 123456.7890625. Six digits stand before the point, so one
    // is left after it, and .789 rounds to .8.
    QTest::newRow("cut to seven")      << 123456.789f << "123456.8";
}

void CoreTest::singleText()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(Q(SingleText(value)), text);
}

// The separator is added unless the path already ends in that very character. An empty path
// therefore becomes the separator alone.
void CoreTest::addPathSep_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<char>("sep");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder, backslash")   << "C:\\Tools"   << '\\' << "C:\\Tools\\";
    QTest::newRow("root, backslash")     << "C:\\"        << '\\' << "C:\\";
    QTest::newRow("empty, backslash")    << ""            << '\\' << "\\";
    // The slash at the end is not the separator asked for, so a backslash still follows it.
    QTest::newRow("other sep not taken") << "C:\\Tools/"  << '\\' << "C:\\Tools/\\";
    QTest::newRow("folder, slash")       << "/opt/kivora" << '/'  << "/opt/kivora/";
    QTest::newRow("root, slash")         << "/"           << '/'  << "/";
    QTest::newRow("empty, slash")        << ""            << '/'  << "/";
}

void CoreTest::addPathSep()
{
    QFETCH(QString, path);
    QFETCH(char, sep);
    QFETCH(QString, expected);
    QCOMPARE(Q(AddPathSep(path.toStdString(), sep)), expected);
}

// The numbers are typed in any order, but the record lists them ascending. The first three rows
// hold the same six numbers and must give one and the same record.
void CoreTest::drawRecord_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("record");

    const QString twelfth = "0012 05 09 17 23 38 41";
    QTest::newRow("typed ascending")  << QStringList{"05", "09", "17", "23", "38", "41"} << 12 << twelfth;
    QTest::newRow("typed mixed")      << QStringList{"23", "05", "41", "09", "38", "17"} << 12 << twelfth;
    QTest::newRow("typed descending") << QStringList{"41", "38", "23", "17", "09", "05"} << 12 << twelfth;
    QTest::newRow("first record")     << QStringList{"06", "01", "43", "02", "10", "03"} << 1
                                      << "0001 01 02 03 06 10 43";
    QTest::newRow("record 9999")      << QStringList{"05", "09", "17", "23", "38", "41"} << 9999
                                      << "9999 05 09 17 23 38 41";
    // The number takes five characters here, so the body starts one place later than in the rows
    // above. Code that cut the body at a fixed offset would fail on this row.
    QTest::newRow("record 10000")     << QStringList{"05", "09", "17", "23", "38", "41"} << 10000
                                      << "10000 05 09 17 23 38 41";
}

void CoreTest::drawRecord()
{
    QFETCH(QStringList, typed);
    QFETCH(int, sequence);
    QFETCH(QString, record);

    // The loop reads six entries without checking, so each row's list must have six.
    std::array<std::string, kNumbersPerDraw> numbers;
    for (int i = 0; i < kNumbersPerDraw; ++i)
        numbers[static_cast<std::size_t>(i)] = typed[i].toStdString();
    const std::string body = MakeRecordBody(numbers);
    // Six numbers of two digits and five blanks between them: 12 + 5 = 17.
    QCOMPARE(body.size(), kBodyLength);

    // A record can be built from the body's text or from its parsed numbers. Both ways must give
    // the same characters.
    const std::string made = MakeDrawRecord(sequence, body);
    QCOMPARE(Q(made), record);
    // The string starts out longer than any record in the rows, so characters left over from the
    // old text would show in the comparison.
    std::string assigned = "a longer text that was there before";
    AssignDrawRecord(assigned, sequence, ParseDrawBody(body));
    QCOMPARE(Q(assigned), record);
    // The body is the record's last 17 characters whatever the width of its number.
    QCOMPARE(Q(BodyOf(made)), record.right(static_cast<qsizetype>(kBodyLength)));
}

// The body begins after the first blank, wherever that blank stands. Only that one blank is
// dropped: "0006  05 09" keeps its second, and "10001 7" gives "7" although its number is five
// digits long.
void CoreTest::bodyOfHandEditedRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("body");

    QTest::newRow("blank line")        << "0003 "                        << "";
    QTest::newRow("short")             << "0004 1 2 3"                   << "1 2 3";
    QTest::newRow("longer")            << "0005 05 09 17 23 38 41 extra" << "05 09 17 23 38 41 extra";
    QTest::newRow("leading blank")     << "0006  05 09"                  << " 05 09";
    QTest::newRow("five-digit, short") << "10001 7"                      << "7";
}

// A hand-edited line must come back exactly as it was read, never cut to 17.
void CoreTest::bodyOfHandEditedRecord()
{
    QFETCH(QString, record);
    QFETCH(QString, body);
    QCOMPARE(Q(BodyOf(record.toStdString())), body);
}

// Two separate questions are asked of each record: which counters it adds to, and whether it is in
// the strict form that can be rebuilt from its numbers. Many rows answer yes to the first and no
// to the second.
void CoreTest::countRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QList<int>>("counted"); // ascending, repeats kept; empty: the record cannot be counted
    QTest::addColumn<bool>("ownForm");       // in the tool's own form: its text is made from its numbers

    // A record counts as the tally reads it: the numeric value of the two
    // characters at each of the body's six places, less one and rounded, is
    // the counter it adds to. Only where one of them is no number from 1 to
    // 43 is the record counted nowhere.
    const QList<int> draw{5, 9, 17, 23, 38, 41};
    // An empty list means the whole record is left out. One bad place is enough, even when the
    // other five hold good numbers.
    const QList<int> none;
    QTest::newRow("well formed")          << "0001 05 09 17 23 38 41"    << draw << true;
    QTest::newRow("numbered 10000")       << "10000 05 09 17 23 38 41"   << draw << true;
    QTest::newRow("numbered 123456")      << "123456 01 02 03 04 05 43"  << QList<int>{1, 2, 3, 4, 5, 43} << true;
    // Order does not matter for counting, but the strict form demands rising numbers.
    QTest::newRow("another order")        << "0001 41 05 17 09 38 23"    << draw << false;
    QTest::newRow("not ascending, 10000") << "10000 09 05 17 23 38 41"   << draw << false;
    QTest::newRow("text after the sixth") << "0001 05 09 17 23 38 41 memo" << draw << false;
    QTest::newRow("more than six")        << "0001 05 09 17 23 38 41 42" << draw << false;
    // The numbers are all in place, but the body is 18 characters long and not 17, so it is not in
    // the strict form.
    QTest::newRow("trailing space")       << "0001 05 09 17 23 38 41 "   << draw << false;
    // The character between two places is not looked at when counting, so a tab or a comma does as
    // well as a blank. The strict form accepts a blank only.
    QTest::newRow("tab, not space")       << "0001 05\t09 17 23 38 41"   << draw << false;
    QTest::newRow("commas")               << "0001 05,09,17,23,38,41"    << draw << false;
    QTest::newRow("a blank before a digit") << "0001  5  9 17 23 38 41"  << draw << false;
    QTest::newRow("a sign")               << "0001 +5 09 17 23 38 41"    << draw << false;
    // The counter of 5 goes up twice, yet the record still counts as one draw.
    QTest::newRow("a repeat")             << "0001 05 05 17 23 38 41"    << QList<int>{5, 5, 17, 23, 38, 41} << false;
    // Places are counted in characters: a wide separator is one of them.
    QTest::newRow("wide separators")      << "0001 05・09・17・23・38・41"  << draw << false;
    // ".5" is 0.5; less one, -0.5 rounds to the even 0, the counter of 1.
    QTest::newRow("half a number")        << "0001 .5 02 03 04 05 06"    << QList<int>{1, 2, 3, 4, 5, 6} << false;
    // 0.4 less one is -0.6, which rounds to -1, and there is no such counter.
    QTest::newRow("less than a half")     << "0001 .4 02 03 04 05 06"    << none << false;
    // Counters run from 0 to 42. "00" gives -1 and "44" gives 43, one beyond each end, and "xx"
    // has the value 0 and falls out like "00".
    QTest::newRow("0, 44 and text")       << "0001 00 44 xx 05 09 17"    << none << false;
    QTest::newRow("negative field")       << "0001 -5 09 17 23 38 41"    << none << false;
    QTest::newRow("44")                   << "0001 05 09 17 23 38 44"    << none << false;
    QTest::newRow("00")                   << "0001 00 09 17 23 38 41"    << none << false;
    // The places are fixed at every third character, whatever the fields look like. The body is
    // cut into "1e", " 2", " 3", " +", " -" and " 4"; the fourth has no digit, so its value is 0
    // and the record is dropped.
    QTest::newRow("exponents, signs")     << "0001 1e5 2e 3. +4 -0 43"   << none << false;
    // The missing zeros shift the places: "5 ", " 1", " 2", " 3", " 4", and then nothing, since
    // the body is only 15 characters long. The empty sixth place is what rules the record out.
    QTest::newRow("single digits")        << "0001 5 9 17 23 38 41"      << none << false;
    QTest::newRow("wide digits")          << "0001 ０５ 09 17 23 38 41"   << none << false;
    QTest::newRow("short")                << "0001 05 09"                << none << false;
    // The last place holds a single character, which is still a number: 4.
    QTest::newRow("one digit at the end") << "0001 05 09 17 23 38 4"     << QList<int>{4, 5, 9, 17, 23, 38} << false;
    QTest::newRow("half a field")         << "0001 05 0"                 << none << false;
    QTest::newRow("number only: a blank line") << "0001 "                << none << false;
    QTest::newRow("empty")                << ""                          << none << false;
}

void CoreTest::countRecord()
{
    QFETCH(QString, record);
    QFETCH(QList<int>, counted);
    QFETCH(bool, ownForm);

    const std::string text = record.toStdString();
    // Counted as the window counts it: parsed once as it enters the history.
    const DrawNumbers draw = TallyNumbersOf(BodyOf(text));
    // A history of one record with one asked for, so the tally covers just this record.
    Tally tally = StartTally(1, "1");
    TallyTable expected;
    // Assigning the struct need not copy its padding bytes, and the byte comparison at the end
    // would then fail for no real reason.
    std::memcpy(&expected, &tally.table, sizeof tally.table); // the padding too
    for (const int number : counted)
        ++expected.counters[std::size_t(number - 1)];
    CountLatest(tally, std::span(&draw, 1));
    // A record that cannot be counted also lowers the number of draws tallied, here from 1 to 0.
    QCOMPARE(tally.n, counted.isEmpty() ? 0 : 1);
    const TallyTable& table = tally.table;
    QCOMPARE(Counted(table), counted);
    QCOMPARE(IsDrawBody(BodyOf(text)), ownForm);
    // Parsed once, the record holds the same six numbers, or none.
    QList<int> parsed;
    // Zero marks an empty place, as no number drawn is 0.
    for (const std::uint8_t number : TallyNumbersOf(BodyOf(text)))
        if (number != 0)
            parsed << number;
    // The expected list is ascending, while an edited record may hold its numbers in another
    // order.
    std::sort(parsed.begin(), parsed.end());
    QCOMPARE(parsed, counted);
    // A record in the tool's form is made again from its numbers, byte for byte.
    if (ownForm)
        QCOMPARE(Q(DrawBodyText(ParseDrawBody(BodyOf(text)))), Q(BodyOf(text)));
    else
        QCOMPARE(ParseDrawBody(BodyOf(text)), DrawNumbers{});
    // Nothing is written beside the counters and the scale, not even into the padding.
    expected.scale = table.scale;
    // The scale was copied over just before, so this checks the counters and the padding alone;
    // the scale has its own test in tallyScale.
    QVERIFY(std::memcmp(&table, &expected, sizeof table) == 0);
}

namespace {

// The tool's own form read character by character: two digits, a space, and
// so on, six numbers rising from 1 to 43.
DrawNumbers ParsedOneByOne(std::string_view body)
{
    // This slow reading is the yardstick for ParseDrawBody. With the length settled first, the
    // indexing below stays inside the body.
    if (body.size() != kBodyLength)
        return {};
    DrawNumbers draw{};
    int previous = 0;
    for (std::size_t place = 0; place < draw.size(); ++place) {
        // Bytes from 128 up fail the digit test whether char is signed or not: they are either
        // below '0' or above '9'.
        const char tens = body[3 * place];
        const char ones = body[3 * place + 1];
        // The sixth number has no separator after it. Without the check on place, the code would
        // read index 17, one past the end.
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9' || (place < 5 && body[3 * place + 2] != ' '))
            return {};
        // Starting from a previous number of 0, the one comparison below rejects 00, repeats and
        // falling order together. A failure at any place returns all zeros, never a half-filled
        // draw.
        const int number = 10 * (tens - '0') + (ones - '0');
        if (number <= previous || number > kHighestNumber)
            return {};
        draw[place] = std::uint8_t(number);
        previous = number;
    }
    return draw;
}

} // namespace

// The rows sit at both ends of the range and at changes of the tens digit, where altering one byte
// is most likely to break or keep the rising order.
void CoreTest::parseBodyNearADraw_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("lowest")         << QByteArray("01 02 03 04 05 06");
    QTest::newRow("highest")        << QByteArray("38 39 40 41 42 43");
    QTest::newRow("every tens")     << QByteArray("09 10 19 20 29 43");
    QTest::newRow("wide steps")     << QByteArray("01 10 19 28 37 43");
    // Raising the last digit by one gives 43, still a draw; by two gives 44, which is not.
    QTest::newRow("one to spare")   << QByteArray("05 09 17 23 38 42");
}

// Every byte value at every place of a draw's body: parsed as the tool's own
// form is read one character at a time.
void CoreTest::parseBodyNearADraw()
{
    QFETCH(QByteArray, body);
    const std::string_view draw(body.constData(), std::size_t(body.size()));
    // An unparsed draw is all zeros, so this makes sure the row itself is valid before its bytes
    // are changed.
    QVERIFY(ParseDrawBody(draw) != DrawNumbers{});
    int accepted = 0;
    for (std::size_t at = 0; at < kBodyLength; ++at) {
        // Copied afresh for each place, so the text differs from the draw in one byte at most.
        std::string changed(draw);
        for (int value = 0; value < 256; ++value) {
            changed[at] = char(value);
            const DrawNumbers expected = ParsedOneByOne(changed);
            if (ParseDrawBody(changed) != expected)
                QFAIL(qPrintable(QStringLiteral("byte %1 at %2 of %3").arg(value).arg(at).arg(QLatin1String(body))));
            accepted += expected != DrawNumbers{};
        }
    }
    // The draw's own byte is accepted once at each of the 17 places. More than 17 therefore means
    // that some changed texts were accepted too, and that the comparison did not run on rejections
    // alone.
    QVERIFY(accepted > int(kBodyLength)); // the draw itself at every place, and its neighbours
}

// Draws with a few bytes changed, and now and then a length one off: the
// forms a hand-edited line comes in.
void CoreTest::parseRandomBodies()
{
    // The seed is fixed, so a failure repeats on the same build. The standard leaves shuffle and
    // the distributions to each library, so the bodies may differ between platforms.
    std::mt19937 random(20261225);
    const std::string common = "0123456789 ";
    std::uniform_int_distribution<int> odds(0, 99);
    std::array<int, kHighestNumber> numbers;
    std::iota(numbers.begin(), numbers.end(), 1);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        // Shuffling all 43 and taking the first six gives six different numbers. Sorting then puts
        // them in the rising order a draw needs.
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::array<int, kNumbersPerDraw> drawn;
        std::copy_n(numbers.begin(), drawn.size(), drawn.begin());
        std::sort(drawn.begin(), drawn.end());
        std::string body;
        for (const int number : drawn)
            body += std::to_string(100 + number).substr(1) + ' ';
        // Each number was added as two digits and a blank (7 becomes 107, then "07 "), so the last
        // blank is one too many for 17 characters.
        body.pop_back();
        // In about 3 of 100 bodies the length is set to 18, 17 or 16; the middle one leaves the
        // body as it was.
        if (odds(random) < 3)
            body.resize(kBodyLength + 1 - std::size_t(odds(random) % 3), '0');
        // Up to two changes are made, and both may hit the same place or write the character
        // already there. Four in five are digits or blanks, which can still form a draw; the
        // others are odd byte values from 55 to 253.
        for (int changes = odds(random) % 3; changes > 0; --changes) {
            const std::size_t at = std::size_t(odds(random)) % body.size();
            body[at] = odds(random) < 80 ? common[std::size_t(odds(random)) % common.size()] : char(odds(random) * 2 + 55);
        }
        const DrawNumbers expected = ParsedOneByOne(body);
        // The strict reading decides what is right, so a change that happens to make another valid
        // draw must be accepted and not refused.
        if (ParseDrawBody(body) != expected)
            QFAIL(qPrintable(QString::fromLatin1(body.data(), qsizetype(body.size()))));
        accepted += expected != DrawNumbers{};
    }
    // About a third unchanged, and some changed into other draws.
    QVERIFY2(accepted > 60000 && accepted < 150000, qPrintable(QString::number(accepted)));
}

// The typed count is read as a number, rounded with halves to even, and held between 0 and the
// size of the history. Whenever that leaves 0, the caption says there is no data.
void CoreTest::tallyCountAndCaption_data()
{
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<QString>("countText");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("caption");

    const QString noData = " データがありません";
    QTest::newRow("cut to the history") << 10  << "15"    << 10 << " 10件中、最新 10件を集計";
    QTest::newRow("within the history") << 120 << "15"    << 15 << " 120件中、最新 15件を集計";
    QTest::newRow("leading zero")       << 10  << "05"    << 5  << " 10件中、最新 5件を集計";
    QTest::newRow("4.5 down to even")   << 10  << "4.5"   << 4  << " 10件中、最新 4件を集計";
    QTest::newRow("7.5 up to even")     << 10  << "7.5"   << 8  << " 10件中、最新 8件を集計";
    // Rounding first stops at the largest 32-bit value, and the history then cuts that to 10.
    QTest::newRow("beyond 32 bits")     << 10  << "1E+20" << 10 << " 10件中、最新 10件を集計";
    QTest::newRow("empty box")          << 10  << ""      << 0  << noData;
    QTest::newRow("zero")               << 10  << "0"     << 0  << noData;
    QTest::newRow("negative")           << 10  << "-5"    << 0  << noData;
    QTest::newRow("not a number")       << 10  << "abc"   << 0  << noData;
    QTest::newRow("empty history")      << 0   << "15"    << 0  << noData;
}

void CoreTest::tallyCountAndCaption()
{
    QFETCH(int, recordCount);
    QFETCH(QString, countText);
    QFETCH(int, n);
    QFETCH(QString, caption);

    // Every record is the same draw, so the first six counters must each equal n and the others
    // stay 0.
    const std::vector<DrawNumbers> draws(std::size_t(recordCount), ParseDrawBody("01 02 03 04 05 06"));
    // The caption is ready before counting starts. It must be the same afterwards, because here no
    // record is left out.
    Tally tally = StartTally(recordCount, countText.toStdString());
    QCOMPARE(Q(tally.caption), caption); // shown before the count runs
    CountLatest(tally, draws);
    QCOMPARE(tally.n, n);
    QCOMPARE(Q(tally.caption), caption);
    for (int k = 0; k < kHighestNumber; ++k)
        QCOMPARE(tally.table.counters[std::size_t(k)], k < 6 ? n : 0);
    // With nothing counted the largest counter is 0, and the scale is set to 0 instead of dividing
    // by it.
    if (n == 0) {
        QCOMPARE(Counted(tally.table), QList<int>{});
        QCOMPARE(tally.table.scale, 0.0);
    }
}

// The callback is expected at indices divisible by 30, counted from the oldest record of the
// history and not from the first one tallied.
void CoreTest::tallyLatestRecords_data()
{
    QTest::addColumn<QString>("countText");
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<int>>("pumped");
    QTest::addColumn<int>("lowCount");
    QTest::addColumn<int>("highCount");

    // 100 records: indices 0..84 hold 01..06, indices 85..99 hold 38..43.
    QTest::newRow("latest 15") << "15"  << 85 << QList<int>{90}            << 0  << 15;
    QTest::newRow("latest 10") << "10"  << 90 << QList<int>{90}            << 0  << 10;
    // The tally starts at index 100 - 31 = 69. Indices 69 to 84 are 16 low draws and 85 to 99 are
    // 15 high ones; 90 is the only multiple of 30 among them.
    QTest::newRow("latest 31") << "31"  << 69 << QList<int>{90}            << 16 << 15;
    QTest::newRow("all 100")   << "100" << 0  << QList<int>{0, 30, 60, 90} << 85 << 15;
}

void CoreTest::tallyLatestRecords()
{
    QFETCH(QString, countText);
    QFETCH(int, first);
    QFETCH(QList<int>, pumped);
    QFETCH(int, lowCount);
    QFETCH(int, highCount);

    constexpr int kRecords = 100;
    std::vector<DrawNumbers> draws;
    for (int i = 0; i < kRecords; ++i)
        draws.push_back(ParseDrawBody(i < 85 ? "01 02 03 04 05 06" : "38 39 40 41 42 43"));
    Tally tally = StartTally(kRecords, countText.toStdString());
    QList<int> pumps;
    QList<int> countedBeforePump;
    // Each counted record adds six to the counters, so their sum divided by six is the number of
    // records counted so far. This works only while the counts go straight into tally.table as the
    // loop runs.
    CountLatest(tally, draws, [&](std::int32_t i) {
        pumps << i;
        countedBeforePump << std::accumulate(tally.table.counters.begin(), tally.table.counters.end(), 0) / 6;
    });

    QCOMPARE(tally.n, kRecords - first);
    QCOMPARE(pumps, pumped);
    // The pump runs before its record is counted.
    for (qsizetype p = 0; p < pumps.size(); ++p)
        QCOMPARE(countedBeforePump[p], pumps[p] - first);

    for (int k = 0; k < kHighestNumber; ++k) {
        const int expected = k < 6 ? lowCount : k >= 37 ? highCount : 0;
        QCOMPARE(tally.table.counters[static_cast<std::size_t>(k)], expected);
    }
    // The tallest bar gets 256: for the latest 31 the larger count is 16, so the scale is 16.
    QCOMPARE(tally.table.scale, 256.0 / std::max(lowCount, highCount));
}

// The scale is 256 divided by the largest counter, not by the number of records.
void CoreTest::tallyScale_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<int>>("counted");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("caption");

    const QString draw = "0001 01 02 03 04 05 06";
    // Cut at every third character, the fourth place is " +", whose value is 0, so none of this
    // record's numbers count.
    const QString edited = "0002 1e5 2e 3. +4 -0 43";
    QTest::newRow("one record")        << QStringList{draw} << QList<int>{1, 2, 3, 4, 5, 6} << 256.0
                                       << " 1件中、最新 1件を集計";
    QTest::newRow("nothing countable") << QStringList{"0001 xx 99 00"} << QList<int>{} << 0.0
                                       << " データがありません";
    // The caption names only the draws whose numbers were counted.
    QTest::newRow("a hand edit among") << QStringList{draw, edited, draw} << QList<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}
                                       << 128.0 << " 3件中、最新 2件を集計";
}

// All records tallied: the largest counter is what the scale divides by, and
// records with nothing to count must not divide by zero.
void CoreTest::tallyScale()
{
    QFETCH(QStringList, records);
    QFETCH(QList<int>, counted);
    QFETCH(double, scale);
    QFETCH(QString, caption);

    // Parsed once, as the window keeps them: a hand edit parses to no draw.
    std::vector<DrawNumbers> draws;
    for (const QString& record : records)
        draws.push_back(TallyNumbersOf(BodyOf(record.toStdString())));
    // This includes records that cannot be counted. The caption shows both figures: three records
    // held, two of them tallied.
    const auto count = static_cast<std::int32_t>(draws.size());
    Tally tally = StartTally(count, "15");
    CountLatest(tally, draws);
    // Each tallied draw contributes six numbers, repeats included, so the length of the list gives
    // n.
    QCOMPARE(tally.n, static_cast<std::int32_t>(counted.size() / 6));
    QCOMPARE(Q(tally.caption), caption);
    QCOMPARE(Counted(tally.table), counted);
    QCOMPARE(tally.table.scale, scale);
}

// The positions follow 21.5 less half the width, as the row names show, so the bar stays centred.
// Halves go to even, which puts widths 6, 7 and 8 all at 18: 18.5 goes down and 17.5 goes up.
void CoreTest::firstBarLeft_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("left");

    QTest::newRow("width 6, 18.5")  << 6.0  << 18;
    QTest::newRow("width 7, 18")    << 7.0  << 18;
    QTest::newRow("width 8, 17.5")  << 8.0  << 18;
    QTest::newRow("width 9, 17")    << 9.0  << 17;
    QTest::newRow("width 10, 16.5") << 10.0 << 16;
}

void CoreTest::firstBarLeft()
{
    QFETCH(double, width);
    QFETCH(int, left);
    QCOMPARE(chart::FirstBarLeft(width), left);
}

// The height is count times scale plus 1, rounded with halves to even, so even a zero count leaves
// a bar one pixel high. In all rows the top is 389 less the height: 389 - 257 = 132.
void CoreTest::barGeometry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("barTop");
    QTest::addColumn<int>("labelTop");

    QTest::newRow("largest of 15")    << 15  << 256.0 / 15  << 257 << 132 << 117;
    QTest::newRow("largest of 600")   << 600 << 256.0 / 600 << 257 << 132 << 117;
    QTest::newRow("1 of 600, h 1.43") << 1   << 256.0 / 600 << 1   << 388 << 373;
    QTest::newRow("1 of 512, h 1.5")  << 1   << 256.0 / 512 << 2   << 387 << 372;
    // 3 × 0.5 + 1 = 2.5 goes down to 2, while 1.5 in the row above goes up to 2, so counts of 1
    // and 3 get bars of equal height.
    QTest::newRow("3 of 512, h 2.5")  << 3   << 256.0 / 512 << 2   << 387 << 372;
    // The label of an empty column stands at a fixed 437, below the bar's top, and not 15 pixels
    // above it as for the other counts.
    QTest::newRow("zero count")       << 0   << 256.0 / 15  << 1   << 388 << 437;
    QTest::newRow("nothing tallied")  << 0   << 0.0         << 1   << 388 << 437;
}

void CoreTest::barGeometry()
{
    QFETCH(int, count);
    QFETCH(double, scale);
    QFETCH(int, height);
    QFETCH(int, barTop);
    QFETCH(int, labelTop);

    // The other two functions take the rounded height, so bar and label move together. The label
    // needs the count as well: 1 of 600 and a zero count both have height 1, but their labels
    // belong at 373 and 437.
    const std::int32_t h = chart::BarHeight(count, scale);
    QCOMPARE(h, height);
    QCOMPARE(chart::BarTop(h), barTop);
    QCOMPARE(chart::CountLabelTop(count, h), labelTop);
}

// No application object is created, so tests added here must not need an event loop or widgets.
QTEST_APPLESS_MAIN(CoreTest)
#include "core_test.moc"
