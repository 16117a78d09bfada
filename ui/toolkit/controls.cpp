#include "ui/toolkit/controls.h"

#include "ui/toolkit/units.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>
#include <QWheelEvent>

namespace kivora::toolkit {

int KeyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default:
        if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
            return qtKey; // the same codes as ASCII
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return 112 + (qtKey - Qt::Key_F1);
        return 0;
    }
}

int ShiftOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

int ButtonOf(Qt::MouseButton button)
{
    return button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 0;
}

namespace {

// The character a key press types, as a classic character code; 0 when the
// key types none (arrows, function keys, a lone modifier).
int CharCodeOf(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    const QString text = event->text();
    return text.isEmpty() ? 0 : int(text.at(0).unicode());
}

bool IsEditingCommand(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::SelectAll);
}

// With Ctrl, Alt or AltGr held a key types no character into a box (on
// Windows, Alt+5 gives none), whatever text the platform attaches to it;
// the line edit itself would insert the text of an Alt key.
bool TypesNothingHeld(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier;
    return (event->modifiers() & held) && !event->text().isEmpty() && event->text().at(0).isPrint();
}

// Keeps what reaches a box without a keystroke within the box's rules.
class BoxSanitizer : public QValidator {
public:
    BoxSanitizer(QObject* parent, const bool& digitsOnly, const int& maxLength)
        : QValidator(parent), digitsOnly_(digitsOnly), maxLength_(maxLength)
    {
    }
    State validate(QString& input, int& pos) const override
    {
        if (digitsOnly_) {
            QString digits;
            int digitsBeforeCursor = 0;
            for (int i = 0; i < input.size(); ++i) {
                const QChar c = input.at(i);
                if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                    digits += c;
                    if (i < pos)
                        ++digitsBeforeCursor;
                }
            }
            input = digits;
            pos = digitsBeforeCursor;
        }
        if (maxLength_ > 0 && input.size() > maxLength_) {
            input.truncate(maxLength_);
            pos = std::min(pos, maxLength_);
        }
        return Acceptable;
    }

private:
    const bool& digitsOnly_;
    const int& maxLength_;
};

} // namespace

// ---- WindowedControl ----

void WindowedControl::Move(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

void WindowedControl::SetFont(const QFont& font)
{
    widget_->setFont(font);
}

void WindowedControl::SetColors(std::uint32_t back, std::uint32_t fore)
{
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Base, ColorOf(back));
    palette.setColor(QPalette::Text, ColorOf(fore));
    widget_->setPalette(palette);
}

bool WindowedControl::Visible() const
{
    return widget_->isVisible();
}
void WindowedControl::SetVisible(bool visible)
{
    widget_->setVisible(visible);
}
bool WindowedControl::Enabled() const
{
    return widget_->isEnabled();
}
void WindowedControl::SetEnabled(bool enabled)
{
    widget_->setEnabled(enabled);
}
void WindowedControl::SetFocus()
{
    widget_->setFocus(Qt::OtherFocusReason);
}
void WindowedControl::ZOrder()
{
    widget_->raise();
}
void WindowedControl::SetName(const QString& name)
{
    widget_->setObjectName(name);
}

void WindowedControl::SetAccessibleName(const QString& name, const QString& description)
{
    widget_->setAccessibleName(name);
    widget_->setAccessibleDescription(description);
}

void WindowedControl::SetToolTipText(const QString& text)
{
    widget_->setToolTip(text);
}

void WindowedControl::SetTabStop(bool tabStop)
{
    widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

// ---- TextBox ----

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), WindowedControl(this)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValidator(new BoxSanitizer(this, digitsOnly_, maxLength_));
    // Qt tells only real changes: the same text assigned again raises nothing.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (Change)
            Change();
    });
}

void TextBox::SetCentred(bool centred)
{
    setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void TextBox::SetTextMargins(int left, int right)
{
    setTextMargins(left, 0, right, 0);
}

void TextBox::SetText(const QString& text)
{
    setText(text);
}

void TextBox::SetMaxLength(int length)
{
    maxLength_ = length;
}

void TextBox::SetDigitsOnly(bool digitsOnly)
{
    digitsOnly_ = digitsOnly;
}

void TextBox::ShowNote(const QString& text)
{
    constexpr int kNoteMs = 4000;
    note_ = text;
    QToolTip::showText(mapToGlobal(QPoint(0, height())), text, this, QRect(), kNoteMs);
}

bool TextBox::RoomForOneMore() const
{
    return maxLength_ <= 0 || text().size() - selectedText().size() < maxLength_;
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    // The next key is the user's answer to the note.
    if (!note_.isEmpty() && QToolTip::isVisible() && QToolTip::text() == note_)
        QToolTip::hideText();
    note_.clear();
    QPointer<QLineEdit> self(this);
    if (KeyDown)
        KeyDown(KeyCodeOf(event->key()), ShiftOf(event->modifiers()));
    if (!self)
        return;
    if (IsEditingCommand(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (TypesNothingHeld(event)) {
        event->ignore();
        return;
    }
    const int typed = CharCodeOf(event);
    if (typed == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    int code = typed;
    if (KeyPress)
        KeyPress(code);
    event->accept();
    if (!self || code == 0)
        return;
    if (code == 8 || code == 13 || code == 27) {
        if (code == typed)
            QLineEdit::keyPressEvent(event);
        return;
    }
    if (code < 32 || !RoomForOneMore())
        return; // control characters type nothing; a full box refuses more
    if (code == typed)
        QLineEdit::keyPressEvent(event);
    else
        insert(QString(QChar(code)));
}

void TextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching to another program or opening a pop-up is no move to
    // another control, and a hidden window has no focus to move.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !window()->isVisible())
        return;
    // Where the user sent the focus (a click, Tab, Shift+Tab, an access key)
    // prevails over a move that LostFocus makes on its way: typing goes into
    // the box the user chose.
    const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
        || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QPointer<QWidget> chosen = QApplication::focusWidget();
    if (LostFocus)
        LostFocus();
    if (byUser && chosen && chosen.data() != static_cast<QWidget*>(this) && chosen->isEnabled()
        && QApplication::focusWidget() != chosen)
        chosen->setFocus(reason);
}

// ---- CommandButton ----

CommandButton::CommandButton(QWidget* parent, const QString& caption)
    : QPushButton(caption, parent), WindowedControl(this)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (Click)
            Click();
    });
}

