// The form of the consumables dialog and its modal opening.
#include "dialogs/DialogPrompt.h"
#include "dialogs/Expendable.h"
#include "dialogs/GridDelegate.h"

#include "machine/Global.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The text is taken as UTF-8, which is how QString reads a std::string.
QString q(const std::string &s) {
    return QString::fromStdString(s);
}

// Pixel widths of the seven grid columns, 855 in all. The constructor sums them for the grid's
// fixed size, and CellClicked uses Widths[5] as the least width of the date list.
constexpr int Widths[7] = {300, 95, 100, 90, 90, 90, 90};
constexpr int RowHeight = 30;

// Progress bars, alarm cells and the red "0" of an item whose life is used up.
class TExpendCellDelegate : public TCentredCellDelegate {
public:
    using TCentredCellDelegate::TCentredCellDelegate;
    // Only item rows in columns 2, 4 and 6 are drawn here. The caption row and the other columns
    // go to the base class, so its yellow focus colour does not appear in these three columns.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (index.row() == 0 || (index.column() != 4 && index.column() != 6 && index.column() != 2)) {
            TCentredCellDelegate::paint(p, option, index);
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect;
        // Pen, brush and antialiasing are changed below. The painter is shared with the cells
        // drawn next, so the state must be restored on the way out.
        p->save();
        p->fillRect(r, option.state & QStyle::State_Selected ? option.palette.color(QPalette::Highlight)
                                                             : QColor(Qt::white));
        // recompute() holds the remaining hours at 0 or more, so the exact text "0" means used up.
        // Red is tested first and therefore stays red on a selected row too.
        if (index.column() == 2) {
            p->setPen(text == QLatin1String("0") ? QColor(Qt::red)
                      : option.state & QStyle::State_Selected
                          ? option.palette.color(QPalette::HighlightedText)
                          : QColor(Qt::black));
            p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else if (index.column() == 4) {
            // The number is read back from the cell's text, which CellText pads to five places,
            // hence the trim.
            const double progress = text.trimmed().toDouble();
            const QRect bar = r.adjusted(4, 3, -4, -3);
            // The cap at 100 keeps the fill inside the bar. A bar 80 pixels wide at 45.0 gets 36
            // filled pixels; at 100 the whole bar is filled, in red.
            const int filled = int(std::lround(bar.width() * std::min(progress, 100.0) / 100.0));
            p->fillRect(QRect(bar.left(), bar.top(), filled, bar.height()),
                        progress >= 100.0 ? QColor(Qt::red) : QColor(Qt::green));
            p->setPen(Qt::black);
            // With a one-pixel pen drawRect reaches one pixel past the right and bottom edges, so
            // the frame is drawn on a smaller rectangle to stay on the bar.
            p->drawRect(bar.adjusted(0, 0, -1, -1));
            p->setPen(Qt::blue);
            p->drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else {
            // "Open" is the text CellText gives for an alarm that is on. Changing that word there
            // would leave this lamp grey.
            const bool on = text == QLatin1String("Open");
            const int d = 10;
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::black);
            p->setBrush(on ? QColor(Qt::red) : QColor(Qt::lightGray));
            p->drawEllipse(QRect(r.left() + 8, r.center().y() - d / 2, d, d));
            p->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                            : QColor(Qt::black));
            // Moving only the left edge in by 16 pixels shifts the centred text 8 pixels to the
            // right, away from the lamp.
            p->drawText(r.adjusted(16, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
        }
        p->restore();
    }
};

} // namespace

