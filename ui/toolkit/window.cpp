#include "ui/toolkit/window.h"

#include "core/runtime.h"
#include "ui/toolkit/held_timers.h"
#include "ui/toolkit/units.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

namespace kivora::toolkit {

namespace {

// One frame of a 60 Hz screen: no pass of the pump shows anything sooner.
constexpr qint64 kFrameMs = 16;
// The longest a tally's pump leaves the platform's messages and the sockets
// unread while nothing was posted.
constexpr qint64 kPlatformPassNs = 1'000'000;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove: return true;
    default: return false;
    }
}

int PixelsOf(double twips)
{
    return RoundToInt32(twips / kTwipsPerPixel);
}

// A title bar's height where the frame is not known yet (before the window
// is mapped on X11, and on platforms that draw none).
constexpr int kTitleBarRowsUnknown = 24;

} // namespace

Window::Window()
{
    installEventFilter(this);
    // A logoff or shutdown must not end the program with draws unsaved.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        if (EndSession(mayAsk))
            manager.cancel();
        if (mayAsk)
            manager.release();
    });
}

Window::~Window() = default;

void Window::FilterEventsOf(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool Window::Start()
{
    Form_Load();
    if (ended_)
        return false;
    // The window's own controls and their parts (a list's viewport); a part
    // made later is taken up as it is added.
    FilterEventsOf(this);
    // Activate runs as soon as the window is shown, before the window is
    // first painted: the first paint shows the chart of the first tally, not
    // an empty one a moment before it. (Some window managers never activate
    // a new window; the first tally must not wait for the user to click.)
    create();
    windowHandle()->installEventFilter(this);
    starting_ = true;
    disabledFor_.start(); // the start's own first frame, as a tally's
    show();
    RaiseActivate();
    starting_ = false;
    ReleaseExposure();
    return true;
}

void Window::RaiseActivate()
{
    if (activated_ || !isVisible())
        return;
    activated_ = true;
    Form_Activate();
}

bool Window::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QRect area = rect();
        const QString text = Form_ToolTipText(help->pos().x(), help->pos().y(), area);
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this, area);
        }
        return true;
    }
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Show)
        CorrectPlacementOnce(); // before the first paint, when the frame is already known
    return Surface::event(event);
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle())
        return HeldBack(watched, event);
    if (event->type() == QEvent::ChildAdded)
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            FilterEventsOf(child);
    // A pop-up menu or message box the window opens is a child too, but a
    // window of its own: its keys (Enter among them) are its own.
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    if (HeldBack(watched, event))
        return true;
    if (TakeFileDrop(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && defaultButton_ && defaultButton_->isEnabled() && defaultButton_->isVisible()) {
            defaultButton_->click();
            return true;
        }
    }
    return false;
}

