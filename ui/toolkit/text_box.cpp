#include "ui/toolkit/controls.h"

#include "ui/toolkit/box_style.h"

#include <algorithm>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QToolTip>
#include <QValidator>

namespace kivora::toolkit {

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

// ---- TextBox ----

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), WindowedControl(this)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    if (QStyle* style = BoxStyle::ForApplicationStyle())
        setStyle(style);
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

} // namespace kivora::toolkit
