// A shape's and a bordered label's one-pixel border lies on the edge of
// their rectangle, all of it and nothing more, whether the surface paints
// them whole or through a dirty region cut into many pieces (as a new draw
// dirties a few lines of each bar). A label's caption, drawn from the
// layout it keeps, is what QPainter::drawText draws, however the text, the
// font or the rectangle changes between paints.

#include "ui/toolkit/caption_layout.h"
#include "ui/toolkit/surface.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace kivora::toolkit;

// Paints surfaces into off-screen images and compares them pixel by pixel with colours worked out
// here or with what QPainter draws. Qt Test runs a slot once for each row its _data method adds,
// and the slot fetches the columns by name. The border and hatch tests first check a whole
// painting, then use the checked image as the reference for a painting in pieces. The caption test
// needs no surface: it draws through one CaptionLayout again and again, so whatever that keeps
// from earlier paints is put to the test.
class SurfaceTest : public QObject {
    Q_OBJECT
private slots:
    void borderOnTheEdge_data();
    void borderOnTheEdge();
    void hatchIsQtsPattern();
    void captionAsDrawTextDrawsIt_data();
    void captionAsDrawTextDrawsIt();
};

namespace {

constexpr QSize kSurface(150, 40);
// Magenta, a colour no test here paints with, so a pixel the surface left alone can be told from a
// painted one.
constexpr QRgb kUntouched = qRgb(255, 0, 255);
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000; // the classic colour values: blue, green, red

// The surface painted into an image of kUntouched, only within `region`.
QImage Painted(Surface& surface, const QRegion& region)
{
    QImage image(kSurface, QImage::Format_RGB32);
    image.fill(kUntouched);
    // Qt puts the top left of the region's bounding rectangle at the target offset, so a region
    // must reach (0, 0) for image and surface coordinates to agree; both regions used here do.
    // Without DrawChildren in the flags, child widgets would not show.
    surface.render(&image, QPoint(), region, QWidget::DrawWindowBackground);
    return image;
}

// Every other 3 × 3 square of the surface.
QRegion Checkerboard()
{
    QRegion squares;
    // Rows of squares start at x = 0 and x = 3 in turn: y = 3 gives 3 / 3 % 2 * 3 = 3. The last
    // row, y = 39, runs past the bottom edge, which adds no pixel to the image.
    for (int y = 0; y < kSurface.height(); y += 3)
        for (int x = (y / 3) % 2 * 3; x < kSurface.width(); x += 6)
            squares += QRect(x, y, 3, 3);
    return squares;
}

QString Differs(int x, int y, QRgb is, QRgb expected)
{
    // Colours are printed in hexadecimal with their alpha, so opaque red reads ffff0000.
    return QStringLiteral("(%1, %2) is %3, not %4").arg(x).arg(y).arg(is, 0, 16).arg(expected, 0, 16);
}

// The surface painted through the checkerboard against `whole`: its pixels
// inside the pieces, nothing outside; what differs first, else empty.
QString PiecesDiffer(Surface& surface, const QImage& whole)
{
    const QRegion pieces = Checkerboard();
    const QImage inPieces = Painted(surface, pieces);
    for (int y = 0; y < kSurface.height(); ++y)
        for (int x = 0; x < kSurface.width(); ++x) {
            // Expecting kUntouched outside the pieces catches painting that ignores the dirty
            // region, not just pixels missing inside it.
            const QRgb expected = pieces.contains(QPoint(x, y)) ? whole.pixel(x, y) : kUntouched;
            if (inPieces.pixel(x, y) != expected)
                return Differs(x, y, inPieces.pixel(x, y), expected);
        }
    return QString();
}

} // namespace

