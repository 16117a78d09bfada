// The help window that F1 opens: the page agrees with the README's keys and
// files, one window at a time, Esc closes it, and it has a Japanese name.

#include "form_fixture.h"

#include <QRegularExpression>
#include <QTextBrowser>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The `quoted` texts of the README's section headed `heading`, up to the next heading.
QStringList ReadmeQuoted(const QString& heading)
{
    QFile file(QStringLiteral(KIVORA_README));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("\n### ") + heading + QLatin1Char('\n'));
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n#"), start + 1);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    QStringList quoted;
    const QRegularExpression backticks(QStringLiteral("`([^`]+)`"));
    for (const QRegularExpressionMatch& match : backticks.globalMatch(section))
        quoted << match.captured(1);
    quoted.removeDuplicates();
    return quoted;
}

QTextBrowser* PageOf(QWidget* help)
{
    return help ? help->findChild<QTextBrowser*>() : nullptr;
}

// F1 pressed in a child of the window, as a user presses it.
void PressF1(Form1& form, QWidget* where)
{
    QTest::keyClick(where, Qt::Key_F1);
    QVERIFY(QTest::qWaitFor([&] { return form.HelpWindow() && form.HelpWindow()->isVisible(); }, 2000));
}

} // namespace

class Form1HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void pageAgreesWithTheReadme();
    void oneWindowThatEscCloses();
};

void Form1HelpWindowTest::pageAgreesWithTheReadme()
{
#ifdef Q_OS_WIN
    if (!QFile::exists(QStringLiteral(KIVORA_README)))
        QSKIP("the source folder is not reachable from this system");
#endif
    FormFixture fixture;
    Form1& form = fixture.Start();
    QVERIFY(!form.HelpWindow());
    PressF1(form, form.Text1[0]->Widget());
    QTextBrowser* page = PageOf(form.HelpWindow());
    QVERIFY(page);
    const QString shown = page->toPlainText();

    // Every key and every name of the README's keys table is in the help...
    const QStringList keys = ReadmeQuoted(QStringLiteral("キー操作"));
    QVERIFY2(keys.contains(QStringLiteral("F1")) && keys.contains(QStringLiteral("Ctrl+Z")),
             qPrintable(keys.join(' ')));
    for (const QString& key : keys)
        QVERIFY2(shown.contains(key), qPrintable(QStringLiteral("the help lacks the README's key %1").arg(key)));
    // ...and every key the help names is one of the window's, as that table lists them.
    QFile html(QStringLiteral(":/help/help_ja.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QRegularExpression kbd(QStringLiteral("<kbd>([^<]+)</kbd>"));
    int named = 0;
    for (const QRegularExpressionMatch& match : kbd.globalMatch(QString::fromUtf8(html.readAll()))) {
        ++named;
        QVERIFY2(keys.contains(match.captured(1)),
                 qPrintable(QStringLiteral("the help names a key the window has not: %1").arg(match.captured(1))));
    }
    QVERIFY(named > 10);

    // Where the files are, as the README says.
    const QStringList files = ReadmeQuoted(QStringLiteral("ファイルの置き場所"));
    QVERIFY(files.contains(QStringLiteral("%APPDATA%\\Kivora")));
    for (const QString& name : files)
        QVERIFY2(shown.contains(name), qPrintable(QStringLiteral("the help lacks %1").arg(name)));
    // The additions, the statistics and what they mean.
    for (const char* text :
         {"ツールチップ", "Ctrl+V", "ドロップ", "履歴を CSV で保存(&E)...", "抽選結果の訂正", "印刷(&P)...", "PDF",
          "統計", "6N/43", "組み合わせ", "奇数", "合計", "カイ二乗検定", "p 値", "次の回に出る確率は同じ"})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
}

void Form1HelpWindowTest::oneWindowThatEscCloses()
{
    FormFixture fixture;
    fixture.Write("kvr.dat", kThreeDraws);
    Form1& form = fixture.Start();
    form.List1->SetFocus();
    PressF1(form, form.List1->Widget());
    QPointer<QWidget> help = form.HelpWindow();
    QCOMPARE(help->accessibleName(), QStringLiteral("ヘルプ"));
    QCOMPARE(help->windowTitle(), QStringLiteral("Kivora のヘルプ"));
    QCOMPARE(PageOf(help)->accessibleName(), QStringLiteral("ヘルプの本文"));

    // F1 again, from another control: the same window, no second one.
    form.activateWindow();
    PressF1(form, form.Text2->Widget());
    QCOMPARE(form.HelpWindow(), help.data());
    int helpWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        helpWindows += widget->objectName() == QLatin1String("HelpWindow") && widget->isVisible();
    QCOMPARE(helpWindows, 1);
    // The list's own keys still work beside it: nothing of the history changed.
    QCOMPARE(form.List1->ListCount(), 3);
    QVERIFY(!form.Modified());

    QTest::keyClick(PageOf(help), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return help.isNull(); }, 2000)); // closed and gone
    QVERIFY(!form.HelpWindow());
    form.activateWindow(); // as the window manager hands the focus back
    QVERIFY(QTest::qWaitForWindowActive(&form));
    PressF1(form, form.Text1[0]->Widget()); // and F1 opens it again
    QVERIFY(form.HelpWindow() != nullptr);
}

KIVORA_FORM_TEST_MAIN(Form1HelpWindowTest)
#include "form1_help_window_test.moc"
