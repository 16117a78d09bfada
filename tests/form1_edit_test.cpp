// Correcting any record in its dialog (double-click or F2), and undo and
// redo of the history's edits with the modified flag and the close question
// following the undo stack.

#include "form_fixture.h"
#include "painted_area.h"

#include <QAccessible>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kivora;
using namespace kivora::testing;

namespace {

QStringList Items(const Form1& form)
{
    QStringList items;
    for (int i = 0; i < form.List1->ListCount(); ++i)
        items << QString::fromStdString(form.List1->List(i));
    return items;
}

void WaitUntilActive(QDialog& dialog)
{
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
}

// Types `keys` into whatever has the focus: digits as typed, '\b'
// Backspace, '\r' Enter, '\x1b' Esc, '\t' Tab.
void TypeInto(QDialog& dialog, const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->window() == &dialog, "the focus is in the dialog");
        switch (c.unicode()) {
        case '\b': QTest::keyClick(focus, Qt::Key_Backspace); break;
        case '\r': QTest::keyClick(focus, Qt::Key_Return); break;
        case 0x1b: QTest::keyClick(focus, Qt::Key_Escape); break;
        case '\t': QTest::keyClick(focus, Qt::Key_Tab); break;
        default: QTest::keyClick(focus, c.toLatin1()); break;
        }
        if (!dialog.isVisible())
            return;
    }
}

QString BoxTexts(QDialog& dialog)
{
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts << dialog.findChild<QLineEdit*>(QStringLiteral("Number_%1").arg(i))->text();
    return texts.join(QLatin1Char(' '));
}

void Undo(Form1& form)
{
    QTest::keyClick(form.List1->Widget(), Qt::Key_Z, Qt::ControlModifier);
}

void Redo(Form1& form, Qt::KeyboardModifiers keys = Qt::ControlModifier)
{
    QTest::keyClick(form.List1->Widget(), keys & Qt::ShiftModifier ? Qt::Key_Z : Qt::Key_Y, keys);
}

} // namespace

class Form1EditTest : public QObject {
    Q_OBJECT
private slots:
    void correctionThroughTheDialog_data();
    void correctionThroughTheDialog();
    void aLineThatIsNoDrawBecomesOne();
    void theDialogIsNamedInJapanese();
    void undoAndRedoEveryEdit();
    void aDrawAddedRepaintsOnlyTheRowsItChanged();
    void undoBackToTheFileAsksNothingAtClose_data();
    void undoBackToTheFileAsksNothingAtClose();
    void insideABoxTheKeysAreTheBoxs();
};

void Form1EditTest::correctionThroughTheDialog_data()
{
    QTest::addColumn<bool>("f2");           // else a double-click
    QTest::addColumn<int>("row");           // the record opened
    QTest::addColumn<QString>("keys");      // typed into the dialog, from box 0 on
    QTest::addColumn<QString>("boxesSeen"); // the six boxes before the last key
    QTest::addColumn<QString>("record");    // the record afterwards

    // Box 0 opens with its number selected: typing replaces it.
    QTest::newRow("one number, sorted in") << false << 0 << "44" "4\r" "\r" << "04 09 17 23 38 41"
                                           << "0001 04 09 17 23 38 41";
    // A number held by another box is refused, as in the window's row.
    QTest::newRow("repeat refused") << true << 1 << "12" "43" "\r" << "43 05 12 19 22 30" << "0002 05 12 19 22 30 43";
    // One digit then Enter formats; the Enter that completes the row takes nothing yet.
    QTest::newRow("one digit, Enter") << true << 2 << "\b\b8\r\r" << "08 07 11 20 33 40" << "0003 07 08 11 20 33 40";
    QTest::newRow("Esc keeps the record") << false << 2 << "10\x1b" << "10 07 11 20 33 40" << "0003 02 07 11 20 33 40";
    // OK with the same numbers is no edit.
    QTest::newRow("unchanged") << true << 0 << "\r" << "05 09 17 23 38 41" << "0001 05 09 17 23 38 41";
}

void Form1EditTest::correctionThroughTheDialog()
{
    QFETCH(bool, f2);
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, boxesSeen);
    QFETCH(QString, record);

    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    const QStringList before = Items(form);
    const QStringList countsBefore = ChartCounts(form);
    QListView* list = form.List1->Widget();
    const QPoint point = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(form.List1->ListIndex(), row);

    int opened = 0;
    QString seen;
    toolkit::AnswerNextDialog([&](QDialog& dialog) {
        ++opened;
        WaitUntilActive(dialog);
        TypeInto(dialog, keys.chopped(1));
        seen = BoxTexts(dialog);
        TypeInto(dialog, keys.right(1));
    });
    if (f2)
        QTest::keyClick(list, Qt::Key_F2);
    else
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(opened, 1);
    QCOMPARE(seen, boxesSeen);

    QStringList expected = before;
    expected[row] = record;
    QCOMPARE(Items(form), expected);
    const bool changed = expected != before;
    QCOMPARE(form.Modified(), changed);
    QCOMPARE(ChartCounts(form) != countsBefore, changed); // recounted
    QCOMPARE(form.HistoryEdits().count(), changed ? 1 : 0);
}

