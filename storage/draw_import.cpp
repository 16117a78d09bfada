#include "storage/draw_import.h"

#include "core/runtime.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#if defined(Q_OS_WIN)
#include "storage/cp932_win.h"
#elif defined(KIVORA_HAVE_ICONV)
#include <cerrno>
#include <iconv.h>
#endif

namespace kivora::storage {

namespace {

// ---- one line ----

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool Folds(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'０' && u <= u'９') || u == u'，' || u == u'　' || u == 0xFEFF;
}

// Full-width digits, comma and space as their ASCII forms, so that a line
// typed with a Japanese input method reads like any other; a byte order
// mark (files pasted one after another) is dropped.
QString Folded(QStringView line)
{
    QString folded = line.toString();
    folded.remove(QChar(0xFEFF));
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(u'0' + (u - u'０'));
        else if (u == u'，')
            c = u',';
        else if (u == u'　')
            c = u' ';
    }
    return folded;
}

bool HasDigit(QStringView line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringView Trimmed(QStringView field)
{
    while (!field.isEmpty() && IsBlank(field.front()))
        field = field.mid(1);
    while (!field.isEmpty() && IsBlank(field.back()))
        field.chop(1);
    return field;
}

// Hands each comma- or tab-separated field of the line, trimmed, to fn,
// until fn returns false. A field in double quotes may hold separators, and
// "" inside it is one quote (prize amounts such as "1,234,567" are written
// that way). One pass over the line, however many quotes it holds: a field
// without quotes is handed on as it stands, one with quotes is copied once.
template <typename Fn>
bool ForEachCsvField(QStringView line, Fn&& fn)
{
    const auto separator = [](QChar c) { return c == u',' || c == u'\t'; };
    QString field;
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < line.size() && !separator(line[end]) && line[end] != u'"')
            ++end;
        if (end == line.size() || line[end] != u'"') {
            if (!fn(Trimmed(line.mid(start, end - start))))
                return false;
            if (end == line.size())
                return true;
            start = end + 1;
            continue;
        }
        // From the field's start again, quotes and all; text between the
        // quotes that matter is taken a run at a time.
        field.resize(0);
        bool blank = true; // the field so far is blanks only: a quote there opens a quoted part
        bool quoted = false;
        const auto appendUpTo = [&](qsizetype from, auto stop) {
            qsizetype to = from;
            while (to < line.size() && !stop(line[to]))
                ++to;
            const QStringView run = line.mid(from, to - from);
            field += run;
            blank = blank && std::all_of(run.begin(), run.end(), IsBlank);
            return to;
        };
        end = start;
        while (end < line.size() && (quoted || !separator(line[end]))) {
            const QChar c = line[end];
            if (quoted && c == u'"' && end + 1 < line.size() && line[end + 1] == u'"') {
                field += u'"';
                blank = false;
                end += 2;
            } else if (quoted && c == u'"') {
                quoted = false;
                ++end;
            } else if (quoted) {
                end = appendUpTo(end, [](QChar k) { return k == u'"'; });
            } else if (c == u'"' && blank) {
                field.resize(0);
                quoted = true;
                ++end;
            } else {
                // Once the field holds more than blanks its quotes are plain
                // characters; before that only a quote is special.
                end = appendUpTo(end, [&](QChar k) { return separator(k) || (blank && k == u'"'); });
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
bool ForEachWord(QStringView text, Fn&& fn)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || IsBlank(text[i]);
        if (!blank && start < 0) {
            start = i;
        } else if (blank && start >= 0) {
            if (!fn(text.mid(start, i - start)))
                return false;
            start = -1;
        }
    }
    return true;
}

// Views of fields met in a text, valid while the text is: a field that
// lies in the text is kept as a view of it, and only one the reader rebuilt
// (quotes taken out) is copied, so a plain line costs no string of its own.
struct KeptFields {
    std::vector<QStringView> first;
    std::vector<QString> copies; // moving a QString keeps its characters where they are

    void Keep(QStringView text, QStringView field)
    {
        const std::less<const QChar*> before;
        const bool inText = !before(field.data(), text.data()) && !before(text.data() + text.size(), field.data())
            && field.size() <= text.data() + text.size() - field.data();
        if (inText) {
            first.push_back(field);
            return;
        }
        copies.push_back(field.toString());
        first.push_back(copies.back());
    }
};

// The first `kept` fields of a line (or words of a text), and how many there are.
struct Fields : KeptFields {
    qsizetype count = 0;
};

template <typename Each>
Fields FirstFields(QStringView text, qsizetype kept, Each each)
{
    Fields fields;
    fields.first.reserve(std::size_t(std::min<qsizetype>(kept, 16)));
    each(text, [&](QStringView field) {
        if (fields.count++ < kept)
            fields.Keep(text, field);
        return true;
    });
    return fields;
}

Fields CsvFields(QStringView line, qsizetype kept)
{
    return FirstFields(line, kept, [](QStringView text, auto&& fn) { return ForEachCsvField(text, fn); });
}

Fields Words(QStringView text, qsizetype kept)
{
    return FirstFields(text, kept, [](QStringView words, auto&& fn) { return ForEachWord(words, fn); });
}

// A whole number written with ASCII digits only ("5", "05", "0005"); a
// huge one stays huge (out of every range) instead of overflowing.
std::optional<int> WholeNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    constexpr int kHuge = 100'000'000; // times ten plus a digit still fits an int
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min(kHuge, value * 10 + (c.unicode() - u'0'));
    }
    return value;
}

