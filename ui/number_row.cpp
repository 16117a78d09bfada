/*
 * Handles the events of a row of number boxes and decides when their draw may be accepted. Keys
 * are filtered first, a text of two characters is then checked against the range and the other
 * boxes, and Return or losing the focus pads a short entry to two digits. Change works out the
 * state of accept_ afresh on each call.
 */
#include "ui/number_row.h"

#include "core/runtime.h"

namespace kivora {

using toolkit::kKeyReturn;
using toolkit::TextBox;

std::int32_t NumberIn(const TextBox* box)
{
    return RoundToInt32(ValueOf(box->Text().toStdString()));
}

QString TwoDigitForm(const TextBox* box)
{
    return QString::fromStdString(FormatTwoDigits(NumberIn(box)));
}

void DiscardUnlessDigit(int& keyAscii)
{
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    if (!digit && keyAscii != 8)
        keyAscii = 0;
}

void NumberRow::KeyPress(int /*index*/, int& keyAscii)
{
    DiscardUnlessDigit(keyAscii);
}

void NumberRow::Change(int index)
{
    // Disabled up front, so the early returns below for a short, out-of-range or duplicate entry
    // leave it off.
    accept_->SetEnabled(false);
    TextBox* box = boxes_[std::size_t(index)];
    if (box->Text().size() != 2)
        return;
    const std::int32_t a = NumberIn(box);
    if (a < 1 || a > kHighestNumber) {
        box->SetText(QString());
        if (Refused)
            Refused(index, a, -1);
        return;
    }
    for (int j = 0; j < kNumbersPerDraw; ++j) {
        // Values are compared, not texts, so "5" elsewhere blocks "05" here; an empty box reads 0,
        // which a >= 1 cannot match.
        if (j != index && NumberIn(boxes_[std::size_t(j)]) == a) {
            box->SetText(QString());
            if (Refused)
                Refused(index, a, j);
            return;
        }
    }
    int complete = 0;
    for (const TextBox* other : boxes_)
        complete += other->Text().size() == 2 ? 1 : 0;
    accept_->SetEnabled(complete == kNumbersPerDraw);
    if (index < kNumbersPerDraw - 1)
        boxes_[std::size_t(index) + 1]->SetFocus();
    else if (accept_->Enabled())
        accept_->SetFocus();
}

void NumberRow::KeyDown(int index, int keyCode, int /*shift*/)
{
    TextBox* box = boxes_[std::size_t(index)];
    if (keyCode == kKeyReturn && !box->Text().isEmpty())
        box->SetText(TwoDigitForm(box));
}

void NumberRow::LostFocus(int index)
{
    TextBox* box = boxes_[std::size_t(index)];
    // "0" and "00" both read 0 and leave the box empty; "5" becomes "05".
    box->SetText(NumberIn(box) == 0 ? QString() : TwoDigitForm(box));
}

std::array<std::string, kNumbersPerDraw> NumberRow::Texts() const
{
    std::array<std::string, kNumbersPerDraw> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = boxes_[i]->Text().toStdString();
    return texts;
}

} // namespace kivora
