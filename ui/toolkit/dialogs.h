#pragma once
// Message boxes, save dialogs and the window's own dialogs, each run
// modally; for tests, each can be answered in the user's place instead.

#include <functional>

#include <QString>

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace kivora::toolkit {

// Message box styles and answers of the classic model.
inline constexpr int kOkOnly = 0, kYesNoCancel = 3, kYesNo = 4, kQuestion = 32, kExclamation = 48, kCritical = 16;
inline constexpr int kDefaultButton2 = 256, kDefaultButton3 = 512;
inline constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;

// A modal message box; the first button is the default unless the style
// names the second or third, Esc and the close button answer Cancel where
// there is one.
int MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title);

// For tests, as Qt applications have them: the next message box is not
// shown; `answer` gets it, complete with its texts and buttons, and answers
// in the user's place (clicks a button, presses Esc). Answers queue up, one
// per box, in order; ForgetMsgBoxAnswers drops those left unused, of the
// save and the other dialogs' too.
using MsgBoxAnswer = std::function<void(QMessageBox& box)>;
void AnswerNextMsgBox(MsgBoxAnswer answer);
void ForgetMsgBoxAnswers();

// The file name chosen in a save dialog that opens in `folder` with
// `fileName` proposed and `filter` ("PNG 画像 (*.png)"); empty when the user
// cancels. An existing file is replaced only after the dialog asked.
QString SaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                     const QString& filter);

// For tests, like AnswerNextMsgBox: the next save dialog is not shown; the
// answer sees it as it would open and returns the chosen path (empty:
// cancelled).
using FileDialogAnswer = std::function<QString(QFileDialog& dialog)>;
void AnswerNextFileDialog(FileDialogAnswer answer);

// Runs a dialog of the window's modally; true when it was accepted.
bool RunDialog(QDialog& dialog);

// For tests, like AnswerNextMsgBox: the next dialog is shown without a loop
// of its own; the answer works it as the user would (keys, clicks) and
// closes it. One still open afterwards counts as cancelled.
using DialogAnswer = std::function<void(QDialog& dialog)>;
void AnswerNextDialog(DialogAnswer answer);

// For tests: a message box, save dialog or dialog that comes with no answer
// queued is not shown (a test would wait for it forever); `unanswered` is
// told what it is ("message box", "save dialog", "dialog"), its title and
// its text, and it ends as Esc ends it (no button clicked, cancelled).
// Without one, as for users, it is shown and waited for.
using UnansweredDialog = std::function<void(const QString& kind, const QString& title, const QString& text)>;
void WhenUnanswered(UnansweredDialog unanswered);

} // namespace kivora::toolkit
