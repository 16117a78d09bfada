#pragma once
// The history file's figures: the floor of the save at close (the load's
// floor, reading the file's bytes, is timed where it is used).

#include "figures.h"

#include <QString>

namespace kivora::bench {

// The parsed draws formatted into one buffer by a plain loop and written
// with QSaveFile (the data flushed to disk, then the rename). NaN when the
// write failed.
double TimePlainSave(const std::vector<ParsedDraw>& draws, const QString& path);

} // namespace kivora::bench
