#include "ui/toolkit/window.h"

#include "core/runtime.h"
#include "ui/toolkit/held_timers.h"
#include "ui/toolkit/units.h"

#include <algorithm>
#include <deque>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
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
        CorrectCentringOnce(); // before the first paint, when the frame is already known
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
    if (oleDropMode_ != 1 || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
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
    left_ = twips;
    PlaceOnScreen();
}

void Window::SetTop(double twips)
{
    centredAbove_.reset();
    top_ = twips;
    PlaceOnScreen();
}

void Window::Centre(double above)
{
    centredAbove_ = above;
    PlaceCentred();
}

void Window::PlaceCentred()
{
    // Fractions are kept.
    left_ = (ScreenWidth() - Width()) / 2;
    top_ = (ScreenHeight() - Height()) / 2 - *centredAbove_;
    PlaceOnScreen();
}

bool Window::CorrectCentringOnce()
{
    if (frameSeen_ || !centredAbove_ || frameGeometry().size() == size())
        return false;
    frameSeen_ = true;
    PlaceCentred();
    return true;
}

void Window::resizeEvent(QResizeEvent* event)
{
    Surface::resizeEvent(event);
    CorrectCentringOnce();
}

void Window::PlaceOnScreen()
{
    move(PixelsOf(left_), PixelsOf(top_));
}

void Window::moveEvent(QMoveEvent* event)
{
    Surface::moveEvent(event);
    if (CorrectCentringOnce())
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

bool Window::OnAScreen() const
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    return IsReachable(QRect(QPoint(PixelsOf(left_), PixelsOf(top_)), outer), areas);
}

bool IsReachable(const QRect& outer, const QList<QRect>& availableAreas)
{
    constexpr int kTitleBarRows = 24, kGripWidth = 64, kGripRows = 4;
    const QRect titleBar(outer.topLeft(), QSize(outer.width(), kTitleBarRows));
    for (const QRect& area : availableAreas) {
        const QRect grip = area.intersected(titleBar);
        if (grip.width() >= std::min(kGripWidth, outer.width()) && grip.height() >= kGripRows)
            return outer.width() <= area.width() && outer.height() <= area.height();
    }
    return false;
}

int Window::WindowState() const
{
    if (isMinimized())
        return 1;
    if (isMaximized())
        return 2;
    return 0;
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

void Window::DoEvents()
{
    if (inputEnabled_) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const TimersHeld timers;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

namespace {
std::deque<MsgBoxAnswer>& MsgBoxAnswers()
{
    static std::deque<MsgBoxAnswer> answers;
    return answers;
}
} // namespace

void AnswerNextMsgBox(MsgBoxAnswer answer)
{
    MsgBoxAnswers().push_back(std::move(answer));
}

std::deque<FileDialogAnswer>& FileDialogAnswers();

void ForgetMsgBoxAnswers()
{
    MsgBoxAnswers().clear();
    FileDialogAnswers().clear();
}

int MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(prompt);
    switch (style & 0x70) {
    case kCritical: box.setIcon(QMessageBox::Critical); break;
    case kQuestion: box.setIcon(QMessageBox::Question); break;
    case kExclamation: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((style & 0x0F) == kYesNo) {
        box.setDefaultButton(box.addButton(QMessageBox::Yes));
        box.setEscapeButton(box.addButton(QMessageBox::No));
    } else if ((style & 0x0F) == kYesNoCancel) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
    } else {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    }
    if (MsgBoxAnswers().empty()) {
        box.exec();
    } else {
        const MsgBoxAnswer answer = std::move(MsgBoxAnswers().front());
        MsgBoxAnswers().pop_front();
        answer(box);
    }
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return kYes;
    case QMessageBox::No: return kNo;
    case QMessageBox::Cancel: return kCancel;
    case QMessageBox::Ok: return kOk;
    default: return (style & 0x0F) == kYesNoCancel ? kCancel : (style & 0x0F) == kYesNo ? kNo : kOk;
    }
}

std::deque<FileDialogAnswer>& FileDialogAnswers()
{
    static std::deque<FileDialogAnswer> answers;
    return answers;
}

void AnswerNextFileDialog(FileDialogAnswer answer)
{
    FileDialogAnswers().push_back(std::move(answer));
}

QString SaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                     const QString& filter)
{
    QFileDialog dialog(parent, title, QDir(folder).filePath(fileName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QFileInfo(fileName).suffix());
    if (!FileDialogAnswers().empty()) {
        const FileDialogAnswer answer = std::move(FileDialogAnswers().front());
        FileDialogAnswers().pop_front();
        return answer(dialog);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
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
