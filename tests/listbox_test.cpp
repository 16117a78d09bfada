// The list box as the window's history uses it (204 x 77 px, a flat border,
// 15 px rows, texts made on demand): the rows at points and their
// rectangles, the scroll range, keys, the wheel, removal and painting, on
// short lists and on a million rows.

#include "painted_area.h"
#include "ui/toolkit/controls.h"

#include <memory>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using kivora::testing::PaintedArea;
using kivora::toolkit::ListBox;

namespace {

constexpr int kMillion = 1000000;

std::string RowText(int row)
{
    return std::to_string(row + 1) + " 05 09 17 23 38 41";
}

// A list box made as the window makes its history, in a window of its own.
ListBox* MakeList(QWidget* window, int left, int rows, const int* offset = nullptr)
{
    auto* box = new ListBox(window);
    box->Move(left, 8, 204, 77);
    box->SetFlatBorder();
    box->SetRowHeight(15);
    box->SetItemSource([offset](int row) { return RowText(row + (offset ? *offset : 0)); });
    box->AddSourceItems(rows);
    box->SetListIndex(rows - 1); // as the window does at start: the newest shown
    return box;
}

struct Shown {
    explicit Shown(int rows) : box(MakeList(&window, 504, rows))
    {
        window.resize(716, 418);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QListView* View() const { return box->Widget(); }
    QScrollBar* Bar() const { return View()->verticalScrollBar(); }
    int Top() const { return Bar()->value(); }
    QRect RectOf(int row) const { return View()->visualRect(View()->model()->index(row, 0)); }
    int RowAt(QPoint point) const
    {
        const QModelIndex row = View()->indexAt(point);
        return row.isValid() ? row.row() : -1;
    }

    QWidget window;
    ListBox* box;
};

void Wheel(QWidget* widget, int notches)
{
    const QPointF at(50, 30);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// What the screen shows of a list's rows (not of its scroll bar).
QImage RowsOnScreen(QListView* view)
{
    return kivora::testing::OnScreen(view->viewport());
}

// Edits of the rows, as the window's history makes them.
enum class Edit {
    Return,           // a draw added, then selected and shown
    UndoReturn,       // the newest taken away, the one before it selected
    RemoveShownRow,   // the row second from the top of those shown taken away
    AppendOutOfSight, // a row added while the top of the list is shown
};

} // namespace

Q_DECLARE_METATYPE(Edit)

class ListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void scrollRange_data();
    void scrollRange();
    void rowsAndPoints_data();
    void rowsAndPoints();
    void keys_data();
    void keys();
    void wheel_data();
    void wheel();
    void removeRow_data();
    void removeRow();
    void paintedRowsFollowTheScroll();
    void editRepaintsWhatChanged_data();
    void editRepaintsWhatChanged();
    void placesHoldBeforeTheEventLoopRuns();
    void longRowShowsItsStart_data();
    void longRowShowsItsStart();
};

void ListBoxTest::scrollRange_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maximum");  // the top row at the end of the list
    QTest::addColumn<int>("pageStep"); // -1: none set
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QRect>("lastRow"); // with the newest selected and shown

    QTest::newRow("none") << 0 << 0 << -1 << false << QRect();
    QTest::newRow("one") << 1 << 0 << 2 << false << QRect(0, 0, 202, 15);
    QTest::newRow("five, the rows that fit") << 5 << 0 << 6 << false << QRect(0, 60, 202, 15);
    QTest::newRow("six") << 6 << 1 << 5 << true << QRect(0, 60, 188, 15);
    QTest::newRow("a million") << kMillion << kMillion - 5 << 5 << true << QRect(0, 60, 188, 15);
}

void ListBoxTest::scrollRange()
{
    QFETCH(int, rows);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(bool, barShown);
    QFETCH(QRect, lastRow);
    Shown list(rows);

    QCOMPARE(list.Bar()->minimum(), 0);
    QCOMPARE(list.Bar()->maximum(), maximum);
    if (pageStep >= 0)
        QCOMPARE(list.Bar()->pageStep(), pageStep);
    QCOMPARE(list.Bar()->isVisible(), barShown);
    QCOMPARE(list.Top(), maximum);
    QCOMPARE(list.box->ListIndex(), rows - 1);
    QCOMPARE(list.RectOf(rows - 1), lastRow);
}

