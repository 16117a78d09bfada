#include "list_figures.h"

#include "ui/toolkit/fixed_row_view.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace kivora::bench {

namespace {

constexpr int kRowHeight = 15; // px, as the window's history

// The records made from their bodies when shown, as the window's list makes
// them; rows are added and removed at the end only.
class RecordModel : public QAbstractListModel {
public:
    explicit RecordModel(const std::vector<std::string>& bodies) : bodies_(bodies) {}

    void AddAll()
    {
        beginInsertRows({}, count_, int(bodies_.size()) - 1);
        count_ = int(bodies_.size());
        endInsertRows();
    }
    void RemoveLast()
    {
        beginRemoveRows({}, count_ - 1, count_ - 1);
        --count_;
        endRemoveRows();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= count_)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(MakeDrawRecord(index.row() + 1, bodies_[std::size_t(index.row())]));
        if (role == Qt::SizeHintRole)
            return QSize(1, kRowHeight);
        return {};
    }

private:
    const std::vector<std::string>& bodies_;
    int count_ = 0;
};

// Counts the paint events a widget has finished.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints; // read only between event loop passes, so the paint is done by then
        return false;
    }
};

// Runs the event loop until `done` holds; false after 10 s.
bool Until(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// A list set up as ListBox sets up its view (but with Qt's default
// delegate, for either view), at the history's place and size.
struct ShownList {
    ShownList(QListView* made, const std::vector<std::string>& bodies)
        : view(made), model(bodies), painted(view->viewport())
    {
        view->setUniformItemSizes(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setFrameStyle(QFrame::Box | QFrame::Plain);
        view->setLineWidth(1);
        view->setGeometry(504, 8, 204, 77);
        view->setModel(&model);
    }
    ~ShownList() { delete view; }

    QModelIndex Last() const { return model.index(model.rowCount({}) - 1); }

    bool Painted()
    {
        painted.paints = 0;
        return Until([&] { return painted.paints > 0; });
    }

    QListView* view;
    RecordModel model;
    PaintCount painted;
};

// A start, the scroll to the end and the delete of one view; false when it
// never painted.
template <class View>
bool RunOnce(QWidget* window, const std::vector<std::string>& bodies, ListFigures* figures)
{
    auto start = Clock::now();
    ShownList list(new View(window), bodies);
    list.model.AddAll();
    // The newest row selected and shown, as the window's load leaves it.
    list.view->selectionModel()->setCurrentIndex(list.Last(), QItemSelectionModel::ClearAndSelect);
    list.view->scrollTo(list.Last());
    list.view->show();
    if (!list.Painted())
        return false;
    figures->start.Add(MsSince(start));

    list.view->scrollToTop();
    if (!list.Painted())
        return false;
    start = Clock::now();
    list.view->scrollTo(list.Last());
    if (!list.Painted() || list.view->verticalScrollBar()->value() != list.view->verticalScrollBar()->maximum())
        return false;
    figures->scrollToEnd.Add(MsSince(start));

    // Done once the scroll range is that of one row fewer (the layout sets
    // it), and painted after that.
    QScrollBar* bar = list.view->verticalScrollBar();
    const int maximum = bar->maximum() - 1;
    const QMetaObject::Connection laidOut = QObject::connect(bar, &QScrollBar::rangeChanged, &list.painted,
                                                             [&] { list.painted.paints = 0; });
    start = Clock::now();
    list.model.RemoveLast();
    const bool painted = Until([&] { return bar->maximum() == maximum && list.painted.paints > 0; });
    QObject::disconnect(laidOut);
    if (!painted)
        return false;
    figures->deleteLast.Add(MsSince(start));
    return true;
}

} // namespace

bool MeasureListViews(const std::vector<std::string>& bodies, int runs, ListFigures* fixedRows, ListFigures* qtList)
{
    QWidget window;
    window.resize(716, 418);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    for (int r = 0; r < runs; ++r)
        if (!RunOnce<toolkit::FixedRowView>(&window, bodies, fixedRows) || !RunOnce<QListView>(&window, bodies, qtList))
            return false;
    return true;
}

} // namespace kivora::bench
