// Program start: one instance per program folder, Japanese throughout, then
// the window runs until it is closed.

#include "single_instance.h"
#include "ui/form1.h"
#include "ui/toolkit/units.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivora"));
    QApplication::setQuitOnLastWindowClosed(false); // the window quits itself once Unload is through

    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    kivora::SingleInstance instance(folder);
    if (!instance.IsFirst())
        return 0; // silently, before any file is read or written

    Q_INIT_RESOURCE(icons);
    kivora::toolkit::UseJapanese();
    kivora::Form1 form({QStringLiteral("Kivora"), folder, QStringLiteral("Copyright (C) 2026 Kivora")});
    if (!form.Start())
        return 0;
    return app.exec();
}
