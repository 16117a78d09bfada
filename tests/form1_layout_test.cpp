// The window as the user first sees it: every control in place, the chart
// drawn from the files, the close flows and what they write.

#include "form_fixture.h"

#include "core/chart.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Two records and the settings of a user who likes 9-pixel dark blue bars.

QRect RectOf(const QWidget* widget) { return widget->geometry(); }
QRect RectOf(const toolkit::Lightweight* control) { return control->Rect(); }

// Types a draw into the six boxes through their texts and adds it.

// Counts the paint events of one widget (a window, a control) and the widgets on it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (const auto* widget = qobject_cast<QWidget*>(watched);
                widget && (widget == window_ || window_->isAncestorOf(widget)))
                ++paints;
        return false;
    }

private:
    const QWidget* window_;
};

// The chart's counts when the window named Form1 was first painted.
class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe() { qApp->installEventFilter(this); }
    bool painted = false;
    QStringList counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && watched->objectName() == QLatin1String("Form1"))
            if (const auto* form = dynamic_cast<const Form1*>(watched)) {
                painted = true;
                counts = ChartCounts(*form);
            }
        return false;
    }
};

// The ink of a label's caption painted into box (window coordinates) by the
// label's own Paint, on a white canvas: the pixels that differ from the same
// box painted without a caption.
QImage CaptionInk(const toolkit::Label& label, const QRect& box, const QRect& canvas)
{
    const std::unique_ptr<toolkit::Label> copy(toolkit::Label::CopyOf(label)); // hidden: paints only here
    copy->Move(box.x(), box.y(), box.width(), box.height());
    const auto paint = [&](const QString& caption) {
        copy->SetCaption(caption);
        QImage image(canvas.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-canvas.topLeft());
        copy->Paint(painter);
        return image;
    };
    const QImage with = paint(label.Caption());
    const QImage without = paint(QString());
    QImage ink(canvas.size(), QImage::Format_RGB32);
    ink.fill(Qt::white);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ink.setPixel(x, y, with.pixel(x, y));
    return ink;
}

QRect InkBounds(const QImage& ink)
{
    QRect bounds;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The label's caption shows whole in its box: painted there it leaves the
// same ink as in a box with room to spare (nothing cut off, no line wrapped
// away), and none of it outside the box.
void VerifyCaptionFits(const toolkit::Label& label)
{
    const QRect box = label.Rect();
    const QRect canvas = box.adjusted(-40, -40, 240, 140);
    const QImage inBox = CaptionInk(label, box, canvas);
    const QImage roomy = CaptionInk(label, QRect(box.topLeft(), box.size() + QSize(200, 100)), canvas);
    const QRect inked = InkBounds(inBox);
    const QRect wanted = InkBounds(roomy);
    const QString what = label.objectName() + QStringLiteral(" \"") + label.Caption() + QStringLiteral("\"");
    QVERIFY2(!wanted.isEmpty(), qPrintable(what));
    QVERIFY2(inked.size() == wanted.size() && inBox.copy(inked) == roomy.copy(wanted),
             qPrintable(what + QStringLiteral(" is cut off in its %1 x %2 box").arg(box.width()).arg(box.height())));
    QVERIFY2(box.contains(inked.translated(canvas.topLeft())), qPrintable(what + QStringLiteral(" spills out of its box")));
}

} // namespace

class Form1LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlsStandWhereTheLayoutPutsThem_data();
    void controlsStandWhereTheLayoutPutsThem();
    void windowedControlsStackAndTabAsLaidOut();
    void controlsAreFoundByTheirLayoutNames();
    void startUpComposesCaptionAboutTextAndPosition();
    void chartAfterStartUp_data();
    void chartAfterStartUp();
    void tallyLeavesTheFocusWhereItWas();
    void timersWaitForTheTallyToEnd_data();
    void timersWaitForTheTallyToEnd();
    void statusLineIsSetBeforeTheCount();
    void everyPumpTakesWhatWasPosted();
    void aShortTallyPaintsTheWindowOnceAfterIt();
    void aReturnLeavesTheTallyBoxUnpainted();
    void theFirstPaintShowsTheFirstTally();
    void malformedSettingsShowTheVersionMessageAndKeepDefaults_data();
    void malformedSettingsShowTheVersionMessageAndKeepDefaults();
    void closeFlows_data();
    void closeFlows();
    void closingMinimisedLeavesTheSettingsFile();
    void failedHistorySaveKeepsTheWindowAndEveryDraw();
    void failedSettingsSaveIsReportedAndTheCloseGoesOn();
    void unreadableHistoryEndsBeforeAnythingIsWritten();
    void unreadableSettingsAreToldAsSuchAndTheDefaultsStand();
    void pictureOfAHundredDraws();
    void captionsFitTheirBoxes_data();
    void captionsFitTheirBoxes();
    void digitsAndButtonTextFitTheirBoxes();
    void wideCountsStayInTheirColumns();
    void repaintedWindowMatchesAWholePaint_data();
    void repaintedWindowMatchesAWholePaint();
};

