/*
 * Builds two modal windows over one kind of grid, in which name and value columns alternate. A
 * unit object reads or changes the machine's registers and supplies the cell texts; fillGrid
 * copies them into the grid and TBitCellDelegate colours them. The input window reads again on a
 * timer while its event loop runs. The output window refills only after a successful toggle,
 * between saving the registers and restoring them. In both, the unit is declared before the
 * dialog, because the dialog's callbacks hold references to it.
 */
#include "dialogs/BitGridForms.h"

#include "dialogs/InputUnit.h"
#include "dialogs/OutputUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int NameColumnWidth = 70;
constexpr int ValueColumnWidth = 40;
constexpr int BitRowHeight = 30;

// Value cells: lime for "1", red otherwise, on yellow when `marked` says so; names in black.
class TBitCellDelegate : public QStyledItemDelegate {
public:
    // The predicate is called from paint(), once per painted value cell, so it must be quick.
    // Whatever it refers to has to outlive the grid that owns this delegate.
    TBitCellDelegate(std::function<bool(const QModelIndex &)> marked, QObject *parent)
        : QStyledItemDelegate(parent), marked_(std::move(marked)) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        painter->save();
        const QString text = index.data(Qt::DisplayRole).toString();
        QColor pen(Qt::black);
        QColor back(Qt::white);
        // Columns count from 0, so names stand in 0, 2, 4 and values in 1, 3, 5. The base paint is
        // not called, so Qt's own selection and focus marks do not appear.
        if (index.column() % 2 == 1) {
            if (marked_(index))
                back = QColor(Qt::yellow);
            pen = text == "1" ? QColor(0, 255, 0) : QColor(Qt::red);
        }
        painter->fillRect(option.rect, back);
        painter->setPen(pen);
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

private:
    std::function<bool(const QModelIndex &)> marked_;
};

// The parent owns the returned grid. Every cell gets an item here, because fillGrid writes through
// item() without a null test.
QTableWidget *makeBitGrid(int rows, QWidget *parent) {
    auto *grid = new QTableWidget(rows, BitGridColumns, parent);
    grid->setObjectName("StringGrid1");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int column = 0; column < BitGridColumns; ++column)
        grid->setColumnWidth(column, column % 2 ? ValueColumnWidth : NameColumnWidth);
    for (int row = 0; row < rows; ++row) {
        grid->setRowHeight(row, BitRowHeight);
        for (int column = 0; column < BitGridColumns; ++column)
            grid->setItem(row, column, new QTableWidgetItem);
    }
    return grid;
}

// Works with any unit whose CellText(row, column) gives a std::string, for every row and column of
// the grid, names included.
template <typename Unit> void fillGrid(QTableWidget *grid, const Unit &unit) {
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < BitGridColumns; ++column)
            grid->item(row, column)->setText(QString::fromStdString(unit.CellText(row, column)));
}

// The pendant is off for the window's life, whatever closes it.
struct TPendantOff {
    // Copying is deleted so that one object stands for one off and on pair; a copy's destructor
    // would switch the pendant on too early.
    TPendantOff() { EnableHandPanel(false); }
    ~TPendantOff() { EnableHandPanel(true); }
    TPendantOff(const TPendantOff &) = delete;
    TPendantOff &operator=(const TPendantOff &) = delete;
};

// Eight pairs of a name and a value column, with 4 pixels over for the frame: 8 x (70 + 40) + 4 =
// 884.
int gridWidth() {
    return 8 * (NameColumnWidth + ValueColumnWidth) + 4;
}

} // namespace

void ShowInputWin() {
    TPendantOff pendantOff;
    TInputMonitor monitor(MachineDriver());
    QDialog win(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    win.setObjectName("InputWin");
    auto *grid = makeBitGrid(InputRowCount, &win);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setItemDelegate(new TBitCellDelegate(
        [&monitor](const QModelIndex &index) { return monitor.TakeChangedCell(index.row(), index.column()); },
        grid));
    grid->setFixedSize(gridWidth(), InputRowCount * BitRowHeight + 4);
    fillGrid(grid, monitor);
    auto *close = new QPushButton("Close", &win);
    close->setObjectName("BtnClose");
    QObject::connect(close, &QPushButton::clicked, &win, &QDialog::accept);
    auto *layout = new QVBoxLayout(&win);
    layout->addWidget(grid);
    layout->addWidget(close, 0, Qt::AlignRight);
    QTimer timer;
    timer.setInterval(200);
    // Reading comes before filling, so the grid shows this tick's state. The explicit viewport
    // update repaints cells whose text stayed the same too; without it such a cell might not ask
    // the delegate again and could keep an old yellow.
    QObject::connect(&timer, &QTimer::timeout, &win, [&] {
        monitor.ReadInputRegisters();
        fillGrid(grid, monitor);
        grid->viewport()->update();
    });
    timer.start();
    win.exec();
}

void ShowOutputWin() {
    TPendantOff pendantOff;
    TOutputTest test(MachineDriver());
    test.SaveOutputRegisters();
    {
        QDialog win(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        win.setObjectName("OutputWin");
        auto *grid = makeBitGrid(OutputRowCount, &win);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->setItemDelegate(new TBitCellDelegate(
            [grid](const QModelIndex &index) { return grid->currentIndex() == index; }, grid));
        // Eight rows are visible, 8 x 30 + 4 = 244 pixels, and the rest scroll; the scroll bar's
        // width is added so that it covers no column.
        grid->setFixedSize(gridWidth() + grid->verticalScrollBar()->sizeHint().width(), 8 * BitRowHeight + 4);
        fillGrid(grid, test);
        auto *edit = new QPushButton(" 0/1", &win);
        edit->setObjectName("BtnEdit");
        QObject::connect(edit, &QPushButton::clicked, &win, [&] {
            // With no current cell Qt gives -1 for row and column, and ToggleCell gets them as
            // they are. The whole grid is filled again only when it returns true.
            if (test.ToggleCell(grid->currentRow(), grid->currentColumn()))
                fillGrid(grid, test);
        });
        auto *close = new QPushButton("Close", &win);
        close->setObjectName("BtnClose");
        QObject::connect(close, &QPushButton::clicked, &win, &QDialog::accept);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(edit);
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(&win);
        layout->addWidget(grid);
        layout->addLayout(buttons);
        win.exec();
    }
    test.RestoreOutputRegisters();
}