void ListBoxTest::rowsAndPoints_data()
{
    QTest::addColumn<int>("top"); // the scroll bar's value
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("rowAtPoint");
    QTest::addColumn<int>("row");
    QTest::addColumn<QRect>("rect");

    const int end = kMillion - 5;
    QTest::newRow("top: first row") << 0 << QPoint(100, 0) << 0 << 0 << QRect(0, 0, 188, 15);
    QTest::newRow("top: last pixel shown") << 0 << QPoint(187, 74) << 4 << 4 << QRect(0, 60, 188, 15);
    QTest::newRow("top: just below the rows shown") << 0 << QPoint(100, 75) << 5 << 5 << QRect(0, 75, 188, 15);
    QTest::newRow("top: right of the rows") << 0 << QPoint(188, 37) << -1 << 2 << QRect(0, 30, 188, 15);
    QTest::newRow("middle: first pixel") << 500000 << QPoint(0, 0) << 500000 << 500000 << QRect(0, 0, 188, 15);
    QTest::newRow("middle: a row's last pixel") << 500000 << QPoint(0, 14) << 500000 << 500001 << QRect(0, 15, 188, 15);
    QTest::newRow("middle: the next row") << 500000 << QPoint(0, 15) << 500001 << 500004 << QRect(0, 60, 188, 15);
    QTest::newRow("middle: just above") << 500000 << QPoint(100, -1) << 499999 << 499999 << QRect(0, -15, 188, 15);
    QTest::newRow("end: last row") << end << QPoint(100, 74) << kMillion - 1 << kMillion - 1 << QRect(0, 60, 188, 15);
    QTest::newRow("end: below the last row") << end << QPoint(100, 75) << -1 << kMillion << QRect();
    QTest::newRow("end: first row far above") << end << QPoint(0, 0) << end << 0 << QRect(0, -15 * end, 188, 15);
}

void ListBoxTest::rowsAndPoints()
{
    QFETCH(int, top);
    QFETCH(QPoint, point);
    QFETCH(int, rowAtPoint);
    QFETCH(int, row);
    QFETCH(QRect, rect);
    Shown list(kMillion);

    list.Bar()->setValue(0); // from the end, so that every case scrolls
    list.Bar()->setValue(top);
    QCOMPARE(list.Top(), top);
    QCOMPARE(list.RowAt(point), rowAtPoint);
    QCOMPARE(list.RectOf(row), rect);
}

void ListBoxTest::keys_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("top");

    const int last = kMillion - 1;
    const int end = kMillion - 5;
    QTest::newRow("End") << kMillion << 0 << QList<int>{Qt::Key_End} << last << end;
    QTest::newRow("End at the end") << kMillion << last << QList<int>{Qt::Key_End} << last << end;
    QTest::newRow("PageDown at the end") << kMillion << last << QList<int>{Qt::Key_PageDown} << last << end;
    QTest::newRow("Down at the end") << kMillion << last << QList<int>{Qt::Key_Down} << last << end;
    QTest::newRow("PageUp from the end") << kMillion << last << QList<int>{Qt::Key_PageUp} << end << end;
    QTest::newRow("PageUp twice from the end")
        << kMillion << last << QList<int>{Qt::Key_PageUp, Qt::Key_PageUp} << end - 4 << end - 4;
    QTest::newRow("Up from the end") << kMillion << last << QList<int>{Qt::Key_Up} << last - 1 << end;
    QTest::newRow("Home from the end") << kMillion << last << QList<int>{Qt::Key_Home} << 0 << 0;
    QTest::newRow("PageDown from the top") << kMillion << 0 << QList<int>{Qt::Key_PageDown} << 4 << 0;
    QTest::newRow("PageDown twice from the top") << kMillion << 0 << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << 8 << 4;
    QTest::newRow("Down past the rows shown")
        << kMillion << 0 << QList<int>(5, Qt::Key_Down) << 5 << 1;
    QTest::newRow("PageUp at the top") << kMillion << 0 << QList<int>{Qt::Key_PageUp} << 0 << 0;
    QTest::newRow("Up at the top") << kMillion << 0 << QList<int>{Qt::Key_Up} << 0 << 0;
    QTest::newRow("six rows: PageDown twice") << 6 << 0 << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << 5 << 1;
    QTest::newRow("six rows: PageUp twice") << 6 << 5 << QList<int>{Qt::Key_PageUp, Qt::Key_PageUp} << 0 << 0;
    QTest::newRow("three rows: PageDown") << 3 << 0 << QList<int>{Qt::Key_PageDown} << 2 << 0;
    QTest::newRow("three rows: PageUp") << 3 << 2 << QList<int>{Qt::Key_PageUp} << 0 << 0;
}

void ListBoxTest::keys()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(QList<int>, keys);
    QFETCH(int, current);
    QFETCH(int, top);
    Shown list(rows);

    list.box->SetListIndex(selected);
    for (int key : keys)
        QTest::keyClick(list.View(), Qt::Key(key));
    QCOMPARE(list.View()->currentIndex().row(), current);
    QCOMPARE(list.box->ListIndex(), current);
    QCOMPARE(list.Top(), top);
}

