#include "core/draw_import.h"

#include "core/runtime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

namespace kivora {

namespace {

using Text = std::u16string_view;

// ---- one line ----

// Tests of one character as objects, not functions: an algorithm handed a
// function's address may call it for every character instead of inlining it.
constexpr auto IsBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
constexpr auto IsDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
constexpr auto Folds = [](char16_t c) {
    // All of them lie at or above the ideographic space, U+3000: one test for most characters.
    return c >= u'　' && ((c >= u'０' && c <= u'９') || c == u'，' || c == u'　' || c == u'\uFEFF');
};

// Full-width digits, comma and space as their ASCII forms, so that a line
// typed with a Japanese input method reads like any other; a byte order
// mark (files pasted one after another) is dropped.
std::u16string Folded(Text line)
{
    std::u16string folded(line);
    folded.erase(std::remove(folded.begin(), folded.end(), u'\uFEFF'), folded.end());
    for (char16_t& c : folded) {
        if (c >= u'０' && c <= u'９')
            c = static_cast<char16_t>(u'0' + (c - u'０'));
        else if (c == u'，')
            c = u',';
        else if (c == u'　')
            c = u' ';
    }
    return folded;
}

bool HasDigit(Text line)
{
    return std::any_of(line.begin(), line.end(), IsDigit);
}

Text Trimmed(Text field)
{
    while (!field.empty() && IsBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back()))
        field.remove_suffix(1);
    return field;
}

// Hands each comma- or tab-separated field of the line, trimmed, to fn,
// until fn returns false. A field in double quotes may hold separators, and
// "" inside it is one quote (prize amounts such as "1,234,567" are written
// that way). One pass over the line, however many quotes it holds: a field
// without quotes is handed on as it stands, one with quotes is copied once.
template <typename Fn>
bool ForEachCsvField(Text line, Fn&& fn)
{
    const auto separator = [](char16_t c) { return c == u',' || c == u'\t'; };
    std::u16string field;
    for (std::size_t start = 0;;) {
        std::size_t end = start;
        while (end < line.size() && !separator(line[end]) && line[end] != u'"')
            ++end;
        if (end == line.size() || line[end] != u'"') {
            if (!fn(Trimmed(line.substr(start, end - start))))
                return false;
            if (end == line.size())
                return true;
            start = end + 1;
            continue;
        }
        // From the field's start again, quotes and all; text between the
        // quotes that matter is taken a run at a time.
        field.clear();
        bool blank = true; // the field so far is blanks only: a quote there opens a quoted part
        bool quoted = false;
        const auto appendUpTo = [&](std::size_t from, auto stop) {
            std::size_t to = from;
            while (to < line.size() && !stop(line[to]))
                ++to;
            const Text run = line.substr(from, to - from);
            field += run;
            blank = blank && std::all_of(run.begin(), run.end(), IsBlank);
            return to;
        };
        end = start;
        while (end < line.size() && (quoted || !separator(line[end]))) {
            const char16_t c = line[end];
            if (quoted && c == u'"' && end + 1 < line.size() && line[end + 1] == u'"') {
                field += u'"';
                blank = false;
                end += 2;
            } else if (quoted && c == u'"') {
                quoted = false;
                ++end;
            } else if (quoted) {
                end = appendUpTo(end, [](char16_t k) { return k == u'"'; });
            } else if (c == u'"' && blank) {
                field.clear();
                quoted = true;
                ++end;
            } else {
                // Once the field holds more than blanks its quotes are plain
                // characters; before that only a quote is special.
                end = appendUpTo(end, [&](char16_t k) { return separator(k) || (blank && k == u'"'); });
            }
        }
        if (!fn(Trimmed(field)))
            return false;
        if (end == line.size())
            return true;
        start = end + 1;
    }
}

// Hands each blank-separated word of the text to fn, until fn returns false.
template <typename Fn>
bool ForEachWord(Text text, Fn&& fn)
{
    for (std::size_t i = 0;;) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i == text.size())
            return true;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (!fn(text.substr(start, i - start)))
            return false;
    }
}

