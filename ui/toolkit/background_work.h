#pragma once
// Work that can take longer than a moment (reading a large dropped file)
// runs in a thread of its own, so that the window keeps painting and
// answering meanwhile. When it runs for more than about half a second, a
// progress dialog opens over the window, modal to it, whose キャンセル stops
// the work. The end of the work is handed back on the window's thread, and
// only once no tally, message box or menu of the window is running, so that
// nothing it leads to starts inside one of them.

#include <atomic>
#include <functional>
#include <memory>

#include <QString>

class QObject;
class QProgressBar;
class QProgressDialog;
class QThread;
class QTimer;

namespace kivora::toolkit {

class Window;

// What the work sees of the dialog: where to say how far it got, and
// whether the user cancelled it. Shared with the thread, so it outlives
// whatever owns the work.
class WorkProgress {
public:
    // The share done, 0 to 1.
    void Report(double done) const { permille_.store(int(done * 1000.0), std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    friend class BackgroundWork;
    mutable std::atomic<int> permille_{0};
    std::atomic<bool> cancelled_{false};
};

class BackgroundWork {
public:
    using Task = std::function<void(const WorkProgress& progress)>;

    // How long the work runs before the dialog opens.
    static constexpr int kDialogAfterMs = 500;

    // Starts task at once; `label` is the dialog's text. finished runs on
    // the window's thread after task has returned, unless the user
    // cancelled.
    BackgroundWork(Window* window, const QString& label, Task task, std::function<void()> finished);
    // Cancels the work and waits for it; a task stuck in the system longer
    // than a few seconds is left to end on its own.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Until finished has returned (or the work was cancelled and has ended).
    bool Running() const { return running_; }

private:
    void Deliver();
    void CloseDialog();

    Window* window_;
    std::shared_ptr<WorkProgress> progress_;
    std::function<void()> finished_;
    std::unique_ptr<QObject> context_; // the receiver of the thread's end and of the timers
    std::unique_ptr<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr; // the dialog's, set directly: its setValue would run the event loop
    QTimer* poll_ = nullptr;      // moves the bar
    QThread* thread_ = nullptr;
    bool running_ = true;
};

} // namespace kivora::toolkit
