// The statistics window: opened from the chart menu and with Ctrl+T, its
// table sorted by value in every column, its counts those of the chart, the
// ticket check, the CSV, the plain sentence and the accessible names.

#include "form_fixture.h"
#include "ui/statistics_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The window is looked up by object name among the form's descendants, so null means it has not
// been opened or has already been deleted.
StatisticsWindow* OpenWindow(Form1& form)
{
    return form.findChild<StatisticsWindow*>(QStringLiteral("Statistics"));
}

// Returns null unless the window is visible as soon as the key click returns; nothing is polled
// here, so opening by key has to finish within the key event.
StatisticsWindow* OpenWithKey(Form1& form)
{
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    StatisticsWindow* window = OpenWindow(form);
    return window && window->isVisible() ? window : nullptr;
}

// The window started on `history`, the statistics opened with the key.
StatisticsWindow* StartAndOpen(FormFixture& fixture, const QByteArray& history)
{
    // Written before Start(), so the form finds this history when it starts.
    fixture.Write("kvr.dat", history);
    return OpenWithKey(fixture.Start());
}

// The column as shown, top to bottom.
QStringList ColumnTexts(const QTableView& table, int column)
{
    // Read through the view's own model, so row 0 is the top row in the current sort order; the
    // sorting tests depend on that.
    QStringList texts;
    for (int row = 0; row < table.model()->rowCount(); ++row)
        texts << table.model()->index(row, column).data().toString();
    return texts;
}

} // namespace