// Views of fields met in a text, valid while the text is: a field that
// lies in the text is kept as a view of it, and only one the reader rebuilt
// (quotes taken out) is copied, so a plain line costs no string of its own.
struct KeptFields {
    std::vector<Text> first;
    // A list, not a vector: a short string lives inside its object, and a
    // vector's growth would move it away from the view kept of it.
    std::forward_list<std::u16string> copies;

    void Keep(Text text, Text field)
    {
        const std::less<const char16_t*> before;
        const bool inText = !before(field.data(), text.data()) && !before(text.data() + text.size(), field.data())
            && field.size() <= std::size_t(text.data() + text.size() - field.data());
        if (inText) {
            first.push_back(field);
            return;
        }
        copies.emplace_front(field);
        first.push_back(copies.front());
    }
};

// The first `kept` fields of a line (or words of a text), and how many there are.
struct Fields : KeptFields {
    std::size_t count = 0;
};

template <typename Each>
Fields FirstFields(Text text, std::size_t kept, Each each)
{
    Fields fields;
    fields.first.reserve(std::min<std::size_t>(kept, 16));
    each(text, [&](Text field) {
        if (fields.count++ < kept)
            fields.Keep(text, field);
        return true;
    });
    return fields;
}

Fields CsvFields(Text line, std::size_t kept)
{
    return FirstFields(line, kept, [](Text text, auto&& fn) { return ForEachCsvField(text, fn); });
}

Fields Words(Text text, std::size_t kept)
{
    return FirstFields(text, kept, [](Text words, auto&& fn) { return ForEachWord(words, fn); });
}

// A whole number written with ASCII digits only ("5", "05", "0005"); a
// huge one stays huge (out of every range) instead of overflowing.
std::optional<int> WholeNumber(Text text)
{
    if (text.empty())
        return std::nullopt;
    constexpr int kHuge = 100'000'000; // times ten plus a digit still fits an int
    int value = 0;
    for (const char16_t c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = std::min(kHuge, value * 10 + (c - u'0'));
    }
    return value;
}

// The first run of digits in a draw-number field: "1234", "第1234回".
std::optional<int> DrawNumberIn(Text field)
{
    const auto start = std::find_if(field.begin(), field.end(), IsDigit);
    const auto end = std::find_if_not(start, field.end(), IsDigit);
    return end > start ? WholeNumber(field.substr(std::size_t(start - field.begin()), std::size_t(end - start)))
                       : std::nullopt;
}

// y/m/d or y-m-d, one kind of separator, a real month and day.
bool IsDate(Text field)
{
    for (const char16_t separator : {u'/', u'-'}) {
        const std::size_t first = field.find(separator);
        const std::size_t second = first == Text::npos ? Text::npos : field.find(separator, first + 1);
        if (second == Text::npos || field.find(separator, second + 1) != Text::npos)
            continue;
        const std::array<Text, 3> parts = {field.substr(0, first), field.substr(first + 1, second - first - 1),
                                           field.substr(second + 1)};
        const auto y = WholeNumber(parts[0]);
        const auto m = WholeNumber(parts[1]);
        const auto d = WholeNumber(parts[2]);
        return y && m && d && parts[0].size() >= 2 && parts[0].size() <= 4 && parts[1].size() <= 2
            && parts[2].size() <= 2 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31;
    }
    return false;
}

// ---- the reasons, in Japanese ----