// Files dragged over any part of the window, its controls included: a text
// box would otherwise take a file's name as dropped text. The files are
// handed on once the drop has returned, so that the drag's source is not
// kept waiting while the window asks its question.
bool Window::TakeFileDrop(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (oleDropMode_ != kOLEDropManual
        || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList paths;
    for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        DeliverDrop(paths);
    return true;
}

// A tally's event pump runs timers too: the files wait until it has ended.
void Window::DeliverDrop(const QStringList& paths)
{
    QTimer::singleShot(0, this, [this, paths] {
        if (inputEnabled_)
            Form_OLEDragDrop(paths);
        else
            DeliverDrop(paths);
    });
}

void Window::mouseReleaseEvent(QMouseEvent* event)
{
    Surface::mouseReleaseEvent(event);
    const int button = ButtonOf(event->button());
    if (button != 0)
        Form_MouseUp(button, ShiftOf(event->modifiers()), float(event->position().x()), float(event->position().y()));
}

void Window::SetAccessKey(const QString& labelCaption, TextBox* box)
{
    auto* shortcut = new QShortcut(QKeySequence::mnemonic(labelCaption), this);
    QWidget* target = box->widget_;
    connect(shortcut, &QShortcut::activated, target, [target] { target->setFocus(Qt::ShortcutFocusReason); });
}

void Window::SetDefaultButton(CommandButton* button)
{
    QPushButton* push = button;
    push->setDefault(true); // the look of a default button; the filter handles its Enter key
    defaultButton_ = push;
}

void Window::SetTabOrder(std::initializer_list<WindowedControl*> order)
{
    const WindowedControl* previous = nullptr;
    for (const WindowedControl* control : order) {
        if (previous)
            setTabOrder(previous->widget_, control->widget_);
        previous = control;
    }
}

void Window::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    Form_QueryUnload(cancel, 0);
    if (cancel) {
        event->ignore();
        return;
    }
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool Window::EndSession(bool mayAsk)
{
    int cancel = 0;
    Form_SessionEnd(mayAsk, cancel);
    return cancel != 0;
}

double Window::Left() const
{
    return left_;
}
double Window::Top() const
{
    return top_;
}

void Window::SetLeft(double twips)
{
    centredAbove_.reset();
    keptFrom_.reset();
    left_ = twips;
    PlaceOnScreen();
}

void Window::SetTop(double twips)
{
    centredAbove_.reset();
    keptFrom_.reset();
    top_ = twips;
    PlaceOnScreen();
}

void Window::Centre(double above)
{
    centredAbove_ = above;
    keptFrom_.reset();
    PlaceCentred();
}

void Window::PlaceCentred()
{
    // Fractions are kept.
    left_ = (ScreenWidth() - Width()) / 2;
    top_ = (ScreenHeight() - Height()) / 2 - *centredAbove_;
    PlaceOnScreen();
}

bool Window::CorrectPlacementOnce()
{
    if (frameSeen_ || frameGeometry().size() == size())
        return false;
    frameSeen_ = true;
    if (centredAbove_) {
        PlaceCentred();
        return true;
    }
    return keptFrom_ && ShowOnAScreen();
}

void Window::resizeEvent(QResizeEvent* event)
{
    Surface::resizeEvent(event);
    CorrectPlacementOnce();
}

void Window::PlaceOnScreen()
{
    move(PixelsOf(left_), PixelsOf(top_));
}

void Window::moveEvent(QMoveEvent* event)
{
    Surface::moveEvent(event);
    if (CorrectPlacementOnce())
        return;
    // Keep the exact twips unless the user really moved the window.
    if (pos().x() != PixelsOf(left_)) {
        centredAbove_.reset();
        left_ = pos().x() * kTwipsPerPixel;
    }
    if (pos().y() != PixelsOf(top_)) {
        centredAbove_.reset();
        top_ = pos().y() * kTwipsPerPixel;
    }
}

double Window::Width() const
{
    return frameGeometry().width() * kTwipsPerPixel;
}
double Window::Height() const
{
    return frameGeometry().height() * kTwipsPerPixel;
}

namespace {

QRect CloseButtonArea(const QRect& outer, int titleBarRows)
{
    const int side = std::max(1, std::min(titleBarRows, outer.width()));
#ifdef Q_OS_MACOS
    return QRect(outer.topLeft(), QSize(side, side));
#else
    return QRect(QPoint(outer.right() - side + 1, outer.top()), QSize(side, side));
#endif
}

bool Reachable(const QRect& outer, int titleBarRows, const QList<QRect>& availableAreas)
{
    const QRect button = CloseButtonArea(outer, titleBarRows);
    bool buttonShown = false;
    QRegion shown; // areas may overlap (mirrored screens): each pixel once
    for (const QRect& area : availableAreas) {
        buttonShown = buttonShown || area.intersects(button);
        shown += area.intersected(outer);
    }
    qint64 shownPixels = 0;
    for (const QRect& part : shown)
        shownPixels += qint64(part.width()) * part.height();
    return buttonShown && 2 * shownPixels >= qint64(outer.width()) * outer.height();
}

} // namespace

QPoint PlaceOnAScreen(const QRect& outer, int titleBarRows, const QList<QRect>& availableAreas)
{
    return Reachable(outer, titleBarRows, availableAreas) ? outer.topLeft() : NearestWholePlace(outer, availableAreas);
}

void Window::KeepOnAScreen()
{
    keptFrom_ = QPointF(left_, top_);
    ShowOnAScreen();
}

bool Window::ShowOnAScreen()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    // Until the frame is known, and where its top edge is no deeper than its
    // sides (no title bar of its own to measure), a usual title bar is
    // assumed above the client area.
    const QRect frame = frameGeometry();
    const int top = geometry().top() - frame.top(), side = geometry().left() - frame.left();
    const bool frameKnown = frame.size() != size();
    const int titleBarRows = frameKnown && top > side ? top : kTitleBarRowsUnknown;
    const QSize outerSize = frameKnown ? frame.size() : size() + QSize(0, kTitleBarRowsUnknown);
    const QRect outer(QPoint(PixelsOf(keptFrom_->x()), PixelsOf(keptFrom_->y())), outerSize);
    const QPoint place = PlaceOnAScreen(outer, titleBarRows, areas);
    // An axis it need not move along keeps its exact twips.
    const QPointF twips(place.x() == outer.left() ? keptFrom_->x() : place.x() * kTwipsPerPixel,
                        place.y() == outer.top() ? keptFrom_->y() : place.y() * kTwipsPerPixel);
    if (twips == QPointF(left_, top_))
        return false;
    centredAbove_.reset();
    left_ = twips.x();
    top_ = twips.y();
    PlaceOnScreen();
    return true;
}

