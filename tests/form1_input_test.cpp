// The window driven as a user drives it: keystrokes and clicks delivered as
// Qt input events to the control that has the focus, in the number boxes,
// the tally-count box with its spinner, and the history list's pop-up menu.

#include "form_fixture.h"

#include <QClipboard>
#include <QTimer>
#include <QMimeData>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>
#include <QCursor>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionSlider>

using namespace kivora;
using namespace kivora::testing;

namespace {

QString NameOf(const Form1& form, const QWidget* widget)
{
    for (int i = 0; i < 6; ++i) {
        if (widget == form.Text1[i]->Widget())
            return QStringLiteral("Text1(%1)").arg(i);
    }
    if (widget == form.Com1->Widget())
        return QStringLiteral("Com1");
    if (widget == form.Text2->Widget())
        return QStringLiteral("Text2");
    if (widget == form.VScroll1->Widget())
        return QStringLiteral("VScroll1");
    if (widget == form.List1->Widget() || (widget && widget == form.List1->Widget()->viewport()))
        return QStringLiteral("List1");
    return widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("nothing");
}

QString FocusName(const Form1& form)
{
    return NameOf(form, QApplication::focusWidget());
}

// The six boxes' texts, "|" between them.
QString BoxTexts(const Form1& form)
{
    QStringList texts;
    for (const toolkit::TextBox* box : form.Text1)
        texts << box->Text();
    return texts.join(QLatin1Char('|'));
}

// Plays a script of user actions, tokens separated by blanks. Keys go to the
// control that has the focus, as the keyboard delivers them:
//   "@i"           a click into number box i
//   "{Enter}" "{KeypadEnter}" "{CtrlEnter}" "{Tab}" "{BackTab}" "{Back}"
//   "{Left}" "{Home}" "{End}" "{Space}" "{SelectAll}" "{AltT}"
//   "{Alt5}" "{Ctrl5}" "{AltGr5}" "{CtrlAlt5}" the digit key with a modifier held
//   "{Paste:text}" the text put on the clipboard and pasted with Ctrl+V
//   "{SpinUp}" "{SpinDown}" a click on the spinner's upper or lower arrow
//   "{Com1}"       a click on the add button
//   anything else  typed character by character; a character outside ASCII
//                  arrives as a key that produces that text.
void Play(Form1& form, const QString& script)
{
    struct Key {
        const char* token;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Key keys[] = {
        {"{Enter}", Qt::Key_Return, Qt::NoModifier},
        {"{KeypadEnter}", Qt::Key_Enter, Qt::KeypadModifier},
        {"{CtrlEnter}", Qt::Key_Return, Qt::ControlModifier},
        {"{Tab}", Qt::Key_Tab, Qt::NoModifier},
        {"{BackTab}", Qt::Key_Backtab, Qt::ShiftModifier},
        {"{Back}", Qt::Key_Backspace, Qt::NoModifier},
        {"{Left}", Qt::Key_Left, Qt::NoModifier},
        {"{Home}", Qt::Key_Home, Qt::NoModifier},
        {"{End}", Qt::Key_End, Qt::NoModifier},
        {"{Space}", Qt::Key_Space, Qt::NoModifier},
        {"{SelectAll}", Qt::Key_A, Qt::ControlModifier},
        {"{AltT}", Qt::Key_T, Qt::AltModifier},
        {"{Alt5}", Qt::Key_5, Qt::AltModifier},
        {"{Ctrl5}", Qt::Key_5, Qt::ControlModifier},
        {"{AltGr5}", Qt::Key_5, Qt::GroupSwitchModifier},
        {"{CtrlAlt5}", Qt::Key_5, Qt::ControlModifier | Qt::AltModifier}, // AltGr on Windows
    };
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('@'))) {
            QTest::mouseClick(form.Text1[token.mid(1).toInt()]->Widget(), Qt::LeftButton);
            continue;
        }
        if (token == QLatin1String("{SpinUp}") || token == QLatin1String("{SpinDown}")) {
            const auto arrow = token == QLatin1String("{SpinUp}") ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
            QTest::mouseClick(form.VScroll1->Widget(), Qt::LeftButton, {}, ArrowCentre(form.VScroll1->Widget(), arrow));
            continue;
        }
        if (token == QLatin1String("{Com1}")) {
            QTest::mouseClick(form.Com1->Widget(), Qt::LeftButton);
            continue;
        }
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, qPrintable(QStringLiteral("no control has the focus for %1").arg(token)));
        if (token.startsWith(QLatin1String("{Paste:"))) {
            QGuiApplication::clipboard()->setText(token.mid(7).chopped(1));
            QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
            continue;
        }
        const auto named = std::find_if(std::begin(keys), std::end(keys),
                                        [&](const Key& key) { return token == QLatin1String(key.token); });
        if (named != std::end(keys)) {
            QTest::keyClick(focus, named->key, named->modifiers);
            continue;
        }
        QVERIFY2(!token.startsWith(QLatin1Char('{')), qPrintable(QStringLiteral("unknown key %1").arg(token)));
        for (const QChar c : token) {
            focus = QApplication::focusWidget();
            if (c.unicode() < 128)
                QTest::keyClick(focus, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Counts the Enter keys that reach a box's KeyDown, the handlers that the
// default button keeps them from.
class EnterSpy {
public:
    explicit EnterSpy(Form1& form)
    {
        std::vector<toolkit::TextBox*> boxes(std::begin(form.Text1), std::end(form.Text1));
        boxes.push_back(form.Text2);
        for (toolkit::TextBox* box : boxes) {
            box->KeyDown = [this, handler = box->KeyDown](int keyCode, int shift) {
                seen += keyCode == 13 ? 1 : 0;
                handler(keyCode, shift);
            };
        }
    }
    int seen = 0;
};

// Records the handlers of the tally-count box and its spinner as they run,
// and every recount between them: "box:<text>", "spin:<value>", "tally(<N>)".
// A recount is seen by the status line: each handler leaves a mark in it,
// which the next recount overwrites; the real caption is put back at the end.
class CountTrace {
public:
    explicit CountTrace(Form1& form) : form_(form), boxChange_(form.Text2->Change), spinChange_(form.VScroll1->Change)
    {
        form.Text2->Change = [this] {
            Enter(QStringLiteral("box:") + form_.Text2->Text());
            boxChange_();
            Leave();
        };
        form.VScroll1->Change = [this] {
            Enter(QStringLiteral("spin:%1").arg(form_.VScroll1->Value()));
            spinChange_();
            Leave();
        };
    }
    ~CountTrace()
    {
        form_.Text2->Change = boxChange_;
        form_.VScroll1->Change = spinChange_;
    }
    QString Entries() const { return entries_.join(QLatin1Char(' ')); }

private:
    static inline const QString kMark = QStringLiteral("(no recount)");

    void NoteRecount()
    {
        const QString caption = form_.LabSta->Caption();
        if (caption == kMark)
            return;
        const QRegularExpressionMatch n = QRegularExpression(QStringLiteral("最新 (\\d+)件")).match(caption);
        entries_ << QStringLiteral("tally(%1)").arg(n.hasMatch() ? n.captured(1) : QStringLiteral("0"));
        caption_ = caption;
    }
    void Enter(const QString& entry)
    {
        if (depth_++ == 0)
            caption_ = form_.LabSta->Caption();
        else
            NoteRecount();
        entries_ << entry;
        form_.LabSta->SetCaption(kMark);
    }
    void Leave()
    {
        NoteRecount();
        form_.LabSta->SetCaption(--depth_ == 0 ? caption_ : kMark);
    }

    Form1& form_;
    std::function<void()> boxChange_;
    std::function<void()> spinChange_;
    QStringList entries_;
    QString caption_;
    int depth_ = 0;
};

// What the chart shows: the sum of the 43 count labels.
int ChartTotal(const Form1& form)
{
    int total = 0;
    for (int k = 0; k < 43; ++k)
        total += form.LabTotal[k].Caption().toInt();
    return total;
}

// The pop-up menu as it was seen while a gesture ran, answered as told:
// "click" on its item, "D" its access key, "Enter" on its item reached with
// the Down key, "Escape" (also when no answer was
// expected, so that a wrong menu cannot hang the test).
struct PopupSeen {
    bool shown = false;
    QStringList items;
    QPoint at;
    QPoint pointer;
};

PopupSeen WatchPopup(const QString& answer, const std::function<void()>& gesture)
{
    PopupSeen seen;
    const auto respond = [&](QMenu& menu) {
        seen.at = menu.pos();
        seen.pointer = QCursor::pos();
        for (const QAction* action : menu.actions())
            seen.items << action->text();
        if (answer == QLatin1String("click") && !menu.actions().isEmpty())
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions().front()).center());
        else if (answer == QLatin1String("D"))
            QTest::keyClick(&menu, Qt::Key_D);
        else if (answer == QLatin1String("Enter")) {
            QTest::keyClick(&menu, Qt::Key_Down);
            QTest::keyClick(&menu, Qt::Key_Return);
            if (menu.isVisible())
                menu.close(); // the Enter went elsewhere: no hanging menu
        }
        else
            QTest::keyClick(&menu, Qt::Key_Escape);
    };
    seen.shown = WhenPopupOpens(respond, gesture);
    return seen;
}

} // namespace