void Form1LayoutTest::controlsStandWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family"); // the installed font standing in for the classic one
    QTest::addColumn<int>("pixelSize");

    // MS UI Gothic is proportional: IPAPGothic. ＭＳ ゴシック is fixed-pitch:
    // IPAGothic, which also stands in where only digits are shown, since MS
    // UI Gothic's digits are half-width and IPAPGothic's are not.
    const QString text = QStringLiteral("IPAPGothic");
    const QString fixed = QStringLiteral("IPAGothic");
    const QString mincho = QStringLiteral("IPAMincho");
    QTest::newRow("List2")      << "List2"      << QRect(16, 128, 64, 76)    << QString()                 << text << 12;
    QTest::newRow("VScroll1")   << "VScroll1"   << QRect(478, 63, 14, 20)    << QString()                 << text << 12;
    QTest::newRow("Frame1")     << "Frame1"     << QRect(259, 2, 235, 54)    << QString()                 << text << 12;
    QTest::newRow("Img1")       << "Img1"       << QRect(8, 13, 32, 32)      << QString()                 << text << 12;
    QTest::newRow("LabAbout")   << "LabAbout"   << QRect(52, 12, 181, 41)
                                << "Kivora  Version 1.01\r\nCopyright (C) 2026 Kivora\r\nhttps://kivora.example/" << text << 12;
    QTest::newRow("Text2")      << "Text2"      << QRect(437, 61, 57, 24)    << "15"                      << fixed << 16;
    QTest::newRow("List1")      << "List1"      << QRect(504, 8, 204, 77)    << QString()                 << fixed << 15;
    QTest::newRow("Com1")       << "Com1"       << QRect(8, 57, 241, 29)     << "データ追加＆グラフ更新"   << text << 12;
    QTest::newRow("Text1(0)")   << "Text1(0)"   << QRect(8, 8, 41, 42)       << QString()                 << fixed << 32;
    QTest::newRow("Text1(5)")   << "Text1(5)"   << QRect(208, 8, 41, 42)     << QString()                 << fixed << 32;
    QTest::newRow("ShpGraph(0)") << "ShpGraph(0)" << QRect(18, 388, 7, 1)    << QString()                 << text << 12;
    QTest::newRow("LabSta")     << "LabSta"     << QRect(8, 93, 700, 18)     << " データがありません"       << text << 15;
    QTest::newRow("LabTotal(0)") << "LabTotal(0)" << QRect(10, 437, 24, 15)  << "0"                       << fixed << 12;
    QTest::newRow("LabLogo")    << "LabLogo"    << QRect(256, 57, 96, 32)    << "-KVR-"                   << mincho << 32;
    // Sized to its text: two 6-pixel digits, one 13-pixel line.
    QTest::newRow("LabNo(0)")   << "LabNo(0)"   << QRect(16, 393, 12, 13)    << "01"                      << fixed << 12;
    QTest::newRow("Lab1")       << "Lab1"       << QRect(360, 68, 76, 16)    << "集計回数(&T) :"           << text << 12;
    QTest::newRow("ShpBase")    << "ShpBase"    << QRect(8, 93, 700, 317)    << QString()                 << text << 12;
}

void Form1LayoutTest::controlsStandWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);

    FormFixture fixture;
    Form1& form = fixture.Start();
    QCOMPARE(form.size(), QSize(716, 418));

    QRect actual;
    QString actualText;
    QFont font = form.font();
    if (name == "List2") actual = RectOf(form.List2->Widget());
    if (name == "LabAbout") { actual = RectOf(form.LabAbout); actualText = form.LabAbout->Caption(); font = form.LabAbout->Font(); }
    if (name == "LabNo(0)") { actual = RectOf(&form.LabNo[0]); actualText = form.LabNo[0].Caption(); font = form.LabNo[0].Font(); }
    if (name == "VScroll1") actual = RectOf(form.VScroll1->Widget());
    if (name == "Frame1") actual = RectOf(form.Frame1->Widget());
    if (name == "Img1") actual = RectOf(form.Img1);
    if (name == "Text2") { actual = RectOf(form.Text2->Widget()); actualText = form.Text2->Text(); font = form.Text2->Widget()->font(); }
    if (name == "List1") { actual = RectOf(form.List1->Widget()); font = form.List1->Widget()->font(); }
    if (name == "Com1") { actual = RectOf(form.Com1->Widget()); actualText = form.Com1->Widget()->text(); }
    if (name == "Text1(0)") { actual = RectOf(form.Text1[0]->Widget()); actualText = form.Text1[0]->Text(); font = form.Text1[0]->Widget()->font(); }
    if (name == "Text1(5)") { actual = RectOf(form.Text1[5]->Widget()); actualText = form.Text1[5]->Text(); font = form.Text1[5]->Widget()->font(); }
    if (name == "ShpGraph(0)") actual = RectOf(&form.ShpGraph[0]);
    if (name == "LabSta") { actual = RectOf(form.LabSta); actualText = form.LabSta->Caption(); font = form.LabSta->Font(); }
    if (name == "LabTotal(0)") { actual = RectOf(&form.LabTotal[0]); actualText = form.LabTotal[0].Caption(); font = form.LabTotal[0].Font(); }
    if (name == "LabLogo") { actual = RectOf(form.LabLogo); actualText = form.LabLogo->Caption(); font = form.LabLogo->Font(); }
    if (name == "Lab1") { actual = RectOf(form.Lab1); actualText = form.Lab1->Caption(); font = form.Lab1->Font(); }
    if (name == "ShpBase") actual = RectOf(form.ShpBase);

    QCOMPARE(actual, rect);
    QCOMPARE(actualText, text);
    // Where the classic Japanese fonts are installed (Windows) the window gets
    // them; the IPA fonts stand in only where they are missing.
    if (!QFontDatabase::families().contains(QStringLiteral("MS UI Gothic"))) {
        QCOMPARE(QFontInfo(font).family(), family);
        const QFontMetrics metrics(font);
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('m')),
                 family != QLatin1String("IPAPGothic"));
    }
    // An installed face by its own name: a missing one would send every
    // load of the font through the system's fallback search.
    QVERIFY2(QFontDatabase::families().contains(font.family()), qPrintable(font.family()));
    QCOMPARE(font.pixelSize(), pixelSize);
}

