#pragma once
// A label's caption laid out once, exactly as QPainter::drawText(rect,
// flags, text) lays it out at every call, and drawn again from that layout
// until the text, the font, the rectangle's size or the flags change. A new
// draw moves most of the chart's count labels by a pixel, and laying out
// each one's text again was a third of drawing it.

#include <memory>
#include <vector>

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QTextLayout;

namespace kivora::toolkit {

class CaptionLayout {
public:
    CaptionLayout();
    ~CaptionLayout();
    CaptionLayout(const CaptionLayout&) = delete;
    CaptionLayout& operator=(const CaptionLayout&) = delete;

    // What painter.drawText(rect, flags, text) draws. Flags beyond a
    // horizontal alignment, Qt::AlignTop, Qt::TextWordWrap and
    // Qt::TextShowMnemonic, a mnemonic's '&', text painted right to left and
    // fonts with lines through or under them are left to drawText itself.
    void Draw(QPainter& painter, const QRect& rect, int flags, const QString& text);

private:
    static bool Handles(const QPainter& painter, int flags, const QString& text);
    bool Holds(const QPainter& painter, const QSize& size, int flags, const QString& text) const;
    void LayOut(const QPainter& painter, const QSize& size, int flags, const QString& text);

    // What the layout was made from.
    QString text_;
    QFont font_;
    int dpi_ = 0;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    QSize size_;
    int flags_ = 0;

    std::unique_ptr<QTextLayout> layout_;
    std::vector<qreal> lineLefts_; // each line's left edge within the rectangle
    bool overflows_ = false;       // drawn clipped to the rectangle
};

} // namespace kivora::toolkit
