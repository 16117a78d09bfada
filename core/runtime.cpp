/*
 * Converts between text and numbers without reporting errors by exception: the lenient reader
 * takes whatever number leads the text and falls back to zero, while the strict ones return an
 * empty optional unless the whole text fits. Both decimal readers measure the number with one
 * shared scanner before converting it, so they agree on what a number looks like. The tally in
 * core/history.cpp chains the lenient reader with the rounding here, and its record texts follow
 * the sequence format made here.
 */
#include "core/runtime.h"

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kivora {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Length of the longest decimal number at the start of text (after the
// caller skipped blanks): sign, digits, fraction, exponent. 0 if none.
std::size_t NumberPrefixLength(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point will do, so "5." and ".5" count, but "-" or "." alone
    // does not.
    if (digits == 0)
        return 0;
    // An exponent is taken only with a digit behind it: "5e+3" gives 4, "5e" gives 1 and leaves
    // the "e" outside the number.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The copy gives strtod the terminating null that a view lacks, and ends at the measured length,
// so "0x1F" is read as 0, not as hexadecimal.
double ParseNumberPrefix(std::string_view text, std::size_t length)
{
    const std::string copy(text.substr(0, length));
    return std::strtod(copy.c_str(), nullptr);
}

} // namespace

double ValueOf(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    text.remove_prefix(start);
    const std::size_t length = NumberPrefixLength(text);
    return length == 0 ? 0.0 : ParseNumberPrefix(text, length);
}

std::int32_t RoundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // std::nearbyint honours the current rounding mode; the program never
    // changes it from the default, round to nearest with ties to even.
    const double rounded = std::nearbyint(value);
    // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// Four is a minimum width: 12 gives "0012 ", 12345 gives "12345 ".
std::string FormatSeq(std::int64_t number)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld ", static_cast<long long>(number));
    return buffer;
}

std::string FormatTwoDigits(std::int64_t number)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(number));
    return buffer;
}

std::string DecimalText(std::int64_t number)
{
    return std::to_string(number);
}

std::string HexText(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return buffer;
}

std::optional<std::uint32_t> ParseHex(std::string_view text)
{
    // Eight digits fill 32 bits exactly, so the loop below cannot overflow.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isxdigit(u))
            return std::nullopt;
        const std::uint32_t digit = IsDigit(c) ? std::uint32_t(c - '0') : std::uint32_t(std::toupper(u) - 'A' + 10);
        value = value * 16 + digit;
    }
    return value;
}

std::optional<double> ParseDecimal(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    const std::size_t length = NumberPrefixLength(text);
    if (length == 0 || length != text.size())
        return std::nullopt;
    const double value = ParseNumberPrefix(text, length);
    // A well-formed number can still overflow to infinity, as "1e999" does.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string SingleText(float value)
{
    // Also catches negative zero, which would print as "-0".
    if (value == 0.0f || std::isnan(value))
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    return buffer;
}

std::string AddPathSep(std::string_view path, char sep)
{
    std::string result(path);
    // An empty path becomes the separator alone.
    if (result.empty() || result.back() != sep)
        result.push_back(sep);
    return result;
}

} // namespace kivora