// ASCII text (digits) as UTF-16.
std::u16string Widened(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

std::u16string Number(std::int64_t n)
{
    return Widened(DecimalText(n));
}

// The text a reason cites, cut short: a reason is one short sentence, even
// for a line of megabytes.
std::u16string Quoted(Text text)
{
    constexpr std::size_t kCited = 20;
    return u"「" + (text.size() > kCited ? std::u16string(text.substr(0, kCited)) + u'…' : std::u16string(text))
        + u"」";
}

struct LineResult {
    std::optional<DrawNumbers> draw;
    std::u16string reason; // set when the line is refused
};

LineResult Refused(std::u16string reason)
{
    return {std::nullopt, std::move(reason)};
}

// ---- the forms of a line ----

// Six texts that must each be a whole number 1..43, all different.
LineResult DrawOf(std::span<const Text, kNumbersPerDraw> six)
{
    DrawNumbers draw{};
    for (std::size_t i = 0; i < draw.size(); ++i) {
        const auto value = WholeNumber(six[i]);
        if (!value)
            return Refused(u"数字でない項目があります" + Quoted(six[i]));
        if (*value < 1 || *value > kHighestNumber)
            return Refused(u"1〜43 の範囲外の数字があります" + Quoted(six[i]));
        draw[i] = static_cast<std::uint8_t>(*value);
    }
    std::sort(draw.begin(), draw.end());
    const auto repeat = std::adjacent_find(draw.begin(), draw.end());
    if (repeat != draw.end())
        return Refused(u"同じ数字が 2 回あります" + Quoted(Widened(FormatTwoDigits(*repeat))));
    return {draw, {}};
}

// A line that is only numbers: six of them, or seven with a record number
// of four digits or more in front, as the history list writes it. Only the
// first few numbers are kept: a line of a million stays one pass.
LineResult PlainLine(Text line)
{
    KeptFields numbers;
    std::size_t count = 0;
    std::u16string notNumber;
    const bool allNumbers = ForEachCsvField(line, [&](Text field) {
        return ForEachWord(field, [&](Text word) {
            if (!WholeNumber(word)) {
                notNumber = word;
                return false;
            }
            if (count++ <= kNumbersPerDraw)
                numbers.Keep(line, word);
            return true;
        });
    });
    if (!allNumbers)
        return Refused(u"数字でない項目があります" + Quoted(notNumber));
    std::size_t from = 0;
    if (count == kNumbersPerDraw + 1 && numbers.first.front().size() >= 4) {
        from = 1;
        --count;
    }
    if (count != kNumbersPerDraw)
        return Refused(u"数字が " + Number(std::int64_t(count)) + u" 個あります（1 回分は 6 個）");
    return DrawOf(std::span(numbers.first).subspan(from).first<kNumbersPerDraw>());
}

// The column that numbers the draws, whatever the file calls it (開催回, 回号,
// 回, 抽せん回, 第N回 ..., and 番号 as the history's own CSV has it).
bool IsDrawNumberName(Text name)
{
    return name.find(u"数字") == Text::npos
        && (name == u"番号" || name.ends_with(u'回') || name.ends_with(u"回号") || name == u"回別");
}

// The columns a results file's header names.
struct Header {
    std::array<std::size_t, kNumbersPerDraw> numbers{};
    std::optional<std::size_t> drawNumber; // none when no column numbers the draws
    std::u16string drawNumberName;
    std::size_t columnsRead = 0; // the columns a row needs read: up to the last of these
};

// Far more columns than any results file has; a longer line is no header.
constexpr std::size_t kHeaderColumns = 1024;

std::optional<Header> HeaderOf(Text line)
{
    // The character alone first: a search for the word is dear at every line.
    if (std::find(line.begin(), line.end(), u'数') == line.end() || line.find(u"数字") == Text::npos)
        return std::nullopt;
    const Fields fields = CsvFields(line, kHeaderColumns); // full-width digits already folded
    if (fields.count > kHeaderColumns)
        return std::nullopt;
    const std::vector<Text>& names = fields.first;
    static constexpr std::array<std::pair<Text, Text>, 3> schemes{{{u"第", u"数字"}, {u"数字", u""}, {u"本数字", u""}}};
    for (const auto& [before, after] : schemes) {
        Header header;
        bool complete = true;
        for (std::size_t k = 0; k < header.numbers.size() && complete; ++k) {
            const std::u16string name = std::u16string(before) + Number(std::int64_t(k + 1)) + std::u16string(after);
            const auto column = std::find(names.begin(), names.end(), name);
            header.numbers[k] = std::size_t(column - names.begin());
            complete = column != names.end();
        }
        if (!complete)
            continue;
        std::size_t last = *std::max_element(header.numbers.begin(), header.numbers.end());
        const auto named = std::find_if(names.begin(), names.end(), IsDrawNumberName);
        if (named != names.end()) {
            header.drawNumber = std::size_t(named - names.begin());
            header.drawNumberName = *named;
            last = std::max(last, *header.drawNumber);
        }
        header.columnsRead = last + 1;
        return header;
    }
    return std::nullopt;
}

struct Row {
    LineResult result;
    std::optional<int> drawNumber;
};

Row HeaderRow(const Header& header, const Fields& fields)
{
    std::array<Text, kNumbersPerDraw> six;
    for (std::size_t k = 0; k < six.size(); ++k) {
        const std::size_t column = header.numbers[k];
        if (column >= fields.count)
            return {Refused(u"数字の列が足りません（" + Number(std::int64_t(fields.count)) + u" 列）"), {}};
        six[k] = fields.first[column];
    }
    Row row{DrawOf(six), {}};
    if (header.drawNumber && row.result.draw) {
        const Text field = *header.drawNumber < fields.count ? fields.first[*header.drawNumber] : Text();
        row.drawNumber = DrawNumberIn(field);
        if (!row.drawNumber)
            return {Refused(header.drawNumberName + u"が読めません" + Quoted(field)), {}};
    }
    return row;
}

Row UnheadedRow(Text line)
{
    // Without a / or a - no field can be a date: a plain line, read once.
    if (std::none_of(line.begin(), line.end(), [](char16_t c) { return c == u'/' || c == u'-'; }))
        return {PlainLine(line), {}};
    constexpr std::size_t kDated = 2 + kNumbersPerDraw; // draw number, date, six numbers
    const Fields csv = CsvFields(line, kDated);
    // Words of the one field: views of it, so csv stays.
    const Fields words = csv.count == 1 ? Words(csv.first.front(), kDated) : Fields{};
    const Fields& fields = csv.count == 1 ? words : csv;
    if (fields.count < 2 || !IsDate(fields.first[1]))
        return {PlainLine(line), {}};
    if (fields.count < kDated)
        return {Refused(u"日付の後に数字が 6 個ありません"), {}};
    // The draw number is the first field in this form; a row without one
    // keeps its place among the others.
    return {DrawOf(std::span(fields.first).subspan(2).first<kNumbersPerDraw>()), DrawNumberIn(fields.first[0])};
}

// ---- the whole text ----

void Refuse(DrawsRead& read, int line, Text text, std::u16string reason)
{
    if (read.refused.size() < kLinesKept)
        read.refused.push_back({line, std::u16string(text), std::move(reason)});
    ++read.refusedCount;
}

struct Numbered {
    std::size_t index; // into read.draws
    int number;
    Text text; // the line as it stands
};

// Results files are often newest first, and a file pasted twice holds every
// draw twice: the numbered rows take the places they held in ascending order
// of their numbers; a row that repeats one before it (its number and its six
// numbers) is read once, one that gives a number already read other numbers
// is refused.
void OrderByNumber(DrawsRead& read, std::vector<Numbered> numbered)
{
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
    std::vector<bool> dropped(read.draws.size(), false);
    std::vector<Numbered> kept;
    std::vector<int> repeated;
    std::vector<RefusedLine> refused;
    for (const Numbered& row : numbered) {
        if (kept.empty() || kept.back().number != row.number) {
            kept.push_back(row);
            continue;
        }
        dropped[row.index] = true;
        const std::size_t first = kept.back().index;
        if (read.draws[first] == read.draws[row.index]) {
            repeated.push_back(read.lines[row.index]);
        } else {
            refused.push_back(
                {read.lines[row.index], std::u16string(row.text),
                 Number(read.lines[first]) + u" 行目と同じ回 (" + Number(row.number) + u") で、数字が違います"});
        }
    }

    std::vector<std::size_t> places;
    for (const Numbered& row : std::as_const(numbered))
        if (!dropped[row.index])
            places.push_back(row.index);
    std::sort(places.begin(), places.end());
    std::vector<std::tuple<DrawNumbers, int, int>> moved;
    for (const Numbered& row : kept)
        moved.emplace_back(read.draws[row.index], row.number, read.lines[row.index]);
    for (std::size_t k = 0; k < places.size(); ++k)
        std::tie(read.draws[places[k]], read.numbers[places[k]], read.lines[places[k]]) = moved[k];

    if (repeated.empty() && refused.empty())
        return;
    std::size_t to = 0;
    for (std::size_t i = 0; i < read.draws.size(); ++i) {
        if (dropped[i])
            continue;
        read.draws[to] = read.draws[i];
        read.numbers[to] = read.numbers[i];
        read.lines[to] = read.lines[i];
        ++to;
    }
    read.draws.resize(to);
    read.numbers.resize(to);
    read.lines.resize(to);

    std::sort(repeated.begin(), repeated.end());
    read.repeatedCount = repeated.size();
    repeated.resize(std::min(repeated.size(), kLinesKept));
    read.repeated = std::move(repeated);

    read.refusedCount += refused.size();
    refused.insert(refused.end(), read.refused.begin(), read.refused.end());
    std::sort(refused.begin(), refused.end(),
              [](const RefusedLine& a, const RefusedLine& b) { return a.line < b.line; });
    refused.resize(std::min(refused.size(), kLinesKept));
    read.refused = std::move(refused);
}

// ---- the offer ----

// A hand-edited record counts its numbers in the line's order.
DrawNumbers Ascending(DrawNumbers draw)
{
    std::sort(draw.begin(), draw.end());
    return draw;
}

// Draws as keys that order and hash: six numbers of six bits each.
std::uint64_t KeyOf(const DrawNumbers& draw)
{
    std::uint64_t key = 0;
    for (const std::uint8_t n : draw)
        key = key << 6 | n;
    return key;
}

// z[i]: how many elements from i on equal those from the start (z[0] = 0).
std::vector<std::size_t> PrefixMatches(const std::vector<DrawNumbers>& s)
{
    std::vector<std::size_t> z(s.size(), 0);
    std::size_t left = 0, right = 0; // s[left, right) equals s[0, right - left)
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (i < right)
            z[i] = std::min(right - i, z[i - left]);
        while (i + z[i] < s.size() && s[z[i]] == s[i + z[i]])
            ++z[i];
        if (i + z[i] > right) {
            left = i;
            right = i + z[i];
        }
    }
    return z;
}

} // namespace