class Form1InputTest : public QObject {
    Q_OBJECT

private slots:
    void numberRow_data();
    void numberRow();
    void addingTheDraw_data();
    void addingTheDraw();
    void tallyCountBoxAndSpinner_data();
    void tallyCountBoxAndSpinner();
    void historyMenu_data();
    void historyMenu();
    void drawsPastNineThousandNineHundredNinetyNine();
    void enterInThePopupMenuIsTheMenus();
    void keysTypedDuringATallyArriveAfterIt();
    void dropDuringATallyIsRefused();
};

void Form1InputTest::numberRow_data()
{
    QTest::addColumn<QString>("preset"); // texts assigned to the boxes before typing
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("com1Enabled");

    QTest::newRow("44 empties the box")          << "" << "44"          << "|||||"   << "Text1(0)" << false;
    QTest::newRow("00 empties the box")          << "" << "00"          << "|||||"   << "Text1(0)" << false;
    QTest::newRow("43 accepted")                 << "" << "43"          << "43|||||" << "Text1(1)" << false;
    QTest::newRow("01 accepted")                 << "" << "01"          << "01|||||" << "Text1(1)" << false;
    QTest::newRow("a number taken")              << "" << "12 12"       << "12|||||" << "Text1(1)" << false;
    QTest::newRow("05 against a lone 5")         << "|||5||" << "05"    << "|||5||"  << "Text1(0)" << false;
    QTest::newRow("Enter on 5 against 05")       << "" << "05 5 {Enter}" << "05|||||" << "Text1(1)" << false;
    QTest::newRow("Enter on 7")                  << "" << "7 {Enter}"   << "07|||||" << "Text1(1)" << false;
    QTest::newRow("keypad Enter on 9")           << "" << "9 {KeypadEnter}" << "09|||||" << "Text1(1)" << false;
    QTest::newRow("Ctrl+Enter on 8")             << "" << "8 {CtrlEnter}" << "08|||||" << "Text1(1)" << false;
    QTest::newRow("Enter on 0")                  << "" << "0 {Enter}"   << "|||||"   << "Text1(0)" << false;
    QTest::newRow("Enter on two digits, empty")  << "" << "12 @0 {Enter} @1 {Enter}" << "12|||||" << "Text1(1)" << false;
    QTest::newRow("Tab out of 7")                << "" << "7 {Tab}"     << "07|||||" << "Text1(1)" << false;
    QTest::newRow("Tab out of 0")                << "" << "0 {Tab}"     << "|||||"   << "Text1(1)" << false;
    QTest::newRow("Tab out of 7, 07 taken")      << "" << "07 7 {Tab}"  << "07|||||" << "Text1(2)" << false;
    QTest::newRow("Shift+Tab back")              << "" << "12 {BackTab}" << "12|||||" << "Text1(0)" << false;
    QTest::newRow("click elsewhere out of 7")    << "" << "7 @3 9"      << "07|||9||" << "Text1(3)" << false;
    QTest::newRow("Shift+Tab out of 7")          << "" << "@2 7 {BackTab}" << "||07|||" << "Text1(1)" << false;
    QTest::newRow("Alt+T out of 7, then 9")      << "" << "7 {AltT} 9"  << "07|||||" << "Text2" << false;
    QTest::newRow("Alt+T out of 3 in box 4")     << "" << "@4 3 {AltT}" << "||||03|" << "Text2" << false;
    QTest::newRow("a digit with Alt, Ctrl, AltGr") << "" << "{Alt5} {Ctrl5} {AltGr5} {CtrlAlt5} 4" << "4|||||" << "Text1(0)" << false;
    QTest::newRow("keys that type no digit")     << "" << "a A {Space} - + . １ ５ 5" << "5|||||" << "Text1(0)" << false;
    QTest::newRow("backspace")                   << "" << "9 {Back} 12" << "12|||||" << "Text1(1)" << false;
    QTest::newRow("arrow key inside a box")      << "" << "1 {Left} 2"  << "21|||||" << "Text1(1)" << false;
    QTest::newRow("a third digit is refused")    << "" << "12 @0 {End} 3" << "12|||||" << "Text1(0)" << false;
    QTest::newRow("paste keeps the digits")      << "" << "{Paste:a1b2c3}" << "12|||||" << "Text1(1)" << false;
    QTest::newRow("paste of a number taken")     << "" << "07 {Paste:x0y7}" << "07|||||" << "Text1(1)" << false;
    QTest::newRow("six in order")                << "" << "23 05 41 09 38 17" << "23|05|41|09|38|17" << "Com1" << true;
    QTest::newRow("six, box 5 last")             << "" << "@4 38 @0 23 05 41 09 @5 17" << "23|05|41|09|38|17" << "Com1" << true;
    QTest::newRow("six, box 2 last")             << "" << "@3 09 38 17 @0 23 05 41" << "23|05|41|09|38|17" << "Text1(3)" << true;
    QTest::newRow("box 5 while box 3 is empty")  << "" << "23 05 41 @4 38 17" << "23|05|41||38|17" << "Text1(5)" << false;
    QTest::newRow("backspace in a full row")     << "" << "23 05 41 09 38 17 @5 {End} {Back}" << "23|05|41|09|38|1" << "Text1(5)" << false;
    QTest::newRow("full row completed again")    << "" << "23 05 41 09 38 17 @5 {End} {Back} 7" << "23|05|41|09|38|17" << "Com1" << true;
}

