#include "ui/toolkit/box_style.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace kivora::toolkit {

BoxStyle::BoxStyle(const QString& base) : QProxyStyle(base)
{
}

QStyle* BoxStyle::ForApplicationStyle()
{
    // Fusion draws a panel from its options alone, the same every time.
    static QPointer<BoxStyle> style;
    const QString name = QApplication::style()->name();
    if (!style && name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        style = new BoxStyle(name);
        style->setParent(qApp); // goes with the application, after every box
    }
    return style;
}

void BoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const qreal ratio = painter->device()->devicePixelRatio();
    // A copy lands on whole pixels only at a whole-number scale and unturned
    // (a box rendered into a scaled printer page is drawn as it is).
    if (element != PE_PanelLineEdit || !frame || option->rect.isEmpty() || ratio != std::floor(ratio)
        || painter->transform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    Look look;
    look.size = option->rect.size();
    look.state = option->state;
    look.palette = option->palette.cacheKey();
    look.direction = option->direction;
    look.lineWidth = frame->lineWidth;
    look.features = int(frame->features);
    look.ratio = int(ratio);
    auto drawn = std::find_if(drawn_.begin(), drawn_.end(), [&look](const Drawn& d) { return d.look == look; });
    if (drawn == drawn_.end()) {
        QPixmap panel(option->rect.size() * look.ratio);
        panel.setDevicePixelRatio(ratio);
        panel.fill(Qt::transparent);
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect = QRect(QPoint(0, 0), option->rect.size());
        QPainter onPanel(&panel);
        QProxyStyle::drawPrimitive(element, &atOrigin, &onPanel, widget);
        onPanel.end();
        if (drawn_.size() == kKept)
            drawn_.erase(drawn_.begin());
        drawn = drawn_.insert(drawn_.end(), Drawn{look, panel});
    }
    painter->drawPixmap(option->rect.topLeft(), drawn->panel);
}

} // namespace kivora::toolkit
