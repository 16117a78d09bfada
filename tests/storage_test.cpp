// The settings file and the history file: their exact bytes, what the readers
// accept, and that a save which fails leaves the previous file whole.

#include "core/history.h"
#include "core/runtime.h"
#include "storage/file_io.h"
#include "storage/history_csv.h"
#include "storage/history_file.h"
#include "storage/interrupted_save.h"
#include "storage/settings_file.h"
#include "held_open.h"
#include "file_size_limit.h"
#include "test_records.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kivora;
using namespace kivora::testing;
using namespace kivora::storage;

namespace {

// Borrows the array's buffer without copying, so the array has to outlive the view; callers here
// pass a named local. The length comes from size(), so the end of the text does not depend on a
// terminating zero, and an empty array gives an empty view.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Lets QCOMPARE work on a QStringList, for which a failure names the first index that differs and
// shows both texts, instead of only saying that two vectors are unequal.
QStringList ToStringList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

// The history as the window holds it after a load: line i numbered i + 1.
std::vector<std::string> NumberedRecords(const std::vector<std::string>& lines)
{
    std::vector<std::string> records;
    for (std::size_t i = 0; i < lines.size(); ++i)
        records.push_back(MakeDrawRecord(static_cast<int>(i + 1), lines[i]));
    return records;
}

// WriteOnly truncates, so whatever stood at the path is replaced and the file holds exactly these
// bytes. write() returns the number of bytes taken or -1, so a short write counts as a failure
// just as a failed open does.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// bytes written to path, which then looks saved `age` seconds ago.
bool WriteSavedSecondsAgo(const QString& path, const QByteArray& bytes, int age)
{
    QFile out(path);
    // The order matters: setFileTime needs the open file, and the flush has to push the buffered
    // bytes out before it, because a write that reached the disk afterwards would move the
    // modification time back to now. The && chain stops at the first step that fails.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush()
        && out.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
}

// Every entry below folder, so a test can see that nothing was left behind.
QStringList Listing(const QString& folder)
{
    QStringList entries;
    // Hidden is needed to see names that begin with a dot, such as .kvr.lock, and System to see
    // named pipes and links whose target does not exist; without these flags a stray entry could
    // stay unnoticed. Subdirectories makes the list reach into the folder that stands in for a
    // file in some tests.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // QDirIterator promises no order, so two listings of an unchanged folder are comparable only
    // once sorted.
    entries.sort();
    return entries;
}

// Test tables carry these as int, a type QTest already knows how to store in a column, which is
// why the helpers below take an int and not a Which.
enum Which { SettingsFile, HistoryFile, HistoryCsv };

// This value and the bytes below describe the same file and have to change together. The colour
// 0x00FF8080 appears as FF8080, without its leading zeros, and the whole line is 23 bytes long
// with its CR LF.
const SettingsToSave kExampleSettings{960, 720, 15, 7, 0x00FF8080};
const QByteArray kExampleSettingsBytes = "0,960,720,15,7,FF8080\r\n";
// In memory a record starts with its number and a space; the file has only the six numbers. So
// "0001 05 09 17 23 38 41" becomes 17 characters and CR LF, 19 bytes, and both records together
// make 38.
const std::vector<std::string> kExampleRecords{"0001 05 09 17 23 38 41", "0002 01 12 19 22 30 43"};
const QByteArray kExampleHistoryBytes = "05 09 17 23 38 41\r\n01 12 19 22 30 43\r\n";

// Falls back to the CSV name for anything that is neither the settings nor the history file. That
// name is the test's own choice, while the other two come from the constants the program uses.
QString FileName(int which)
{
    switch (which) {
    case SettingsFile: return kSettingsFileName;
    case HistoryFile: return kHistoryFileName;
    default: return QStringLiteral("kivora-history.csv");
    }
}

// Puts the three writers behind one call with one result type, so a test can run the same steps
// over each file kind and pick the kind from a table column.
Result<> SaveExample(int which, const QString& path)
{
    switch (which) {
    case SettingsFile: return WriteSettingsFile(path, kExampleSettings);
    case HistoryFile: return WriteHistoryFile(path, CountOf(kExampleRecords), RecordsAt(kExampleRecords));
    default: return WriteHistoryCsv(path, CountOf(kExampleRecords), RecordsAt(kExampleRecords));
    }
}

// Meant for the settings and the history file only: HistoryCsv would get the history file's bytes,
// and no test asks for it. The CSV test compares against the old contents instead.
QByteArray ExampleBytes(int which)
{
    return which == SettingsFile ? kExampleSettingsBytes : kExampleHistoryBytes;
}

} // namespace

// QTest runs the private slots in the order declared, calling a slot whose name ends in _data
// first and then its partner once for each row. The tests that touch the disk each make their own
// QTemporaryDir, which is deleted when it goes out of scope, so no test depends on files another
// one left.
class StorageTest : public QObject {
    Q_OBJECT

private slots:
    void pathIn_data();
    void pathIn();

    void settingsText_data();
    void settingsText();
    void settingsRead_data();
    void settingsRead();
    void settingsRoundTrip();

    void historyText_data();
    void historyText();
    void historyBeyond9999Lines();
    void historyLinesNotDraws_data();
    void historyLinesNotDraws();

    void filesAbsent_data();
    void filesAbsent();
    void saveReplacesOldFile_data();
    void saveReplacesOldFile();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveInASharedFolderLetsTheOthersReplaceIt_data();
    void saveInASharedFolderLetsTheOthersReplaceIt();
    void saveOverAFileHeldOpenElsewhere_data();
    void saveOverAFileHeldOpenElsewhere();

    void linksAndSpecialFilesAreRefused_data();
    void linksAndSpecialFilesAreRefused();
    void leftovers_data();
    void leftovers();
    void leftoversNewestFirst();
    void weighLeftover_data();
    void weighLeftover();
    void useLeftover();
};

// The join adds a separator only where the folder lacks one: "/opt/kivora" and "/opt/kivora/" give
// the same path, and the root, which is nothing but a separator, gives "/kvr.ini" and not
// "//kvr.ini".
void StorageTest::pathIn_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");

    // In the platform's separators, as the program hands its folder over.
    const auto native = [](const char* path) { return QDir::toNativeSeparators(QString::fromLatin1(path)); };
    QTest::newRow("folder")           << native("/opt/kivora")  << native("/opt/kivora/kvr.ini");
    QTest::newRow("with a separator") << native("/opt/kivora/") << native("/opt/kivora/kvr.ini");
    QTest::newRow("root")             << native("/")            << native("/kvr.ini");
}

void StorageTest::pathIn()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(PathIn(folder, kSettingsFileName), path);
}

