/*
 * Implements a list box whose rows either hold their own text or have it made on demand by a
 * callback. Adding, replacing, removing and clearing rows go through ListModel, which announces
 * them so that the view and its selection follow. Painting runs the other way: the view has
 * RowDelegate draw a row, and the delegate asks the model for the text, which comes from the item
 * or, where that is null, from the source. Mouse and key handlers combine the view's own handling
 * with the owner's callbacks, in an order that lets a callback delete the list.
 */
#include "ui/toolkit/controls.h"

#include "ui/toolkit/units.h"

#include <algorithm>
#include <memory>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

namespace kivora::toolkit {

// ---- ListBox ----

class ListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Null for an empty text: a list of a million items made by the source
    // costs a pointer each, not a string.
    using Item = std::unique_ptr<std::string>;
    std::vector<Item> items;
    // Called anew at each read of a null item, with the row's present number: once row 2 is
    // removed, the former row 5 asks for source(4).
    std::function<std::string(int row)> source;
    int rowHeight = 0;

    // An empty text is stored as null, so while a source is set, such a row reads as the source's
    // text.
    static Item Hold(std::string text)
    {
        return text.empty() ? nullptr : std::make_unique<std::string>(std::move(text));
    }
    // What a row shows of its text: the start of one far longer than any
    // row (a damaged history line of megabytes), which the text layout
    // would not draw at all, cut where a character starts.
    static QString Shown(const std::string& text)
    {
        constexpr std::size_t kLongestShown = 8192; // bytes: more than the widest screen shows
        std::size_t size = std::min(text.size(), kLongestShown);
        // Steps back while the first byte left out continues a character. If a three-byte
        // character starts at 8190, size goes from 8192 to 8190 and the whole character is
        // dropped. A text within the limit is not touched.
        while (size < text.size() && size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
        return QString::fromUtf8(text.data(), qsizetype(size));
    }
    std::string Text(int row) const
    {
        const Item& item = items.at(std::size_t(row));
        return item ? *item : source ? source(row) : std::string();
    }

    // Where a sorted list takes item: after every item whose text is not greater.
    std::vector<Item>::iterator SortedPlace(const std::string& item)
    {
        // Equal texts keep their order of arrival: "b" added to "a", "b", "b", "c" goes to
        // position 3. A null item counts as not greater than any text, and the binary search
        // relies on the items already being in this order. Texts compare byte by byte, so "Z"
        // comes before "a".
        return std::upper_bound(items.begin(), items.end(), item, [](const std::string& text, const Item& held) {
            return held && text < *held;
        }); // nothing is below
    }
    void Insert(std::vector<Item>::iterator at, std::string item)
    {
        // The row is worked out first because the insertion may invalidate the iterator. The
        // vector may change only between the begin and end calls, since views and persistent
        // indexes adjust themselves there.
        const int row = int(at - items.begin());
        beginInsertRows({}, row, row);
        items.insert(at, Hold(std::move(item)));
        endInsertRows();
    }
    void AppendEmpty(int count)
    {
        // Qt needs a last row no smaller than the first, so an empty range must not be announced.
        // With 5 items and a count of 3, rows 5 to 7 are announced.
        if (count <= 0)
            return;
        const int first = int(items.size());
        beginInsertRows({}, first, first + count - 1);
        items.resize(items.size() + std::size_t(count));
        endInsertRows();
    }
    void Set(int row, std::string text)
    {
        items.at(std::size_t(row)) = Hold(std::move(text));
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
    // Does not check the row; the caller must pass one that exists.
    void Remove(int row)
    {
        beginRemoveRows({}, row, row);
        items.erase(items.begin() + row);
        endRemoveRows();
    }
    void Clear()
    {
        // A reset also drops the selection and the current row, without announcing each row.
        beginResetModel();
        items.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(items.size()))
            return {};
        if (role == Qt::DisplayRole) {
            const Item& item = items[std::size_t(index.row())];
            return item ? Shown(*item) : Shown(source ? source(index.row()) : std::string());
        }
        // The width is nominal, as rows are not scrolled sideways. With no height set, the invalid
        // answer sends the delegate to its own size from the font.
        if (role == Qt::SizeHintRole && rowHeight > 0)
            return QSize(1, rowHeight);
        return {};
    }
};

namespace {

// Rows of exactly the list's row height, text at the left edge, as the
// classic list box draws them.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        if (selected)
            painter->fillRect(option.rect, palette.brush(QPalette::Highlight));
        painter->setFont(option.font);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(palette.color(QPalette::HighlightedText), 1, Qt::DotLine));
            // A one-pixel pen covers one pixel more than the rectangle's width and height, so a
            // row 20 pixels high would be marked over 21 lines, into the next row.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant hint = index.data(Qt::SizeHintRole);
        return hint.isValid() ? hint.toSize() : QStyledItemDelegate::sizeHint(option, index);
    }
};

} // namespace