void Form1InputTest::numberRow()
{
    QFETCH(QString, preset);
    QFETCH(QString, script);
    QFETCH(QString, boxes);
    QFETCH(QString, focus);
    QFETCH(bool, com1Enabled);

    FormFixture fixture;
    Form1& form = fixture.Start();
    QCOMPARE(FocusName(form), QStringLiteral("Text1(0)"));
    const QStringList presets = preset.split(QLatin1Char('|'));
    for (int i = 0; i < presets.size(); ++i)
        form.Text1[i]->SetText(presets[i]);

    Play(form, script);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(BoxTexts(form), boxes);
    QCOMPARE(FocusName(form), focus);
    QCOMPARE(form.Com1->Enabled(), com1Enabled);
    // Checking numbers edits no history and leaves the chart alone.
    QCOMPARE(form.List1->ListCount(), 0);
    QCOMPARE(form.Com1->Tag(), std::string());
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" データがありません"));
}

void Form1InputTest::addingTheDraw_data()
{
    QTest::addColumn<QString>("script");

    // 23 05 41 09 38 17 in every case: the record lists them ascending.
    QTest::newRow("Enter on Com1")            << "23 05 41 09 38 17 {Enter}";
    QTest::newRow("click on Com1")            << "23 05 41 09 38 17 {Com1}";
    QTest::newRow("keypad Enter in a box")    << "@3 09 38 17 @0 23 05 41 {KeypadEnter}";
    QTest::newRow("Enter in Text2")           << "23 05 41 09 38 17 {AltT} {Enter}";
}

