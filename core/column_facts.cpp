#include "core/column_facts.h"

#include "core/history.h"
#include "core/runtime.h"

#include <algorithm>

namespace kivora {

namespace {

// count / n in percent with one decimal, halves rounded up; integer
// arithmetic keeps the text independent of the C locale and of binary
// rounding ("6.3" for 1 of 16, not "6.2").
std::string PercentText(std::int32_t count, std::int32_t n)
{
    const std::int64_t tenths = (std::int64_t{count} * 2000 + n) / (std::int64_t{2} * n);
    std::string text = DecimalText(tenths / 10);
    text += '.';
    text += DecimalText(tenths % 10);
    text += '%';
    return text;
}

std::string RecordNumberText(std::int32_t record)
{
    std::string text = FormatSeq(record);
    text.pop_back(); // FormatSeq ends in the space that separates a record's number from its body
    return text;
}

} // namespace

namespace {

// drawAt(i): record i's numbers, all zero for a line that cannot be counted.
template <typename DrawAt>
ColumnFacts FactsOf(int number, std::int32_t recordCount, std::int32_t n, const DrawAt& drawAt)
{
    ColumnFacts facts;
    facts.number = number;
    recordCount = std::max(recordCount, std::int32_t{0});
    const std::int32_t asked = std::clamp(n, std::int32_t{0}, recordCount);
    if (number < 1 || number > kHighestNumber)
        return facts;

    std::int32_t drawsAfter = 0; // draws newer than record i
    for (std::int32_t i = recordCount - 1; i >= 0; --i) {
        const DrawNumbers numbers = drawAt(i);
        const bool draw = IsDraw(numbers);
        // As often as the tally counts it: a hand-edited line may repeat a number.
        const auto here = static_cast<std::int32_t>(draw ? std::count(numbers.begin(), numbers.end(), number) : 0);
        if (i >= recordCount - asked) {
            facts.count += here;
            facts.n += draw ? 1 : 0;
        } else if (facts.everDrawn) {
            break; // past the tallied range and the last appearance is known
        }
        if (here > 0 && !facts.everDrawn) {
            facts.everDrawn = true;
            facts.drawsSince = drawsAfter;
            facts.lastRecord = i + 1;
        }
        drawsAfter += draw ? 1 : 0;
    }
    return facts;
}

} // namespace

ColumnFacts FactsOfColumn(int number, std::span<const DrawNumbers> draws, std::int32_t n)
{
    return FactsOf(number, static_cast<std::int32_t>(draws.size()), n,
                   [draws](std::int32_t i) { return draws[static_cast<std::size_t>(i)]; });
}

std::string ColumnTooltip(const ColumnFacts& facts)
{
    std::string text = FormatTwoDigits(facts.number);
    if (facts.n == 0) {
        text += ": データがありません";
        return text;
    }
    text += ": 最新";
    text += DecimalText(facts.n);
    text += "件中 ";
    text += DecimalText(facts.count);
    text += "回 (";
    text += PercentText(facts.count, facts.n);
    text += ")\n";
    if (!facts.everDrawn) {
        text += "未出現";
    } else {
        if (facts.drawsSince == 0) {
            text += "最新の抽選で出現 (";
        } else {
            text += "最後の出現から ";
            text += DecimalText(facts.drawsSince);
            text += "件 (";
        }
        text += RecordNumberText(facts.lastRecord);
        text += "番)";
    }
    return text;
}

} // namespace kivora
