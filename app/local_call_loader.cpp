#include "app/local_call.h"

#ifdef KIVORA_LOCAL_CALL_MODULE_DIR
#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>
#endif

namespace kivora {

#ifdef KIVORA_LOCAL_CALL_MODULE_DIR

const LocalCall* TheLocalCall()
{
    // In the program's library folder as installed (and as built: the build
    // folder has the same layout), else beside a program copied with it.
    static const LocalCall* const code = [] {
        const QString program = QCoreApplication::applicationDirPath();
        QString why;
        for (const QString& folder : {program + QStringLiteral("/" KIVORA_LOCAL_CALL_MODULE_DIR), program}) {
            QLibrary module(folder + QStringLiteral("/" KIVORA_LOCAL_CALL_MODULE_NAME));
            using Entry = const LocalCall* (*)();
            if (const auto entry = reinterpret_cast<Entry>(module.resolve("kivora_local_call")))
                return entry(); // the module stays loaded: QLibrary's destructor does not unload it
            if (why.isEmpty())
                why = module.errorString();
        }
        std::fprintf(stderr, "kivora: %s\n", why.toLocal8Bit().constData());
        return static_cast<const LocalCall*>(nullptr);
    }();
    return code;
}

#else

const LocalCall* TheLocalCall()
{
    return &LocalCallCode();
}

#endif

} // namespace kivora