void Form1InputTest::addingTheDraw()
{
    QFETCH(QString, script);

    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    Form1& form = fixture.Start();
    EnterSpy spy(form);

    Play(form, script);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(form.List1->ListCount(), 3);
    QCOMPARE(QString::fromStdString(form.List1->List(2)), QStringLiteral("0003 05 09 17 23 38 41"));
    QCOMPARE(form.List1->ListIndex(), 2);
    QCOMPARE(BoxTexts(form), QStringLiteral("|||||"));
    QCOMPARE(FocusName(form), QStringLiteral("Text1(0)"));
    QVERIFY(!form.Com1->Enabled());
    QCOMPARE(form.Com1->Tag(), std::string("*"));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 3件中、最新 3件を集計"));
    QCOMPARE(form.LabTotal[4].Caption(), QStringLiteral("2")); // 05: the oldest draw and the new one
    QCOMPARE(form.LabTotal[0].Caption(), QStringLiteral("1")); // 01: the second draw only
    // The default button takes the Enter key: no control sees it.
    QCOMPARE(spy.seen, 0);
}

void Form1InputTest::tallyCountBoxAndSpinner_data()
{
    QTest::addColumn<QString>("start"); // the box's text before the user acts
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("focus");

    // The history holds 40 draws.
    QTest::newRow("15 to 1 by backspace")  << "15"   << "{End} {Back}" << "box:1 tally(1) spin:1"          << "1"    << 1    << "Text2";
    QTest::newRow("1 to 12")               << "1"    << "{End} 2"      << "box:12 tally(12) spin:12"       << "12"   << 12   << "Text2";
    QTest::newRow("3 then 0")              << ""     << "3 0"          << "box:3 tally(3) spin:3 box:30 tally(30) spin:30" << "30" << 30 << "Text2";
    QTest::newRow("0 then 3 leaves 3")     << ""     << "0 3"          << "box:0 tally(0) box:03 tally(3) spin:3 box:3 tally(3)" << "3" << 3 << "Text2";
    QTest::newRow("0 twice leaves 00")     << ""     << "0 0"          << "box:0 tally(0) box:00 tally(0)" << "00"   << 0    << "Text2";
    QTest::newRow("leading zero, same N")  << "15"   << "{Home} 0"     << "box:015 tally(15)"              << "015"  << 15   << "Text2";
    QTest::newRow("emptying the box")      << "1"    << "{End} {Back}" << "box: tally(0) spin:0"           << ""     << 0    << "Text2";
    QTest::newRow("four digits at most")   << "999"  << "{End} 9 9"    << "box:9999 tally(40) spin:9999"   << "9999" << 9999 << "Text2";
    QTest::newRow("keys that type no digit") << "15" << "{End} a {Space} - １" << ""                       << "15"   << 15   << "Text2";
    QTest::newRow("paste keeps the digits") << "15"  << "{SelectAll} {Paste:-2x0}" << "box:20 tally(20) spin:20" << "20" << 20 << "Text2";
    QTest::newRow("Enter")                 << "15"   << "{Enter}"      << ""                               << "15"   << 15   << "Text1(0)";
    QTest::newRow("upper arrow")           << "15"   << "{SpinUp}"     << "spin:16 box:16 tally(16)"       << "16"   << 16   << "VScroll1";
    QTest::newRow("lower arrow")           << "15"   << "{SpinDown}"   << "spin:14 box:14 tally(14)"       << "14"   << 14   << "VScroll1";
    QTest::newRow("upper arrow at 9999")   << "9999" << "{SpinUp}"     << ""                               << "9999" << 9999 << "VScroll1";
    QTest::newRow("lower arrow at 0")      << "0"    << "{SpinDown}"   << ""                               << "0"    << 0    << "VScroll1";
    QTest::newRow("empty box, upper arrow") << ""    << "{SpinUp}"     << "spin:1 box:1 tally(1)"          << "1"    << 1    << "VScroll1";
    QTest::newRow("empty box, lower arrow") << ""    << "{SpinDown}"   << ""                               << ""     << 0    << "VScroll1";
}

