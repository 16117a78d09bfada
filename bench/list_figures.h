#pragma once
// The history list's figures, in this process on the offscreen platform:
// FixedRowView, the view ListBox is built on, beside Qt's own QListView with
// uniform item sizes, both configured as the history's list and showing the
// same records from the same kind of model, in one window that stays up.

#include "figures.h"

namespace kivora::bench {

struct ListFigures {
    Samples start;       // a view made, its rows added, the newest selected and shown, until first painted
    Samples scrollToEnd; // from the top row to the newest, until painted
    Samples deleteLast;  // the newest row removed, until the view's new range is painted
};

// `runs` runs of each view over `bodies`, interleaved; false when a view
// never painted.
bool MeasureListViews(const std::vector<std::string>& bodies, int runs, ListFigures* fixedRows, ListFigures* qtList);

} // namespace kivora::bench
