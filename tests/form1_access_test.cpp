// What the window tells beyond its look: the accessible tree (named
// controls, the status line, the chart as 43 items, the events after a
// tally, the history's rows), the tooltip of each chart column, and the
// spinner's focus mark.

#include "core/chart.h"
#include "form_fixture.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Why events for assistive technology cannot be heard here, or nothing once
// they can. They are active once a screen reader listens: on X11 through the
// AT-SPI bus (tests/x11/run_on_atspi.sh starts one), nowhere on the offscreen
// platform.
QString WithoutAssistiveTechnology()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QStringLiteral("the offscreen platform has no assistive technology (the AT-SPI run of this test has)");
    QAccessible::setActive(true);
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 3000))
        return QStringLiteral("no assistive technology bus here (the AT-SPI run of this test has one)");
    return {};
}

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The child of `parent` with the given role and name; nullptr when none.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, QAccessible::Role role, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->role() == role && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

QAccessibleInterface* Chart(Form1& form)
{
    return ChildNamed(Accessible(&form), QAccessible::Chart, QStringLiteral("出現回数のグラフ"));
}

// The accessibility events raised while `action` runs: the object and its kind.
struct EventSeen {
    QObject* object;
    QAccessible::Event type;
    int child;
    QVariant value; // of a value change
};
std::vector<EventSeen>* g_events = nullptr;

std::vector<EventSeen> EventsDuring(const std::function<void()>& action)
{
    std::vector<EventSeen> events;
    g_events = &events;
    const QAccessible::UpdateHandler previous =
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (!g_events)
                return;
            QVariant value;
            if (event->type() == QAccessible::ValueChanged)
                value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
            g_events->push_back({event->object(), event->type(), event->child(), value});
        });
    action();
    QAccessible::installUpdateHandler(previous);
    g_events = nullptr;
    return events;
}

int NameChangesOf(const std::vector<EventSeen>& events, const QObject* object)
{
    return int(std::count_if(events.begin(), events.end(), [object](const EventSeen& e) {
        return e.object == object && e.type == QAccessible::NameChanged;
    }));
}

} // namespace

class Form1AccessTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreNamed_data();
    void controlsAreNamed();
    void statusLineAndChartAreReadable();
    void aTallyIsAnnounced();
    void spinnerValueIsTheTallyCount_data();
    void spinnerValueIsTheTallyCount();
    void aSpinnerStepIsOneValueChange();
    void historyRowsAreReadable();
    void historyRowChangesAreTold();
    void columnTooltip_data();
    void columnTooltip();
    void hoverFindsTheColumn_data();
    void hoverFindsTheColumn();
    void spinnerShowsItsFocus();
};

void Form1AccessTest::controlsAreNamed_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");

    QTest::newRow("Text1(0)") << "Text1_0" << int(QAccessible::EditableText) << "1番目の数字" << true;
    QTest::newRow("Text1(5)") << "Text1_5" << int(QAccessible::EditableText) << "6番目の数字" << true;
    QTest::newRow("Com1") << "Com1" << int(QAccessible::Button) << "データ追加＆グラフ更新" << true;
    QTest::newRow("Text2") << "Text2" << int(QAccessible::EditableText) << "集計回数" << true;
    QTest::newRow("VScroll1") << "VScroll1" << int(QAccessible::ScrollBar) << "集計回数" << true;
    QTest::newRow("List1") << "List1" << int(QAccessible::List) << "抽選履歴" << true;
}

void Form1AccessTest::controlsAreNamed()
{
    QFETCH(QString, object);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, described);

    FormFixture fixture;
    Form1& form = fixture.Start();
    auto* widget = form.findChild<QWidget*>(object);
    QVERIFY(widget);
    QAccessibleInterface* control = Accessible(widget);
    QVERIFY(control);
    QCOMPARE(int(control->role()), role);
    QCOMPARE(control->text(QAccessible::Name), name);
    QCOMPARE(!control->text(QAccessible::Description).isEmpty(), described);
    // Reached from the window, as a screen reader walks the tree.
    QAccessibleInterface* window = Accessible(&form);
    QCOMPARE(window->role(), QAccessible::Window);
    QVERIFY(window->indexOfChild(control) >= 0);
    QCOMPARE(window->child(window->indexOfChild(control))->object(), widget);
}

