// The history exported as CSV: its exact bytes, and a failed write that
// leaves the previous file whole and says why.

#include "core/history.h"
#include "storage/file_io.h"
#include "storage/history_csv.h"
#include "test_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

using namespace kivora;
using namespace kivora::testing;
using namespace kivora::storage;

namespace {

// The literals are split before each digit because a hex escape takes in every hex digit that
// follows: "\x97" and "1" in one piece would be read as \x971, which does not fit a char.
const QByteArray kHeader = "\xEF\xBB\xBF\xE7\x95\xAA\xE5\x8F\xB7,"                // BOM 番号
                           "\xE6\x95\xB0\xE5\xAD\x97" "1,\xE6\x95\xB0\xE5\xAD\x97" "2," // 数字1,数字2,
                           "\xE6\x95\xB0\xE5\xAD\x97" "3,\xE6\x95\xB0\xE5\xAD\x97" "4,"
                           "\xE6\x95\xB0\xE5\xAD\x97" "5,\xE6\x95\xB0\xE5\xAD\x97" "6\r\n";

} // namespace

class HistoryCsvTest : public QObject {
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QByteArray>("rows"); // what follows the header

        QTest::newRow("empty history: the header alone") << QStringList{} << QByteArray();
        // The leading "0001" is dropped and the numbers keep their zeros: 05 stays 05.
        QTest::newRow("records numbered by position, numbers as they stand")
            << QStringList{"0001 05 09 17 23 38 41", "0002 01 12 19 22 30 43"}
            << QByteArray("1,05,09,17,23,38,41\r\n2,01,12,19,22,30,43\r\n");
        // The record's own number is the window's; the row number follows the position.
        QTest::newRow("row number from the position, five digits")
            << QStringList{"12345 02 04 06 08 10 12"} << QByteArray("1,02,04,06,08,10,12\r\n");
        // Two spaces in a row make no empty field. The comma in 1,2 puts that field in quotes; "x"
        // is quoted too, with its own quotes doubled. A record with nothing after its number,
        // 0003, comes out as one field.
        QTest::newRow("hand-edited bodies: what they hold, quoted where CSV needs it")
            << QStringList{"0001 05  09", "0002 1,2 \"x\" 43", "0003"}
            << QByteArray("1,05,09\r\n2,\"1,2\",\"\"\"x\"\"\",43\r\n3,0003\r\n");
    }
    // Each row goes through the formatter and then through the file writer, so a difference in the
    // second comparison alone points to the writing.
    void bytes()
    {
        QFETCH(QStringList, records);
        QFETCH(QByteArray, rows);
        std::vector<std::string> history;
        for (const QString& record : records)
            history.push_back(record.toStdString());

        QCOMPARE(FormatHistoryCsv(CountOf(history), RecordsAt(history)), kHeader + rows);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("history.csv");
        const Result<> written = WriteHistoryCsv(path, CountOf(history), RecordsAt(history));
        QVERIFY2(written.outcome == Outcome::Done, qPrintable(written.reason));
        QCOMPARE(ReadBytes(path), kHeader + rows);
    }

    // A folder where the file should be: nothing is written, the reason is given.
    void failedWriteSaysWhy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("history.csv");
        // A file cannot take the place of a folder, so the write fails whatever rights the user
        // running the test has.
        QVERIFY(QDir(dir.path()).mkdir("history.csv"));
        const std::vector<std::string> history{"0001 05 09 17 23 38 41"};
        const Result<> written = WriteHistoryCsv(path, CountOf(history), RecordsAt(history));
        QCOMPARE(written.outcome, Outcome::Failed);
        QVERIFY(!written.reason.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
        // Hidden entries are listed as well, so a temporary file left by the failed write would
        // show up even under a dot name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"history.csv"});
    }

    // Rewriting an existing export replaces it whole.
    void replacesAnEarlierExport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("history.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content must be longer than the new, which is 80 bytes (59 of header, 21 of
        // row): written over without truncation, the file would keep a tail of x that the
        // comparison finds.
        old.write(QByteArray(4096, 'x'));
        // Closed before the export, so that the buffered bytes are on disk and no open handle
        // stands in the way of the replacement.
        old.close();
        const std::vector<std::string> history{"0001 05 09 17 23 38 41"};
        const Result<> written = WriteHistoryCsv(path, CountOf(history), RecordsAt(history));
        QVERIFY2(written.outcome == Outcome::Done, qPrintable(written.reason));
        QCOMPARE(ReadBytes(path), kHeader + "1,05,09,17,23,38,41\r\n");
    }
};

// No window is made here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(HistoryCsvTest)
#include "history_csv_test.moc"
