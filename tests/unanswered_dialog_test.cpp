// A window test that meets a message box or dialog it did not answer fails
// at once, naming the box and its text, instead of waiting for a click
// until CTest gives up. It runs unanswered_dialog_child, one case at a time.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class UnansweredDialogTest : public QObject {
    Q_OBJECT

private slots:
    void failsAtOnceWithTheText_data();
    void failsAtOnceWithTheText();
};

void UnansweredDialogTest::failsAtOnceWithTheText_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("said");

    QTest::newRow("message box at the start")
        << "messageBoxAtTheStart" << false
        << QStringLiteral("FAIL!  : UnansweredDialogChild::messageBoxAtTheStart() a message box that no test "
                          "answered came up: \"Kivora\" 設定ファイルのバージョンが違います。");
    QTest::newRow("save dialog") << "saveDialog" << false
                                 << QStringLiteral("FAIL!  : UnansweredDialogChild::saveDialog() a save dialog that no "
                                                   "test answered came up: \"グラフを画像として保存\"");
    QTest::newRow("dialog") << "dialog" << false
                            << QStringLiteral("FAIL!  : UnansweredDialogChild::dialog() a dialog that no test "
                                              "answered came up: \"抽選結果の訂正\" 訂正する抽選結果");
    // An answered box is no failure.
    QTest::newRow("answered") << "answeredMessageBox" << true
                              << QStringLiteral("PASS   : UnansweredDialogChild::answeredMessageBox()");
}

void UnansweredDialogTest::failsAtOnceWithTheText()
{
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QString, said);

    // The child's log goes to a file: a Windows test program without a
    // console has no standard output to read.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("child.txt"));
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(KIVORA_CHILD),
                {function, QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-o"),
                 log + QStringLiteral(",txt")});
    // Shown, the box would wait for ever; a start takes well under a second.
    const bool ended = child.waitForFinished(15000);
    if (!ended)
        child.kill();
    QFile file(log);
    const QString output = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    QVERIFY2(ended, qPrintable(QStringLiteral("still waiting after %1 ms:\n%2").arg(clock.elapsed()).arg(output)));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(output.contains(said), qPrintable(output));
    QCOMPARE(child.exitCode(), passes ? 0 : 1); // QtTest's count of failed functions
    // One failure, the box's: the function went on to its end after it.
    QCOMPARE(output.count(QStringLiteral("FAIL!")), passes ? 0 : 1);
}

QTEST_GUILESS_MAIN(UnansweredDialogTest)
#include "unanswered_dialog_test.moc"
