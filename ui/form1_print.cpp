// The status line and the chart printed: the picture the chart export
// makes, fitted to the page (its proportions kept, centred).

#include "ui/form1.h"

#include "ui/print_document.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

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
    PrintJob job{QStringLiteral("Kivora のグラフ"),
                 QStringLiteral("グラフの印刷"),
                 QStringLiteral("グラフを PDF で保存"),
                 QStringLiteral("kivora-chart"),
                 ChartPageLayout(),
                 [&picture](QPagedPaintDevice& device, int resolution) {
                     return PaintFitted(device, device.pageLayout(), resolution, picture);
                 }};
    PrintOrSavePdf(this, job, app_.title);
}

} // namespace kivora
