#include "ui/toolkit/controls.h"

#include "ui/toolkit/units.h"

#include <algorithm>

#include <QPainter>
#include <QWheelEvent>

namespace kivora::toolkit {

// ---- VScrollBar ----

VScrollBar::VScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent), WindowedControl(this)
{
    // The mouse wheel steps the bar as its arrows do (QScrollBar's own
    // handling, kept on purpose): the classic control knows only the arrows,
    // but today's desktops lead users to expect the wheel.
    setSingleStep(1);
    setPageStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { StepTheOtherWay(action); });
    connect(this, &QScrollBar::valueChanged, this, [this] {
        if (Change)
            Change();
    });
}

void VScrollBar::SetRange(int min, int max)
{
    greaterAtTop_ = min > max;
    setInvertedAppearance(greaterAtTop_); // the handle stands nearer the end of its value
    setRange(std::min(min, max), std::max(min, max));
}

// Qt's bar steps toward its top by lowering the value; here the top is the
// greater end. A dragged handle (SliderMove) is already where it is drawn.
void VScrollBar::StepTheOtherWay(int action)
{
    if (!greaterAtTop_)
        return;
    switch (action) {
    case SliderSingleStepAdd: setSliderPosition(value() - singleStep()); break;
    case SliderSingleStepSub: setSliderPosition(value() + singleStep()); break;
    case SliderPageStepAdd: setSliderPosition(value() - pageStep()); break;
    case SliderPageStepSub: setSliderPosition(value() + pageStep()); break;
    case SliderToMinimum: setSliderPosition(maximum()); break;
    case SliderToMaximum: setSliderPosition(minimum()); break;
    default: break;
    }
}

void VScrollBar::wheelEvent(QWheelEvent* event)
{
    if (!greaterAtTop_) {
        QScrollBar::wheelEvent(event);
        return;
    }
    // Turned up, the wheel raises the value, as the upper arrow does.
    QWheelEvent turned(event->position(), event->globalPosition(), -event->pixelDelta(), -event->angleDelta(),
                       event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source(),
                       event->pointingDevice());
    QScrollBar::wheelEvent(&turned);
    event->setAccepted(turned.isAccepted());
}

void VScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // Drawn here rather than by the style: some styles draw a focus frame
    // only after a keyboard focus change, and the mark must not depend on how
    // the focus arrived.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace kivora::toolkit
