#pragma once
// The small run-time vocabulary the rest of the program is written in:
// the numeric value of a text, float to integer with ties to even, the
// digit patterns "0000 " and "00", decimal and hexadecimal text, the
// single-precision decimal text of the settings file and AddPathSep.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivora {

// The number the text begins with (leading blanks skipped, optional sign,
// digits, fraction, exponent); 0 for an empty text or one that begins with
// no number. "05" and "5" both give 5.
double ValueOf(std::string_view text);

// Nearest whole number, an exact half going to the even neighbour
// (17.5 -> 18, 18.5 -> 18). Values beyond the 32-bit range are clamped and
// NaN gives 0, so no caller can hit undefined behaviour.
std::int32_t RoundToInt32(double value);

// Pattern "0000 ": at least four digits with leading zeros, then one space.
std::string FormatSeq(std::int64_t number);
// Pattern "00": at least two digits with leading zeros.
std::string FormatTwoDigits(std::int64_t number);

// Plain decimal text: digits, a leading "-" for a negative value.
std::string DecimalText(std::int64_t number);
// Upper-case hexadecimal without leading zeros; a value with the top bit
// set therefore has eight digits.
std::string HexText(std::uint32_t value);
// Reads 1 to 8 hexadecimal digits (either case) as an unsigned value, so
// every text HexText writes reads back the same. Anything else: nullopt.
std::optional<std::uint32_t> ParseHex(std::string_view text);

// A whole text that is a decimal number ("-300", "709.5", "1E+07");
// nullopt when anything but the number (and surrounding blanks) is there.
std::optional<double> ParseDecimal(std::string_view text);

// A single-precision value as decimal text with at most 7 significant
// digits: no leading zeros, no trailing zeros in the fraction, "." only when
// there is a fraction ("709.5", "-300", "0.5").
std::string SingleText(float value);

// path followed by sep unless its last character already is sep; "" gives sep.
std::string AddPathSep(std::string_view path, char sep);

} // namespace kivora
