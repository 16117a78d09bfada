// The history in and out through the window: draws pasted into the history
// list or dropped as a file (one question, then the list, the modified flag,
// the chart and the saved file), and the chart panel's menu (the chart as a
// PNG file and on the clipboard, the history as CSV).

#include "file_size_limit.h"
#include "form_fixture.h"
#include "held_open.h"

#include <atomic>

#include <QClipboard>
#include <QDate>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace kivora;
using namespace kivora::testing;

namespace {

// The results CSV as downloaded, in CP932, rows newest first:
//   開催回,日付,第1数字,...,第6数字,BONUS数字,1等口数
//   1235,2023/10/05,01,02,03,04,05,06,07,1
//   1234,2023/10/02,05,09,17,23,38,41,12,0
const QByteArray kResultsCp932 = QByteArray::fromHex(
    "8a4a8dc389f12c93fa95742c91e63190948e9a2c91e63290948e9a2c91e63390948e9a2c91e63490948e9a2c91e63590"
    "948e9a2c91e63690948e9a2c424f4e555390948e9a2c3193998cfb90940d0a313233352c323032332f31302f30352c30"
    "312c30322c30332c30342c30352c30362c30372c310d0a313233342c323032332f31302f30322c30352c30392c31372c"
    "32332c33382c34312c31322c300d0a");

// Lines first..first + count - 1 (0-based) of a history file's bytes.
QByteArray LinesOf(const QByteArray& bytes, int first, int count)
{
    return bytes.split('\n').mid(first, count).join('\n') + '\n';
}

// The records those lines become, numbered on from `number`.
QStringList RecordsOf(const QByteArray& lines, int number)
{
    QStringList records;
    for (const QByteArray& line : lines.trimmed().split('\n'))
        records
            << QStringLiteral("%1 %2").arg(number++, 4, 10, QLatin1Char('0')).arg(QString::fromLatin1(line.trimmed()));
    return records;
}

// The list's items as text.
QStringList Items(const Form1& form)
{
    QStringList items;
    for (int i = 0; i < form.List1->ListCount(); ++i)
        items << QString::fromStdString(form.List1->List(i));
    return items;
}

// The 43 counts of the latest `n` items, counted here from the item texts.
QStringList CountsOfLatest(const QStringList& items, int n)
{
    std::array<int, 43> counts{};
    for (int i = std::max(0, int(items.size()) - n); i < items.size(); ++i) {
        const QStringList fields = items.at(i).split(QLatin1Char(' '));
        for (int j = 1; j < fields.size(); ++j)
            ++counts[std::size_t(fields.at(j).toInt() - 1)];
    }
    QStringList texts;
    for (int c : counts)
        texts << QString::number(c);
    return texts;
}

void PressInList(Form1& form, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    form.List1->SetFocus();
    QTRY_VERIFY(form.List1->Widget()->hasFocus());
    QTest::keyClick(form.List1->Widget(), key, modifiers);
}

// Drags a local file onto the window at `at` and drops it there, through the
// platform's drag and drop as a file manager's drop arrives.
void DropFile(Form1& form, const QString& path, QPoint at)
{
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(path)});
    dropped.setText(path); // file managers offer the name as text too
    QWindowSystemInterface::handleDrag(form.windowHandle(), &dropped, at, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    QWindowSystemInterface::handleDrop(form.windowHandle(), &dropped, at, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
}

// The pop-up menu that `gesture` opens: its items, answered with `key` (an
// access key; Escape when none), or nothing when no menu opened.
QStringList MenuItems(const std::function<void()>& gesture, Qt::Key key = Qt::Key_Escape)
{
    QStringList items;
    const auto respond = [&](QMenu& menu) {
        for (const QAction* action : menu.actions())
            items << action->text();
        QTest::keyClick(&menu, key);
    };
    WhenPopupOpens(respond, gesture, /*settleMs=*/20); // a menu would have opened by then
    return items;
}

// The chart panel's menu at a point of the panel, answered with an access key.
void ChooseInChartMenu(Form1& form, Qt::Key key)
{
    const QStringList items = MenuItems([&] { QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(400, 250)); }, key);
    QCOMPARE(items.size(), 5);
}

