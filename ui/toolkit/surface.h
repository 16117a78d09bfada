#pragma once
// Lightweight controls: labels, shapes and images are not widgets of their
// own but are painted, back to front, on the surface of their container
// (the window or a frame), behind every windowed control. One surface
// painting 130 of them is cheaper than 130 child widgets, and z-order among
// them is just their place in the surface's list. A surface owns the
// lightweight controls painted on it, as a widget owns its child widgets:
// every control belongs to its container and goes with it.

#include "ui/toolkit/caption_layout.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <QFont>
#include <QFrame>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>

namespace kivora::toolkit {

// Style codes of the classic API for labels and shapes.
inline constexpr int kTransparent = 0, kOpaque = 1;                    // BackStyle
inline constexpr int kLeftJustify = 0, kRightJustify = 1, kCenter = 2; // Alignment
inline constexpr int kBorderNone = 0, kFixedSingle = 1;                // BorderStyle
inline constexpr int kFSTransparent = 1, kUpwardDiagonal = 4;          // FillStyle

class Lightweight;

class Surface : public QFrame {
public:
    explicit Surface(QWidget* parent = nullptr);
    ~Surface() override;

    // Called by Lightweight: a new control goes behind the ones added before,
    // so adding controls in layout order (front to back) stacks them right.
    void Attach(Lightweight* control);
    void AttachInFront(Lightweight* control);
    void Detach(Lightweight* control);
    void BringToFront(Lightweight* control);
    void Repaint(const QRect& area);
    // While the surface paints: a one-pixel border just inside `area`.
    void PaintBorder(QPainter& painter, const QRect& area, const QColor& color) const;
    // While the surface paints: each rectangle of the part being repainted
    // within `area`. The region's own rectangles are walked, in their bands
    // from the top down, rather than a region of a hundred rectangles
    // rebuilt for every control.
    template <class Paint>
    void ForEachPainted(const QRect& area, Paint&& paint) const
    {
        for (const QRect& part : painted_) {
            if (part.top() > area.bottom())
                break;
            if (part.bottom() >= area.top() && part.right() >= area.left() && part.left() <= area.right())
                paint(part.intersected(area));
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Lightweight*> stack_; // back to front
    QRegion painted_;
};

class Lightweight : public QObject {
    Q_OBJECT
public:
    ~Lightweight() override;
    Lightweight(const Lightweight&) = delete;
    Lightweight& operator=(const Lightweight&) = delete;

    int Left() const { return rect_.x(); }
    int Top() const { return rect_.y(); }
    int Width() const { return rect_.width(); }
    int Height() const { return rect_.height(); }
    void SetLeft(int left) { Move(left, Top(), Width(), Height()); }
    void SetTop(int top) { Move(Left(), top, Width(), Height()); }
    void SetWidth(int width) { Move(Left(), Top(), width, Height()); }
    // Sets all four at once: one repaint of the old and the new place.
    void Move(int left, int top, int width, int height);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Brings the control in front of every other lightweight control.
    void ZOrder();

    void SetName(const QString& name) { setObjectName(name); }
    QRect Rect() const { return rect_; }
    virtual void Paint(QPainter& painter) const = 0;

protected:
    Lightweight(Surface* surface, QRect rect);
    Lightweight(const Lightweight& prototype, bool inFront); // for control arrays
    void Changed() const;
    // What must be painted again when the control moves from `from` to
    // `to`: both places, unless the control knows better.
    virtual QRegion MovedArea(const QRect& from, const QRect& to) const;
    Surface* surface_;

private:
    QRect rect_;
    bool visible_ = true;
};

class Label : public Lightweight {
    Q_OBJECT
public:
    Label(Surface* surface, QRect rect, QString caption);
    static Label* CopyOf(const Label& prototype); // owned by the prototype's surface

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetFont(const QFont& font);
    QFont Font() const { return font_; }
    void SetForeColor(std::uint32_t color);
    void SetBackColor(std::uint32_t color);
    void SetBackStyle(int style);     // kTransparent, kOpaque
    void SetAlignment(int alignment); // kLeftJustify, kRightJustify, kCenter
    void SetBorderStyle(int style);   // kBorderNone, kFixedSingle (a flat one-pixel line)
    void SetAutoSize(bool autoSize);
    void SetUseMnemonic(bool use); // "&T" underlines T instead of showing "&"

    void Paint(QPainter& painter) const override;

private:
    Label(const Label& prototype);
    void FitToText();

    QString caption_;
    QFont font_;
    std::uint32_t foreColor_ = 0x80000012; // button text
    std::uint32_t backColor_ = 0x8000000F; // button face
    int backStyle_ = kOpaque;
    int alignment_ = kLeftJustify;
    int borderStyle_ = kBorderNone;
    bool autoSize_ = false;
    bool useMnemonic_ = true;
    mutable CaptionLayout layout_;
};

class Shape : public Lightweight {
    Q_OBJECT
public:
    Shape(Surface* surface, QRect rect);
    static Shape* CopyOf(const Shape& prototype); // owned by the prototype's surface

    void SetBackColor(std::uint32_t color);
    std::uint32_t BackColor() const { return backColor_; }
    void SetBackStyle(int style); // kTransparent, kOpaque
    void SetBorderColor(std::uint32_t color);
    void SetFillColor(std::uint32_t color);
    void SetFillStyle(int style); // kFSTransparent, kUpwardDiagonal

    void Paint(QPainter& painter) const override;

protected:
    QRegion MovedArea(const QRect& from, const QRect& to) const override;

private:
    Shape(const Shape& prototype);

    std::uint32_t backColor_ = 0x80000005;
    int backStyle_ = kTransparent;
    std::uint32_t borderColor_ = 0x80000012;
    std::uint32_t fillColor_ = 0x00000000;
    int fillStyle_ = kFSTransparent;
};

// No Enabled: a disabled image only lets clicks through to its container
// and looks the same, and a lightweight control takes no mouse input here
// at all, so every image already behaves as a disabled one.
class Image : public Lightweight {
    Q_OBJECT
public:
    Image(Surface* surface, QRect rect);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    void Paint(QPainter& painter) const override;

private:
    QPixmap picture_;
};

} // namespace kivora::toolkit
