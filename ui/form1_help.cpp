// The help window: F1 anywhere in the window opens the bundled Japanese
// page (every key, the additions, where the files are, what the statistics
// mean). One at a time; Esc closes it.

#include "ui/form1.h"

#include <QDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The page is compiled into the ui library, which is static: its resource
// is registered by hand (outside any namespace, as the macro needs).
static void RegisterHelpPage()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)registered;
}

namespace kivora {

namespace {

// A size that shows the keys table without a horizontal scroll bar.
constexpr QSize kHelpSize(640, 560);

} // namespace

void Form1::ConnectHelp()
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { ShowHelp(); });
}

void Form1::ShowHelp()
{
    if (help_) {
        help_->raise();
        help_->activateWindow();
        return;
    }
    RegisterHelpPage();
    // A dialog of its own (not modal): the window stays usable beside it,
    // and Esc closes it as a dialog's Esc does.
    auto* dialog = new QDialog(this,
                               Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                                   | Qt::WindowMaximizeButtonHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("HelpWindow"));
    dialog->setWindowTitle(QStringLiteral("Kivora のヘルプ"));
    dialog->setAccessibleName(QStringLiteral("ヘルプ"));
    auto* page = new QTextBrowser(dialog);
    page->setObjectName(QStringLiteral("HelpPage"));
    page->setAccessibleName(QStringLiteral("ヘルプの本文"));
    page->setOpenLinks(false); // the page has no links; nothing outside the program opens from here
    page->setSource(QUrl(QStringLiteral("qrc:/help/help_ja.html")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    dialog->resize(kHelpSize);
    help_ = dialog;
    dialog->show();
    dialog->activateWindow();
}

} // namespace kivora
