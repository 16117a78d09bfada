#pragma once

// The window's icon, at 16 and 32 pixels (the title bar, the task bar and
// the about box's picture).

#include <QIcon>

namespace kivora {

// Made from pixels built into the program (window_icon_pixels.inc, written
// from the installed PNG icons by tests/window_icon_test --write). A PNG is
// read through Qt's image reader, which first looks through every image
// plugin installed: a directory read and three plugins opened at each start.
QIcon WindowIcon();

} // namespace kivora