// Each row gives the values to save, the exact line they turn into, and the window position read
// back from that line. Only the position has separate expected values, because it may carry a
// fraction in the file and is a whole number once loaded.
void StorageTest::settingsText_data()
{
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("width");
    QTest::addColumn<uint>("color");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("loadedLeft");
    QTest::addColumn<int>("loadedTop");

    QTest::newRow("design values")        << 960.0f << 720.0f  << 15   << 7.0f << 0x00FF8080u
                                          << QByteArray("0,960,720,15,7,FF8080\r\n")    << 960 << 720;
    // The fraction is written out, not rounded away by the writer; the rounding happens on load.
    // 709.5 lies halfway between two whole numbers and goes to the even one, 710. A negative
    // position is an ordinary value and survives.
    QTest::newRow("709.5 and off-screen") << 709.5f << -300.0f << 40   << 9.0f << 0x00C00000u
                                          << QByteArray("0,709.5,-300,40,9,C00000\r\n") << 710 << -300;
    // The other half of the rounding rule: 708.5 goes down to 708, where rounding halves up would
    // give 709. The zeros show that a colour of 0 is written as a single digit and not as an empty
    // field.
    QTest::newRow("708.5")                << 708.5f << 0.0f    << 0    << 0.0f << 0x0u
                                          << QByteArray("0,708.5,0,0,0,0\r\n")          << 708 << 0;
    // The colour is a full unsigned 32-bit number. 8000000F is above the signed maximum of
    // 7FFFFFFF, so reading it through a signed int would fail or change it. The count 9999 is the
    // largest the reader accepts.
    QTest::newRow("eight-digit colour")   << 1.0f   << 2.0f    << 9999 << 3.0f << 0x8000000Fu
                                          << QByteArray("0,1,2,9999,3,8000000F\r\n")    << 1   << 2;
    // Leading zeros are dropped, so 0x00008000 takes four digits, and the reader must not expect a
    // fixed six.
    QTest::newRow("four-digit colour")    << 1.0f   << 2.0f    << 15   << 7.0f << 0x00008000u
                                          << QByteArray("0,1,2,15,7,8000\r\n")          << 1   << 2;
}

// What the writer writes, byte for byte, and what the reader makes of it.
void StorageTest::settingsText()
{
    QFETCH(float, left);
    QFETCH(float, top);
    QFETCH(int, count);
    QFETCH(float, width);
    QFETCH(uint, color);
    QFETCH(QByteArray, bytes);
    QFETCH(int, loadedLeft);
    QFETCH(int, loadedTop);

    // The table holds the count as an int, so the narrowing has to be spelled out inside the
    // braces; the largest row value, 9999, fits in 16 bits.
    const SettingsToSave saved{left, top, static_cast<std::int16_t>(count), width, color};
    QCOMPARE(QByteArray::fromStdString(FormatSettings(saved)), bytes);

    // The reader is given the bytes from the table, not the text just formatted, so its
    // expectations stand on their own and also cover files saved earlier in the same form.
    const Result<Settings> loaded = ParseSettings(View(bytes));
    QCOMPARE(loaded.outcome, Outcome::Done);
    QCOMPARE(loaded.value.windowLeft, loadedLeft);
    QCOMPARE(loaded.value.windowTop, loadedTop);
    QCOMPARE(loaded.value.tallyCount, count);
    // Truncating the expected width is exact here because each row uses a whole number.
    QCOMPARE(loaded.value.barWidth, static_cast<int>(width));
    QCOMPARE(loaded.value.barColor, color);
}

void StorageTest::settingsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");

    // Count, width and colour are 15, 7 and FF8080 in every row: read from
    // the file where it is loaded, the defaults where it is rejected.
    QTest::newRow("six lines, CR LF")   << QByteArray("0\r\n960\r\n720\r\n15\r\n7\r\nFF8080\r\n") << true << 960 << 720;
    QTest::newRow("six lines, LF")      << QByteArray("0\n960\n720\n15\n7\nFF8080\n")             << true << 960 << 720;
    QTest::newRow("six lines, CR")      << QByteArray("0\r960\r720\r15\r7\rFF8080\r")             << true << 960 << 720;
    // The end of the data closes the sixth field, so a missing final line end does no harm.
    QTest::newRow("no line end")        << QByteArray("0,960,720,15,7,FF8080")                    << true << 960 << 720;
    // Reading stops after the sixth field, so additional fields or lines are ignored and do not
    // make the file malformed.
    QTest::newRow("more after field 6") << QByteArray("0,960,720,15,7,FF8080,1,2\r\nnext\r\n")    << true << 960 << 720;
    QTest::newRow("lower-case colour")  << QByteArray("0,960,720,15,7,ff8080\r\n")                << true << 960 << 720;
    // 959.5 goes up to 960 and 720.5 goes down to 720, both to the even neighbour. Rounding halves
    // away from zero would give 721 for the second.
    QTest::newRow("halves to even")     << QByteArray("0,959.5,720.5,15,7,FF8080\r\n")            << true << 960 << 720;

    // From here on, rejected rows expect position 0, 0, the value an untouched Settings has. A
    // reader that filled in fields as it went and failed later would leave 960 behind and be
    // caught by that.
    QTest::newRow("empty")                << QByteArray("")                             << false << 0 << 0;
    QTest::newRow("only a line end")      << QByteArray("\r\n")                         << false << 0 << 0;
    QTest::newRow("ends before field 6")  << QByteArray("0,960,720,15,7\r\n")           << false << 0 << 0;
    // The separator after the 7 opens a sixth field, but an empty field is not read as colour 0.
    QTest::newRow("field 6 empty")        << QByteArray("0,960,720,15,7,\r\n")          << false << 0 << 0;
    QTest::newRow("field not a number")   << QByteArray("0,abc,720,15,7,FF8080\r\n")    << false << 0 << 0;
    // A field has to be a number to its last character; stopping at the x and keeping 960 would
    // accept a damaged file.
    QTest::newRow("number then junk")     << QByteArray("0,960x,720,15,7,FF8080\r\n")   << false << 0 << 0;
    QTest::newRow("negative bar width")   << QByteArray("0,960,720,15,-1,FF8080\r\n")   << false << 0 << 0;
    // This row and the next sit one step outside the accepted range on each side: 0 to 9999 loads,
    // -1 and 10000 do not. The reader refuses them and does not clamp, unlike the writer, which
    // brings a count to its bound.
    QTest::newRow("tally count -1")       << QByteArray("0,960,720,-1,7,FF8080\r\n")    << false << 0 << 0;
    QTest::newRow("tally count 10000")    << QByteArray("0,960,720,10000,7,FF8080\r\n") << false << 0 << 0;
    QTest::newRow("colour not hex")       << QByteArray("0,960,720,15,7,GG\r\n")        << false << 0 << 0;
    // 1FF808080 needs 33 bits. Cut down to 32 it would pass for the colour FF808080, so the
    // overflow has to be noticed and refused.
    QTest::newRow("colour of 9 digits")   << QByteArray("0,960,720,15,7,1FF808080\r\n") << false << 0 << 0;
    QTest::newRow("version 1")            << QByteArray("1,960,720,15,7,FF8080\r\n")    << false << 0 << 0;
    QTest::newRow("version not a number") << QByteArray("v0,960,720,15,7,FF8080\r\n")   << false << 0 << 0;

    // Some editors put a byte order mark in front.
    QTest::newRow("byte order mark")      << QByteArray("\xEF\xBB\xBF" "0,960,720,15,7,FF8080\r\n") << true << 960 << 720;
    // One mark is skipped and no more: the second becomes part of the first field, which then is
    // not the number 0. The history reader is more lenient and drops several marks at the front.
    QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "0,960,720,15,7,FF8080\r\n") << false << 0 << 0;
    // Geometry the window cannot hold without overflow.
    QTest::newRow("positions at the bound")   << QByteArray("0,-491505,491505,15,7,FF8080\r\n") << true << -491505 << 491505;
    // One past the bound that the row above accepts. The limit is inclusive and the same on both
    // sides and for both coordinates: 491505 and -491505 load, 491506 and -491506 do not.
    QTest::newRow("left beyond any screen")   << QByteArray("0,491506,720,15,7,FF8080\r\n")     << false << 0 << 0;
    QTest::newRow("top beyond any screen")    << QByteArray("0,960,-491506,15,7,FF8080\r\n")    << false << 0 << 0;
    // 700 is the widest bar that loads, which is also the upper end of the widths drawn in
    // settingsRoundTrip.
    QTest::newRow("bar wider than the panel") << QByteArray("0,960,720,15,701,FF8080\r\n")      << false << 0 << 0;
    QTest::newRow("all at 32-bit maximum")    << QByteArray("0,2147483647,2147483647,9999,2147483647,FFFFFFFF") << false << 0 << 0;
    // Position, count and colour are all within bounds here, so the row turns on the width alone:
    // 2.147484E+09 is 2147484000, above the 32-bit maximum of 2147483647. Exponent notation
    // therefore has to be refused by its value before it is converted to an int.
    QTest::newRow("what that used to save")   << QByteArray("0,-9690,-5925,9999,2.147484E+09,FFFFFFFF\r\n") << false << 0 << 0;
    // NaN compares false with everything, so a check that only asks whether a value is above the
    // maximum or below the minimum would let it through, and converting it to an int is undefined.
    QTest::newRow("NaN")                      << QByteArray("0,nan,720,15,7,FF8080\r\n")        << false << 0 << 0;
    QTest::newRow("1E+300")                   << QByteArray("0,1E+300,720,15,7,FF8080\r\n")     << false << 0 << 0;
}