void Form1AccessTest::statusLineAndChartAreReadable()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    QAccessibleInterface* window = Accessible(&form);

    QAccessibleInterface* status =
        ChildNamed(window, QAccessible::StaticText, QStringLiteral("3件中、最新 3件を集計"));
    QVERIFY(status);
    QCOMPARE(status->parent(), window);
    QVERIFY(status->rect().isValid());

    QAccessibleInterface* chart = Chart(form);
    QVERIFY(chart);
    QCOMPARE(chart->parent(), window);
    QCOMPARE(chart->childCount(), 43);
    QStringList names;
    for (int k = 0; k < chart->childCount(); ++k) {
        QAccessibleInterface* column = chart->child(k);
        QCOMPARE(column->role(), QAccessible::StaticText);
        QCOMPARE(column->parent(), chart);
        QCOMPARE(chart->indexOfChild(column), k);
        names << column->text(QAccessible::Name);
    }
    QCOMPARE(names.at(0), QStringLiteral("01: 1回"));
    QCOMPARE(names.at(4), QStringLiteral("05: 2回"));
    QCOMPARE(names.at(6), QStringLiteral("07: 1回"));
    QCOMPARE(names.at(42), QStringLiteral("43: 0回"));
    // The description is the column's tooltip; the rectangles lie side by side.
    QCOMPARE(chart->child(6)->text(QAccessible::Description), form.ColumnTip(6));
    QCOMPARE(chart->child(1)->rect().left() - chart->child(0)->rect().left(), 16);
    // A point on the screen finds them, as a screen reader's pointer does.
    const QPoint onBar6 = form.mapToGlobal(QPoint(117, 386));
    QCOMPARE(window->childAt(onBar6.x(), onBar6.y()), chart);
    QCOMPARE(chart->childAt(onBar6.x(), onBar6.y()), chart->child(6));
    const QPoint onStatus = form.mapToGlobal(QPoint(300, 100));
    QCOMPARE(window->childAt(onStatus.x(), onStatus.y()), status);

    // After a tally of fewer draws the same items read the new counts.
    form.Text2->SetText(QStringLiteral("1"));
    QCOMPARE(chart->child(4)->text(QAccessible::Name), QStringLiteral("05: 0回"));
    QCOMPARE(chart->child(6)->text(QAccessible::Name), QStringLiteral("07: 1回"));
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("3件中、最新 1件を集計"));
}

void Form1AccessTest::aTallyIsAnnounced()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    if (const QString why = WithoutAssistiveTechnology(); !why.isEmpty())
        QSKIP(qPrintable(why));
    form.RefreshGraph(); // what a listener that starts now hears first: everything

    // 15 -> 1: the status line changes, and the columns whose count changes,
    // told once the count has settled.
    const std::vector<EventSeen> events = EventsDuring([&] {
        form.Text2->SetText(QStringLiteral("1"));
        QTest::qWait(600);
    });
    QCOMPARE(NameChangesOf(events, form.LabSta), 1);
    QCOMPARE(NameChangesOf(events, &form.LabTotal[4]), 1);  // 05: 2 -> 0
    QCOMPARE(NameChangesOf(events, &form.LabTotal[0]), 1);  // 01: 1 -> 0
    QCOMPARE(NameChangesOf(events, &form.LabTotal[6]), 0);  // 07: in the newest draw, stays 1
    QCOMPARE(NameChangesOf(events, &form.LabTotal[42]), 0); // 43: never drawn

    // The same tally again changes nothing and tells nothing.
    const std::vector<EventSeen> again = EventsDuring([&] { form.RefreshGraph(); });
    QVERIFY(again.empty());
}