// The next save dialog answered with `path`; the file it proposed is kept.
void AnswerSaveDialog(const QString& path, QString* proposed = nullptr)
{
    toolkit::AnswerNextFileDialog([path, proposed](QFileDialog& dialog) {
        if (proposed)
            *proposed = dialog.selectedFiles().value(0);
        return path;
    });
}

// "2026-12-25": proposed file names carry the day of the save.
QString Today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace

class Form1TransferTest : public QObject {
    Q_OBJECT

private slots:
    // A home of its own, with the pictures and documents folders a desktop has.
    void initTestCase() { UseHomeOfItsOwn(home_); }
    void import_data();
    void import();
    void droppedCp932Csv();
    void droppedFileThatCannotBeRead_data();
    void droppedFileThatCannotBeRead();
    void droppedMixedEncodingFile();
    void tenThousandLines();
    void longReadShowsProgressAndCancels();
    void readEndsOnlyOutsideTallyAndBoxes();
    void chartMenuOnlyOverThePanel();
    void chartPicture();
    void chartPictureThatCannotBeWritten();
    void exportOverAFileOnAFullDisk_data();
    void exportOverAFileOnAFullDisk();
    void chartOnTheClipboard();
    void historyAsCsv();

private:
    // The folder a save dialog proposes: the home's own here; on Windows
    // the user's known folder, which no environment variable moves.
    QString UsersFolder(QStandardPaths::StandardLocation location, const QString& name) const
    {
#ifdef Q_OS_WIN
        Q_UNUSED(name);
        return QStandardPaths::writableLocation(location);
#else
        Q_UNUSED(location);
        return QDir(home_.path()).filePath(name);
#endif
    }

    QTemporaryDir home_;
};