// Keeps a reference to `data`, which must outlive the form. Edits go straight into it, so there is
// no cancel: closing the form by any route leaves them in place.
TExpendWin::TExpendWin(TExpendable &data, QWidget *parent) : QDialog(parent), data_(data) {
    setObjectName(QStringLiteral("ExpendWin"));
    setWindowTitle(QStringLiteral("机床维护设置"));
    auto *layout = new QVBoxLayout(this);

    // Row 0 holds the captions, so item i sits in row i + 1. The handlers below subtract 1 before
    // they call the data.
    StringGrid1 = new QTableWidget(TExpendable::ItemCount + 1, 7, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing is typed into the cells. Values change through CellClicked and EditClick, which ask
    // the data first and then redraw the row.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate, so the grid is made its parent to have it
    // deleted along with the grid.
    StringGrid1->setItemDelegate(new TExpendCellDelegate(StringGrid1));
    // Both scroll bars are off, so the fixed size has to hold every cell: 855 + 2 = 857 wide and
    // 30 * 11 + 2 = 332 high.
    int width = 2;
    for (int c = 0; c < 7; ++c) {
        StringGrid1->setColumnWidth(c, Widths[c]);
        width += Widths[c];
    }
    for (int r = 0; r <= TExpendable::ItemCount; ++r) {
        StringGrid1->setRowHeight(r, RowHeight);
        showRow(r);
    }
    StringGrid1->setFixedSize(width, RowHeight * (TExpendable::ItemCount + 1) + 2);
    layout->addWidget(StringGrid1);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Time Set："), this));
    TimeEdit = new QLineEdit(this);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->setFixedWidth(90);
    row->addWidget(TimeEdit);
    row->addWidget(new QLabel(QStringLiteral("(hr)"), this));
    EditButton = new QPushButton(QStringLiteral("Edit"), this);
    EditButton->setObjectName(QStringLiteral("EditButton"));
    row->addWidget(EditButton);
    row->addSpacing(30);
    row->addWidget(new QLabel(QStringLiteral("Change date："), this));
    // Starts at today, so Edit on the date column records today's date when no other was picked.
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy"));
    row->addWidget(DateTimePicker1);
    row->addStretch();
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    row->addWidget(CloseButton);
    layout->addLayout(row);

    // A child of the viewport, not of the dialog, so its position uses the same coordinates as
    // visualItemRect() in CellClicked.
    DateComboBox = new QComboBox(StringGrid1->viewport());
    DateComboBox->setObjectName(QStringLiteral("DateComboBox"));
    DateComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    DateComboBox->hide();
    DateComboBox->installEventFilter(this);
    // The selection starts on the first item's first value, as it can never sit on a caption.
    StringGrid1->setCurrentCell(1, 1);

    connect(StringGrid1, &QTableWidget::cellClicked, this, &TExpendWin::CellClicked);
    connect(EditButton, &QPushButton::clicked, this, &TExpendWin::EditClick);
    // Closing does not save. ShowExpendWin does that after exec() returns.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Copies one row from the data to the grid. All seven cells are refreshed, because one edit of the
// hours also changes the remaining time and the progress.
void TExpendWin::showRow(int row) {
    for (int c = 0; c < 7; ++c) {
        QTableWidgetItem *item = StringGrid1->item(row, c);
        // Cells are created on the first call, from the constructor, and reused later. The table
        // owns them.
        if (!item)
            StringGrid1->setItem(row, c, item = new QTableWidgetItem);
        item->setText(q(data_.CellText(row, c)));
        // The caption row and column are not data: never selected.
        if (row == 0 || c == 0)
            item->setFlags(Qt::ItemIsEnabled);
    }
}

bool TExpendWin::eventFilter(QObject *watched, QEvent *event) {
    // Its own list taking the focus is no leaving.
    if (watched == DateComboBox && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
        !DateComboBox->view()->window()->isVisible())
        DateComboBox->hide();
    // The event is passed on, so the combo box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Acts on the clicked cell by column: 6 flips the alarm, 1 and 3 copy hours into TimeEdit, 5 opens
// the date history. The other columns only hide an open history.
void TExpendWin::CellClicked(int row, int column) {
    // Done before the range check, so a click on a caption hides the list too.
    if (column != 5)
        DateComboBox->hide();
    if (row < 1 || row > TExpendable::ItemCount || column < 1)
        return;
    if (column == 6) {
        data_.ToggleHint(row - 1);
        showRow(row);
    } else if (column == 1 || column == 3) {
        // Only a copy to start from. The value reaches the data when EditClick runs, and that goes
        // to whichever cell is current then.
        TimeEdit->setText(StringGrid1->item(row, column)->text());
        TimeEdit->setFocus();
    } else if (column == 5) {
        // One combo box serves all rows, so it is refilled for the clicked item each time. Its
        // selection is not connected to anything: the list only shows the dates.
        DateComboBox->clear();
        for (const std::string &date : data_.ChangeDates(row - 1))
            DateComboBox->addItem(q(date));
        const QRect cell = StringGrid1->visualItemRect(StringGrid1->item(row, column));
        // As wide as its dates need, kept inside the grid.
        const int width = std::max(Widths[5], DateComboBox->sizeHint().width());
        // Moves the list left when it would pass the right edge. The cell starts at 675, so with a
        // viewport 855 wide and a list 200 wide the left edge is min(685, 655) = 655.
        const int left = std::min(cell.left() + 10, StringGrid1->viewport()->width() - width);
        DateComboBox->setGeometry(left, cell.top() + 10, width, RowHeight - 4);
        DateComboBox->setCurrentIndex(0);
        DateComboBox->show();
        // The list must hold the focus before it opens, as eventFilter hides it on the loss of
        // that focus.
        DateComboBox->setFocus();
        DateComboBox->showPopup();
    }
}

// Applies the input to the grid's current cell: TimeEdit for columns 1 and 3, the date picker for
// column 5. Other columns do nothing.
void TExpendWin::EditClick() {
    const int row = StringGrid1->currentRow(), column = StringGrid1->currentColumn();
    if (row < 1 || row > TExpendable::ItemCount)
        return;
    if (column == 1 || column == 3) {
        // Text that is refused leaves the data, the cell and the typed text as they were.
        if (data_.EditHours(row - 1, column, TimeEdit->text().trimmed().toStdString()))
            showRow(row);
    } else if (column == 5) {
        const QDate d = DateTimePicker1->date();
        TDateParts parts;
        parts.Year = d.year(), parts.Month = d.month(), parts.Day = d.day();
        // False when the item already holds this date; the row then needs no redraw.
        if (data_.AddChangeDate(row - 1, ShortDateText(EncodeDateTime(parts))))
            showRow(row);
    }
}

// Load, edit, then save if changed. `data` is declared before the form because the form refers to
// it.
void ShowExpendWin() {
    TExpendable data;
    data.Load(ExpendIniFile, GetSparkHours());
    {
        // The inner block destroys the form before the save, so a warning afterwards does not take
        // the closed form as its parent.
        TExpendWin form(data, QApplication::activeWindow());
        form.exec();
    }
    if (!data.Close(ExpendIniFile, GetSparkHours())) {
        TQtPrompt prompt(QApplication::activeWindow());
        prompt.Warning(CannotWriteFileText("System\\Expend.ini"));
    }
}
