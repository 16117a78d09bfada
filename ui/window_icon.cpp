#include "ui/window_icon.h"

#include <cstdint>

#include <QImage>
#include <QPixmap>

namespace kivora {

namespace {

#include "window_icon_pixels.inc"

QPixmap PixmapOf(const std::uint32_t* pixels, int side)
{
    // Read in place: QPixmap::fromImage makes the screen's own copy.
    const QImage image(reinterpret_cast<const uchar*>(pixels), side, side, side * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(image);
}

} // namespace

QIcon WindowIcon()
{
    QIcon icon;
    icon.addPixmap(PixmapOf(kWindowIcon32, 32));
    icon.addPixmap(PixmapOf(kWindowIcon16, 16));
    return icon;
}

} // namespace kivora
