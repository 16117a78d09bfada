#pragma once
// Windowed controls with the classic event model: assigning a Text or a
// Value raises Change before the assignment returns, and only when the
// text or value really changes; KeyDown carries classic key codes (13 Enter,
// 18 Alt), KeyPress a character code that the handler may set to 0 to
// discard the character; LostFocus runs when the focus moves to another
// control of the window; mouse buttons are 1 left, 2 right, 4 middle.
//
// A control keeps its Qt widget to itself (private inheritance): the window
// is written in the classic API alone. Widget() hands the widget out for
// tests and accessibility, never for the window's own code. Every control
// belongs to its container (Qt parent ownership) and is named as in the
// layout (objectName), so that findChild finds it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include "ui/toolkit/fixed_row_view.h"
#include "ui/toolkit/surface.h"

namespace kivora::toolkit {

// Key codes of the classic API, as KeyDown and KeyUp carry them (letters and
// digits are their ASCII codes).
inline constexpr int kKeyBack = 8, kKeyTab = 9, kKeyReturn = 13, kKeyShift = 16, kKeyControl = 17;
inline constexpr int kKeyMenu = 18; // Alt
inline constexpr int kKeyEscape = 27, kKeySpace = 32;
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyInsert = 45, kKeyDelete = 46;
inline constexpr int kKeyF1 = 112, kKeyF2 = 113, kKeyF3 = 114, kKeyF4 = 115, kKeyF5 = 116, kKeyF6 = 117;
inline constexpr int kKeyF7 = 118, kKeyF8 = 119, kKeyF9 = 120, kKeyF10 = 121, kKeyF11 = 122, kKeyF12 = 123;
// Shift state bits.
inline constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;
// Mouse buttons.
inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// Classic key code of a Qt key (13 Enter, 18 Alt, 65.. letters, 48.. digits, 112.. F1.., ...).
int KeyCodeOf(int qtKey);
// Shift state bits: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftOf(Qt::KeyboardModifiers modifiers);
// Classic mouse button code: 1 left, 2 right, 4 middle; 0 for any other.
int ButtonOf(Qt::MouseButton button);

// Windowed controls list their Qt widget as the first base, so that it is
// built before WindowedControl keeps a pointer to it.
// What every windowed control has: its place (pixels of its container),
// font, colours, visibility, focus, stacking and name.
class WindowedControl {
public:
    WindowedControl(const WindowedControl&) = delete;
    WindowedControl& operator=(const WindowedControl&) = delete;

    void Move(int left, int top, int width, int height);
    void SetFont(const QFont& font);
    // &H00BBGGRR colours of the background and the text.
    void SetColors(std::uint32_t back, std::uint32_t fore);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // False: Tab and clicks pass the control by.
    void SetTabStop(bool tabStop);
    void SetFocus();
    // Brings the control in front of its windowed siblings.
    void ZOrder();
    void SetName(const QString& name);
    // What assistive technology reads for the control (a screen reader's name
    // and, where it helps, a longer description).
    void SetAccessibleName(const QString& name, const QString& description = QString());
    // Shown when the pointer rests on the control.
    void SetToolTipText(const QString& text);

protected:
    explicit WindowedControl(QWidget* widget) : widget_(widget) {}
    ~WindowedControl() = default;
    QWidget* widget_;

    friend class Window;
};

class TextBox : private QLineEdit, public WindowedControl {
public:
    explicit TextBox(QWidget* parent);

    QString Text() const { return text(); }
    void SetText(const QString& text);
    void SetMaxLength(int length);
    void SetCentred(bool centred);
    // Pixels kept free at the left and right of the text.
    void SetTextMargins(int left, int right);
    // Text that arrives without a keystroke (paste, drag and drop) keeps only
    // its digits, cut to MaxLength, like the classic numeric edit style.
    void SetDigitsOnly(bool digitsOnly);
    // A tooltip under the box for a few seconds, or until the next key.
    void ShowNote(const QString& text);

