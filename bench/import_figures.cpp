/*
 * Builds texts that are costly to read and times two ways through the same bytes: the program's
 * reading and offer against a history, and a plain UTF-8 decode with a count of line feeds. Both
 * go through MsOf and so carry the same overhead, while the texts are built outside the timed
 * part.
 */
#include "import_figures.h"

#include "storage/text_decoding.h"

#include <QString>

#include <chrono>
#include <functional>

namespace kivora::bench {

namespace {

double MsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// `head`, then `unit` repeated up to `size` bytes.
QByteArray Repeated(qsizetype size, const QByteArray& unit, const QByteArray& head = {})
{
    QByteArray bytes = head;
    bytes.reserve(size + unit.size());
    // Only whole units are added: the 7-byte mixed unit fits 9,362 times into 65,536 bytes and
    // gives 65,534.
    while (bytes.size() + unit.size() <= size)
        bytes += unit;
    return bytes;
}

// Results rows with draw numbers, newest first, as downloaded.
QByteArray NumberedRows(qsizetype size)
{
    std::vector<QByteArray> ascending;
    qsizetype total = 0;
    for (int n = 1; total < size; ++n) {
        // low stays within 1 to 19 and high within 21 to 37, so the six numbers are distinct and
        // ascending: n = 19 gives 1, 20, 23, 40, 41, 42.
        const QByteArray low = QByteArray::number(n % 19 + 1), high = QByteArray::number(n % 17 + 21);
        ascending.push_back(QByteArray::number(n) + ",2001/4/5," + low + ",20," + high + ",40,41,42\r\n");
        total += ascending.back().size();
    }
    QByteArray rows;
    rows.reserve(total);
    for (auto row = ascending.rbegin(); row != ascending.rend(); ++row)
        rows += *row;
    return rows;
}

} // namespace

std::vector<ImportText> ImportTexts(qsizetype size)
{
    // 第 in CP932 and ① in UTF-8: the decoder changes at every line.
    const QByteArray mixed = QByteArray("\x91\xe6\n") + QByteArray("\xe2\x91\xa0\n");
    return {
        {"a field of quotes", Repeated(size, "\"", "05,a")},
        {"one line of fields", Repeated(size, "1,")},
        {"short lines, each refused", Repeated(size, "1\n")},
        {"CP932 and UTF-8 lines in turn", Repeated(size, mixed)},
        {"numbered rows, newest first", NumberedRows(size)},
        {"one numbered row over and over", Repeated(size, "1,2001/4/5,01,02,03,04,05,06\n")},
    };
}

double TimeImport(const QByteArray& bytes, const std::vector<DrawNumbers>& history)
{
    return MsOf([&] {
        const DrawsRead read = storage::ReadDrawBytes(bytes);
        (void)DrawsToOffer(history, read);
    });
}

double TimeImportFloor(const QByteArray& bytes)
{
    return MsOf([&] {
        const QString text = QString::fromUtf8(bytes);
        // volatile keeps the otherwise unused count from being optimised away.
        volatile qsizetype lines = text.count(u'\n');
        (void)lines;
    });
}

} // namespace kivora::bench
