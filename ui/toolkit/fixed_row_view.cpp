#include "ui/toolkit/fixed_row_view.h"

#include <algorithm>
#include <optional>

#include <QAccessible>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QTimerEvent>
#include <QVarLengthArray>

namespace kivora::toolkit {

namespace {

// A scroll bar that repaints when a change of its range or value changes
// what it shows, not at every change: a row added to a long list and
// scrolled to leaves its handle at the bottom, pixel for pixel. What it
// shows is taken as the styles draw it: the handle's place and the two ends
// reached. The look is compared once the changes of one edit are done
// (a posted call, handled before the window's repaint), as the range and
// the value change one after the other and pass through other looks.
class RowScrollBar : public QScrollBar {
public:
    RowScrollBar() : QScrollBar(Qt::Vertical) {}

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange || !painted_) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (checkPosted_)
            return;
        checkPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                checkPosted_ = false;
                if (!painted_ || Look() != *painted_)
                    update();
            },
            Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* event) override
    {
        // Part of the bar painted in a new look: the rest follows.
        const Shown now = Look();
        if (painted_ != now && !(QRegion(rect()) - event->region()).isEmpty())
            update();
        painted_ = now;
        QScrollBar::paintEvent(event);
    }

private:
    struct Shown {
        QRect rect;
        QRect handle;
        QStyle::State state;
        Qt::LayoutDirection direction;
        bool upsideDown;
        bool atMinimum;
        bool atMaximum;
        bool noRange;
        bool operator==(const Shown&) const = default;
    };
    Shown Look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        return {option.rect,
                handle,
                option.state,
                option.direction,
                option.upsideDown,
                option.sliderValue == option.minimum,
                option.sliderValue == option.maximum,
                option.minimum == option.maximum};
    }

    std::optional<Shown> painted_; // none before the first paint
    bool checkPosted_ = false;
};

} // namespace

FixedRowView::FixedRowView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new RowScrollBar);
}

int FixedRowView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex FixedRowView::Index(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

int FixedRowView::RowHeight() const
{
    if (rowHeight_ <= 0 && RowCount() > 0) {
        const QModelIndex last = Index(RowCount() - 1);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QAbstractItemDelegate* delegate = itemDelegateForIndex(last);
        rowHeight_ = delegate ? delegate->sizeHint(option, last).height() : 0;
    }
    return std::max(rowHeight_, 1);
}

QRect FixedRowView::RowRect(int row) const
{
    const int height = RowHeight();
    return QRect(0, row * height, viewport()->width(), height);
}

FixedRowView::Rows FixedRowView::RowsMeeting(const QRect& area) const
{
    const int count = RowCount();
    const int height = RowHeight();
    if (count == 0 || area.right() < 0 || area.bottom() < 0 || area.top() > qint64(count) * height)
        return {};
    return {std::min(std::max(area.top(), 0) / height, count - 1), std::min(area.bottom() / height, count - 1)};
}

bool FixedRowView::Enabled(int row) const
{
    return model()->flags(Index(row)).testFlag(Qt::ItemIsEnabled);
}

void FixedRowView::LayOutNow() const
{
    // Where QListView brings its layout up to date first: the scroll range
    // must be that of the present rows before anything scrolls.
    auto* self = const_cast<FixedRowView*>(this);
    self->executeDelayedItemsLayout();
    self->CatchUpWithRows();
}

void FixedRowView::RowsChangedAt(int row)
{
    // The rows from `row` to the last move by the rows added or taken away
    // (the count is the longer one here: after rows are added, before they
    // are taken away); those above keep their pixels.
    if (changed_.Empty()) {
        changed_ = {row, RowCount() - 1};
        rowsTimer_.start(0, this);
    } else {
        changed_ = {std::min(changed_.first, row), std::max(changed_.last, RowCount() - 1)};
    }
}

void FixedRowView::CatchUpWithRows()
{
    // Not while rows are being taken away: the count is still the old one
    // (QAbstractItemView holds its own layout back then too).
    if (changed_.Empty() || state() == CollapsingState)
        return;
    // The rows changed, where their pixels are now; the scroll that the new
    // range may make moves this area with the pixels.
    const qint64 height = RowHeight();
    const QRect shown = viewport()->rect();
    const qint64 top = std::max<qint64>(changed_.first * height - verticalOffset(), 0);
    const qint64 bottom = std::min<qint64>((changed_.last + 1) * height - verticalOffset(), shown.height());
    if (top < bottom)
        viewport()->update(QRect(0, int(top), shown.width(), int(bottom - top)));
    changed_ = {};
    rowsTimer_.stop();

    const int sampled = rowHeight_;
    rowHeight_ = 0;
    RowHeight();
    if (sampled > 0 && rowHeight_ > 0 && rowHeight_ != sampled)
        viewport()->update(); // a new last row set another height: every row moved
    const State old = state();
    setState(ExpandingState); // as in doItemsLayout
    updateGeometries();
    setState(old);
}

void FixedRowView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (parent != rootIndex()) {
        QListView::rowsInserted(parent, start, end);
        return;
    }
    // Not QListView's, which lays the rows out again and repaints all of them.
    RowsChangedAt(start);
    QAbstractItemView::rowsInserted(parent, start, end); // NOLINT(bugprone-parent-virtual-call)
}

