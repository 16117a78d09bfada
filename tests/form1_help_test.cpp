// What the window tells a user who looks for it, and nothing before: the
// tooltips of the boxes and the list, the empty list's hint, why a typed
// number was refused, and messages whose lines are never broken inside.

#include "form_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The tooltip label Qt shows, while it is shown.
QWidget* ShownTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return widget;
    return nullptr;
}

// Shows the box, as it is laid out on the screen; true when every line of
// its text stands on a line of its own, none broken and none cut off.
bool EveryLineWhole(QMessageBox& box, QString* why)
{
    box.show();
    QCoreApplication::processEvents();
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        *why = QStringLiteral("no text label in the box");
        return false;
    }
    const QFontMetrics metrics(label->font());
    for (const QString& line : box.text().split(QLatin1Char('\n'))) {
        const int width = metrics.horizontalAdvance(QString(line).remove(QLatin1Char('\r')));
        if (width > label->contentsRect().width()) {
            *why = QStringLiteral("a line of %1 pixels in a text %2 pixels wide: %3")
                       .arg(width)
                       .arg(label->contentsRect().width())
                       .arg(line);
            return false;
        }
    }
    return true;
}

} // namespace

class Form1HelpTest : public QObject {
    Q_OBJECT

private slots:
    void controlsSayWhatTheyTake_data();
    void controlsSayWhatTheyTake();
    void refusedNumberSaysWhy_data();
    void refusedNumberSaysWhy();
    void emptyListShowsAHint();
    void messageLinesStayWhole_data();
    void messageLinesStayWhole();
};

void Form1HelpTest::controlsSayWhatTheyTake_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("says");

    QTest::newRow("Text1(0)") << "Text1_0" << QStringList{"1番目の数字", "1〜43", "2 けた", "Enter"};
    QTest::newRow("Text1(5)") << "Text1_5" << QStringList{"6番目の数字", "1〜43", "ほかの欄と同じ数字"};
    QTest::newRow("Text2")    << "Text2"   << QStringList{"0〜9999", "矢印", "ホイール"};
    QTest::newRow("VScroll1") << "VScroll1" << QStringList{"0〜9999", "1 ずつ"};
    QTest::newRow("List1")    << "List1"   << QStringList{"Ctrl+V", "貼り付け", "ドロップ", "右クリックか Alt: 削除"};
}