void Form1TransferTest::import_data()
{
    QTest::addColumn<QByteArray>("history"); // kvr.dat before
    QTest::addColumn<QString>("text");       // on the clipboard
    QTest::addColumn<int>("key");            // pressed in List1 with...
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");         // to the question; 0: a message, no question; -1: no box
    QTest::addColumn<QStringList>("prompt"); // what the box says, in parts
    QTest::addColumn<QStringList>("added");  // the records appended

    const int ctrl = int(Qt::ControlModifier);
    const int shift = int(Qt::ShiftModifier);
    const int yes = int(QMessageBox::Yes);
    const int no = int(QMessageBox::No);

    QTest::newRow("plain lines, Ctrl+V, Yes") << kThreeDraws << "41 5 17 9 38 23\n1,2,3,4,5,6\n"
                                              << int(Qt::Key_V) << ctrl << yes << QStringList{"2 回分"}
                                              << QStringList{"0004 05 09 17 23 38 41", "0005 01 02 03 04 05 06"};
    QTest::newRow("Shift+Insert, tabs and leading zeros")
        << kThreeDraws << "03\t07\t011\t19\t28\t43\r\n"
        << int(Qt::Key_Insert) << shift << yes << QStringList{"1 回分"} << QStringList{"0004 03 07 11 19 28 43"};
    QTest::newRow("into an empty history")
        << QByteArray() << "05 09 17 23 38 41\n"
        << int(Qt::Key_V) << ctrl << yes << QStringList{"1 回分"} << QStringList{"0001 05 09 17 23 38 41"};
    QTest::newRow("results CSV without a header, UTF-8")
        << kThreeDraws << "1235,2023-10-05,01,02,03,04,05,06,07,1\n1234,2023/10/02,05,09,17,23,38,41,12,0\n"
        << int(Qt::Key_V) << ctrl << yes << QStringList{"2 回分"}
        << QStringList{"0004 05 09 17 23 38 41", "0005 01 02 03 04 05 06"};
    QTest::newRow("mixed: refused lines named")
        << kThreeDraws << "番号,数字\n05 09 17 23 38 41\n1 2 3 4 5 44\n1 2 3 4 5 6 7\n1 1 2 3 4 5\n"
        << int(Qt::Key_V) << ctrl << yes
        << QStringList{"1 回分", "読み取れなかった行: 3 行", "3 行目: 1 2 3 4 5 44", "4 行目", "5 行目"}
        << QStringList{"0004 05 09 17 23 38 41"};
    QTest::newRow("No changes nothing") << kThreeDraws << "05 09 17 23 38 41\n"
                                        << int(Qt::Key_V) << ctrl << no << QStringList{"1 回分"} << QStringList{};
    QTest::newRow("no draw at all") << kThreeDraws << "hello\n1 2 3\n"
                                    << int(Qt::Key_V) << ctrl << 0
                                    << QStringList{"読み取れる行がありませんでした", "読み取れなかった行: 1 行",
                                                   "2 行目: 1 2 3"}
                                    << QStringList{};
    QTest::newRow("the same list again, as the list shows it")
        << kThreeDraws << "0001 05 09 17 23 38 41\n0002 01 05 12 19 22 30\n0003 02 07 11 20 33 40\n"
        << int(Qt::Key_V) << ctrl << 0 << QStringList{"3 回分", "すべて履歴にあります"} << QStringList{};
    QTest::newRow("the same list with one more: only the new one")
        << kThreeDraws << "05 09 17 23 38 41\n01 05 12 19 22 30\n02 07 11 20 33 40\n04 08 15 16 23 42\n"
        << int(Qt::Key_V) << ctrl << yes << QStringList{"1 回分"} << QStringList{"0004 04 08 15 16 23 42"};
    const QByteArray thirtyFive = HistoryBytes(35, 3);
    QTest::newRow("the history's last 10 draws and 5 new: the 5, the overlap said")
        << HistoryBytes(30, 3) << QString::fromLatin1(LinesOf(thirtyFive, 20, 15)) << int(Qt::Key_V) << ctrl << yes
        << QStringList{"5 回分", "履歴の最新 10 回分と同じ回: 10 回分（追加しません）"}
        << RecordsOf(LinesOf(thirtyFive, 30, 5), 31);
    const QString results = "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字\n"
                            "第5回,2023/10/09,04,08,15,16,23,42\n第4回,2023/10/05,01,02,03,04,05,06\n";
    QTest::newRow("a results file pasted twice: each draw once, the repeats said")
        << kThreeDraws << results + results << int(Qt::Key_V) << ctrl << yes
        << QStringList{"2 回分", "同じ回が重ねて書かれた行: 2 行（1 回分として数えます）", "5 行目, 6 行目"}
        << QStringList{"0004 01 02 03 04 05 06", "0005 04 08 15 16 23 42"};
    QTest::newRow("numbered with a gap: the missing draws named")
        << kThreeDraws << "1,2023/10/02,01,02,03,04,05,06\n4,2023/10/12,04,08,15,16,23,42\n"
        << int(Qt::Key_V) << ctrl << yes << QStringList{"2 回分", "抜けている回: 1 か所", "第2回〜第3回"}
        << QStringList{"0004 01 02 03 04 05 06", "0005 04 08 15 16 23 42"};
    QTest::newRow("a draw the history holds, not at its end: added, but said")
        << kThreeDraws << "01 05 12 19 22 30\n04 08 15 16 23 42\n"
        << int(Qt::Key_V) << ctrl << yes
        << QStringList{"2 回分", "同じ数字の組み合わせが履歴か前の行にある回: 1 回分（そのまま追加します）", "1 行目"}
        << QStringList{"0004 01 05 12 19 22 30", "0005 04 08 15 16 23 42"};
    QTest::newRow("Ctrl+C is no paste") << kThreeDraws << "05 09 17 23 38 41\n"
                                        << int(Qt::Key_C) << ctrl << -1 << QStringList{} << QStringList{};
    QTest::newRow("a plain V is no paste") << kThreeDraws << "05 09 17 23 38 41\n"
                                           << int(Qt::Key_V) << 0 << -1 << QStringList{} << QStringList{};
}