// The first run of digits in a draw-number field: "1234", "第1234回".
std::optional<int> DrawNumberIn(QStringView field)
{
    qsizetype start = 0;
    while (start < field.size() && !(field[start] >= u'0' && field[start] <= u'9'))
        ++start;
    qsizetype end = start;
    while (end < field.size() && field[end] >= u'0' && field[end] <= u'9')
        ++end;
    return end > start ? WholeNumber(field.mid(start, end - start)) : std::nullopt;
}

// y/m/d or y-m-d, one kind of separator, a real month and day.
bool IsDate(QStringView field)
{
    for (const QChar separator : {QChar(u'/'), QChar(u'-')}) {
        // A plain scan: QStringView::indexOf is a general search, dear at every line.
        const auto next = [&](qsizetype from) {
            const auto at = std::find(field.begin() + from, field.end(), separator);
            return at == field.end() ? qsizetype(-1) : qsizetype(at - field.begin());
        };
        const qsizetype first = next(0);
        const qsizetype second = first < 0 ? -1 : next(first + 1);
        if (second < 0 || next(second + 1) >= 0)
            continue;
        const std::array<QStringView, 3> parts = {field.first(first), field.sliced(first + 1, second - first - 1),
                                                  field.sliced(second + 1)};
        const auto y = WholeNumber(parts[0]);
        const auto m = WholeNumber(parts[1]);
        const auto d = WholeNumber(parts[2]);
        return y && m && d && parts[0].size() >= 2 && parts[0].size() <= 4 && parts[1].size() <= 2
            && parts[2].size() <= 2 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31;
    }
    return false;
}

struct LineResult {
    std::optional<Draw> draw;
    QString reason; // set when the line is refused
};

LineResult Refused(const QString& reason)
{
    return {std::nullopt, reason};
}

// The text a reason cites, cut short: a reason is one short sentence, even
// for a line of megabytes.
QString Quoted(QStringView text)
{
    constexpr qsizetype kCited = 20;
    return QStringLiteral("「%1」").arg(text.size() > kCited ? text.left(kCited).toString() + u'…' : text.toString());
}

// Six texts that must each be a whole number 1..43, all different.
LineResult DrawOf(std::span<const QStringView, kNumbersPerDraw> six)
{
    Draw draw{};
    for (std::size_t i = 0; i < six.size(); ++i) {
        const auto value = WholeNumber(six[i]);
        if (!value)
            return Refused(QStringLiteral("数字でない項目があります%1").arg(Quoted(six[i])));
        if (*value < 1 || *value > kHighestNumber)
            return Refused(QStringLiteral("1〜43 の範囲外の数字があります%1").arg(Quoted(six[i])));
        draw[i] = *value;
    }
    std::sort(draw.begin(), draw.end());
    const auto repeat = std::adjacent_find(draw.begin(), draw.end());
    if (repeat != draw.end())
        return Refused(
            QStringLiteral("同じ数字が 2 回あります%1").arg(Quoted(QString::fromStdString(FormatTwoDigits(*repeat)))));
    return {draw, {}};
}

