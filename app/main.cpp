#include <QApplication>
#include <QWidget>
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle("Kivora");
    w.setFixedSize(716, 418);
    w.show();
    return app.exec();
}