// A malformed file is treated like a wrong version: nothing of it is applied.
void StorageTest::settingsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(int, left);
    QFETCH(int, top);

    const Result<Settings> read = ParseSettings(View(bytes));
    QCOMPARE(read.outcome, loaded ? Outcome::Done : Outcome::Rejected);
    // A reason is present exactly when the file was rejected, so callers can show it without
    // asking whether there is one.
    QCOMPARE(read.reason.isEmpty(), loaded);
    // After a rejection the value still holds its defaults, position 0, 0 and the 15, 7 and FF8080
    // checked below, so it is usable even when the outcome is not Done.
    QCOMPARE(read.value.windowLeft, left);
    QCOMPARE(read.value.windowTop, top);
    QCOMPARE(read.value.tallyCount, 15);
    QCOMPARE(read.value.barWidth, 7);
    QCOMPARE(read.value.barColor, 0x00FF8080u);
}

// Whatever the window holds, the file written reads back: values within the
// bounds (positions in the half twips that centring gives) exactly, as the
// reader rounds them; anything else at the bound. Seeded, so a failure replays.
void StorageTest::settingsRoundTrip()
{
    // Each run draws a new seed and prints it. To replay a failure, put the printed number here;
    // the distributions are left to each standard library, so the same seed gives the same values
    // only with the same library.
    const unsigned seed = std::random_device{}();
    qInfo("seed %u", seed);
    std::mt19937 random(seed);
    // Drawn at twice the position and halved in the loop, so each position is a multiple of 0.5
    // and both bounds can occur. A float holds them all exactly: the largest doubled value,
    // 983010, is far below 2^24. One such as 491504.5 needs seven significant digits in the text
    // to come back unchanged.
    auto halves = std::uniform_int_distribution<std::int32_t>(-2 * kMaxPositionTwips, 2 * kMaxPositionTwips);
    auto counts = std::uniform_int_distribution<int>(0, kMaxTallyCount);
    auto widths = std::uniform_int_distribution<int>(0, 700);
    // Without arguments the distribution covers the type from 0 to its maximum, so colours with
    // the top bit set and those with few digits both turn up.
    auto colors = std::uniform_int_distribution<std::uint32_t>();
    // Three billion on either side is beyond what a 32-bit int can hold, so many of these values
    // would overflow if they were converted before being limited.
    auto wild = std::uniform_real_distribution<float>(-3e9f, 3e9f);

    for (int i = 0; i < 20000; ++i) {
        const float left = float(halves(random)) / 2;
        const float top = float(halves(random)) / 2;
        // Values inside braces are evaluated from left to right, so the generator is consumed in a
        // fixed order, which replaying a seed relies on; as arguments of a function call the order
        // would be unspecified.
        const SettingsToSave saved{left, top, std::int16_t(counts(random)), float(widths(random)), colors(random)};
        const std::string text = FormatSettings(saved);
        const Result<Settings> read = ParseSettings(text);
        // The file's text is the failure message, so the offending line appears in the log
        // together with the seed.
        QVERIFY2(read.outcome == Outcome::Done, text.c_str());
        QCOMPARE(read.value.windowLeft, RoundToInt32(left));
        QCOMPARE(read.value.windowTop, RoundToInt32(top));
        QCOMPARE(read.value.tallyCount, int(saved.tallyCount));
        QCOMPARE(read.value.barWidth, int(saved.barWidth));
        QCOMPARE(read.value.barColor, saved.barColor);

        // Out of bounds, counts below 0 and above 9,999, NaN and infinities
        // still make a file that loads, the count at its bound.
        const float odd[] = {wild(random), std::nanf(""), INFINITY, -INFINITY};
        // Even rounds give -1 to -99, odd rounds 10000 to 29999, the last from i = 19999. All of
        // them fit in 16 bits, whose maximum is 32767; a larger step would wrap and the count
        // would no longer be out of range in the way intended.
        const auto count = std::int16_t(i % 2 == 0 ? -1 - i % 100 : kMaxTallyCount + 1 + i % 20000);
        // The index walks the left edge through a wild value, NaN and both infinities, with the
        // width one step ahead: i = 1 pairs a NaN position with an infinite width, i = 3 an
        // infinite position with a wild width.
        const SettingsToSave beyond{odd[i % 4], wild(random), count, odd[(i + 1) % 4], colors(random)};
        const std::string beyondText = FormatSettings(beyond);
        const Result<Settings> beyondRead = ParseSettings(beyondText);
        QVERIFY2(beyondRead.outcome == Outcome::Done, beyondText.c_str());
        // The count is checked exactly because its bound is known for each round. For position,
        // width and colour this part only asks that the file loads.
        QCOMPARE(beyondRead.value.tallyCount, count < 0 ? 0 : kMaxTallyCount);
    }
}