// A line that is only numbers: six of them, or seven with a record number
// of four digits or more in front, as the history list writes it. Only the
// first few numbers are kept: a line of a million stays one pass.
LineResult PlainLine(QStringView line)
{
    KeptFields numbers;
    qsizetype count = 0;
    QString notNumber;
    const bool allNumbers = ForEachCsvField(line, [&](QStringView field) {
        return ForEachWord(field, [&](QStringView word) {
            if (!WholeNumber(word)) {
                notNumber = word.toString();
                return false;
            }
            if (count++ <= kNumbersPerDraw)
                numbers.Keep(line, word);
            return true;
        });
    });
    if (!allNumbers)
        return Refused(QStringLiteral("数字でない項目があります%1").arg(Quoted(notNumber)));
    std::size_t from = 0;
    if (count == kNumbersPerDraw + 1 && numbers.first.front().size() >= 4) {
        from = 1;
        --count;
    }
    if (count != kNumbersPerDraw)
        return Refused(QStringLiteral("数字が %1 個あります（1 回分は 6 個）").arg(count));
    return DrawOf(std::span(numbers.first).subspan(from).first<kNumbersPerDraw>());
}

// The column that numbers the draws, whatever the file calls it (開催回, 回号,
// 回, 抽せん回, 第N回 ..., and 番号 as the history's own CSV has it).
bool IsDrawNumberName(QStringView name)
{
    return !name.contains(u"数字")
        && (name == u"番号" || name.endsWith(u'回') || name.endsWith(u"回号") || name == u"回別");
}

// The columns a results file's header names.
struct Header {
    std::array<qsizetype, kNumbersPerDraw> numbers{};
    qsizetype drawNumber = -1; // -1 when no column numbers the draws
    QString drawNumberName;
    qsizetype columnsRead = 0; // the columns a row needs read: up to the last of these
};

// Far more columns than any results file has; a longer line is no header.
constexpr qsizetype kHeaderColumns = 1024;

