// The floor the program's start is measured against: a bare 716 x 418
// window, and (built with KIVORA_BENCH_FONTS) the same window drawing text
// in every face and pixel size the main window's layout asks for. Each
// ends as the program does under --quit-when-ready: at the first moment the
// event loop would wait once the window is exposed (widgets paint an expose
// at once), after a sync with the window system, printing that moment.
// Built with KIVORA_BENCH_LABEL it is the floor of the on-screen Return
// instead: a line edit whose Return changes a label and empties the edit
// (label_window.h), placed at the x and y given and left running until it
// is ended.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#ifdef KIVORA_BENCH_LABEL
#include "label_window.h"

#include <QLineEdit>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>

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
#ifdef KIVORA_BENCH_LABEL
    using namespace kivora::bench;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(kLabelWindowEdit);
    auto* label = new QLabel(QStringLiteral("0"), &window);
    label->setGeometry(kLabelWindowLabel);
    // As the program's Return empties the number boxes, this one empties the
    // edit: after digits typed, both the edit and the label are repainted.
    QObject::connect(edit, &QLineEdit::returnPressed, label, [edit, label] {
        label->setText(QString::number(label->text().toInt() + 1));
        edit->clear();
    });
    if (argc >= 3)
        window.move(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return app.exec();
#else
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
#endif
}
