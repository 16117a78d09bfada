#pragma once
// The statistics window 統計: the latest N draws number by number, pairs,
// odd/even and sums, a test of the counts against chance, and the user's
// own six numbers against the whole history. A window of its own, opened
// from the chart menu; the main window is unchanged by it.

#include "core/history.h"
#include "core/statistics.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <span>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStandardItemModel;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;

namespace kivora {

// "この程度の偏りは偶然でもよく起こります (p = 0.43)。" and the rest of the
// plain sentence under the test's figures; for n == 0, that nothing was counted.
QString ChanceVerdict(const Statistics& stats);

class StatisticsWindow : public QDialog {
public:
    using Draws = std::function<std::span<const DrawNumbers>()>;
    StatisticsWindow(QWidget* parent, Draws draws, int count, const QString& title);

    // The history changed: everything is counted again.
    void Recount();
    void SetCount(int count);
    // The number table as shown (sorted as the user sorted it), header first.
    QList<QStringList> TableRows() const;
    bool SaveCsv(const QString& path, QString* reason) const;
    // The number table with the counted range and the test's sentence, as printed.
    QString TableHtml() const;

private:
    void FillNumbers();
    void FillPairs();
    void FillShapes();
    void MatchNumbers();
    void CopyTable() const;
    void AskAndSaveCsv();
    void PrintTable();

    Draws draws_;
    Statistics stats_;
    QSpinBox* count_;
    QLabel* summary_;
    QLabel* verdict_;
    QStandardItemModel* numbers_;
    QSortFilterProxyModel* sorted_;
    QTableView* table_;
    QTableWidget* mostPairs_;
    QTableWidget* leastPairs_;
    QLabel* pairNote_;
    QTableWidget* odd_;
    QTableWidget* sums_;
    QLineEdit* ticket_;
    QPlainTextEdit* matches_;
};

} // namespace kivora