void Form1LayoutTest::windowedControlsStackAndTabAsLaidOut()
{
    FormFixture fixture;
    Form1& form = fixture.Start();

    // The spinner lies inside the tally-count box and in front of it; each
    // number box lies in front of its left neighbour.
    QVERIFY(form.Text2->Widget()->geometry().contains(form.VScroll1->Widget()->geometry()));
    QCOMPARE(form.childAt(485, 73), form.VScroll1->Widget());
    QCOMPARE(form.childAt(48, 30), form.Text1[1]->Widget());
    QVERIFY(!form.List2->Widget()->isVisible());

    // Five 15-pixel rows show at once; a sixth brings the scroll bar.
    QCOMPARE(form.List1->Widget()->viewport()->height(), 75);
    for (int i = 0; i < 6; ++i)
        AddDrawThroughBoxes(form, {"01", "02", "03", "04", "05", QString::number(10 + i)});
    QCOMPARE(form.List1->Widget()->visualRect(form.List1->Widget()->model()->index(0, 0)).height(), 15);
    QVERIFY(form.List1->Widget()->verticalScrollBar()->isVisible());

    // Tab order: the six boxes, Com1 only while enabled, Text2, the spinner, the list.
    QWidget* expected[] = {form.Text1[1]->Widget(), form.Text1[2]->Widget(), form.Text1[3]->Widget(), form.Text1[4]->Widget(), form.Text1[5]->Widget(),
                           form.Text2->Widget(),    form.VScroll1->Widget(), form.List1->Widget(),    form.Text1[0]->Widget()};
    form.Text1[0]->Widget()->setFocus();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // Alt+T leads to the tally-count box.
    QTest::keyClick(form.windowHandle(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), form.Text2->Widget());
}

void Form1LayoutTest::controlsAreFoundByTheirLayoutNames()
{
    FormFixture fixture;
    Form1& form = fixture.Start();

    const std::pair<const char*, QWidget*> windowed[] = {
        {"Text1_0", form.Text1[0]->Widget()}, {"Text1_5", form.Text1[5]->Widget()},
        {"Com1", form.Com1->Widget()},         {"Text2", form.Text2->Widget()},
        {"VScroll1", form.VScroll1->Widget()}, {"List1", form.List1->Widget()},
        {"List2", form.List2->Widget()},       {"Frame1", form.Frame1->Widget()},
    };
    for (const auto& [name, widget] : windowed)
        QCOMPARE(form.findChild<QWidget*>(QLatin1String(name)), widget);

    const std::pair<const char*, const QObject*> lightweight[] = {
        {"LabSta", form.LabSta},          {"LabLogo", form.LabLogo},        {"Lab1", form.Lab1},
        {"ShpBase", form.ShpBase},        {"LabAbout", form.LabAbout},      {"Img1", form.Img1},
        {"ShpGraph_0", &form.ShpGraph[0]}, {"ShpGraph_42", &form.ShpGraph[42]},
        {"LabTotal_17", &form.LabTotal[17]}, {"LabNo_42", &form.LabNo[42]},
    };
    for (const auto& [name, control] : lightweight)
        QCOMPARE(form.findChild<QObject*>(QLatin1String(name)), control);
}

