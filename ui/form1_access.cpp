// What the window tells beyond its painted chart: names for assistive
// technology (the chart as 43 readable items, the status line as text) and
// a tooltip per chart column. Nothing here changes the window's look.

#include "ui/form1.h"

#include "core/chart.h"
#include "core/column_facts.h"
#include "core/runtime.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>

#include <cmath>

namespace kivora {

using namespace toolkit;

namespace {

const QString kChartName = QStringLiteral("出現回数のグラフ");
// A held spinner arrow repeats every 50 ms; a pause longer than a few
// steps is the count the user stopped at.
constexpr int kCountSettledMs = 400;

// The strip of chart column k, in pixels of the window: from the status
// line's lower edge down to the panel's bottom border, one pitch wide,
// centred on the column.
QRect ColumnStrip(const Form1& form, int column)
{
    const QRect panel = form.ShpBase->Rect();
    const int top = form.LabSta->Top() + form.LabSta->Height();
    const int left = int(std::floor(chart::kFirstCentre - chart::kPitch / 2.0)) + chart::kPitch * column;
    return QRect(left, top, chart::kPitch, panel.bottom() - top);
}

QRect OnScreen(const Form1& form, const QRect& area)
{
    return QRect(form.mapToGlobal(area.topLeft()), area.size());
}

// A painted part of the window: no widget of its own, its parent the
// window's or the chart's interface.
class PaintedAccessible : public QAccessibleObject {
public:
    PaintedAccessible(Lightweight* control, Form1* form) : QAccessibleObject(control), form_(form) {}

    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
    QWindow* window() const override { return form_->windowHandle(); }

protected:
    Form1* form_;
};

class StatusLineAccessible : public PaintedAccessible {
public:
    using PaintedAccessible::PaintedAccessible;
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(form_); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? form_->LabSta->Caption().trimmed() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QRect rect() const override { return OnScreen(*form_, form_->LabSta->Rect()); }
};

class ColumnAccessible : public PaintedAccessible {
public:
    ColumnAccessible(Lightweight* control, Form1* form, int column) : PaintedAccessible(control, form), column_(column)
    {
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(form_->ShpBase); }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return form_->ColumnSpoken(column_);
        case QAccessible::Description: return form_->ColumnTip(column_);
        default: return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QRect rect() const override { return OnScreen(*form_, ColumnStrip(*form_, column_)); }

private:
    int column_;
};

// The chart panel holds the columns.
class ChartAccessible : public PaintedAccessible {
public:
    using PaintedAccessible::PaintedAccessible;
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(form_); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return QAccessible::queryAccessibleInterface(&form_->LabTotal[index]);
    }
    int childCount() const override { return form_->LabTotal.Count(); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int k = 0; k < childCount(); ++k)
            if (child && child->object() == &form_->LabTotal[k])
                return k;
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return kChartName;
        case QAccessible::Description: return QStringLiteral("数字ごとの出現回数。1列に1つの数字");
        default: return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Chart; }
    QRect rect() const override { return OnScreen(*form_, form_->ShpBase->Rect()); }
};

// The window: its widgets, then the status line and the chart, which are
// painted on it and so are no widgets Qt would find.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(Form1* form) : QAccessibleWidget(form, QAccessible::Window), form_(form) {}

    int childCount() const override { return QAccessibleWidget::childCount() + 2; }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index == widgets)
            return QAccessible::queryAccessibleInterface(form_->LabSta);
        if (index == widgets + 1)
            return QAccessible::queryAccessibleInterface(form_->ShpBase);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (child && child->object() == form_->LabSta)
            return widgets;
        if (child && child->object() == form_->ShpBase)
            return widgets + 1;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    Form1* form_;
};

QAccessibleInterface* MakeAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* form = dynamic_cast<Form1*>(object))
        return new FormAccessible(form);
    auto* painted = qobject_cast<Lightweight*>(object);
    auto* form = painted ? dynamic_cast<Form1*>(painted->parent()) : nullptr;
    if (!form)
        return nullptr;
    if (painted == form->LabSta)
        return new StatusLineAccessible(painted, form);
    if (painted == form->ShpBase)
        return new ChartAccessible(painted, form);
    for (int k = 0; k < form->LabTotal.Count(); ++k)
        if (painted == &form->LabTotal[k])
            return new ColumnAccessible(painted, form, k);
    return nullptr;
}

} // namespace

void Form1::InstallAccessibleFactory()
{
    // Once, after the application's own factories (the newest is asked
    // first) and before any control exists: Qt keeps the first interface
    // made for an object, and a listening screen reader may ask while the
    // window is still being built.
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        return true;
    }();
    (void)installed;
}

