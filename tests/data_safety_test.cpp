// The window at start-up and close with files that went wrong: edited by
// hand or by another program, damaged, enormous, or left behind by a save
// that was cut short. The tool must start, show what it can, and never
// write anything that loses a line the user had.

#include "form_fixture.h"

#include "storage/history_file.h"
#include "storage/settings_file.h"

#include <QDir>
#include <QDirIterator>

#include <random>

using namespace kivora;
using namespace kivora::testing;

namespace {

const QString kNotDrawsWords = QStringLiteral("集計できない行");
const QString kVersionWords = QStringLiteral("設定ファイルのバージョンが違います");
const QString kInterruptedWords = QStringLiteral("保存が最後の段階で中断され");

// Answers every message box while it lives, recording the texts: the given
// answer where the box offers it, else OK.
class MessageBoxes {
public:
    explicit MessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        toolkit::ForgetMsgBoxAnswers(); // an earlier instance's, if one still lives
        for (int i = 0; i < kAtMost; ++i)
            toolkit::AnswerNextMsgBox([this, answer](QMessageBox& box) {
                texts << box.text();
                QAbstractButton* button = box.button(answer);
                (button ? button : box.button(QMessageBox::Ok))->click();
            });
    }
    ~MessageBoxes() { toolkit::ForgetMsgBoxAnswers(); }
    QStringList texts;

    int Containing(const QString& words) const { return int(texts.filter(words).size()); }

private:
    static constexpr int kAtMost = 16; // more boxes than any start and close can show
};

// What a save of the loaded history must give: every line the file held
// (a byte order mark dropped), each ending in CR LF.
QByteArray SavedForm(const QByteArray& bytes)
{
    QByteArray text;
    for (const std::string& line : storage::ParseHistory(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        text += QByteArray::fromStdString(line) + "\r\n";
    return text;
}

QByteArray RandomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

QStringList Listing(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

const QByteArray kDirectory = "<a directory>";

// Only a change writes the history: closing the fixture's unchanged window
// leaves the file as it was; started again on it, a draw added and saved,
// the file holds saved (its lines as a save writes them) and the new draw.
void VerifyLinesComeBack(FormFixture& fixture, const QByteArray& history, const QByteArray& saved)
{
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.dat"), history);
    FormFixture again;
    again.Write("kvr.dat", history);
    MessageBoxes boxes;
    AddDraw(again.Start());
    QVERIFY(again.Close());
    QCOMPARE(again.Read("kvr.dat"), saved + kAddedDraw);
}

} // namespace

class DataSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void badFilesAtStart_data();
    void badFilesAtStart();
    void linesThatAreNotDrawsAreReportedOnceAndKept();
    void handEditedLinesCountAsTheTallyReadsThem();
    void interruptedSave_data();
    void interruptedSave();
};

void DataSafetyTest::badFilesAtStart_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("history");
    QTest::addColumn<bool>("versionMessage");
    QTest::addColumn<bool>("notDrawsMessage");
    QTest::addColumn<int>("records");

    const QByteArray ini = "0,960,720,15,7,FF8080\r\n";
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("empty files")          << QByteArray() << QByteArray() << true << false << 0;
    QTest::newRow("directories in place") << kDirectory << kDirectory << false << false << 0;
    QTest::newRow("random bytes")         << RandomBytes(4096, 7) << RandomBytes(65536, 11) << true << true
                                          << int(SavedForm(RandomBytes(65536, 11)).count("\r\n"));
    QTest::newRow("NUL bytes")            << QByteArray(64, '\0') << QByteArray(1000, '\0') + "\r\n" + kTwoDraws
                                          << true << true << 3;
    QTest::newRow("a 200 MB line")        << ini << QByteArray(200 * 1024 * 1024, '7') << false << true << 1;
    QTest::newRow("70,000 lines")         << ini << HistoryBytes(70000) << false << false << 70000;
    QTest::newRow("CR only")              << QByteArray("0\r960\r720\r15\r7\rFF8080\r") << QByteArray(kTwoDraws).replace("\r\n", "\r")
                                          << false << false << 2;
    QTest::newRow("Shift-JIS notes")      << ini << QByteArray("\x83\x81\x83\x82: \x8f\x54\x96\x96\r\n") + kTwoDraws
                                          << false << true << 3;
    QTest::newRow("byte order marks")     << bom + ini << bom + kTwoDraws << false << false << 2;
    QTest::newRow("numbers out of range") << ini << QByteArray("01 02 03 04 05 44\r\n00 01 02 03 04 05\r\n") + kTwoDraws
                                          << false << true << 4;
    QTest::newRow("malformed numbers")    << ini << QByteArray("1e5 2e 3. +4 -0 43\r\n1,2,3,4,5,6\r\n5 9 17 23 38 41\r\n")
                                          << false << true << 3;
    QTest::newRow("huge settings")        << QByteArray("0,2147483647,2147483647,9999,2147483647,FFFFFFFF") << kTwoDraws
                                          << true << false << 2;
    QTest::newRow("NaN settings")         << QByteArray("0,nan,nan,15,nan,FF8080\r\n") << kTwoDraws << true << false << 2;
}