void Form1AccessTest::spinnerValueIsTheTallyCount_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("count");

    QTest::newRow("as it starts")   << "" << 15;
    QTest::newRow("upper arrow")    << "arrow up" << 16;
    QTest::newRow("lower arrow")    << "arrow down" << 14;
    QTest::newRow("Up key")         << "key up" << 16;
    QTest::newRow("Down key")       << "key down" << 14;
    QTest::newRow("Page Up key")    << "key page up" << 16;
    QTest::newRow("wheel turned up") << "wheel up" << 16;
    QTest::newRow("wheel turned down") << "wheel down" << 14;
    QTest::newRow("set by assistive technology") << "set 20" << 20;
}

// What assistive technology reads of the spinner is the tally count N
// itself, and a value it sets is N.
void Form1AccessTest::spinnerValueIsTheTallyCount()
{
    QFETCH(QString, gesture);
    QFETCH(int, count);
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    QScrollBar* spinner = form.VScroll1->Widget();
    QAccessibleValueInterface* value = Accessible(spinner)->valueInterface();
    QVERIFY(value);

    if (gesture.startsWith(QLatin1String("arrow"))) {
        const auto arrow = gesture.endsWith(QLatin1String("up")) ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
        QTest::mouseClick(spinner, Qt::LeftButton, {}, ArrowCentre(spinner, arrow));
    } else if (gesture.startsWith(QLatin1String("key"))) {
        form.VScroll1->SetFocus();
        const Qt::Key key = gesture == QLatin1String("key up") ? Qt::Key_Up
            : gesture == QLatin1String("key down")             ? Qt::Key_Down
                                                               : Qt::Key_PageUp;
        QTest::keyClick(spinner, key);
    } else if (gesture.startsWith(QLatin1String("wheel"))) {
        const QPointF at = QPointF(spinner->rect().center());
        const int notch = gesture.endsWith(QLatin1String("up")) ? 120 : -120;
        QWheelEvent wheel(at, spinner->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(spinner, &wheel);
    } else if (gesture.startsWith(QLatin1String("set"))) {
        value->setCurrentValue(gesture.mid(4).toInt());
    }

    QCOMPARE(value->currentValue().toInt(), count);
    QCOMPARE(form.VScroll1->Value(), count);
    QCOMPARE(form.Text2->Text(), QString::number(count));
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 100件中、最新 %1件を集計").arg(count));
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 9999);
    QCOMPARE(value->minimumStepSize().toInt(), 1);
}

// One step of the spinner is heard as one change of its value, N; the
// status line and the chart are told once the stepping has stopped.
void Form1AccessTest::aSpinnerStepIsOneValueChange()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    if (const QString why = WithoutAssistiveTechnology(); !why.isEmpty())
        QSKIP(qPrintable(why));
    form.RefreshGraph(); // what a listener that starts now hears first: everything
    QScrollBar* spinner = form.VScroll1->Widget();

    const std::vector<EventSeen> step = EventsDuring(
        [&] { QTest::mouseClick(spinner, Qt::LeftButton, {}, ArrowCentre(spinner, QStyle::SC_ScrollBarSubLine)); });
    const auto of = [&](QAccessible::Event type) {
        std::vector<EventSeen> found;
        std::copy_if(step.begin(), step.end(), std::back_inserter(found), [type](const EventSeen& e) { return e.type == type; });
        return found;
    };
    const std::vector<EventSeen> valueChanges = of(QAccessible::ValueChanged);
    QCOMPARE(valueChanges.size(), std::size_t(1));
    QCOMPARE(valueChanges.front().object, spinner);
    QCOMPARE(valueChanges.front().value.toInt(), 16);
    QCOMPARE(of(QAccessible::NameChanged).size(), std::size_t(0));

    // Once the count has settled: the status line once, and the columns whose count changed.
    const std::vector<EventSeen> settled = EventsDuring([&] { QTest::qWait(600); });
    QCOMPARE(NameChangesOf(settled, form.LabSta), 1);
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 100件中、最新 16件を集計"));
}