// ---- VScrollBar ----

VScrollBar::VScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent), WindowedControl(this)
{
    // The mouse wheel steps the bar as its arrows do (QScrollBar's own
    // handling, kept on purpose): the classic control knows only the arrows,
    // but today's desktops lead users to expect the wheel.
    setSingleStep(1);
    setPageStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { StepTheOtherWay(action); });
    connect(this, &QScrollBar::valueChanged, this, [this] {
        if (Change)
            Change();
    });
}

void VScrollBar::SetRange(int min, int max)
{
    greaterAtTop_ = min > max;
    setInvertedAppearance(greaterAtTop_); // the handle stands nearer the end of its value
    setRange(std::min(min, max), std::max(min, max));
}

// Qt's bar steps toward its top by lowering the value; here the top is the
// greater end. A dragged handle (SliderMove) is already where it is drawn.
void VScrollBar::StepTheOtherWay(int action)
{
    if (!greaterAtTop_)
        return;
    switch (action) {
    case SliderSingleStepAdd: setSliderPosition(value() - singleStep()); break;
    case SliderSingleStepSub: setSliderPosition(value() + singleStep()); break;
    case SliderPageStepAdd: setSliderPosition(value() - pageStep()); break;
    case SliderPageStepSub: setSliderPosition(value() + pageStep()); break;
    case SliderToMinimum: setSliderPosition(maximum()); break;
    case SliderToMaximum: setSliderPosition(minimum()); break;
    default: break;
    }
}

void VScrollBar::wheelEvent(QWheelEvent* event)
{
    if (!greaterAtTop_) {
        QScrollBar::wheelEvent(event);
        return;
    }
    // Turned up, the wheel raises the value, as the upper arrow does.
    QWheelEvent turned(event->position(), event->globalPosition(), -event->pixelDelta(), -event->angleDelta(),
                       event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source(),
                       event->pointingDevice());
    QScrollBar::wheelEvent(&turned);
    event->setAccepted(turned.isAccepted());
}

void VScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // Drawn here rather than by the style: some styles draw a focus frame
    // only after a keyboard focus change, and the mark must not depend on how
    // the focus arrived.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

// ---- ListBox ----

class ListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Null for an empty text: a list of a million items made by the source
    // costs a pointer each, not a string.
    using Item = std::unique_ptr<std::string>;
    std::vector<Item> items;
    std::function<std::string(int row)> source;
    int rowHeight = 0;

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
        return std::upper_bound(items.begin(), items.end(), item, [](const std::string& text, const Item& held) {
            return held && text < *held;
        }); // nothing is below
    }
    void Insert(std::vector<Item>::iterator at, std::string item)
    {
        const int row = int(at - items.begin());
        beginInsertRows({}, row, row);
        items.insert(at, Hold(std::move(item)));
        endInsertRows();
    }
    void AppendEmpty(int count)
    {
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
    void Remove(int row)
    {
        beginRemoveRows({}, row, row);
        items.erase(items.begin() + row);
        endRemoveRows();
    }
    void Clear()
    {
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
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

ListBox::~ListBox() = default;

void ListBox::AddItem(std::string item)
{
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
    return model_->Text(index);
}

void ListBox::SetItemSource(std::function<std::string(int row)> source)
{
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
    return !model_->items.at(std::size_t(index));
}

std::vector<std::size_t> ListBox::ItemsWithText() const
{
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < model_->items.size(); ++row)
        if (model_->items[row])
            rows.push_back(row);
    return rows;
}

int ListBox::ListIndex() const
{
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
    QPointer<QListView> self(this);
    if (KeyDown)
        KeyDown(KeyCodeOf(event->key()), ShiftOf(event->modifiers()));
    if (self)
        FixedRowView::keyPressEvent(event);
}

void ListBox::keyReleaseEvent(QKeyEvent* event)
{
    FixedRowView::keyReleaseEvent(event);
    if (KeyUp && !event->isAutoRepeat())
        KeyUp(KeyCodeOf(event->key()), ShiftOf(event->modifiers()));
}

// ---- Frame ----

Frame::Frame(QWidget* parent) : Surface(parent), WindowedControl(this)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
}

// ---- Menu ----

void Menu::Popup(QWidget* owner)
{
    QMenu menu(owner);
    for (const QString& caption : items_)
        menu.addAction(caption);
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen || !Click)
        return;
    const int index = int(menu.actions().indexOf(chosen));
    Click(index);
}

} // namespace kivora::toolkit