void Form1EditTest::aLineThatIsNoDrawBecomesOne()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", "05 09 17 23 38 41\r\n01 05 12 19 22 99 memo\r\n");
    AnswerNextMessageBox(QMessageBox::Ok); // the line that cannot be counted
    Form1& form = fixture.Start();
    QCOMPARE(form.List1->ListIndex(), 1);
    QString prompt;
    QString boxes;
    toolkit::AnswerNextDialog([&](QDialog& dialog) {
        WaitUntilActive(dialog);
        prompt = dialog.findChild<QLabel*>(QStringLiteral("Prompt"))->text();
        boxes = BoxTexts(dialog);
        TypeInto(dialog, QStringLiteral("43" "01" "05" "12" "19" "22"));
        QVERIFY(QApplication::focusWidget() == dialog.findChild<QPushButton*>(QStringLiteral("OK")));
        TypeInto(dialog, QStringLiteral("\r"));
    });
    QTest::keyClick(form.List1->Widget(), Qt::Key_F2);
    QVERIFY2(prompt.contains(QStringLiteral("01 05 12 19 22 99 memo")), qPrintable(prompt));
    QCOMPARE(boxes, QStringLiteral("     ")); // nothing offered
    QCOMPARE(Items(form).last(), QStringLiteral("0002 01 05 12 19 22 43"));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 2件中、最新 2件を集計"));
    QVERIFY(form.Modified());
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.dat"), QByteArray("05 09 17 23 38 41\r\n01 05 12 19 22 43\r\n"));
}

void Form1EditTest::theDialogIsNamedInJapanese()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    Form1& form = fixture.Start();
    const QImage window = form.grab().toImage();
    QVERIFY(!form.findChild<QDialog*>());
    QStringList names;
    toolkit::AnswerNextDialog([&](QDialog& dialog) {
        WaitUntilActive(dialog);
        // Beside the test program, to look at.
        QVERIFY(dialog.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("correction_dialog.png")));
        names << dialog.windowTitle() << dialog.accessibleName();
        for (int i = 0; i < 6; ++i)
            names << QAccessible::queryAccessibleInterface(
                         dialog.findChild<QLineEdit*>(QStringLiteral("Number_%1").arg(i)))
                         ->text(QAccessible::Name);
        for (const char* button : {"OK", "Cancel"})
            names << QAccessible::queryAccessibleInterface(dialog.findChild<QPushButton*>(button))
                         ->text(QAccessible::Name);
        dialog.findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
    });
    QTest::keyClick(form.List1->Widget(), Qt::Key_F2);
    QCOMPARE(names, QStringList({"抽選結果の訂正", "抽選結果の訂正", "1番目の数字", "2番目の数字", "3番目の数字",
                                 "4番目の数字", "5番目の数字", "6番目の数字", "OK", "キャンセル"}));
    QVERIFY(!form.Modified());
    // Cancelled, the window is as it was, pixel for pixel, once it is active again.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
    QTRY_COMPARE(form.grab().toImage(), window);
}

// Add, delete, correction and import, each one step back and forth.
// A draw added repaints, of the history, the new row and the one that loses
// the selection (the rows between scroll as pixels), and its undo the row
// uncovered and the one selected again; each time the list then shows what a
// repaint of all of it shows.
void Form1EditTest::aDrawAddedRepaintsOnlyTheRowsItChanged()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(30));
    Form1& form = fixture.Start();
    const QStringList before = Items(form);
    QWidget* rows = form.List1->Widget()->viewport();
    const QRect row(0, 0, rows->width(), 15);
    PaintedArea area(rows);
    const auto repaintedOnly = [&](const std::function<void()>& edit, const QRegion& painted) {
        QTest::qWait(20); // nothing left to paint
        area.Clear();
        edit();
        QTRY_VERIFY(!area.region.isEmpty());
        QTest::qWait(20);
        QCOMPARE(area.region, painted);
        const QImage shown = OnScreen(rows);
        area.Clear();
        rows->update();
        QTRY_COMPARE(area.region, QRegion(rows->rect()));
        QCOMPARE(OnScreen(rows), shown);
    };

    repaintedOnly([&] { AddDraw(form); }, QRegion(row.translated(0, 45)) + row.translated(0, 60));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form.List1->ListCount(), 31);
    form.List1->SetFocus();
    repaintedOnly([&] { Undo(form); }, QRegion(row) + row.translated(0, 60));
    QCOMPARE(Items(form), before);
}