// Each test that needs a window builds its own FormFixture, so no history or open window carries
// over. A slot ending in _data supplies the rows for the slot of the same name, which then runs
// once per row.
class Form1StatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheMenuAndTheKey()
    {
        FormFixture fixture;
        fixture.Write("kvr.dat", kThreeDraws);
        Form1& form = fixture.Start();
        QVERIFY(!OpenWindow(form)); // nothing until asked for
        QVERIFY(WhenPopupOpens(
            [](QMenu& menu) {
                QCOMPARE(menu.actions().value(4)->text(), QStringLiteral("統計(&T)..."));
                QTest::keyClick(&menu, Qt::Key_T);
            },
            [&] { QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(400, 250)); }));
        // Polled, since the window need not be up at the moment the menu closes.
        QTRY_VERIFY(OpenWindow(form) && OpenWindow(form)->isVisible());
        OpenWindow(form)->close();
        // findChild still finds a window that is closed but not yet deleted, so the poll gives the
        // event loop time to delete it.
        QTRY_VERIFY(!OpenWindow(form)); // closed is gone
        StatisticsWindow* window = OpenWithKey(form);
        QVERIFY(window);
        QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(form.findChildren<StatisticsWindow*>().size(), 1); // brought forward, not opened twice
        // Esc closes it; opened again it counts the draws added meanwhile.
        QTest::keyClick(window, Qt::Key_Escape);
        // The old pointer is dead from here on; the window is fetched anew below.
        QTRY_VERIFY(!OpenWindow(form));
        AddDraw(form);
        window = OpenWithKey(form);
        QVERIFY(window);
        auto* table = window->findChild<QTableView*>(QStringLiteral("Numbers"));
        // ChartCounts lists the counts from 1 to 43, so this also needs a freshly opened table to
        // be in number order.
        QCOMPARE(ColumnTexts(*table, 1), ChartCounts(form));
    }

    // With N = 15 and 40 draws: the window's counts are the chart's, for the
    // window's N, and follow a change of the history.
    void countsAreTheCharts()
    {
        FormFixture fixture;
        // More draws than the 15 counted, so a window that counted the whole history would not
        // match the chart.
        fixture.Write("kvr.dat", HistoryBytes(40, 3));
        Form1& form = fixture.Start();
        StatisticsWindow* window = OpenWithKey(form);
        QVERIFY(window);
        auto* table = window->findChild<QTableView*>(QStringLiteral("Numbers"));
        auto* count = window->findChild<QSpinBox*>(QStringLiteral("Count"));
        QCOMPARE(count->value(), 15);
        QCOMPARE(ColumnTexts(*table, 1), ChartCounts(form));
        AddDraw(form);
        // The window stays open and nothing is polled: its table must be up to date when AddDraw
        // returns. The new draw also pushes the oldest of the 15 out of the count.
        QCOMPARE(ColumnTexts(*table, 1), ChartCounts(form));
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier); // undo: the list box has the focus
        QCOMPARE(ColumnTexts(*table, 1), ChartCounts(form));
        // Raises only the chart's N. Every draw adds 6 to the counts, so the chart's now total 240
        // and the window's 15 draws still 90; the two lists cannot be equal by chance.
        form.Text2->SetText(QStringLiteral("40"));
        QVERIFY(ColumnTexts(*table, 1) != ChartCounts(form)); // its own N
        count->setValue(40);
        QCOMPARE(ColumnTexts(*table, 1), ChartCounts(form));
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("Summary"))->text().contains(QStringLiteral("抽選 40 回")));
    }

    // Every column sorts by its value: counts of one and two digits, signed
    // differences, "未出現" after every number of draws.
    void sortsEveryColumnByValue()
    {
        FormFixture fixture;
        // The fixed last draw makes 01 to 06 the newest numbers, seen 0 draws ago.
        fixture.Write("kvr.dat", HistoryBytes(120, 5) + "01 02 03 04 05 06\r\n");
        Form1& form = fixture.Start();
        // Set before the window opens, because an open window keeps its own N.
        form.Text2->SetText(QStringLiteral("100"));
        StatisticsWindow* window = OpenWithKey(form);
        QVERIFY(window);
        auto* table = window->findChild<QTableView*>(QStringLiteral("Numbers"));
        // Turns a shown text back into a number, a leading + included. Text that is no number
        // becomes 1e300, so it must come last in ascending order and first in descending.
        const auto value = [](const QString& text) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            return ok ? v : 1e300; // 未出現, -
        };
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                table->sortByColumn(column, order);
                const QStringList texts = ColumnTexts(*table, column);
                // Sorting must not drop or repeat a number: 43 rows in every order.
                QCOMPARE(texts.size(), 43);
                for (int row = 1; row < texts.size(); ++row) {
                    // UserRole holds the value behind the text. It is checked first, then the
                    // shown text, so a sort value that disagrees with what the user reads fails
                    // too. Equal neighbours are allowed, as counts repeat and rounded texts can
                    // tie.
                    const double before = table->model()->index(row - 1, column).data(Qt::UserRole).toDouble();
                    const double after = table->model()->index(row, column).data(Qt::UserRole).toDouble();
                    QVERIFY2(order == Qt::AscendingOrder ? before <= after : before >= after,
                             qPrintable(QStringLiteral("column %1 row %2").arg(column).arg(row)));
                    if (column != 8) // the mark's text is 熱, 冷 or empty
                        QVERIFY(order == Qt::AscendingOrder ? value(texts[row - 1]) <= value(texts[row])
                                                            : value(texts[row - 1]) >= value(texts[row]));
                }
            }
        }
        table->sortByColumn(1, Qt::DescendingOrder);
        // 100 draws hold 600 numbers, 13.95 for each of the 43, so the highest count is at least
        // 14. Sorted as text, a 9 would stand above it.
        QVERIFY(ColumnTexts(*table, 1).front().toInt() >= 10); // two digits before one: not text order
        // The CSV is the table as sorted.
        const QList<QStringList> rows = window->TableRows();
        // A header row and 43 numbers, so rows[1] is the top row of the table.
        QCOMPARE(rows.size(), 44);
        QCOMPARE(rows[1][1], ColumnTexts(*table, 1).front());
    }

    void savesTheTableAsCsv()
    {
        FormFixture fixture;
        StatisticsWindow* window = StartAndOpen(fixture, kThreeDraws);
        QVERIFY(window);
        const QString path = fixture.PathOf("statistics.csv");
        // Queued before the click, because the click opens the dialog and returns only after the
        // file is written, which is read straight away below.
        toolkit::AnswerNextFileDialog([path](QFileDialog&) { return path; });
        window->findChild<QAbstractButton*>(QStringLiteral("SaveCsv"))->click();
        const QByteArray csv = fixture.Read("statistics.csv");
        // The file starts with the UTF-8 byte order mark, by which spreadsheets recognise the
        // encoding. A hex escape swallows any hex digits after it, so the first column name must
        // not begin with one.
        QVERIFY(
            csv.startsWith("\xEF\xBB\xBF数字,回数,割合 (%),期待値,差,最後の出現から,最長の間隔,平均の間隔,傾向\r\n"));
        // The header and 43 rows, the last one ended by a line break too.
        QCOMPARE(csv.count("\r\n"), 44);
        // 07 is in the newest of three draws only: count 1, seen 0 draws ago.
        QVERIFY(csv.contains("\r\n07,1,33.3,0.42,+0.58,0,-,-,"));
        // A number never drawn: expected 6 * 3 / 43 = 0.42, so the difference is -0.42. The mark
        // is empty, which leaves the comma at the end of the line.
        QVERIFY(csv.contains("\r\n43,0,0.0,0.42,-0.42,未出現,-,-,\r\n"));
        // Copied, the same table tab-separated, as spreadsheets paste cells.
        window->findChild<QAbstractButton*>(QStringLiteral("Copy"))->click();
        const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), 44);
        // Index 7 is number 07, because the header takes index 0 and the table is still in number
        // order. The closing tab comes before the empty mark.
        QCOMPARE(copied[7], QStringLiteral("07\t1\t33.3\t0.42\t+0.58\t0\t-\t-\t"));
    }

    void checksMyNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // A draw counts only under its exact number of matches: the one with all six is not
        // counted again under five or three. The second draw shares just 05, the third nothing.
        QTest::newRow("the first draw") << "05 09 17 23 38 41"
                                        << QStringList{"6 個一致: 1 回\n  0001番", "5 個一致: 0 回", "3 個一致: 0 回"};
        // 5, 9 and 17 are in the first draw, 5, 12 and 19 in the second, and only 40 in the third,
        // so two draws have three matches.
        QTest::newRow("three of two draws, commas")
            << "5,12,19,9,17,40" << QStringList{"6 個一致: 0 回", "3 個一致: 2 回\n  0001番, 0002番"};
        // This row and the next two are refused with the same request for six different numbers:
        // only five are distinct here, 44 is above 43, and the last row is one short.
        QTest::newRow("a repeated number") << "05 05 17 23 38 41" << QStringList{"異なる 6 つの数字"};
        QTest::newRow("44") << "05 09 17 23 38 44" << QStringList{"異なる 6 つの数字"};
        QTest::newRow("five numbers") << "05 09 17 23 38" << QStringList{"異なる 6 つの数字"};
    }
    void checksMyNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        FormFixture fixture;
        StatisticsWindow* window = StartAndOpen(fixture, kThreeDraws);
        QVERIFY(window);
        auto* ticket = window->findChild<QLineEdit*>(QStringLiteral("Ticket"));
        ticket->setText(typed);
        // The answer is read right after Return, so the check has to finish within the key event.
        QTest::keyClick(ticket, Qt::Key_Return);
        const QString shown = window->findChild<QPlainTextEdit*>(QStringLiteral("Matches"))->toPlainText();
        for (const QString& part : expected)
            QVERIFY2(shown.contains(part), qPrintable(shown));
    }

    void verdict_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("p");
        QTest::addColumn<QString>("expected");
        const QString chance = QStringLiteral(
            "\nどの数字も毎回同じ確率 (6/43) で選ばれます。過去の結果は次の抽選の確率を変えません。");
        QTest::newRow("ordinary") << 100 << 0.43
                                  << QStringLiteral("この程度の偏りは偶然でもよく起こります (p = 0.43)。") + chance;
        // The limit itself still counts as ordinary; the other wording needs a p below 0.05.
        QTest::newRow("at 5 %") << 100 << 0.05
                                << QStringLiteral("この程度の偏りは偶然でもよく起こります (p = 0.05)。") + chance;
        QTest::newRow("unusual") << 100 << 0.012
                                 << QStringLiteral("この偏りは偶然ではあまり起こらない大きさです (p = 0.01)。")
                + chance;
        // Two decimals would show this p as 0.00, so small values keep their significant digits,
        // while 0.012 above is shown as 0.01.
        QTest::newRow("very small p") << 100 << 0.00034
                                      << QStringLiteral("この偏りは偶然ではあまり起こらない大きさです (p = 0.00034)。")
                + chance;
        // 20 draws give 2.79 expected appearances per number, against 13.95 for the 100 above,
        // which get no such note.
        QTest::newRow("few draws: a rough guide")
            << 20 << 0.43
            << QStringLiteral("この程度の偏りは偶然でもよく起こります (p = 0.43)。集計した回数が少ないので、目安です。")
                + chance;
        // With no draws the p-value is ignored and the sentence about equal chances is left out.
        QTest::newRow("nothing counted") << 0 << 1.0
                                         << QStringLiteral(
                                                "集計する抽選がありません。集計回数を 1 以上にしてください。");
    }
    void verdict()
    {
        QFETCH(int, n);
        QFETCH(double, p);
        QFETCH(QString, expected);
        // ChanceVerdict is called on a hand-filled Statistics, without a form, so p can be set
        // exactly at and around the limits.
        Statistics stats;
        stats.n = n;
        // 6.0 keeps the division in floating point; with integers, 20 draws would give 2 instead
        // of 2.79.
        stats.numbers[0].expected = 6.0 * n / 43.0;
        stats.pValue = p;
        QCOMPARE(ChanceVerdict(stats), expected);
    }

    void japaneseAccessibleNames()
    {
        FormFixture fixture;
        StatisticsWindow* window = StartAndOpen(fixture, kThreeDraws);
        QVERIFY(window);
        QCOMPARE(window->accessibleName(), QStringLiteral("統計"));
        QList<QWidget*> controls;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Picks the widgets a user operates. The line edit inside a spin box is left out,
            // since the spin box carries the name; whatever cannot take the focus is dropped
            // below.
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
                || qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
                || qobject_cast<QTabWidget*>(widget)
                || (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget->parent()));
            if (control && widget->focusPolicy() != Qt::NoFocus && !qobject_cast<QTabBar*>(widget))
                controls << widget;
        }
        // Without this floor, a filter that matched nothing would let the loop below pass
        // unchecked.
        QVERIFY(controls.size() >= 10);
        for (QWidget* control : controls) {
            const QString name = control->accessibleName();
            // Kana and kanji lie from U+3000 up. One such character is enough, so a name may also
            // contain Latin text such as CSV; an empty name fails.
            const bool japanese = std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x3000; });
            QVERIFY2(japanese, qPrintable(control->objectName() + QStringLiteral(" ") + name));
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included here
// for the slots to be found and the program to link.
KIVORA_FORM_TEST_MAIN(Form1StatisticsTest)
#include "form1_statistics_test.moc"
