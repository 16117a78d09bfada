/*
 * Shows how often numbers, pairs, odd/even splits and sums came up in the latest draws, and
 * compares a typed ticket with the whole history. Recount is the centre: it fetches the draws
 * through draws_, stores the result in stats_, and the Fill methods then rebuild their tables from
 * stats_ alone. Copying, saving as CSV and printing do not count again; they read the number table
 * back through its sorting proxy, so they carry what the table shows. The ticket page works apart
 * from stats_ and asks draws_ itself.
 */
#include "ui/statistics_window.h"

#include "storage/file_io.h"
#include "storage/history_csv.h"
#include "ui/print_document.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/window.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kivora {

namespace {

constexpr int kSortRole = Qt::UserRole; // the column's numeric value, which the table sorts by
// A p-value of exactly 0.05 still counts as usual, since ChanceVerdict compares with >=.
constexpr double kUnusual = 0.05;
// Width of one row of the sums table, both ends included: 21 to 40 is one bin.
constexpr int kSumBin = 20;
// Cap on the record numbers listed for one match count; the remainder is given as a number.
constexpr int kRecordsListed = 30;

QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A cell that shows `text` and sorts by `value`.
QStandardItem* Cell(const QString& text, double value)
{
    auto* item = new QStandardItem(text);
    // Kept as a number because texts would sort "10" before "9". The value is also unrounded, so
    // two cells that show the same text can still have a definite order.
    item->setData(value, kSortRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// Sets up columns and behaviour but no rows; the Fill methods size the table before or while they
// call SetRow.
void SetReadOnlyTable(QTableWidget* table, const QStringList& header, const QString& name)
{
    table->setColumnCount(int(header.size()));
    table->setHorizontalHeaderLabels(header);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setAccessibleName(name);
}

// The row must already exist in the table. setItem hands the new item to the table, which deletes
// the one it replaces, so refilling a row needs no clearing first.
void SetRow(QTableWidget* table, int row, const QStringList& texts)
{
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
}

QString TwoDigits(int number)
{
    // Width 2, base 10, filled with zeros: 5 gives "05" and 43 stays "43".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ChanceVerdict(const Statistics& stats)
{
    // With no draws there is no p-value to judge, so this case has to leave before the fields
    // below are read.
    if (stats.n == 0)
        return QStringLiteral("集計する抽選がありません。集計回数を 1 以上にしてください。");
    // Two decimals would turn a small p into "0.00", so below 0.01 two significant digits are
    // shown instead: 0.25 stays "0.25" and 0.0042 gives "0.0042". The sentence below is chosen by
    // the unrounded value, not by this text.
    const QString p = stats.pValue >= 0.01 ? Fixed(stats.pValue, 2) : QString::number(stats.pValue, 'g', 2);
    QString text = stats.pValue >= kUnusual
        ? QStringLiteral("この程度の偏りは偶然でもよく起こります (p = %1)。").arg(p)
        : QStringLiteral("この偏りは偶然ではあまり起こらない大きさです (p = %1)。").arg(p);
    // Below five expected per number the test is only a rough guide.
    if (stats.numbers[0].expected < 5.0)
        text += QStringLiteral("集計した回数が少ないので、目安です。");
    text += QStringLiteral("\nどの数字も毎回同じ確率 (6/43) で選ばれます。過去の結果は次の抽選の確率を変えません。");
    return text;
}

// Builds the pages first and counts last, because Recount writes into widgets from all of them.
// The draws come as a callable rather than a list, so a later Recount or match sees whatever
// history it returns then.
StatisticsWindow::StatisticsWindow(QWidget* parent, Draws draws, int count, const QString& title)
    : QDialog(parent), draws_(std::move(draws))
{
    setWindowTitle(QStringLiteral("統計 - %1").arg(title));
    setObjectName(QStringLiteral("Statistics"));
    setAccessibleName(QStringLiteral("統計"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Closing deletes the dialog, so it must be created with new, and a pointer kept elsewhere is
    // dangling afterwards unless it tracks the object.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QHBoxLayout;
    auto* countLabel = new QLabel(QStringLiteral("集計回数(&N):"));
    count_ = new QSpinBox;
    count_->setObjectName(QStringLiteral("Count"));
    // The range has to come before the value: a new spin box stops at 99, and setValue would cut a
    // count of 500 down to that.
    count_->setRange(0, 9999);
    count_->setValue(count);
    count_->setAccessibleName(QStringLiteral("集計回数"));
    count_->setAccessibleDescription(QStringLiteral("最新の何回分を集計するか"));
    // The buddy makes the label's Alt+N shortcut move the focus to the spin box.
    countLabel->setBuddy(count_);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("Summary"));
    top->addWidget(countLabel);
    top->addWidget(count_);
    top->addWidget(summary_, 1);

    verdict_ = new QLabel;
    verdict_->setObjectName(QStringLiteral("Verdict"));
    verdict_->setWordWrap(true);
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verdict_->setAccessibleName(QStringLiteral("偶然との比較"));
    auto* chance = new QGroupBox(QStringLiteral("偶然との比較 (カイ二乗検定)"));
    (new QVBoxLayout(chance))->addWidget(verdict_);

    // Numbers.
    numbers_ = new QStandardItemModel(this);
    numbers_->setHorizontalHeaderLabels({QStringLiteral("数字"), QStringLiteral("回数"), QStringLiteral("割合 (%)"),
                                         QStringLiteral("期待値"), QStringLiteral("差"),
                                         QStringLiteral("最後の出現から"), QStringLiteral("最長の間隔"),
                                         QStringLiteral("平均の間隔"), QStringLiteral("傾向")});
    // The proxy orders the rows without moving them in numbers_. Both models have the dialog as
    // parent, as the view does not take ownership of the model it is given.
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(numbers_);
    // Without this role the proxy would compare the displayed texts instead of the values Cell
    // stores.
    sorted_->setSortRole(kSortRole);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("Numbers"));
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // The first order is by number, ascending. A click on a header replaces it, and FillNumbers
    // carries that choice over a recount.
    table_->sortByColumn(0, Qt::AscendingOrder);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setAccessibleName(QStringLiteral("数字別の集計"));
    table_->setAccessibleDescription(
        QStringLiteral("見出しをクリックするとその列で並べ替えます。間隔は全履歴での抽選の回数です"));
    auto* copy = new QPushButton(QStringLiteral("表をコピー(&C)"));
    copy->setObjectName(QStringLiteral("Copy"));
    copy->setAccessibleName(QStringLiteral("表をコピー"));
    copy->setAccessibleDescription(QStringLiteral("表計算ソフトに貼り付けられる形でクリップボードへ"));
    // Passing this as the context object ties the connection to the dialog's lifetime, so the
    // lambda is not run once the dialog is gone.
    connect(copy, &QPushButton::clicked, this, [this] { CopyTable(); });
    auto* save = new QPushButton(QStringLiteral("CSV で保存(&S)..."));
    save->setObjectName(QStringLiteral("SaveCsv"));
    save->setAccessibleName(QStringLiteral("表を CSV で保存"));
    connect(save, &QPushButton::clicked, this, [this] { AskAndSaveCsv(); });
    auto* print = new QPushButton(QStringLiteral("印刷(&P)..."));
    print->setObjectName(QStringLiteral("Print"));
    print->setAccessibleName(QStringLiteral("表を印刷"));
    connect(print, &QPushButton::clicked, this, [this] { PrintTable(); });
    auto* legend = new QLabel(QStringLiteral("傾向: 熱 = 期待値より標準偏差 1 つ分以上多い、冷 = 1 つ分以上少ない"));
    legend->setWordWrap(true);
    auto* numbersPage = new QWidget;
    auto* numbersLayout = new QVBoxLayout(numbersPage);
    numbersLayout->addWidget(table_, 1);
    numbersLayout->addWidget(legend);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    buttons->addWidget(print);
    numbersLayout->addLayout(buttons);

    // Pairs.
    mostPairs_ = new QTableWidget;
    mostPairs_->setObjectName(QStringLiteral("MostPairs"));
    SetReadOnlyTable(mostPairs_, {QStringLiteral("組"), QStringLiteral("回数")}, QStringLiteral("多い組み合わせ"));
    leastPairs_ = new QTableWidget;
    leastPairs_->setObjectName(QStringLiteral("LeastPairs"));
    SetReadOnlyTable(leastPairs_, {QStringLiteral("組"), QStringLiteral("回数")}, QStringLiteral("少ない組み合わせ"));
    // Left empty here; FillPairs writes the text, since it quotes an expected count that depends
    // on the draws counted.
    pairNote_ = new QLabel;
    pairNote_->setWordWrap(true);
    auto* pairsPage = new QWidget;
    auto* pairsLayout = new QGridLayout(pairsPage);
    pairsLayout->addWidget(new QLabel(QStringLiteral("多い組み合わせ (上位 20)")), 0, 0);
    pairsLayout->addWidget(new QLabel(QStringLiteral("少ない組み合わせ (下位 20)")), 0, 1);
    pairsLayout->addWidget(mostPairs_, 1, 0);
    pairsLayout->addWidget(leastPairs_, 1, 1);
    // Spans both columns, under the two tables.
    pairsLayout->addWidget(pairNote_, 2, 0, 1, 2);

    // Odd/even and sums.
    odd_ = new QTableWidget;
    odd_->setObjectName(QStringLiteral("OddEven"));
    SetReadOnlyTable(odd_,
                     {QStringLiteral("奇数:偶数"), QStringLiteral("回数"), QStringLiteral("割合 (%)"),
                      QStringLiteral("偶然での割合 (%)")},
                     QStringLiteral("奇数と偶数の数"));
    sums_ = new QTableWidget;
    sums_->setObjectName(QStringLiteral("Sums"));
    SetReadOnlyTable(sums_, {QStringLiteral("6 つの数字の合計"), QStringLiteral("回数"), QStringLiteral("割合 (%)")},
                     QStringLiteral("6 つの数字の合計"));
    auto* shapesPage = new QWidget;
    auto* shapesLayout = new QHBoxLayout(shapesPage);
    shapesLayout->addWidget(odd_);
    shapesLayout->addWidget(sums_);

    // My numbers.
    ticket_ = new QLineEdit;
    ticket_->setObjectName(QStringLiteral("Ticket"));
    ticket_->setPlaceholderText(QStringLiteral("例: 05 09 17 23 38 41"));
    ticket_->setAccessibleName(QStringLiteral("自分の数字"));
    ticket_->setAccessibleDescription(QStringLiteral("1から43までの異なる6つの数字を空白かコンマで区切って入力"));
    auto* match = new QPushButton(QStringLiteral("履歴と照合(&M)"));
    match->setObjectName(QStringLiteral("Match"));
    match->setAccessibleName(QStringLiteral("履歴と照合"));
    connect(match, &QPushButton::clicked, this, [this] { MatchNumbers(); });
    // Return in the field and the button run the same check.
    connect(ticket_, &QLineEdit::returnPressed, this, [this] { MatchNumbers(); });
    matches_ = new QPlainTextEdit;
    matches_->setObjectName(QStringLiteral("Matches"));
    matches_->setReadOnly(true);
    matches_->setAccessibleName(QStringLiteral("照合の結果"));
    auto* ticketPage = new QWidget;
    auto* ticketLayout = new QVBoxLayout(ticketPage);
    auto* ticketRow = new QHBoxLayout;
    auto* ticketLabel = new QLabel(QStringLiteral("6 つの数字(&U):"));
    ticketLabel->setBuddy(ticket_);
    ticketRow->addWidget(ticketLabel);
    ticketRow->addWidget(ticket_, 1);
    ticketRow->addWidget(match);
    ticketLayout->addLayout(ticketRow);
    ticketLayout->addWidget(matches_, 1);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("Pages"));
    tabs->addTab(numbersPage, QStringLiteral("数字別"));
    tabs->addTab(pairsPage, QStringLiteral("組み合わせ"));
    tabs->addTab(shapesPage, QStringLiteral("奇数・偶数と合計"));
    tabs->addTab(ticketPage, QStringLiteral("自分の数字"));
    tabs->setAccessibleName(QStringLiteral("統計の種類"));

    auto* close = new QPushButton(QStringLiteral("閉じる"));
    close->setObjectName(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("閉じる"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chance);
    layout->addWidget(tabs, 1);
    layout->addLayout(bottom);
    resize(840, 640);

    // Connected only after the initial setValue and after the widgets exist, so no signal can
    // start a Recount on a half-built window. The explicit call that follows does the first count.
    connect(count_, &QSpinBox::valueChanged, this, [this] { Recount(); });
    Recount();
}

void StatisticsWindow::SetCount(int count)
{
    // Goes through the spin box so that its valueChanged signal starts the Recount. A value
    // outside 0 to 9999 is clamped, and setting the value already shown emits no signal and
    // recounts nothing.
    count_->setValue(count);
}

void StatisticsWindow::Recount()
{
    // The span is a view that owns nothing, so it is used within this call and not stored.
    const std::span<const DrawNumbers> draws = draws_();
    // Must come before the texts and the Fill methods, which read stats_.
    stats_ = StatisticsOf(draws, count_->value());
    // The second figure is capped by the history: asking for 50 with 30 records shows 30. The
    // third is the n that StatisticsOf reports, which is what percentages are taken of.
    summary_->setText(QStringLiteral("全 %1 件中、最新 %2 件の抽選 %3 回を集計")
                          .arg(draws.size())
                          .arg(std::min<qsizetype>(count_->value(), qsizetype(draws.size())))
                          .arg(stats_.n));
    // With n at 0 a chi-square value would mean nothing, so ChanceVerdict's request for a larger
    // count stands alone.
    verdict_->setText(stats_.n == 0 ? ChanceVerdict(stats_)
                                    : QStringLiteral("カイ二乗値 %1 (自由度 %2)\n%3")
                                          .arg(Fixed(stats_.chiSquare, 2))
                                          .arg(kChiSquareDegrees)
                                          .arg(ChanceVerdict(stats_)));
    FillNumbers();
    FillPairs();
    FillShapes();
    // An empty field is skipped, because MatchNumbers would answer it with the message for invalid
    // input. The match covers the full history whatever the count is, so its result changes when
    // draws_ returns something else, not when the spin box moves.
    if (!ticket_->text().trimmed().isEmpty())
        MatchNumbers();
}

void StatisticsWindow::FillNumbers()
{
    // Missing values sort after every real one.
    constexpr double kNone = std::numeric_limits<double>::max();
    // Removes the rows but keeps the header labels set in the constructor, which clear() would
    // drop as well.
    numbers_->setRowCount(0);
    for (const NumberStatistics& row : stats_.numbers) {
        const QString mark = row.mark > 0 ? QStringLiteral("熱") : row.mark < 0 ? QStringLiteral("冷") : QString();
        // The model takes ownership of the cells. A negative drawsSince, longestGap or meanGap
        // means there is no value: the cell shows a word or a dash and sorts by kNone, so it comes
        // last in ascending order and first in descending. Only a positive difference needs a sign
        // added, as a negative one brings its own.
        numbers_->appendRow({
            Cell(TwoDigits(row.number), row.number),
            Cell(QString::number(row.count), row.count),
            Cell(Fixed(row.share, 1), row.share),
            Cell(Fixed(row.expected, 2), row.expected),
            Cell((row.difference > 0 ? QStringLiteral("+") : QString()) + Fixed(row.difference, 2), row.difference),
            Cell(row.drawsSince < 0 ? QStringLiteral("未出現") : QString::number(row.drawsSince),
                 row.drawsSince < 0 ? kNone : row.drawsSince),
            Cell(row.longestGap < 0 ? QStringLiteral("-") : QString::number(row.longestGap),
                 row.longestGap < 0 ? kNone : row.longestGap),
            Cell(row.meanGap < 0 ? QStringLiteral("-") : Fixed(row.meanGap, 1), row.meanGap < 0 ? kNone : row.meanGap),
            Cell(mark, row.mark),
        });
    }
    // Passes back the column and order already in force, so refilling the table does not undo the
    // user's choice of sorting.
    sorted_->sort(sorted_->sortColumn(), sorted_->sortOrder());
}

void StatisticsWindow::FillPairs()
{
    const auto fill = [](QTableWidget* table, const std::vector<PairCount>& pairs) {
        // Sized before SetRow, which needs existing rows; a list shorter than the last one also
        // drops the surplus rows here.
        table->setRowCount(int(pairs.size()));
        for (int i = 0; i < int(pairs.size()); ++i) {
            const PairCount& pair = pairs[std::size_t(i)];
            SetRow(table, i,
                   {TwoDigits(pair.low) + QStringLiteral(" - ") + TwoDigits(pair.high), QString::number(pair.count)});
        }
    };
    fill(mostPairs_, stats_.mostPairs);
    fill(leastPairs_, stats_.leastPairs);
    // There are 43 * 42 / 2 = 903 pairs, and a given pair is in a draw with chance (6 * 5) / (43 *
    // 42) = 30/1806, so 100 draws would bring it about 1.66 times.
    pairNote_->setText(
        QStringLiteral("903 通りの組み合わせのどれも、偶然なら %1 回ほど出ます (1 回の抽選で 30/1806 の確率)。")
            .arg(Fixed(stats_.pairExpected, 2)));
}

void StatisticsWindow::FillShapes()
{
    // Yields 0 when nothing was counted instead of dividing by zero. Starting from 100.0 keeps the
    // arithmetic in floating point: 7 of 40 gives 17.5.
    const auto percent = [this](std::int32_t count) { return stats_.n > 0 ? 100.0 * count / stats_.n : 0.0; };
    // One row more than the numbers in a draw, because zero odd numbers is a case too: the rows
    // run from 0:6 to 6:0.
    odd_->setRowCount(kNumbersPerDraw + 1);
    for (int odd = 0; odd <= kNumbersPerDraw; ++odd) {
        const std::int32_t count = stats_.oddCounts[std::size_t(odd)];
        SetRow(odd_, odd,
               {QStringLiteral("%1:%2").arg(odd).arg(kNumbersPerDraw - odd), QString::number(count),
                Fixed(percent(count), 1), Fixed(100.0 * OddShareByChance(odd), 1)});
    }
    // The smallest sum is 1 + ... + 6 = 21, the largest 38 + ... + 43 = 243.
    constexpr int kLowest = 21, kHighest = 243;
    sums_->setRowCount(0);
    // Steps 21, 41, 61 and so on up to 241, which makes twelve bins. The last would reach 260 and
    // is cut at 243, so it holds three sums and is not comparable with the full ones.
    for (int from = kLowest; from <= kHighest; from += kSumBin) {
        const int to = std::min(from + kSumBin - 1, kHighest);
        std::int32_t count = 0;
        // The second condition keeps the index inside stats_.sums; sums beyond its end count as
        // zero.
        for (int sum = from; sum <= to && sum < int(stats_.sums.size()); ++sum)
            count += stats_.sums[std::size_t(sum)];
        // The row count before the insertion is the index of the new last row.
        const int row = sums_->rowCount();
        sums_->insertRow(row);
        SetRow(sums_, row,
               {QStringLiteral("%1〜%2").arg(from).arg(to), QString::number(count), Fixed(percent(count), 1)});
    }
}

void StatisticsWindow::MatchNumbers()
{
    // A run of separators counts as one and empty parts at the ends are dropped, so "5, 9、17"
    // gives three parts.
    const QStringList parts = ticket_->text().split(QRegularExpression(QStringLiteral("[\\s,、，]+")),
                                                    Qt::SkipEmptyParts);
    DrawNumbers ticket{};
    // Bit number - 1 is set once a number has been taken, so 5 uses bit 4.
    std::uint64_t seen = 0;
    // The number of parts is settled first, and the loop stops as soon as valid is false, so
    // parts[i] cannot run past the end.
    bool valid = parts.size() == kNumbersPerDraw;
    for (int i = 0; valid && i < kNumbersPerDraw; ++i) {
        bool ok = false;
        const int number = parts[i].toInt(&ok);
        // The order of the tests matters: the range check comes before the shift and holds it to 0
        // to 42, within the 64 bits. Parsing is decimal, so "05" and "5" are the same number, and
        // entering both fails on the second.
        valid = ok && number >= 1 && number <= kHighestNumber && !(seen >> (number - 1) & 1u);
        if (valid) {
            seen |= std::uint64_t{1} << (number - 1);
            // The numbers are stored in the order typed, not sorted.
            ticket[std::size_t(i)] = std::uint8_t(number);
        }
    }
    // The message replaces any earlier result, so an old match is not left standing beside a new
    // entry that failed.
    if (!valid) {
        matches_->setPlainText(QStringLiteral("1 から 43 までの異なる 6 つの数字を入力してください。"));
        return;
    }
    const TicketMatches found = MatchTicket(draws_(), ticket);
    QString text = QStringLiteral("全履歴 %1 件との照合:\n").arg(draws_().size());
    // Best matches come first. Records with two matches or fewer are not reported.
    for (int k = kNumbersPerDraw; k >= 3; --k) {
        const std::vector<std::int32_t>& records = found.records[std::size_t(k)];
        text += QStringLiteral("\n%1 個一致: %2 回").arg(k).arg(records.size());
        QStringList named;
        // Lists at most kRecordsListed records, padded to four digits, so record 12 reads 0012.
        // With 45 records, 30 are named and the line after adds the other 15 as a count.
        for (std::size_t i = 0; i < std::min<std::size_t>(records.size(), kRecordsListed); ++i)
            named << QStringLiteral("%1番").arg(records[i], 4, 10, QLatin1Char('0'));
        if (!named.isEmpty())
            text += QStringLiteral("\n  ") + named.join(QStringLiteral(", "));
        if (records.size() > kRecordsListed)
            text += QStringLiteral(" ほか %1 回").arg(records.size() - kRecordsListed);
    }
    matches_->setPlainText(text);
}

// Reads the proxy rather than numbers_, so the rows come in the order on screen. The cells are
// display texts, such as a difference with its plus sign, not the stored sort values. The header
// is the first row, which TableHtml relies on.
QList<QStringList> StatisticsWindow::TableRows() const
{
    QList<QStringList> rows;
    QStringList header;
    for (int column = 0; column < sorted_->columnCount(); ++column)
        header << sorted_->headerData(column, Qt::Horizontal).toString();
    rows << header;
    for (int row = 0; row < sorted_->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < sorted_->columnCount(); ++column)
            cells << sorted_->index(row, column).data().toString();
        rows << cells;
    }
    return rows;
}

void StatisticsWindow::CopyTable() const
{
    // Tab-separated, as spreadsheets paste cells.
    QString text;
    for (const QStringList& row : TableRows())
        text += row.join(QLatin1Char('\t')) + QStringLiteral("\n");
    QApplication::clipboard()->setText(text);
}

// Writes without asking or showing a message and reports through the result; AskAndSaveCsv adds
// the dialog around it.
bool StatisticsWindow::SaveCsv(const QString& path, QString* reason) const
{
    const storage::Result<> written = storage::WriteWholeFile(path, storage::FormatCsv(TableRows()));
    // The caller may pass null when the cause is of no interest.
    if (reason)
        *reason = written.reason;
    return written.Ok();
}

QString StatisticsWindow::TableHtml() const
{
    // One arg call with three values fills the places in a single pass, so a "%1" inside a title
    // or text is not taken for a place. The verdict is escaped before its line breaks become tags;
    // the other way round the tags themselves would be escaped and printed.
    QString html =
        QStringLiteral(
            "<h3>%1</h3><p>%2</p><p>%3</p><table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">")
            .arg(windowTitle().toHtmlEscaped(), summary_->text().toHtmlEscaped(),
                 verdict_->text().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    const QList<QStringList> rows = TableRows();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        html += QStringLiteral("<tr>");
        // Row 0 is the header from TableRows and gets heading cells; the others are right-aligned
        // like the table on screen.
        for (const QString& cell : rows[row])
            html += (row == 0 ? QStringLiteral("<th>%1</th>") : QStringLiteral("<td align=\"right\">%1</td>"))
                        .arg(cell.toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void StatisticsWindow::PrintTable()
{
    // A local the paint lambda captures by reference. This holds because PrintOrSavePdf calls
    // paint before it returns; a job kept for later would need to own the document.
    QTextDocument document;
    QFont paper = font(); // the window's face, sized for paper rather than pixels
    paper.setPointSizeF(10);
    document.setDefaultFont(paper);
    document.setHtml(TableHtml());
    // The members are filled by position, and the first four are all strings, so a swapped pair
    // would compile and merely show the wrong titles.
    PrintJob job{QStringLiteral("Kivora の統計"),
                 QStringLiteral("統計の印刷"),
                 QStringLiteral("統計を PDF で保存"),
                 QStringLiteral("kivora-statistics"),
                 QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter),
                 [&document](QPagedPaintDevice& device, int) {
                     // The resolution argument goes unused, as QTextDocument scales itself to the
                     // device it prints on.
                     document.print(&device); // paged as the device's layout says
                     return true;
                 }};
    PrintOrSavePdf(this, job, windowTitle());
}

void StatisticsWindow::AskAndSaveCsv()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform may name no documents folder, or one that does not exist, so the dialog then
    // starts in the home folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // The proposed name carries the date as year-month-day, so files sorted by name are also in
    // order of date.
    const QString path = toolkit::SaveFileName(
        this, QStringLiteral("統計を CSV で保存"), folder,
        QStringLiteral("kivora-statistics-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)),
        QStringLiteral("CSV ファイル (*.csv)"));
    // An empty path means the dialog was cancelled, which is not an error and shows no message.
    if (path.isEmpty())
        return;
    QString reason;
    // SaveCsv fills reason before it returns, so the message can quote it.
    if (!SaveCsv(path, &reason))
        toolkit::MsgBox(this,
                        QStringLiteral("CSV ファイル「%1」を保存できませんでした。\n理由: %2")
                            .arg(QDir::toNativeSeparators(path), reason),
                        toolkit::kOkOnly | toolkit::kExclamation, windowTitle());
}

} // namespace kivora
