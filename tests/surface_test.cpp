// A shape's and a bordered label's one-pixel border lies on the edge of
// their rectangle, all of it and nothing more, whether the surface paints
// them whole or through a dirty region cut into many pieces (as a new draw
// dirties a few lines of each bar).

#include "ui/toolkit/surface.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace kivora::toolkit;

class SurfaceTest : public QObject {
    Q_OBJECT
private slots:
    void borderOnTheEdge_data();
    void borderOnTheEdge();
};

namespace {

constexpr QSize kSurface(40, 40);
constexpr QRgb kUntouched = qRgb(255, 0, 255);
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000; // the classic colour values: blue, green, red

// The surface painted into an image of kUntouched, only within `region`.
QImage Painted(Surface& surface, const QRegion& region)
{
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(kUntouched);
    surface.render(&image, QPoint(), region, QWidget::DrawWindowBackground);
    return image;
}

// Every other 3 × 3 square of the surface.
QRegion Checkerboard()
{
    QRegion squares;
    for (int y = 0; y < kSurface.height(); y += 3)
        for (int x = (y / 3) % 2 * 3; x < kSurface.width(); x += 6)
            squares += QRect(x, y, 3, 3);
    return squares;
}

} // namespace

void SurfaceTest::borderOnTheEdge_data()
{
    QTest::addColumn<bool>("label");
    QTest::addColumn<QRect>("rect");
    for (const bool label : {false, true}) {
        const char* what = label ? "label" : "shape";
        QTest::addRow("%s, a bar", what) << label << QRect(10, 4, 9, 30);
        QTest::addRow("%s, one pixel wide", what) << label << QRect(10, 4, 1, 30);
        QTest::addRow("%s, one pixel high", what) << label << QRect(4, 10, 30, 1);
        QTest::addRow("%s, two by two", what) << label << QRect(10, 10, 2, 2);
        QTest::addRow("%s, three by three", what) << label << QRect(10, 10, 3, 3);
    }
}

void SurfaceTest::borderOnTheEdge()
{
    QFETCH(bool, label);
    QFETCH(QRect, rect);
    Surface surface;
    surface.resize(kSurface);
    QRgb border = 0;
    if (label) {
        auto* bordered = new Label(&surface, rect, QString());
        bordered->SetBackColor(kRed);
        bordered->SetBorderStyle(kFixedSingle);
        border = qRgb(0, 0, 0);
    } else {
        auto* shape = new Shape(&surface, rect);
        shape->SetBackStyle(kOpaque);
        shape->SetBackColor(kRed);
        shape->SetBorderColor(kBlue);
        border = qRgb(0, 0, 255);
    }

    const QImage whole = Painted(surface, QRect(QPoint(), kSurface));
    for (int y = 0; y < kSurface.height(); ++y)
        for (int x = 0; x < kSurface.width(); ++x) {
            const bool inside = rect.contains(x, y);
            const bool edge = inside
                && (x == rect.left() || x == rect.right() || y == rect.top() || y == rect.bottom());
            const QRgb expected = edge ? border : inside ? qRgb(255, 0, 0) : whole.pixel(0, 0);
            if (whole.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(whole.pixel(x, y), 0, 16)
                                     .arg(expected, 0, 16)));
        }
    QVERIFY(whole.pixel(0, 0) != border && whole.pixel(0, 0) != kUntouched);

    const QRegion pieces = Checkerboard();
    const QImage inPieces = Painted(surface, pieces);
    for (int y = 0; y < kSurface.height(); ++y)
        for (int x = 0; x < kSurface.width(); ++x)
            QCOMPARE(inPieces.pixel(x, y), pieces.contains(QPoint(x, y)) ? whole.pixel(x, y) : kUntouched);
}

QTEST_MAIN(SurfaceTest)
#include "surface_test.moc"
