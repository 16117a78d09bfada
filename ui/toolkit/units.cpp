#include "ui/toolkit/units.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

namespace kivora::toolkit {

QColor ColorOf(std::uint32_t value)
{
    if (value & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFF) {
        case 5: return palette.color(QPalette::Base); // window background
        case 8: return palette.color(QPalette::Text); // window text
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button); // button face
        case 18: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

namespace {

// Stand-ins for controls that show only digits, where the face's digits are
// narrower than its stand-in's (UseJapanese names them).
QHash<QString, QStringList>& DigitStandIns()
{
    static QHash<QString, QStringList> standIns;
    return standIns;
}

// The layout's face where it is installed, else its first installed stand-in
// (UseJapanese names them), decided once a face: a font that asks for a
// missing face sends every load through the system's whole fallback search.
QString InstalledFamily(const QString& family, bool digitsOnly)
{
    static QHash<QString, QString> chosen[2];
    QHash<QString, QString>& known = chosen[digitsOnly ? 1 : 0];
    const auto found = known.constFind(family);
    if (found != known.constEnd())
        return *found;
    const QStringList installed = QFontDatabase::families();
    const auto spelled = [&installed](const QString& face) {
        const auto at = std::find_if(installed.begin(), installed.end(), [&face](const QString& name) {
            return name.compare(face, Qt::CaseInsensitive) == 0;
        });
        return at == installed.end() ? QString() : *at;
    };
    QString use = spelled(family);
    const QStringList standIns = digitsOnly ? DigitStandIns().value(family) + QFont::substitutes(family)
                                            : QFont::substitutes(family);
    for (auto standIn = standIns.begin(); use.isEmpty() && standIn != standIns.end(); ++standIn)
        use = spelled(*standIn);
    if (use.isEmpty())
        use = family; // nothing installed: the system's own fallback decides
    known.insert(family, use);
    return use;
}

QFont FontOf(const QString& installedFamily, double points, bool bold, bool italic)
{
    QFont font(installedFamily);
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

QFont MakeFont(const QString& family, double points, bool bold, bool italic)
{
    return FontOf(InstalledFamily(family, false), points, bold, italic);
}

QFont MakeDigitsFont(const QString& family, double points, bool bold)
{
    return FontOf(InstalledFamily(family, true), points, bold, false);
}

void UseJapanese()
{
    // MS UI Gothic is proportional, ＭＳ ゴシック and ＭＳ 明朝 are fixed-pitch.
    // MS UI Gothic's digits are half-width all the same, and the number boxes,
    // the count box and the chart's columns are sized for them: IPAPGothic's
    // digits are wider, IPAGothic's (the same design) are half-width.
    QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
    DigitStandIns().insert(QStringLiteral("MS UI Gothic"), {QStringLiteral("IPAGothic")});
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    static QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtbase);
}

} // namespace kivora::toolkit
