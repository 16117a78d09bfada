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

std::string MakeDrawRecord(int sequence, std::string_view body)
{
    if (sequence < 0)
        return FormatSeq(sequence) + std::string(body);
    // Written by hand: a load makes one record per line, and snprintf was
    // most of that cost.
    char digits[16];
    std::size_t count = 0;
    for (unsigned value = static_cast<unsigned>(sequence); value != 0 || count < 4; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    std::string record;
    record.reserve(count + 1 + body.size());
    while (count > 0)
        record += digits[--count];
    record += ' ';
    record += body;
    return record;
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
    for (std::size_t i = 0; i < draw.size(); ++i) {
        body[3 * i] = static_cast<char>('0' + draw[i] / 10);
        body[3 * i + 1] = static_cast<char>('0' + draw[i] % 10);
    }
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
