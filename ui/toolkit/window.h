#pragma once
// The one top-level window of the classic model: its position and size in
// twips, its life-cycle events (Load, Activate once, QueryUnload, Unload),
// a default button, and Enabled = false, which keeps every user input away
// from the window while its look and its keyboard focus stay as they are.

#include <cstdint>

#include <QPointer>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/surface.h"

namespace kivora::toolkit {

class Window : public Surface {
public:
    Window();
    ~Window() override;

    // Raises Load; unless Load ended the program, shows the window, which
    // raises Activate once, right after it is first shown. False when the
    // program ended during Load.
    bool Start();
    // Ends the program at once from Load: the window is never shown and no
    // Unload runs.
    void End() { ended_ = true; }
    bool Ended() const { return ended_; }

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    double Left() const;
    double Top() const;
    void SetLeft(double twips);
    void SetTop(double twips);
    double Width() const;  // outer size, twips
    double Height() const; // outer size, twips
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    int WindowState() const; // 0 normal, 1 minimised, 2 maximised
    bool Enabled() const { return inputEnabled_; }
    void SetEnabled(bool enabled);
    void SetDefaultButton(CommandButton* button) { defaultButton_ = button; }

    // Handles pending window messages (painting among them). While the
    // window is disabled, keystrokes and clicks wait in the queue until it is
    // enabled again: none reaches the window meanwhile, and none is lost.
    // Timers wait too, so a widget's own timer (a held scroll arrow) cannot
    // start a handler in the middle of another.
    void DoEvents();

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_QueryUnload(int& cancel, int unloadMode) { (void)cancel; (void)unloadMode; }
    virtual void Form_Unload(int& cancel) { (void)cancel; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool IsMine(QObject* watched) const;
    void PlaceOnScreen();
    void RaiseActivate();

    double left_ = 0; // twips; kept exact, fractions included
    double top_ = 0;
    bool ended_ = false;
    bool inputEnabled_ = true;
    bool activated_ = false;
    QPointer<CommandButton> defaultButton_;
};

// Message box styles and answers of the classic model.
inline constexpr int kOkOnly = 0, kYesNoCancel = 3, kQuestion = 32, kExclamation = 48, kCritical = 16;
inline constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;

// A modal message box; the first button is the default, Esc and the close
// button answer Cancel where there is one.
int MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title);

// Screen size in twips.
double ScreenWidth();
double ScreenHeight();

} // namespace kivora::toolkit