void SurfaceTest::borderOnTheEdge_data()
{
    QTest::addColumn<bool>("label");
    QTest::addColumn<QRect>("rect");
    for (const bool label : {false, true}) {
        const char* what = label ? "label" : "shape";
        QTest::addRow("%s, a bar", what) << label << QRect(10, 4, 9, 30);
        // Here left() equals right(), so every pixel is border and no back colour may show.
        QTest::addRow("%s, one pixel wide", what) << label << QRect(10, 4, 1, 30);
        QTest::addRow("%s, one pixel high", what) << label << QRect(4, 10, 30, 1);
        QTest::addRow("%s, two by two", what) << label << QRect(10, 10, 2, 2);
        // The smallest square with an inside: x and y run from 10 to 12, and only (11, 11) keeps
        // the back colour.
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
        // No border colour is set on the label; its fixed single border is expected to be black.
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
            // The surface's own background is not known here, so the corner pixel, which lies
            // outside every rectangle of the table, stands for it.
            const QRgb expected = edge ? border : inside ? qRgb(255, 0, 0) : whole.pixel(0, 0);
            if (whole.pixel(x, y) != expected)
                QFAIL(qPrintable(Differs(x, y, whole.pixel(x, y), expected)));
        }
    // Comparing with the corner proves nothing if the background was never painted, or if it has
    // the border's colour and would hide a stray border pixel.
    QVERIFY(whole.pixel(0, 0) != border && whole.pixel(0, 0) != kUntouched);
    const QString differs = PiecesDiffer(surface, whole);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

// The hatched shape (the chart's panel), whole and in pieces, against Qt's
// own pattern brush filled over the same background.
void SurfaceTest::hatchIsQtsPattern()
{
    Surface surface;
    surface.resize(kSurface);
    const QRect rect(3, 5, 140, 31);
    auto* shape = new Shape(&surface, rect);
    shape->SetBackStyle(kOpaque);
    shape->SetBackColor(kRed);
    shape->SetBorderColor(kBlue);
    shape->SetFillColor(0x00C000);
    shape->SetFillStyle(kUpwardDiagonal);

    // Starting from the surface's own painting supplies background and border; the inside is then
    // painted over, so the comparison below judges the inside alone.
    QImage expected = Painted(surface, QRect(QPoint(), kSurface));
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&expected);
        const QRect inside = rect.adjusted(1, 1, -1, -1);
        // The pattern brush paints only its lines, so the red has to be laid down first to show
        // between them.
        painter.fillRect(inside, Qt::red);
        // The pattern is counted from the surface's corner, not the shape's, so pieces painted
        // separately must line up with each other.
        painter.setBrushOrigin(0, 0);
        painter.fillRect(inside, QBrush(QColor(0, 0xC0, 0), Qt::BDiagPattern));
    }
    QCOMPARE(Painted(surface, QRect(QPoint(), kSurface)), expected);
    const QString differs = PiecesDiffer(surface, expected);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void SurfaceTest::captionAsDrawTextDrawsIt_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("painting"); // 0: plain, 1: right to left, 2: an underlined font

    const int top = Qt::AlignTop | Qt::TextWordWrap;
    const int centred = top | Qt::AlignHCenter;
    const QString status = QStringLiteral(" 9999件中、最新 9999件を集計");
    QTest::newRow("a count") << QStringLiteral("1353") << QSize(24, 15) << centred << 0;
    QTest::newRow("the status line") << status << QSize(300, 16) << (top | Qt::AlignLeft) << 0;
    QTest::newRow("three lines") << QStringLiteral("Kivora  Version 1.01\nCopyright (C) 2026\nhttps://kivora.example/")
                                 << QSize(220, 48) << centred << 0;
    QTest::newRow("CR LF and a tab") << QStringLiteral("one\r\ntwo\tthree") << QSize(120, 40) << top << 0;
    QTest::newRow("wrapped, the last line cut") << status << QSize(90, 20) << (top | Qt::AlignRight) << 0;
    QTest::newRow("wider than its box") << QStringLiteral("123456789012") << QSize(30, 15) << centred << 0;
    // The later paints take 2 from the width, so this row also tries a rectangle of width -2.
    QTest::newRow("no room at all") << QStringLiteral("12") << QSize(0, 0) << top << 0;
    QTest::newRow("a mnemonic") << QStringLiteral("集計回数(&T) :") << QSize(100, 16)
                                << (top | Qt::AlignRight | Qt::TextShowMnemonic) << 0;
    QTest::newRow("an ampersand shown") << QStringLiteral("A & B") << QSize(100, 16) << top << 0;
    // The flags name no horizontal side, which leaves it to the painter's layout direction.
    QTest::newRow("right to left") << status << QSize(300, 16) << top << 1;
    QTest::newRow("underlined") << status << QSize(300, 16) << top << 2;
}

void SurfaceTest::captionAsDrawTextDrawsIt()
{
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(int, flags);
    QFETCH(int, painting);

    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(12);
    font.setUnderline(painting == 2);
    // Declared outside the loop on purpose: a fresh layout for each paint could never show a stale
    // one being reused.
    kivora::toolkit::CaptionLayout layout;
    // Each paint differs from the one before in one respect.
    struct Paint {
        QPoint at;
        QSize size;
        int pixelSize;
        QString text;
    };
    const QString longer = caption + QLatin1Char('7');
    // The second paint repeats the first exactly; then in turn the position moves, the width
    // shrinks by 2, the font grows from 12 to 15 pixels and the text gains a character.
    const Paint paints[] = {{{3, 2}, size, 12, caption},
                            {{3, 2}, size, 12, caption},
                            {{4, 7}, size, 12, caption},
                            {{4, 7}, size - QSize(2, 0), 12, caption},
                            {{4, 7}, size - QSize(2, 0), 15, caption},
                            {{4, 7}, size - QSize(2, 0), 15, longer}};
    for (const Paint& paint : paints) {
        font.setPixelSize(paint.pixelSize);
        const QRect rect(paint.at, paint.size);
        const QString& text = paint.text;
        // Both ways of drawing get a new white image and the same painter settings; font is
        // captured by reference, so the size set for this paint applies.
        const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(260, 80, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(QColor(0x20, 0x40, 0xc0));
            if (painting == 1)
                painter.setLayoutDirection(Qt::RightToLeft);
            draw(painter);
            return image;
        };
        const QImage expected = drawn([&](QPainter& p) { p.drawText(rect, flags, text); });
        const QImage kept = drawn([&](QPainter& p) { layout.Draw(p, rect, flags, text); });
        QCOMPARE(kept, expected);
        // Two blank images would also compare equal. The row without room is left out, since its
        // width is 0 or less.
        if (rect.width() > 4)
            QVERIFY(expected != drawn([](QPainter&) {})); // something was drawn
    }
}

// Widgets need a QApplication, which this macro creates before the slots run.
QTEST_MAIN(SurfaceTest)
#include "surface_test.moc"