void Form1InputTest::tallyCountBoxAndSpinner()
{
    QFETCH(QString, start);
    QFETCH(QString, script);
    QFETCH(QString, trace);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, focus);

    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(40));
    Form1& form = fixture.Start();
    form.Text2->SetText(start);
    QCOMPARE(form.VScroll1->Value(), start.toInt());

    Play(form, QStringLiteral("{AltT}"));
    QCOMPARE(FocusName(form), QStringLiteral("Text2"));
    {
        CountTrace seen(form);
        Play(form, script);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen.Entries(), trace);
    }
    QCOMPARE(form.Text2->Text(), text);
    QCOMPARE(form.VScroll1->Value(), value);
    QCOMPARE(FocusName(form), focus);
    const int n = std::min(value, 40);
    QCOMPARE(form.LabSta->Caption(),
             n == 0 ? QStringLiteral(" データがありません") : QStringLiteral(" 40件中、最新 %1件を集計").arg(n));
    QCOMPARE(ChartTotal(form), 6 * n);
}

void Form1InputTest::historyMenu_data()
{
    QTest::addColumn<int>("draws");
    QTest::addColumn<int>("selected"); // selected before the gesture
    QTest::addColumn<QString>("gesture"); // "right i", "left i", "middle i" on row i (-1: below the rows); "alt", "ctrl" released
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("count");       // records afterwards
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("tag");

    QTest::newRow("right on the last, chosen")       << 3 << 2  << "right 2"  << "click"  << true  << 2 << -1 << "*";
    QTest::newRow("right on the last, dismissed")    << 3 << 2  << "right 2"  << "Escape" << true  << 3 << 2  << "";
    // Where the pointer is does not matter: the newest draw is selected, and it is what goes.
    QTest::newRow("right on an earlier, last selected") << 3 << 2 << "right 0" << "click" << true << 2 << -1 << "*";
    QTest::newRow("right below the rows, last selected") << 3 << 2 << "right -1" << "Escape" << true << 3 << 2 << "";
    QTest::newRow("right on the last, earlier selected") << 3 << 0 << "right 2" << ""    << false << 3 << 0  << "";
    QTest::newRow("right on an earlier, none selected") << 3 << -1 << "right 0" << ""    << false << 3 << -1 << "";
    QTest::newRow("right on the last, none selected") << 3 << -1 << "right 2" << ""      << false << 3 << -1 << "";
    QTest::newRow("right on an empty list")          << 0 << -1 << "right -1" << ""       << false << 0 << -1 << "";
    QTest::newRow("left on the last")                << 3 << 2  << "left 2"   << ""       << false << 3 << 2  << "";
    QTest::newRow("middle on the last")              << 3 << 2  << "middle 2" << ""       << false << 3 << 2  << "";
    QTest::newRow("Alt released in the list")        << 3 << 2  << "alt"      << "D"      << true  << 2 << -1 << "*";
    QTest::newRow("another key released")            << 3 << 2  << "ctrl"     << ""       << false << 3 << 2  << "";
    QTest::newRow("deleting the only record")        << 1 << 0  << "right 0"  << "click"  << true  << 0 << -1 << "*";
}

