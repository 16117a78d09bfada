#pragma once
// The rules of a row of six number boxes and the button that takes their
// draw: only digits go in, a two-digit number is checked the moment it is
// complete (1..43, no number twice), a failing one is emptied, a good one
// moves the focus on, and the button is enabled only while all six boxes
// hold two digits. The window's entry row and the correction dialog both
// run on these rules.

#include <array>
#include <cstdint>
#include <functional>

#include <QString>

#include "core/history.h"
#include "ui/toolkit/controls.h"

namespace kivora {

// The numeric value of a box's text: "05" and "5" are both 5, "" is 0.
std::int32_t NumberIn(const toolkit::TextBox* box);
// "5" -> "05", "0" -> "00"; a two-digit text keeps its form.
QString TwoDigitForm(const toolkit::TextBox* box);
// Digits and backspace pass; every other character is discarded.
void DiscardUnlessDigit(int& keyAscii);

class NumberRow {
public:
    using Boxes = std::array<toolkit::TextBox*, kNumbersPerDraw>;
    NumberRow(const Boxes& boxes, toolkit::CommandButton* accept) : boxes_(boxes), accept_(accept) {}

    // Box `index` refused `number`: out of range (heldBy -1), or already in box heldBy.
    std::function<void(int index, std::int32_t number, int heldBy)> Refused;

    // The boxes' four events.
    void KeyPress(int index, int& keyAscii);
    void Change(int index);
    void KeyDown(int index, int keyCode, int shift);
    void LostFocus(int index);

    // The texts of the boxes, in box order.
    std::array<std::string, kNumbersPerDraw> Texts() const;

private:
    Boxes boxes_;
    toolkit::CommandButton* accept_;
};

} // namespace kivora
