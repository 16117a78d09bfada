#pragma once
// The draw import's figures: texts made to slow a reader down (a field of
// quotes, one line of millions of fields, millions of short lines, the
// encoding changing at every line, numbered rows to sort, one row over and
// over), each cut to a given size, timed against a floor that any reader
// pays: the same bytes decoded and their lines counted.

#include "core/history.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace kivora::bench {

struct ImportText {
    std::string name;
    QByteArray bytes; // `size` bytes, give or take one line
};

std::vector<ImportText> ImportTexts(qsizetype size);

// Milliseconds to read the text and work out what it offers against the
// history, as a paste or drop does before its question.
double TimeImport(const QByteArray& bytes, const std::vector<DrawNumbers>& history);

// Milliseconds of the floor: the bytes decoded as UTF-8 and their line
// breaks counted.
double TimeImportFloor(const QByteArray& bytes);

} // namespace kivora::bench