std::optional<Header> HeaderOf(QStringView line)
{
    // The character alone first: a search for the word is dear at every line.
    if (std::find(line.begin(), line.end(), QChar(u'数')) == line.end() || !line.contains(u"数字"))
        return std::nullopt;
    const Fields fields = CsvFields(line, kHeaderColumns); // full-width digits already folded
    if (fields.count > kHeaderColumns)
        return std::nullopt;
    const std::vector<QStringView>& names = fields.first;
    static const std::array<std::pair<const char16_t*, const char16_t*>, 3> schemes{
        {{u"第", u"数字"}, {u"数字", u""}, {u"本数字", u""}}};
    for (const auto& [before, after] : schemes) {
        Header header;
        bool complete = true;
        for (int k = 0; k < kNumbersPerDraw && complete; ++k) {
            const QString name = QString::fromUtf16(before) + QString::number(k + 1) + QString::fromUtf16(after);
            const auto column = std::find(names.begin(), names.end(), name);
            header.numbers[static_cast<std::size_t>(k)] = column == names.end() ? -1 : column - names.begin();
            complete = header.numbers[static_cast<std::size_t>(k)] >= 0;
        }
        if (!complete)
            continue;
        const auto named = std::find_if(names.begin(), names.end(), IsDrawNumberName);
        if (named != names.end()) {
            header.drawNumber = named - names.begin();
            header.drawNumberName = named->toString();
        }
        header.columnsRead = std::max(header.drawNumber,
                                      *std::max_element(header.numbers.begin(), header.numbers.end()))
            + 1;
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
    std::array<QStringView, kNumbersPerDraw> six;
    for (std::size_t k = 0; k < six.size(); ++k) {
        const qsizetype column = header.numbers[k];
        if (column >= fields.count)
            return {Refused(QStringLiteral("数字の列が足りません（%1 列）").arg(fields.count)), {}};
        six[k] = fields.first[std::size_t(column)];
    }
    Row row{DrawOf(six), {}};
    if (header.drawNumber >= 0 && row.result.draw) {
        const QStringView field = header.drawNumber < fields.count ? fields.first[std::size_t(header.drawNumber)]
                                                                   : QStringView();
        row.drawNumber = DrawNumberIn(field);
        if (!row.drawNumber)
            return {Refused(QStringLiteral("%1が読めません%2").arg(header.drawNumberName, Quoted(field))), {}};
    }
    return row;
}

Row UnheadedRow(QStringView line)
{
    // Without a / or a - no field can be a date: a plain line, read once.
    if (std::none_of(line.begin(), line.end(), [](QChar c) { return c == u'/' || c == u'-'; }))
        return {PlainLine(line), {}};
    constexpr qsizetype kDated = 2 + kNumbersPerDraw; // draw number, date, six numbers
    const Fields csv = CsvFields(line, kDated);
    // Words of the one field: views of it, so csv stays.
    const Fields words = csv.count == 1 ? Words(csv.first.front(), kDated) : Fields{};
    const Fields& fields = csv.count == 1 ? words : csv;
    if (fields.count < 2 || !IsDate(fields.first[1]))
        return {PlainLine(line), {}};
    if (fields.count < kDated)
        return {Refused(QStringLiteral("日付の後に数字が 6 個ありません")), {}};
    // The draw number is the first field in this form; a row without one
    // keeps its place among the others.
    return {DrawOf(std::span(fields.first).subspan(2).first<kNumbersPerDraw>()), DrawNumberIn(fields.first[0])};
}

void Refuse(DrawsRead& read, int line, QStringView text, const QString& reason)
{
    if (read.refused.size() < kLinesKept)
        read.refused.push_back({line, text.toString(), reason});
    ++read.refusedCount;
}

struct Numbered {
    std::size_t index; // into read.draws
    int number;
    QStringView text; // the line as it stands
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
                {read.lines[row.index], row.text.toString(),
                 QStringLiteral("%1 行目と同じ回 (%2) で、数字が違います").arg(read.lines[first]).arg(row.number)});
        }
    }

    std::vector<std::size_t> places;
    for (const Numbered& row : std::as_const(numbered))
        if (!dropped[row.index])
            places.push_back(row.index);
    std::sort(places.begin(), places.end());
    std::vector<std::tuple<Draw, int, int>> moved;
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

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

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

bool DecodeCp932WithSystem(QByteArrayView bytes, QString* text)
{
#if defined(Q_OS_WIN)
    return DecodeCp932WithWindows(bytes, text);
#elif defined(KIVORA_HAVE_ICONV)
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // At most three UTF-8 bytes for each input byte, U+FFFD included.
    QByteArray utf8(bytes.size() * 3 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* out = utf8.data();
    std::size_t outLeft = static_cast<std::size_t>(utf8.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // An undecodable byte (or a truncated pair at the end) becomes U+FFFD.
        for (const char c : {'\xEF', '\xBF', '\xBD'}) {
            *out++ = c;
            --outLeft;
        }
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    utf8.truncate(out - utf8.data());
    *text = QString::fromUtf8(utf8);
    return true;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(text);
    return false;
#endif
}

bool DecodeCp932(QByteArrayView bytes, QString* text)
{
    // ICU knows CP932 as "windows-31j" (its NEC and IBM extensions included).
    // One converter a thread: a mixed file asks once for each run of lines.
    thread_local QStringDecoder cp932("windows-31j", QStringConverter::Flag::Stateless);
    if (cp932.isValid()) {
        *text = cp932.decode(bytes);
        return true;
    }
    return DecodeCp932WithSystem(bytes, text);
}

QString DecodeDrawText(QByteArrayView bytes)
{
    // A byte order mark decides; Qt's decoders drop it.
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);

    // Line by line: a line of valid UTF-8 as UTF-8, any other as CP932.
    // Consecutive lines of one kind are decoded together, ASCII lines (the
    // same in both) with either. Line breaks are ASCII in both and never part
    // of a CP932 character, so the bytes split there.
    enum class Kind { Ascii, Utf8, Cp932 };
    QString text;
    text.reserve(bytes.size());
    Kind run = Kind::Ascii;
    qsizetype runFrom = 0;
    const auto decodeRun = [&](qsizetype to) {
        const QByteArrayView part = bytes.sliced(runFrom, to - runFrom);
        QString decoded;
        // Without a CP932 converter, as UTF-8 with U+FFFD: its lines are refused, not lost.
        text += run == Kind::Cp932 && DecodeCp932(part, &decoded) ? decoded : QString::fromUtf8(part);
        runFrom = to;
    };
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        end = std::min(end + 1, bytes.size()); // with its line break
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        const Kind kind = IsAscii(line) ? Kind::Ascii : line.isValidUtf8() ? Kind::Utf8 : Kind::Cp932;
        if (kind != Kind::Ascii && kind != run) {
            if (run != Kind::Ascii)
                decodeRun(pos);
            run = kind;
        }
        pos = end;
    }
    decodeRun(bytes.size());
    return text;
}