void Form1InputTest::historyMenu()
{
    QFETCH(int, draws);
    QFETCH(int, selected);
    QFETCH(QString, gesture);
    QFETCH(QString, answer);
    QFETCH(bool, shown);
    QFETCH(int, count);
    QFETCH(int, selectedAfter);
    QFETCH(QString, tag);

    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(draws));
    Form1& form = fixture.Start();
    form.List1->SetListIndex(selected);
    std::vector<std::string> before;
    for (int i = 0; i < draws; ++i)
        before.push_back(form.List1->List(i));
    QWidget* rows = form.List1->Widget()->viewport();

    const QStringList words = gesture.split(QLatin1Char(' '));
    const int row = words.value(1).toInt();
    const QPoint point = row >= 0 ? form.List1->Widget()->visualRect(form.List1->Widget()->model()->index(row, 0)).center()
                                  : QPoint(20, rows->height() - 5);
    QPoint pointer = rows->mapToGlobal(point);
    if (words[0] == QLatin1String("alt") || words[0] == QLatin1String("ctrl")) {
        form.List1->SetFocus();
        pointer = form.mapToGlobal(QPoint(300, 300)); // over the chart, away from the list
    }
    QCursor::setPos(pointer);

    const PopupSeen seen = WatchPopup(answer, [&] {
        if (words[0] == QLatin1String("alt"))
            QTest::keyClick(form.List1->Widget(), Qt::Key_Alt);
        else if (words[0] == QLatin1String("ctrl"))
            QTest::keyClick(form.List1->Widget(), Qt::Key_Control);
        else {
            const Qt::MouseButton button = words[0] == QLatin1String("right") ? Qt::RightButton
                                           : words[0] == QLatin1String("left") ? Qt::LeftButton
                                                                                : Qt::MiddleButton;
            QTest::mouseClick(rows, button, {}, point);
        }
    });

    QCOMPARE(seen.shown, shown);
    if (shown) {
        QCOMPARE(seen.items, QStringList{QStringLiteral("削除(&D)")});
        QCOMPARE(seen.pointer, pointer);
        QCOMPARE(seen.at, pointer);
    }
    QCOMPARE(form.List1->ListCount(), count);
    QCOMPARE(form.List1->ListIndex(), selectedAfter);
    QCOMPARE(QString::fromStdString(form.Com1->Tag()), tag);
    for (int i = 0; i < count; ++i) // only the newest draw is ever removed
        QCOMPARE(form.List1->List(i), before[std::size_t(i)]);
    const int n = std::min(count, 15);
    QCOMPARE(form.LabSta->Caption(),
             n == 0 ? QStringLiteral(" データがありません") : QStringLiteral(" %1件中、最新 %2件を集計").arg(count).arg(n));
    QCOMPARE(ChartTotal(form), 6 * n);
}