namespace {

// Forty draws, 0001 .. 0040.
QByteArray FortyDraws()
{
    QByteArray history;
    for (int i = 0; i < 40; ++i)
        history += "05 09 17 23 38 41\r\n";
    return history;
}

} // namespace

void Form1AccessTest::historyRowsAreReadable()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", FortyDraws());
    Form1& form = fixture.Start();
    QListView* view = form.List1->Widget();
    QAccessibleTableInterface* rows = Accessible(view)->tableInterface();
    QVERIFY(rows);
    QCOMPARE(rows->rowCount(), 40);

    // Where each row is on the screen, and the row at a point, wherever the
    // list is scrolled: at start (the newest at the bottom), at the top, between.
    const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
    for (int top : {35, 0, 17}) {
        view->verticalScrollBar()->setValue(top);
        for (int row : {top, top + 2, top + 4}) {
            QAccessibleInterface* cell = rows->cellAt(row, 0);
            QVERIFY(cell);
            QCOMPARE(cell->rect(), QRect(origin + QPoint(0, 15 * (row - top)), QSize(view->viewport()->width(), 15)));
            QCOMPARE(cell->text(QAccessible::Name), QString::fromStdString(form.List1->List(row)));
            QVERIFY(!cell->state().invisible);
            const QPoint middle = cell->rect().center();
            QAccessibleInterface* under = Accessible(view)->childAt(middle.x(), middle.y());
            QVERIFY(under);
            QCOMPARE(under->text(QAccessible::Name), cell->text(QAccessible::Name));
        }
        // Off the view, frame included (a row next to it touches the frame).
        if (top >= 2)
            QVERIFY(rows->cellAt(top - 2, 0)->state().invisible);
        if (top + 6 < 40)
            QVERIFY(rows->cellAt(top + 6, 0)->state().invisible);
    }
}

