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
    return FormatSeq(sequence) + std::string(body);
}

std::string_view BodyOf(std::string_view record)
{
    const std::size_t space = record.find(' ');
    return space == std::string_view::npos ? record : record.substr(space + 1);
}

bool IsDrawBody(std::string_view body)
{
    if (body.size() != kBodyLength)
        return false;
    int previous = 0;
    for (std::size_t offset = 0; offset < kBodyLength; offset += 3) {
        const char tens = body[offset];
        const char ones = body[offset + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
            return false;
        if (offset + 2 < kBodyLength && body[offset + 2] != ' ')
            return false;
        const int number = (tens - '0') * 10 + (ones - '0');
        if (number <= previous || number > kHighestNumber)
            return false;
        previous = number;
    }
    return true;
}

} // namespace kivora