void Form1LayoutTest::startUpComposesCaptionAboutTextAndPosition()
{
    FormFixture fixture;
    Form1& form = fixture.Start();

    QCOMPARE(form.Caption(), QStringLiteral("Kivora"));
    QCOMPARE(form.LabAbout->Caption(),
             QStringLiteral("Kivora  Version 1.01\r\nCopyright (C) 2026 Kivora\r\nhttps://kivora.example/"));
    QVERIFY(!form.Img1->Picture().isNull());
    QCOMPARE(form.Img1->Picture().size(), QSize(32, 32));
    // Message boxes and menus speak in the window's font.
    QCOMPARE(QApplication::font(), form.font());

    // The outer frame centred in twips, 128 twips above the middle; an odd
    // difference keeps its half.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize outer = form.frameGeometry().size();
    QVERIFY2(outer.height() > 418, "the platform reports a frame");
    QCOMPARE(form.Width(), outer.width() * 15.0);
    QCOMPARE(form.Left(), (screen.width() - outer.width()) * 15.0 / 2);
    QCOMPARE(form.Top(), (screen.height() - outer.height()) * 15.0 / 2 - 128);

    QCOMPARE(form.Text2->Text(), QStringLiteral("15"));
    QCOMPARE(form.VScroll1->Value(), 15);
    QCOMPARE(form.ShpGraph[0].BackColor(), 0x00FF8080u);
    QCOMPARE(form.List1->ListIndex(), -1);
    QVERIFY(!form.Com1->Enabled());
    QCOMPARE(QApplication::focusWidget(), form.Text1[0]->Widget());
}

void Form1LayoutTest::chartAfterStartUp_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("barLeft");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("caption");

    QTest::newRow("defaults")       << QByteArray()                          << 18 << 7 << "15" << " 2件中、最新 2件を集計";
    QTest::newRow("width 9")        << QByteArray("0,960,720,40,9,C00000\r\n") << 17 << 9 << "40" << " 2件中、最新 2件を集計";
    QTest::newRow("width 10, N 1")  << QByteArray("0,960,720,1,10,FF8080\r\n") << 16 << 10 << "1" << " 2件中、最新 1件を集計";
    QTest::newRow("N 0")            << QByteArray("0,960,720,0,7,FF8080\r\n")  << 18 << 7 << "0"  << " データがありません";
}

void Form1LayoutTest::chartAfterStartUp()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, barLeft);
    QFETCH(int, barWidth);
    QFETCH(QString, count);
    QFETCH(QString, caption);

    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    if (!settings.isEmpty())
        fixture.Write("kvr.ini", settings);
    Form1& form = fixture.Start();

    QCOMPARE(form.Text2->Text(), count);
    QCOMPARE(form.LabSta->Caption(), caption);
    QCOMPARE(form.List1->ListCount(), 2);
    QCOMPARE(QString::fromStdString(form.List1->List(1)), QStringLiteral("0002 01 12 19 22 30 43"));
    QCOMPARE(form.List1->ListIndex(), 1);

    // The draws tallied: both, only the newest, or none.
    const int n = caption.contains("最新 2件") ? 2 : caption.contains("最新 1件") ? 1 : 0;
    const QSet<int> newest = {1, 12, 19, 22, 30, 43};
    const QSet<int> oldest = {5, 9, 17, 23, 38, 41};
    QCOMPARE(form.ShpGraph.Count(), 43);
    for (int k = 0; k < 43; ++k) {
        const int number = k + 1;
        const int counted = (n >= 1 && newest.contains(number) ? 1 : 0) + (n >= 2 && oldest.contains(number) ? 1 : 0);
        const int h = counted ? 257 : 1; // every drawn number is the most frequent one here
        QCOMPARE(form.ShpGraph[k].Rect(), QRect(barLeft + 16 * k, 389 - h, barWidth, h));
        QCOMPARE(form.ShpGraph[k].Visible(), true);
        QCOMPARE(form.LabTotal[k].Caption(), QString::number(counted));
        QCOMPARE(form.LabTotal[k].Top(), counted ? 374 - h : 437);
        QCOMPARE(form.LabTotal[k].Left(), 10 + 16 * k);
        QCOMPARE(form.LabNo[k].Caption(), QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
        QCOMPARE(form.LabNo[k].Rect().topLeft(), QPoint(16 + 16 * k, 393));
        QCOMPARE(form.LabNo[k].Width(), 12);
    }
}

void Form1LayoutTest::tallyLeavesTheFocusWhereItWas()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();

    form.Text2->Widget()->setFocus();
    QTest::keyClick(form.Text2->Widget(), Qt::Key_Backspace); // "15" -> "1": a recount
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 100件中、最新 1件を集計"));
    QCOMPARE(QApplication::focusWidget(), form.Text2->Widget());
    QVERIFY(form.Enabled());
    QVERIFY(form.Text1[0]->Widget()->isEnabled() && form.Com1->Widget()->isEnabled() == false && form.List1->Widget()->isEnabled());
}

void Form1LayoutTest::timersWaitForTheTallyToEnd_data()
{
    // Windows runs the two from different sources (a multimedia timer,
    // WM_TIMER for a coarse one of 20 ms or more).
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("ms");
    QTest::newRow("precise") << int(Qt::PreciseTimer) << 1;
    QTest::newRow("coarse") << int(Qt::CoarseTimer) << 25;
}

