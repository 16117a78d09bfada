// The history in and out: draws pasted into the history list or dropped as
// a file, and the chart panel's menu (the chart as a picture, the history
// as CSV). Each starts only from the user's own gesture.

#include "ui/form1.h"

#include "storage/draw_import.h"
#include "storage/file_io.h"
#include "storage/history_csv.h"

#include <QBuffer>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QStandardPaths>

#include <string_view>

namespace kivora {

using namespace toolkit;

namespace {

constexpr int kRefusedLinesShown = 3;
// Far above any history of draws (10,000 rows of the results CSV are under
// 1 MB), far below what would keep the window busy: a picture or an archive
// dropped by mistake is not read at all.
constexpr qint64 kLargestDroppedFile = 16 * 1024 * 1024;

// "12 行目: 05 09 44 ... (44 は 1 から 43 の範囲外です)", the first few, then how many more.
QString RefusedLinesText(const std::vector<storage::RefusedLine>& refused)
{
    QString text = QStringLiteral("読み取れなかった行: %1 行").arg(refused.size());
    const std::size_t shown = std::min(refused.size(), std::size_t(kRefusedLinesShown));
    for (std::size_t i = 0; i < shown; ++i) {
        const storage::RefusedLine& line = refused[i];
        // The reason stays together where the box is too narrow for the line ("(1 回分は 6 個)").
        QString reason = line.reason;
        reason.replace(QLatin1Char(' '), QChar(0x00A0));
        text += QStringLiteral("\n  %1 行目: %2 (%3)").arg(line.line).arg(line.text.left(40), reason);
    }
    if (refused.size() > shown)
        text += QStringLiteral("\n  ほか %1 行").arg(refused.size() - shown);
    return text;
}

// The user's pictures or documents folder; the home folder where the
// desktop has none (a dialog would otherwise open in the working folder).
QString FolderOr(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// "kivora-chart-2026-12-25.png": a save made every week keeps the earlier ones.
QString DatedFileName(const QString& stem, const QString& suffix)
{
    return QStringLiteral("%1-%2.%3").arg(stem, QDate::currentDate().toString(Qt::ISODate), suffix);
}

// A picture, an archive, a document or a program dropped by mistake: its
// first bytes name its format, and its bytes are no lines to show.
bool IsKnownBinaryFile(QByteArrayView head)
{
    using namespace std::string_view_literals;
    // Pictures (PNG, JPEG, GIF, BMP, TIFF), documents (PDF; ZIP, which the
    // files of office suites are; the older office files), archives (gzip,
    // 7-Zip, RAR), programs (ELF, Windows) and a database (SQLite).
    static constexpr std::string_view kSignatures[] = {
        "\x89PNG\r\n\x1a\n"sv,
        "\xff\xd8\xff"sv,
        "GIF87a"sv,
        "GIF89a"sv,
        "BM"sv,
        "II*\0"sv,
        "MM\0*"sv,
        "%PDF-"sv,
        "PK\x03\x04"sv,
        "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv,
        "\x1f\x8b"sv,
        "7z\xbc\xaf\x27\x1c"sv,
        "Rar!\x1a\x07"sv,
        "\x7f\x45LF"sv,
        "MZ"sv,
        "SQLite format 3\0"sv,
    };
    for (const std::string_view signature : kSignatures)
        if (head.startsWith(QByteArrayView(signature.data(), qsizetype(signature.size()))))
            return true;
    // RIFF (WebP, WAV, AVI) and the ISO media files (MP4, HEIC) name their kind a few bytes in.
    return head.startsWith("RIFF") || (head.size() >= 8 && head.sliced(4).startsWith("ftyp"));
}

} // namespace

// ---- The history in ----

void Form1::List1_KeyDown(int keyCode, int shift)
{
    const bool ctrlV = keyCode == 'V' && shift == 2;
    const bool shiftInsert = keyCode == 45 && shift == 1;
    if (ctrlV || shiftInsert)
        PasteDraws();
}

void Form1::PasteDraws()
{
    OfferDraws(storage::ReadDrawText(QGuiApplication::clipboard()->text()));
}

void Form1::Form_OLEDragDrop(const QStringList& paths)
{
    // One file a drop: line numbers in the question then name lines of it.
    QFile file(paths.front());
    QString reason;
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else if (file.size() > kLargestDroppedFile)
        reason = QStringLiteral("抽選結果のファイルとしては大きすぎます (%1 MB まで)").arg(kLargestDroppedFile >> 20);
    else if (bytes = file.readAll(); file.error() != QFileDevice::NoError)
        reason = file.errorString();
    else if (IsKnownBinaryFile(bytes))
        reason = QStringLiteral("テキストファイルではありません");
    if (!reason.isEmpty()) {
        MsgBox(this,
               QStringLiteral("ファイル「%1」を読み込めませんでした。\n理由: %2")
                   .arg(QDir::toNativeSeparators(file.fileName()), reason),
               kOkOnly | kExclamation, app_.title);
        return;
    }
    OfferDraws(storage::ReadDrawBytes(bytes));
}

void Form1::OfferDraws(const storage::DrawsRead& read)
{
    const QString refused = read.refused.empty() ? QString() : QStringLiteral("\n\n") + RefusedLinesText(read.refused);
    if (read.draws.empty()) {
        MsgBox(this, QStringLiteral("抽選結果として読み取れる行がありませんでした。") + refused, kOkOnly | kExclamation,
               app_.title);
        return;
    }
    const std::int32_t count = List1->ListCount();
    const std::vector<storage::Draw> offered = storage::DrawsToOffer(count, HistoryRecords(), read.draws);
    if (offered.empty()) {
        MsgBox(this,
               QStringLiteral("読み取った %1 回分の抽選結果はすべて履歴にあります。\n追加するものはありません。")
                       .arg(read.draws.size())
                   + refused,
               kOkOnly, app_.title);
        return;
    }
    const QString question = QStringLiteral("%1 回分の抽選結果を履歴の最後に追加しますか？").arg(offered.size())
        + refused;
    if (MsgBox(this, question, kYesNo | kQuestion, app_.title) != kYes)
        return;

    std::vector<DrawNumbers> numbers;
    numbers.reserve(offered.size());
    for (const storage::Draw& draw : offered)
        numbers.push_back(storage::NumbersOf(draw));
    AppendDraws(numbers);
    RefreshGraph();
}

// ---- The chart and the history out ----

void Form1::Form_MouseUp(int button, int /*shift*/, float x, float y)
{
    // Only over the chart panel: everywhere else the window has no menu.
    if (button == 2 && ShpBase->Rect().contains(int(x), int(y)))
        mChartMenu.Popup(this);
}

void Form1::mChartMenu_Click(int index)
{
    switch (index) {
    case 0: SaveChartPicture(); break;
    case 1: CopyChartPicture(); break;
    case 2: SaveHistoryCsv(); break;
    default: break;
    }
}

QImage Form1::ChartImage()
{
    return grab(ShpBase->Rect()).toImage();
}

void Form1::SaveChartPicture()
{
    const QImage picture = ChartImage();
    const QString path = SaveFileName(
        this, QStringLiteral("グラフを画像として保存"), FolderOr(QStandardPaths::PicturesLocation),
        DatedFileName(QStringLiteral("kivora-chart"), QStringLiteral("png")), QStringLiteral("PNG 画像 (*.png)"));
    if (path.isEmpty())
        return;
    // Made in memory and written as the history is: the old picture stays
    // whole unless every byte of the new one reached the disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    QString reason;
    if (!writer.write(picture))
        reason = writer.errorString();
    else
        reason = storage::WriteWholeFile(path, png).reason;
    if (!reason.isEmpty())
        MsgBox(
            this,
            QStringLiteral("画像「%1」を保存できませんでした。\n理由: %2").arg(QDir::toNativeSeparators(path), reason),
            kOkOnly | kExclamation, app_.title);
}

void Form1::CopyChartPicture()
{
    QGuiApplication::clipboard()->setImage(ChartImage());
}

void Form1::SaveHistoryCsv()
{
    const QString path = SaveFileName(
        this, QStringLiteral("履歴を CSV で保存"), FolderOr(QStandardPaths::DocumentsLocation),
        DatedFileName(QStringLiteral("kivora-history"), QStringLiteral("csv")), QStringLiteral("CSV ファイル (*.csv)"));
    if (path.isEmpty())
        return;
    const storage::Result<> written = storage::WriteHistoryCsv(path, List1->ListCount(), HistoryRecords());
    if (!written.Ok())
        MsgBox(this,
               QStringLiteral("CSV ファイル「%1」を保存できませんでした。\n理由: %2")
                   .arg(QDir::toNativeSeparators(path), written.reason),
               kOkOnly | kExclamation, app_.title);
}

} // namespace kivora
