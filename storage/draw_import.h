#pragma once
// Draws read from pasted text or a dropped file: the results CSV that people
// download (with or without its header row), or plain lines of six numbers.
// Nothing is guessed: a line that is not clearly one draw is refused, with
// its line number and a reason the user can read.
//
// Accepted forms, one draw a line:
//   header row naming 第1数字..第6数字, 数字1..数字6 or 本数字1..本数字6
//     (any column order, other columns ignored; a column that numbers the
//     draws, 開催回, 回号, 回, 抽せん回, 番号 ..., orders the rows)
//   "1234,2023/10/02,05,09,17,23,38,41,12,..."   second field a date (y/m/d,
//     "/" or "-"): fields 3 to 8 are the draw, the first its draw number
//   "05 09 17 23 38 41", "41,5,17,9,38,23"       exactly six different whole
//     numbers 1..43, any order, blanks, commas or tabs between them
//   "0012 05 09 17 23 38 41"                     a history list line: its
//     record number (four digits or more) in front is skipped
// A line without digits is skipped, unless it holds characters that could
// not be decoded: that one is refused too. Full-width digits, the
// full-width comma and the ideographic space read as their ASCII forms.

#include "core/history.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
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

// Refused and repeated lines are all counted; the first this many are kept
// in full for naming (a file of nothing but refused lines stays small).
inline constexpr std::size_t kLinesKept = 100;

struct DrawsRead {
    // In reading order, except rows with a draw number: those take the
    // places of the numbered rows in ascending order of it.
    std::vector<Draw> draws;
    std::vector<int> numbers;         // each draw's number from the file, 0 when its line has none
    std::vector<int> lines;           // each draw's line
    std::vector<RefusedLine> refused; // the first kLinesKept
    std::size_t refusedCount = 0;
    // Lines that repeat a numbered draw read before (the same number and the
    // same six numbers): read once. A number repeated with other numbers is
    // refused instead.
    std::vector<int> repeated; // the first kLinesKept
    std::size_t repeatedCount = 0;
    std::size_t headerCount = 0; // header rows read
};

// Called now and then during a read with the share done so far (0..1);
// false stops the read, which then returns what it has.
using ReadProgress = std::function<bool(double done)>;

// The text of a file or of clipboard bytes: a byte order mark decides (UTF-8,
// UTF-16 or UTF-32, the mark dropped); otherwise each line is UTF-8 when its
// bytes are valid UTF-8 and CP932 (Shift_JIS as Windows writes it) when not,
// so that one line from another editor does not garble the rest.
QString DecodeDrawText(QByteArrayView bytes);

// CP932 bytes as text, an undecodable byte as U+FFFD. Uses Qt's converter
// (present when Qt is built with ICU, as on Debian), else the system's
// (DecodeCp932WithSystem). False when neither can convert.
bool DecodeCp932(QByteArrayView bytes, QString* text);
// The same through MultiByteToWideChar on Windows and iconv elsewhere.
// False where the platform has neither.
bool DecodeCp932WithSystem(QByteArrayView bytes, QString* text);

// Linear in the text, whatever it holds.
DrawsRead ReadDrawText(const QString& text, const ReadProgress& progress = {});
// DecodeDrawText, then ReadDrawText.
DrawsRead ReadDrawBytes(QByteArrayView bytes, const ReadProgress& progress = {});

// What an import adds to the history, and what the question says about it.
struct DrawsOffer {
    std::vector<Draw> draws; // to append after the history's newest draw, in order
    // The read draws up to the place where a run of them equals the
    // history's newest draws (the longest such run, the latest where two are
    // as long): not offered. overlap is the length of that run.
    std::size_t skipped = 0;
    std::size_t overlap = 0;
    // Draw numbers missing between the numbered draws offered (and the last
    // one skipped): first and last of each gap, the first kLinesKept.
    std::vector<std::pair<int, int>> gaps;
    std::size_t gapCount = 0;
    // Offered draws whose six numbers the history, or a draw offered before
    // them, already holds: added all the same, but said so.
    std::size_t alike = 0;
    int firstAlikeLine = 0;
};

// history: the draws as the tally reads them (TallyNumbersOf), oldest first,
// each compared in ascending order; a record the tally cannot count (all
// zero) is left out as the tally leaves it out.
DrawsOffer DrawsToOffer(const std::vector<DrawNumbers>& history, const DrawsRead& read);

// A draw's numbers as the history keeps them.
DrawNumbers NumbersOf(const Draw& draw);
// The record body of a draw, "05 09 17 23 38 41", as the history stores it.
std::string RecordBodyOf(const Draw& draw);

} // namespace kivora::storage
