#include "ui/toolkit/surface.h"

#include "ui/toolkit/units.h"

#include <algorithm>

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace kivora::toolkit {

// ---- Surface ----

Surface::Surface(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

Surface::~Surface()
{
    // Before the widget goes: a lightweight control detaches from a live surface.
    for (const Lightweight* control : std::vector<Lightweight*>(stack_))
        delete control;
}

void Surface::Attach(Lightweight* control)
{
    stack_.insert(stack_.begin(), control);
    Repaint(control->Rect());
}

void Surface::AttachInFront(Lightweight* control)
{
    stack_.push_back(control);
    Repaint(control->Rect());
}

void Surface::Detach(Lightweight* control)
{
    std::erase(stack_, control);
    Repaint(control->Rect());
}

void Surface::BringToFront(Lightweight* control)
{
    auto it = std::find(stack_.begin(), stack_.end(), control);
    if (it == stack_.end() || it + 1 == stack_.end())
        return;
    std::rotate(it, it + 1, stack_.end());
    Repaint(control->Rect());
}

void Surface::Repaint(const QRect& area)
{
    if (area.isValid())
        update(area.adjusted(-1, -1, 1, 1));
}

void Surface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the controls the dirty region meets: a new draw dirties a few
    // dozen small rectangles across the chart, and a label painted where the
    // clip hides it still lays out its text.
    painted_ = event->region();
    for (const Lightweight* control : stack_) {
        if (control->Visible() && painted_.intersects(control->Rect()))
            control->Paint(painter);
    }
    painted_ = QRegion();
    drawFrame(&painter);
}

// Its four edges filled only where the dirty region meets them. Stroked as
// a rectangle, every edge was drawn its whole length through the region's
// clip, though a new draw repaints a few lines of each bar.
void Surface::PaintBorder(QPainter& painter, const QRect& area, const QColor& color) const
{
    const QRect edges[] = {
        {area.left(), area.top(), area.width(), 1},
        {area.left(), area.bottom(), area.width(), 1},
        {area.left(), area.top() + 1, 1, area.height() - 2},
        {area.right(), area.top() + 1, 1, area.height() - 2},
    };
    ForEachPainted(area, [&](const QRect& part) {
        for (const QRect& edge : edges)
            if (const QRect piece = part & edge; !piece.isEmpty())
                painter.fillRect(piece, color);
    });
}

// ---- Lightweight ----

Lightweight::Lightweight(Surface* surface, QRect rect) : QObject(surface), surface_(surface), rect_(rect)
{
    surface_->Attach(this);
}

Lightweight::Lightweight(const Lightweight& prototype, bool inFront)
    : QObject(prototype.surface_), surface_(prototype.surface_), rect_(prototype.rect_), visible_(false)
{
    if (inFront)
        surface_->AttachInFront(this);
    else
        surface_->Attach(this);
}

Lightweight::~Lightweight()
{
    surface_->Detach(this);
}

void Lightweight::Move(int left, int top, int width, int height)
{
    const QRect next(left, top, std::max(width, 0), std::max(height, 0));
    if (next == rect_)
        return;
    const QRect before = rect_;
    rect_ = next;
    if (visible_)
        for (const QRect& area : MovedArea(before, next))
            surface_->Repaint(area);
}

QRegion Lightweight::MovedArea(const QRect& from, const QRect& to) const
{
    return QRegion(from) | QRegion(to);
}

void Lightweight::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    Changed();
}

void Lightweight::ZOrder()
{
    surface_->BringToFront(this);
}

void Lightweight::Changed() const
{
    if (visible_)
        surface_->Repaint(rect_);
}

// ---- Label ----

Label::Label(Surface* surface, QRect rect, QString caption)
    : Lightweight(surface, rect), caption_(std::move(caption)), font_(surface->font())
{
}

Label::Label(const Label& p)
    : Lightweight(p, true), caption_(p.caption_), font_(p.font_), foreColor_(p.foreColor_), backColor_(p.backColor_),
      backStyle_(p.backStyle_), alignment_(p.alignment_), borderStyle_(p.borderStyle_), autoSize_(p.autoSize_),
      useMnemonic_(p.useMnemonic_)
{
}

Label* Label::CopyOf(const Label& prototype)
{
    return new Label(prototype);
}

void Label::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    FitToText();
    Changed();
}

void Label::SetFont(const QFont& font)
{
    if (font == font_)
        return;
    font_ = font;
    FitToText();
    Changed();
}

// One line each: a setting, then a repaint.
// clang-format off
void Label::SetForeColor(std::uint32_t color) { foreColor_ = color; Changed(); }
void Label::SetBackColor(std::uint32_t color) { backColor_ = color; Changed(); }
void Label::SetBackStyle(int style) { backStyle_ = style; Changed(); }
void Label::SetAlignment(int alignment) { alignment_ = alignment; Changed(); }
void Label::SetBorderStyle(int style) { borderStyle_ = style; Changed(); }
void Label::SetUseMnemonic(bool use) { useMnemonic_ = use; Changed(); }
// clang-format on

void Label::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    FitToText();
}

