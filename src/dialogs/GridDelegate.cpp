/*
 * Paints a cell as a plain background with one centred line of text, the focused colour winning
 * over the selected one and that over the cell's own.
 */
#include "dialogs/GridDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

void TCentredCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The current cell counts as focused only while its view has the keyboard focus; otherwise it
    // looks merely selected.
    const bool focused = view && view->currentIndex() == index && view->hasFocus();
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    QColor back = index.data(Qt::BackgroundRole).value<QColor>();
    if (focused)
        back = QColor(Qt::yellow);
    else if (selected)
        back = option.palette.color(QPalette::Highlight);
    // A cell without a background role gives an invalid colour and is not filled.
    if (back.isValid())
        painter->fillRect(option.rect, back);
    painter->setPen(selected && !focused ? option.palette.color(QPalette::HighlightedText)
                                         : option.palette.color(QPalette::Text));
    // Line breaks and runs of spaces become single spaces, so the text fits one line before it is
    // shortened with an ellipsis.
    const QString text = index.data(Qt::DisplayRole).toString().simplified();
    const QRect area = option.rect.adjusted(2, 0, -2, 0);
    painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    painter->restore();
}
