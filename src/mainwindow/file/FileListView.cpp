/*
 * Keeps one item model and one selection behind two stacked views, a list view and a tree view
 * with columns, and turns their signals into callbacks that carry row or column numbers.
 * SetColumns has to run before SetRows, because it fixes how many cells a row gets and which are
 * right aligned. SetRows replaces the rows, raises the generation counter and measures the
 * columns. A resize then only caps the name column again. Typed captions leave through a queued
 * call that compares the generation first.
 */
#include "mainwindow/file/FileListView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

namespace {

// Hands the typed caption to the list instead of writing it into the model.
class TCaptionDelegate : public QStyledItemDelegate {
public:
    // maxWidth > 0: an item is never wider, so the view shortens a longer name.
    TCaptionDelegate(TFileListView *list, int maxWidth, QObject *parent)
        : QStyledItemDelegate(parent), list_(list), maxWidth_(maxWidth) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A caption measured at 420 pixels is reported as 300 in the icon view; in the report the
        // limit is 0 and the column decides.
        if (maxWidth_ > 0 && size.width() > maxWidth_)
            size.setWidth(maxWidth_);
        return size;
    }
    // Leaves the model as it is: the old caption stays on show until the owner calls SetCaption.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line || !list_->OnEdited)
            return;
        // Row and text are copied now, because the editor and the index may be gone when the
        // queued call runs.
        const int row = index.row();
        const QString text = line->text();
        // Also the timer's context object: the call is dropped if the list is destroyed first.
        TFileListView *list = list_;
        const unsigned rows = list->RowsGeneration();
        // After the editor has closed: the handler may show boxes and refill the list. A list
        // refilled in between holds other items at that row: the name must not go to one of them.
        QTimer::singleShot(0, list, [list, row, text, rows] {
            // The handler is tested again, since it may have been cleared while the call was
            // waiting.
            if (list->OnEdited && list->RowsGeneration() == rows)
                list->OnEdited(row, text);
        });
    }

private:
    TFileListView *list_;
    int maxWidth_;
};

// Beyond this a caption is shortened in the lists and shown whole as the item's tip.
constexpr int ListItemMaxWidth = 300;
// Counted in characters: a caption of 31 gets a tip, one of 30 does not.
constexpr int LongCaption = 30;

} // namespace

// The callbacks are tested when a signal arrives, so the owner may assign them after construction.
TFileListView::TFileListView(QWidget *parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("FileListView"));
    Model = new QStandardItemModel(this);
    IconView = new QListView(this);
    IconView->setObjectName(QStringLiteral("FileListIconView"));
    ReportView = new QTreeView(this);
    ReportView->setObjectName(QStringLiteral("FileListReportView"));
    IconView->setModel(Model);
    ReportView->setModel(Model);
    selection_ = new QItemSelectionModel(Model, this);
    // Has to follow setModel, which gives each view a selection model of its own and would undo
    // the sharing.
    IconView->setSelectionModel(selection_);
    ReportView->setSelectionModel(selection_);
    // The rows form a flat list, so the tree's branches and expanding are switched off.
    ReportView->setRootIsDecorated(false);
    ReportView->setItemsExpandable(false);
    ReportView->setUniformRowHeights(true);
    ReportView->setAllColumnsShowFocus(true);
    ReportView->header()->setSectionsClickable(true);
    // FitColumns sets the widths; a stretched last section would override the one of the last
    // column.
    ReportView->header()->setStretchLastSection(false);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(IconView), static_cast<QAbstractItemView *>(ReportView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        // The view is the delegate's parent because setItemDelegate takes no ownership.
        view->setItemDelegate(new TCaptionDelegate(this, view == IconView ? ListItemMaxWidth : 0, view));
        // Names keep their extension in sight.
        view->setTextElideMode(Qt::ElideMiddle);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.isValid() && OnDoubleClick)
                OnDoubleClick(index.row());
        });
        // The point is in viewport coordinates; mapping it through the view itself would shift the
        // menu by the frame and the header.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &at) {
            if (OnContextMenu)
                OnContextMenu(view->viewport()->mapToGlobal(at));
        });
        addWidget(view);
    }
    connect(ReportView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnColumnClick)
            OnColumnClick(column);
    });
    connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnSelectionChanged)
            OnSelectionChanged();
    });
    SetViewStyle(0);
}