// Each row gives the bytes on disk, the numbered records they load as, and the bytes a save then
// writes. The last differ from the first where line ends are mixed or missing or a mark stands in
// front; the text of a line comes back unchanged.
void StorageTest::historyText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray a = "05 09 17 23 38 41";
    const QByteArray b = "12 19 22 30 33 40";
    const QByteArray ab = a + "\r\n" + b + "\r\n";
    const QStringList abRecords{"0001 05 09 17 23 38 41", "0002 12 19 22 30 33 40"};
    const QByteArray gaps = "\r\n" + a + "\r\n\r\n\n\r" + b + "\r\n\r\n";
    const QByteArray edited = "1 2 3\r\n05 09 17 23 38 41 extra\r\n   \r\n";
    // The third line is three spaces. Behind its number and the separating space that makes four,
    // so trimming anywhere on the way would show up here.
    const QStringList editedRecords{"0001 1 2 3", "0002 05 09 17 23 38 41 extra", "0003    "};

    QTest::newRow("38 bytes the tool wrote") << kExampleHistoryBytes << ToStringList(kExampleRecords) << kExampleHistoryBytes;
    QTest::newRow("tool wrote, other draws") << ab                   << abRecords                     << ab;
    QTest::newRow("empty file")              << QByteArray()         << QStringList{}                 << QByteArray();
    // A last line without a line end is still a record, and the save gives it one. A file that
    // does end in CR LF gains no empty record from it.
    QTest::newRow("no line end at the end")  << a + "\r\n" + b       << abRecords                     << ab;
    QTest::newRow("lone LF")                 << a + "\n" + b + "\n"  << abRecords                     << ab;
    QTest::newRow("lone CR")                 << a + "\r" + b + "\r"  << abRecords                     << ab;
    // Only CR followed by LF is a pair. In the reverse order the LF ends the first draw and the CR
    // ends an empty second line, which the save then writes out as a line of its own.
    QTest::newRow("LF CR is two line ends")  << a + "\n\r" + b       << QStringList{"0001 " + a, "0002 ", "0003 " + b}
                                             << a + "\r\n\r\n" + b + "\r\n";
    // An empty line is a record, its number and a space, and keeps its place.
    QTest::newRow("empty lines are records") << gaps << QStringList{"0001 ", "0002 " + a, "0003 ", "0004 ", "0005 ", "0006 " + b, "0007 "}
                                             << "\r\n" + a + "\r\n\r\n\r\n\r\n" + b + "\r\n\r\n";
    QTest::newRow("hand-edited lines")       << edited               << editedRecords                 << edited;
    // A line of 300 bytes is far longer than a draw, so a fixed line buffer would cut or split it
    // and shift the numbers of the draws behind it.
    const QByteArray memo = QByteArray(300, 'x');
    QTest::newRow("a long line between draws") << ab + memo + "\r\n" + ab << QStringList{abRecords[0], abRecords[1], "0003 " + memo, "0004 " + a, "0005 " + b}
                                             << ab + memo + "\r\n" + ab;
    // A byte order mark is not part of the first draw, and the save leaves it off.
    QTest::newRow("byte order mark")         << "\xEF\xBB\xBF" + ab    << abRecords                     << ab;
    // Once the mark is removed the file starts with a line end, so the first record is an empty
    // line and not the first draw.
    QTest::newRow("a mark, then a line end") << "\xEF\xBB\xBF\r\n" + ab << QStringList{"0001 ", "0002 " + a, "0003 " + b}
                                             << "\r\n" + ab;
    // Nothing remains after the marks, so there is no line at all and not one empty line; the save
    // is then an empty file.
    QTest::newRow("marks alone")             << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") << QStringList{} << QByteArray();
    // Marks behind empty lines are no longer in front of the first line: kept.
    QTest::newRow("marks after empty lines") << "\n\n\xEF\xBB\xBF\xEF\xBB\xBF" + ab
                                             << QStringList{"0001 ", "0002 ", "0003 \xEF\xBB\xBF\xEF\xBB\xBF" + a, "0004 " + b}
                                             << "\r\n\r\n\xEF\xBB\xBF\xEF\xBB\xBF" + ab;
    // Only a mark at the very start of the file is dropped. On a later line the three bytes belong
    // to the line's text and are saved again.
    QTest::newRow("a mark on a later line")  << a + "\r\n\xEF\xBB\xBF" + b << QStringList{"0001 " + a, "0002 \xEF\xBB\xBF" + b}
                                             << a + "\r\n\xEF\xBB\xBF" + b + "\r\n";
}

// Loading gives every line, an empty one too, unchanged behind its number;
// saving the loaded history gives the file back, with CR LF after every line.
void StorageTest::historyText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, records);
    QFETCH(QByteArray, saved);

    const std::vector<std::string> loaded = NumberedRecords(ParseHistory(View(bytes)));
    QCOMPARE(ToStringList(loaded), records);
    // Formatting takes the numbered records and removes the numbers again, so this checks both
    // that the number is stripped and that the rest is left alone.
    QCOMPARE(QByteArray::fromStdString(FormatHistory(CountOf(loaded), RecordsAt(loaded))), saved);

    // Saved as the window holds it: the parsed draws, and the texts of the
    // lines that are not in the tool's own form.
    const HistoryViews views = SplitHistory(View(bytes));
    // otherRows and otherLines run in parallel: the position of a line's index in the first is the
    // position of its text in the second. If a line is asked for that is not in the list, at()
    // throws and the test fails, where plain indexing would read past the end.
    const auto textOf = [&views](std::size_t line) {
        const auto at = std::find(views.otherRows.begin(), views.otherRows.end(), line);
        return views.otherLines.at(std::size_t(at - views.otherRows.begin()));
    };
    // Both ways of holding a history have to produce the same bytes, so this is compared with the
    // same expected text as the numbered records above.
    QCOMPARE(FormatHistory(views.draws, views.otherRows, textOf), saved);
}

void StorageTest::historyBeyond9999Lines()
{
    const QByteArray line = "05 09 17 23 38 41\r\n";
    const QByteArray bytes = line.repeated(10001);

    const std::vector<std::string> records = NumberedRecords(ParseHistory(View(bytes)));
    QCOMPARE(records.size(), std::size_t{10001});
    QCOMPARE(QString::fromStdString(records[9998]), QString("9999 05 09 17 23 38 41"));
    QCOMPARE(QString::fromStdString(records[9999]), QString("10000 05 09 17 23 38 41"));
    QCOMPARE(QByteArray::fromStdString(FormatHistory(CountOf(records), RecordsAt(records))), bytes);
}

// The expected numbers count from 1, and empty lines count too. A line is named when the six
// two-digit places a draw has cannot all be read as numbers.
void StorageTest::historyLinesNotDraws_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qint64>>("lines");

    QTest::newRow("all draws")            << kExampleHistoryBytes << QList<qint64>{};
    QTest::newRow("after a mark")         << "\xEF\xBB\xBF" + kExampleHistoryBytes << QList<qint64>{};
    QTest::newRow("hand edits")           << QByteArray("05 09 17 23 38 41\r\n1e5 2e 3. +4 -0 43\r\n1,2,3,4,5,6\r\n"
                                                        "5 9 17 23 38 41\r\n01 12 19 22 30 43\r\n")
                                          << QList<qint64>{2, 3, 4};
    // Numbered as an editor numbers them; an empty line holds no number to count.
    QTest::newRow("around empty lines")   << QByteArray("\r\nxx\n\n05 09 17 23 38 41\r17 09 05 23 38 41")
                                          << QList<qint64>{1, 2, 3};
    // The tally reads the six places and nothing else.
    QTest::newRow("edits the tally reads") << QByteArray("41 05 17 09 38 23\r\n05 09 17 23 38 41 memo\r\n"
                                                         "05 09 17 23 38 41 \r\n05,05,17,23,38,41\r\n")
                                          << QList<qint64>{};
    QTest::newRow("a mark on a bad line") << QByteArray("\xEF\xBB\xBF" "x\r\n") << QList<qint64>{1};
}

