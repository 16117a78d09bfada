/*
 * Turns tables and the history into CSV bytes in memory; WriteHistoryCsv then passes the finished
 * text to WriteWholeFile in one call. Both formatters start from the byte order mark and send
 * field texts through AppendField, so the quoting rule lives in one place.
 */
#include "storage/history_csv.h"

#include "core/history.h"
#include "core/runtime.h"
#include "storage/file_io.h"

#include <algorithm>

namespace kivora::storage {

namespace {

void AppendField(QByteArray& csv, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        csv.append(field.data(), static_cast<qsizetype>(field.size()));
        return;
    }
    csv += '"';
    for (const char c : field) {
        // A lone quote would end the field for a reader, so 5"6 goes out as "5""6".
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

QByteArray FormatCsv(const QList<QStringList>& rows)
{
    QByteArray csv = kByteOrderMark;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                csv += ',';
            const QByteArray field = row[i].toUtf8();
            AppendField(csv, std::string_view(field.constData(), static_cast<std::size_t>(field.size())));
        }
        csv += "\r\n";
    }
    return csv;
}

QByteArray FormatHistoryCsv(std::int32_t recordCount, const RecordAt& recordAt)
{
    QByteArray csv = kByteOrderMark;
    csv += "番号,数字1,数字2,数字3,数字4,数字5,数字6\r\n";
    // Six two-digit fields with their commas take 18 bytes and CR LF 2, so 26 leaves room for a
    // six-digit record number.
    csv.reserve(csv.size() + qsizetype{recordCount > 0 ? recordCount : 0} * 26);
    for (std::int32_t i = 0; i < recordCount; ++i) {
        const std::string number = DecimalText(std::int64_t{i} + 1);
        csv.append(number.data(), static_cast<qsizetype>(number.size()));
        const std::string_view body = BodyOf(recordAt(i));
        std::size_t pos = 0;
        while (pos < body.size()) {
            // At the last field find gives npos, which min turns into the body's size; pos then
            // passes the end and the loop stops. Two blanks in a row give end == pos and no empty
            // field.
            const std::size_t end = std::min(body.find(' ', pos), body.size());
            if (end > pos) {
                csv += ',';
                AppendField(csv, body.substr(pos, end - pos));
            }
            pos = end + 1;
        }
        csv += "\r\n";
    }
    return csv;
}

Result<> WriteHistoryCsv(const QString& path, std::int32_t recordCount, const RecordAt& recordAt)
{
    return WriteWholeFile(path, FormatHistoryCsv(recordCount, recordAt));
}

} // namespace kivora::storage
