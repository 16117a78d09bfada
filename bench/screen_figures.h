#pragma once
// The on-screen twins of the Return and the recount: the program and the
// floor window (label_window.h) running side by side on an X server, each
// key sent through XTEST as a keyboard would send it, and the time from the
// key press leaving this process to the first X DAMAGE report of the
// chart's (the floor's label's) pixels drawn in the server's screen. Each
// timed key is checked to have changed those pixels, and each draw added is
// deleted again through the window's keys, which must give the chart back.

#include "figures.h"

#include <QRect>
#include <QString>

#include <string>

namespace kivora::bench {

struct ScreenFigures {
    // Return after six numbers typed, N = 15 and N = 9,999
    Samples return15, returnAll;
    // the spinner's key that steps N back up to 15 (to 9,999) after a step down
    Samples step15, stepAll;
    Samples label; // Return in the floor's line edit, until its label is drawn
};

struct ScreenSetup {
    std::string display;
    bool windowManager = true;
    QString work;
    QString history;  // a history file, copied into a folder for each program
    int draws = 9999; // in it: the larger N tallies them all
    QRect chart;      // the chart below the status line, in the window's pixels
    int runs = 11;
};

// false with *error when a figure could not be taken.
bool MeasureOnScreen(const ScreenSetup& setup, ScreenFigures* figures, std::string* error);

} // namespace kivora::bench
