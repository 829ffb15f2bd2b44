// The explorer's file list: one model shown as icons, small icons or a list (a list view) or as
// the report with its columns (a tree view); both views share the selection. Captions are edited in
// place: the typed text goes to OnEdited, which decides what the item shows.
// Main thread only.
#pragma once

#include "mainwindow/file/FileExploreUnit.h"

#include <QIcon>
#include <QStackedWidget>

#include <functional>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QStandardItemModel;
class QTreeView;

class TFileListView : public QStackedWidget {
public:
    explicit TFileListView(QWidget *parent);

    // 0 icon, 1 small icon, 2 list, 3 report.
    void SetViewStyle(int style);
    int ViewStyle() const { return style_; }
    QAbstractItemView *CurrentView() const;
    // Column captions with their widths; a width below 0 aligns the column to the right.
    void SetColumns(const std::vector<std::pair<QString, int>> &columns);
    // One row per item (caption and sub-items 0-3 as the report's columns); the selection is cleared.
    void SetRows(const std::vector<TExplorerItem> &items, const std::vector<QIcon> &icons);
    void SetCaption(int row, const QString &caption);
    QString Caption(int row) const;
    int RowCount() const;
    // Selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool add = false);
    // Opens the in-place edit of a row's caption.
    void EditRow(int row);

    // Counts SetRows calls: a row number is only good within one generation.
    unsigned RowsGeneration() const { return rowsGeneration_; }

    // The typed caption of a row, after the edit closed (queued); dropped when the rows were set
    // again before it arrives.
    std::function<void(int row, const QString &text)> OnEdited;
    std::function<void(int row)> OnDoubleClick;
    std::function<void(int column)> OnColumnClick;
    std::function<void(const QPoint &globalPos)> OnContextMenu;
    std::function<void()> OnSelectionChanged;

    QStandardItemModel *Model = nullptr;
    QListView *IconView = nullptr;
    QTreeView *ReportView = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitColumns();
    void FitNameColumn();

    QItemSelectionModel *selection_ = nullptr;
    int style_ = 0;
    int columnCount_ = 0;
    unsigned rowsGeneration_ = 0;
    std::vector<bool> rightAligned_;
    std::vector<int> baseWidths_; // as SetColumns set them
    int nameWidth_ = 0;           // the name column as wide as its longest name
};
