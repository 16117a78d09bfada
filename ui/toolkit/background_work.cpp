#include "ui/toolkit/background_work.h"

#include "ui/toolkit/window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace kivora::toolkit {

namespace {

constexpr int kProgressEveryMs = 50;
constexpr int kRetryAfterMs = 10;
constexpr int kWaitAtEndMs = 3000;

} // namespace

BackgroundWork::BackgroundWork(Window* window, const QString& label, Task task, std::function<void()> finished)
    : window_(window), progress_(std::make_shared<WorkProgress>()), finished_(std::move(finished)),
      context_(std::make_unique<QObject>())
{
    dialog_ = std::make_unique<QProgressDialog>(label, QStringLiteral("キャンセル"), 0, 1000, window);
    dialog_->setWindowTitle(window->Caption());
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    bar_ = new QProgressBar(dialog_.get());
    dialog_->setBar(bar_);
    dialog_->setRange(0, 1000);
    // The dialog opens by its own timer once this much has passed with the
    // value at its minimum.
    dialog_->setMinimumDuration(kDialogAfterMs);
    dialog_->setValue(0);
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, context_.get(), [this] {
        progress_->cancelled_ = true;
        dialog_->hide();
    });
    poll_ = new QTimer(context_.get());
    QObject::connect(poll_, &QTimer::timeout, context_.get(),
                     [this] { bar_->setValue(progress_->permille_.load(std::memory_order_relaxed)); });
    poll_->start(kProgressEveryMs);

    thread_ = QThread::create([progress = progress_, task = std::move(task)] { task(*progress); });
    QObject::connect(thread_, &QThread::finished, context_.get(), [this] { Deliver(); });
    thread_->start();
}

BackgroundWork::~BackgroundWork()
{
    context_.reset(); // no end handed on any more
    progress_->cancelled_ = true;
    if (thread_->wait(QDeadlineTimer(kWaitAtEndMs)))
        delete thread_;
    // else the thread keeps its own share of the progress and ends on its own.
    CloseDialog();
}

void BackgroundWork::CloseDialog()
{
    if (context_)
        poll_->stop();
    dialog_.reset();
    bar_ = nullptr;
}

void BackgroundWork::Deliver()
{
    CloseDialog();
    if (progress_->Cancelled()) {
        running_ = false;
        return;
    }
    // A tally's pump, a message box or a menu may be running: wait for it to end.
    if (!window_->Enabled() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(kRetryAfterMs, context_.get(), [this] { Deliver(); });
        return;
    }
    finished_();
    running_ = false;
}

} // namespace kivora::toolkit
