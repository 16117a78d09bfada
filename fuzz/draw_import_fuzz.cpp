// The draw import on any bytes: it never crashes; every line that holds a
// digit (or an undecodable character) is a header, a draw, a repeat or a
// refusal, none lost; the history's own CSV export read back adds nothing;
// and a text that overlaps the history's newest draws offers only what
// follows the overlap.

#include "core/draw_import.h"
#include "core/history.h"
#include "storage/history_csv.h"
#include "storage/text_decoding.h"

#include "require.h"

#include <QString>

#include <algorithm>
#include <set>

using namespace kivora;
using namespace kivora::storage;

namespace {

bool Counts(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'０' && u <= u'９') || u == QChar::ReplacementCharacter;
}

// The lines the import must account for, split as it splits them.
std::size_t LinesToAccountFor(const QString& text)
{
    std::size_t lines = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        lines += std::any_of(line.begin(), line.end(), Counts) ? 1 : 0;
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

bool IsSound(const DrawNumbers& draw)
{
    return draw.front() >= 1 && draw.back() <= kHighestNumber
        && std::adjacent_find(draw.begin(), draw.end(), std::greater_equal<>()) == draw.end();
}

QByteArray PlainLines(std::vector<DrawNumbers>::const_iterator from, std::vector<DrawNumbers>::const_iterator to)
{
    QByteArray text;
    for (auto draw = from; draw != to; ++draw)
        text += QByteArray::fromStdString(DrawBodyText(*draw)) + '\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = DecodeDrawText(bytes);
    const DrawsRead read = ReadDrawText(Utf16Of(text));

    // Every line accounted for.
    Require(read.numbers.size() == read.draws.size() && read.lines.size() == read.draws.size());
    Require(read.headerCount + read.draws.size() + read.refusedCount + read.repeatedCount == LinesToAccountFor(text));
    Require(read.refused.size() == std::min(read.refusedCount, kLinesKept));
    Require(read.repeated.size() == std::min(read.repeatedCount, kLinesKept));
    for (std::size_t i = 1; i < read.refused.size(); ++i)
        Require(read.refused[i - 1].line < read.refused[i].line);
    std::set<int> numbers;
    for (std::size_t i = 0; i < read.draws.size(); ++i) {
        Require(IsSound(read.draws[i]));
        Require(read.numbers[i] < 0 || numbers.insert(read.numbers[i]).second); // no number read twice
    }

    // The history's own export adds nothing.
    const std::vector<DrawNumbers>& history = read.draws;
    std::vector<std::string> records;
    for (std::size_t i = 0; i < read.draws.size(); ++i)
        records.push_back(MakeDrawRecord(int(i + 1), DrawBodyText(read.draws[i])));
    const RecordAt recordAt = [&records](std::int32_t i) { return std::string_view(records[std::size_t(i)]); };
    const DrawsRead exported = ReadDrawBytes(FormatHistoryCsv(std::int32_t(records.size()), recordAt));
    Require(exported.draws == read.draws && exported.refusedCount == 0 && exported.repeatedCount == 0);
    const DrawsOffer again = DrawsToOffer(history, exported);
    Require(again.draws.empty() && again.alike == 0 && again.gapCount == 0);

    // A history of the first `kept` draws, a text from `from` on: only what
    // follows the overlap is offered (more is skipped only where the draws
    // repeat themselves).
    const std::size_t n = read.draws.size();
    if (n == 0 || size < 2)
        return 0;
    const std::size_t kept = 1 + data[0] % n;
    const std::size_t from = data[1] % kept;
    const std::vector<DrawNumbers> older(read.draws.begin(), read.draws.begin() + std::ptrdiff_t(kept));
    const DrawsOffer offer
        = DrawsToOffer(older, ReadDrawBytes(PlainLines(read.draws.begin() + std::ptrdiff_t(from), read.draws.end())));
    const std::vector<DrawNumbers> following(read.draws.begin() + std::ptrdiff_t(kept), read.draws.end());
    Require(offer.draws.size() <= following.size()
            && std::equal(offer.draws.rbegin(), offer.draws.rend(), following.rbegin()));
    Require(offer.overlap >= kept - from);
    const std::set<DrawNumbers> distinct(read.draws.begin(), read.draws.end());
    if (distinct.size() == n)
        Require(offer.draws == following && offer.alike == 0);
    return 0;
}
