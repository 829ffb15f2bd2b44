/*
 * Builds the widgets the table dialogs share and moves a grid from locked to unlocked. A grid
 * starts disabled, without lines or selection, and its row 0 and column 0 are left to the dialog
 * for labels. The password row only hands the typed text to a callback; that callback decides
 * whether the grid gets unlocked.
 */
#include "dialogs/TableForm.h"

#include "dialogs/GridDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

QTableWidget *MakeTableGrid(QWidget *parent, int rows, int columns, int width, int height) {
    auto *grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName("StringGrid1");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The grid does not take ownership of a delegate, so the delegate is made its child to be
    // deleted with it.
    grid->setItemDelegate(new TCentredCellDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setShowGrid(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFixedSize(width, height);
    grid->setEnabled(false);
    // The selected cell is yellow whether or not the grid has the focus.
    QPalette palette = grid->palette();
    // The disabled colour group is left out, so a locked grid keeps the style's own colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Qt::yellow);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    grid->setPalette(palette);
    return grid;
}

QTableWidgetItem *FixedCell(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    // Setting this one flag drops the selectable and editable flags that a new item has by
    // default.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(0xF0, 0xF0, 0xF0));
    return item;
}

void FillTableCells(QTableWidget *grid, int rows, int columns,
                    const std::function<const std::string &(int row, int column)> &cell) {
    // An existing item gets new text only, which keeps its flags and colours on a refill; a
    // missing one is created and then owned by the grid.
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            const QString text = QString::fromStdString(cell(row, column));
            if (QTableWidgetItem *item = grid->item(row, column))
                item->setText(text);
            else
                grid->setItem(row, column, new QTableWidgetItem(text));
        }
}

void UnlockTableGrid(QTableWidget *grid) {
    grid->setEnabled(true);
    grid->setShowGrid(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cell (1,1) is the first value cell, as row 0 and column 0 hold labels.
    grid->setCurrentCell(1, 1);
}

QWidget *MakePasswordRow(QWidget *parent, const QString &buttonText, QLineEdit *&edit, QPushButton *&button,
                         std::function<void(const std::string &typed)> check) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Input password:", row));
    edit = new QLineEdit(row);
    edit->setObjectName("PasswordEdit");
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    button = new QPushButton(buttonText, row);
    layout->addWidget(button);
    // The parameter is a reference to the caller's pointer, so the lambda copies the pointer
    // itself and does not depend on that variable after the return.
    QLineEdit *typed = edit;
    auto run = [typed, check = std::move(check)] {
        const std::string text = typed->text().toStdString();
        // The text is copied first and the field emptied before the callback runs, so the password
        // is gone from it even while the callback shows a box.
        typed->clear();
        check(text);
    };
    QObject::connect(button, &QPushButton::clicked, row, run);
    QObject::connect(edit, &QLineEdit::returnPressed, row, run);
    return row;
}
