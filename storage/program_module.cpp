/*
 * Looks for a module in two folders in turn and returns the entry from the first where it
 * resolves.
 */
#include "storage/program_module.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>

namespace kivora::storage {

QFunctionPointer ProgramModuleEntry(const QString& fileName, const char* entry)
{
    const QString program = QCoreApplication::applicationDirPath();
    QString why;
    for (const QString& folder : {program + QStringLiteral("/" KIVORA_MODULE_DIR_FROM_PROGRAM), program}) {
        QLibrary module(folder + QLatin1Char('/') + fileName);
        if (const QFunctionPointer found = module.resolve(entry))
            return found; // QLibrary's destructor leaves the module loaded
        // The first folder's error is the one reported; a failure in the fallback folder beside
        // the program would otherwise hide it.
        if (why.isEmpty())
            why = module.errorString();
    }
    std::fprintf(stderr, "kivora: %s\n", why.toLocal8Bit().constData());
    return nullptr;
}

} // namespace kivora::storage