void Form1LayoutTest::timersWaitForTheTallyToEnd()
{
    QFETCH(int, kind);
    QFETCH(int, ms);
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text2->SetText("100"); // the tally pumps events at 0, 30, 60 and 90

    // A widget's timer (a held scroll arrow) must not start a handler in the
    // middle of a tally.
    bool firedDuringTally = false, fired = false;
    QTimer::singleShot(ms, Qt::TimerType(kind), [&] {
        fired = true;
        firedDuringTally = !form.Enabled();
    });
    QThread::msleep(static_cast<unsigned long>(ms) * 2 + 5); // due before the tally starts
    form.RefreshGraph();
    QVERIFY(!fired);
    QTRY_VERIFY(fired);
    QVERIFY(!firedDuringTally);
}

void Form1LayoutTest::statusLineIsSetBeforeTheCount()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();

    // An event posted now is handled by the tally's first pump, at index 60.
    QString seenWhileCounting;
    QMetaObject::invokeMethod(
        &form, [&] { seenWhileCounting = form.LabSta->Caption(); }, Qt::QueuedConnection);
    form.Text2->SetText("40");
    QCOMPARE(seenWhileCounting, QStringLiteral(" 100件中、最新 40件を集計"));
}

// Each of the tally's pumps takes what was posted, however soon after the
// one before it: a call that posts itself again runs once a pump.
void Form1LayoutTest::everyPumpTakesWhatWasPosted()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    QCoreApplication::processEvents();

    int duringTally = 0;
    bool tallyOver = false;
    std::function<void()> again = [&] {
        if (!form.Enabled())
            ++duringTally;
        if (!tallyOver)
            QMetaObject::invokeMethod(&form, again, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&form, again, Qt::QueuedConnection);
    form.Text2->SetText("100"); // the tally pumps events at 0, 30, 60 and 90
    tallyOver = true;
    QCOMPARE(duringTally, 4);
    QCoreApplication::processEvents();
}

// A tally that ends within a frame must not paint the old chart half-way,
// and the paint it held back must come after it, with later ones as usual.
void Form1LayoutTest::aShortTallyPaintsTheWindowOnceAfterIt()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text2->SetText("9999"); // every draw
    QCoreApplication::processEvents();
    const int fortyThrees = form.LabTotal[42].Caption().toInt();
    PaintCounter counter(&form);

    AddDrawThroughBoxes(form, {"38", "39", "40", "41", "42", "43"}); // boxes cleared, a list item, a recount
    QCOMPARE(counter.paints, 0);
    QCOMPARE(form.LabTotal[42].Caption().toInt(), fortyThrees + 1);
    QTRY_VERIFY(counter.paints > 0);

    const int before = counter.paints;
    form.LabSta->SetCaption(QStringLiteral(" painted later"));
    QTRY_VERIFY(counter.paints > before);
}

// Six numbers typed send the focus to the button, and Return adds them:
// the tally box and its spinner, which do not change, are not painted again,
// and no focus passes through them on its way to the first box.
void Form1LayoutTest::aReturnLeavesTheTallyBoxUnpainted()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text1[0]->SetFocus();
    for (const char* number : {"10", "11", "12", "13", "14", "15"})
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(number));
    QCOMPARE(QApplication::focusWidget(), form.Com1->Widget());
    QCoreApplication::processEvents(); // what the typing painted
    PaintCounter window(&form);
    PaintCounter tallyBox(form.Text2->Widget());
    PaintCounter spinner(form.VScroll1->Widget());
    QList<QWidget*> focused;
    const QMetaObject::Connection follow
        = connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { focused << now; });

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    disconnect(follow);
    QCOMPARE(form.List1->ListCount(), 101);
    QTRY_VERIFY(window.paints > 0); // the window has painted the Return
    QCOMPARE(tallyBox.paints, 0);
    QCOMPARE(spinner.paints, 0);
    QCOMPARE(focused, QList<QWidget*>{form.Text1[0]->Widget()});
}

// No frame of the chart before its first tally: the window is first
// painted with the chart that tally drew.
void Form1LayoutTest::theFirstPaintShowsTheFirstTally()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    FirstPaintProbe probe;
    Form1& form = fixture.Start();
    QTRY_VERIFY(probe.painted);
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 100件中、最新 15件を集計"));
    QCOMPARE(probe.counts, ChartCounts(form));
}

void Form1LayoutTest::malformedSettingsShowTheVersionMessageAndKeepDefaults_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("version 1")        << QByteArray("1,960,720,40,9,C00000\r\n");
    QTest::newRow("empty")            << QByteArray();
    QTest::newRow("ends early")       << QByteArray("0,960,720\r\n");
    QTest::newRow("not a number")     << QByteArray("0,abc,720,40,9,C00000\r\n");
    QTest::newRow("negative width")   << QByteArray("0,960,720,40,-9,C00000\r\n");
    QTest::newRow("count 10000")      << QByteArray("0,960,720,10000,9,C00000\r\n");
    QTest::newRow("colour not hex")   << QByteArray("0,960,720,40,9,C0000G\r\n");
}