void Form1AccessTest::historyRowChangesAreTold()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", FortyDraws());
    Form1& form = fixture.Start();
    if (const QString why = WithoutAssistiveTechnology(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QListView* view = form.List1->Widget();
    form.List1->SetFocus();
    QTRY_VERIFY(view->hasFocus());

    // Up from the newest: the row that has the focus and is selected now, and
    // the row no longer selected, each by its row number.
    const std::vector<EventSeen> events = EventsDuring([&] { QTest::keyClick(view, Qt::Key_Up); });
    const auto told = [&](QAccessible::Event type) {
        const auto seen = std::find_if(events.begin(), events.end(),
                                       [&](const EventSeen& e) { return e.object == view && e.type == type; });
        return seen == events.end() ? -2 : seen->child;
    };
    QCOMPARE(form.List1->ListIndex(), 38);
    QCOMPARE(told(QAccessible::Focus), 38);
    QCOMPARE(told(QAccessible::SelectionAdd), 38);
    QCOMPARE(told(QAccessible::SelectionRemove), 39);
}

void Form1AccessTest::columnTooltip_data()
{
    QTest::addColumn<QByteArray>("history");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("tip");

    QTest::newRow("in the newest draw") << kThreeDraws << "15" << 6
                                        << "07: 最新3件中 1回 (33.3%)\n最新の抽選で出現 (0003番)";
    QTest::newRow("two draws ago") << kThreeDraws << "2" << 4
                                   << "05: 最新2件中 1回 (50.0%)\n最後の出現から 1件 (0002番)";
    QTest::newRow("never drawn") << kThreeDraws << "15" << 42 << "43: 最新3件中 0回 (0.0%)\n未出現";
    QTest::newRow("N larger than the history") << kThreeDraws << "9999" << 0
                                               << "01: 最新3件中 1回 (33.3%)\n最後の出現から 1件 (0002番)";
    QTest::newRow("N = 0") << kThreeDraws << "0" << 6 << "07: データがありません";
    QTest::newRow("empty history") << QByteArray() << "15" << 6 << "07: データがありません";
}

void Form1AccessTest::columnTooltip()
{
    QFETCH(QByteArray, history);
    QFETCH(QString, count);
    QFETCH(int, column);
    QFETCH(QString, tip);

    FormFixture fixture;
    if (!history.isEmpty())
        fixture.Write("kvr.dat", history);
    Form1& form = fixture.Start();
    form.Text2->SetText(count);
    QCOMPARE(form.ColumnTip(column), tip);
}

void Form1AccessTest::hoverFindsTheColumn_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("column"); // -1: no tooltip

    // Column 6 (07) is centred at x 117.5: bar 114..120, number label 112..124.
    QTest::newRow("bar") << QPoint(117, 386) << 6;
    QTest::newRow("count label") << QPoint(117, 300) << 6;
    QTest::newRow("number label") << QPoint(118, 398) << 6;
    QTest::newRow("empty space above") << QPoint(117, 115) << 6;
    QTest::newRow("left edge of the strip") << QPoint(109, 200) << 6;
    QTest::newRow("right edge of the strip") << QPoint(124, 200) << 6;
    QTest::newRow("next strip") << QPoint(125, 200) << 7;
    QTest::newRow("first column") << QPoint(13, 386) << 0;
    QTest::newRow("last column") << QPoint(700, 386) << 42;
    QTest::newRow("status line") << QPoint(117, 100) << -1;
    QTest::newRow("panel left of the columns") << QPoint(10, 386) << -1;
    QTest::newRow("panel right of the columns") << QPoint(703, 386) << -1;
    QTest::newRow("below the panel") << QPoint(117, 412) << -1;
    QTest::newRow("number row") << QPoint(117, 30) << -1;
}

void Form1AccessTest::hoverFindsTheColumn()
{
    QFETCH(QPoint, point);
    QFETCH(int, column);

    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    QCOMPARE(form.ColumnAt(point.x(), point.y()), column);

    // The tooltip event at that point, as the pointer resting there sends it.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, form.mapToGlobal(point));
    QApplication::sendEvent(&form, &help);
    if (column < 0) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), form.ColumnTip(column));
        // The tip holds for its own column only: the pointer moved on into
        // the neighbouring strip takes it away.
        const QPoint next = point + QPoint(column < 42 ? chart::kPitch : -chart::kPitch, 0);
        QMouseEvent move(QEvent::MouseMove, next, form.mapToGlobal(next), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &move);
        QTRY_VERIFY(!QToolTip::isVisible());
    }
    QToolTip::hideText();
}

// The mark appears with the keyboard focus and goes with it; the look
// without the focus stays the bar's own.
void Form1AccessTest::spinnerShowsItsFocus()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    QWidget* spinner = form.VScroll1->Widget();
    form.Text1[0]->SetFocus();
    QTRY_VERIFY(!spinner->hasFocus());
    const QImage before = spinner->grab().toImage();

    form.VScroll1->SetFocus();
    QTRY_VERIFY(spinner->hasFocus());
    const QImage focused = spinner->grab().toImage();
    QVERIFY(focused != before);
    // Only a dotted line inside the edge: the centre (the arrows) is untouched.
    const QRect inner = spinner->rect().adjusted(3, 3, -3, -3);
    QCOMPARE(focused.copy(inner), before.copy(inner));

    form.Text1[0]->SetFocus();
    QTRY_VERIFY(!spinner->hasFocus());
    QCOMPARE(spinner->grab().toImage(), before);
}

KIVORA_FORM_TEST_MAIN(Form1AccessTest)
#include "form1_access_test.moc"
