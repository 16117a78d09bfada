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

const QByteArray kDirectory = "<a directory>";

bool SavedSecondsAgo(const QString& path, int seconds)
{
    QFile file(path);
    return file.open(QIODevice::Append)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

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
    void usersCopiesAreNeverTouched_data();
    void usersCopiesAreNeverTouched();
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
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("fileAge"); // seconds since it was saved
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<int>("leftoverAge");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("leftoverStays");
    QTest::addColumn<bool>("copyStays"); // the replaced file's copy, after the close

    const QByteArray newer = kTwoDraws + kAddedDraw;
    const QByteArray ini = "0,960,720,15,7,FF8080\r\n", newerIni = "0,960,720,40,9,C00000\r\n";
    const QByteArray other = "02 07 11 20 33 40\r\n", another = "03 08 15 27 36 42\r\n";
    const QString saved = ".kivora-saved-Qm3xZ9", saving = ".kivora-saving-a1B2c3";
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    QTest::newRow("newer history, yes")    << "kvr.dat" << kTwoDraws << 60 << saved << newer << 10 << yes
                                           << true << yes << true << false << false;
    QTest::newRow("newer history, no")     << "kvr.dat" << kTwoDraws << 60 << saved << newer << 10 << no
                                           << true << yes << false << false << false;
    QTest::newRow("newer history, cancel") << "kvr.dat" << kTwoDraws << 60 << saved << newer << 10 << cancel
                                           << true << yes << false << true << false;
    QTest::newRow("newer settings, yes")   << "kvr.ini" << ini << 60 << saved << newerIni << 10 << yes
                                           << true << yes << true << false << false;
    QTest::newRow("history cut short")     << "kvr.dat" << kTwoDraws << 60 << saving << newer << 10 << yes
                                           << false << 0 << false << false << false;
    QTest::newRow("settings cut short")    << "kvr.ini" << ini << 60 << saving << newerIni << 10 << yes
                                           << false << 0 << false << false << false;
    // Cut short at its rename; the next run kept the file and saved two other
    // draws: the leftover is older, and must neither replace the file nor go.
    QTest::newRow("older history")         << "kvr.dat" << kTwoDraws + other + another << 10 << saved << newer << 60
                                           << yes << false << 0 << false << true << false;
    QTest::newRow("held by the file")      << "kvr.dat" << newer << 60 << saved << kTwoDraws << 10 << yes
                                           << false << 0 << false << false << false;
    // Newer, but the file holds a draw the leftover lacks: Enter changes
    // nothing, and once taken the copy of the file stays.
    QTest::newRow("newer, yet without a draw of the file") << "kvr.dat" << kTwoDraws + other << 60 << saved << newer
                                                            << 10 << yes << true << cancel << true << false << true;
}

// What a kill between the save's last two steps leaves: the file and the
// tool's temporary file beside it. Only one newer than the file and holding
// what it lacks is offered, saying which is newer and what each holds; the
// replaced file is kept until the file holds all it held.
void DataSafetyTest::interruptedSave()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(int, fileAge);
    QFETCH(QString, marker);
    QFETCH(QByteArray, leftover);
    QFETCH(int, leftoverAge);
    QFETCH(int, answer);
    QFETCH(bool, offered);
    QFETCH(int, defaultAnswer);
    QFETCH(bool, used);
    QFETCH(bool, leftoverStays);
    QFETCH(bool, copyStays);

    FormFixture fixture;
    const QString leftoverName = name + marker;
    const QString other = name == "kvr.dat" ? QStringLiteral("kvr.ini") : QStringLiteral("kvr.dat");
    fixture.Write(other, other == "kvr.dat" ? kTwoDraws : QByteArray("0,960,720,15,7,FF8080\r\n"));
    fixture.Write(name, file);
    fixture.Write(leftoverName, leftover);
    QVERIFY(SavedSecondsAgo(fixture.PathOf(name), fileAge));
    QVERIFY(SavedSecondsAgo(fixture.PathOf(leftoverName), leftoverAge));

    QStringList texts;
    int defaultButton = 0;
    toolkit::AnswerNextMsgBox([&](QMessageBox& box) {
        texts << box.text();
        defaultButton = box.standardButton(box.defaultButton());
        box.button(QMessageBox::StandardButton(answer))->click();
    });
    Form1& form = fixture.Start();
    QVERIFY(fixture.Started());
    QCOMPARE(texts.size(), offered ? 1 : 0);
    if (offered) {
        QVERIFY2(texts[0].contains(kInterruptedWords) && texts[0].contains(leftoverName), qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QStringLiteral("一時ファイルのほうが新しく保存されています")), qPrintable(texts[0]));
        if (name == "kvr.dat")
            for (const QByteArray& bytes : {leftover, file})
                QVERIFY2(texts[0].contains(QStringLiteral("%1 回分").arg(bytes.count("\r\n"))), qPrintable(texts[0]));
        QCOMPARE(defaultButton, defaultAnswer);
    }
    QCOMPARE(fixture.Read(name), used ? leftover : file);
    if (name == "kvr.dat")
        QCOMPARE(form.List1->ListCount(), int((used ? leftover : file).count("\r\n")));
    else
        QCOMPARE(form.Text2->Text(), used ? QStringLiteral("40") : QStringLiteral("15"));
    const QString copy = name + ".before-recovery";
    QCOMPARE(fixture.Read(copy), used ? file : QByteArray());
    QCOMPARE(fixture.Exists(leftoverName), leftoverStays);
    if (leftoverStays)
        QCOMPARE(fixture.Read(leftoverName), leftover);

    // A close that saves nothing: the copy goes only where the file holds it.
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Exists(copy), copyStays);
    if (copyStays)
        QCOMPARE(fixture.Read(copy), file);
    QCOMPARE(fixture.Exists(leftoverName), leftoverStays);
}