// The tool starts and says what it could not use; a draw added and saved
// leaves every line of the old file in the new one, byte for byte, and the
// settings it writes load at the next start.
void DataSafetyTest::badFilesAtStart()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, history);
    QFETCH(bool, versionMessage);
    QFETCH(bool, notDrawsMessage);
    QFETCH(int, records);

    FormFixture fixture;
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("kvr.ini"), settings}, std::pair{QStringLiteral("kvr.dat"), history}}) {
        if (bytes == kDirectory)
            QVERIFY(QDir(fixture.Folder()).mkdir(name));
        else
            fixture.Write(name, bytes);
    }
    MessageBoxes boxes;
    Form1& form = fixture.Start();
    QVERIFY(fixture.Started());
    QCOMPARE(boxes.Containing(kVersionWords), versionMessage ? 1 : 0);
    QCOMPARE(boxes.Containing(kNotDrawsWords), notDrawsMessage ? 1 : 0);
    QCOMPARE(boxes.texts.size(), qsizetype(versionMessage) + qsizetype(notDrawsMessage));
    QCOMPARE(form.List1->ListCount(), records);

    AddDraw(form);
    const bool closed = fixture.Close();
    if (history == kDirectory) {
        QVERIFY(!closed); // the draws cannot be written: the window stays
        QVERIFY(QFileInfo(fixture.PathOf("kvr.dat")).isDir());
        return;
    }
    QVERIFY(closed);
    QCOMPARE(fixture.Read("kvr.dat"), SavedForm(history) + kAddedDraw);
    QCOMPARE(storage::ReadSettingsFile(fixture.PathOf("kvr.ini")).outcome, storage::Outcome::Done);
}

void DataSafetyTest::linesThatAreNotDrawsAreReportedOnceAndKept()
{
    FormFixture fixture;
    QByteArray history = kTwoDraws;
    for (int i = 0; i < 8; ++i)
        history += "memo " + QByteArray::number(i) + "\r\n";
    history += "\r\n5 9 17 23 38 41\r\n" + kTwoDraws;
    fixture.Write("kvr.dat", history);
    MessageBoxes boxes;
    Form1& form = fixture.Start();

    QCOMPARE(boxes.texts.size(), 1);
    const QString& text = boxes.texts[0];
    QVERIFY2(text.contains(QStringLiteral(" 10 行")), qPrintable(text)); // the empty line among them
    QVERIFY2(text.contains(QStringLiteral("（3、4、5、6、7 行目など）")), qPrintable(text)); // line numbers as in an editor
    // Listed and numbered, counted nowhere: 4 draws tallied of 14 records.
    QCOMPARE(form.List1->ListCount(), 14);
    QCOMPARE(QString::fromStdString(form.List1->List(2)), QStringLiteral("0003 memo 0"));
    QCOMPARE(QString::fromStdString(form.List1->List(10)), QStringLiteral("0011 "));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 14件中、最新 4件を集計"));
    QCOMPARE(form.LabTotal[4].Caption(), QStringLiteral("2")); // 05 twice
    QCOMPARE(form.LabTotal[8].Caption(), QStringLiteral("2")); // 09 twice, not the 9 of "5 9 ..."

    VerifyLinesComeBack(fixture, history, SavedForm(history));
}

