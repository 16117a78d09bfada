/*
 * Times the form and its floors in one process, driving Qt's event loop by hand. A PaintSpy counts
 * one window's paints, and both TimeReturn methods share a helper that waits first for a text to
 * change, then for a fresh paint. The window must be active before keys are sent. The plain loops
 * work on parsed draws alone.
 */
#include "window_figures.h"

#include "label_window.h"

#include "core/runtime.h"
#include "core/tally.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace kivora::bench {

namespace {

// Keys go to the focus widget, which only the active window has.
bool Activate(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Sends Return to the focus widget and returns the milliseconds until
// changed() holds and a paint of the window followed it; NaN after 10 s.
// *paintsBefore: the window's paints before the change (inside the tally).
double ReturnUntilPainted(PaintSpy& spy, const std::function<bool()>& changed, int* paintsBefore)
{
    QCoreApplication::processEvents(); // nothing left over from the typing
    spy.paints = 0;
    const auto start = Clock::now();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // One deadline covers both waits, so a text that changes after 9 s leaves 1 s for its paint.
    const auto deadline = start + std::chrono::seconds(10);
    while (!changed()) {
        if (Clock::now() > deadline)
            return NAN;
        QCoreApplication::processEvents();
    }
    *paintsBefore = spy.paints;
    spy.paints = 0; // a paint inside the tally shows the old chart
    while (spy.paints == 0) {
        if (Clock::now() > deadline)
            return NAN;
        QCoreApplication::processEvents();
    }
    return MsSince(start);
}

volatile double g_sink; // keeps the loop's result alive

} // namespace

PaintSpy::PaintSpy(const QWidget* window) : window_(window)
{
    // On the application object the filter sees the events of every widget; comparing window()
    // keeps the paints of child labels and drops those of other windows.
    qApp->installEventFilter(this);
}

bool PaintSpy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == window_)
            ++paints;
    return false;
}

FormUnderTest::FormUnderTest(const QString& folder, const QString& tallyCount)
    : form_(AppInfo{QStringLiteral("Kivora"), folder, QStringLiteral("Copyright (C) 2026 Kivora"), QString()}),
      spy_(&form_)
{
    ok_ = form_.Start() && QTest::qWaitForWindowExposed(&form_)
        && QTest::qWaitFor([this] { return !form_.LabSta->Caption().isEmpty(); });
    SetTallyCount(tallyCount);
}

void FormUnderTest::SetTallyCount(const QString& n)
{
    form_.Text2->SetText(n);
    form_.RefreshGraph();
    QCoreApplication::processEvents();
}

double FormUnderTest::TimeRefresh(int* paints)
{
    spy_.paints = 0;
    const auto start = Clock::now();
    form_.RefreshGraph();
    // The clock stops before any pending repaint is pumped, so only paints made inside
    // RefreshGraph are in the time.
    const double ms = MsSince(start);
    *paints = spy_.paints;
    return ms;
}

double FormUnderTest::TimeReturn(int* paintsBefore)
{
    if (!Activate(&form_))
        return NAN;
    form_.Text1[0]->SetFocus();
    QCoreApplication::processEvents();
    for (int number : kTyped)
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(FormatTwoDigits(number)));
    if (!form_.Com1->Enabled())
        return NAN;
    const QStringList before = Counts();
    const double ms = ReturnUntilPainted(
        spy_, [&] { return Counts() != before; }, paintsBefore);
    // The time is already taken, so the deletion and its recount stay out of the figure.
    form_.DeleteSelectedDraw();
    form_.RefreshGraph();
    QCoreApplication::processEvents();
    return ms;
}

QStringList FormUnderTest::Counts() const
{
    QStringList counts;
    for (int k = 0; k < 43; ++k)
        counts << form_.LabTotal[k].Caption();
    return counts;
}

// window_ is declared before edit_ and label_, so both are destroyed first and their parent does
// not delete them again.
LabelWindow::LabelWindow() : edit_(&window_), label_(QStringLiteral("0"), &window_), spy_(&window_)
{
    window_.setFixedSize(kLabelWindowSize);
    edit_.setGeometry(kLabelWindowEdit);
    label_.setGeometry(kLabelWindowLabel);
    // Raising the number by one gives each Return a new text, which is the change TimeReturn waits
    // for.
    QObject::connect(&edit_, &QLineEdit::returnPressed, &label_,
                     [this] { label_.setText(QString::number(label_.text().toInt() + 1)); });
    window_.show();
    ok_ = QTest::qWaitForWindowExposed(&window_);
}

double LabelWindow::TimeReturn()
{
    if (!Activate(&window_))
        return NAN;
    edit_.setFocus();
    QCoreApplication::processEvents();
    const QString before = label_.text();
    int paintsBefore = 0;
    return ReturnUntilPainted(
        spy_, [&] { return label_.text() != before; }, &paintsBefore);
}

double TimePlainLoop(const std::vector<ParsedDraw>& draws, std::size_t n)
{
    const auto start = Clock::now();
    std::array<std::int32_t, 43> counters{};
    // Starts n draws from the end: 100 draws and n = 15 begin at 85. The min keeps a larger n from
    // wrapping the unsigned subtraction.
    for (std::size_t i = draws.size() - std::min(n, draws.size()); i < draws.size(); ++i)
        for (std::uint8_t number : draws[i])
            ++counters[number - 1u];
    const std::int32_t largest = *std::max_element(counters.begin(), counters.end());
    // With no draws largest is 0, and the test avoids dividing by it; a largest count of 8 gives
    // 32.
    g_sink = largest > 0 ? 256.0 / largest : 0.0;
    return MsSince(start);
}

double TimePlainLoopWithPump(const std::vector<ParsedDraw>& draws, std::size_t n)
{
    const auto start = Clock::now();
    std::array<std::int32_t, 43> counters{};
    for (std::size_t i = draws.size() - std::min(n, draws.size()); i < draws.size(); ++i) {
        // i is the place in the whole history, not in the range: for 100 draws and n = 15 it runs
        // from 85 to 99 and pumps once, at 90.
        if (i % 30 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        for (std::uint8_t number : draws[i])
            ++counters[number - 1u];
    }
    const std::int32_t largest = *std::max_element(counters.begin(), counters.end());
    g_sink = largest > 0 ? 256.0 / largest : 0.0;
    return MsSince(start);
}

double TimeCountPart(const std::vector<ParsedDraw>& draws)
{
    const auto start = Clock::now();
    // StartTally runs inside the clock, so its setup counts too.
    Tally tally = StartTally(static_cast<std::int32_t>(draws.size()), "9999");
    CountLatest(tally, draws);
    g_sink = tally.table.scale;
    return MsSince(start);
}

} // namespace kivora::bench