// Styles 0 to 2 are one list view with different settings, 3 is the tree. A value outside the
// range, such as -1 or 7, becomes 0.
void TFileListView::SetViewStyle(int style) {
    style_ = style < 0 || style > 3 ? 0 : style;
    if (style_ == 3) {
        setCurrentWidget(ReportView);
        FitNameColumn();
        return;
    }
    // Set before the rest: a change of mode can bring its own flow, wrapping and movement, which
    // the lines below then fix.
    IconView->setViewMode(style_ == 0 ? QListView::IconMode : QListView::ListMode);
    IconView->setIconSize(style_ == 0 ? QSize(32, 32) : QSize(16, 16));
    IconView->setFlow(style_ == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    IconView->setWrapping(true);
    IconView->setResizeMode(QListView::Adjust);
    IconView->setMovement(QListView::Static);
    // An empty size turns the grid off, so in styles 1 and 2 the item sizes and the spacing make
    // the layout.
    IconView->setGridSize(style_ == 0 ? QSize(110, 70) : QSize());
    IconView->setWordWrap(style_ == 0);
    // Small icons stand in rows: room between one name and the next icon.
    IconView->setSpacing(style_ == 1 ? 10 : 2);
    setCurrentWidget(IconView);
}

QAbstractItemView *TFileListView::CurrentView() const {
    return style_ == 3 ? static_cast<QAbstractItemView *>(ReportView)
                       : static_cast<QAbstractItemView *>(IconView);
}

// The sign of a width is split off as the alignment: -80 gives a right-aligned column 80 wide.
void TFileListView::SetColumns(const std::vector<std::pair<QString, int>> &columns) {
    columnCount_ = int(columns.size());
    Model->setColumnCount(columnCount_);
    rightAligned_.assign(columns.size(), false);
    for (int c = 0; c < columnCount_; ++c) {
        const auto &[caption, width] = columns[size_t(c)];
        rightAligned_[size_t(c)] = width < 0;
        auto *header = new QStandardItem(caption);
        header->setTextAlignment(width < 0 ? Qt::AlignRight | Qt::AlignVCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
        Model->setHorizontalHeaderItem(c, header);
        ReportView->setColumnWidth(c, width < 0 ? -width : width);
    }
    // Kept as lower limits, because FitColumns measures the columns again after each refill.
    baseWidths_.clear();
    for (const auto &column : columns)
        baseWidths_.push_back(std::abs(column.second));
}

// Column c shows Sub[c - 1], so five columns read Sub[0] to Sub[3]. Icons are matched by position;
// rows beyond the end of the icon list get none.
void TFileListView::SetRows(const std::vector<TExplorerItem> &items, const std::vector<QIcon> &icons) {
    // Raised before the rows go, so a caption still queued for the old rows no longer matches.
    ++rowsGeneration_;
    // Removes the rows alone; clear() would take the headers with them.
    Model->removeRows(0, Model->rowCount());
    for (size_t r = 0; r < items.size(); ++r) {
        const TExplorerItem &item = items[r];
        QList<QStandardItem *> row;
        auto *caption = new QStandardItem(QString::fromStdString(item.Caption));
        if (r < icons.size())
            caption->setIcon(icons[r]);
        // Neither the parent entry nor a drive is renamed.
        if (item.IsParent() || item.Kind() == "drv")
            caption->setEditable(false);
        if (caption->text().size() > LongCaption)
            caption->setToolTip(caption->text());
        row.append(caption);
        for (int c = 1; c < columnCount_; ++c) {
            auto *cell = new QStandardItem(QString::fromStdString(item.Sub[size_t(c - 1)]));
            cell->setEditable(false);
            if (rightAligned_[size_t(c)])
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row.append(cell);
        }
        Model->appendRow(row);
    }
    // Resets the current index too, so no row has the focus until the caller sets one.
    selection_->clear();
    FitColumns();
}

void TFileListView::FitColumns() {
    // Columns as wide as their texts, never narrower than they are set.
    for (int c = 0; c < columnCount_; ++c) {
        const int base = size_t(c) < baseWidths_.size() ? baseWidths_[size_t(c)] : 0;
        ReportView->resizeColumnToContents(c);
        if (ReportView->columnWidth(c) < base)
            ReportView->setColumnWidth(c, base);
    }
    // Saved before FitNameColumn may narrow the column, so a list that grows later can give the
    // width back without measuring.
    nameWidth_ = columnCount_ > 0 ? ReportView->columnWidth(0) : 0;
    FitNameColumn();
}

// With 600 inside, 400 for the others, a base of 180 and a longest name of 350, the column gets
// min(350, max(180, 200)) = 200. If the others need 500, the base of 180 holds and the report
// scrolls sideways.
void TFileListView::FitNameColumn() {
    if (columnCount_ <= 0)
        return;
    // The name takes what the other columns leave, so one long name cannot push them off.
    int others = 0;
    for (int c = 1; c < columnCount_; ++c)
        others += ReportView->columnWidth(c);
    const int base = baseWidths_.empty() ? 0 : baseWidths_.front();
    // From the list's own width: a hidden report view has not been laid out yet.
    const int inside = width() - 2 * ReportView->frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ReportView->setColumnWidth(0, std::min(nameWidth_, std::max(base, inside - others)));
}

void TFileListView::resizeEvent(QResizeEvent *event) {
    QStackedWidget::resizeEvent(event);
    // Only the name column: measuring every row again on each step of a splitter drag is slow.
    FitNameColumn();
}

// A row outside the model has no item and is ignored.
void TFileListView::SetCaption(int row, const QString &caption) {
    if (QStandardItem *item = Model->item(row, 0))
        item->setText(caption);
}

QString TFileListView::Caption(int row) const {
    const QStandardItem *item = Model->item(row, 0);
    return item ? item->text() : QString();
}

int TFileListView::RowCount() const {
    return Model->rowCount();
}

std::vector<int> TFileListView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex &index : selection_->selectedRows(0))
        rows.push_back(index.row());
    // The selection model gives no promise about order; sorting lets callers take the front as the
    // topmost row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TFileListView::SelectRow(int row, bool add) {
    const QModelIndex index = Model->index(row, 0);
    if (!index.isValid())
        return;
    const auto flags =
        (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    selection_->select(index, flags);
    // Moves the focus without touching the selection just made.
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// The editor opens in the view on show, and its text comes back through the delegate. An invalid
// row does nothing.
void TFileListView::EditRow(int row) {
    const QModelIndex index = Model->index(row, 0);
    if (index.isValid()) {
        CurrentView()->setCurrentIndex(index);
        CurrentView()->edit(index);
    }
}