// Lines the tally cannot count are named by line number, and kept as they are.
void StorageTest::historyLinesNotDraws()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qint64>, lines);

    std::vector<std::int64_t> notDraws;
    // The second argument is optional and only collects line numbers. The comparison at the end
    // parses again without it, to show that asking for the list does not change which lines are
    // returned.
    const std::vector<std::string> kept = ParseHistory(View(bytes), &notDraws);
    QCOMPARE(QList<qint64>(notDraws.begin(), notDraws.end()), lines);
    QCOMPARE(kept, ParseHistory(View(bytes)));
}

void StorageTest::filesAbsent_data()
{
    QTest::addColumn<bool>("folderInPlace");

    QTest::newRow("no file")             << false;
    QTest::newRow("folder of that name") << true;
}

void StorageTest::filesAbsent()
{
    QFETCH(bool, folderInPlace);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (folderInPlace) {
        QVERIFY(QDir(dir.path()).mkdir(kSettingsFileName));
        QVERIFY(QDir(dir.path()).mkdir(kHistoryFileName));
    }

    // A folder under the file's name reads as Absent, the same as nothing being there, so it is
    // not reported as a failed read. Saving to such a path is a different matter and fails, as
    // failedSaveKeepsOldFile shows.
    QCOMPARE(ReadSettingsFile(dir.filePath(kSettingsFileName)).outcome, Outcome::Absent);
    const Result<HistoryLines> history = ReadHistoryFile(dir.filePath(kHistoryFileName));
    QCOMPARE(history.outcome, Outcome::Absent);
    QVERIFY(history.value.lines.empty());
}

void StorageTest::saveReplacesOldFile_data()
{
    QTest::addColumn<int>("which");

    QTest::newRow("settings") << int(SettingsFile);
    QTest::newRow("history")  << int(HistoryFile);
}

// A save over a longer file leaves exactly the new bytes, which read back.
void StorageTest::saveReplacesOldFile()
{
    QFETCH(int, which);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FileName(which));
    // The old contents are 404 bytes, far more than the 23 or 38 written over them, so a save that
    // overwrote in place without shortening the file would leave a visible tail.
    QVERIFY(WriteBytes(path, QByteArray(200, 'x') + "\r\n" + QByteArray(200, 'y') + "\r\n"));
    // This is 0640, which differs from the 0644 a new file commonly gets and from the 0600 of a
    // private temporary file, so either one replacing the old file without its permissions being
    // carried over would be noticed.
    const auto mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mine)); // what the user gave the file stays

    const Result<> saved = SaveExample(which, path);
    QVERIFY2(saved.Ok(), qPrintable(saved.reason));
    QCOMPARE(saved.outcome, Outcome::Done);
    QCOMPARE(ReadBytes(path), ExampleBytes(which));
#ifdef Q_OS_UNIX
    // QFile also reports what the current user may do, in the User bits, next to those of the
    // owner. They were not part of what was set, so they are masked out before comparing.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mine);
#endif

    if (which == SettingsFile) {
        const Result<Settings> loaded = ReadSettingsFile(path);
        QCOMPARE(loaded.outcome, Outcome::Done);
        QCOMPARE(loaded.value.windowLeft, 960);
        QCOMPARE(loaded.value.barColor, 0x00FF8080u);
    } else {
        const Result<HistoryLines> loaded = ReadHistoryFile(path);
        QCOMPARE(loaded.outcome, Outcome::Done);
        QCOMPARE(ToStringList(loaded.value.lines), (QStringList{"05 09 17 23 38 41", "01 12 19 22 30 43"}));
    }
}

// Each value decides which path the save is given and which regular file is watched for changes;
// the switch in the test sets up both.
enum Obstacle { DirectoryInPlace, ParentIsAFile, WriteFailsMidway };

void StorageTest::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("obstacle");

    QTest::newRow("settings, directory in place") << int(SettingsFile) << int(DirectoryInPlace);
    QTest::newRow("settings, parent is a file")   << int(SettingsFile) << int(ParentIsAFile);
    QTest::newRow("settings, write fails")        << int(SettingsFile) << int(WriteFailsMidway);
    QTest::newRow("history, directory in place")  << int(HistoryFile)  << int(DirectoryInPlace);
    QTest::newRow("history, parent is a file")    << int(HistoryFile)  << int(ParentIsAFile);
    QTest::newRow("history, write fails")         << int(HistoryFile)  << int(WriteFailsMidway);
}

// The tests run as root, so each obstacle is one that permission bits cannot
// lift: a directory where the file should be, a "folder" that is a regular
// file, and a limit that stops the write after a few bytes.
void StorageTest::failedSaveKeepsOldFile()
{
    QFETCH(int, which);
    QFETCH(int, obstacle);
#ifndef KIVORA_HAS_FILE_SIZE_LIMIT
    if (obstacle == WriteFailsMidway)
        QSKIP("no per-process file size limit (setrlimit) on this system to make the write fail midway");
#endif

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old = "old\r\n";
    QString path;
    QString kept; // the regular file whose bytes must not change
    switch (obstacle) {
    // The file inside gives the test bytes to watch and keeps the directory from being empty, so
    // it could not simply be removed to make room for the new file.
    case DirectoryInPlace:
        path = dir.filePath(FileName(which));
        QVERIFY(QDir(dir.path()).mkdir(FileName(which)));
        kept = path + "/inside";
        break;
    // The save is pointed at a path below a regular file, so not even a temporary file can be
    // created next to the target.
    case ParentIsAFile:
        kept = dir.filePath("not-a-folder");
        path = kept + "/" + FileName(which);
        break;
    case WriteFailsMidway:
        path = kept = dir.filePath(FileName(which));
        break;
    }
    // The watched file has to exist before the listing is taken, or it would count as something
    // the save left behind. In the midway case it is the very file the save tries to replace.
    QVERIFY(WriteBytes(kept, old));
    const QStringList before = Listing(dir.path());

    Result<> saved;
    {
#ifdef KIVORA_HAS_FILE_SIZE_LIMIT
        // The limit lives only in this block, around the save, and ends with it, because it
        // applies to the whole process and would also stop later writes by the test. The optional
        // leaves it unset for the other two obstacles.
        std::optional<FileSizeLimit> limit;
        if (obstacle == WriteFailsMidway) {
            // Eight bytes is less than either example, 23 for the settings and 38 for the history,
            // so the write gets started and cannot finish.
            limit.emplace(8);
            QVERIFY(limit->active());
        }
#endif
        saved = SaveExample(which, path);
    }
    QCOMPARE(saved.outcome, Outcome::Failed);
    // The real cause, never a bare "unknown error".
    QVERIFY(!saved.reason.isEmpty());
    // A QFile on which nothing has failed still has an error text, the generic one. Comparing with
    // it catches that text in whatever language it appears, and the second check catches the
    // English wording inside a longer reason.
    QVERIFY2(saved.reason != QFile().errorString() && !saved.reason.contains("Unknown error"),
             qPrintable(saved.reason));
    if (obstacle == WriteFailsMidway)
        QCOMPARE(saved.reason, kDiskFullReason);
    QCOMPARE(ReadBytes(kept), old);
    QCOMPARE(Listing(dir.path()), before); // no temporary file left behind
}

