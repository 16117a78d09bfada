// Writes the picture of the window that the README shows: the window as it
// starts on a history of 100 draws (the fixed draws of the window tests),
// drawn on the offscreen platform so that no desktop theme or window frame
// enters it.
//
//   window_picture <file.png> [<statistics.png>]
//
// scripts/render-window-picture writes docs/window.png, and the statistics
// window opened on the same draws (Ctrl+T) as docs/statistics.png.

#include "form_fixture.h"

#include <QSpinBox>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kivora::toolkit::UseJapanese();
    kivora::testing::FailUnansweredDialogs();
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: window_picture <file.png> [<statistics.png>]\n");
        return 2;
    }
    kivora::testing::FormFixture fixture;
    fixture.Write("kvr.dat", kivora::testing::HistoryBytes(100));
    kivora::Form1& form = fixture.Start();
    if (!fixture.Started())
        return 1;
    const QImage picture = form.grab().toImage();
    if (picture.size() != QSize(716, 418) || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "window_picture: could not write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
        auto* statistics = form.findChild<QDialog*>(QStringLiteral("Statistics"));
        if (statistics)
            statistics->findChild<QSpinBox*>(QStringLiteral("Count"))->setValue(100); // all 100 draws
        if (!statistics || !QTest::qWaitForWindowExposed(statistics)
            || !statistics->grab().toImage().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "window_picture: could not write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