void Form1LayoutTest::malformedSettingsShowTheVersionMessageAndKeepDefaults()
{
    QFETCH(QByteArray, settings);
    FormFixture fixture;
    fixture.Write("kvr.ini", settings);
    MessageBoxAnswer seen;
    AnswerNextMessageBox(QMessageBox::Ok, &seen);
    Form1& form = fixture.Start();

    QCOMPARE(seen.shown, 1);
    QCOMPARE(seen.title, QStringLiteral("Kivora"));
    QCOMPARE(seen.text, QStringLiteral("設定ファイルのバージョンが違います。\r\n安全のため設定を初期化します。"));
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(form.Text2->Text(), QStringLiteral("15"));
    QCOMPARE(form.ShpGraph[0].Width(), 7);
    QCOMPARE(form.ShpGraph[0].BackColor(), 0x00FF8080u);
    QCOMPARE(fixture.Read("kvr.ini"), settings); // untouched until the next close

    QVERIFY(fixture.Close());
    QVERIFY(fixture.Read("kvr.ini").startsWith("0,"));
}

void Form1LayoutTest::closeFlows_data()
{
    QTest::addColumn<bool>("change");           // add a draw before closing
    QTest::addColumn<QList<int>>("answers");    // QMessageBox buttons, in the order asked
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("historyWritten");

    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel, esc = QMessageBox::Escape;
    QTest::newRow("unchanged: no question")     << false << QList<int>{}             << true  << false;
    QTest::newRow("yes writes the history")     << true  << QList<int>{yes}          << true  << true;
    QTest::newRow("no closes without it")       << true  << QList<int>{no}           << true  << false;
    QTest::newRow("cancel keeps the window")    << true  << QList<int>{cancel}       << false << false;
    QTest::newRow("escape answers cancel")      << true  << QList<int>{esc}          << false << false;
    QTest::newRow("cancel, then yes")           << true  << QList<int>{cancel, yes}  << true  << true;
}

void Form1LayoutTest::closeFlows()
{
    QFETCH(bool, change);
    QFETCH(QList<int>, answers);
    QFETCH(bool, closed);
    QFETCH(bool, historyWritten);

    FormFixture fixture;
    fixture.Write("kvr.dat", kTwoDraws);
    fixture.Write("kvr.ini", "0,960,720,15,7,FF8080\r\n");
    Form1& form = fixture.Start();
    if (change)
        AddDrawThroughBoxes(form, {"41", "05", "17", "09", "38", "23"});
    form.Text2->SetText("20");

    MessageBoxAnswer seen;
    bool wasClosed = false;
    for (int answer : answers) {
        AnswerNextMessageBox(QMessageBox::StandardButton(answer), &seen);
        wasClosed = fixture.Close();
    }
    if (answers.isEmpty())
        wasClosed = fixture.Close();

    QCOMPARE(seen.shown, int(answers.size()));
    if (!answers.isEmpty()) {
        QCOMPARE(seen.text, QStringLiteral("更新内容をデータファイルに保存しますか？"));
        QCOMPARE(seen.title, QStringLiteral("Kivora"));
        QStringList buttons = seen.buttons.mid(0, 3);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"いいえ(&N)", "はい(&Y)", "キャンセル"}));
    }
    QCOMPARE(wasClosed, closed);
    QCOMPARE(form.isVisible(), !closed);
    if (!closed) {
        QCOMPARE(form.List1->ListCount(), 3);
        QVERIFY(form.Modified());
        QCOMPARE(fixture.Read("kvr.ini"), QByteArray("0,960,720,15,7,FF8080\r\n"));
    } else {
        QCOMPARE(fixture.Read("kvr.ini"), QByteArray("0,960,720,20,7,FF8080\r\n"));
    }
    QCOMPARE(fixture.Read("kvr.dat"), historyWritten ? kTwoDraws + "05 09 17 23 38 41\r\n" : kTwoDraws);
}

void Form1LayoutTest::closingMinimisedLeavesTheSettingsFile()
{
    FormFixture fixture;
    fixture.Write("kvr.ini", "0,960,720,15,7,FF8080\r\n");
    Form1& form = fixture.Start();
    AddDrawThroughBoxes(form, {"01", "02", "03", "04", "05", "06"});
    form.Text2->SetText("20");
    form.showMinimized();
    QTRY_COMPARE(form.WindowState(), 1);
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.ini"), QByteArray("0,960,720,15,7,FF8080\r\n"));
    QCOMPARE(fixture.Read("kvr.dat"), QByteArray("01 02 03 04 05 06\r\n"));
}

void Form1LayoutTest::failedHistorySaveKeepsTheWindowAndEveryDraw()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    AddDrawThroughBoxes(form, {"01", "02", "03", "04", "05", "06"});
    QVERIFY(QDir(fixture.Folder()).mkdir("kvr.dat")); // a folder where the file should go

    MessageBoxAnswer question, failure;
    AnswerNextMessageBox(QMessageBox::Yes, &question);
    AnswerNextMessageBox(QMessageBox::Ok, &failure);
    QVERIFY(!fixture.Close());

    QCOMPARE(failure.shown, 1);
    QVERIFY(failure.text.contains(QDir::toNativeSeparators(fixture.PathOf("kvr.dat"))));
    QVERIFY(failure.text.contains("保存できませんでした"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.List1->ListCount(), 1);
    QVERIFY(form.Modified());

    // With the folder gone, closing again saves the draw.
    QVERIFY(QDir(fixture.Folder()).rmdir("kvr.dat"));
    AnswerNextMessageBox(QMessageBox::Yes);
    QVERIFY(fixture.Close());
    QCOMPARE(fixture.Read("kvr.dat"), QByteArray("01 02 03 04 05 06\r\n"));
}

