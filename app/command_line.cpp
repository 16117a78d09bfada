#include "app/command_line.h"

#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kivora {

namespace {

struct Options {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("このヘルプを表示します。")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("バージョン情報を表示します。")};
    QCommandLineOption dataDir{
        QStringLiteral("data-dir"),
        QStringLiteral("設定ファイル kvr.ini とデータファイル kvr.dat を置くフォルダー（なければ作成します）。"),
        QStringLiteral("フォルダー")};
    QCommandLineOption quitWhenReady{QStringLiteral("quit-when-ready"), QStringLiteral("ベンチマーク用")};

    Options()
    {
        parser.setApplicationDescription(
            QStringLiteral("1〜43 から六つの数字を選ぶ抽選の結果を記録し、最新 N 回の出現回数をグラフに表示します。"));
        quitWhenReady.setFlags(QCommandLineOption::HiddenFromHelp); // a measuring aid, not a feature
        parser.addOptions({help, version, dataDir, quitWhenReady});
    }
};

} // namespace

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kivora"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
}

void AnswerHelpOrVersion(int argc, char** argv)
{
    // Nearly every start asks for neither, and is told so without an
    // application object, which would set up much of what QApplication then
    // sets up again.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Options options;
    (void)options.parser.parse(arguments); // errors are told later, once
    if (!options.parser.isSet(options.help) && !options.parser.isSet(options.version))
        return;

    QCoreApplication app(argc, argv); // the program's name in the usage line
    SetApplicationNames();
    QTranslator qtbase; // the parser's own words ("使い方", "オプション"), read as the help is written
    if (qtbase.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtbase);
    if (options.parser.isSet(options.help))
        options.parser.showHelp(0);
    options.parser.showVersion();
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    Options options;
    options.parser.process(arguments);
    return {options.parser.value(options.dataDir), options.parser.isSet(options.quitWhenReady)};
}

} // namespace kivora
