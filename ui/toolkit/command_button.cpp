/*
 * Forwards Qt's clicked signal to Click, which is looked up at each click and may be empty.
 */
#include "ui/toolkit/controls.h"

namespace kivora::toolkit {

// ---- CommandButton ----

CommandButton::CommandButton(QWidget* parent, const QString& caption)
    : QPushButton(caption, parent), WindowedControl(this)
{
    // Keeps a button in a QDialog from becoming the default button merely by having the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (Click)
            Click();
    });
}

} // namespace kivora::toolkit
