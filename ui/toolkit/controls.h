#pragma once
// Windowed controls with the classic event model: assigning a Text or a
// Value raises Change before the assignment returns, and only when the
// text or value really changes; KeyDown carries classic key codes (13 Enter,
// 18 Alt), KeyPress a character code that the handler may set to 0 to
// discard the character; LostFocus runs when the focus moves to another
// control of the window; mouse buttons are 1 left, 2 right, 4 middle.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "ui/toolkit/surface.h"

namespace kivora::toolkit {

// Classic key code of a Qt key (13 Enter, 18 Alt, 65.. letters, 48.. digits, ...).
int KeyCodeOf(int qtKey);
// Shift state bits: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftOf(Qt::KeyboardModifiers modifiers);

class TextBox : public QLineEdit {
public:
    explicit TextBox(QWidget* parent);

    QString Text() const { return text_; }
    void SetText(const QString& text);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length);
    // Text that arrives without a keystroke (paste, drag and drop) keeps only
    // its digits, cut to MaxLength, like the classic numeric edit style.
    void SetDigitsOnly(bool digitsOnly);
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    std::function<void()> Change;
    std::function<void(int& keyAscii)> KeyPress;
    std::function<void(int keyCode, int shift)> KeyDown;
    std::function<void()> LostFocus;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnTextChanged(const QString& text);
    bool RoomForOneMore() const;

    QString text_; // the text as the handlers last saw it
    int maxLength_ = 0; // 0: no limit
    bool digitsOnly_ = false;
};

class CommandButton : public QPushButton {
public:
    CommandButton(QWidget* parent, const QString& caption);

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    std::function<void()> Click;

private:
    std::string tag_;
};

// A vertical scroll bar used as a spinner. Min may lie above Max: then the
// upper arrow raises the value, as the classic control does.
class VScrollBar : public QScrollBar {
public:
    explicit VScrollBar(QWidget* parent);

    void SetRange(int min, int max);
    int Value() const;
    // Values outside the range are clamped to it.
    void SetValue(int value);

    std::function<void()> Change;

private:
    int ToQt(int value) const;
    int min_ = 0;
    int max_ = 32767;
};

class ListModel;

// A list box whose items are the one copy of their texts (byte strings shown
// as UTF-8). The right and middle buttons never change the selection.
class ListBox : public QListView {
public:
    explicit ListBox(QWidget* parent, bool sorted = false);
    ~ListBox() override;

    void AddItem(std::string item);       // appends, or inserts in order when sorted
    void AddItems(std::vector<std::string> items); // appends many at once (not sorted)
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    const std::string& List(int index) const;
    int ListIndex() const; // -1 when nothing is selected
    void SetListIndex(int index); // selects and shows the item; -1 selects nothing
    int ItemAt(float x, float y) const; // the item under a MouseUp point, -1 for none
    void SetRowHeight(int pixels);
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    std::function<void(int button, int shift, float x, float y)> MouseUp;
    std::function<void(int keyCode, int shift)> KeyUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    ListModel* model_;
    bool sorted_;
};

// A frame: a windowed container whose own surface holds lightweight controls.
class Frame : public Surface {
public:
    explicit Frame(QWidget* parent);
};

// A menu that is never shown in a menu bar, only as a pop-up.
class Menu {
public:
    explicit Menu(QString caption) : caption_(std::move(caption)) {}
    void AddItem(QString caption) { items_.push_back(std::move(caption)); }
    const std::vector<QString>& Items() const { return items_; }
    const QString& Caption() const { return caption_; }

    // The chosen item's index.
    std::function<void(int index)> Click;

    // Shows the items at the mouse pointer; a chosen item raises Click.
    void Popup(QWidget* owner);

private:
    QString caption_;
    std::vector<QString> items_;
};

} // namespace kivora::toolkit
