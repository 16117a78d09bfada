#include "storage/draw_import.h"

#include "core/runtime.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <optional>

#if defined(Q_OS_WIN)
#include "storage/cp932_win.h"
#elif defined(KIVORA_HAVE_ICONV)
#include <cerrno>
#include <iconv.h>
#endif

namespace kivora::storage {

namespace {

// ---- decoding ----

// ---- one line ----

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Full-width digits, comma and space as their ASCII forms, so that a line
// typed with a Japanese input method reads like any other; a byte order
// mark (files pasted one after another) is dropped.
QString Folded(const QString& line)
{
    QString folded = line;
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

bool HasDigit(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString Trimmed(QStringView field)
{
    while (!field.isEmpty() && IsBlank(field.front()))
        field = field.mid(1);
    while (!field.isEmpty() && IsBlank(field.back()))
        field.chop(1);
    return field.toString();
}

// The comma- or tab-separated fields, each trimmed; a field in double quotes
// may hold separators, and "" inside it is one quote (prize amounts such as
// "1,234,567" are written that way).
QStringList CsvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && Trimmed(field).isEmpty()) {
            field.clear();
            quoted = true;
        } else if (c == u',' || c == u'\t') {
            fields << Trimmed(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields << Trimmed(field);
    return fields;
}

QStringList BlankSeparated(const QString& text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || IsBlank(text[i]);
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            words << text.mid(start, i - start);
            start = -1;
        }
    }
    return words;
}

// A whole number written with ASCII digits only ("5", "05", "0005"); a
// huge one stays huge (out of every range) instead of overflowing.
std::optional<int> WholeNumber(const QString& text)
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
std::optional<int> DrawNumberIn(const QString& field)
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
bool IsDate(const QString& field)
{
    for (const QChar separator : {QChar(u'/'), QChar(u'-')}) {
        const QStringList parts = field.split(separator);
        if (parts.size() != 3)
            continue;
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

QString Quoted(const QString& text)
{
    return QStringLiteral("「%1」").arg(text);
}

// Six texts that must each be a whole number 1..43, all different.
LineResult DrawOf(const QStringList& six)
{
    Draw draw{};
    for (int i = 0; i < kNumbersPerDraw; ++i) {
        const auto value = WholeNumber(six[i]);
        if (!value)
            return Refused(QStringLiteral("数字でない項目があります%1").arg(Quoted(six[i])));
        if (*value < 1 || *value > kHighestNumber)
            return Refused(QStringLiteral("1〜43 の範囲外の数字があります%1").arg(Quoted(six[i])));
        draw[static_cast<std::size_t>(i)] = *value;
    }
    std::sort(draw.begin(), draw.end());
    const auto repeat = std::adjacent_find(draw.begin(), draw.end());
    if (repeat != draw.end())
        return Refused(
            QStringLiteral("同じ数字が 2 回あります%1").arg(Quoted(QString::fromStdString(FormatTwoDigits(*repeat)))));
    return {draw, {}};
}

// A line that is only numbers: six of them, or seven with a record number
// of four digits or more in front, as the history list writes it.
LineResult PlainLine(const QStringList& fields)
{
    QStringList numbers;
    for (const QString& field : fields)
        numbers << BlankSeparated(field);
    for (const QString& number : numbers) {
        if (!WholeNumber(number))
            return Refused(QStringLiteral("数字でない項目があります%1").arg(Quoted(number)));
    }
    if (numbers.size() == kNumbersPerDraw + 1 && numbers.front().size() >= 4)
        numbers.removeFirst();
    if (numbers.size() != kNumbersPerDraw)
        return Refused(QStringLiteral("数字が %1 個あります（1 回分は 6 個）").arg(numbers.size()));
    return DrawOf(numbers);
}

// The columns a results file's header names.
struct Header {
    std::array<qsizetype, kNumbersPerDraw> numbers{};
    qsizetype drawNumber = -1; // the 開催回 column, -1 when there is none
};

std::optional<Header> HeaderOf(const QString& line)
{
    if (!line.contains(u"数字"))
        return std::nullopt;
    const QStringList names = CsvFields(line); // full-width digits already folded
    static const std::array<std::pair<const char16_t*, const char16_t*>, 3> schemes{
        {{u"第", u"数字"}, {u"数字", u""}, {u"本数字", u""}}};
    for (const auto& [before, after] : schemes) {
        Header header;
        bool complete = true;
        for (int k = 0; k < kNumbersPerDraw && complete; ++k) {
            const QString name = QString::fromUtf16(before) + QString::number(k + 1) + QString::fromUtf16(after);
            header.numbers[static_cast<std::size_t>(k)] = names.indexOf(name);
            complete = header.numbers[static_cast<std::size_t>(k)] >= 0;
        }
        if (complete) {
            header.drawNumber = names.indexOf(QStringLiteral("開催回"));
            return header;
        }
    }
    return std::nullopt;
}

struct Row {
    LineResult result;
    std::optional<int> drawNumber;
};

Row HeaderRow(const Header& header, const QStringList& fields)
{
    QStringList six;
    for (const qsizetype column : header.numbers) {
        if (column >= fields.size())
            return {Refused(QStringLiteral("数字の列が足りません（%1 列）").arg(fields.size())), {}};
        six << fields[column];
    }
    Row row{DrawOf(six), {}};
    if (header.drawNumber >= 0 && row.result.draw) {
        const QString field = header.drawNumber < fields.size() ? fields[header.drawNumber] : QString();
        row.drawNumber = DrawNumberIn(field);
        if (!row.drawNumber)
            return {Refused(QStringLiteral("開催回が読めません%1").arg(Quoted(field))), {}};
    }
    return row;
}

Row UnheadedRow(const QString& line)
{
    QStringList fields = CsvFields(line);
    if (fields.size() == 1)
        fields = BlankSeparated(fields.front());
    if (fields.size() < 2 || !IsDate(fields[1]))
        return {PlainLine(fields), {}};
    if (fields.size() < 2 + kNumbersPerDraw)
        return {Refused(QStringLiteral("日付の後に数字が 6 個ありません")), {}};
    // The draw number is the first field in this form; a row without one
    // keeps its place among the others.
    return {DrawOf(fields.mid(2, kNumbersPerDraw)), DrawNumberIn(fields[0])};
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
    QStringDecoder cp932("windows-31j", QStringConverter::Flag::Stateless);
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
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (DecodeCp932(bytes, &text))
        return text;
    return QString::fromUtf8(bytes);
}

DrawsRead ReadDrawText(const QString& text)
{
    DrawsRead read;
    std::optional<Header> header;
    std::vector<std::pair<std::size_t, int>> numbered; // index into read.draws, draw number

    int lineNumber = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(pos, end - pos);
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        ++lineNumber;

        const QString folded = Folded(line);
        if (auto named = HeaderOf(folded)) {
            header = named;
            continue;
        }
        if (!HasDigit(folded))
            continue;
        // Under a header a line of one field cannot be a results row; it is
        // read as a plain line instead (a draw typed below pasted rows).
        const QStringList fields = header ? CsvFields(folded) : QStringList();
        const Row row = header && fields.size() > 1 ? HeaderRow(*header, fields) : UnheadedRow(folded);
        if (!row.result.draw) {
            read.refused.push_back({lineNumber, line, row.result.reason});
            continue;
        }
        if (row.drawNumber)
            numbered.emplace_back(read.draws.size(), *row.drawNumber);
        read.draws.push_back(*row.result.draw);
    }

    // Results files are often newest first: the rows that carry a draw
    // number take the places they held in ascending order of it.
    std::vector<std::pair<int, Draw>> byNumber;
    for (const auto& [index, number] : numbered)
        byNumber.emplace_back(number, read.draws[index]);
    std::stable_sort(byNumber.begin(), byNumber.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < numbered.size(); ++i)
        read.draws[numbered[i].first] = byNumber[i].second;
    return read;
}

DrawsRead ReadDrawBytes(QByteArrayView bytes)
{
    return ReadDrawText(DecodeDrawText(bytes));
}

std::vector<Draw> DrawsToOffer(const std::vector<Draw>& history, const std::vector<Draw>& read)
{
    if (read.size() >= history.size() && std::equal(history.begin(), history.end(), read.begin()))
        return {read.begin() + static_cast<std::ptrdiff_t>(history.size()), read.end()};
    return read;
}

namespace {

// A record's numbers as the tally reads them, ascending; a Draw of zeros
// for a record the tally cannot count.
Draw HistoryDrawOf(std::string_view record)
{
    const DrawNumbers numbers = TallyNumbersOf(BodyOf(record));
    Draw draw{};
    if (IsDraw(numbers)) {
        std::copy(numbers.begin(), numbers.end(), draw.begin());
        std::sort(draw.begin(), draw.end());
    }
    return draw;
}

} // namespace

std::vector<Draw> DrawsToOffer(std::int32_t recordCount, const RecordAt& recordAt, const std::vector<Draw>& read)
{
    if (recordCount < 0 || read.size() < static_cast<std::size_t>(recordCount))
        return read;
    for (std::int32_t i = 0; i < recordCount; ++i)
        if (HistoryDrawOf(recordAt(i)) != read[static_cast<std::size_t>(i)])
            return read;
    return {read.begin() + recordCount, read.end()};
}

std::vector<Draw> HistoryDraws(std::int32_t recordCount, const RecordAt& recordAt)
{
    std::vector<Draw> draws;
    draws.reserve(static_cast<std::size_t>(std::max(recordCount, std::int32_t{0})));
    for (std::int32_t i = 0; i < recordCount; ++i)
        draws.push_back(HistoryDrawOf(recordAt(i)));
    return draws;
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