void Form1LayoutTest::failedSettingsSaveIsReportedAndTheCloseGoesOn()
{
    FormFixture fixture;
    Form1& form = fixture.Start();
    QVERIFY(QDir(fixture.Folder()).mkdir("kvr.ini"));
    MessageBoxAnswer failure;
    AnswerNextMessageBox(QMessageBox::Ok, &failure);
    QVERIFY(fixture.Close());
    QCOMPARE(failure.shown, 1);
    QVERIFY(failure.text.contains(QDir::toNativeSeparators(fixture.PathOf("kvr.ini"))));
    QVERIFY(!form.isVisible());
}

void Form1LayoutTest::unreadableSettingsAreToldAsSuchAndTheDefaultsStand()
{
#ifdef Q_OS_LINUX
    FormFixture fixture;
    QVERIFY(QFile::link("/proc/self/mem", fixture.PathOf("kvr.ini"))); // unreadable even for root
    MessageBoxAnswer failure;
    AnswerNextMessageBox(QMessageBox::Ok, &failure);
    Form1& form = fixture.Start();
    QVERIFY(fixture.Started());
    QCOMPARE(failure.shown, 1);
    QVERIFY(failure.text.contains("読み込めませんでした"));
    QVERIFY(failure.text.contains(QDir::toNativeSeparators(fixture.PathOf("kvr.ini"))));
    QVERIFY(!failure.text.contains("バージョン"));
    QCOMPARE(form.Text2->Text(), QStringLiteral("15"));
#else
    QSKIP("needs a file that even its owner cannot read");
#endif
}

void Form1LayoutTest::unreadableHistoryEndsBeforeAnythingIsWritten()
{
#ifdef Q_OS_LINUX
    // Reading this file fails even for root.
    FormFixture fixture;
    QVERIFY(QFile::link("/proc/self/mem", fixture.PathOf("kvr.dat")));
    MessageBoxAnswer failure;
    AnswerNextMessageBox(QMessageBox::Ok, &failure);
    fixture.Start();
    QVERIFY(!fixture.Started());
    QCOMPARE(failure.shown, 1);
    QVERIFY(failure.text.contains("読み込めませんでした"));
    QVERIFY(!fixture.Form().isVisible());
    QCOMPARE(QDir(fixture.Folder()).entryList(QDir::Files | QDir::System).size(), 1);
#else
    QSKIP("needs /proc/self/mem, a file that not even an administrator can read; Linux only");
#endif
}

void Form1LayoutTest::pictureOfAHundredDraws()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    QCOMPARE(form.LabSta->Caption(), QStringLiteral(" 100件中、最新 15件を集計"));

    const QImage picture = form.grab().toImage();
    QCOMPARE(picture.size(), QSize(716, 418));
    // Beside the test program, in the build folder: never into the source tree.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("form1_100_draws.png");
    QVERIFY(picture.save(path));
    // The panel is white where nothing stands, the status line dark grey.
    QCOMPARE(picture.pixelColor(700, 400).name(), QStringLiteral("#ffffff"));
    QCOMPARE(picture.pixelColor(600, 100).name(), QStringLiteral("#404040"));
    qInfo("window picture: %s", qPrintable(path));
}

void Form1LayoutTest::captionsFitTheirBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption"); // null: as the window shows it after start-up

    QTest::newRow("Lab1")                << "Lab1"     << QString();
    QTest::newRow("LabAbout")            << "LabAbout" << QString();
    QTest::newRow("LabLogo")             << "LabLogo"  << QString();
    QTest::newRow("LabSta, no data")     << "LabSta"   << QString();
    QTest::newRow("LabSta, the longest") << "LabSta"   << " 9999件中、最新 9999件を集計";
    QTest::newRow("LabNo, all 43")       << "LabNo"    << QString();
    QTest::newRow("LabTotal, two digits") << "LabTotal" << "99";
}

void Form1LayoutTest::captionsFitTheirBoxes()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);

    FormFixture fixture;
    Form1& form = fixture.Start();
    std::vector<toolkit::Label*> labels;
    if (name == "Lab1") labels = {form.Lab1};
    if (name == "LabAbout") labels = {form.LabAbout};
    if (name == "LabLogo") labels = {form.LabLogo};
    if (name == "LabSta") labels = {form.LabSta};
    for (int k = 0; k < 43; ++k) {
        if (name == "LabNo") labels.push_back(&form.LabNo[k]);
        if (name == "LabTotal") labels.push_back(&form.LabTotal[k]);
    }
    for (toolkit::Label* label : labels) {
        if (!caption.isNull())
            label->SetCaption(caption);
        VerifyCaptionFits(*label);
        if (QTest::currentTestFailed())
            return;
    }
}

