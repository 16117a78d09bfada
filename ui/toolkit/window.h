#pragma once
// The one top-level window of the classic model: its position and size in
// twips, its life-cycle events (Load, Activate once, QueryUnload, Unload),
// a default button, and Enabled = false, which keeps every user input away
// from the window while its look and its keyboard focus stay as they are.

#include <cstdint>
#include <optional>

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>

#include <initializer_list>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/surface.h"

namespace kivora::toolkit {

// Window states and drop modes of the classic API.
inline constexpr int kNormal = 0, kMinimized = 1, kMaximized = 2;
inline constexpr int kOLEDropNone = 0, kOLEDropManual = 1;

class Window : public Surface {
public:
    Window();
    ~Window() override;

    // Raises Load; unless Load ended the program, shows the window, which
    // raises Activate once, right after it is first shown and before it is
    // first painted. False when the program ended during Load.
    bool Start();
    // Ends the program at once from Load: the window is never shown and no
    // Unload runs. The program's exit status is `status`: not 0 where the
    // start failed, so that a script or a session manager can tell.
    void End(int status = 0)
    {
        ended_ = true;
        endStatus_ = status;
    }
    bool Ended() const { return ended_; }
    int EndStatus() const { return endStatus_; }

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    double Left() const;
    double Top() const;
    void SetLeft(double twips);
    void SetTop(double twips);
    // Centres the outer frame across the screen, `above` twips higher than
    // the middle. Where the frame is known only once the window is mapped
    // (X11), the position is corrected once when it becomes known, unless
    // SetLeft or SetTop placed the window meanwhile.
    void Centre(double above);
    double Width() const;  // outer size, twips
    double Height() const; // outer size, twips
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    int WindowState() const; // kNormal, kMinimized, kMaximized
    // Another start asked for this window: a minimised one is restored (to
    // maximised where it was), then raised and activated. A message box of
    // the window's is brought up instead while one is open; nothing shows
    // before the window is first shown or once it is closing.
    void BringToFront();
    // Moves a window whose close button, or more than half of it, lies off
    // every screen (a position saved on a larger screen, a monitor that is
    // gone, another display scale) the least distance that shows all of it;
    // a window mostly on a screen stays. Where the frame is known only once
    // the window is mapped (X11), it is looked at again then.
    void KeepOnAScreen();
    // The window's font is the program's too: its message boxes and menus
    // use it, and a line editor lays out its first text in it before it
    // takes its own (one face fewer to load at start).
    void SetFont(const QFont& font);
    bool Enabled() const { return inputEnabled_; }
    void SetEnabled(bool enabled);
    void SetDefaultButton(CommandButton* button);
    // The Tab key visits the controls in this order.
    void SetTabOrder(std::initializer_list<WindowedControl*> order);
    // The access key of a label's caption ("&T") moves the focus to the box
    // the label names, as a move the user chose: the box left behind cannot
    // send the focus elsewhere on its way out.
    void SetAccessKey(const QString& labelCaption, TextBox* box);

    // Handles pending window messages (painting among them); while the
    // window is disabled, no user input, and at most one paint a frame;
    // what the platform holds is looked for at least once a millisecond
    // (see window.cpp).
    void DoEvents();

    // kOLEDropManual: files dropped onto the window or any of its controls
    // raise OLEDragDrop (once the drop has ended); kOLEDropNone: none are taken.
    void SetOLEDropMode(int mode)
    {
        oleDropMode_ = mode;
        setAcceptDrops(mode == kOLEDropManual);
    }

    // The desktop session is ending (logoff, shutdown): raises SessionEnd.
    // The session manager's commit request comes here; tests call it too.
    // True when the window asks the session to go on.
    bool EndSession(bool mayAsk);

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_QueryUnload(int& cancel, int unloadMode)
    {
        (void)cancel;
        (void)unloadMode;
    }
    virtual void Form_Unload(int& cancel) { (void)cancel; }
    // A mouse button released over the window itself (not over a control);
    // x and y in pixels of the client area.
    virtual void Form_MouseUp(int button, int shift, float x, float y)
    {
        (void)button;
        (void)shift;
        (void)x;
        (void)y;
    }
    // Local files dropped with drop mode 1, in the order the drag names them.
    virtual void Form_OLEDragDrop(const QStringList& paths) { (void)paths; }
    // The tooltip for a point of the window itself, asked for when the
    // pointer rests there; an empty text shows none. `area` may be narrowed
    // to the part of the window the text belongs to.
    virtual QString Form_ToolTipText(int x, int y, QRect& area)
    {
        (void)x;
        (void)y;
        (void)area;
        return {};
    }
    // mayAsk: the session manager lets the program talk to the user. Setting
    // cancel asks it to stop the logoff, where the platform allows that.
    virtual void Form_SessionEnd(bool mayAsk, int& cancel)
    {
        (void)mayAsk;
        (void)cancel;
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool TakeFileDrop(QEvent* event);
    void DeliverDrop(const QStringList& paths);
    void FilterEventsOf(QWidget* widget);
    bool HeldBack(QObject* watched, QEvent* event);
    void PlaceOnScreen();
    void PlaceCentred();
    bool CorrectPlacementOnce(); // true when it moved the window
    bool ShowOnAScreen();        // true when it moved the window
    void RaiseActivate();
    void ReleaseExposure();

    double left_ = 0; // twips; kept exact, fractions included
    double top_ = 0;
    bool ended_ = false;
    int endStatus_ = 0;
    std::optional<double> centredAbove_; // set while the position comes from Centre
    bool frameSeen_ = false;
    std::optional<QPointF> keptFrom_; // twips: the place KeepOnAScreen judged, again once the frame is known
    bool inputEnabled_ = true;
    QElapsedTimer disabledFor_;  // since Enabled became false
    QElapsedTimer platformPass_; // since a tally's pump last passed through the event loop
    bool paintHeld_ = false;     // a paint of the window waits for Enabled = true
    bool exposureHeld_ = false;  // so does the first showing of it on the screen
    bool starting_ = false;      // from the first show to the end of Activate
    bool activated_ = false;
    int oleDropMode_ = kOLEDropNone;
    QPointer<QPushButton> defaultButton_;
};

// Where a window whose outer frame is `outer` (pixels), with a title bar
// `titleBarRows` high, is to stand on the screens' available areas: where it
// is while its close button (the square at the title bar's right end, left
// on macOS), or some of it, is on one of them and no more than half of the
// window is off them; else NearestWholePlace.
QPoint PlaceOnAScreen(const QRect& outer, int titleBarRows, const QList<QRect>& availableAreas);

// The top-left corner nearest to outer's that shows all of it on one of the
// areas (along the top and left edges of an area too small for it); outer's
// own when there is no area.
QPoint NearestWholePlace(const QRect& outer, const QList<QRect>& availableAreas);

// QueryUnload's reasons that the window tells apart.
inline constexpr int kFormControlMenu = 0, kAppWindows = 2;

// Screen size in twips.
double ScreenWidth();
double ScreenHeight();

} // namespace kivora::toolkit
