// The form of the clearance length table over TClearnLenSet.
#include "dialogs/ClearnLenSetUnit.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/GridDelegate.h"
#include "mainwindow/KeyFilter.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem *fixedItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(0xF0, 0xF0, 0xF0));
    return item;
}

} // namespace

class TClearnLenSetWin : public QDialog {
public:
    TClearnLenSetWin(TClearnLenSet &set, QWidget *parent) : QDialog(parent), set_(set) {
        setObjectName("ClearnLenSetWin");
        setWindowTitle("Clear Setting");
        auto *layout = new QVBoxLayout(this);
        StringGrid1 = new QTableWidget(ClearnLenRows + 1, 3, this);
        StringGrid1->setObjectName("StringGrid1");
        StringGrid1->horizontalHeader()->hide();
        StringGrid1->verticalHeader()->hide();
        StringGrid1->setItemDelegate(new TCentredCellDelegate(StringGrid1));
        StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
        StringGrid1->setShowGrid(false);
        StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        StringGrid1->setFixedSize(700, 400);
        StringGrid1->setEnabled(false);
        layout->addWidget(StringGrid1);

        PassPanel = new QWidget(this);
        auto *pass = new QHBoxLayout(PassPanel);
        pass->addWidget(new QLabel("Input password:", PassPanel));
        PasswordEdit = new QLineEdit(PassPanel);
        PasswordEdit->setObjectName("PasswordEdit");
        PasswordEdit->setEchoMode(QLineEdit::Password);
        pass->addWidget(PasswordEdit);
        OkButton = new QPushButton("OK", PassPanel);
        pass->addWidget(OkButton);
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

        StringGrid1->setItem(0, 0, fixedItem("G31/Clear Length"));
        StringGrid1->setItem(0, 1, fixedItem("Rough cut clear length(inch) WS>3"));
        StringGrid1->setItem(0, 2, fixedItem("Skim cut clear length(inch)"));
        for (int row = 1; row <= ClearnLenRows; ++row)
            StringGrid1->setItem(row, 0, fixedItem(QString::fromStdString(ClearnLenRowText(row))));
        StringGrid1->setColumnWidth(0, 130);
        StringGrid1->setColumnWidth(1, (StringGrid1->width() - 130 - 25) / 2);
        StringGrid1->setColumnWidth(2, (StringGrid1->width() - 130 - 25) / 2);
        for (int row = 0; row <= ClearnLenRows; ++row)
            StringGrid1->setRowHeight(row, (StringGrid1->height() - 10) / 10);

        auto unlock = [this] {
            const bool ok = set_.Unlock(PasswordEdit->text().toStdString());
            PasswordEdit->clear();
            if (!ok)
                return;
            PassPanel->hide();
            EditPanel->show();
            StringGrid1->setEnabled(true);
            StringGrid1->setShowGrid(true);
            StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
            StringGrid1->setCurrentCell(1, 1);
            ClearLenEdit->setFocus();
        };
        connect(OkButton, &QPushButton::clicked, this, unlock);
        connect(PasswordEdit, &QLineEdit::returnPressed, this, unlock);
        auto editCell = [this] {
            set_.SetEntry(ClearLenEdit->text().toStdString());
            set_.Edit();
            refresh();
        };
        TKeyFilter::Install(ClearLenEdit, TKeyFilter::PositiveNumber, editCell);
        connect(EditButton, &QPushButton::clicked, this, editCell);
        connect(SaveButton, &QPushButton::clicked, this, [this] { set_.Save(); });
        connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
            if (row < 1 || column < 1)
                return;
            set_.Select(row, column);
            ClearLenEdit->setText(QString::fromStdString(set_.Entry()));
            ClearLenEdit->setFocus();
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
        set_.Close();
        QDialog::done(result);
    }

private:
    void refresh() {
        for (int row = 1; row <= ClearnLenRows; ++row)
            for (int column = 1; column <= 2; ++column) {
                const QString text = QString::fromStdString(set_.Cell(row, column));
                if (QTableWidgetItem *item = StringGrid1->item(row, column))
                    item->setText(text);
                else
                    StringGrid1->setItem(row, column, new QTableWidgetItem(text));
            }
    }

    TClearnLenSet &set_;
};

void ShowClearnLenSetWin() {
    TQtPrompt prompt(QApplication::activeWindow());
    TClearnLenSet set(prompt);
    set.Open();
    TClearnLenSetWin form(set, QApplication::activeWindow());
    prompt.SetParent(&form);
    form.exec();
}
