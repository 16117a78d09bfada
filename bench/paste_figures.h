#pragma once
// The paste's figures, on Xvfb: lines of the results CSV put on the
// clipboard by xclip, pasted as the window pastes them (paste_reader.cpp)
// against the clipboard transfer alone: `xclip -o` of the same text, spawn
// to exit, and the clipboard's text read in the pasting process.

#include "figures.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace kivora::bench {

// `lines` rows "n,2024/01/01,05,09,17,23,38,41" of draws unlike the
// benchmark's histories, oldest first.
QByteArray PastedLines(int lines);

struct PasteFigures {
    Samples paste;    // the clipboard's text, read and offered
    Samples text;     // the clipboard's text alone, in the same process
    Samples transfer; // xclip -o of the same text
};

// `runs` interleaved runs of each, with the text on the clipboard of the X
// server on `display`; false with *error when one could not be taken.
bool MeasurePaste(const QByteArray& text, int lines, const QString& history, const std::string& display,
                  const QString& work, int runs, PasteFigures* figures, std::string* error);

} // namespace kivora::bench