// Resting the pointer on the control shows what it takes.
void Form1HelpTest::controlsSayWhatTheyTake()
{
    QFETCH(QString, object);
    QFETCH(QStringList, says);
    FormFixture fixture;
    Form1& form = fixture.Start();
    auto* widget = form.findChild<QWidget*>(object);
    QVERIFY(widget);

    QToolTip::hideText();
    const QPoint at = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    for (const QString& part : says)
        QVERIFY2(QToolTip::text().contains(part), qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

void Form1HelpTest::refusedNumberSaysWhy_data()
{
    QTest::addColumn<QStringList>("boxes"); // texts put into the boxes before
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note"); // empty: the number is taken, nothing is said

    QTest::newRow("above 43")          << QStringList{} << 0 << "44" << "44 は 1〜43 の範囲外です";
    QTest::newRow("00")                << QStringList{} << 2 << "00" << "00 は 1〜43 の範囲外です";
    QTest::newRow("in another box")    << QStringList{"05"} << 1 << "05" << "05 は 1番目の欄に入っています";
    QTest::newRow("one digit there")   << QStringList{"", "", "", "5"} << 0 << "05" << "05 は 4番目の欄に入っています";
    QTest::newRow("taken")             << QStringList{"05"} << 1 << "43" << "";
}

// The box is emptied as always; a tooltip under it says why, for a moment.
void Form1HelpTest::refusedNumberSaysWhy()
{
    QFETCH(QStringList, boxes);
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    FormFixture fixture;
    Form1& form = fixture.Start();
    for (int i = 0; i < boxes.size(); ++i)
        form.Text1[i]->SetText(boxes[i]);
    QToolTip::hideText();
    QLineEdit* edit = form.Text1[box]->Widget();
    form.Text1[box]->SetFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, typed);

    if (note.isEmpty()) {
        QCOMPARE(edit->text(), typed);
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QCOMPARE(edit->text(), QString());
    QVERIFY(edit->hasFocus()); // the focus stays, as without the note
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), note);
    const QWidget* tip = ShownTip();
    QVERIFY(tip);
    const QPoint under = edit->mapToGlobal(QPoint(0, edit->height()));
    QVERIFY2(std::abs(tip->geometry().left() - under.x()) <= 20 && std::abs(tip->geometry().top() - under.y()) <= 30,
             qPrintable(QStringLiteral("tip at %1,%2, box bottom left at %3,%4")
                            .arg(tip->x())
                            .arg(tip->y())
                            .arg(under.x())
                            .arg(under.y())));
    // The next digit goes on as before, and the note goes with it.
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(edit->text(), QStringLiteral("1"));
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The empty list paints a hint; it is no item, and goes with the first draw.
void Form1HelpTest::emptyListShowsAHint()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    QListView* view = form.List1->Widget();
    const auto rows = [view] { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage empty = rows();
    QImage blank(empty.size(), QImage::Format_RGB32);
    blank.fill(QColor(0x40, 0x40, 0x40));
    QVERIFY(empty != blank); // the hint
    QCOMPARE(form.List1->ListCount(), 0);
    QCOMPARE(QAccessible::queryAccessibleInterface(view)->tableInterface()->rowCount(), 0);

    AddDraw(form);
    const QImage one = rows();
    // Below the first row, where the hint's second to fourth lines stood, only the background.
    QCOMPARE(one.copy(0, 16, one.width(), one.height() - 16), blank.copy(0, 16, blank.width(), blank.height() - 16));

    form.List1->SetListIndex(0);
    form.DeleteSelectedDraw();
    QTRY_COMPARE(rows(), empty);
}

void Form1HelpTest::messageLinesStayWhole_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("lines that are no draws")  << "not draws";
    QTest::newRow("history not saved")        << "save failed";
    QTest::newRow("pasted lines refused")     << "refused";
    QTest::newRow("nothing new pasted")       << "nothing new";
}

// Japanese has no spaces: a line the box wraps breaks between any two
// characters. Each message is laid out with its lines whole on a screen
// 800 pixels wide.
void Form1HelpTest::messageLinesStayWhole()
{
    QFETCH(QString, message);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().width(), 800);
    FormFixture fixture;
    QString why;
    int checked = 0;
    const auto checkNextBox = [&] {
        toolkit::AnswerNextMsgBox([&](QMessageBox& box) {
            ++checked;
            QVERIFY2(EveryLineWhole(box, &why), qPrintable(why));
            (box.escapeButton() ? box.escapeButton() : box.buttons().front())->click(); // No, or OK
        });
    };

    if (message == QLatin1String("not draws")) {
        fixture.Write("kvr.dat", kTwoDraws + "05 09 17 23 38\r\n41 05 17 09 38 23 44\r\n");
        checkNextBox();
        fixture.Start();
    } else if (message == QLatin1String("save failed")) {
        Form1& form = fixture.Start();
        AddDraw(form);
        QVERIFY(QDir(fixture.Folder()).mkdir("kvr.dat")); // a folder where the file should go
        AnswerNextMessageBox(QMessageBox::Yes);
        checkNextBox();
        QVERIFY(!fixture.Close());
        QVERIFY(QDir(fixture.Folder()).rmdir("kvr.dat"));
        AnswerNextMessageBox(QMessageBox::No);
    } else {
        fixture.Write("kvr.dat", kTwoDraws);
        Form1& form = fixture.Start();
        QGuiApplication::clipboard()->setText(message == QLatin1String("refused")
                                                  ? QStringLiteral("01 02 03 04 05 06\n1 2 3 4 5 6 7\n"
                                                                   "1234,2023/10/02,05,09,17\n05 09 44 17 23 38\n")
                                                  : QStringLiteral("05 09 17 23 38 41\n01 12 19 22 30 43\n"));
        checkNextBox();
        form.PasteDraws();
    }
    QCOMPARE(checked, 1);
    QVERIFY(fixture.Close());
}

KIVORA_FORM_TEST_MAIN(Form1HelpTest)
#include "form1_help_test.moc"