void Form1EditTest::undoAndRedoEveryEdit()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    Form1& form = fixture.Start();
    std::vector<QStringList> states{Items(form)};
    std::vector<QStringList> counts{ChartCounts(form)};
    const auto step = [&] {
        states.push_back(Items(form));
        counts.push_back(ChartCounts(form));
    };
    AddDraw(form);
    step();
    form.List1->SetListIndex(2);
    form.DeleteSelectedDraw();
    form.RefreshGraph();
    step();
    form.List1->SetListIndex(0);
    toolkit::AnswerNextDialog([](QDialog& dialog) {
        WaitUntilActive(dialog);
        TypeInto(dialog, QStringLiteral("02\r"));
    });
    form.CorrectSelectedDraw();
    step();
    QGuiApplication::clipboard()->setText(QStringLiteral("03 04 05 06 07 08\n10 20 30 40 41 42\n"));
    AnswerNextMessageBox(QMessageBox::Yes);
    form.PasteDraws();
    QTRY_VERIFY(!form.Importing()); // read off the event loop, then asked
    step();
    QCOMPARE(states.back(), QStringList({"0001 02 09 17 23 38 41", "0002 01 12 19 22 30 43", "0003 03 04 05 06 07 08",
                                         "0004 10 20 30 40 41 42"}));
    QCOMPARE(form.HistoryEdits().count(), 4);

    form.List1->SetFocus();
    for (int i = 3; i >= 0; --i) {
        Undo(form);
        QCOMPARE(Items(form), states[std::size_t(i)]);
        QCOMPARE(ChartCounts(form), counts[std::size_t(i)]);
        QCOMPARE(form.Modified(), i != 0); // the delete undone is not the file: only the start is
    }
    Undo(form); // nothing more to undo
    QCOMPARE(Items(form), states[0]);
    for (int i = 1; i <= 4; ++i) {
        Redo(form, i % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Items(form), states[std::size_t(i)]);
        QCOMPARE(ChartCounts(form), counts[std::size_t(i)]);
        QVERIFY(form.Modified());
    }
    // The add undone gives its number back to the next add.
    for (int i = 0; i < 4; ++i)
        Undo(form);
    AddDrawThroughBoxes(form, {"11", "12", "13", "14", "15", "16"});
    QCOMPARE(Items(form).last(), QStringLiteral("0003 11 12 13 14 15 16"));
    form.List1->SetFocus();
    Redo(form); // the steps undone before a new edit are gone
    QCOMPARE(Items(form).size(), 3);
}

void Form1EditTest::undoBackToTheFileAsksNothingAtClose_data()
{
    QTest::addColumn<int>("undos");
    QTest::addColumn<int>("redos");
    QTest::addColumn<bool>("asked");

    QTest::newRow("all undone") << 2 << 0 << false;
    QTest::newRow("one left") << 1 << 0 << true;
    QTest::newRow("undone and redone") << 2 << 1 << true;
}

void Form1EditTest::undoBackToTheFileAsksNothingAtClose()
{
    QFETCH(int, undos);
    QFETCH(int, redos);
    QFETCH(bool, asked);

    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    Form1& form = fixture.Start();
    AddDraw(form);
    form.DeleteSelectedDraw();
    QVERIFY(form.Modified()); // an add and its delete still differ from the file's steps
    form.List1->SetFocus();
    for (int i = 0; i < undos; ++i)
        Undo(form);
    for (int i = 0; i < redos; ++i)
        Redo(form);
    QCOMPARE(form.Modified(), asked);
    QCOMPARE(QString::fromStdString(form.Com1->Tag()), asked ? QStringLiteral("*") : QString());

    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Yes, &seen);
    QVERIFY(fixture.Close());
    QCOMPARE(seen.shown, asked ? 1 : 0);
    QCOMPARE(fixture.Read("kvr.dat"), undos - redos == 1 ? kTwoDraws + kAddedDraw : kTwoDraws);
}

void Form1EditTest::insideABoxTheKeysAreTheBoxs()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    Form1& form = fixture.Start();
    AddDraw(form);
    const QStringList added = Items(form);
    QLineEdit* box = form.Text1[0]->Widget();
    box->setFocus();
    QTest::keyClicks(box, "4");
    QCOMPARE(box->text(), QStringLiteral("4"));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->text(), QString()); // the box's own undo
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Items(form), added);
    QVERIFY(form.Modified());
    form.Text2->SetFocus();
    QTest::keyClick(form.Text2->Widget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Items(form), added);
    form.List1->SetFocus();
    QTest::keyClick(form.List1->Widget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Items(form).size(), 2);
    QVERIFY(!form.Modified());
}

KIVORA_FORM_TEST_MAIN(Form1EditTest)
#include "form1_edit_test.moc"
