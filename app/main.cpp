// Program start: Japanese throughout, the options, the data folder and one
// instance per data folder, then the window runs until it is closed.

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/local_call.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"

#include "ui/form1.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/units.h"
#include "ui/toolkit/window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A start that cannot run says why, in a box and where a terminal listens.
int CannotStart(const QString& why)
{
    std::fprintf(stderr, "kivora: %s\n", why.toLocal8Bit().constData());
    kivora::toolkit::MsgBox(nullptr, why, kivora::toolkit::kOkOnly | kivora::toolkit::kCritical,
                            QStringLiteral("Kivora"));
    return 1;
}

// Calls `then` once, at the first moment the event loop would wait once the
// window is exposed (widgets paint an expose at once) and the first tally has
// run: the first paint is done and, where X is, handed to the server.
void WhenFirstPainted(kivora::Form1& form, std::function<void()> then)
{
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &form,
                     [&form, then = std::move(then), done = false]() mutable {
                         if (done || !form.windowHandle() || !form.windowHandle()->isExposed()
                             || form.LabSta->Caption().isEmpty())
                             return;
                         done = true;
                         then();
                     });
}

} // namespace

int main(int argc, char** argv)
{
    kivora::AnswerHelpOrVersion(argc, argv);

    QApplication app(argc, argv);
    kivora::SetApplicationNames();
    QApplication::setDesktopFileName(QStringLiteral("example.kivora.Kivora"));
    QApplication::setQuitOnLastWindowClosed(false); // the window quits itself once Unload is through
    kivora::toolkit::UseJapanese();
    const kivora::CommandLine options = kivora::ParseCommandLine(QApplication::arguments());
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    const kivora::DataFolder data = kivora::ChooseDataFolder(programFolder, kivora::UserDataFolder(), options.dataDir);
    if (data.path.isEmpty())
        return CannotStart(data.error);

    kivora::SingleInstance instance(data.path);
    if (!instance.IsFirst()) {
        if (!instance.Refusal().isEmpty())
            return CannotStart(instance.Refusal());
        // Another start runs on these files: its window comes up instead,
        // and this one ends before any file is read or written.
        if (kivora::AskFirstToShow(data.path, 3000))
            return 0;
        return CannotStart(kivora::TakenFolderMessage(data.path));
    }

    kivora::Form1 form(
        {QStringLiteral("Kivora"), data.path, QStringLiteral("Copyright (C) 2026 Kivora"), data.seedFolder});
    const kivora::TerminationSignals termination([&form](int) { form.EndOnSignal(); });
    // Where the connection's library is a module, later starts are heard
    // once the window is up: the library is loaded then, not before the
    // first paint (a later start asks again for a while). A start that waits
    // on a message box before its window shows (a damaged file, say), or a
    // window that is never exposed, listens after a second all the same, so
    // a later start still brings it up. Where it is linked in, there is
    // nothing to put off: listening starts at once.
    const auto listen = [&instance, &form, listening = std::make_shared<bool>(false)] {
        if (std::exchange(*listening, true))
            return;
        instance.ListenForLaterStarts([&form] { form.BringToFront(); });
    };
    if (kivora::LocalCallLoadsLate())
        QTimer::singleShot(1000, &form, listen);
    else
        listen();
    if (!form.Start())
        return form.EndStatus();
    WhenFirstPainted(form, [listen, quitWhenReady = options.quitWhenReady] {
        if (quitWhenReady) {
            // sync() waits until the window system has done what was sent (on
            // X, the frame is in the server's screen), and the moment is
            // printed for the benchmark, which times from spawn to it rather
            // than to the exit. exit(), not quit(): quit closes the window,
            // and closing saves.
            QGuiApplication::sync();
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("kivora-ready %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return; // ending: no later start is to be heard
        }
        listen();
    });
    return app.exec();
}
