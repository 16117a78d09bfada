// Editing the history beyond adding and deleting the newest draw: any
// record corrected in a small dialog (double-click or F2 in the list), and
// every edit (add, delete, correction, import) one step that Ctrl+Z undoes
// and Ctrl+Y or Ctrl+Shift+Z redoes. Nothing here shows until asked for.

#include "ui/form1.h"

#include "core/history.h"
#include "core/runtime.h"
#include "ui/number_row.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

#include <algorithm>

namespace kivora {

using namespace toolkit;

namespace {

const QString kNumberFace = QStringLiteral("MS UI Gothic"); // the face of the window's number row
constexpr int kMargin = 12;
constexpr int kBoxPitch = 40; // as in the window's row: neighbouring boxes share their border
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 25;

// Six number boxes under the rules of the window's row, prefilled with the
// record's numbers, and OK / キャンセル.
class CorrectionDialog : public QDialog {
public:
    CorrectionDialog(QWidget* parent, int recordNumber, bool isDraw, const DrawNumbers& numbers, const QString& line)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("CorrectionDialog"));
        // A fixed size: no buttons to minimise or maximise it.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setWindowTitle(QStringLiteral("抽選結果の訂正"));
        setAccessibleName(QStringLiteral("抽選結果の訂正"));
        const int rowWidth = kBoxPitch * (kNumbersPerDraw - 1) + 41;
        const int width = 2 * kMargin + rowWidth;

        QString prompt = QStringLiteral("%1 回目の 6 つの数字を訂正します。").arg(recordNumber);
        if (!isDraw)
            prompt = QStringLiteral("%1 行目は集計できない行です:\n%2\n6 つの数字を入れると、抽選結果になります。")
                         .arg(recordNumber)
                         .arg(line.left(40));
        auto* label = new QLabel(prompt, this);
        label->setObjectName(QStringLiteral("Prompt"));
        label->setWordWrap(true);
        label->setFixedWidth(rowWidth);
        label->move(kMargin, kMargin);
        label->adjustSize();
        const int boxesTop = kMargin + label->height() + 8;

        NumberRow::Boxes boxes;
        for (int i = 0; i < kNumbersPerDraw; ++i) {
            auto* box = new TextBox(this);
            box->SetName(QStringLiteral("Number_%1").arg(i));
            box->Move(kMargin + kBoxPitch * i, boxesTop, 41, 42);
            box->SetFont(MakeDigitsFont(kNumberFace, 24, /*bold=*/true));
            box->SetCentred(true);
            box->SetTextMargins(-1, -1);
            box->SetMaxLength(2);
            box->SetDigitsOnly(true);
            box->SetAccessibleName(QStringLiteral("%1番目の数字").arg(i + 1),
                                   QStringLiteral("1から43までの数字を2桁で入力"));
            boxes[std::size_t(i)] = box;
        }
        const int buttonsTop = boxesTop + 42 + kMargin;
        ok_ = new CommandButton(this, QStringLiteral("OK"));
        ok_->SetName(QStringLiteral("OK"));
        ok_->Move(width - kMargin - 2 * kButtonWidth - 6, buttonsTop, kButtonWidth, kButtonHeight);
        ok_->SetAccessibleName(QStringLiteral("OK"), QStringLiteral("この回の数字を 6 つの数字で置き換えます"));
        ok_->Widget()->setDefault(true);
        ok_->Click = [this] { accept(); };
        auto* cancel = new CommandButton(this, QStringLiteral("キャンセル"));
        cancel->SetName(QStringLiteral("Cancel"));
        cancel->Move(width - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
        cancel->SetAccessibleName(QStringLiteral("キャンセル"), QStringLiteral("訂正せずに閉じます"));
        cancel->Click = [this] { reject(); };
        setFixedSize(width, buttonsTop + kButtonHeight + kMargin);

        row_ = std::make_unique<NumberRow>(boxes, ok_);
        row_->Refused = [boxes](int index, std::int32_t number, int heldBy) {
            boxes[std::size_t(index)]->ShowNote(Form1::RefusedNote(number, heldBy));
        };
        for (int i = 0; i < kNumbersPerDraw; ++i) {
            TextBox* box = boxes[std::size_t(i)];
            box->Change = [this, i] { row_->Change(i); };
            box->KeyPress = [this, i](int& keyAscii) { row_->KeyPress(i, keyAscii); };
            box->LostFocus = [this, i] { row_->LostFocus(i); };
            // Enter takes the numbers while OK is enabled and Esc leaves, as
            // the default and cancel buttons of a dialog do; a box keeps
            // both keys to itself otherwise.
            box->KeyDown = [this, i](int keyCode, int shift) {
                if (keyCode == kKeyReturn && ok_->Enabled())
                    accept();
                else if (keyCode == kKeyEscape)
                    reject();
                else
                    row_->KeyDown(i, keyCode, shift);
            };
        }
        ok_->SetEnabled(false);
        if (IsDraw(numbers))
            for (int i = 0; i < kNumbersPerDraw; ++i)
                boxes[std::size_t(i)]->SetText(QString::fromStdString(FormatTwoDigits(numbers[std::size_t(i)])));
        boxes[0]->SetFocus();
    }

    // The six numbers, ascending.
    DrawNumbers Numbers() const { return ParseDrawBody(MakeRecordBody(row_->Texts())); }

private:
    std::unique_ptr<NumberRow> row_;
    CommandButton* ok_;
};

} // namespace

