// Thousands of random key and mouse events sent to the window as a user's
// would arrive, and after every one of them a check of what the window
// promises. The seed is printed so that a failure can be replayed:
//   KIVORA_RANDOM_SEED=<seed> KIVORA_RANDOM_EVENTS=<count> random_input_test
// The run also stops after KIVORA_RANDOM_SECONDS (60 by default).

#include "form_fixture.h"

#include "core/chart.h"
#include "core/history.h"
#include "core/runtime.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <array>
#include <cstdio>
#include <numeric>
#include <random>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Every promise of the window, checked from its controls; empty when all hold.
QString BrokenPromise(Form1& form)
{
    // The number boxes and the add button.
    std::array<bool, 44> seen{};
    // Slots 1 to 43 of seen are indexed by the number itself, so slot 0 stays unused. Text of any
    // length but two is passed over: a half-typed "4" breaks no promise, but it keeps valid below
    // six and so Com1 must be disabled.
    int valid = 0;
    for (int i = 0; i < 6; ++i) {
        const QString text = form.Text1[i]->Text();
        if (text.size() != 2)
            continue;
        const int value = text.toInt();
        // The digit tests are needed beside the range test because toInt also accepts a sign or a
        // leading space: "+7" would read as 7.
        if (!text.at(0).isDigit() || !text.at(1).isDigit() || value < 1 || value > 43)
            return QStringLiteral("box %1 holds %2").arg(i).arg(text);
        if (seen[std::size_t(value)])
            return QStringLiteral("box %1 repeats %2").arg(i).arg(text);
        seen[std::size_t(value)] = true;
        ++valid;
    }
    if (form.Com1->Enabled() != (valid == 6))
        return QStringLiteral("Com1 enabled %1 with %2 valid boxes").arg(form.Com1->Enabled()).arg(valid);

    // The spinner and the tally-count box.
    const QString countText = form.Text2->Text();
    const int asked = countText.isEmpty() ? 0 : countText.toInt();
    // An empty box, or one that toInt cannot read, stands for 0, and the spinner stops at its
    // ends: "12000" in the box must leave it at 9999.
    if (form.VScroll1->Value() != std::clamp(asked, 0, 9999))
        return QStringLiteral("spinner %1, box \"%2\"").arg(form.VScroll1->Value()).arg(countText);

    // The history.
    const int count = form.List1->ListCount();
    for (int i = 0; i < count; ++i) {
        const std::string& record = form.List1->List(i);
        const std::string seq = FormatSeq(i + 1);
        // Each row must carry its own place, counted from 1, so a removal has to renumber the rows
        // after it. A record shorter than its number already fails the compare, which keeps substr
        // from being called past the end.
        if (record.compare(0, seq.size(), seq) != 0 || !IsDrawBody(std::string_view(record).substr(seq.size())))
            return QStringLiteral("record %1 is \"%2\"").arg(i).arg(QString::fromStdString(record));
    }

    // The status line and the bars, tallied here from the list.
    const int n = std::min(RoundToInt32(ValueOf(countText.toStdString())), count);
    std::array<int, 43> counters{};
    // Only the newest n rows count: with 40 rows and n = 10 these are rows 30 to 39. A zero or
    // negative n starts the loop at count, so nothing is tallied.
    for (int i = count - std::max(n, 0); i < count; ++i) {
        const std::string& record = form.List1->List(i);
        // Numbers are read from the end of the record, two digits every three characters, so the
        // width of the sequence number does not matter. The parsing relies on the history loop
        // above having already returned for a malformed body.
        for (std::size_t at = record.size() - kBodyLength; at < record.size(); at += 3)
            ++counters[std::size_t(std::stoi(record.substr(at, 2)) - 1)];
    }
    const QString caption = n <= 0 ? QStringLiteral(" データがありません")
                                   : QStringLiteral(" %1件中、最新 %2件を集計").arg(count).arg(n);
    if (form.LabSta->Caption() != caption)
        return QStringLiteral("status \"%1\", expected \"%2\"").arg(form.LabSta->Caption(), caption);
    const int largest = *std::max_element(counters.begin(), counters.end());
    // The largest count gets the full 256: if it is 8, the scale is 32. With no counts the scale
    // is 0, which avoids a division by zero.
    const double scale = largest > 0 ? 256.0 / largest : 0.0;
    for (int k = 0; k < 43; ++k) {
        if (form.LabTotal[k].Caption() != QString::number(counters[std::size_t(k)]))
            return QStringLiteral("count label %1 says %2, not %3").arg(k + 1).arg(form.LabTotal[k].Caption()).arg(counters[std::size_t(k)]);
        // The expected height comes from chart::BarHeight itself, so this checks that the window
        // gave it the right count and scale, not how it rounds.
        if (form.ShpGraph[k].Height() != chart::BarHeight(counters[std::size_t(k)], scale))
            return QStringLiteral("bar %1 is %2 high").arg(k + 1).arg(form.ShpGraph[k].Height());
    }
    return {};
}

