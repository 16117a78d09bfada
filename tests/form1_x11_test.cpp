// The window on a real X server (tests/x11/run_on_xvfb.sh starts one), for
// what the offscreen platform cannot show: X input that the tally's pump
// holds back waits in Qt's own queue, where only a wake-up of the event loop
// finds it again.

#include "form_fixture.h"

#include <QProcess>
#include <QThread>

using namespace kivora;
using namespace kivora::testing;

class Form1X11Test : public QObject {
    Q_OBJECT

private slots:
    void keysTypedDuringATallyArriveWithoutAnotherEvent();
};

void Form1X11Test::keysTypedDuringATallyArriveWithoutAnotherEvent()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text2->SetText(QStringLiteral("100")); // the tally pumps events at 0, 30, 60 and 90
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Text1[0]->SetFocus();
    QTRY_VERIFY(form.Text1[0]->Widget()->hasFocus());

    // Two keys from the X server, read by Qt's reader thread into its queue.
    QCOMPARE(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("2"), QStringLiteral("3")}),
        0);
    QThread::msleep(200);
    // The same tally again: it changes nothing on the screen, so nothing
    // else posts an event that would wake the loop by chance.
    form.RefreshGraph();
    QCOMPARE(form.Text1[0]->Text(), QString()); // held back while counting
    // One pass of the event loop, as it runs after the handler that started
    // the tally, takes up the keys held back.
    QCoreApplication::processEvents();
    QCOMPARE(form.Text1[0]->Text(), QStringLiteral("23"));
}

KIVORA_FORM_TEST_MAIN(Form1X11Test)
#include "form1_x11_test.moc"
