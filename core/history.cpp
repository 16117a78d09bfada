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

} // namespace kivora