DrawsRead ReadDrawText(Text text, const ReadProgress& progress)
{
    constexpr std::size_t kProgressStep = 1 << 16; // characters between two reports
    DrawsRead read;
    std::optional<Header> header;
    std::vector<Numbered> numbered;

    int lineNumber = 0;
    std::size_t pos = 0;
    std::size_t reported = 0;
    while (pos < text.size()) {
        if (progress && pos - reported >= kProgressStep) {
            reported = pos;
            if (!progress(double(pos) / double(text.size())))
                break;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const Text line = text.substr(pos, end - pos);
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        ++lineNumber;

        std::u16string copy; // only for a line with something to fold
        const Text folded = std::any_of(line.begin(), line.end(), Folds) ? Text(copy = Folded(line)) : line;
        if (auto named = HeaderOf(folded)) {
            header = std::move(named);
            ++read.headerCount;
            continue;
        }
        if (!HasDigit(folded)) {
            // Undecodable bytes may have been the digits of a draw.
            if (folded.find(u'\uFFFD') != Text::npos)
                Refuse(read, lineNumber, line, u"読めない文字があります（文字コードが違うようです）");
            continue;
        }
        // Under a header a line of one field cannot be a results row; it is
        // read as a plain line instead (a draw typed below pasted rows).
        const Fields fields = header ? CsvFields(folded, header->columnsRead) : Fields{};
        const Row row = header && fields.count > 1 ? HeaderRow(*header, fields) : UnheadedRow(folded);
        if (!row.result.draw) {
            Refuse(read, lineNumber, line, row.result.reason);
            continue;
        }
        if (row.drawNumber)
            numbered.push_back({read.draws.size(), *row.drawNumber, line});
        read.draws.push_back(*row.result.draw);
        read.numbers.push_back(row.drawNumber.value_or(-1));
        read.lines.push_back(lineNumber);
    }
    OrderByNumber(read, std::move(numbered));
    return read;
}

DrawsOffer DrawsToOffer(const std::vector<DrawNumbers>& history, const DrawsRead& read)
{
    DrawsOffer offer;
    const std::size_t m = read.draws.size();

    // The history's newest draws, newest first, then a draw that equals none
    // (all zero), then the read draws, newest first: where the read draws
    // from one place back equal the history's newest, prefix matches find it.
    std::vector<DrawNumbers> s;
    for (auto it = history.rbegin(); it != history.rend() && s.size() < m; ++it)
        if (IsDraw(*it))
            s.push_back(Ascending(*it));
    const std::size_t newest = s.size();
    s.push_back(DrawNumbers{});
    s.insert(s.end(), read.draws.rbegin(), read.draws.rend());
    const std::vector<std::size_t> z = PrefixMatches(s);
    for (std::size_t back = 0; back < m; ++back) { // the latest place first: it wins a tie
        const std::size_t run = z[newest + 1 + back];
        if (run > offer.overlap) {
            offer.overlap = run;
            offer.skipped = m - back;
        }
    }
    offer.draws.assign(read.draws.begin() + static_cast<std::ptrdiff_t>(offer.skipped), read.draws.end());

    int previous = -1; // the last draw number met
    for (std::size_t i = offer.skipped > 0 ? offer.skipped - 1 : 0; i < m; ++i) {
        const int number = read.numbers[i];
        if (number < 0)
            continue;
        if (previous >= 0 && number > previous + 1) {
            if (offer.gaps.size() < kLinesKept)
                offer.gaps.emplace_back(previous + 1, number - 1);
            ++offer.gapCount;
        }
        previous = number;
    }

    // Sorted keys, not a hash set: the set's node a draw was most of the
    // offer's time for a long paste.
    std::vector<std::uint64_t> held;
    held.reserve(history.size());
    for (const DrawNumbers& draw : history)
        if (IsDraw(draw))
            held.push_back(KeyOf(Ascending(draw)));
    std::sort(held.begin(), held.end());
    // The offered draws by key, in reading order within a key: all but the
    // first of a key repeat a draw offered before them.
    std::vector<std::pair<std::uint64_t, std::size_t>> offered;
    offered.reserve(m - offer.skipped);
    for (std::size_t i = offer.skipped; i < m; ++i)
        offered.emplace_back(KeyOf(read.draws[i]), i);
    std::sort(offered.begin(), offered.end());
    std::size_t firstAlike = m;
    for (std::size_t k = 0; k < offered.size(); ++k) {
        const auto [key, i] = offered[k];
        const bool repeat = k > 0 && offered[k - 1].first == key;
        if (!repeat && !std::binary_search(held.begin(), held.end(), key))
            continue;
        ++offer.alike;
        firstAlike = std::min(firstAlike, i);
    }
    if (offer.alike > 0)
        offer.firstAlikeLine = read.lines[firstAlike];
    return offer;
}

} // namespace kivora
