#pragma once
// The text boxes' style: the application's own, with a box's panel (its
// background and frame) drawn once for each look and size, then copied.
// Emptying the six boxes after a Return repaints all of them, and the
// anti-aliased rounded frame was most of each box's paint.

#include <QPixmap>
#include <QProxyStyle>

#include <vector>

namespace kivora::toolkit {

class BoxStyle : public QProxyStyle {
public:
    // The one instance, on the application's style; null where that style
    // may draw a panel differently from one paint to the next (the Windows
    // style fades a box's frame in and out), which keeps its own drawing.
    static QStyle* ForApplicationStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    explicit BoxStyle(const QString& base);

    // All a panel's pixels depend on.
    struct Look {
        QSize size;
        QStyle::State state;
        qint64 palette;
        Qt::LayoutDirection direction;
        int lineWidth;
        int features;
        int ratio;
        bool operator==(const Look&) const = default;
    };
    struct Drawn {
        Look look;
        QPixmap panel;
    };
    // A box has a few looks (focused or not, enabled or not, under the
    // mouse or not); the oldest goes once sizes or palettes make more.
    static constexpr std::size_t kKept = 16;
    mutable std::vector<Drawn> drawn_;
};

} // namespace kivora::toolkit