void StorageTest::saveInASharedFolderLetsTheOthersReplaceIt_data()
{
    using P = QFileDevice;
    QTest::addColumn<int>("folder"); // QFileDevice::Permissions of the folder
    QTest::addColumn<bool>("groupMayWrite");
    QTest::addColumn<bool>("othersMayWrite");

    // Together with the group and other bits below this is the ordinary 0755. The next two rows
    // add write permission for the group, 0775, and then for everyone, 0777, and the saved file is
    // expected to follow the folder.
    const int owner = P::ReadOwner | P::WriteOwner | P::ExeOwner;
    const int group = P::ReadGroup | P::ExeGroup, others = P::ReadOther | P::ExeOther;
    QTest::newRow("own folder")         << (owner | group | others) << false << false;
    QTest::newRow("group shares it")    << (owner | group | P::WriteGroup | others) << true << false;
    QTest::newRow("everyone shares it") << (owner | group | P::WriteGroup | others | P::WriteOther) << true << true;
}

void StorageTest::saveInASharedFolderLetsTheOthersReplaceIt()
{
#ifdef Q_OS_UNIX
    QFETCH(int, folder);
    QFETCH(bool, groupMayWrite);
    QFETCH(bool, othersMayWrite);
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(folder)));
    const QString path = dir.filePath("kvr.dat");
    // The umask belongs to the whole process, so it is restored directly after the save and before
    // the first check, since a failing QVERIFY returns from the function at once. 022 takes the
    // write bits of group and others off each file created, so they can only be there if the save
    // sets them itself.
    const mode_t umaskBefore = ::umask(022); // the usual one, which alone would keep the others out
    const Result<> saved = WriteWholeFile(path, "05 09 17 23 38 41\r\n");
    ::umask(umaskBefore);
    QVERIFY2(saved.outcome == Outcome::Done, qPrintable(saved.reason));
    const QFileDevice::Permissions file = QFile::permissions(path);
    QVERIFY(file & QFileDevice::WriteOwner);
    // Both directions are checked: the bit must appear where the folder grants it and must not
    // appear where it does not, so a private folder keeps its files closed to others.
    QCOMPARE(bool(file & QFileDevice::WriteGroup), groupMayWrite);
    QCOMPARE(bool(file & QFileDevice::WriteOther), othersMayWrite);
#else
    QSKIP("group and other write bits are Unix permissions");
#endif
}

void StorageTest::saveOverAFileHeldOpenElsewhere_data()
{
    QTest::addColumn<int>("which");

    QTest::newRow("settings") << int(SettingsFile);
    QTest::newRow("history")  << int(HistoryFile);
    QTest::newRow("CSV")      << int(HistoryCsv);
}

// Windows refuses to replace a file that another program holds open without
// sharing it (a spreadsheet showing the exported CSV): the save fails with
// that reason, the file stays as it was and no temporary file is left; once
// the other program lets go, the same save goes through.
void StorageTest::saveOverAFileHeldOpenElsewhere()
{
    QFETCH(int, which);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FileName(which));
    const QByteArray old = "old\r\n";
    QVERIFY(WriteBytes(path, old));
    const QStringList before = Listing(dir.path());

    // Opened after the old file is written and the listing taken, so neither is affected by the
    // hold. The object keeps the file open until Release().
    HeldOpen spreadsheet(path);
#ifdef Q_OS_WIN
    QVERIFY(spreadsheet.Held());
#else
    // Elsewhere the test ends here; the rest is still compiled, which keeps it building on each
    // platform.
    QSKIP("only Windows keeps a file that another program holds open from being replaced");
#endif
    const Result<> refused = SaveExample(which, path);
    QCOMPARE(refused.outcome, Outcome::Failed);
    QCOMPARE(refused.reason, kHeldOpenReason);
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(Listing(dir.path()), before);

    spreadsheet.Release();
    // The same call with the same arguments, so the hold is the only thing that changed between
    // the failure and the success.
    const Result<> saved = SaveExample(which, path);
    QVERIFY2(saved.Ok(), qPrintable(saved.reason));
    // Only asks that the old contents are gone, because the CSV has no expected bytes among the
    // examples; what the other two contain is checked in saveReplacesOldFile.
    QVERIFY(ReadBytes(path) != old);
}

// The two links differ in what a careless save would do: through the first it would overwrite a
// file that exists, through the second it would create one that did not.
enum Planted { LinkToAFile, LinkToNothing, Pipe };

void StorageTest::linksAndSpecialFilesAreRefused_data()
{
    QTest::addColumn<int>("planted");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a link to a file outside") << int(LinkToAFile) << kLinkReason;
    QTest::newRow("a link to nothing")        << int(LinkToNothing) << kLinkReason;
    QTest::newRow("a named pipe")             << int(Pipe) << kSpecialFileReason;
}

// Another member of a shared folder plants a link or a pipe under the files'
// names: nothing is read or written through it, nothing outside changes, a
// pipe blocks nothing, and the reason says what stands there.
void StorageTest::linksAndSpecialFilesAreRefused()
{
#ifdef Q_OS_UNIX
    QFETCH(int, planted);
    QFETCH(QString, reason);
    // The second folder holds the link's target, so a change there proves that something followed
    // the link out of the first.
    QTemporaryDir dir, outside;
    QVERIFY(dir.isValid() && outside.isValid());
    // Qt keeps these permissions as one hex digit each for owner, current user, group and others,
    // so 0x7770 gives the first three everything and others nothing. Group write access is what
    // makes sharing a file with the folder's writers meaningful in this test.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7770))); // the group shares it
    const QString target = outside.filePath("notes.txt");
    const QByteArray notes = "the user's own notes\n";
    QVERIFY(WriteBytes(target, notes));
    // Starting from 0600 makes a change visible: if permissions were widened through the link, the
    // target would gain group bits, which the check further down would notice.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);

    for (const QString& name : {kSettingsFileName, kHistoryFileName, QStringLiteral(".kvr.lock")}) {
        const QString path = dir.filePath(name);
        // Opening a pipe normally waits until the other end is opened too, and here nobody does
        // that, so code that opened it before looking at what it is would hang the test.
        if (planted == Pipe)
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
        else
            QVERIFY(QFile::link(planted == LinkToAFile ? target : outside.filePath("gone"), path));
    }
    const QString settings = dir.filePath(kSettingsFileName), history = dir.filePath(kHistoryFileName);

    const Result<Settings> settingsRead = ReadSettingsFile(settings);
    QCOMPARE(settingsRead.outcome, Outcome::Failed);
    QCOMPARE(settingsRead.reason, reason);
    const Result<HistoryLines> historyRead = ReadHistoryFile(history);
    QCOMPARE(historyRead.outcome, Outcome::Failed);
    QCOMPARE(historyRead.reason, reason);
    // Both saves run while the list is built, before the first check, so the history save is
    // attempted even when the settings save gave a wrong result.
    for (const Result<>& saved : {WriteSettingsFile(settings, kExampleSettings),
                                  WriteHistoryFile(history, CountOf(kExampleRecords), RecordsAt(kExampleRecords))}) {
        QCOMPARE(saved.outcome, Outcome::Failed);
        QCOMPARE(saved.reason, reason);
    }
    ShareWithFolderWriters(dir.filePath(".kvr.lock")); // as after taking the lock

    QCOMPARE(ReadBytes(target), notes);
    // This is the 0600 set above as QFile reports it to the owner, once in the Owner bits and once
    // in the User bits.
    QCOMPARE(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                             | QFileDevice::WriteUser);
    QVERIFY(!QFile::exists(outside.filePath("gone")));
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"notes.txt"});
    // The planted entries have to be still there and of the same kind: a refused save neither
    // removes them nor puts a regular file in their place.
    for (const QString& name : {kSettingsFileName, kHistoryFileName})
        QCOMPARE(EntryAt(dir.filePath(name)), planted == Pipe ? EntryKind::Other : EntryKind::Link);
    // The three are the settings, the history and the lock name planted at the start.
    QCOMPARE(Listing(dir.path()).size(), 3); // no temporary file left behind
