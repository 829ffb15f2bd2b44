// The run program's text as the rows of a list view: the lines are held once in one buffer and each
// row's text is made only when the view shows it, so a program of hundreds of thousands of lines
// costs its bytes and no widget item per line.
// Threads: the main thread, except WidestLine (any thread).
#pragma once

#include "platform/TextFile.h"

#include <QAbstractListModel>
#include <QFont>

#include <memory>

class TProgramListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The lines to show; every row's size hint has the width of the widest line plus 2 pixels, so the
    // view scrolls across the widest line.
    void SetLines(std::shared_ptr<const TTextLines> lines, int widest, int rowHeight);
    void Clear() { SetLines(nullptr, 0, 0); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The text of a row (empty outside the lines).
    QString LineText(int row) const;

    // The width of the widest line in the font (the sum of its characters' advances for ASCII lines).
    static int WidestLine(const QFont &font, const TTextLines &lines);

private:
    std::shared_ptr<const TTextLines> lines_;
    int widest_ = 0;
    int rowHeight_ = 0;
};