ListBox::ListBox(QWidget* parent, bool sorted)
    : FixedRowView(parent), WindowedControl(this), model_(new ListModel(this)), sorted_(sorted)
{
    setModel(model_);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

ListBox::~ListBox() = default;

void ListBox::AddItem(std::string item)
{
    // The place is found before the text is moved from, and used at once, as any change to the
    // items could invalidate it.
    const auto at = sorted_ ? model_->SortedPlace(item) : model_->items.end();
    model_->Insert(at, std::move(item));
}

void ListBox::RemoveItem(int index)
{
    if (index >= 0 && index < ListCount())
        model_->Remove(index);
}

void ListBox::Clear()
{
    model_->Clear();
}

int ListBox::ListCount() const
{
    return int(model_->items.size());
}

std::string ListBox::List(int index) const
{
    // Throws std::out_of_range for a row that does not exist, unlike RemoveItem, which ignores
    // one.
    return model_->Text(index);
}

void ListBox::SetItemSource(std::function<std::string(int row)> source)
{
    // Announces no change: rows without their own text use the new source the next time they are
    // read.
    model_->source = std::move(source);
}

void ListBox::AddSourceItems(int count)
{
    model_->AppendEmpty(count);
}

void ListBox::SetList(int index, std::string item)
{
    model_->Set(index, std::move(item));
}

bool ListBox::MadeBySource(int index) const
{
    // True for every null item, so also for one added with an empty text.
    return !model_->items.at(std::size_t(index));
}

std::vector<std::size_t> ListBox::ItemsWithText() const
{
    // Finds the rows, in ascending order, without calling the source.
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < model_->items.size(); ++row)
        if (model_->items[row])
            rows.push_back(row);
    return rows;
}

int ListBox::ListIndex() const
{
    // Goes by the selection, not the current row, which can remain after the selection is cleared.
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ListBox::SetListIndex(int index)
{
    if (index < 0 || index >= ListCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex item = model_->index(index);
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}

void ListBox::SetRowHeight(int pixels)
{
    // Only stores the height; the view samples it through the delegate's size hint at a layout.
    model_->rowHeight = pixels;
}

void ListBox::SetFlatBorder()
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void ListBox::SetPlaceholderText(const QString& text)
{
    const bool connected = !placeholder_.isEmpty();
    placeholder_ = text;
    viewport()->update();
    if (connected)
        return;
    // The hint comes and goes as the list empties and fills; rows repaint only themselves.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // The list was empty before if the new rows are all it has: rows 0 to 4 inserted and a
        // count of 5.
        if (ListCount() == last - first + 1)
            viewport()->update();
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (ListCount() == 0)
            viewport()->update();
    });
    connect(model_, &QAbstractItemModel::modelReset, viewport(), qOverload<>(&QWidget::update));
}

void ListBox::paintEvent(QPaintEvent* event)
{
    FixedRowView::paintEvent(event);
    if (placeholder_.isEmpty() || ListCount() > 0)
        return;
    QPainter painter(viewport());
    QColor dimmed = palette().color(QPalette::Text);
    dimmed.setAlphaF(0.55f);
    painter.setPen(dimmed);
    painter.setFont(window()->font());
    painter.drawText(viewport()->rect().adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, placeholder_);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    // Other buttons do not reach the view, so they leave the selection alone; accepting them keeps
    // them from going on to the parent widget.
    if (event->button() == Qt::LeftButton)
        FixedRowView::mousePressEvent(event);
    else
        event->accept();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The view's handling emits signals whose receivers may delete this list, so it is checked
    // before any member is used. A double click below the last row is not reported.
    QPointer<QListView> self(this);
    FixedRowView::mouseDoubleClickEvent(event);
    if (self && DblClick && indexAt(event->position().toPoint()).isValid())
        DblClick();
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FixedRowView::mouseReleaseEvent(event);
    const int button = ButtonOf(event->button());
    if (MouseUp && button != 0)
        MouseUp(button, ShiftOf(event->modifiers()), float(event->position().x()), float(event->position().y()));
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    // The callback runs before the view moves the selection, so it still sees the old row. It may
    // delete the list, in which case the view's handling is skipped.
    QPointer<QListView> self(this);
    if (KeyDown)
        KeyDown(KeyCodeOf(event->key()), ShiftOf(event->modifiers()));
    if (self)
        FixedRowView::keyPressEvent(event);
}

void ListBox::keyReleaseEvent(QKeyEvent* event)
{
    FixedRowView::keyReleaseEvent(event);
    // A key held down repeats KeyDown but gives one KeyUp, when it is really let go.
    if (KeyUp && !event->isAutoRepeat())
        KeyUp(KeyCodeOf(event->key()), ShiftOf(event->modifiers()));
}

} // namespace kivora::toolkit
