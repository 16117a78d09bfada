// The chart printed where there is no printer: a PDF of one landscape page
// that holds the chart picture, fitted and centred, under a dated name; the
// statistics window's table likewise, as text.

#include "form_fixture.h"

#include "ui/statistics_window.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Picks `印刷(&P)...` in the chart panel's menu by its access key.
void ChoosePrint(Form1& form)
{
    QStringList items;
    WhenPopupOpens(
        [&](QMenu& menu) {
            for (const QAction* action : menu.actions())
                items << action->text();
            QTest::keyClick(&menu, Qt::Key_P);
        },
        [&] { QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(400, 250)); }, 20);
    QVERIFY2(items.contains(QStringLiteral("印刷(&P)...")), qPrintable(items.join(' ')));
}

// The smallest rectangle around the pixels that are not white.
QRect InkOf(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

class Form1PrintTest : public QObject {
    Q_OBJECT

private slots:
    // A home of its own: the PDF is proposed in its documents folder.
    void initTestCase()
    {
        UseHomeOfItsOwn(home_);
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this system has a printer: the chart goes to the print dialog, not to a PDF");
    }
    void chartToPdf();
    void pdfCancelledOrNotWritten();
    void statisticsTableToPdf();

private:
    QTemporaryDir home_;
};

void Form1PrintTest::chartToPdf()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
#ifdef Q_OS_WIN
    if (pdftoppm.isEmpty())
        QSKIP("no pdftoppm on this system");
#endif
    QVERIFY2(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils, scripts/deps) is missing");
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    const QString path = fixture.PathOf("chart.pdf");
    QString proposed;
    toolkit::AnswerNextFileDialog([&](QFileDialog& dialog) {
        proposed = dialog.selectedFiles().value(0);
        return path;
    });
    ChoosePrint(form);
    QCOMPARE(QFileInfo(proposed).fileName(), "kivora-chart-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    QCOMPARE(QFileInfo(proposed).dir().dirName(), QStringLiteral("Documents"));
    QVERIFY(fixture.Read("chart.pdf").startsWith("%PDF-"));

    // One page, A4 landscape at 50 dpi (584 × 413 pixels).
    const QString stem = fixture.PathOf("page");
    QCOMPARE(QProcess::execute(pdftoppm, {"-r", "50", "-png", path, stem}), 0);
    const QStringList pages = QDir(fixture.Folder()).entryList({"page*.png"});
    QCOMPARE(pages, QStringList{"page-1.png"});
    const QImage page = QImage(fixture.PathOf("page-1.png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(qAbs(page.width() - 584) <= 1 && qAbs(page.height() - 413) <= 1);
    if (qEnvironmentVariableIsSet("KIVORA_PRINT_PAGE")) // to look at it
        page.save(qEnvironmentVariable("KIVORA_PRINT_PAGE"));

    // The chart, proportions kept, as wide as the 10 mm margins allow and
    // centred between the top and the bottom.
    const QImage chart = form.ChartImage().convertToFormat(QImage::Format_RGB32);
    const QRect ink = InkOf(page);
    const double margin = 10 / 25.4 * 50;
    QVERIFY2(qAbs(ink.left() - margin) <= 2 && qAbs(page.width() - 1 - ink.right() - margin) <= 2,
             qPrintable(QStringLiteral("ink at %1..%2").arg(ink.left()).arg(ink.right())));
    QVERIFY2(qAbs(ink.top() - (page.height() - 1 - ink.bottom())) <= 2,
             qPrintable(QStringLiteral("ink at %1..%2").arg(ink.top()).arg(ink.bottom())));
    const double aspect = double(chart.width()) / chart.height();
    QVERIFY2(qAbs(double(ink.width()) / ink.height() - aspect) < 0.03 * aspect,
             qPrintable(QStringLiteral("%1 × %2").arg(ink.width()).arg(ink.height())));
    // The same picture: the chart scaled to the ink, pixel by pixel close.
    const QImage scaled = chart.scaled(ink.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage printed = page.copy(ink);
    qint64 difference = 0;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) {
            const QRgb a = scaled.pixel(x, y), b = printed.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    const double mean = double(difference) / (3.0 * ink.width() * ink.height());
    QVERIFY2(mean < 12, qPrintable(QStringLiteral("mean difference %1 a channel").arg(mean)));
    // The tallest bar (05, counted twice) in the bar colour on paper too.
    const QPoint inPanel = form.ShpGraph[4].Rect().center() - form.ShpBase->Rect().topLeft();
    const QPoint bar(ink.left() + qRound(inPanel.x() * ink.width() / double(form.ShpBase->Rect().width())),
                     ink.top() + qRound(inPanel.y() * ink.height() / double(form.ShpBase->Rect().height())));
    const QRgb barColour = page.pixel(bar); // #8080ff, give or take the PDF's rasteriser
    QVERIFY2(qAbs(qRed(barColour) - 0x80) <= 12 && qAbs(qGreen(barColour) - 0x80) <= 12
                 && qAbs(qBlue(barColour) - 0xff) <= 12,
             qPrintable(QColor(barColour).name()));
}

void Form1PrintTest::pdfCancelledOrNotWritten()
{
    FormFixture fixture;
    fixture.Write("chart.pdf", "kept");
    Form1& form = fixture.Start();
    // Cancelled: nothing is written.
    toolkit::AnswerNextFileDialog([](QFileDialog&) { return QString(); });
    ChoosePrint(form);
    QCOMPARE(fixture.Read("chart.pdf"), QByteArray("kept"));
    // A folder that is not there: a message says why, nothing is left.
    const QString path = fixture.PathOf("no such folder/chart.pdf");
    toolkit::AnswerNextFileDialog([path](QFileDialog&) { return path; });
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    ChoosePrint(form);
    QCOMPARE(seen.shown, 1);
    QVERIFY2(seen.text.startsWith(
                 QStringLiteral("PDF「%1」を保存できませんでした。\n理由: ").arg(QDir::toNativeSeparators(path))),
             qPrintable(seen.text));
    QVERIFY(!QFile::exists(path));
}

KIVORA_FORM_TEST_MAIN(Form1PrintTest)
// The table as the window shows it, with the counted range and the test's
// sentence, every number's row among it, under a dated name.
void Form1PrintTest::statisticsTableToPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
#ifdef Q_OS_WIN
    if (pdftotext.isEmpty())
        QSKIP("no pdftotext on this system");
#endif
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils, scripts/deps) is missing");
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    StatisticsWindow* window = nullptr;
    QTRY_VERIFY((window = form.findChild<StatisticsWindow*>()) != nullptr);
    auto* print = window->findChild<QPushButton*>(QStringLiteral("Print"));
    QVERIFY(print);
    const QString path = fixture.PathOf("statistics.pdf");
    QString proposed;
    toolkit::AnswerNextFileDialog([&](QFileDialog& dialog) {
        proposed = dialog.selectedFiles().value(0);
        return path;
    });
    print->click();
    QCOMPARE(QFileInfo(proposed).fileName(),
             "kivora-statistics-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    QVERIFY(fixture.Read("statistics.pdf").startsWith("%PDF-"));
    if (qEnvironmentVariableIsSet("KIVORA_PRINT_STATISTICS")) // to look at it
        QFile::copy(path, qEnvironmentVariable("KIVORA_PRINT_STATISTICS"));

    QProcess text;
    text.start(pdftotext, {"-layout", path, "-"});
    QVERIFY(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("カイ二乗")), qPrintable(printed.left(400)));
    for (const QStringList& row : window->TableRows().mid(1)) {
        QStringList cells; // an empty cell (no mark) prints nothing
        for (const QString& cell : row)
            if (!cell.isEmpty())
                cells << QRegularExpression::escape(cell);
        const QRegularExpression line(QStringLiteral("^\\s*") + cells.join(QStringLiteral("\\s+"))
                                          + QStringLiteral("\\s*$"),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(printed.contains(line), qPrintable(QStringLiteral("row not printed: ") + row.join(QLatin1Char(' '))));
    }
}

#include "form1_print_test.moc"
