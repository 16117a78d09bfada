#include "core/history.h"

#include "core/runtime.h"

#include <algorithm>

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

// The 17 characters of a draw's body, "05 09 17 23 38 41", from body on.
void WriteDrawBody(char* body, const DrawNumbers& draw)
{
    for (std::size_t i = 0; i < draw.size(); ++i) {
        body[3 * i] = static_cast<char>('0' + draw[i] / 10);
        body[3 * i + 1] = static_cast<char>('0' + draw[i] % 10);
        if (3 * i + 2 < kBodyLength)
            body[3 * i + 2] = ' ';
    }
}

} // namespace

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

DrawNumbers ParseDrawBody(std::string_view body)
{
    DrawNumbers draw{};
    if (body.size() != kBodyLength)
        return {};
    int previous = 0;
    for (std::size_t offset = 0; offset < kBodyLength; offset += 3) {
        const char tens = body[offset];
        const char ones = body[offset + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
            return {};
        if (offset + 2 < kBodyLength && body[offset + 2] != ' ')
            return {};
        const int number = (tens - '0') * 10 + (ones - '0');
        if (number <= previous || number > kHighestNumber)
            return {};
        draw[offset / 3] = static_cast<std::uint8_t>(number);
        previous = number;
    }
    return draw;
}

} // namespace kivora