void Form1::NameControlsForAccessibility()
{
    announceSettled_.setSingleShot(true);
    announceSettled_.setInterval(kCountSettledMs);
    connect(&announceSettled_, &QTimer::timeout, this, &Form1::AnnounceTally);
    for (int i = 0; i < kNumbersPerDraw; ++i)
        Text1[i]->SetAccessibleName(QStringLiteral("%1番目の数字").arg(i + 1),
                                    QStringLiteral("1から43までの数字を2桁で入力"));
    Com1->SetAccessibleName(QStringLiteral("データ追加＆グラフ更新"),
                            QStringLiteral("6つの数字を履歴に追加し、グラフを更新します"));
    Text2->SetAccessibleName(QStringLiteral("集計回数"), QStringLiteral("グラフに集計する最新の抽選の数 (Alt+T)"));
    VScroll1->SetAccessibleName(QStringLiteral("集計回数"), QStringLiteral("上下の矢印で集計回数を1つずつ変えます"));
    List1->SetAccessibleName(QStringLiteral("抽選履歴"),
                             QStringLiteral("古い順の抽選結果。最新の回は右クリックか Alt で削除できます。"
                                            "Ctrl+V で抽選結果を貼り付けて取り込めます"));
}

void Form1::DescribeControls()
{
    const QString numberTip = QStringLiteral("%1番目の数字: 1〜43 を 2 けたで入力します (7 は 07)。\n"
                                             "1 けたのときは Enter か Tab で確定します。\n"
                                             "1〜43 の外の数字と、ほかの欄と同じ数字は入りません。");
    for (int i = 0; i < kNumbersPerDraw; ++i)
        Text1[i]->SetToolTipText(numberTip.arg(i + 1));
    const QString countTip = QStringLiteral("グラフに集計する最新の抽選の回数 (0〜9999) です。\n"
                                            "右端の矢印かマウスのホイールで 1 ずつ変えられます。");
    Text2->SetToolTipText(countTip + QStringLiteral("\nEnter で 1番目の数字の欄へ移ります。"));
    VScroll1->SetToolTipText(countTip);
    List1->SetToolTipText(QStringLiteral("抽選の履歴です (古い順、最後が最新の回)。\n"
                                         "Ctrl+V か Shift+Insert: コピーした抽選結果を貼り付けて追加\n"
                                         "テキストや CSV のファイルをウィンドウにドロップ: 追加\n"
                                         "最新の回を選んで右クリックか Alt: 削除"));
    List1->SetPlaceholderText(QStringLiteral("まだ履歴がありません。\n"
                                             "数字を入力して追加するか、\n"
                                             "Ctrl+V で貼り付けるか、\n"
                                             "ファイルをドロップします。"));
}

// A number the row refused empties its box; the note under it says why.
void Form1::TellRefused(int index, std::int32_t number, int heldBy)
{
    Text1[index]->ShowNote(RefusedNote(number, heldBy));
}

QString Form1::RefusedNote(std::int32_t number, int heldBy)
{
    const QString typed = QString::fromStdString(FormatTwoDigits(number));
    return heldBy < 0 ? QStringLiteral("%1 は 1〜43 の範囲外です").arg(typed)
                      : QStringLiteral("%1 は %2番目の欄に入っています").arg(typed).arg(heldBy + 1);
}

void Form1::AnnounceTally()
{
    // Told only while assistive technology listens; the first tally it
    // hears then tells every text that differs from what it last heard.
    if (!QAccessible::isActive())
        return;
    // A count typed or stepped is heard as the box's or the spinner's own
    // change; the status line and the chart follow once the count has
    // settled, not with every step of a held arrow.
    if (countChanging_) {
        announceSettled_.start();
        return;
    }
    announceSettled_.stop();
    const QString status = LabSta->Caption().trimmed();
    if (status != announcedStatus_) {
        announcedStatus_ = status;
        QAccessibleEvent event(LabSta, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    for (int k = 0; k < LabTotal.Count(); ++k) {
        QString spoken = ColumnSpoken(k);
        if (spoken == announced_[std::size_t(k)])
            continue;
        announced_[std::size_t(k)] = std::move(spoken);
        QAccessibleEvent event(&LabTotal[k], QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString Form1::ColumnSpoken(int column) const
{
    return QStringLiteral("%1: %2回").arg(LabNo[column].Caption(), LabTotal[column].Caption());
}

int Form1::ColumnAt(int x, int y) const
{
    const QRect first = ColumnStrip(*this, 0);
    if (y < first.top() || y > first.bottom() || x < first.left())
        return -1;
    const int column = (x - first.left()) / chart::kPitch;
    return column < chart::kColumns ? column : -1;
}

QString Form1::ColumnTip(int column) const
{
    const std::int32_t records = List1->ListCount();
    const std::int32_t n = TallyCountOf(Text2->Text().toStdString(), records);
    return QString::fromStdString(ColumnTooltip(FactsOfColumn(column + 1, draws_, n)));
}

QString Form1::Form_ToolTipText(int x, int y, QRect& area)
{
    const int column = ColumnAt(x, y);
    if (column < 0)
        return {};
    area = ColumnStrip(*this, column);
    return ColumnTip(column);
}

} // namespace kivora