void FixedRowView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (parent != rootIndex()) {
        QListView::rowsAboutToBeRemoved(parent, start, end);
        return;
    }
    // Not QListView's, as above; no row is hidden, so none is forgotten.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end); // NOLINT(bugprone-parent-virtual-call)
    RowsChangedAt(start);
}

void FixedRowView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == rowsTimer_.timerId())
        CatchUpWithRows();
    else
        QListView::timerEvent(event);
}

void FixedRowView::doItemsLayout()
{
    // Showing the scroll bar resizes the view; the state keeps that from
    // asking for another layout.
    const State old = state();
    setState(ExpandingState);
    rowHeight_ = 0;
    changed_ = {};
    rowsTimer_.stop();
    // Not QListView's, which lays out every row: the scroll range, and a repaint.
    QAbstractItemView::doItemsLayout(); // NOLINT(bugprone-parent-virtual-call)
    setState(old);
}

void FixedRowView::updateGeometries()
{
    QScrollBar* bar = verticalScrollBar();
    const int count = RowCount();
    if (geometry().isEmpty() || count <= 0 || model()->columnCount(rootIndex()) <= 0) {
        bar->setRange(0, 0);
    } else {
        // A scroll value per row; a page is the rows the viewport holds, or
        // one more than every row when they all fit, as QListView counts.
        const int page = viewport()->height();
        const int height = RowHeight();
        const int pageSteps = qint64(count) * height <= page ? count + 1 : page / height;
        bar->setSingleStep(1);
        bar->setPageStep(pageSteps);
        bar->setRange(0, std::max(count - pageSteps, 0));
    }
    horizontalScrollBar()->setRange(0, 0);
    // Not QListView's, which would set the range from its layout (none, so
    // 0, and the scroll position lost).
    QAbstractItemView::updateGeometries(); // NOLINT(bugprone-parent-virtual-call)
    // The range just set decides whether the scroll bar shows, and so the
    // viewport's width: lay the children out now, as QListView does, not
    // when the scroll area next gets round to it. (Setting the margins
    // unchanged is the public way to ask for that.)
    setViewportMargins(viewportMargins());
}

