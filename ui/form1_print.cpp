// The status line and the chart printed: the picture the chart export
// makes, fitted to the page (its proportions kept, centred). Through the
// print dialog where the system has a printer; otherwise into a PDF whose
// name a save dialog asks.

#include "ui/form1.h"

#include "storage/file_io.h"
#include "ui/export_names.h"

#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace kivora {

using namespace toolkit;

namespace {

// The chart is wider than tall: landscape A4 shows it largest.
QPageLayout ChartPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The picture as large as the page's printable area allows, centred there;
// false when the device cannot be painted on.
bool PaintFitted(QPaintDevice& device, const QPageLayout& layout, int resolution, const QImage& picture)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRect area(QPoint(0, 0), layout.paintRectPixels(resolution).size());
    QSize fitted = picture.size();
    fitted.scale(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(area.center());
    painter.drawImage(target, picture);
    return painter.end();
}

} // namespace

void Form1::PrintChart()
{
    const QImage picture = ChartImage();
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(ChartPageLayout());
        printer.setDocName(QStringLiteral("Kivora のグラフ"));
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("グラフの印刷"));
        if (!RunDialog(dialog))
            return;
        if (!PaintFitted(printer, printer.pageLayout(), printer.resolution(), picture))
            MsgBox(this, QStringLiteral("グラフを印刷できませんでした。"), kOkOnly | kExclamation, app_.title);
        return;
    }

    const QString path = SaveFileName(
        this, QStringLiteral("グラフを PDF で保存"), ExportFolder(QStandardPaths::DocumentsLocation),
        DatedFileName(QStringLiteral("kivora-chart"), QStringLiteral("pdf")), QStringLiteral("PDF ファイル (*.pdf)"));
    if (path.isEmpty())
        return;
    // Made in memory and written as the picture export writes: an earlier
    // PDF of that name stays whole unless the new one reached the disk.
    QByteArray pdf;
    QString reason;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Kivora のグラフ"));
        writer.setCreator(QStringLiteral("Kivora"));
        writer.setResolution(300);
        writer.setPageLayout(ChartPageLayout());
        if (!PaintFitted(writer, writer.pageLayout(), writer.resolution(), picture))
            reason = QStringLiteral("PDF を作れませんでした");
    }
    if (reason.isEmpty())
        reason = storage::WriteWholeFile(path, pdf).reason;
    if (!reason.isEmpty())
        MsgBox(
            this,
            QStringLiteral("PDF「%1」を保存できませんでした。\n理由: %2").arg(QDir::toNativeSeparators(path), reason),
            kOkOnly | kExclamation, app_.title);
}

} // namespace kivora