QPoint NearestWholePlace(const QRect& outer, const QList<QRect>& availableAreas)
{
    // Along one axis: the least move that brings [start, start + length) into
    // [low, low + room), or to low when it is longer than the room.
    const auto within = [](int start, int length, int low, int room) {
        return length >= room ? low : std::clamp(start, low, low + room - length);
    };
    QPoint nearest = outer.topLeft();
    qint64 least = -1;
    for (const QRect& area : availableAreas) {
        const QPoint place(within(outer.left(), outer.width(), area.left(), area.width()),
                           within(outer.top(), outer.height(), area.top(), area.height()));
        const QPoint move = place - outer.topLeft();
        const qint64 distance = qint64(move.x()) * move.x() + qint64(move.y()) * move.y();
        if (least < 0 || distance < least) {
            least = distance;
            nearest = place;
        }
    }
    return nearest;
}

void Window::BringToFront()
{
    if (isVisible() && isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    QWidget* front = QApplication::activeModalWidget(); // it holds the input, so it comes first
    if (!front && isVisible())
        front = this;
    if (!front)
        return;
    front->raise();
    front->activateWindow();
}

int Window::WindowState() const
{
    if (isMinimized())
        return kMinimized;
    if (isMaximized())
        return kMaximized;
    return kNormal;
}

// ---- No input while a tally runs ----
//
// Enabled = false keeps every user input away from the window while its look
// and its focus stay: the pump (DoEvents) leaves keystrokes, clicks and
// timers (a held scroll arrow's) waiting in the queue, none lost; what
// reaches the window anyway is held back here: a close is taken up after the
// tally, and a drop, whose messages are no input to the pump on X11, is
// refused. Enabled = true wakes the event loop, since input held in the
// platform's own queue (X11) would otherwise wait for the next X event
// while, say, the scroll arrow it should stop keeps repeating.
//
// A tally that ends within a frame has nothing to show half-way: the window
// is painted once, after it, not once with the old chart and again with the
// new. Every pass of its pump still takes up whatever else was posted.

bool Window::HeldBack(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        if ((inputEnabled_ && !starting_) || disabledFor_.hasExpired(kFrameMs))
            return false;
        exposureHeld_ = true;
        return true;
    }
    if (inputEnabled_)
        return false;
    if (event->type() == QEvent::UpdateRequest && watched == this && !disabledFor_.hasExpired(kFrameMs)) {
        paintHeld_ = true;
        return true;
    }
    if (event->type() == QEvent::Close && watched == this) {
        event->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return true;
    }
    return IsUserInput(event->type());
}

void Window::SetFont(const QFont& font)
{
    QApplication::setFont(font);
    setFont(font);
}

void Window::SetEnabled(bool enabled)
{
    const bool wasBlocked = !inputEnabled_;
    inputEnabled_ = enabled;
    if (!enabled && !wasBlocked) {
        disabledFor_.start();
    }
    if (enabled && !starting_)
        ReleaseExposure();
    if (enabled && paintHeld_) {
        // The repaint manager posts no second request while one is out: this one stands for the held one.
        paintHeld_ = false;
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    if (enabled && wasBlocked)
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
}

// The window's exposure, held while it started or while a tally's first
// frame ran, now paints it.
void Window::ReleaseExposure()
{
    if (!exposureHeld_ || !windowHandle())
        return;
    exposureHeld_ = false;
    update(); // all of it: nothing may have been painted yet
    QExposeEvent exposed{QRegion(rect())};
    QCoreApplication::sendEvent(windowHandle(), &exposed);
}

// A pass through the event loop polls every socket and the platform's queue,
// a system call that costs as much as counting a few thousand draws, and a
// tally pumps every 30th record. What was posted (a paint, a queued call, the
// result of work on another thread) is taken at every pump, as a pass takes
// it; the pass itself runs at most once a millisecond. (Qt's own check of the
// window system's queue is private API, which would bind the package to one
// exact Qt build.)
void Window::DoEvents()
{
    if (inputEnabled_) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Held for the posted events too: on Windows a precise timer arrives as
    // an event posted to the dispatcher.
    const TimersHeld timers;
    if (platformPass_.isValid() && platformPass_.nsecsElapsed() < kPlatformPassNs) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    platformPass_.start();
}

double ScreenWidth()
{
    return QGuiApplication::primaryScreen()->geometry().width() * kTwipsPerPixel;
}

double ScreenHeight()
{
    return QGuiApplication::primaryScreen()->geometry().height() * kTwipsPerPixel;
}

} // namespace kivora::toolkit
