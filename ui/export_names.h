#pragma once
// The folder and the name a save dialog of the chart panel's menu proposes.

#include <QStandardPaths>
#include <QString>

namespace kivora {

// The user's pictures or documents folder; the home folder where the
// desktop has none (a dialog would otherwise open in the working folder).
QString ExportFolder(QStandardPaths::StandardLocation location);

// "kivora-chart-2026-12-25.png": a save made every week keeps the earlier ones.
QString DatedFileName(const QString& stem, const QString& suffix);

} // namespace kivora
