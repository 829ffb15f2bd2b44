// The form of the cut statistics and its modal opening.
#include "dialogs/CutInfo.h"
#include "dialogs/DialogPrompt.h"
#include "dialogs/GridDelegate.h"

#include "mainwindow/frame/InputNumUnit.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString q(const std::string &s) {
    return QString::fromStdString(s);
}

// Wide enough for a 20-character name and a whole date and time.
constexpr int ListWidths[8] = {170, 155, 80, 90, 100, 70, 90, 110};
// In the order of the totals' captions; the last column is the widest, for an area followed by
// "(sq.in)".
constexpr int TotalWidths[5] = {148, 151, 161, 162, 194};
// Shown as labels above the list, because grid() hides the table's own header. The order must
// match the cells of a row.
const char *const ListCaptions[8] = {"FileName",   "Start Date", "Run(min)",   "Spark(min)",
                                     "Length(in)", "Cut Num",    "Height(in)", "Area(sq. in)"};

// The same formula as DateKey, so a picker's date compares directly with a record's.
int dateKey(const QDate &d) {
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// Takes the key apart again: 20001231 / 10000 is 2000, 20001231 / 100 % 100 is 12, and 20001231 %
// 100 is 31.
QDate fromKey(int key) {
    return QDate(key / 10000, key / 100 % 100, key % 100);
}

// Builds a table without headers and cell editors; its width is fixed to the columns, as there is
// no horizontal scroll bar to reach a hidden one.
QTableWidget *grid(const char *name, int rows, const int *widths, int columns, QWidget *parent) {
    auto *g = new QTableWidget(rows, columns, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table does not take ownership of a delegate; the parent given here deletes it.
    g->setItemDelegate(new TCentredCellDelegate(g));
    int width = 2;
    for (int c = 0; c < columns; ++c) {
        g->setColumnWidth(c, widths[c]);
        width += widths[c];
    }
    // Room for the vertical scroll bar is added to the columns: the list's widths sum to 865, so
    // 867 plus the bar.
    g->setFixedWidth(width + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return g;
}

void setCell(QTableWidget *g, int row, int column, const std::string &text) {
    // A cell never filled has no item yet. The table owns the new one, and later calls only change
    // its text.
    QTableWidgetItem *item = g->item(row, column);
    if (!item)
        g->setItem(row, column, item = new QTableWidgetItem);
    item->setText(q(text));
}

} // namespace

TCutInfoWin::TCutInfoWin(TCutInfo &info, TDialogPrompt &prompt, QWidget *parent)
    : QDialog(parent), info_(info), prompt_(prompt) {
    setObjectName(QStringLiteral("CutInfoWin"));
    setWindowTitle(QStringLiteral("CutInfo"));
    auto *layout = new QVBoxLayout(this);

    auto *range = new QGroupBox(QStringLiteral("Date Range"), this);
    auto *rangeRow = new QHBoxLayout(range);
    // Both pickers get their dates before their signals are connected below, so building the form
    // does not list the records again.
    StartDatePicker = new QDateEdit(fromKey(info.StartDate()), range);
    EndDatePicker = new QDateEdit(fromKey(info.EndDate()), range);
    for (QDateEdit *d : {StartDatePicker, EndDatePicker}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    StartDatePicker->setObjectName(QStringLiteral("StartDatePicker"));
    EndDatePicker->setObjectName(QStringLiteral("EndDatePicker"));
    rangeRow->addWidget(new QLabel(QStringLiteral("Start:"), range));
    rangeRow->addWidget(StartDatePicker);
    rangeRow->addSpacing(40);
    rangeRow->addWidget(new QLabel(QStringLiteral("End:"), range));
    rangeRow->addWidget(EndDatePicker);
    rangeRow->addStretch();
    layout->addWidget(range);

    auto *option = new QGroupBox(QStringLiteral("Option"), this);
    auto *optionBox = new QVBoxLayout(option);
    auto *captions = new QHBoxLayout;
    captions->setSpacing(0);
    for (int c = 0; c < TCutInfo::ColumnCount; ++c) {
        auto *label = new QLabel(QString::fromLatin1(ListCaptions[c]), option);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(ListWidths[c]);
        captions->addWidget(label);
    }
    captions->addStretch();
    optionBox->addLayout(captions);
    ListGrid = grid("ListGrid", 0, ListWidths, TCutInfo::ColumnCount, option);
    ListGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListGrid->setMinimumHeight(260);
    // White behind black text keeps a selected cell looking like the others.
    QPalette white = ListGrid->palette();
    white.setColor(QPalette::Highlight, Qt::white);
    white.setColor(QPalette::HighlightedText, Qt::black);
    ListGrid->setPalette(white);
    optionBox->addWidget(ListGrid);
    layout->addWidget(option, 1);

    auto *total = new QGroupBox(QStringLiteral("Total"), this);
    auto *totalBox = new QVBoxLayout(total);
    TotalGrid = grid("TotalGrid", 2, TotalWidths, TCutInfo::TotalCount, total);
    TotalGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TotalGrid->setSelectionMode(QAbstractItemView::NoSelection);
    TotalGrid->setFocusPolicy(Qt::NoFocus);
    // Exactly the caption and value rows, plus 4 pixels; there is no scroll bar to reach a row
    // that does not fit.
    TotalGrid->setFixedHeight(2 * TotalGrid->rowHeight(0) + 4);
    for (int c = 0; c < TCutInfo::TotalCount; ++c) {
        setCell(TotalGrid, 0, c, info.TotalCaptions()[size_t(c)]);
        // The item exists because setCell has just created it; item() gives null for an unfilled
        // cell.
        TotalGrid->item(0, c)->setBackground(QColor(0xFF, 0xFF, 0xE1)); // info background
    }
    totalBox->addWidget(TotalGrid);
    layout->addWidget(total);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ExportButton = new QPushButton(QStringLiteral("Export"), this);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(ExportButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    ShowList();
    connect(StartDatePicker, &QDateEdit::dateChanged, this, &TCutInfoWin::rangeChanged);
    connect(EndDatePicker, &QDateEdit::dateChanged, this, &TCutInfoWin::rangeChanged);
    connect(ListGrid, &QTableWidget::cellDoubleClicked, this, &TCutInfoWin::CellDoubleClicked);
    // Exports the rows of the current range, with corrections not yet written to the data file.
    connect(ExportButton, &QPushButton::clicked, this, [this] { info_.Export(prompt_); });
    // Closing writes nothing here; ShowCutInfoWin saves after exec() returns.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TCutInfoWin::rangeChanged() {
    // SetRange replaces both ends, so both pickers are read whichever one changed.
    info_.SetRange(dateKey(StartDatePicker->date()), dateKey(EndDatePicker->date()));
    ShowList();
}

void TCutInfoWin::ShowList() {
    const auto &rows = info_.Rows();
    // Shrinking the table deletes the surplus items; rows added by growing start empty and are
    // filled by setCell. Grid row r stays row r of Rows(), which CellDoubleClicked relies on.
    ListGrid->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < TCutInfo::ColumnCount; ++c)
            setCell(ListGrid, int(r), c, rows[r].Cells[size_t(c)]);
    showTotals();
}

void TCutInfoWin::showTotals() {
    // Only the value row changes; the captions were set once in the constructor.
    for (int c = 0; c < TCutInfo::TotalCount; ++c)
        setCell(TotalGrid, 1, c, info_.Totals()[size_t(c)]);
}

void TCutInfoWin::CellDoubleClicked(int row, int column) {
    // Keeps the row index valid for the redraw below and lets only the two correctable columns
    // open the keypad.
    if (row < 0 || row >= int(info_.Rows().size()) || (column != 5 && column != 6))
        return;
    std::string text;
    // Out of range keeps the pad open on the value; cancelled (empty) or no number is refused below.
    ShowNumPad(column == 6, "Input data:", 0, 0, text, this,
               column == 6 ? &TCutInfo::HeightOutOfRange : &TCutInfo::CutCountOutOfRange,
               [this](const std::string &message) { prompt_.Warning(message); });
    if (column == 5)
        info_.CorrectCutCount(row, text, prompt_);
    else
        info_.CorrectHeight(row, text, prompt_);
    // A new count or height also changes the area in column 7, so 5 to 7 are redrawn. After a
    // refusal this puts back the same texts.
    for (int c = 5; c < TCutInfo::ColumnCount; ++c)
        setCell(ListGrid, row, c, info_.Rows()[size_t(row)].Cells[size_t(c)]);
    showTotals();
}

void ShowCutInfoWin() {
    TQtPrompt prompt(QApplication::activeWindow());
    TCutInfo info;
    // The form's constructor reads the range and the rows, so the records must be opened first.
    info.Open("Note\\CutInfo.dat", Now());
    {
        TCutInfoWin form(info, prompt, QApplication::activeWindow());
        prompt.SetParent(&form);
        form.exec();
        // The prompt outlives the form and may still warn below, so it must let go of the form
        // before this block destroys it.
        prompt.SetParent(QApplication::activeWindow());
    }
    // Runs however the dialog was left: there is no way to discard corrections by closing it.
    if (!info.Close())
        prompt.Warning(CannotWriteFileText("Note\\CutInfo.dat"));
}
