#pragma once
// The in-process window figures, on the offscreen platform: RefreshGraph,
// the Return that adds a draw until the chart is painted, their floors (a
// label changed on Return, the plain counting loop with and without Qt's
// event pump) and the counting part of the recount alone.

#include "figures.h"

#include "ui/form1.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

#include <cstddef>

namespace kivora::bench {

// Counts the paint events of one top-level window and everything on it.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(const QWidget* window);
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget* window_;
};

// Form1 started as the program starts it, on the history in `folder`.
class FormUnderTest {
public:
    FormUnderTest(const QString& folder, const QString& tallyCount);

    bool Ok() const { return ok_; }
    Form1& Form() { return form_; }

    void SetTallyCount(const QString& n);

    // *paints: the window's paint events inside the call (the tally's event
    // pump may repaint, though nothing was pending when it began).
    double TimeRefresh(int* paints);

    // Six numbers typed into the boxes, then Return until the count labels
    // changed on screen; the draw is deleted again afterwards.
    double TimeReturn(int* paintsBefore);

private:
    QStringList Counts() const;

    Form1 form_;
    PaintSpy spy_;
    bool ok_ = false;
};

// The floor of the Return figure: a box whose Return changes a label.
class LabelWindow {
public:
    LabelWindow();
    bool Ok() const { return ok_; }
    double TimeReturn();

private:
    QWidget window_;
    QLineEdit edit_;
    QLabel label_;
    PaintSpy spy_;
    bool ok_ = false;
};

// The plain counting loop over the latest n draws.
double TimePlainLoop(const std::vector<ParsedDraw>& draws, std::size_t n);

// The floor of a recount that keeps the event pump at every 30th record:
// the plain loop, and Qt's pump run there with nothing waiting, as the
// window runs it while a tally holds input back.
double TimePlainLoopWithPump(const std::vector<ParsedDraw>& draws, std::size_t n);

// The counting part of RefreshGraph: the core tally over the parsed draws
// the window keeps, without the event pump and the window's own work.
double TimeCountPart(const std::vector<ParsedDraw>& draws);

} // namespace kivora::bench
