// The floor the program's start is measured against: a bare 716 x 418
// window, and (built with KIVORA_BENCH_FONTS) the same window drawing text
// in every face and pixel size the main window's layout asks for. Each
// ends as the program does under --quit-when-ready: at the first moment the
// event loop would wait once the window is exposed (widgets paint an expose
// at once), after a sync with the window system, printing that moment.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

#ifdef KIVORA_BENCH_FONTS
struct Face {
    const char* family;
    int pixelSize;
    bool bold;
    bool italic;
};

// ui/form1_layout.cpp through the substitutions of toolkit::UseJapanese:
// 9 pt window font and chart digits, 12 pt count box, 11.25 pt status line
// and list, 24 pt bold number boxes, 24 pt bold italic logo (points * 96 / 72,
// rounded).
constexpr Face kFaces[] = {
    {"IPAPGothic", 12, false, false}, {"IPAGothic", 12, false, false}, {"IPAGothic", 16, false, false},
    {"IPAPGothic", 15, false, false}, {"IPAGothic", 15, false, false}, {"IPAGothic", 32, true, false},
    {"IPAMincho", 32, true, true},
};

void AddLabels(QWidget* window)
{
    int top = 4;
    for (const Face& face : kFaces) {
        auto* label = new QLabel(QStringLiteral("集計回数 データ追加＆グラフ更新 0123456789"), window);
        QFont font{QString::fromLatin1(face.family)};
        font.setPixelSize(face.pixelSize);
        font.setBold(face.bold);
        font.setItalic(face.italic);
        font.setStyleStrategy(QFont::PreferAntialias);
        label->setFont(font);
        label->setGeometry(4, top, 708, face.pixelSize + 8);
        top += face.pixelSize + 12;
    }
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(716, 418);
#ifdef KIVORA_BENCH_FONTS
    AddLabels(&window);
#endif
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &window,
                     [&window, ready = false]() mutable {
                         if (ready || !window.windowHandle() || !window.windowHandle()->isExposed())
                             return;
                         ready = true; // sync() runs the event loop once more
                         QGuiApplication::sync(); // the frame is in the server's screen
                         const auto now = std::chrono::steady_clock::now().time_since_epoch();
                         std::printf("kivora-ready %lld\n", static_cast<long long>(
                                         std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                         std::fflush(stdout);
                         QCoreApplication::exit(0);
                     });
    return app.exec();
}