void Form1InputTest::drawsPastNineThousandNineHundredNinetyNine()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(9999));
    Form1& form = fixture.Start();
    QCOMPARE(form.List1->ListCount(), 9999);

    Play(form, QStringLiteral("{AltT} {SelectAll} 1 @0 23 05 41 09 38 17 {Enter}"));
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(form.List1->ListCount(), 10000);
    QCOMPARE(QString::fromStdString(form.List1->List(9999)), QStringLiteral("10000 05 09 17 23 38 41"));
    QCOMPARE(form.List1->ListIndex(), 9999);
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 10000件中、最新 1件を集計"));
    const QSet<int> drawn = {5, 9, 17, 23, 38, 41};
    for (int k = 0; k < 43; ++k)
        QCOMPARE(form.LabTotal[k].Caption(), QString::number(drawn.contains(k + 1) ? 1 : 0));
}

KIVORA_FORM_TEST_MAIN(Form1InputTest)
#include "form1_input_test.moc"

// Enter in the history list's pop-up menu chooses its item even while the
// add button, the window's default button, is enabled: the window handles
// the keys of its own controls, not of the menu (or message box) it opens.
void Form1InputTest::enterInThePopupMenuIsTheMenus()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(3));
    Form1& form = fixture.Start();
    Play(form, QStringLiteral("23 05 41 09 38 17"));
    QVERIFY(form.Com1->Enabled());
    form.List1->SetListIndex(2);
    QWidget* rows = form.List1->Widget()->viewport();
    const QPoint point = form.List1->Widget()->visualRect(form.List1->Widget()->model()->index(2, 0)).center();
    QCursor::setPos(rows->mapToGlobal(point));

    const PopupSeen seen = WatchPopup(QStringLiteral("Enter"), [&] { QTest::mouseClick(rows, Qt::RightButton, {}, point); });
    QVERIFY(seen.shown);
    QCOMPARE(form.List1->ListCount(), 2); // the newest draw deleted, none added
    QCOMPARE(BoxTexts(form), QStringLiteral("23|05|41|09|38|17"));
}

