// Run by unanswered_dialog_test, one test function at a time: window tests
// whose message boxes and dialogs come with no answer queued, as a test
// that did not expect them would leave them.

#include "form_fixture.h"
#include "ui/toolkit/dialogs.h"

#include <QDialog>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Settings of another version: the start says so in a message box.
const QByteArray kOtherVersion = "0,960,720,10000,9,C00000\r\n";

} // namespace

class UnansweredDialogChild : public QObject {
    Q_OBJECT

private slots:
    void messageBoxAtTheStart();
    void answeredMessageBox();
    void saveDialog();
    void dialog();
};

void UnansweredDialogChild::messageBoxAtTheStart()
{
    FormFixture fixture;
    fixture.Write("kvr.ini", kOtherVersion);
    Form1& form = fixture.Start();
    // The box ended as its OK would end it: the start went on, with the defaults.
    QVERIFY(fixture.Started());
    QCOMPARE(form.Text2->Text(), QStringLiteral("15"));
}

void UnansweredDialogChild::answeredMessageBox()
{
    FormFixture fixture;
    fixture.Write("kvr.ini", kOtherVersion);
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    fixture.Start();
    QCOMPARE(seen.shown, 1);
}

void UnansweredDialogChild::saveDialog()
{
    const QString path = toolkit::SaveFileName(nullptr, QStringLiteral("グラフを画像として保存"), QDir::tempPath(),
                                               QStringLiteral("kivora.png"), QStringLiteral("PNG 画像 (*.png)"));
    QCOMPARE(path, QString()); // cancelled
}

void UnansweredDialogChild::dialog()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("抽選結果の訂正"));
    dialog.setAccessibleName(QStringLiteral("訂正する抽選結果"));
    QVERIFY(!toolkit::RunDialog(dialog)); // cancelled
}

KIVORA_FORM_TEST_MAIN(UnansweredDialogChild)
#include "unanswered_dialog_child.moc"
