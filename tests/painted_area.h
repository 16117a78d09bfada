#pragma once
// What a widget repainted, and what the screen shows of it: for the tests
// that pin an edit to repainting only the pixels it changed.

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWidget>

namespace kivora::testing {

// The area of a widget that paint events asked to repaint since Clear.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    void Clear() { region = QRegion(); }
    QRegion region;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// What the screen shows of a widget: the window's pixels, as painted so far
// (QWidget::grab would paint it all afresh).
inline QImage OnScreen(QWidget* widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

} // namespace kivora::testing
