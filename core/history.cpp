#include "core/history.h"

#include "core/runtime.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kivora {

std::string MakeRecordBody(std::array<std::string, kNumbersPerDraw> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return JoinRecordBody(numbers);
}

std::string JoinRecordBody(const std::array<std::string, kNumbersPerDraw>& ascending)
{
    std::string body;
    for (const std::string& number : ascending) {
        body += number;
        body += ' ';
    }
    while (!body.empty() && body.back() == ' ')
        body.pop_back();
    return body;
}

namespace {

// FormatSeq for a sequence that is not negative, into out, written by hand:
// records are made one per line, and snprintf was most of that cost.
void AssignSeq(std::string& out, unsigned sequence, std::size_t bodyLength)
{
    char digits[16];
    std::size_t count = 0;
    for (unsigned value = sequence; value != 0 || count < 4; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    out.resize(count + 1 + bodyLength);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    out[count] = ' ';
}

// The bytes of the UTF-8 character that starts at i, as the list shows the
// text: a lead byte and the continuation bytes it announces (fewer where
// they stop early); any other byte is a character of its own.
std::size_t CharacterLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4
        : lead >= 0xE0 && lead < 0xF0                      ? 3
        : lead >= 0xC2 && lead < 0xE0                      ? 2
                                                           : 1;
    for (std::size_t k = 1; k < length; ++k)
        if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return k;
    return length;
}

} // namespace

void WriteDrawBody(char* out, const DrawNumbers& draw)
{
    for (std::size_t i = 0; i < draw.size(); ++i) {
        out[3 * i] = static_cast<char>('0' + draw[i] / 10);
        out[3 * i + 1] = static_cast<char>('0' + draw[i] % 10);
        if (3 * i + 2 < kBodyLength)
            out[3 * i + 2] = ' ';
    }
}

std::string MakeDrawRecord(int sequence, std::string_view body)
{
    if (sequence < 0)
        return FormatSeq(sequence) + std::string(body);
    std::string record;
    AssignSeq(record, static_cast<unsigned>(sequence), body.size());
    body.copy(record.data() + (record.size() - body.size()), body.size());
    return record;
}

void AssignDrawRecord(std::string& out, int sequence, const DrawNumbers& draw)
{
    if (sequence < 0) {
        out = MakeDrawRecord(sequence, DrawBodyText(draw));
        return;
    }
    AssignSeq(out, static_cast<unsigned>(sequence), kBodyLength);
    WriteDrawBody(out.data() + (out.size() - kBodyLength), draw);
}

std::string_view BodyOf(std::string_view record)
{
    const std::size_t space = record.find(' ');
    return space == std::string_view::npos ? record : record.substr(space + 1);
}

bool IsDrawBody(std::string_view body)
{
    return IsDraw(ParseDrawBody(body));
}

std::string DrawBodyText(const DrawNumbers& draw)
{
    std::string body(kBodyLength, ' ');
    WriteDrawBody(body.data(), draw);
    return body;
}

DrawNumbers TallyNumbersOf(std::string_view body)
{
    if (const DrawNumbers own = ParseDrawBody(body); IsDraw(own))
        return own;
    // start[c]: the byte where character c begins; the body's end past it.
    std::array<std::size_t, kBodyLength + 1> start{};
    std::size_t c = 0;
    for (std::size_t i = 0; i < body.size() && c < start.size(); i += CharacterLength(body, i))
        start[c++] = i;
    for (; c < start.size(); ++c)
        start[c] = body.size();
    DrawNumbers draw{};
    for (std::size_t place = 0; place < draw.size(); ++place) {
        const std::size_t from = start[3 * place];
        const std::int32_t k = RoundToInt32(ValueOf(body.substr(from, start[3 * place + 2] - from)) - 1);
        if (k < 0 || k >= kHighestNumber)
            return {};
        draw[place] = static_cast<std::uint8_t>(k + 1);
    }
    return draw;
}

namespace {

constexpr std::uint64_t EveryByte(std::uint8_t b)
{
    return 0x0101010101010101ULL * b;
}

// Eight bytes as a word, the first the lowest, whatever the machine's own
// order.
std::uint64_t LowFirst(const char* bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i)
            reversed = reversed << 8 | (word >> (8 * i) & 0xFF);
        word = reversed;
    }
    return word;
}

} // namespace

// Every line of a history is parsed at each start: a million draws are most
// of a start's time. The body "dd dd dd dd dd dd" is read as two words and
// its last byte, each byte XORed with what it must be ('0' or ' '), which
// leaves a digit's value and makes a space zero.
DrawNumbers ParseDrawBody(std::string_view body)
{
    if (body.size() != kBodyLength)
        return {};
    // Byte i of a word is body[i] (low byte first): "dd dd dd" and " dd dd d".
    constexpr std::uint64_t kFirstSpaces = 0x0000FF0000FF0000ULL;  // bytes 2 and 5
    constexpr std::uint64_t kSecondSpaces = 0x00FF0000FF0000FFULL; // bytes 0, 3 and 6
    constexpr std::uint64_t kFirstForm = (EveryByte('0') & ~kFirstSpaces) | (EveryByte(' ') & kFirstSpaces);
    constexpr std::uint64_t kSecondForm = (EveryByte('0') & ~kSecondSpaces) | (EveryByte(' ') & kSecondSpaces);
    const std::uint64_t first = LowFirst(body.data()) ^ kFirstForm;
    const std::uint64_t second = LowFirst(body.data() + 8) ^ kSecondForm;
    const unsigned last = static_cast<unsigned char>(body[16]) ^ unsigned('0');
    // A byte above 9 sets its top bit in (x + 0x76) | x; a byte below
    // 0x80 does not carry into the next.
    const std::uint64_t over = ((first + EveryByte(0x76)) | first | (second + EveryByte(0x76)) | second);
    if ((over & EveryByte(0x80)) != 0 || (first & kFirstSpaces) != 0 || (second & kSecondSpaces) != 0 || last > 9)
        return {};
    // Byte i of 10 * x + (x >> 8) is the number whose tens are at byte
    // i: at most 99, so no byte carries.
    const std::uint64_t a = first * 10 + (first >> 8);
    const std::uint64_t b = second * 10 + (second >> 8);
    const unsigned n[kNumbersPerDraw] = {
        unsigned(a & 0xFF),        unsigned((a >> 24) & 0xFF), unsigned((a >> 48) & 0xFF),
        unsigned((b >> 8) & 0xFF), unsigned((b >> 32) & 0xFF), unsigned(second >> 56) * 10 + last,
    };
    if (n[0] == 0 || n[0] >= n[1] || n[1] >= n[2] || n[2] >= n[3] || n[3] >= n[4] || n[4] >= n[5]
        || n[5] > unsigned(kHighestNumber))
        return {};
    return {std::uint8_t(n[0]), std::uint8_t(n[1]), std::uint8_t(n[2]),
            std::uint8_t(n[3]), std::uint8_t(n[4]), std::uint8_t(n[5])};
}

} // namespace kivora