#else
    QSKIP("links and named pipes planted by another user are a POSIX matter here");
#endif
}

// A leftover is recognised by its name alone: the file's name, then .kivora-saved- or
// .kivora-saving-, then exactly six letters or digits. The rejected names miss that by little:
// AbC12 has five characters, AbC-12 has a hyphen, and another has .old after it.
void StorageTest::leftovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("complete");

    QTest::newRow("history, saved")       << kHistoryFileName  << "kvr.dat.kivora-saved-AbC123"  << true << true;
    // The word in the name tells how far the save got: "saving" marks a file that may be cut
    // short, so it is found but not reported as complete.
    QTest::newRow("history, being saved") << kHistoryFileName  << "kvr.dat.kivora-saving-q0wE9r" << true << false;
    QTest::newRow("settings, saved")      << kSettingsFileName << "kvr.ini.kivora-saved-Xy12Zz"  << true << true;
    // The user's own copies, and names the tool never gives: never touched.
    for (const char* copy : {"kvr.dat.241201", "kvr.dat.241215", "kvr.dat.bak001", "kvr.dat.Backup", "kvr.dat.2024v1",
                             "kvr.dat.Qm3xZ9", "kvr.dat.before-recovery", "kvr.dat.kivora-saved-AbC12",
                             "kvr.dat.kivora-saved-AbC123.old", "kvr.dat.kivora-saved-AbC-12"})
        QTest::newRow(copy) << kHistoryFileName << copy << false << false;
    // The last name is a proper leftover, but of the history file, so a search for the settings
    // must not return it.
    for (const char* copy : {"kvr.ini.Copy01", "kvr.ini.mySave", "kvr.dat.kivora-saved-AbC123"})
        QTest::newRow(copy) << kSettingsFileName << copy << false << false;
}

void StorageTest::leftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(bool, found);
    QFETCH(bool, complete);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteBytes(dir.filePath(name), "old\r\n"));
    QVERIFY(WriteBytes(dir.filePath(entry), kExampleHistoryBytes));
    const std::vector<Leftover> leftovers = FindLeftovers(dir.path(), name);
    // The file itself stands in the folder as well, so a count of one also shows that it is not
    // taken for its own leftover.
    QCOMPARE(leftovers.size(), std::size_t(found ? 1 : 0));
    if (found) {
        // The search returns paths in the platform's separators while QTemporaryDir uses forward
        // slashes, so they are brought to one form before comparing.
        QCOMPARE(QDir::fromNativeSeparators(leftovers[0].path), dir.filePath(entry));
        QCOMPARE(leftovers[0].complete, complete);
    }
#ifdef Q_OS_UNIX
    // A link of the tool's own form is not the tool's: it makes none.
    QVERIFY(QFile::remove(dir.filePath(entry)));
    // The regular file is replaced by a link of the same name, so the name alone no longer
    // suffices: what stands there has to be a regular file too.
    QVERIFY(QFile::link(dir.filePath(name), dir.filePath(entry)));
    QVERIFY(FindLeftovers(dir.path(), name).empty());
#endif
}

// The start offers the first newer leftover it finds: the newest, whatever
// the names. Named here against their age.
void StorageTest::leftoversNewestFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteBytes(dir.filePath(kHistoryFileName), "old\r\n"));
    // Sorted by name these come out as oldest, newest, middle, and in reverse as middle, newest,
    // oldest. Neither matches the expected order, and neither does the order in which they are
    // created, so only the file times can produce it.
    const QString oldest = "kvr.dat.kivora-saved-Aa1111", middle = "kvr.dat.kivora-saving-Mm2222",
                  newest = "kvr.dat.kivora-saved-Zz3333";
    // The ages are many seconds apart, so a file system that stores times coarsely still tells
    // them apart.
    for (const auto& [entry, age] : {std::pair{oldest, 600}, std::pair{middle, 60}, std::pair{newest, 10}})
        QVERIFY(WriteSavedSecondsAgo(dir.filePath(entry), kExampleHistoryBytes, age));
    QStringList found;
    for (const Leftover& leftover : FindLeftovers(dir.path(), kHistoryFileName))
        found << QFileInfo(leftover.path).fileName();
    QCOMPARE(found, (QStringList{newest, middle, oldest}));
}