void Label::FitToText()
{
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font_);
    QString shown = caption_;
    shown.remove(QLatin1Char('\r'));
    const QRect text = metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, shown);
    Move(Left(), Top(), text.width(), text.height());
}

void Label::Paint(QPainter& painter) const
{
    QRect area = Rect();
    if (backStyle_ == kOpaque)
        painter.fillRect(area, ColorOf(backColor_));
    if (borderStyle_ == kFixedSingle) {
        surface_->PaintBorder(painter, area, Qt::black);
        area.adjust(1, 1, -1, -1);
    }
    int flags = Qt::AlignTop | Qt::TextWordWrap;
    flags |= alignment_ == kCenter ? Qt::AlignHCenter : alignment_ == kRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    if (useMnemonic_)
        flags |= Qt::TextShowMnemonic;
    QString shown = caption_;
    shown.remove(QLatin1Char('\r'));
    painter.setFont(font_);
    painter.setPen(ColorOf(foreColor_));
    layout_.Draw(painter, area, flags, shown);
}

// ---- Shape ----

Shape::Shape(Surface* surface, QRect rect) : Lightweight(surface, rect)
{
}

Shape::Shape(const Shape& p)
    : Lightweight(p, true), backColor_(p.backColor_), backStyle_(p.backStyle_), borderColor_(p.borderColor_),
      fillColor_(p.fillColor_), fillStyle_(p.fillStyle_)
{
}

Shape* Shape::CopyOf(const Shape& prototype)
{
    return new Shape(prototype);
}

// clang-format off
void Shape::SetBackColor(std::uint32_t color) { backColor_ = color; Changed(); }
void Shape::SetBackStyle(int style) { backStyle_ = style; Changed(); }
void Shape::SetBorderColor(std::uint32_t color) { borderColor_ = color; Changed(); }
void Shape::SetFillColor(std::uint32_t color) { fillColor_ = color; Changed(); }
void Shape::SetFillStyle(int style) { fillStyle_ = style; Changed(); }
// clang-format on

namespace {

// The hatch as Qt draws its pattern brush, painted once into a tile of whole
// periods of the pattern. A tile in the screen's own pixel format is blended
// a run at a time; the pattern's one-bit image is converted pixel by pixel.
// At other scales Qt keeps the pattern in device pixels and scales a tile,
// so the pattern itself is used there.
QBrush Hatch(const QColor& color, const QPainter& painter)
{
    const QBrush pattern(color, Qt::BDiagPattern);
    if (!color.isValid() || color.alpha() != 255 || painter.device()->devicePixelRatio() != 1
        || !painter.transform().isIdentity())
        return pattern;
    static QColor tiled;
    static QBrush tile;
    if (color != tiled || tile.style() != Qt::TexturePattern) {
        QImage image(64, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter onTile(&image);
        onTile.fillRect(image.rect(), pattern);
        onTile.end();
        tile = QBrush(image);
        tiled = color;
    }
    return tile;
}

} // namespace

void Shape::Paint(QPainter& painter) const
{
    const QRect area = Rect();
    if (area.isEmpty())
        return;
    if (backStyle_ == kOpaque)
        painter.fillRect(area, ColorOf(backColor_));
    if (fillStyle_ == kUpwardDiagonal) {
        // Qt's raster engine splits a pattern fill of many lines across its
        // pooled threads, and waiting for them costs more than the fill
        // itself: in bands of fewer lines than it splits, the fill stays on
        // this thread, pixel for pixel the same.
        constexpr int kBandLines = 64;
        painter.save();
        painter.setBrushOrigin(0, 0);
        const QBrush hatch = Hatch(ColorOf(fillColor_), painter);
        surface_->ForEachPainted(area, [&](const QRect& part) {
            for (int top = part.top(); top <= part.bottom(); top += kBandLines)
                painter.fillRect(QRect(part.left(), top, part.width(), std::min(kBandLines, part.bottom() - top + 1)),
                                 hatch);
        });
        painter.restore();
    }
    // A one-pixel border drawn inside the shape, as the classic shape does.
    surface_->PaintBorder(painter, area, ColorOf(borderColor_));
}

// A shape whose top edge alone moves (a bar of the chart growing or
// shrinking) changes only from one top edge to the other: below both, its
// sides, its inside and its bottom edge stay as they were.
QRegion Shape::MovedArea(const QRect& from, const QRect& to) const
{
    const bool topOnly = from.left() == to.left() && from.width() == to.width()
        && from.y() + from.height() == to.y() + to.height();
    if (!topOnly)
        return Lightweight::MovedArea(from, to);
    const int higher = std::min(from.y(), to.y());
    const int lower = std::max(from.y(), to.y());
    return QRegion(to.x(), higher, to.width(), lower - higher + 1);
}

// ---- Image ----

Image::Image(Surface* surface, QRect rect) : Lightweight(surface, rect)
{
}

void Image::SetPicture(const QPixmap& picture)
{
    picture_ = picture;
    Changed();
}

void Image::Paint(QPainter& painter) const
{
    if (!picture_.isNull())
        painter.drawPixmap(Rect().topLeft(), picture_);
}

} // namespace kivora::toolkit
