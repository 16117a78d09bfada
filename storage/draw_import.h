#pragma once
// Draws read from pasted text or a dropped file: the results CSV that people
// download (with or without its header row), or plain lines of six numbers.
// Nothing is guessed: a line that is not clearly one draw is refused, with
// its line number and a reason the user can read.
//
// Accepted forms, one draw a line:
//   header row naming 第1数字..第6数字, 数字1..数字6 or 本数字1..本数字6
//     (any column order, other columns ignored; 開催回 orders the rows)
//   "1234,2023/10/02,05,09,17,23,38,41,12,..."   second field a date (y/m/d,
//     "/" or "-"): fields 3 to 8 are the draw, the first its draw number
//   "05 09 17 23 38 41", "41,5,17,9,38,23"       exactly six different whole
//     numbers 1..43, any order, blanks, commas or tabs between them
//   "0012 05 09 17 23 38 41"                     a history list line: its
//     record number (four digits or more) in front is skipped
// A line without digits is skipped. Full-width digits, the full-width comma
// and the ideographic space read as their ASCII forms.

#include "core/history.h"
#include "core/tally.h"

#include <array>
#include <string>
#include <vector>

#include <QByteArrayView>
#include <QString>

namespace kivora::storage {

using Draw = std::array<int, kNumbersPerDraw>; // ascending

struct RefusedLine {
    int line = 0;   // 1-based, counted in the decoded text
    QString text;   // the line as it stands
    QString reason; // Japanese, one short sentence
};

struct DrawsRead {
    std::vector<Draw> draws; // in reading order, except rows with a draw number: ascending by it
    std::vector<RefusedLine> refused;
};

// The text of a file or of clipboard bytes: UTF-8 when the bytes are valid
// UTF-8, otherwise CP932 (Shift_JIS as Windows writes it); a byte order mark
// is dropped, and one for UTF-16 or UTF-32 decodes the bytes as that.
QString DecodeDrawText(QByteArrayView bytes);

// CP932 bytes as text, an undecodable byte as U+FFFD. Uses Qt's converter
// (present when Qt is built with ICU, as on Debian), else the system's
// (DecodeCp932WithSystem). False when neither can convert.
bool DecodeCp932(QByteArrayView bytes, QString* text);
// The same through MultiByteToWideChar on Windows and iconv elsewhere.
// False where the platform has neither.
bool DecodeCp932WithSystem(QByteArrayView bytes, QString* text);

DrawsRead ReadDrawText(const QString& text);
// DecodeDrawText, then ReadDrawText.
DrawsRead ReadDrawBytes(QByteArrayView bytes);

// The draws to offer for adding: when read begins with the whole history
// (the same draws in the same order), only those after it; otherwise all.
std::vector<Draw> DrawsToOffer(const std::vector<Draw>& history, const std::vector<Draw>& read);
// The same against the history's records, read only when read is long
// enough to begin with all of them, and only until one differs.
std::vector<Draw> DrawsToOffer(std::int32_t recordCount, const RecordAt& recordAt, const std::vector<Draw>& read);

// The history's records as draws, oldest first, each as the tally reads it
// (TallyNumbersOf, in ascending order). A record the tally cannot count
// gives a Draw of zeros, which equals no read draw.
std::vector<Draw> HistoryDraws(std::int32_t recordCount, const RecordAt& recordAt);

// A draw's numbers as the history keeps them.
DrawNumbers NumbersOf(const Draw& draw);
// The record body of a draw, "05 09 17 23 38 41", as the history stores it.
std::string RecordBodyOf(const Draw& draw);

} // namespace kivora::storage
