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
#include <QSize>
#include <QString>

#include <memory>
#include <string>

namespace kivora::bench {

struct ScreenFigures {
    // Return after six numbers typed, N = 15 and N = 9,999
    Samples return15, returnAll;
    // the spinner's key that steps N back up to 15 (to 9,999) after a step down
    Samples step15, stepAll;
    Samples label; // Return in the floor's empty line edit, until its label is drawn
    // the same after two digits typed into the edit, which the Return empties:
    // a line edit and a label repainted, the floor of both keys above
    Samples editAndLabel;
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

// The first full drawing of each new top-level window of `size` on the X
// server on `display`, as X DAMAGE reports it to a client of its own (a
// thread reads the server's events as they come): the moment the drawings
// since the window was made have covered all of it, the start's first
// paint in the server's screen.
class FirstDrawings {
public:
    FirstDrawings(const std::string& display, QSize size);
    ~FirstDrawings();
    FirstDrawings(const FirstDrawings&) = delete;
    FirstDrawings& operator=(const FirstDrawings&) = delete;

    bool Ok() const;
    // Milliseconds from spawnedNs (the steady clock) to the first full
    // drawing of a window made since; NaN when none was seen within waitMs.
    double FirstSince(long long spawnedNs, int waitMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kivora::bench
