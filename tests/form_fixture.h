#pragma once
// Shared by the window tests: a program folder of its own for every test,
// the window started as the program starts it, and message boxes answered
// the way a user would answer them.

#include "ui/form1.h"
#include "ui/toolkit/units.h"
#include "ui/toolkit/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace kivora::testing {

// Histories the window tests start from, as kvr.dat holds them, oldest
// first. In kThreeDraws 07 is in the newest draw, 43 in none, 05 in the
// first and the second.
inline const QByteArray kTwoDraws = "05 09 17 23 38 41\r\n01 12 19 22 30 43\r\n";
inline const QByteArray kThreeDraws = "05 09 17 23 38 41\r\n01 05 12 19 22 30\r\n02 07 11 20 33 40\r\n";
// The line AddDraw adds.
inline const QByteArray kAddedDraw = "01 02 03 04 05 06\r\n";

// Six numbers typed into the boxes and Com1 clicked, as a user adds a draw.
inline void AddDrawThroughBoxes(Form1& form, const QStringList& numbers)
{
    for (int i = 0; i < 6; ++i)
        form.Text1[i]->SetText(numbers[i]);
    QVERIFY(form.Com1->Enabled());
    form.Com1->Widget()->click();
}

// Adds 01 02 03 04 05 06 (kAddedDraw).
inline void AddDraw(Form1& form)
{
    AddDrawThroughBoxes(form, {"01", "02", "03", "04", "05", "06"});
}

// The chart's count labels, numbers 1 to 43.
inline QStringList ChartCounts(const Form1& form)
{
    QStringList counts;
    for (int k = 0; k < 43; ++k)
        counts << form.LabTotal[k].Caption();
    return counts;
}

// Answers the next message box with the given button (Escape: its escape button)
// and records what it showed; the box is never shown.
struct MessageBoxAnswer {
    QString text;
    QString title;
    QStringList buttons;
    int shown = 0;
};

inline void AnswerNextMessageBox(QMessageBox::StandardButton answer, MessageBoxAnswer* seen = nullptr)
{
    toolkit::AnswerNextMsgBox([answer, seen](QMessageBox& box) {
        if (seen) {
            seen->text = box.text();
            seen->title = box.windowTitle();
            for (QAbstractButton* button : box.buttons())
                seen->buttons << button->text();
            ++seen->shown;
        }
        // Esc clicks the box's escape button (Qt finds it only once a box is
        // shown, so it is clicked here as Esc would).
        QAbstractButton* button = answer == QMessageBox::Escape ? box.escapeButton() : box.button(answer);
        if (button)
            button->click();
    });
}

// Where one arrow of a scroll bar is drawn, asked of the style that draws it.
inline QPoint ArrowCentre(QScrollBar* bar, QStyle::SubControl arrow)
{
    struct Opened : QScrollBar {
        using QScrollBar::initStyleOption;
    };
    QStyleOptionSlider option;
    (bar->*&Opened::initStyleOption)(&option);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).center();
}

// Runs gesture; the pop-up menu it opens is handed to answer (which picks
// an item or closes it). Waits settleMs for a menu after the gesture; a menu
// still open then is closed. True when a menu opened.
inline bool WhenPopupOpens(const std::function<void(QMenu& menu)>& answer, const std::function<void()>& gesture,
                           int settleMs = 0)
{
    bool shown = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer.stop();
        shown = true;
        answer(*menu);
    });
    timer.start();
    gesture();
    if (settleMs > 0)
        QTest::qWait(settleMs);
    timer.stop();
    if (QWidget* left = QApplication::activePopupWidget()) { // opened without waiting for an answer
        shown = true;
        left->close();
    }
    return shown;
}

// Makes `home` the user's home for the rest of the process, with the
// pictures and documents folders a desktop has (where exports are proposed).
inline void UseHomeOfItsOwn(const QTemporaryDir& home)
{
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QVERIFY(QDir(home.path()).mkpath("Pictures") && QDir(home.path()).mkpath("Documents"));
}

class FormFixture {
public:
    FormFixture() { QVERIFY(dir_.isValid()); }
    ~FormFixture() { toolkit::ForgetMsgBoxAnswers(); }

    QString Folder() const { return dir_.path(); }
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(PathOf(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray Read(const QString& name) const
    {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool Exists(const QString& name) const { return QFile::exists(PathOf(name)); }

    // Creates the window, runs Load and shows it; returns once the first
    // tally (Activate) has run.
    Form1& Start()
    {
        form_ = std::make_unique<Form1>(
            AppInfo{QStringLiteral("Kivora"), Folder(), QStringLiteral("Copyright (C) 2026 Kivora"), seedFolder_});
        started_ = form_->Start();
        if (started_) {
            form_->activateWindow();
            (void)QTest::qWaitForWindowExposed(form_.get());
            (void)QTest::qWaitFor([this] { return !form_->LabSta->Caption().isEmpty(); });
        }
        return *form_;
    }

    // Files the data folder lacks are read from here, as when the program's
    // own folder holds an earlier history.
    void SetSeedFolder(const QString& folder) { seedFolder_ = folder; }

    bool Started() const { return started_; }
    Form1& Form() { return *form_; }

    // Closes the window as the close button does; true when it closed.
    bool Close() { return form_->close(); }

private:
    QTemporaryDir dir_;
    QString seedFolder_;
    std::unique_ptr<Form1> form_;
    bool started_ = false;
};

// A history file of `count` draws, each line the 17-character body.
QByteArray HistoryBytes(int count, unsigned seed = 1);

// A message box or dialog that no test answered fails the running test
// function at once, with its text, and ends as Esc would end it: shown, it
// would wait for a click that never comes. Outside a test function it ends
// the process.
void FailUnansweredDialogs();

} // namespace kivora::testing

// main() for a window test: Japanese set-up, as the program has it.
#define KIVORA_FORM_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        QApplication::setQuitOnLastWindowClosed(false);                                                                \
        kivora::toolkit::UseJapanese();                                                                                \
        kivora::testing::FailUnansweredDialogs();                                                                      \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
