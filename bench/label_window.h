#pragma once
// The floor of the Return and the recount: a window of the main window's
// size with a line edit whose Return changes a label, in this process
// (window_figures.h) and on the screen (baseline_window.cpp, built as
// bench_label_window, where the Return also empties the edit: typed into
// first, the edit and the label are both repainted).

#include <QRect>
#include <QSize>

namespace kivora::bench {

inline constexpr QSize kLabelWindowSize{716, 418};
inline constexpr QRect kLabelWindowEdit{8, 8, 240, 42};
inline constexpr QRect kLabelWindowLabel{8, 368, 24, 15}; // where the chart's first count stands

} // namespace kivora::bench
