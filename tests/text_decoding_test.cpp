// The bytes of pasted text and dropped files as the import reads them: the
// encodings (UTF-8, CP932 through Qt and through the system, byte order
// marks, a file that mixes them), the results CSV as downloaded, the
// history's own CSV read again, and 10,000 lines.

#include "core/draw_import.h"
#include "core/history.h"
#include "import_texts.h"
#include "storage/history_csv.h"
#include "storage/text_decoding.h"
#include "test_records.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace kivora;
using namespace kivora::testing;
using namespace kivora::storage;

namespace {

// "開催回,日付,第1数字,BONUS数字,1等口数" CR LF "第１数字　０５" CR LF in CP932, as iconv
// writes it: Japanese text whose bytes are not valid UTF-8.
const QByteArray kCp932Sample = QByteArray::fromHex(
    "8a4a8dc389f12c93fa95742c91e63190948e9a2c424f4e555390948e9a2c3193998cfb90940d0a"
    "91e6825090948e9a814082" "4f82540d0a");

// text in the named encoding; CP932 through Windows itself where Qt has no
// converter for it (a Qt without ICU).
QByteArray Encoded(const char* encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    if (encoder.isValid())
        return encoder.encode(text);
#ifdef Q_OS_WIN
    if (qstrcmp(encoding, "windows-31j") == 0) {
        const std::wstring wide = text.toStdWString();
        const int size = static_cast<int>(wide.size());
        const int length = WideCharToMultiByte(932, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
        QByteArray bytes(length, Qt::Uninitialized);
        WideCharToMultiByte(932, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
        return bytes;
    }
#endif
    return {};
}

} // namespace

class TextDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("ASCII") << QByteArray("05 09 17\r\n") << QString("05 09 17\r\n");
        QTest::newRow("UTF-8") << QByteArray("第1数字,\xE2\x91\xA0") << QString("第1数字,①");
        QTest::newRow("UTF-8, its byte order mark dropped")
            << QByteArray("\xEF\xBB\xBF" "05 09") << QString("05 09");
        QTest::newRow("CP932 when not valid UTF-8")
            << kCp932Sample << QString("開催回,日付,第1数字,BONUS数字,1等口数\r\n第１数字　０５\r\n");
        // NEC's circled digit and the full-width backslash are CP932's, not plain Shift_JIS's.
        QTest::newRow("CP932 extensions") << QByteArray::fromHex("8740815f") << QString("①＼");
        // One line from another editor garbles nothing else: each line decodes on its own.
        QTest::newRow("mixed: a CP932 line, then UTF-8 full-width digits")
            << QByteArray::fromHex("91e63190948e9a0a") + QByteArray("０５　０９\r\n") << QString("第1数字\n０５　０９\r\n");
        QTest::newRow("mixed: UTF-8, then CP932 among ASCII lines")
            << QByteArray("①\n01\n") + QByteArray::fromHex("91e6") + QByteArray("\n02\r\n") + QByteArray::fromHex("8740")
            << QString("①\n01\n第\n02\r\n①");
        QTest::newRow("UTF-16 with its byte order mark")
            << QByteArray::fromHex("fffe30003500090034003300") << QString("05\t43");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeDrawText(bytes), text);
    }

    // Qt's converter and the system's read CP932 alike, so a build without
    // ICU imports the same files.
    void systemCp932Agrees()
    {
        QString viaQt, viaSystem;
        const QByteArray bytes = kCp932Sample + QByteArray::fromHex("8740815f");
        QVERIFY(DecodeCp932(bytes, &viaQt));
        if (!DecodeCp932WithSystem(bytes, &viaSystem))
            QSKIP("no system CP932 converter on this platform");
        QCOMPARE(viaSystem, viaQt);
    }

    // Bytes that are no CP932 character become U+FFFD one by one, and the
    // text around them still reads. On Windows, Microsoft documents that
    // MultiByteToWideChar with MB_ERR_INVALID_CHARS fails on an invalid
    // character, and without it puts a replacement in (U+FFFD in the
    // documentation; Wine puts the code page's default character U+30FB
    // and eats the byte after a lead byte); so the decoder asks for the
    // failure and places U+FFFD itself, the same on every Windows and
    // under Wine. 0x80, 0xA0 and 0xFD..0xFF have no character in code page
    // 932: Windows decodes them to U+0080 and the private-use
    // U+F8F0..U+F8F3 (Wine refuses 0xA0 and 0xFD..0xFF but gives U+0080),
    // which mean nothing to a reader, so they are U+FFFD too.
    void systemCp932ReplacesWhatIsNoCharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("no character between digits") << QByteArray("05\xA0" "09") << QString::fromUtf16(u"05\uFFFD09");
        QTest::newRow("bytes without a character")
            << QByteArray("\x80\xA0\xFD\xFE\xFF") << QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("lead byte before digits") << QByteArray("\x81" "05") << QString::fromUtf16(u"\uFFFD05");
        QTest::newRow("lead byte at the end") << QByteArray("05\x81") << QString::fromUtf16(u"05\uFFFD");
        QTest::newRow("pair in an empty row") << QByteArray("\x85\x40" "1") << QString::fromUtf16(u"\uFFFD@1");
        QTest::newRow("on one line of several")
            << QByteArray("05 09\r\n\x81\r\n\x8a\x4a") << QString::fromUtf16(u"05 09\r\n\uFFFD\r\n\u958B");
        // The user-defined area is CP932's own: its private-use characters stay.
        QTest::newRow("user-defined character") << QByteArray("\xF0\x40") << QString::fromUtf16(u"\uE000");
    }
    void systemCp932ReplacesWhatIsNoCharacter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QString decoded;
        if (!DecodeCp932WithSystem(bytes, &decoded))
            QSKIP("no system CP932 converter on this platform");
        QCOMPARE(decoded, text);
    }

    // The results CSV as downloaded: CP932 bytes with a header, and without.
    void cp932Files_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("with header") << QString("開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字,BONUS数字\r\n"
                                                "第2回,2001/4/12,2,4,6,8,10,12,43\r\n第1回,2001/4/5,05,09,17,23,38,41,12\r\n");
        QTest::newRow("without header") << QString("第2回,2001/4/12,2,4,6,8,10,12,43\r\n"
                                                   "第1回,2001/4/5,05,09,17,23,38,41,12\r\n");
    }
    void cp932Files()
    {
        QFETCH(QString, text);
        const QByteArray bytes = Encoded("windows-31j", text);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(bytes != text.toUtf8()); // really CP932, not ASCII
        // One line of it in UTF-8 (typed in another editor) changes nothing.
        const qsizetype firstBreak = bytes.indexOf('\n') + 1;
        const QByteArray mixed = bytes.left(firstBreak) + text.section(u'\n', 1).toUtf8();
        for (const QByteArray& file : {bytes, text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), mixed}) {
            const DrawsRead result = ReadDrawBytes(file);
            QCOMPARE(Bodies(result.draws), (QStringList{"05 09 17 23 38 41", "02 04 06 08 10 12"}));
            QCOMPARE(Refusals(result.refused), QStringList{});
        }
    }

    // The window's own history, exported and imported again, adds nothing;
    // a longer export of it adds the rest, as AddDraw would write them.
    void exportedHistoryImportsAgain()
    {
        std::vector<std::string> records{MakeDrawRecord(1, "05 09 17 23 38 41"), MakeDrawRecord(2, "02 04 06 08 10 12")};
        const std::vector<DrawNumbers> history = HistoryOf({"05 09 17 23 38 41", "02 04 06 08 10 12"});

        const DrawsRead same = ReadDrawBytes(FormatHistoryCsv(2, RecordsAt(records)));
        QCOMPARE(Refusals(same.refused), QStringList{});
        QCOMPARE(same.draws.size(), std::size_t{2});
        QVERIFY(DrawsToOffer(history, same).draws.empty());

        records.push_back(MakeDrawRecord(3, "01 13 22 30 41 43"));
        const DrawsOffer offer = DrawsToOffer(history, ReadDrawBytes(FormatHistoryCsv(3, RecordsAt(records))));
        QCOMPARE(Bodies(offer.draws), QStringList{"01 13 22 30 41 43"});
        QCOMPARE(offer.gapCount, std::size_t{0});
    }

    // 10,000 lines of each common form. The time goes to the log; the
    // result is checked in full.
    void tenThousandLines_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("withHeader");
        QTest::newRow("UTF-8 plain lines") << "UTF-8" << false;
        QTest::newRow("CP932 results CSV, newest first") << "windows-31j" << true;
    }
    void tenThousandLines()
    {
        QFETCH(QString, encoding);
        QFETCH(bool, withHeader);
        constexpr int kLines = 10000;
        auto drawOf = [](int i) {
            DrawNumbers draw{};
            for (int k = 0; k < kNumbersPerDraw; ++k)
                draw[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((i + 7 * k) % 43 + 1);
            std::sort(draw.begin(), draw.end());
            return draw;
        };
        QString text;
        if (withHeader)
            text += "開催回,日付,第1数字,第2数字,第3数字,第4数字,第5数字,第6数字,BONUS数字,1等口数,1等賞金\r\n";
        for (int line = 0; line < kLines; ++line) {
            const int i = withHeader ? kLines - 1 - line : line;
            const DrawNumbers d = drawOf(i);
            if (withHeader)
                text += QStringLiteral("第%1回,2001/4/5,%2,%3,%4,%5,%6,%7,1,0,\"1,000,000\"\r\n")
                            .arg(i + 1).arg(d[5]).arg(d[0]).arg(d[4]).arg(d[1]).arg(d[3]).arg(d[2]);
            else
                text += QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(d[5]).arg(d[0]).arg(d[4]).arg(d[1]).arg(d[3]).arg(d[2]);
        }
        const QByteArray bytes = Encoded(qPrintable(encoding), text);
        QVERIFY(!bytes.isEmpty());

        QElapsedTimer timer;
        timer.start();
        const DrawsRead result = ReadDrawBytes(bytes);
        const std::vector<DrawNumbers> offered = DrawsToOffer({}, result).draws;
        const qint64 elapsed = timer.elapsed();
        qInfo("read %d lines (%lld bytes, %s) in %lld ms", kLines, static_cast<long long>(bytes.size()),
              qPrintable(encoding), static_cast<long long>(elapsed));

        QCOMPARE(result.refused.size(), std::size_t{0});
        QCOMPARE(offered.size(), std::size_t{kLines});
        for (int i = 0; i < kLines; ++i) {
            if (offered[static_cast<std::size_t>(i)] != drawOf(i))
                QFAIL(qPrintable(QStringLiteral("draw %1 out of place").arg(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TextDecodingTest)
#include "text_decoding_test.moc"
