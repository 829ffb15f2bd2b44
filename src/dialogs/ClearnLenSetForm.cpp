// The form of the clearance length table over TClearnLenSet.
#include "dialogs/ClearnLenSetUnit.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/TableForm.h"
#include "mainwindow/frame/KeyFilter.h"

#include <QApplication>

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// The widgets over a TClearnLenSet that the caller has already opened: the constructor shows its
// cells and its entry at once. Grid row and column numbers are the table's own, since row 0 and
// column 0 hold the headings. The password row gives way to the edit row after a successful
// unlock.
class TClearnLenSetWin : public QDialog {
public:
    TClearnLenSetWin(TClearnLenSet &set, QWidget *parent) : QDialog(parent), set_(set) {
        setObjectName("ClearnLenSetWin");
        setWindowTitle("Clear Setting");
        auto *layout = new QVBoxLayout(this);
        StringGrid1 = MakeTableGrid(this, ClearnLenRows + 1, 3, 700, 400);
        layout->addWidget(StringGrid1);

        // The callback uses EditPanel and ClearLenEdit, which are made further down; it runs only
        // on the operator's input, when they exist. A wrong password leaves the panels as they
        // were.
        PassPanel = MakePasswordRow(this, "OK", PasswordEdit, OkButton, [this](const std::string &typed) {
            if (!set_.Unlock(typed))
                return;
            PassPanel->hide();
            EditPanel->show();
            UnlockTableGrid(StringGrid1);
            ClearLenEdit->setFocus();
            ClearLenEdit->selectAll();
        });
        layout->addWidget(PassPanel);

        EditPanel = new QWidget(this);
        auto *edit = new QHBoxLayout(EditPanel);
        edit->addWidget(new QLabel("Input clear length:", EditPanel));
        ClearLenEdit = new QLineEdit(EditPanel);
        ClearLenEdit->setObjectName("ClearLenEdit");
        edit->addWidget(ClearLenEdit);
        edit->addWidget(new QLabel("(inch)", EditPanel));
        EditButton = new QPushButton("Edit", EditPanel);
        SaveButton = new QPushButton("Save", EditPanel);
        edit->addWidget(EditButton);
        edit->addWidget(SaveButton);
        EditPanel->hide();
        layout->addWidget(EditPanel);

        CloseButton = new QPushButton("Close", this);
        layout->addWidget(CloseButton, 0, Qt::AlignRight);

        StringGrid1->setItem(0, 0, FixedCell("G31/Clear Length"));
        StringGrid1->setItem(0, 1, FixedCell("Rough cut clear length(inch) WS>3"));
        StringGrid1->setItem(0, 2, FixedCell("Skim cut clear length(inch)"));
        for (int row = 1; row <= ClearnLenRows; ++row)
            StringGrid1->setItem(row, 0, FixedCell(QString::fromStdString(ClearnLenRowText(row))));
        // The angle texts stay whole in the program's font: at least 130 pixels.
        StringGrid1->resizeColumnToContents(0);
        // The two value columns share what is left, less 25 pixels. With a grid 700 wide and a
        // first column of 130 each gets (700 - 130 - 25) / 2 = 272.
        const int first = std::max(130, StringGrid1->columnWidth(0) + 8);
        StringGrid1->setColumnWidth(0, first);
        StringGrid1->setColumnWidth(1, (StringGrid1->width() - first - 25) / 2);
        StringGrid1->setColumnWidth(2, (StringGrid1->width() - first - 25) / 2);
        for (int row = 0; row <= ClearnLenRows; ++row)
            StringGrid1->setRowHeight(row, (StringGrid1->height() - 10) / 10);

        // The typed text must become the entry before Edit(), which reads only the entry. The
        // refresh then shows the text as the table holds it: a typed 0.05 comes back as 0.03937.
        auto editCell = [this] {
            set_.SetEntry(ClearLenEdit->text().toStdString());
            set_.Edit();
            refresh();
        };
        TKeyFilter::Install(ClearLenEdit, TKeyFilter::PositiveNumber, editCell);
        connect(EditButton, &QPushButton::clicked, this, editCell);
        connect(SaveButton, &QPushButton::clicked, this, [this] { set_.Save(); });
        connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
            // Leaves out the heading row and column, and the -1 that Qt reports when no cell is
            // current.
            if (row < 1 || column < 1)
                return;
            set_.Select(row, column);
            ClearLenEdit->setText(QString::fromStdString(set_.Entry()));
            ClearLenEdit->setFocus();
            ClearLenEdit->selectAll(); // typing replaces the value
        });
        connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
        // Enter belongs to the edits, not to a default button.
        for (QPushButton *button : findChildren<QPushButton *>())
            button->setAutoDefault(false);
        refresh();
        ClearLenEdit->setText(QString::fromStdString(set_.Entry()));
    }

    QTableWidget *StringGrid1;
    QWidget *PassPanel, *EditPanel;
    QLineEdit *PasswordEdit, *ClearLenEdit;
    QPushButton *OkButton, *EditButton, *SaveButton, *CloseButton;

protected:
    // Every way out asks about a changed table once.
    void done(int result) override {
        if (!set_.Close())
            return; // the table could not be written: open with the edits
        QDialog::done(result);
    }

private:
    // Copies the table into grid rows 1 to ClearnLenRows, columns 1 and 2. The return type is
    // spelled out as a reference so that the lambda does not copy each string.
    void refresh() {
        FillTableCells(StringGrid1, ClearnLenRows, 2,
                       [this](int row, int column) -> const std::string & { return set_.Cell(row, column); });
    }

    // Held by reference: the set must outlive the form, as it does in ShowClearnLenSetWin.
    TClearnLenSet &set_;
};

// The prompt has to exist before the set, and the set before the form. So the prompt starts with
// the active window as its parent and is moved to the form afterwards, which puts its questions
// over the dialog.
void ShowClearnLenSetWin() {
    TQtPrompt prompt(QApplication::activeWindow());
    TClearnLenSet set(prompt);
    set.Open();
    TClearnLenSetWin form(set, QApplication::activeWindow());
    prompt.SetParent(&form);
    form.exec();
}
