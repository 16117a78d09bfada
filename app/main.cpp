// Program start: Japanese throughout, the options, the data folder and one
// instance per data folder, then the window runs until it is closed.

#include "command_line.h"
#include "data_folder.h"
#include "single_instance.h"
#include "termination_signals.h"

#include "ui/form1.h"
#include "ui/toolkit/units.h"
#include "ui/toolkit/window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QWindow>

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
    if (data.path.isEmpty()) {
        kivora::toolkit::MsgBox(nullptr, data.error, kivora::toolkit::kOkOnly | kivora::toolkit::kCritical,
                                QStringLiteral("Kivora"));
        return 1;
    }

    kivora::SingleInstance instance(data.path);
    if (!instance.IsFirst())
        return 0; // silently, before any file is read or written

    Q_INIT_RESOURCE(icons);
    kivora::Form1 form(
        {QStringLiteral("Kivora"), data.path, QStringLiteral("Copyright (C) 2026 Kivora"), data.seedFolder});
    const kivora::TerminationSignals termination([&form](int) { form.EndOnSignal(); });
    if (!form.Start())
        return 0;
    if (options.quitWhenReady) {
        // Exposed means painted (widgets paint an expose at once); a status
        // line means the first tally ran. exit(), not quit(): quit closes the
        // window, and closing saves.
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &form, [&form] {
            if (form.windowHandle() && form.windowHandle()->isExposed() && !form.LabSta->Caption().isEmpty())
                QCoreApplication::exit(0);
        });
    }
    return app.exec();
}
