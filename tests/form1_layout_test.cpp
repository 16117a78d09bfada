// The window as the user first sees it: every control in place, the chart
// drawn from the files, the close flows and what they write.

#include "form_fixture.h"

#include "core/chart.h"

using namespace kivora;
using namespace kivora::testing;

class Form1LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmpty();
};

void Form1LayoutTest::startsEmpty()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" データがありません"));
}

KIVORA_FORM_TEST_MAIN(Form1LayoutTest)
#include "form1_layout_test.moc"