void Form1TransferTest::import()
{
    QFETCH(QByteArray, history);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(QStringList, prompt);
    QFETCH(QStringList, added);

    FormFixture fixture;
    if (!history.isEmpty())
        fixture.Write("kvr.dat", history);
    Form1& form = fixture.Start();
    const QStringList before = Items(form);
    const QString statusBefore = form.LabSta->Caption();
    QGuiApplication::clipboard()->setText(text);

    MessageBoxAnswer seen;
    // Answered even where no box may come, so that a paste that should not
    // happen fails the row instead of waiting for a user.
    AnswerNextMessageBox(answer == 0 ? QMessageBox::Ok : answer > 0 ? QMessageBox::StandardButton(answer) : QMessageBox::No,
                         &seen);
    PressInList(form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!form.Importing()); // read off the event loop, then asked
    toolkit::ForgetMsgBoxAnswers();

    QCOMPARE(seen.shown, answer >= 0 ? 1 : 0);
    if (answer > 0)
        QCOMPARE(seen.buttons, QStringList({QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));
    for (const QString& part : prompt)
        QVERIFY2(seen.text.contains(part), qPrintable(seen.text));
    QCOMPARE(Items(form), before + added);
    QCOMPARE(form.Modified(), !added.isEmpty());
    if (added.isEmpty()) {
        QCOMPARE(form.LabSta->Caption(), statusBefore);
        return;
    }
    // One recount over the new list; the newest draw selected.
    const QStringList after = Items(form);
    QCOMPARE(form.LabSta->Caption(),
             QStringLiteral(" %1件中、最新 %2件を集計").arg(after.size()).arg(std::min(15, int(after.size()))));
    QCOMPARE(ChartCounts(form), CountsOfLatest(after, 15));
    QCOMPARE(form.List1->ListIndex(), after.size() - 1);

    // Saved on closing, as a typed draw is.
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    QByteArray tail;
    for (const QString& record : added)
        tail += record.mid(5).toLatin1() + "\r\n";
    QCOMPARE(fixture.Read("kvr.dat"), history + tail);
}

// A downloaded results file dropped onto a number box: read as CP932, its
// rows added in ascending draw number, the box left as it was.
void Form1TransferTest::droppedCp932Csv()
{
    FormFixture fixture;
    const QString name = QStringLiteral("抽選 結果 (2001).csv"); // as a download may be named
    fixture.Write(name, kResultsCp932);
    Form1& form = fixture.Start();

    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Yes, &seen);
    const QPoint onABox = form.Text1[2]->Widget()->geometry().center();
    DropFile(form, fixture.PathOf(name), onABox);
    QTRY_COMPARE(seen.shown, 1);
    QVERIFY2(seen.text.contains(QStringLiteral("2 回分")), qPrintable(seen.text));
    QVERIFY(!seen.text.contains(QStringLiteral("読み取れなかった")));
    QCOMPARE(Items(form), QStringList({"0001 05 09 17 23 38 41", "0002 01 02 03 04 05 06"}));
    QCOMPARE(form.Text1[2]->Text(), QString());
    QVERIFY(form.Modified());

    // The same file again, now the whole history, adds nothing.
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    DropFile(form, fixture.PathOf(name), QPoint(400, 250));
    QTRY_COMPARE(seen.shown, 2);
    QVERIFY2(seen.text.contains(QStringLiteral("すべて履歴にあります")), qPrintable(seen.text));
    QCOMPARE(form.List1->ListCount(), 2);
}

void Form1TransferTest::droppedFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // a part of it
    QTest::newRow("a folder") << "folder"
                              << "";
    QTest::newRow("gone before it is read") << "gone.csv"
                                            << "";
    QTest::newRow("larger than any history") << "big.csv"
                                             << "大きすぎます";
    QTest::newRow("a picture") << "draws.png"
                               << "テキストファイルではありません";
    QTest::newRow("a spreadsheet") << "draws.xlsx"
                                   << "テキストファイルではありません";
#ifdef Q_OS_UNIX
    // Neither kills the window (all of /dev/zero read into memory) nor
    // blocks it (a pipe opened for reading waits for a writer).
    QTest::newRow("a device without end") << "/dev/zero"
                                          << "通常のファイルではありません";
    QTest::newRow("a pipe") << "pipe"
                            << "通常のファイルではありません";
#endif
}

// Said why, and nothing changed.
void Form1TransferTest::droppedFileThatCannotBeRead()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    QVERIFY(QDir(fixture.Folder()).mkdir("folder"));
    QFile big(fixture.PathOf("big.csv"));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(17 * 1024 * 1024));
    big.close();
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(fixture.PathOf("draws.png")));
    fixture.Write("draws.xlsx", QByteArray("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml");
#ifdef Q_OS_UNIX
    QVERIFY(mkfifo(QFile::encodeName(fixture.PathOf("pipe")).constData(), 0600) == 0);
#endif
    Form1& form = fixture.Start();
    AddDraw(form); // a typed draw, unsaved: it must survive the drop

    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    DropFile(form, QDir(fixture.Folder()).filePath(name), QPoint(400, 250));
    QTRY_COMPARE(seen.shown, 1);
    QVERIFY2(seen.text.contains(QStringLiteral("読み込めませんでした")), qPrintable(seen.text));
    const QString said = seen.text.section(QStringLiteral("理由: "), 1).trimmed();
    QVERIFY2(!said.isEmpty() && said.contains(reason), qPrintable(seen.text));
    QCOMPARE(form.List1->ListCount(), 4);
    QVERIFY(!form.Importing());
}