void ListBoxTest::wheel_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("notches"); // negative: towards the end
    QTest::addColumn<int>("after");

    QTest::newRow("down a notch: three rows") << 0 << -1 << 3;
    QTest::newRow("up at the top") << 0 << 1 << 0;
    QTest::newRow("up a notch") << 500000 << 1 << 499997;
    QTest::newRow("three notches: a page at most") << 5 << -3 << 10;
    QTest::newRow("down at the end") << kMillion - 5 << -1 << kMillion - 5;
}

void ListBoxTest::wheel()
{
    QFETCH(int, top);
    QFETCH(int, notches);
    QFETCH(int, after);
    Shown list(kMillion);

    list.Bar()->setValue(top);
    Wheel(list.View()->viewport(), notches);
    QCOMPARE(list.Top(), after);
    QCOMPARE(list.box->ListIndex(), kMillion - 1); // the wheel selects nothing
    QCOMPARE(list.RowAt(QPoint(100, 0)), after);
}

void ListBoxTest::removeRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("removed"); // selected, and shown as at start
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QRect>("lastRow");

    QTest::newRow("a million: the last row") << kMillion << kMillion - 1 << kMillion - 6 << kMillion - 2
                                             << QRect(0, 60, 188, 15);
    QTest::newRow("a million: the top row") << kMillion << kMillion - 5 << kMillion - 6 << kMillion - 5
                                            << QRect(0, 60, 188, 15);
    QTest::newRow("six: the bar goes") << 6 << 5 << 0 << 4 << QRect(0, 60, 202, 15);
    QTest::newRow("the only row, the top row") << 1 << 0 << 0 << -1 << QRect();
}

void ListBoxTest::removeRow()
{
    QFETCH(int, rows);
    QFETCH(int, removed);
    QFETCH(int, maximum);
    QFETCH(int, selectedAfter);
    QFETCH(QRect, lastRow);
    Shown list(rows);

    list.box->SetListIndex(removed);
    list.box->RemoveItem(removed);
    QCOMPARE(list.box->ListCount(), rows - 1);
    QCOMPARE(list.box->ListIndex(), selectedAfter);
    QTRY_COMPARE(list.Bar()->maximum(), maximum);
    QCOMPARE(list.Top(), maximum);
    QCOMPARE(list.RectOf(rows - 2), lastRow);
    QCOMPARE(list.RowAt(QPoint(100, 74)), rows - 2);
    QCOMPARE(list.RowAt(QPoint(100, 0)), rows > 1 ? maximum : -1);
}

void ListBoxTest::paintedRowsFollowTheScroll()
{
    // A million rows scrolled by the wheel (two notches are five rows, a page;
    // the wheel moves the pixels already
    // shown and paints only the rows uncovered) beside a short list of the
    // same texts at its top, painted whole: the screen must show the same.
    int offset = 0;
    QWidget window;
    window.resize(716, 418);
    ListBox* reference = MakeList(&window, 8, 6, &offset);
    ListBox* box = MakeList(&window, 504, kMillion);
    for (ListBox* list : {reference, box})
        list->SetTabStop(false); // no focus mark on either
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    box->SetListIndex(500002); // scrolls it to the top
    QCOMPARE(box->Widget()->verticalScrollBar()->value(), 500002);
    for (const auto& [notches, top] : {std::pair{1, 499999}, std::pair{-2, 500004}, std::pair{1, 500001}}) {
        Wheel(box->Widget()->viewport(), notches);
        QCOMPARE(box->Widget()->verticalScrollBar()->value(), top);
        offset = top;
        reference->SetListIndex(500002 - top); // none when it is not among the rows shown
        reference->Widget()->verticalScrollBar()->setValue(0);
        reference->Widget()->viewport()->update();
        QTRY_COMPARE(RowsOnScreen(box->Widget()), RowsOnScreen(reference->Widget()));
    }
}

void ListBoxTest::editRepaintsWhatChanged_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QRegion>("painted"); // of the rows' area, 188 x 75 with the bar
    QTest::addColumn<bool>("barPainted");

    const QRect row(0, 0, 188, 15);
    QTest::newRow("Return: the pixels scroll; the new row and the one deselected")
        << 9999 << Edit::Return << QRegion(row.translated(0, 45).united(row.translated(0, 60))) << false;
    QTest::newRow("its undo: scrolled back; the row uncovered and the one selected")
        << 10000 << Edit::UndoReturn << (QRegion(row) + row.translated(0, 60)) << false;
    QTest::newRow("a row shown taken away: the rows below it, and the one uncovered")
        << 9999 << Edit::RemoveShownRow << (QRegion(row) + QRect(0, 30, 188, 45)) << false;
    QTest::newRow("a row added out of sight: nothing") << 9999 << Edit::AppendOutOfSight << QRegion() << false;
    QTest::newRow("seven rows, one more: the handle shrinks")
        << 7 << Edit::Return << QRegion(row.translated(0, 45).united(row.translated(0, 60))) << true;
    QTest::newRow("the first row: itself") << 0 << Edit::Return << QRegion(0, 0, 202, 15) << false;
    QTest::newRow("five rows that fit, one more: the bar comes, all of it")
        << 5 << Edit::Return << QRegion(0, 0, 188, 75) << true;
    QTest::newRow("six rows, the newest taken away: the bar goes, all of it")
        << 6 << Edit::UndoReturn << QRegion(0, 0, 202, 75) << false;
}

