// Grid cells of the dialogs' tables: each cell's text centred on one line, the focused cell yellow.
// Threads: the main thread only.
#pragma once

#include <QStyledItemDelegate>

class TCentredCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