// The windowed controls' texts: two digits in a number box, four in the
// count box left of its spinner, the button's caption, the widest record in
// the list beside its scroll bar.
void Form1LayoutTest::digitsAndButtonTextFitTheirBoxes()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(6)); // the list's scroll bar shows
    Form1& form = fixture.Start();

    struct Opened : QLineEdit {
        using QLineEdit::initStyleOption;
    };
    // Where the box draws text: its contents less the text margins and the
    // two pixels a line edit keeps free at either side.
    const auto verifyShownWhole = [](QLineEdit* box) {
        QStyleOptionFrame option;
        (box->*&Opened::initStyleOption)(&option);
        const QRect area = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins())
                               .adjusted(2, 0, -2, 0);
        const int width = QFontMetrics(box->font()).horizontalAdvance(box->text());
        QVERIFY2(width <= area.width(), qPrintable(QStringLiteral("%1: %2 pixels in %3").arg(box->text()).arg(width).arg(area.width())));
        box->end(false);
        QVERIFY2(box->cursorPositionAt(QPoint(1, box->height() / 2)) == 0, qPrintable(box->text() + " scrolls"));
    };
    form.Text1[5]->SetText(QStringLiteral("38"));
    verifyShownWhole(form.Text1[5]->Widget());
    form.Text2->SetText(QStringLiteral("9999"));
    verifyShownWhole(form.Text2->Widget());

    QPushButton* button = form.Com1->Widget();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= contents.width());

    QListView* list = form.List1->Widget();
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("10000 05 09 17 23 38 41")) + 2
            <= list->viewport()->width());
}

// Counts of three and four digits are drawn narrower, each inside its own
// column with room to its neighbours; counts that fit keep the label's own
// font, so a tally whose counts all fit paints what it always painted.
void Form1LayoutTest::wideCountsStayInTheirColumns()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(9999));
    Form1& form = fixture.Start();
    const QFont own = form.LabTotal[0].Font();
    const auto picture = [&form] { return form.grab().toImage(); };
    const QImage fitting = picture();

    for (const QString& n : {QStringLiteral("9999"), QStringLiteral("700")}) {
        form.Text2->SetText(n);
        int wide = 0;
        for (int k = 0; k < 43; ++k) {
            const toolkit::Label& label = form.LabTotal[k];
            const QString what = QStringLiteral("N = %1, count %2 of %3").arg(n, label.Caption()).arg(k + 1);
            if (label.Caption().size() <= 2) { // 12 pixels in the 16-pixel column
                QVERIFY2(label.Font() == own, qPrintable(what));
                continue;
            }
            ++wide;
            QVERIFY2(label.Font().pixelSize() >= 10, qPrintable(what)); // still readable
            const QRect box = label.Rect();
            const QRect canvas = box.adjusted(-40, -40, 40, 40);
            const QRect inked = InkBounds(CaptionInk(label, box, canvas)).translated(canvas.topLeft());
            const int columnLeft = 22 - chart::kPitch / 2 + chart::kPitch * k; // count labels centre on 22 + 16k
            QVERIFY2(inked.left() > columnLeft && inked.right() < columnLeft + chart::kPitch - 1,
                     qPrintable(what + QStringLiteral(": ink at x %1 to %2").arg(inked.left()).arg(inked.right())));
        }
        QVERIFY2(wide > 0, qPrintable(n));
    }

    form.Text2->SetText(QStringLiteral("15"));
    QCOMPARE(picture(), fitting);
}

void Form1LayoutTest::repaintedWindowMatchesAWholePaint_data()
{
    QTest::addColumn<QString>("tallyCount");
    QTest::newRow("the latest 15: a few columns change") << "15";
    QTest::newRow("the whole history: the scale changes") << "9999";
}

// A new draw repaints only what changed; what the screen then shows must be
// what a paint of the whole window gives.
void Form1LayoutTest::repaintedWindowMatchesAWholePaint()
{
    QFETCH(QString, tallyCount);
    FormFixture fixture;
    fixture.Write("kvr.dat", HistoryBytes(100));
    Form1& form = fixture.Start();
    form.Text2->SetText(tallyCount);
    const auto onScreen = [&form] {
        return form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto wholePaint = [&form] { return form.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QTRY_VERIFY(onScreen() == wholePaint());

    const char* const six[] = {"03", "11", "19", "27", "35", "43"};
    for (int i = 0; i < 6; ++i)
        form.Text1[i]->SetText(QString::fromLatin1(six[i]));
    QVERIFY(form.Com1->Enabled());
    const QImage before = onScreen();
    QTest::keyClick(form.Text1[5]->Widget(), Qt::Key_Return);
    QTRY_VERIFY(form.LabSta->Caption().startsWith(QStringLiteral(" 101件中")));
    QTRY_VERIFY(onScreen() != before);
    QTRY_VERIFY(onScreen() == wholePaint());
}

KIVORA_FORM_TEST_MAIN(Form1LayoutTest)
#include "form1_layout_test.moc"
