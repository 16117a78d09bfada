#pragma once
// Draws read from pasted text or a dropped file: the results CSV that people
// download (with or without its header row), or plain lines of six numbers;
// and what of them an import offers to add to the history. Nothing is
// guessed: a line that is not clearly one draw is refused, with its line
// number and a reason the user can read. The text comes in as UTF-16, as the
// clipboard and the decoder (storage/text_decoding.h) hand it over.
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
// not be decoded (U+FFFD): that one is refused too. Full-width digits, the
// full-width comma and the ideographic space read as their ASCII forms.

#include "core/history.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivora {

struct RefusedLine {
    int line = 0;          // 1-based, counted in the text
    std::u16string text;   // the line as it stands
    std::u16string reason; // Japanese, one short sentence
};

// Refused and repeated lines are all counted; the first this many are kept
// in full for naming (a file of nothing but refused lines stays small).
inline constexpr std::size_t kLinesKept = 100;

struct DrawsRead {
    // Each draw's numbers ascending. In reading order, except rows with a
    // draw number: those take the places of the numbered rows in ascending
    // order of it.
    std::vector<DrawNumbers> draws;
    std::vector<int> numbers;         // each draw's number from the file, -1 when its line has none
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

// Linear in the text, whatever it holds.
DrawsRead ReadDrawText(std::u16string_view text, const ReadProgress& progress = {});

// What an import adds to the history, and what the question says about it.
struct DrawsOffer {
    std::vector<DrawNumbers> draws; // to append after the history's newest draw, in order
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

} // namespace kivora
