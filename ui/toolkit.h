#pragma once
// The toolkit layer: the classic control model the window is written in,
// built on Qt Widgets.
//
//   units.h          twips, &H00BBGGRR colours, point-size fonts, Japanese set-up
//   surface.h        Surface and the lightweight Label, Shape, Image painted on it
//   controls.h       TextBox, CommandButton, VScrollBar, ListBox, Frame, Menu
//   fixed_row_view.h FixedRowView, the list view under ListBox: rows of one height, no layout per row
//   control_array.h  ControlArray<T> with Load copying element 0
//   window.h         Window (life cycle, default button, input blocking), screen
//   dialogs.h        MsgBox, the save dialog, RunDialog, and answering them in tests
//   background_work.h BackgroundWork: work off the event loop, with a progress dialog when it lasts

#include "ui/toolkit/background_work.h"
#include "ui/toolkit/control_array.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/units.h"
#include "ui/toolkit/window.h"
