/*
 * Draws a caption from a kept QTextLayout, redoing the layout only when something it was made from
 * has changed. Draw first asks Handles whether the request can be reproduced here and otherwise
 * passes it to drawText. Holds then compares the request with the inputs that LayOut stored.
 * LayOut also leaves each line's left edge and an overflow mark, which Draw applies at whatever
 * position the rectangle has.
 */
#include "ui/toolkit/caption_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace kivora::toolkit {

namespace {

constexpr int kHorizontal = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter;
constexpr int kHandled = kHorizontal | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

// Painted left to right: a widget's painter says so, an image's leaves it
// to the text.
bool LeftToRight(const QPainter& painter, const QString& text)
{
    const Qt::LayoutDirection direction = painter.layoutDirection();
    return direction == Qt::LeftToRight || (direction == Qt::LayoutDirectionAuto && !text.isRightToLeft());
}

} // namespace

// Defined here, where QTextLayout is a complete type, because the unique_ptr in the header has
// only a forward declaration to work with.
CaptionLayout::CaptionLayout() = default;
CaptionLayout::~CaptionLayout() = default;

bool CaptionLayout::Handles(const QPainter& painter, int flags, const QString& text)
{
    const QFont& font = painter.font();
    // Word wrap is required, since LayOut always breaks lines at the rectangle's width. At most
    // one horizontal bit may be set: AlignLeft with AlignRight counts two and goes to drawText,
    // while none counts as left.
    return (flags & ~kHandled) == 0 && (flags & Qt::TextWordWrap) && std::popcount(unsigned(flags & kHorizontal)) <= 1
        && LeftToRight(painter, text) && !((flags & Qt::TextShowMnemonic) && text.contains(QLatin1Char('&')))
        && !text.contains(QChar(0x9c)) && !font.underline() && !font.strikeOut() && !font.overline();
}

bool CaptionLayout::Holds(const QPainter& painter, const QSize& size, int flags, const QString& text) const
{
    // The layout is null before the first LayOut and after a fallback to drawText. Only the
    // rectangle's size is compared, not its position, because the lines are stored relative to its
    // corner.
    return layout_ && size == size_ && flags == flags_ && text == text_ && painter.device()->logicalDpiY() == dpi_
        && painter.layoutDirection() == direction_ && painter.font() == font_;
}

// The steps of Qt's own text formatting for these flags, in its arithmetic.
void CaptionLayout::LayOut(const QPainter& painter, const QSize& size, int flags, const QString& text)
{
    text_ = text;
    font_ = painter.font();
    dpi_ = painter.device()->logicalDpiY();
    direction_ = painter.layoutDirection();
    size_ = size;
    flags_ = flags;

    QString shown = text;
    // QTextLayout breaks a line at LineSeparator, not at a newline. Only this copy is changed;
    // text_ keeps the caller's string for Holds to compare.
    for (QChar& c : shown) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
        else if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
    }
    layout_ = std::make_unique<QTextLayout>(shown, font_);
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);

    const qreal lineWidth = std::max<qreal>(0, size.width());
    const qreal leading = QFontMetricsF(font_).leading();
    qreal height = -leading;
    qreal width = 0;
    layout_->beginLayout();
    for (;;) {
        QTextLine line = layout_->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        height += leading;
        height = std::ceil(height); // lines on whole pixels
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        // Lines wholly below the rectangle are never made; the one that reaches its bottom is kept
        // and may stick out.
        if (height >= size.height())
            break;
    }
    layout_->endLayout();

    lineLefts_.clear();
    for (int i = 0; i < layout_->lineCount(); ++i) {
        // In a rectangle 100 wide, a line of advance 60 starts at 40 when right-aligned and at 20
        // when centred. A line wider than the rectangle gets a negative edge.
        const qreal advance = layout_->lineAt(i).horizontalAdvance();
        lineLefts_.push_back((flags & Qt::AlignRight)         ? size.width() - advance
                                 : (flags & Qt::AlignHCenter) ? (size.width() - advance) / 2
                                                              : 0);
    }
    const qreal left = (flags & Qt::AlignRight) ? size.width() - width
        : (flags & Qt::AlignHCenter)            ? (size.width() - width) / 2
                                                : 0;
    // Tested with the widest line: 120 centred in 100 starts at -10, so the caption is drawn
    // clipped.
    overflows_ = !QRectF(QPointF(0, 0), QSizeF(size)).contains(QRectF(left, 0, width, height));
}

void CaptionLayout::Draw(QPainter& painter, const QRect& rect, int flags, const QString& text)
{
    if (text.isEmpty() || painter.pen().style() == Qt::NoPen)
        return;
    if (!Handles(painter, flags, text)) {
        // Without a layout Holds is false, so the next caption handled here is laid out afresh.
        layout_.reset();
        painter.drawText(rect, flags, text);
        return;
    }
    if (!Holds(painter, rect.size(), flags, text))
        LayOut(painter, rect.size(), flags, text);
    if (overflows_) {
        // The clip only narrows the one already set, and restore below gives the caller's back.
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    // The lines take the painter's current pen, so a new text colour needs no new layout.
    for (int i = 0; i < layout_->lineCount(); ++i)
        layout_->lineAt(i).draw(&painter, QPointF(rect.x() + lineLefts_[size_t(i)], rect.y()));
    if (overflows_)
        painter.restore();
}

} // namespace kivora::toolkit
