// The history in and out: draws pasted into the history list or dropped as
// a file, and the chart panel's menu (the chart as a picture, the history
// as CSV). Each starts only from the user's own gesture.

#include "ui/form1.h"

#include "core/draw_import.h"
#include "storage/dropped_file.h"
#include "storage/file_io.h"
#include "storage/history_csv.h"
#include "storage/text_decoding.h"
#include "ui/export_names.h"

#include <QBuffer>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QStandardPaths>

#include <string_view>

namespace kivora {

using namespace toolkit;

namespace {

constexpr std::size_t kLinesShown = 3;
// Far above any history of draws (10,000 rows of the results CSV are under
// 1 MB), far below what would keep the window busy: a picture or an archive
// dropped by mistake is not read at all.
constexpr qint64 kLargestDroppedFile = 16 * 1024 * 1024;

// "読み取れなかった行: 2 行", then the first few as
// "  12 行目: 05 09 17 23 38 44 (1〜43 の範囲外の数字があります「44」)", then how many more.
QString RefusedLinesText(const DrawsRead& read)
{
    if (read.refusedCount == 0)
        return {};
    QString text = QStringLiteral("\n\n読み取れなかった行: %1 行").arg(read.refusedCount);
    const std::size_t shown = std::min(read.refused.size(), kLinesShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const RefusedLine& line = read.refused[i];
        // The reason stays together where the box is too narrow for the line ("(1 回分は 6 個)").
        QString reason = QString::fromStdU16String(line.reason);
        reason.replace(QLatin1Char(' '), QChar(0x00A0));
        text += QStringLiteral("\n  %1 行目: %2 (%3)")
                    .arg(line.line)
                    .arg(QString::fromStdU16String(line.text.substr(0, 40)), reason);
    }
    if (read.refusedCount > shown)
        text += QStringLiteral("\n  ほか %1 行").arg(read.refusedCount - shown);
    return text;
}

// "\n  16 行目, 17 行目 ほか 12 行": the first few of `count` lines.
QString LinesText(const std::vector<int>& lines, std::size_t count)
{
    QStringList named;
    for (std::size_t i = 0; i < std::min(lines.size(), kLinesShown); ++i)
        named << QStringLiteral("%1 行目").arg(lines[i]);
    QString text = QStringLiteral("\n  ") + named.join(QStringLiteral(", "));
    if (count > std::size_t(named.size()))
        text += QStringLiteral(" ほか %1 行").arg(count - std::size_t(named.size()));
    return text;
}

// What the question says besides the count: the draws the history already
// ends with, lines that repeat a draw, missing draw numbers, and draws whose
// numbers the history already holds. Nothing is added twice unsaid.
QString OfferNotes(const DrawsRead& read, const DrawsOffer& offer)
{
    QString text;
    if (offer.skipped > 0)
        text += offer.skipped == offer.overlap
            ? QStringLiteral("\n履歴の最新 %1 回分と同じ回: %1 回分（追加しません）").arg(offer.overlap)
            : QStringLiteral("\n履歴の最新 %1 回分と重なる所までの回: %2 回分（追加しません）")
                  .arg(offer.overlap)
                  .arg(offer.skipped);
    if (read.repeatedCount > 0)
        text += QStringLiteral("\n同じ回が重ねて書かれた行: %1 行（1 回分として数えます）").arg(read.repeatedCount)
            + LinesText(read.repeated, read.repeatedCount);
    if (offer.gapCount > 0) {
        text += QStringLiteral("\n抜けている回: %1 か所").arg(offer.gapCount);
        for (std::size_t i = 0; i < std::min(offer.gaps.size(), kLinesShown); ++i) {
            const auto [first, last] = offer.gaps[i];
            text += first == last ? QStringLiteral("\n  第%1回").arg(first)
                                  : QStringLiteral("\n  第%1回〜第%2回").arg(first).arg(last);
        }
        if (offer.gapCount > kLinesShown)
            text += QStringLiteral("\n  ほか %1 か所").arg(offer.gapCount - kLinesShown);
    }
    if (offer.alike > 0)
        text += QStringLiteral("\n同じ数字の組み合わせが履歴か前の行にある回: %1 回分（そのまま追加します）")
                    .arg(offer.alike)
            + LinesText({offer.firstAlikeLine}, offer.alike);
    return text.isEmpty() ? text : QStringLiteral("\n") + text;
}

// The read's progress as the work's: reported, and stopped on キャンセル.
ReadProgress ProgressOf(const toolkit::WorkProgress& progress)
{
    return [&progress](double done) {
        progress.Report(done);
        return !progress.Cancelled();
    };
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

QString ExportFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

QString DatedFileName(const QString& stem, const QString& suffix)
{
    return QStringLiteral("%1-%2.%3").arg(stem, QDate::currentDate().toString(Qt::ISODate), suffix);
}

// ---- The history in ----

void Form1::List1_KeyDown(int keyCode, int shift)
{
    const bool ctrlV = keyCode == 'V' && shift == kCtrlMask;
    const bool shiftInsert = keyCode == kKeyInsert && shift == kShiftMask;
    if (ctrlV || shiftInsert)
        PasteDraws();
}

void Form1::PasteDraws()
{
    // The clipboard is the window's to read; the text is read off the event loop.
    const QString text = QGuiApplication::clipboard()->text();
    ImportDraws({}, [text](const WorkProgress& progress, QString*) {
        return ReadDrawText(storage::Utf16Of(text), ProgressOf(progress));
    });
}

void Form1::Form_OLEDragDrop(const QStringList& paths)
{
    // One file a drop: line numbers in the question then name lines of it.
    const QString path = paths.front();
    ImportDraws(path, [path](const WorkProgress& progress, QString* failure) {
        const storage::Result<QByteArray> bytes = storage::ReadDroppedFile(
            path, kLargestDroppedFile, [&progress] { return !progress.Cancelled(); });
        if (!bytes.Ok()) {
            *failure = bytes.reason;
            return DrawsRead{};
        }
        if (IsKnownBinaryFile(bytes.value)) {
            *failure = QStringLiteral("テキストファイルではありません");
            return DrawsRead{};
        }
        return storage::ReadDrawBytes(bytes.value, ProgressOf(progress));
    });
}

void Form1::ImportDraws(const QString& file, DrawReader read)
{
    if (Importing())
        return; // the one being read is offered first
    struct Outcome {
        DrawsRead read;
        QString failure;
    };
    auto outcome = std::make_shared<Outcome>();
    import_ = std::make_unique<BackgroundWork>(
        this, QStringLiteral("抽選結果を読み込んでいます..."),
        [outcome, read = std::move(read)](const WorkProgress& progress) {
            outcome->read = read(progress, &outcome->failure);
        },
        [this, outcome, file] {
            if (!Visible())
                return; // closed meanwhile
            if (outcome->failure.isEmpty()) {
                OfferDraws(outcome->read);
                return;
            }
            MsgBox(this,
                   QStringLiteral("ファイル「%1」を読み込めませんでした。\n理由: %2")
                       .arg(QDir::toNativeSeparators(file), outcome->failure),
                   kOkOnly | kExclamation, app_.title);
        });
}

void Form1::OfferDraws(const DrawsRead& read)
{
    const QString refused = RefusedLinesText(read);
    if (read.draws.empty()) {
        MsgBox(this, QStringLiteral("抽選結果として読み取れる行がありませんでした。") + OfferNotes(read, {}) + refused,
               kOkOnly | kExclamation, app_.title);
        return;
    }
    const DrawsOffer offer = DrawsToOffer(draws_, read);
    if (offer.draws.empty()) {
        const QString known = offer.overlap == read.draws.size()
            ? QStringLiteral("読み取った %1 回分の抽選結果はすべて履歴にあります。").arg(read.draws.size())
            : QStringLiteral("読み取った %1 回分の抽選結果は、最後の %2 回分が履歴の最新の回と同じです。")
                  .arg(read.draws.size())
                  .arg(offer.overlap);
        MsgBox(this, known + QStringLiteral("\n追加するものはありません。") + OfferNotes(read, {}) + refused, kOkOnly,
               app_.title);
        return;
    }
    const QString question = QStringLiteral("%1 回分の抽選結果を履歴の最後に追加しますか？").arg(offer.draws.size())
        + OfferNotes(read, offer) + refused;
    if (MsgBox(this, question, kYesNo | kQuestion, app_.title) != kYes)
        return;

    AppendDraws(offer.draws);
    RefreshGraph();
}

// ---- The chart and the history out ----

void Form1::Form_MouseUp(int button, int /*shift*/, float x, float y)
{
    // Only over the chart panel: everywhere else the window has no menu.
    if (button == kRightButton && ShpBase->Rect().contains(int(x), int(y)))
        mChartMenu.Popup(this);
}

void Form1::mChartMenu_Click(int index)
{
    switch (index) {
    case 0: SaveChartPicture(); break;
    case 1: CopyChartPicture(); break;
    case 2: SaveHistoryCsv(); break;
    case 3: PrintChart(); break;
    case 4: ShowStatistics(); break;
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
        this, QStringLiteral("グラフを画像として保存"), ExportFolder(QStandardPaths::PicturesLocation),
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
        this, QStringLiteral("履歴を CSV で保存"), ExportFolder(QStandardPaths::DocumentsLocation),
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