    QLineEdit* Widget() { return this; }

    std::function<void()> Change;
    std::function<void(int& keyAscii)> KeyPress;
    std::function<void(int keyCode, int shift)> KeyDown;
    std::function<void()> LostFocus;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool RoomForOneMore() const;

    int maxLength_ = 0; // 0: no limit
    bool digitsOnly_ = false;
    QString note_; // the note last shown under the box
};

class CommandButton : private QPushButton, public WindowedControl {
public:
    CommandButton(QWidget* parent, const QString& caption);

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    QPushButton* Widget() { return this; }

    std::function<void()> Click;

private:
    friend class Window;
    std::string tag_;
};

// A vertical scroll bar used as a spinner. Min may lie above Max: then the
// upper arrow raises the value, as the classic control does. The Qt bar holds
// the value itself, so that assistive technology reads and sets it as shown.
class VScrollBar : private QScrollBar, public WindowedControl {
public:
    explicit VScrollBar(QWidget* parent);

    QScrollBar* Widget() { return this; }

    void SetRange(int min, int max);
    int Value() const { return value(); }
    // Values outside the range are clamped to it.
    void SetValue(int value) { setValue(value); }

    std::function<void()> Change;

protected:
    // A dotted focus mark while the bar has the keyboard focus, as the
    // classic bar shows one; the style draws none.
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // With Min above Max, every step toward the upper end raises the value.
    void StepTheOtherWay(int action);
    bool greaterAtTop_ = false;
};

class ListModel;

// A list box whose items are the one copy of their texts (byte strings shown
// as UTF-8), or, with an item source, made on demand: an item added as an
// empty text shows and reads as source(row), so a long list keeps no string
// per item. The right and middle buttons never change the selection. Its
// rows are of one height (SetRowHeight), so the view keeps nothing per row.
class ListBox : private FixedRowView, public WindowedControl {
public:
    explicit ListBox(QWidget* parent, bool sorted = false);
    ~ListBox() override;

    QListView* Widget() { return this; }

    void AddItem(std::string item); // appends, or inserts in order when sorted
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    std::string List(int index) const;
    void SetItemSource(std::function<std::string(int row)> source);
    void AddSourceItems(int count);            // appends count items made by the source (not sorted)
    void SetList(int index, std::string item); // replaces an item's text; empty: made by the source
    bool MadeBySource(int index) const;        // the item has no text of its own
    int ListIndex() const;                     // -1 when nothing is selected
    void SetListIndex(int index);              // selects and shows the item; -1 selects nothing
    void SetRowHeight(int pixels);
    void SetFlatBorder(); // a one-pixel line instead of the sunken edge
    // Painted, dimmed, while the list has no items; it is no item.
    void SetPlaceholderText(const QString& text);
    // The items that are not made by the source, in order.
    std::vector<std::size_t> ItemsWithText() const;

    std::function<void(int button, int shift, float x, float y)> MouseUp;
    std::function<void(int keyCode, int shift)> KeyDown;
    std::function<void(int keyCode, int shift)> KeyUp;
    // The left button double-clicked on an item (which the first click selected).
    std::function<void()> DblClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ListModel* model_;
    bool sorted_;
    QString placeholder_;
};

// A frame: a windowed container whose own surface holds lightweight controls.
class Frame : private Surface, public WindowedControl {
public:
    explicit Frame(QWidget* parent);
    // The surface that the frame's controls are placed on.
    Surface* Container() { return this; }
    QFrame* Widget() { return this; }
};

// A menu that is never shown in a menu bar, only as a pop-up.
class Menu {
public:
    Menu() = default;
    void AddItem(QString caption) { items_.push_back(std::move(caption)); }

    // The chosen item's index.
    std::function<void(int index)> Click;

    // Shows the items at the mouse pointer; a chosen item raises Click.
    void Popup(QWidget* owner);

private:
    std::vector<QString> items_;
};

} // namespace kivora::toolkit