void DataSafetyTest::usersCopiesAreNeverTouched_data()
{
    QTest::addColumn<int>("answer"); // to the tool's own leftover; 0: there is none

    QTest::newRow("no leftover of the tool's") << 0;
    QTest::newRow("yes")                       << int(QMessageBox::Yes);
    QTest::newRow("no")                        << int(QMessageBox::No);
    QTest::newRow("cancel")                    << int(QMessageBox::Cancel);
}

// Copies the user made beside the files, named as users name them: whatever
// the answers, none is offered, replaced or removed.
void DataSafetyTest::usersCopiesAreNeverTouched()
{
    QFETCH(int, answer);
    FormFixture fixture;
    const QByteArray ini = "0,960,720,15,7,FF8080\r\n";
    fixture.Write("kvr.dat", kTwoDraws);
    fixture.Write("kvr.ini", ini);
    const QStringList copies{"kvr.dat.241201", "kvr.dat.241215",  "kvr.dat.bak001",          "kvr.dat.Backup",
                             "kvr.dat.2024v1", "kvr.ini.Copy01", "kvr.ini.mySave", "kvr.dat.before-recovery"};
    QMap<QString, QByteArray> held;
    for (const QString& copy : copies) {
        held[copy] = copy.startsWith("kvr.ini") ? QByteArray("0,100,100,30,5,C0C0C0\r\n")
                                                : kThreeDraws + copy.toLatin1().right(6) + "\r\n";
        fixture.Write(copy, held[copy]);
    }
    if (answer != 0) { // a newer save cut short
        fixture.Write("kvr.dat.kivora-saved-Zq81Lm", kTwoDraws + kAddedDraw);
        QVERIFY(SavedSecondsAgo(fixture.PathOf("kvr.dat"), 60));
    }

    MessageBoxAnswer question, unexpected, closing;
    if (answer != 0)
        AnswerNextMessageBox(QMessageBox::StandardButton(answer), &question);
    for (int i = 0; i < 4; ++i)
        AnswerNextMessageBox(QMessageBox::Escape, &unexpected);
    Form1& form = fixture.Start();
    QVERIFY(fixture.Started());
    toolkit::ForgetMsgBoxAnswers();
    QCOMPARE(question.shown, answer ? 1 : 0);
    QVERIFY2(unexpected.shown == 0, qPrintable(unexpected.text));
    for (const QString& copy : copies)
        QVERIFY2(!question.text.contains(QStringLiteral("「%1」").arg(copy)), qPrintable(question.text));
    AddDraw(form);
    AnswerNextMessageBox(QMessageBox::Yes, &closing);
    QVERIFY(fixture.Close());
    QCOMPARE(closing.shown, 1);

    for (const QString& copy : copies)
        QCOMPARE(fixture.Read(copy), held[copy]);
    QCOMPARE(fixture.Read("kvr.dat").count("\r\n"), answer == QMessageBox::Yes ? 4 : 3);
}

KIVORA_FORM_TEST_MAIN(DataSafetyTest)
#include "data_safety_test.moc"