QRect FixedRowView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()
        || index.column() != modelColumn())
        return {};
    LayOutNow();
    if (index.row() >= RowCount())
        return {};
    return RowRect(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

QModelIndex FixedRowView::indexAt(const QPoint& point) const
{
    LayOutNow();
    const Rows rows = RowsMeeting(QRect(point + QPoint(horizontalOffset(), verticalOffset()), QSize(1, 1)));
    if (rows.Empty())
        return {};
    const QModelIndex index = Index(rows.last);
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void FixedRowView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    if (hint == EnsureVisible) {
        if (rect.top() < area.top())
            hint = PositionAtTop;
        else if (rect.bottom() > area.bottom())
            hint = PositionAtBottom;
    }
    // Rows that fit above the target row when it sits at the bottom.
    const int above = std::max(area.height() - rect.height(), 0) / RowHeight();
    const int row = index.row();
    switch (hint) {
    case PositionAtTop: bar->setValue(row); break;
    case PositionAtBottom: bar->setValue(std::max(row - above, 0)); break;
    case PositionAtCenter: bar->setValue(row - (row - std::max(row - above, 0) + 1) / 2); break;
    case EnsureVisible: break;
    }
}

int FixedRowView::horizontalOffset() const
{
    const QScrollBar* bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int FixedRowView::verticalOffset() const
{
    return verticalScrollBar()->value() * RowHeight();
}

bool FixedRowView::isIndexHidden(const QModelIndex& /*index*/) const
{
    return false;
}

void FixedRowView::scrollContentsBy(int dx, int dy)
{
    // QListView's own handler stops the delayed scroll to a clicked row (the
    // user has scrolled since) and, having no layout, moves nothing.
    QListView::scrollContentsBy(dx, dy);
    // dy counts rows; past the ends it is cut as QListView cuts it.
    const int count = RowCount();
    const int now = std::clamp(verticalScrollBar()->value(), 0, count);
    const int before = std::clamp(now + dy, 0, count);
    const int pixels = (before - now) * RowHeight();
    const int x = isRightToLeft() ? -dx : dx;
    scrollDirtyRegion(x, pixels);
    viewport()->scroll(x, pixels);
}

QModelIndex FixedRowView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int count = RowCount();
    const auto forward = [&](int row) {
        while (row < count && !Enabled(row))
            ++row;
        return row < count ? row : -1;
    };
    const auto backward = [&](int row) {
        while (row >= 0 && !Enabled(row))
            --row;
        return row;
    };

    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        const int row = forward(0);
        return row < 0 ? QModelIndex() : Index(row);
    }
    if (action == MoveUp || action == MovePrevious) {
        const int row = backward(current.row() - 1);
        return row < 0 ? current : Index(row);
    }
    if (action == MoveDown || action == MoveNext) {
        const int row = forward(current.row() + 1);
        return row < 0 ? current : Index(row);
    }

    const QRect initial = visualRect(current).translated(horizontalOffset(), verticalOffset());
    if (initial.isEmpty())
        return Index(0);
    // The row of rows meeting rect nearest the current one, as QListView picks.
    const auto nearest = [&](const Rows& rows) { return Index(std::clamp(current.row(), rows.first, rows.last)); };
    const int page = viewport()->height();
    const int contents = count * RowHeight();
    QRect rect = initial;
    Rows rows;

    // PageUp and PageDown walk a row-high probe a pixel at a time, as
    // QListView does, so that they land on the same rows; a page of pixels
    // at most, whatever the length of the list.
    switch (action) {
    case MovePageUp: {
        if (rect.height() >= page)
            return moveCursor(MoveUp, modifiers);
        rect.moveTop(rect.top() - page + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        QModelIndex found = current;
        while (rows.Empty() || RowRect(found.row()).top() <= initial.bottom() - page || rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            rows = RowsMeeting(rect);
            if (!rows.Empty())
                found = nearest(rows);
        }
        return found;
    }
    case MovePageDown: {
        if (rect.height() >= page)
            return moveCursor(MoveDown, modifiers);
        rect.moveTop(rect.top() + page - 1);
        if (rect.bottom() > contents - rect.height()) {
            rect.setTop(contents - 1);
            rect.setBottom(contents);
        }
        QModelIndex found = current;
        while (rows.Empty() || RowRect(found.row()).bottom() >= page + initial.top() || rect.bottom() > contents) {
            rect.translate(0, -1);
            if (rect.top() >= contents)
                return current;
            rows = RowsMeeting(rect);
            if (!rows.Empty())
                found = nearest(rows);
        }
        return found;
    }
    case MoveHome: return Index(0);
    case MoveEnd: return Index(count - 1);
    default: return current; // one column: nothing to the left or right
    }
}

void FixedRowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QPoint offset(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    if (rect.width() == 1 && rect.height() == 1) {
        // A click: the row under it.
        const Rows rows = RowsMeeting(rect.translated(offset));
        if (!rows.Empty() && Enabled(rows.last))
            selection.select(Index(rows.last), Index(rows.last));
    } else if (state() == DragSelectingState) {
        const Rows rows = RowsMeeting(rect.translated(offset));
        if (!rows.Empty())
            selection.select(Index(rows.first), Index(rows.last));
    } else {
        // From the row at one corner to the row at the other.
        const Rows from = RowsMeeting(QRect(rect.topLeft() + offset, QSize(1, 1)));
        const Rows to = RowsMeeting(QRect(rect.bottomRight() + offset, QSize(1, 1)));
        if (!from.Empty() && !to.Empty() && Enabled(from.last) && Enabled(to.last))
            selection.select(Index(std::min(from.last, to.last)), Index(std::max(from.last, to.last)));
    }
    selectionModel()->select(selection, command);
}

QRegion FixedRowView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect viewportRect = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const QRect rect(visualRect(Index(range.top())).topLeft(), visualRect(Index(range.bottom())).bottomRight());
        if (viewportRect.intersects(rect))
            region += rect;
    }
    return region;
}