// Lines edited by hand that hold a number from 1 to 43 at each of the six
// places count as the tally reads them: in the status line, the chart and
// the tooltips, and the start names none of them. An empty line is a
// record of its own, named as one the tally cannot count, and keeps its
// place through a save.
void DataSafetyTest::handEditedLinesCountAsTheTallyReadsThem()
{
    const QByteArray edits = "41 05 17 09 38 23\r\n05 09 17 23 38 41 memo\r\n05 09 17 23 38 41 \r\n";
    const QByteArray history = edits + "\r\n" + kTwoDraws;
    FormFixture fixture;
    fixture.Write("kvr.dat", history);
    MessageBoxes boxes;
    Form1& form = fixture.Start();

    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QStringLiteral(" 1 行あります（4 行目）")), qPrintable(boxes.texts[0]));
    QCOMPARE(form.List1->ListCount(), 6);
    QCOMPARE(QString::fromStdString(form.List1->List(0)), QStringLiteral("0001 41 05 17 09 38 23"));
    QCOMPARE(QString::fromStdString(form.List1->List(3)), QStringLiteral("0004 "));
    QCOMPARE(QString::fromStdString(form.List1->List(4)), QStringLiteral("0005 05 09 17 23 38 41"));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 6件中、最新 5件を集計"));
    QCOMPARE(form.LabTotal[4].Caption(), QStringLiteral("4")); // 05: three edits and the first draw
    QCOMPARE(form.LabTotal[0].Caption(), QStringLiteral("1"));
    QCOMPARE(form.ColumnTip(4), QStringLiteral("05: 最新5件中 4回 (80.0%)\n最後の出現から 1件 (0005番)"));

    VerifyLinesComeBack(fixture, history, history);

    // Without the empty line the start has nothing to name.
    FormFixture edited;
    edited.Write("kvr.dat", edits + kTwoDraws);
    MessageBoxes none;
    QCOMPARE(edited.Start().LabSta->Caption(), QStringLiteral(" 5件中、最新 5件を集計"));
    QCOMPARE(none.texts, QStringList{});
}

void DataSafetyTest::interruptedSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("used");

    const QByteArray newer = kTwoDraws + kAddedDraw;
    const QByteArray newerIni = "0,960,720,40,9,C00000\r\n";
    QTest::newRow("finished history, yes")  << "kvr.dat" << newer << int(QMessageBox::Yes) << true << true;
    QTest::newRow("finished history, no")   << "kvr.dat" << newer << int(QMessageBox::No)  << true << false;
    QTest::newRow("finished settings, yes") << "kvr.ini" << newerIni << int(QMessageBox::Yes) << true << true;
    QTest::newRow("history cut short")      << "kvr.dat" << newer.chopped(4) << int(QMessageBox::Yes) << false << false;
    QTest::newRow("settings cut short")     << "kvr.ini" << newerIni.left(9) << int(QMessageBox::Yes) << false << false;
}

// What a kill between the save's last two steps leaves: the old file and a
// temporary one beside it. A finished one is offered, the old file kept
// until the user has seen the result; a doubtful one goes. No stray stays.
void DataSafetyTest::interruptedSave()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, stray);
    QFETCH(int, answer);
    QFETCH(bool, offered);
    QFETCH(bool, used);

    FormFixture fixture;
    const QByteArray oldHistory = kTwoDraws;
    const QByteArray oldIni = "0,960,720,15,7,FF8080\r\n";
    const QByteArray old = name == "kvr.dat" ? oldHistory : oldIni;
    fixture.Write("kvr.dat", oldHistory);
    fixture.Write("kvr.ini", oldIni);
    fixture.Write(name + ".Qm3xZ9", stray);
    fixture.Write(name + ".a1B2c3", old.left(5)); // an older, doubtful one
#ifndef Q_OS_LINUX
    if (offered)
        QSKIP("only Linux guarantees that a stray holds a finished save");
#endif

    MessageBoxes boxes{QMessageBox::StandardButton(answer)};
    Form1& form = fixture.Start();
    QCOMPARE(boxes.Containing(kInterruptedWords), offered ? 1 : 0);
    QCOMPARE(boxes.texts.size(), offered ? 1 : 0);
    QCOMPARE(fixture.Read(name), used ? stray : old);
    if (name == "kvr.dat")
        QCOMPARE(form.List1->ListCount(), used ? 3 : 2);
    else
        QCOMPARE(form.Text2->Text(), used ? QStringLiteral("40") : QStringLiteral("15"));
    const QString kept = name + ".before-recovery";
    QCOMPARE(fixture.Read(kept), used ? old : QByteArray());
    QVERIFY(!Listing(fixture.Folder()).contains(name + ".Qm3xZ9"));
    QVERIFY(!Listing(fixture.Folder()).contains(name + ".a1B2c3"));

    // Once the user has seen it, the replaced file goes too.
    QVERIFY(fixture.Close());
    QCOMPARE(Listing(fixture.Folder()), (QStringList{"kvr.dat", "kvr.ini"}));
}

KIVORA_FORM_TEST_MAIN(DataSafetyTest)
#include "data_safety_test.moc"