// A file whose lines come from two editors: a CP932 line and a UTF-8 line
// of full-width digits. Each line is decoded on its own: both draws are read.
void Form1TransferTest::droppedMixedEncodingFile()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    // "第4回,2023/10/05,04,08,15,16,23,42" in CP932, then "０１　０２　０３　０４　０５　０６" in UTF-8.
    fixture.Write("mixed.txt",
                  QByteArray::fromHex("91e63489f1") + ",2023/10/05,04,08,15,16,23,42\r\n"
                      + QString("０１　０２　０３　０４　０５　０６\r\n").toUtf8());
    Form1& form = fixture.Start();

    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Yes, &seen);
    DropFile(form, fixture.PathOf("mixed.txt"), QPoint(400, 250));
    QTRY_COMPARE(seen.shown, 1);
    QVERIFY2(seen.text.contains(QStringLiteral("2 回分")), qPrintable(seen.text));
    QVERIFY2(!seen.text.contains(QStringLiteral("読み取れなかった")), qPrintable(seen.text));
    QCOMPARE(Items(form).mid(3), QStringList({"0004 04 08 15 16 23 42", "0005 01 02 03 04 05 06"}));
}

// A whole downloaded history at once: read, added and recounted quickly.
void Form1TransferTest::tenThousandLines()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    const QByteArray lines = HistoryBytes(10000, 7);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(lines));
    form.Text2->SetText(QStringLiteral("9999"));

    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Yes, &seen);
    QElapsedTimer clock;
    clock.start();
    form.PasteDraws();
    QVERIFY(form.Importing()); // back in the event loop before the question
    QVERIFY(QTest::qWaitFor([&form] { return !form.Importing(); }, 10000)); // finer steps than QTRY's
    const qint64 ms = clock.elapsed();
    qInfo("10,000 lines read, added and tallied in %lld ms", ms);

    QVERIFY2(seen.text.contains(QStringLiteral("10000 回分")), qPrintable(seen.text));
    QCOMPARE(form.List1->ListCount(), 10000);
    QCOMPARE(QString::fromStdString(form.List1->List(9999)).left(6), QStringLiteral("10000 "));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 10000件中、最新 9999件を集計"));
    QCOMPARE(ChartCounts(form), CountsOfLatest(Items(form), 9999));
}

// A read that lasts: the window's event loop runs on, after half a second a
// progress dialog opens over the window, modal to it, showing how far the
// read got; キャンセル (here Esc) stops the read, and nothing is offered.
void Form1TransferTest::longReadShowsProgressAndCancels()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    std::atomic<bool> sawCancel{false};
    int finished = 0;
    QElapsedTimer clock;
    clock.start();
    toolkit::BackgroundWork work(
        &form, QStringLiteral("読み込んでいます..."),
        [&sawCancel](const toolkit::WorkProgress& progress) {
            progress.Report(0.25);
            while (!progress.Cancelled())
                QThread::msleep(1);
            sawCancel = true;
        },
        [&finished] { ++finished; });

    auto* dialog = form.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 5000);
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->labelText(), QStringLiteral("読み込んでいます..."));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Kivora"));
    auto* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
    auto* bar = dialog->findChild<QProgressBar*>();
    QVERIFY(bar);
    QTRY_COMPARE(bar->value(), 250);
    QVERIFY(work.Running());

    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!work.Running());
    QVERIFY(sawCancel);
    QCOMPARE(finished, 0);
    QVERIFY(!form.findChild<QProgressDialog*>());
}

