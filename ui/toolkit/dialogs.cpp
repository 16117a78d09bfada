#include "ui/toolkit/dialogs.h"

#include <algorithm>
#include <deque>
#include <optional>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace kivora::toolkit {

namespace {

// What a message box takes beside its text: the icon, the spacing and the margins.
constexpr int kMsgBoxIconAndMargins = 100;

// The answers that tests queue up, one queue per kind of answer (message
// box, save dialog, other dialog), taken in order.
template <typename Answer>
std::deque<Answer>& Answers()
{
    static std::deque<Answer> answers;
    return answers;
}

template <typename Answer>
void Queue(Answer answer)
{
    Answers<Answer>().push_back(std::move(answer));
}

template <typename Answer>
std::optional<Answer> NextAnswer()
{
    std::deque<Answer>& answers = Answers<Answer>();
    if (answers.empty())
        return std::nullopt;
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

UnansweredDialog& Unanswered()
{
    static UnansweredDialog unanswered;
    return unanswered;
}

} // namespace

void AnswerNextMsgBox(MsgBoxAnswer answer)
{
    Queue(std::move(answer));
}

void AnswerNextFileDialog(FileDialogAnswer answer)
{
    Queue(std::move(answer));
}

void AnswerNextDialog(DialogAnswer answer)
{
    Queue(std::move(answer));
}

void WhenUnanswered(UnansweredDialog unanswered)
{
    Unanswered() = std::move(unanswered);
}

void ForgetMsgBoxAnswers()
{
    Answers<MsgBoxAnswer>().clear();
    Answers<FileDialogAnswer>().clear();
    Answers<DialogAnswer>().clear();
}

namespace {

// Japanese has no spaces to wrap at: a line the box wraps breaks between any
// two characters, even before the last word of a sentence. The box is made
// as wide as its longest line, as far as the screen leaves room (Qt's box
// stops at 500 pixels); the texts break their lines where they read well.
void FitLongestLine(QMessageBox& box, const QString& prompt)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen();
    if (!label || !screen)
        return;
    const QFontMetrics metrics(label->font());
    int longest = 0;
    for (const QString& line : prompt.split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('\r'))));
    // Qt wraps a box anywhere once it would be wider than the screen less 480
    // pixels (1000 at most; the whole screen up to 1024 pixels); three
    // quarters of a small screen are wide enough.
    const int screenWidth = screen->availableGeometry().width();
    const int widest = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    const int room = std::min(widest, screenWidth * 3 / 4) - kMsgBoxIconAndMargins;
    label->setMinimumWidth(std::clamp(longest + 2, 0, std::max(room, 0)));
}

} // namespace

int MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(prompt);
    FitLongestLine(box, prompt);
    switch (style & 0x70) {
    case kCritical: box.setIcon(QMessageBox::Critical); break;
    case kQuestion: box.setIcon(QMessageBox::Question); break;
    case kExclamation: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPushButton*> buttons;
    if ((style & 0x0F) == kYesNo) {
        buttons = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No)};
        box.setEscapeButton(buttons[1]);
    } else if ((style & 0x0F) == kYesNoCancel) {
        buttons = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No), box.addButton(QMessageBox::Cancel)};
        box.setEscapeButton(buttons[2]);
    } else {
        buttons = {box.addButton(QMessageBox::Ok)};
    }
    const qsizetype named = (style & kDefaultButton3) ? 2 : (style & kDefaultButton2) ? 1 : 0;
    box.setDefaultButton(buttons[std::min(named, buttons.size() - 1)]);
    if (const std::optional<MsgBoxAnswer> answer = NextAnswer<MsgBoxAnswer>())
        (*answer)(box);
    else if (Unanswered())
        Unanswered()(QStringLiteral("message box"), title, prompt);
    else
        box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return kYes;
    case QMessageBox::No: return kNo;
    case QMessageBox::Cancel: return kCancel;
    case QMessageBox::Ok: return kOk;
    default: return (style & 0x0F) == kYesNoCancel ? kCancel : (style & 0x0F) == kYesNo ? kNo : kOk;
    }
}

QString SaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                     const QString& filter)
{
    QFileDialog dialog(parent, title, QDir(folder).filePath(fileName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QFileInfo(fileName).suffix());
    if (const std::optional<FileDialogAnswer> answer = NextAnswer<FileDialogAnswer>())
        return (*answer)(dialog);
    if (Unanswered()) {
        Unanswered()(QStringLiteral("save dialog"), title, QDir(folder).filePath(fileName));
        return {};
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool RunDialog(QDialog& dialog)
{
    const std::optional<DialogAnswer> answer = NextAnswer<DialogAnswer>();
    if (!answer && Unanswered()) {
        Unanswered()(QStringLiteral("dialog"), dialog.windowTitle(), dialog.accessibleName());
        return false;
    }
    if (!answer)
        return dialog.exec() == QDialog::Accepted;
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.activateWindow();
    (*answer)(dialog);
    if (dialog.isVisible())
        dialog.reject();
    if (QWidget* parent = dialog.parentWidget())
        parent->window()->activateWindow(); // as the end of a modal run leaves it
    return dialog.result() == QDialog::Accepted;
}

} // namespace kivora::toolkit
