#pragma once
// The program's own modules: on Linux, the parts most starts never use are
// loaded when first needed (see the top CMakeLists.txt). A module is looked
// for in the program's library folder, as installed and as built, else
// beside a program copied with it.

#include <QString>
#include <QtGlobal>

namespace kivora::storage {

// The function `entry` of the module `fileName`, which then stays loaded;
// null, with the reason on standard error, when no module of that name
// could be loaded.
QFunctionPointer ProgramModuleEntry(const QString& fileName, const char* entry);

// What the module's `entry`, a function of no arguments, hands out; null
// when the module could not be loaded.
template <class Code>
const Code* ProgramModuleCode(const QString& fileName, const char* entry)
{
    using Entry = const Code* (*)();
    const auto found = reinterpret_cast<Entry>(ProgramModuleEntry(fileName, entry));
    return found ? found() : nullptr;
}

} // namespace kivora::storage