// The end of a read waits while a tally holds the window's input back and
// while a message box is open; one dropped unfinished cancels its work.
void Form1TransferTest::readEndsOnlyOutsideTallyAndBoxes()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    int finished = 0;
    const auto quick = [](const toolkit::WorkProgress&) {};
    {
        form.SetEnabled(false); // as a tally's pump has it
        toolkit::BackgroundWork work(&form, QStringLiteral("読み込んでいます..."), quick, [&finished] { ++finished; });
        QTest::qWait(100);
        QCOMPARE(finished, 0);
        form.SetEnabled(true);
        QMessageBox box(&form);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTest::qWait(100);
        QCOMPARE(finished, 0);
        box.close();
        QTRY_COMPARE(finished, 1);
        QVERIFY(!work.Running());
    }
    std::atomic<bool> sawCancel{false};
    {
        toolkit::BackgroundWork work(
            &form, QStringLiteral("読み込んでいます..."),
            [&sawCancel](const toolkit::WorkProgress& progress) {
                while (!progress.Cancelled())
                    QThread::msleep(1);
                sawCancel = true;
            },
            [&finished] { ++finished; });
    }
    QVERIFY(sawCancel);
    QTest::qWait(50);
    QCOMPARE(finished, 1);
}

// The chart menu opens over the chart panel (status line included) and
// nowhere else; the history list keeps its own menu.
void Form1TransferTest::chartMenuOnlyOverThePanel()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    const QStringList chartMenu = {QStringLiteral("グラフを画像として保存(&S)..."),
                                   QStringLiteral("グラフをコピー(&C)"), QStringLiteral("履歴を CSV で保存(&E)..."),
                                   QStringLiteral("印刷(&P)..."), QStringLiteral("統計(&T)...")};

    QCOMPARE(MenuItems([&] { QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(400, 250)); }), chartMenu);
    QCOMPARE(MenuItems([&] { QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(600, 100)); }), chartMenu);
    QCOMPARE(MenuItems([&] { QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(400, 250)); }), QStringList());
    QCOMPARE(MenuItems([&] { QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(300, 70)); }), QStringList());

    QWidget* rows = form.List1->Widget()->viewport();
    const QPoint newest = form.List1->Widget()->visualRect(form.List1->Widget()->model()->index(2, 0)).center();
    QCOMPARE(MenuItems([&] { QTest::mouseClick(rows, Qt::RightButton, {}, newest); }),
             QStringList({QStringLiteral("削除(&D)")}));
    QCOMPARE(form.List1->ListCount(), 3);
}

void Form1TransferTest::chartPicture()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    const QString path = fixture.PathOf("chart.png");
    QString proposed;
    AnswerSaveDialog(path, &proposed);
    ChooseInChartMenu(form, Qt::Key_S);

    QCOMPARE(
        proposed,
        QDir(UsersFolder(QStandardPaths::PicturesLocation, "Pictures")).filePath("kivora-chart-" + Today() + ".png"));
    QImage picture(path);
    QVERIFY(!picture.isNull());
    const qreal ratio = form.devicePixelRatioF();
    QCOMPARE(picture.size(), QSize(qRound(700 * ratio), qRound(317 * ratio)));
    // In panel pixels: the status line dark grey, the panel's free space
    // white, column 4 (05, counted twice, the tallest) in the bar colour.
    auto at = [&](int x, int y) {
        return picture.pixelColor(qRound((x - 8) * ratio), qRound((y - 93) * ratio)).name();
    };
    QCOMPARE(at(600, 100), QStringLiteral("#404040"));
    QCOMPARE(at(700, 120), QStringLiteral("#ffffff"));
    QCOMPARE(at(16 * 4 + 21, 300), QStringLiteral("#8080ff"));
    QImage shown = form.ChartImage().convertToFormat(picture.format());
    shown.setDevicePixelRatio(1); // a PNG keeps the pixels, not the ratio
    QCOMPARE(picture, shown);
}

void Form1TransferTest::chartPictureThatCannotBeWritten()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    const QString path = fixture.PathOf("no such folder/chart.png");
    AnswerSaveDialog(path);
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    ChooseInChartMenu(form, Qt::Key_S);

    QCOMPARE(seen.shown, 1);
    QVERIFY2(seen.text.contains(QStringLiteral("保存できませんでした")), qPrintable(seen.text));
    const QString reason = seen.text.section(QStringLiteral("理由: "), 1);
    QVERIFY2(!reason.trimmed().isEmpty(), qPrintable(seen.text));
    QVERIFY(!QFile::exists(path));

    // Cancelled: nothing written, nothing said.
    AnswerSaveDialog(QString());
    ChooseInChartMenu(form, Qt::Key_S);
    QCOMPARE(seen.shown, 1);
}