// losesNothing says whether the leftover holds every line the file has, so that using it would
// drop none. It is separate from the standing, which says whether the leftover offers something
// the file lacks and which of the two was saved later.
void StorageTest::weighLeftover_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file"); // null: none
    QTest::addColumn<int>("fileAge");     // seconds ago it was saved
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<int>("leftoverAge");
    QTest::addColumn<int>("standing");
    QTest::addColumn<bool>("losesNothing");
    QTest::addColumn<int>("leftoverLines");
    QTest::addColumn<int>("fileLines");

    const QByteArray a = "05 09 17 23 38 41\r\n", b = "01 12 19 22 30 43\r\n", c = "01 02 03 04 05 06\r\n",
                     d = "02 07 11 20 33 40\r\n", e = "03 08 15 27 36 42\r\n";
    const QByteArray ini = "0,960,720,15,7,FF8080\r\n", otherIni = "0,960,720,40,9,C00000\r\n";
    using S = Standing;
    QTest::newRow("newer, goes on from the file") << kHistoryFileName << a + b << 60 << a + b + c << 10
                                                   << int(S::Newer) << true << 3 << 2;
    // QByteArray() is null and means that no file is created, so its age of 0 is not used. With
    // nothing to replace, nothing can be lost, and the file's line count is 0.
    QTest::newRow("newer, no file")               << kHistoryFileName << QByteArray() << 0 << a << 10
                                                   << int(S::Newer) << true << 1 << 0;
    // Both have two lines, so counting would show no difference; the comparison has to find that
    // the file's second draw is missing from the leftover.
    QTest::newRow("newer, a draw of the file replaced") << kHistoryFileName << a + b << 60 << a + c << 10
                                                         << int(S::Newer) << false << 2 << 2;
    // Cut short at its rename, then two other draws saved: the file is newer.
    QTest::newRow("older, with a draw the file lacks") << kHistoryFileName << a + b + d + e << 10 << a + b + c << 60
                                                        << int(S::Older) << false << 3 << 4;
    // The leftover was saved later, 10 seconds ago against 60, and is still superseded, because
    // the file already has both of its lines. Using it would drop the third, so losesNothing is
    // false.
    QTest::newRow("held: the file goes on from it") << kHistoryFileName << a + b + c << 60 << a + b << 10
                                                     << int(S::Superseded) << false << 2 << 3;
    QTest::newRow("held: the same")                 << kHistoryFileName << a + b << 10 << a + b << 60
                                                     << int(S::Superseded) << true << 2 << 2;
    // QByteArray("") is empty but not null: the leftover exists and has no lines. It offers
    // nothing, and using it would cost the file its one draw.
    QTest::newRow("held: an empty one")             << kHistoryFileName << a << 60 << QByteArray("") << 10
                                                     << int(S::Superseded) << false << 0 << 1;
    QTest::newRow("settings, newer")     << kSettingsFileName << ini << 60 << otherIni << 10 << int(S::Newer) << true
                                         << 0 << 0;
    // For settings there are no lines to compare, so an older leftover counts as superseded where
    // a history with a draw of its own would be Older. Both line counts stay 0 and losesNothing
    // stays true.
    QTest::newRow("settings, older")     << kSettingsFileName << ini << 10 << otherIni << 60 << int(S::Superseded)
                                         << true << 0 << 0;
    QTest::newRow("settings, the same")  << kSettingsFileName << ini << 60 << ini << 10 << int(S::Superseded) << true
                                         << 0 << 0;
    // Although saved later, it cannot be loaded, so there is nothing in it to offer. The weighing
    // itself still ends as Done.
    QTest::newRow("settings, malformed") << kSettingsFileName << ini << 60 << QByteArray("0,960") << 10
                                         << int(S::Superseded) << true << 0 << 0;
    // Still six fields, but not as the tool wrote it: the colour would be C0 (red).
    QTest::newRow("settings, cut in the colour") << kSettingsFileName << ini << 60 << QByteArray("0,960,720,40,9,C0")
                                                 << 10 << int(S::Superseded) << true << 0 << 0;
}

void StorageTest::weighLeftover()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(int, fileAge);
    QFETCH(QByteArray, leftover);
    QFETCH(int, leftoverAge);
    QFETCH(int, standing);
    QFETCH(bool, losesNothing);
    QFETCH(int, leftoverLines);
    QFETCH(int, fileLines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Null and empty are told apart here: only null means no file, and an empty array would create
    // an empty one.
    if (!file.isNull())
        QVERIFY(WriteSavedSecondsAgo(dir.filePath(name), file, fileAge));
    const QString leftoverPath = dir.filePath(name + ".kivora-saved-AbC123");
    QVERIFY(WriteSavedSecondsAgo(leftoverPath, leftover, leftoverAge));

    const Result<LeftoverFacts> weighed = WeighLeftover(dir.path(), name, leftoverPath);
    QCOMPARE(weighed.outcome, Outcome::Done);
    QCOMPARE(int(weighed.value.standing), standing);
    QCOMPARE(weighed.value.losesNothing, losesNothing);
    QCOMPARE(weighed.value.leftoverLines, leftoverLines);
    QCOMPARE(weighed.value.fileLines, fileLines);
    QCOMPARE(weighed.value.fileSaved.isNull(), file.isNull());
    // The age is measured against the present moment, which has moved on since the file was
    // written, and secsTo() gives whole seconds, so two seconds of slack keep a slow machine from
    // failing the test.
    QVERIFY(qAbs(weighed.value.leftoverSaved.secsTo(QDateTime::currentDateTime()) - leftoverAge) <= 2);
}

// The file a leftover replaces is kept under a name nothing stands at, and
// the copy goes only once the file holds every line it held.
void StorageTest::useLeftover()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kHistoryFileName);
    const QString leftover = dir.filePath(kHistoryFileName + ".kivora-saved-AbC123");
    const QString earlier = dir.filePath(kHistoryFileName + ".before-recovery");
    // Shares its first line with the example history but not its second, so after the leftover is
    // put in place the file has one of the copy's two lines and lacks the other.
    const QByteArray old = "05 09 17 23 38 41\r\n02 07 11 20 33 40\r\n";
    QVERIFY(WriteBytes(path, old));
    QVERIFY(WriteBytes(leftover, kExampleHistoryBytes));
    // Occupies the name the copy would get first, which forces the next one, ending in -2, and
    // gives the test bytes that must not be overwritten.
    QVERIFY(WriteBytes(earlier, "an earlier recovery, or the user's\r\n"));

    const Result<KeptCopy> used = UseLeftover(dir.path(), kHistoryFileName, leftover);
    QVERIFY2(used.outcome == Outcome::Done, qPrintable(used.reason));
    QCOMPARE(ReadBytes(path), kExampleHistoryBytes);
    // The leftover does not stay behind once it is in use, so the next search does not offer it
    // again.
    QVERIFY(!QFile::exists(leftover));
    QCOMPARE(QDir::fromNativeSeparators(used.value.path), earlier + "-2");
    QCOMPARE(ReadBytes(earlier + "-2"), old);
    QCOMPARE(ReadBytes(earlier), QByteArray("an earlier recovery, or the user's\r\n"));

    // The file lacks the copy's second line: the copy stays.
    QVERIFY(!ForgetKeptCopy(dir.path(), used.value));
    // A refusal has to leave the copy readable and unchanged, since at this point it is the only
    // place that still has the second draw.
    QCOMPARE(ReadBytes(earlier + "-2"), old);
    // Saved again with every line of it: it goes.
    QVERIFY(WriteWholeFile(path, old + kExampleHistoryBytes).Ok());
    QVERIFY(ForgetKeptCopy(dir.path(), used.value));
    QVERIFY(!QFile::exists(earlier + "-2"));
    // Forgetting removes the copy named in the result and not others with a similar name, so the
    // file that was there before the recovery stays.
    QVERIFY(QFile::exists(earlier));

    // Without a file there is nothing to keep.
    QVERIFY(QFile::remove(path));
    QVERIFY(WriteBytes(leftover, kExampleHistoryBytes));
    const Result<KeptCopy> fresh = UseLeftover(dir.path(), kHistoryFileName, leftover);
    QVERIFY2(fresh.outcome == Outcome::Done, qPrintable(fresh.reason));
    // An empty path means that no copy was made, although a file with the .before-recovery name
    // still stands in the folder from the first half of the test.
    QVERIFY(fresh.value.path.isEmpty());
    QCOMPARE(ReadBytes(path), kExampleHistoryBytes);
}

// Starts the tests with a QCoreApplication, so no display is needed. The include below brings in
// what moc generates for the class, which is needed here because a class with Q_OBJECT is defined
// in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(StorageTest)
#include "storage_test.moc"
