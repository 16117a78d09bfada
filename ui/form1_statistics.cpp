// The statistics window 統計, opened from the chart menu or with Ctrl+T; one
// at a time, counted again with the chart (RefreshGraph).

#include "ui/form1.h"
#include "ui/statistics_window.h"

#include <QShortcut>

namespace kivora {

void Form1::ConnectStatistics()
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(shortcut, &QShortcut::activated, this, [this] { ShowStatistics(); });
}

void Form1::RecountStatistics()
{
    if (statistics_)
        statistics_->Recount();
}

void Form1::ShowStatistics()
{
    if (!statistics_) {
        // The window's N, as typed: the statistics keep it while draws are added.
        const std::int32_t n = TallyCountOf(Text2->Text().toStdString(), 9999);
        statistics_ = new StatisticsWindow(
            this, [this] { return std::span<const DrawNumbers>(draws_); }, n, app_.title);
    }
    statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
}

} // namespace kivora