DrawsRead ReadDrawText(const QString& text, const ReadProgress& progress)
{
    constexpr qsizetype kProgressStep = 1 << 16; // characters between two reports
    DrawsRead read;
    std::optional<Header> header;
    std::vector<Numbered> numbered;

    int lineNumber = 0;
    qsizetype pos = 0;
    qsizetype reported = 0;
    while (pos < text.size()) {
        if (progress && pos - reported >= kProgressStep) {
            reported = pos;
            if (!progress(double(pos) / double(text.size())))
                break;
        }
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        ++lineNumber;

        QString copy; // only for a line with something to fold
        const QStringView folded = std::any_of(line.begin(), line.end(), Folds) ? QStringView(copy = Folded(line))
                                                                                : line;
        if (auto named = HeaderOf(folded)) {
            header = std::move(named);
            ++read.headerCount;
            continue;
        }
        if (!HasDigit(folded)) {
            // Undecodable bytes may have been the digits of a draw.
            if (folded.contains(QChar::ReplacementCharacter))
                Refuse(read, lineNumber, line, QStringLiteral("読めない文字があります（文字コードが違うようです）"));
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

DrawsRead ReadDrawBytes(QByteArrayView bytes, const ReadProgress& progress)
{
    return ReadDrawText(DecodeDrawText(bytes), progress);
}

DrawsOffer DrawsToOffer(const std::vector<DrawNumbers>& history, const DrawsRead& read)
{
    DrawsOffer offer;
    const std::size_t m = read.draws.size();
    std::vector<DrawNumbers> readNumbers;
    readNumbers.reserve(m);
    for (const Draw& draw : read.draws)
        readNumbers.push_back(NumbersOf(draw));

    // The history's newest draws, newest first, then a draw that equals none
    // (all zero), then the read draws, newest first: where the read draws
    // from one place back equal the history's newest, prefix matches find it.
    std::vector<DrawNumbers> s;
    for (auto it = history.rbegin(); it != history.rend() && s.size() < m; ++it)
        if (IsDraw(*it))
            s.push_back(Ascending(*it));
    const std::size_t newest = s.size();
    s.push_back(DrawNumbers{});
    s.insert(s.end(), readNumbers.rbegin(), readNumbers.rend());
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
        offered.emplace_back(KeyOf(readNumbers[i]), i);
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

DrawNumbers NumbersOf(const Draw& draw)
{
    DrawNumbers numbers{};
    std::transform(draw.begin(), draw.end(), numbers.begin(), [](int n) { return static_cast<std::uint8_t>(n); });
    return numbers;
}

std::string RecordBodyOf(const Draw& draw)
{
    return DrawBodyText(NumbersOf(draw));
}

} // namespace kivora::storage