// One step is 120 units of angle delta, a usual wheel notch; positive turns it away from the user.
// sendEvent returns after delivery, so the event can live on the stack.
void Wheel(QWidget* widget, int steps)
{
    const QPointF at = QPointF(widget->rect().center());
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class RandomInputTest : public QObject {
    Q_OBJECT

private slots:
    void randomInputKeepsEveryPromise();
};

void RandomInputTest::randomInputKeepsEveryPromise()
{
    const unsigned seed = qEnvironmentVariableIsSet("KIVORA_RANDOM_SEED")
                              ? unsigned(qEnvironmentVariable("KIVORA_RANDOM_SEED").toULong())
                              : std::random_device{}();
    // A variable that is set but is not a number reads as 0, and the loop below then sends no
    // events.
    const int events = qEnvironmentVariableIsSet("KIVORA_RANDOM_EVENTS") ? qEnvironmentVariableIntValue("KIVORA_RANDOM_EVENTS") : 3000;
    const int seconds = qEnvironmentVariableIsSet("KIVORA_RANDOM_SECONDS") ? qEnvironmentVariableIntValue("KIVORA_RANDOM_SECONDS") : 60;
    qInfo("seed %u (KIVORA_RANDOM_SEED=%u replays it), up to %d events in %d s", seed, seed, events, seconds);
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so n must be at least 1. Every call advances the shared generator: adding,
    // removing or reordering calls changes what a given seed replays.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(40, seed));
    Form1& form = fixture.Start();
    QVERIFY(fixture.Started());
    // Checked before any event, so that a failure in the loop can be put down to what was sent
    // there.
    QVERIFY2(BrokenPromise(form).isEmpty(), qPrintable(BrokenPromise(form)));

    // The pop-up menu: its item chosen or the menu closed, at random. Its own
    // generator, as the timer fires at moments the seed does not decide.
    std::mt19937 menuRandom(seed + 1);
    // A menu that runs its own event loop would hold up the click that opened it; this timer still
    // fires inside such a loop and gets the menu closed.
    QTimer menus;
    menus.setInterval(5);
    connect(&menus, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // One time in three the first item is clicked; otherwise, and for a menu without items,
        // Escape is sent.
        if (menuRandom() % 3 == 0 && !menu->actions().isEmpty())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    menus.start();

    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QMap<QString, int> kinds;
    // The time limit is looked at between events only, so an event under way is finished and
    // checked first.
    for (; sent < events && clock.elapsed() < seconds * 1000; ++sent) {
        // Looked up afresh each time, as the last event may have moved the focus; the form takes
        // the keys when nothing has it.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QString kind;
        // Of 17 equal chances digits have five, and each other case has one, the default being 16
        // alone.
        switch (pick(17)) {
        case 0: case 1: case 2: case 3: case 4: // digits most of all, as typing a draw
            kind = "digit";
            QTest::keyClick(focus, char('0' + pick(10)));
            break;
        case 5:
            kind = "letter";
            QTest::keyClick(focus, char('a' + pick(26)));
            break;
        case 6:
            kind = "Backspace";
            QTest::keyClick(focus, Qt::Key_Backspace);
            break;
        case 7:
            kind = "Enter";
            QTest::keyClick(focus, Qt::Key_Return);
            break;
        case 8:
            kind = pick(2) ? "Tab" : "Alt+T";
            QTest::keyClick(focus, kind == "Tab" ? Qt::Key_Tab : Qt::Key_T, kind == "Tab" ? Qt::NoModifier : Qt::AltModifier);
            break;
        case 9:
            kind = "click a box";
            QTest::mouseClick(form.Text1[pick(6)]->Widget(), Qt::LeftButton);
            break;
        case 10:
            kind = "click Com1";
            QTest::mouseClick(form.Com1->Widget(), Qt::LeftButton);
            break;
        case 11: { // an arrow held, then released: the value must stop there
            kind = "spinner held";
            const QPoint arrow = ArrowCentre(form.VScroll1->Widget(), pick(2) ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine);
            QTest::mousePress(form.VScroll1->Widget(), Qt::LeftButton, {}, arrow);
            QTest::qWait(pick(250));
            QTest::mouseRelease(form.VScroll1->Widget(), Qt::LeftButton, {}, arrow);
            // Read straight after the release, then again 80 ms later: a repeat still running
            // would have changed the value by then.
            const int released = form.VScroll1->Value();
            QTest::qWait(80);
            QVERIFY2(form.VScroll1->Value() == released,
                     qPrintable(QStringLiteral("event %1 of seed %2: the spinner went on from %3 to %4 after the release")
                                    .arg(sent).arg(seed).arg(released).arg(form.VScroll1->Value())));
            break;
        }
        case 12: { // a right click on a row, often the newest
            kind = "right-click List1";
            const int count = form.List1->ListCount();
            // Two times in three the newest row, otherwise any row. An empty list gives row 0,
            // which has no valid rectangle, so the click falls on a fixed point instead.
            const int row = count == 0 ? 0 : pick(3) ? count - 1 : pick(count);
            form.List1->Widget()->scrollToBottom();
            const QRect rect = form.List1->Widget()->visualRect(form.List1->Widget()->model()->index(row, 0));
            const QPoint at = rect.isValid() ? rect.center() : QPoint(20, 5);
            if (pick(2))
                QTest::mouseClick(form.List1->Widget()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(form.List1->Widget()->viewport(), Qt::RightButton, {}, at);
            break;
        }
        case 13:
            kind = "Alt on List1";
            form.List1->SetFocus();
            QTest::keyClick(form.List1->Widget(), Qt::Key_Alt);
            break;
        case 14: {
            kind = "wheel";
            QWidget* targets[] = {form.VScroll1->Widget(), form.List1->Widget()->viewport(), form.Text2->Widget()};
            Wheel(targets[pick(3)], pick(2) ? 1 : -1);
            break;
        }
        case 15:
            kind = "click Text2";
            QTest::mouseClick(form.Text2->Widget(), Qt::LeftButton);
            break;
        default: { // a whole draw typed into the boxes from the first, so that adds happen too
            kind = "a draw typed";
            // The first six of a shuffled 1 to 43 are in range and differ from each other, so the
            // finished boxes make a valid draw.
            std::array<int, 43> numbers;
            std::iota(numbers.begin(), numbers.end(), 1);
            std::shuffle(numbers.begin(), numbers.end(), random);
            for (int i = 0; i < 6; ++i) {
                QTest::mouseClick(form.Text1[i]->Widget(), Qt::LeftButton);
                // Selects what the box holds, so the two digits replace it. Old and new numbers
                // may clash between boxes halfway through, but the promises are checked only after
                // all six.
                QTest::keyClick(form.Text1[i]->Widget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(form.Text1[i]->Widget(), QString::fromStdString(FormatTwoDigits(numbers[std::size_t(i)])));
            }
            // The focus is asked for again because the clicks and typing above have moved it since
            // the event began.
            if (pick(2) && QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        }
        }
        ++kinds[kind];
        const QString broken = BrokenPromise(form);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("event %1 (%2) of seed %3: %4").arg(sent).arg(kind).arg(seed).arg(broken)));
    }
    menus.stop();
    QStringList summary;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        summary << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    // Past QtTest's limit of 2000 messages (the offscreen platform's warnings
    // fill it in a long run) qInfo says nothing more: printed directly.
    std::printf("%d events in %lld ms of seed %u, %d records: %s\n", sent, clock.elapsed(), seed,
                form.List1->ListCount(), qPrintable(summary.join(", ")));
    // Flushed at once so that the summary is not lost in the buffer if the closing steps below
    // crash.
    std::fflush(stdout);

    // What the window shows is what it saves.
    QByteArray expected;
    // The file holds the bodies alone, without sequence numbers, in list order with CRLF after
    // each. They are collected while the window is still open.
    for (int i = 0; i < form.List1->ListCount(); ++i)
        expected += QByteArray::fromStdString(std::string(BodyOf(form.List1->List(i)))) + "\r\n";
    // Read before closing, as saving may clear it. The answer to the message box must also be
    // arranged before Close, which would otherwise wait on it. Without changes the file is not
    // compared.
    const bool modified = form.Modified();
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    if (modified)
        QCOMPARE(fixture.Read("kvr.dat"), expected);
}

KIVORA_FORM_TEST_MAIN(RandomInputTest)
#include "random_input_test.moc"