// An edit repaints only the rows whose pixels it changed (a scroll moves
// the rest), and the scroll bar only when its handle moved; the list then
// shows what a repaint of all of it shows.
void ListBoxTest::editRepaintsWhatChanged()
{
    QFETCH(int, rows);
    QFETCH(Edit, edit);
    QFETCH(QRegion, painted);
    QFETCH(bool, barPainted);
    Shown list(rows);
    if (edit == Edit::AppendOutOfSight)
        list.Bar()->setValue(0);
    QTest::qWait(20); // nothing left to paint
    PaintedArea area(list.View()->viewport());
    PaintedArea barArea(list.Bar());

    const int count = list.box->ListCount();
    switch (edit) {
    case Edit::Return:
        list.box->AddSourceItems(1);
        list.box->SetListIndex(count);
        break;
    case Edit::UndoReturn:
        list.box->RemoveItem(count - 1);
        list.box->SetListIndex(count - 2);
        break;
    case Edit::RemoveShownRow: list.box->RemoveItem(list.Top() + 1); break;
    case Edit::AppendOutOfSight: list.box->AddSourceItems(1); break;
    }
    QTest::qWait(20);
    QCOMPARE(area.region, painted);
    QCOMPARE(!barArea.region.isEmpty(), barPainted);

    const QImage shown = RowsOnScreen(list.View());
    const QImage barShown = kivora::testing::OnScreen(list.Bar());
    area.Clear();
    barArea.Clear();
    list.View()->viewport()->update();
    list.Bar()->update();
    QTRY_COMPARE(area.region, QRegion(list.View()->viewport()->rect()));
    QCOMPARE(RowsOnScreen(list.View()), shown);
    if (list.Bar()->isVisible()) {
        QTRY_COMPARE(barArea.region, QRegion(list.Bar()->rect()));
        QCOMPARE(kivora::testing::OnScreen(list.Bar()), barShown);
    }
}

void ListBoxTest::placesHoldBeforeTheEventLoopRuns()
{
    // As the window loads its history: rows added and the newest selected,
    // the window not shown yet and no event handled in between. The scroll
    // bar that the rows call for must already take its width from the rows.
    QWidget window;
    ListBox* box = MakeList(&window, 504, 6);
    QListView* view = box->Widget();
    QCOMPARE(view->verticalScrollBar()->value(), 1);
    QCOMPARE(view->visualRect(view->model()->index(5, 0)), QRect(0, 60, 188, 15));

    // Five rows fit: the bar goes and the rows widen, once a place is asked for.
    box->RemoveItem(5);
    QCOMPARE(view->visualRect(view->model()->index(4, 0)), QRect(0, 60, 202, 15));
    QCOMPARE(view->verticalScrollBar()->value(), 0);
}

void ListBoxTest::longRowShowsItsStart_data()
{
    QTest::addColumn<int>("length");

    QTest::newRow("a screen's width") << 1000;
    QTest::newRow("16 MiB")           << 16 * 1024 * 1024;
    QTest::newRow("200 MiB")          << 200 * 1024 * 1024;
}

// A history line far longer than its row (a hand-edited or damaged file) is
// drawn as its start, selected or not, exactly as a row of that start alone.
void ListBoxTest::longRowShowsItsStart()
{
    QFETCH(int, length);
    std::string line(std::size_t(length), '7');
    line.replace(0, 17, "05 09 17 23 38 41");
    QWidget window;
    window.resize(716, 418);
    ListBox* reference = MakeList(&window, 8, 0);
    ListBox* box = MakeList(&window, 504, 0);
    for (ListBox* list : {reference, box}) {
        list->SetTabStop(false); // no focus mark on either
        list->AddItem("0001 05 09 17 23 38 41");
    }
    reference->AddItem(line.substr(0, 200));
    box->AddItem(std::move(line));
    for (ListBox* list : {reference, box})
        list->SetListIndex(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(RowsOnScreen(box->Widget()), RowsOnScreen(reference->Widget()));
    box->SetListIndex(0); // and not selected
    reference->SetListIndex(0);
    QTRY_COMPARE(RowsOnScreen(box->Widget()), RowsOnScreen(reference->Widget()));
}

QTEST_MAIN(ListBoxTest)
#include "listbox_test.moc"