void Form1TransferTest::exportOverAFileOnAFullDisk_data()
{
    QTest::addColumn<int>("key"); // the chart menu's access key
    QTest::addColumn<QString>("name");

    QTest::newRow("the chart as a picture") << int(Qt::Key_S) << "chart.png";
    QTest::newRow("the history as CSV") << int(Qt::Key_E) << "history.csv";
}

// The disk fills up while the new file is written over an earlier one: the
// earlier one stays as it was and the message says why.
void Form1TransferTest::exportOverAFileOnAFullDisk()
{
#ifdef KIVORA_HAS_FILE_SIZE_LIMIT
    QFETCH(int, key);
    QFETCH(QString, name);
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    const QByteArray earlier = "the picture or table saved last week";
    fixture.Write(name, earlier);
    AnswerSaveDialog(fixture.PathOf(name));
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    {
        FileSizeLimit full(16);
        QVERIFY(full.active());
        ChooseInChartMenu(form, Qt::Key(key));
    }
    QCOMPARE(seen.shown, 1);
    QVERIFY2(seen.text.contains(QStringLiteral("ディスクの空き容量が足りません")), qPrintable(seen.text));
    QCOMPARE(fixture.Read(name), earlier);
    QCOMPARE(QDir(fixture.Folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{name, "kvr.dat"}));
#else
    QSKIP("no per-process file size limit (setrlimit) on this system to fill the disk");
#endif
}

void Form1TransferTest::chartOnTheClipboard()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ChooseInChartMenu(form, Qt::Key_C);

    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    QVERIFY(held && held->hasImage());
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), form.ChartImage().size());
    QCOMPARE(image.pixelColor(600 - 8, 100 - 93).name(), QStringLiteral("#404040"));
}

void Form1TransferTest::historyAsCsv()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    const QString path = fixture.PathOf("history.csv");
    QString proposed;
    AnswerSaveDialog(path, &proposed);
    ChooseInChartMenu(form, Qt::Key_E);

    QCOMPARE(proposed,
             QDir(UsersFolder(QStandardPaths::DocumentsLocation, "Documents"))
                 .filePath("kivora-history-" + Today() + ".csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBF"
                        "番号,数字1,数字2,数字3,数字4,数字5,数字6\r\n"
                        "1,05,09,17,23,38,41\r\n"
                        "2,01,05,12,19,22,30\r\n"
                        "3,02,07,11,20,33,40\r\n"));
    QVERIFY(!form.Modified());

#ifdef Q_OS_WIN
    // A spreadsheet showing the file keeps Windows from replacing it: the
    // message names that cause and the file stays as it was.
    {
        const QByteArray before = fixture.Read("history.csv");
        HeldOpen spreadsheet(path);
        QVERIFY(spreadsheet.Held());
        AnswerSaveDialog(path);
        MessageBoxAnswer held;
        AnswerNextMessageBox(QMessageBox::Ok, &held);
        ChooseInChartMenu(form, Qt::Key_E);
        QCOMPARE(held.shown, 1);
        QVERIFY2(held.text.contains(QStringLiteral("ほかのプログラムがこのファイルを開いています")),
                 qPrintable(held.text));
        spreadsheet.Release();
        QCOMPARE(fixture.Read("history.csv"), before);
    }
#endif

    // A folder that cannot be written says why.
    AnswerSaveDialog(fixture.PathOf("no such folder/history.csv"));
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    ChooseInChartMenu(form, Qt::Key_E);
    QCOMPARE(seen.shown, 1);
    QVERIFY2(seen.text.contains(QStringLiteral("理由: ")), qPrintable(seen.text));

    // Cancelled: nothing written, nothing said (a box is answered all the
    // same, so that a save that goes on fails here instead of waiting).
    const QStringList files = QDir(fixture.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    AnswerSaveDialog(QString());
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    ChooseInChartMenu(form, Qt::Key_E);
    toolkit::ForgetMsgBoxAnswers();
    QVERIFY2(seen.shown == 1, qPrintable(seen.text));
    QCOMPARE(QDir(fixture.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
}

KIVORA_FORM_TEST_MAIN(Form1TransferTest)
#include "form1_transfer_test.moc"
