// The window's icon is built into the program as pixels. They must be the
// installed PNG icons' pixels, as Qt reads those files, at both sizes.
//
//   window_icon_test --write <file>   writes the pixels of the PNG icons to
//                                     <file> (ui/window_icon_pixels.inc)

#include "ui/window_icon.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

QString IconFile(int side)
{
    return QStringLiteral(KIVORA_ICON_FOLDER "/%1x%1/apps/example.kivora.Kivora.png").arg(side);
}

QImage Installed(int side)
{
    return QImage(IconFile(side)).convertToFormat(QImage::Format_ARGB32);
}

bool WritePixels(const QString& path)
{
    QByteArray text = "// Written by tests/window_icon_test --write from ui/icons/hicolor/{32x32,16x16}/apps:\n"
                      "// each size's pixels, row by row, as 0xAARRGGBB (alpha not premultiplied).\n";
    for (const int side : {32, 16}) {
        const QImage image = Installed(side);
        if (image.size() != QSize(side, side))
            return false;
        text += "\nconstexpr std::uint32_t kWindowIcon" + QByteArray::number(side) + "["
                + QByteArray::number(side * side) + "] = {\n";
        for (int y = 0; y < side; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < side; x += 8) {
                text += "   ";
                for (int i = x; i < std::min(x + 8, side); ++i)
                    text += " 0x" + QByteArray::number(row[i], 16).rightJustified(8, '0') + ",";
                text += "\n";
            }
        }
        text += "};\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

class WindowIconTest : public QObject {
    Q_OBJECT
private slots:
    void pixelsAreTheInstalledIcons_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("32") << 32;
        QTest::newRow("16") << 16;
    }

    void pixelsAreTheInstalledIcons()
    {
        QFETCH(int, side);
        const QImage installed = Installed(side);
        QCOMPARE(installed.size(), QSize(side, side));
        const QIcon icon = kivora::WindowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(side, side)));
        const QImage built = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(built.size(), installed.size());
        // Compared with their alpha applied: a pixmap keeps colours
        // premultiplied, so a transparent pixel's own colour is not kept.
        QCOMPARE(built.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 installed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        const bool written = WritePixels(QString::fromLocal8Bit(argv[2]));
        std::fprintf(stderr, written ? "window_icon_test: written %s\n" : "window_icon_test: cannot write %s\n",
                     argv[2]);
        return written ? 0 : 1;
    }
    QApplication app(argc, argv);
    WindowIconTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_icon_test.moc"
