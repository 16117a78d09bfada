#pragma once
// A list view of rows of one height, top to bottom, scrolled a row at a
// time, the horizontal scroll bar off and no row hidden. A row's rectangle,
// the row at a point, the scroll range and the rows to paint all follow from
// the row height, the row count and the scroll position, so nothing is kept
// or visited per row: QListView lays out every row (a position and a scroll
// step each, and a hidden-row look-up) whenever the rows change, which a
// list of a million rows pays for at every start.
//
// It stays a QListView, so that Qt's accessibility serves it as a list and
// callers that expect a QListView keep working. Every virtual that QListView
// answers from its layout is answered here instead, the way QListView
// answers it for such a list, and that layout never runs: where QListView's
// own implementation would read that layout, the parent's is called past it
// on purpose (marked for clang-tidy's bugprone-parent-virtual-call).

#include <QBasicTimer>
#include <QListView>
#include <QPersistentModelIndex>

namespace kivora::toolkit {

class FixedRowView : public QListView {
public:
    explicit FixedRowView(QWidget* parent);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The rows first..last, none when last < first.
    struct Rows {
        int first = 0;
        int last = -1;
        bool Empty() const { return last < first; }
    };

    int RowCount() const;
    QModelIndex Index(int row) const;
    // The delegate's height of the last row, as QListView takes it for
    // uniform rows; sampled once a layout.
    int RowHeight() const;
    // A row's rectangle in contents coordinates (the viewport's at scroll 0).
    QRect RowRect(int row) const;
    // The rows that QListView's layout finds for an area in contents
    // coordinates, its edge cases included: the row an edge falls in, and the
    // last row for an area that starts just below it.
    Rows RowsMeeting(const QRect& area) const;
    bool Enabled(int row) const;
    void LayOutNow() const;
    // Rows were added or taken away at `row`. Once the change is done, the
    // rows shown from there on are repainted and the scroll range follows;
    // nothing else is laid out or repainted.
    void RowsChangedAt(int row);
    void CatchUpWithRows();
    mutable int rowHeight_ = 0; // 0: not sampled since the last layout
    Rows changed_;              // rows added or taken away since the scroll range was set
    QBasicTimer rowsTimer_;     // catches up once the events waiting are handled
    QPersistentModelIndex hover_;
};

} // namespace kivora::toolkit
