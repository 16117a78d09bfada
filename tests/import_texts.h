#pragma once
// The draw import's results as texts to compare, and a history as the
// window keeps it, for the tests of the import and of its decoding.

#include "core/draw_import.h"
#include "core/history.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kivora::testing {

// Each draw as its record body, "05 09 17 23 38 41".
inline QStringList Bodies(const std::vector<DrawNumbers>& draws)
{
    QStringList bodies;
    for (const DrawNumbers& draw : draws)
        bodies << QString::fromStdString(DrawBodyText(draw));
    return bodies;
}

// "line: reason" for each refused line.
inline QStringList Refusals(const std::vector<RefusedLine>& refused)
{
    QStringList texts;
    for (const RefusedLine& line : refused)
        texts << QStringLiteral("%1: %2").arg(line.line).arg(QString::fromStdU16String(line.reason));
    return texts;
}

// A history as the window keeps it for the tally: a body it cannot count gives zeros.
inline std::vector<DrawNumbers> HistoryOf(const QStringList& bodies)
{
    std::vector<DrawNumbers> draws;
    for (const QString& body : bodies)
        draws.push_back(TallyNumbersOf(body.toStdString()));
    return draws;
}

} // namespace kivora::testing