void FixedRowView::paintEvent(QPaintEvent* event)
{
    if (!itemDelegate())
        return;
    // Rows changed since the last catch-up (a paint came first): the rows
    // and the scroll position painted must be the present ones throughout.
    LayOutNow();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStylePainter painter(viewport());

    // The rows of each part of the region, not of its bounding rectangle: a
    // scroll repaints the row it uncovers at one edge and a selection moved
    // at the other, and the rows between keep their pixels.
    const QPoint offset(horizontalOffset(), verticalOffset());
    QVarLengthArray<int, 32> rows;
    for (const QRect& rect : event->region()) {
        const Rows meeting = RowsMeeting(rect.translated(offset));
        for (int row = meeting.first; row <= meeting.last; ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state.testFlag(QStyle::State_Enabled);
    for (const int row : rows) {
        const QModelIndex index = Index(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool rowEnabled = Enabled(row);
            if (!rowEnabled)
                option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover_);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool FixedRowView::viewportEvent(QEvent* event)
{
    // The row under the mouse, for State_MouseOver, as the view keeps it.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()); break;
    case QEvent::HoverLeave:
    case QEvent::Leave: hover_ = QPersistentModelIndex(); break;
    default: break;
    }
    return QListView::viewportEvent(event);
}

void FixedRowView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QListView would tell assistive technology the row's place in its layout,
    // which is never made here (it would tell -1): the row itself is that place.
    QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call)
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        focused.setChild(current.row());
        QAccessible::updateAccessibility(&focused);
    }
}

void FixedRowView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
        // The first row of each, as QListView tells it.
        const QModelIndex added = selected.indexes().value(0);
        if (added.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionAdd);
            event.setChild(added.row());
            QAccessible::updateAccessibility(&event);
        }
        const QModelIndex removed = deselected.indexes().value(0);
        if (removed.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionRemove);
            event.setChild(removed.row());
            QAccessible::updateAccessibility(&event);
        }
    }
    // Not QListView's, which would tell them again, as places in its layout.
    QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call)
}

} // namespace kivora::toolkit
