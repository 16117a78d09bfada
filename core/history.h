#pragma once
// The text forms of one draw.
//
//   DrawRecord  "0012 05 09 17 23 38 41"  sequence number ("0000 "), then the body
//   RecordBody  "05 09 17 23 38 41"       six two-digit numbers, ascending
//
// The history itself is the item list of the window's history list box;
// these functions only make and take apart its texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivora {

inline constexpr std::size_t kBodyLength = 17;
inline constexpr int kNumbersPerDraw = 6;
inline constexpr int kHighestNumber = 43;

// The six two-digit texts, in ascending text order, joined by single spaces.
// For two-digit texts text order and numeric order agree.
std::string MakeRecordBody(std::array<std::string, kNumbersPerDraw> numbers);
// The same for texts that are already in ascending order.
std::string JoinRecordBody(const std::array<std::string, kNumbersPerDraw>& ascending);

// The record with the given sequence number (the 1-based position in the
// history) in front of the body: FormatSeq(sequence) + body.
std::string MakeDrawRecord(int sequence, std::string_view body);

// The part of a record that the history file stores: everything after the
// sequence number and its space. For every well-formed record that is its
// last 17 characters, whatever the width of the number; a hand-edited line
// of another length comes back exactly as it was read.
std::string_view BodyOf(std::string_view record);

// True when body is a draw in the tool's own form: six different two-digit
// numbers from 01 to 43, ascending, joined by single spaces, nothing else.
// Its text is made again from its numbers; any other line (a hand edit)
// keeps its own text.
bool IsDrawBody(std::string_view body);

// The six numbers of a record, parsed once when it enters the history so
// that a recount reads small integers instead of text.
using DrawNumbers = std::array<std::uint8_t, kNumbersPerDraw>;
// A body in the tool's own form (IsDrawBody); all zero for any other.
DrawNumbers ParseDrawBody(std::string_view body);
// What the tally counts of any line: at each of the six places of a number
// (characters 1-2, 4-5, 7-8, 10-11, 13-14 and 16-17 of the body, counted in
// characters as the list shows them) the numeric value of those two
// characters (ValueOf), less one and rounded, is the counter it adds to:
// "41 05 17 09 38 23", "05 09 17 23 38 41 memo" and "05,09,17,23,38,41"
// count as 05 09 17 23 38 41. In the line's order, repeats kept. All zero
// when one of the six is no number from 1 to 43 (a blank line, "44", "ab"):
// such a line cannot be counted.
DrawNumbers TallyNumbersOf(std::string_view body);
// True for the numbers of a line that the tally counts.
inline bool IsDraw(const DrawNumbers& draw)
{
    return draw[0] != 0;
}
// The body text of a parsed draw: ParseDrawBody(DrawBodyText(d)) == d.
std::string DrawBodyText(const DrawNumbers& draw);
// MakeDrawRecord(sequence, DrawBodyText(draw)) written into out, reusing its
// storage: a save makes one record after another.
void AssignDrawRecord(std::string& out, int sequence, const DrawNumbers& draw);

} // namespace kivora