// One step of the history: the records [from, from + before.size()) became `after`.
class Form1::HistoryEdit : public QUndoCommand {
public:
    HistoryEdit(Form1& form, int from, std::vector<HistoryItem> before, std::vector<HistoryItem> after,
                int selectBefore, int selectAfter)
        : form_(form), from_(from), before_(std::move(before)), after_(std::move(after)), selectBefore_(selectBefore),
          selectAfter_(selectAfter)
    {
    }
    void redo() override
    {
        form_.ReplaceHistoryItems(from_, int(before_.size()), after_);
        form_.List1->SetListIndex(selectAfter_);
    }
    void undo() override
    {
        form_.ReplaceHistoryItems(from_, int(after_.size()), before_);
        form_.List1->SetListIndex(selectBefore_);
    }

private:
    Form1& form_;
    int from_;
    std::vector<HistoryItem> before_;
    std::vector<HistoryItem> after_;
    int selectBefore_;
    int selectAfter_;
};

void Form1::ConnectEditing()
{
    // The modified flag follows the stack: back where the file stands, the
    // close question is not asked.
    const auto follow = [this] { Com1->SetTag(edits_.isClean() ? "" : "*"); };
    connect(&edits_, &QUndoStack::indexChanged, this, follow);
    connect(&edits_, &QUndoStack::cleanChanged, this, follow);
    // Inside a text box the keys stay the box's own (its text's undo).
    const auto outsideTextBoxes = [](void (Form1::*edit)()) {
        return [edit](Form1* form) {
            if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                (form->*edit)();
        };
    };
    const auto addKeys = [this](const QList<QKeySequence>& keys, const std::function<void(Form1*)>& run) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this, [this, run] { run(this); });
    };
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Z)}, outsideTextBoxes(&Form1::UndoEdit));
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
            outsideTextBoxes(&Form1::RedoEdit));
}

void Form1::UndoEdit()
{
    if (!edits_.canUndo())
        return;
    edits_.undo();
    RefreshGraph();
}

void Form1::RedoEdit()
{
    if (!edits_.canRedo())
        return;
    edits_.redo();
    RefreshGraph();
}

void Form1::EditHistory(int from, int count, std::vector<HistoryItem> items, int selectAfter)
{
    edits_.push(
        new HistoryEdit(*this, from, HistoryItemsFrom(from, count), std::move(items), List1->ListIndex(), selectAfter));
}

std::vector<Form1::HistoryItem> Form1::HistoryItemsFrom(int from, int count) const
{
    const int end = count < 0 ? List1->ListCount() : from + count;
    std::vector<HistoryItem> items;
    items.reserve(std::size_t(std::max(end - from, 0)));
    for (int i = from; i < end; ++i)
        items.push_back({draws_[std::size_t(i)], List1->MadeBySource(i) ? std::string() : List1->List(i)});
    return items;
}

void Form1::ReplaceHistoryItems(int from, int count, const std::vector<HistoryItem>& items)
{
    // The numbers go first: the list makes a draw's text from them.
    const int common = std::min(count, int(items.size()));
    for (int k = 0; k < common; ++k) {
        draws_[std::size_t(from + k)] = items[std::size_t(k)].numbers;
        List1->SetList(from + k, items[std::size_t(k)].text);
    }
    for (int i = from + count - 1; i >= from + common; --i) {
        List1->RemoveItem(i);
        draws_.erase(draws_.begin() + i);
    }
    for (std::size_t k = std::size_t(common); k < items.size();) {
        draws_.push_back(items[k].numbers);
        if (!items[k].text.empty()) {
            List1->AddItem(items[k].text);
            ++k;
            continue;
        }
        std::size_t made = 1;
        while (k + made < items.size() && items[k + made].text.empty())
            draws_.push_back(items[k + made++].numbers);
        List1->AddSourceItems(int(made));
        k += made;
    }
}

void Form1::AppendDraws(const std::vector<DrawNumbers>& draws)
{
    // Numbered on from the last record, as AddDraw numbers them: the list
    // makes each draw's text from its numbers.
    std::vector<HistoryItem> items;
    items.reserve(draws.size());
    for (const DrawNumbers& draw : draws)
        items.push_back({draw, std::string()});
    const int count = List1->ListCount();
    EditHistory(count, 0, std::move(items), count + int(draws.size()) - 1);
}

// ---- Correcting a record ----

void Form1::List1_DblClick()
{
    CorrectSelectedDraw();
}

void Form1::List1_EditKeyDown(int keyCode, int shift)
{
    if (keyCode == kKeyF2 && shift == 0)
        CorrectSelectedDraw();
}

void Form1::CorrectSelectedDraw()
{
    const int index = List1->ListIndex();
    if (index < 0)
        return;
    const HistoryItem now = HistoryItemsFrom(index, 1).front();
    // A hand-edited line is offered with the numbers the tally reads in it,
    // unless one of them comes twice.
    DrawNumbers offered = now.numbers;
    DrawNumbers ascending = offered;
    std::sort(ascending.begin(), ascending.end());
    if (std::adjacent_find(ascending.begin(), ascending.end()) != ascending.end())
        offered = DrawNumbers{};
    const QString text = QString::fromStdString(std::string(BodyOf(List1->List(index))));
    CorrectionDialog dialog(this, index + 1, IsDraw(now.numbers), offered, text);
    if (!RunDialog(dialog))
        return;
    const HistoryItem corrected{dialog.Numbers(), std::string()};
    if (corrected == now)
        return; // the same numbers: the history holds what it held
    EditHistory(index, 1, {corrected}, index);
    RefreshGraph();
}

} // namespace kivora
