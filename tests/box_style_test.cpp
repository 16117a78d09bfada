// The text boxes' panels come from copies drawn once for each look. Each
// look a box takes, drawn right after another that differs from it in one
// respect, must be what the style itself draws, pixel for pixel, over the
// window's background.

#include "ui/toolkit/box_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

#include <map>

using kivora::toolkit::BoxStyle;

class BoxStyleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void panelIsTheStylesOwn_data();
    void panelIsTheStylesOwn();
};

void BoxStyleTest::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(BoxStyle::ForApplicationStyle());
}

namespace {

// The panel as `style` draws it at (5, 7) on a 1:1 or 2:1 image with a
// patterned background, so that the panel's anti-aliased edges show.
QImage Panel(const QStyle* style, const QStyleOptionFrame& option, int ratio, qreal scale)
{
    QImage image(QSize(80, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xd4, 0xd0, 0xc8));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 80, 40), QBrush(QColor(0x40, 0x40, 0xff), Qt::BDiagPattern));
    painter.scale(scale, scale);
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, nullptr);
    return image;
}

// One palette a colour, as a box hands its own palette to every paint: a
// palette changed anew is another palette each time.
const QPalette& PaletteWith(const QColor& base)
{
    static std::map<QRgb, QPalette> palettes;
    auto [at, made] = palettes.try_emplace(base.rgb(), QApplication::palette());
    if (made)
        at->second.setColor(QPalette::Base, base);
    return at->second;
}

} // namespace

void BoxStyleTest::panelIsTheStylesOwn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<qreal>("scale"); // of the painter, as a printed page scales

    const int normal = QStyle::State_Enabled | QStyle::State_Active;
    const QColor white(Qt::white);
    // Rows run in this order: each differs from the one before in one respect.
    QTest::newRow("a box") << QSize(40, 25) << normal << white << false << 1 << 1.0;
    QTest::newRow("the same box again") << QSize(40, 25) << normal << white << false << 1 << 1.0;
    QTest::newRow("focused") << QSize(40, 25) << (normal | QStyle::State_HasFocus) << white << false << 1 << 1.0;
    QTest::newRow("focused, the window inactive") << QSize(40, 25) << int(QStyle::State_Enabled | QStyle::State_HasFocus)
                                                  << white << false << 1 << 1.0;
    QTest::newRow("disabled") << QSize(40, 25) << int(QStyle::State_Active) << white << false << 1 << 1.0;
    QTest::newRow("under the mouse") << QSize(40, 25) << (normal | QStyle::State_MouseOver) << white << false << 1
                                     << 1.0;
    QTest::newRow("wider") << QSize(60, 25) << (normal | QStyle::State_MouseOver) << white << false << 1 << 1.0;
    QTest::newRow("another background") << QSize(60, 25) << (normal | QStyle::State_MouseOver) << QColor(Qt::yellow)
                                        << false << 1 << 1.0;
    QTest::newRow("right to left") << QSize(60, 25) << (normal | QStyle::State_MouseOver) << QColor(Qt::yellow) << true
                                   << 1 << 1.0;
    QTest::newRow("twice the pixels") << QSize(60, 25) << (normal | QStyle::State_MouseOver) << QColor(Qt::yellow)
                                      << true << 2 << 1.0;
    QTest::newRow("a painter scaled") << QSize(60, 25) << (normal | QStyle::State_MouseOver) << QColor(Qt::yellow)
                                      << true << 2 << 1.3;
}

void BoxStyleTest::panelIsTheStylesOwn()
{
    QFETCH(QSize, size);
    QFETCH(int, state);
    QFETCH(QColor, base);
    QFETCH(bool, rightToLeft);
    QFETCH(int, ratio);
    QFETCH(qreal, scale);

    QStyleOptionFrame option;
    option.rect = QRect(QPoint(5, 7), size);
    option.state = QStyle::State(state);
    option.palette = PaletteWith(base);
    option.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    option.lineWidth = 1;

    const QImage own = Panel(QApplication::style(), option, ratio, scale);
    const QImage copied = Panel(BoxStyle::ForApplicationStyle(), option, ratio, scale);
    QCOMPARE(copied, own);
}

QTEST_MAIN(BoxStyleTest)
#include "box_style_test.moc"