// Keys the platform queues while a tally runs (the user types on during a
// long count) wait in the queue and reach the box once the tally has ended.
void Form1InputTest::keysTypedDuringATallyArriveAfterIt()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text2->SetText(QStringLiteral("100")); // the tally pumps events at 0, 30, 60 and 90
    form.Text1[0]->SetFocus();
    QCOMPARE(FocusName(form), QStringLiteral("Text1(0)"));

    for (const char* key : {"2", "3"}) {
        const int code = Qt::Key_0 + (key[0] - '0');
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            form.windowHandle(), QEvent::KeyPress, code, Qt::NoModifier, QString::fromLatin1(key));
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            form.windowHandle(), QEvent::KeyRelease, code, Qt::NoModifier, QString::fromLatin1(key));
    }
    form.RefreshGraph();
    QCOMPARE(BoxTexts(form), QStringLiteral("|||||")); // nothing arrived in the middle of the count
    QTRY_COMPARE(BoxTexts(form), QStringLiteral("23|||||"));
    QCOMPARE(FocusName(form), QStringLiteral("Text1(1)"));
}

// A drop is a gesture that ends at once: one that arrives while a tally runs
// (drag-and-drop messages are no user input to the pump's filter on X11) is
// refused, so that no recount can start inside the count.
void Form1InputTest::dropDuringATallyIsRefused()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text2->SetText(QStringLiteral("100"));
    const QString caption = form.LabSta->Caption();

    QMimeData dropped;
    dropped.setText(QStringLiteral("7"));
    const QPoint onText2 = form.Text2->Widget()->mapTo(&form, form.Text2->Widget()->rect().center());
    bool droppedDuringTally = false;
    QMetaObject::invokeMethod(
        &form,
        [&] {
            droppedDuringTally = !form.Enabled();
            QWindowSystemInterface::handleDrag(form.windowHandle(), &dropped, onText2, Qt::CopyAction,
                                               Qt::LeftButton, Qt::NoModifier);
            QWindowSystemInterface::handleDrop(form.windowHandle(), &dropped, onText2, Qt::CopyAction,
                                               Qt::LeftButton, Qt::NoModifier);
        },
        Qt::QueuedConnection);
    form.RefreshGraph();
    QVERIFY(droppedDuringTally);
    QCOMPARE(form.Text2->Text(), QStringLiteral("100"));
    QCOMPARE(form.LabSta->Caption(), caption);

    // Once the tally has ended the same drop is taken.
    QWindowSystemInterface::handleDrag(form.windowHandle(), &dropped, onText2, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    QWindowSystemInterface::handleDrop(form.windowHandle(), &dropped, onText2, Qt::CopyAction, Qt::LeftButton,
                                       Qt::NoModifier);
    QVERIFY(form.Text2->Text() != QStringLiteral("100"));
}
