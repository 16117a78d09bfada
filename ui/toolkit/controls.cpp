/*
 * Translates Qt's key, modifier and mouse button values into the classic codes, and implements
 * what the windowed controls share. WindowedControl forwards each call to the QWidget that the
 * derived control passed in as itself, so the state stays in Qt. Frame adds only its border, and
 * Menu builds a QMenu anew for each pop-up.
 */
#include "ui/toolkit/controls.h"

#include "ui/toolkit/units.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>

namespace kivora::toolkit {

int KeyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Tab: return kKeyTab;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyControl;
    case Qt::Key_Alt: return kKeyMenu;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Delete: return kKeyDelete;
    default:
        if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
            return qtKey; // the same codes as ASCII
        // The function keys are consecutive in both sets: F5 gives 112 + 4 = 116.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return kKeyF1 + (qtKey - Qt::Key_F1);
        // 0 stands for a key without a classic code here.
        return 0;
    }
}

int ShiftOf(Qt::KeyboardModifiers modifiers)
{
    // The bits add up: Shift with Alt gives 1 | 4 = 5.
    return (modifiers & Qt::ShiftModifier ? kShiftMask : 0) | (modifiers & Qt::ControlModifier ? kCtrlMask : 0)
        | (modifiers & Qt::AltModifier ? kAltMask : 0);
}

int ButtonOf(Qt::MouseButton button)
{
    return button == Qt::LeftButton  ? kLeftButton
        : button == Qt::RightButton  ? kRightButton
        : button == Qt::MiddleButton ? kMiddleButton
                                     : 0;
}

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
    // Changes a copy of the current palette, so the other roles keep their colours. Base and Text
    // are the roles that text boxes and lists paint with.
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Base, ColorOf(back));
    palette.setColor(QPalette::Text, ColorOf(fore));
    widget_->setPalette(palette);
}

bool WindowedControl::Visible() const
{
    // True only while the containers are shown too, so it can still be false right after
    // SetVisible(true) in a hidden window.
    return widget_->isVisible();
}
void WindowedControl::SetVisible(bool visible)
{
    widget_->setVisible(visible);
}
bool WindowedControl::Enabled() const
{
    // Also false while a container is disabled, whatever SetEnabled was given.
    return widget_->isEnabled();
}
void WindowedControl::SetEnabled(bool enabled)
{
    widget_->setEnabled(enabled);
}
void WindowedControl::SetFocus()
{
    // With this reason a line edit keeps its selection; a Tab reason would select the whole text.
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
    // StrongFocus takes the focus by Tab and by click, but not by the mouse wheel.
    widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

// ---- Frame ----

Frame::Frame(QWidget* parent) : Surface(parent), WindowedControl(this)
{
    // A sunken box is a groove of two lines, so a line width of 1 takes 2 pixels on each side.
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
    // Runs an event loop of its own until the menu closes, and returns null when it is dismissed
    // without a choice.
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen || !Click)
        return;
    // One action was added per item in order, so the position is the item's index, even where two
    // captions are the same.
    const int index = int(menu.actions().indexOf(chosen));
    Click(index);
}

} // namespace kivora::toolkit
