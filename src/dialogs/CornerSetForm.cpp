// The form of the corner speed table over TCornerSet.
#include "dialogs/CornerSetUnit.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/GridDelegate.h"

#include <QApplication>
#include <QComboBox>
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

class TCornerSetWin : public QDialog {
public:
    TCornerSetWin(TCornerSet &set, QWidget *parent) : QDialog(parent), set_(set) {
        setObjectName("CornerSetWin");
        setWindowTitle("Arc Corner Setting");
        auto *layout = new QVBoxLayout(this);
        StringGrid1 = new QTableWidget(7, 5, this);
        StringGrid1->setObjectName("StringGrid1");
        StringGrid1->horizontalHeader()->hide();
        StringGrid1->verticalHeader()->hide();
        StringGrid1->setItemDelegate(new TCentredCellDelegate(StringGrid1));
        StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
        StringGrid1->setShowGrid(false);
        StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        StringGrid1->setFixedSize(620, 260);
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
        AddButton = new QPushButton("Add", EditPanel);
        DecButton = new QPushButton("Dec", EditPanel);
        SaveButton = new QPushButton("Save", EditPanel);
        edit->addWidget(AddButton);
        edit->addWidget(DecButton);
        edit->addWidget(SaveButton);
        edit->addWidget(new QLabel("Height(inch)", EditPanel));
        HeightComboBox = new QComboBox(EditPanel);
        HeightComboBox->setObjectName("HeightComboBox");
        for (const char *text : CornerHeightTexts)
            HeightComboBox->addItem(text);
        edit->addWidget(HeightComboBox);
        EditPanel->hide();
        layout->addWidget(EditPanel);

        CloseButton = new QPushButton("Close", this);
        layout->addWidget(CloseButton, 0, Qt::AlignRight);

        StringGrid1->setItem(0, 0, fixedItem("Arc radius(inch)"));
        StringGrid1->setItem(0, 1, fixedItem("SF(WS>3)"));
        StringGrid1->setItem(0, 2, fixedItem("SF"));
        for (int row = 0; row <= CornerRows; ++row) {
            if (row > 0)
                StringGrid1->setItem(row, 0, fixedItem(CornerRadiusTexts[size_t(row - 1)]));
            for (int column = 3; column <= 4; ++column)
                StringGrid1->setItem(row, column, fixedItem("------------"));
        }
        const int width = (StringGrid1->width() - 140 - 8) / 4;
        StringGrid1->setColumnWidth(0, 140);
        for (int column = 1; column <= 4; ++column)
            StringGrid1->setColumnWidth(column, width);
        for (int row = 0; row <= CornerRows; ++row)
            StringGrid1->setRowHeight(row, (StringGrid1->height() - 10) / 7);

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
            refresh();
        };
        connect(OkButton, &QPushButton::clicked, this, unlock);
        connect(PasswordEdit, &QLineEdit::returnPressed, this, unlock);
        auto step = [this](int delta) {
            const int row = StringGrid1->currentRow(), column = StringGrid1->currentColumn();
            delta > 0 ? set_.Add(row, column) : set_.Dec(row, column);
            refresh();
        };
        connect(AddButton, &QPushButton::clicked, this, [step] { step(+1); });
        connect(DecButton, &QPushButton::clicked, this, [step] { step(-1); });
        connect(SaveButton, &QPushButton::clicked, this, [this] { set_.Save(); });
        connect(HeightComboBox, &QComboBox::activated, this, [this](int index) {
            set_.ChangeHeight(index);
            refresh();
        });
        connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
        // Enter belongs to the edits, not to a default button.
        for (QPushButton *button : findChildren<QPushButton *>())
            button->setAutoDefault(false);
        refresh();
    }

    QTableWidget *StringGrid1;
    QWidget *PassPanel, *EditPanel;
    QLineEdit *PasswordEdit;
    QPushButton *OkButton, *AddButton, *DecButton, *SaveButton, *CloseButton;
    QComboBox *HeightComboBox;

protected:
    // Every way out (Close, Esc, the window's own close) asks about a changed table once.
    void done(int result) override {
        set_.Close();
        QDialog::done(result);
    }

private:
    void refresh() {
        HeightComboBox->setCurrentIndex(set_.BoxIndex());
        for (int row = 1; row <= CornerRows; ++row)
            for (int column = 1; column <= 2; ++column) {
                const QString text = QString::fromStdString(set_.Cell(row, column));
                if (QTableWidgetItem *item = StringGrid1->item(row, column))
                    item->setText(text);
                else
                    StringGrid1->setItem(row, column, new QTableWidgetItem(text));
            }
    }

    TCornerSet &set_;
};

void ShowCornerSetWin(int heightIndex) {
    TQtPrompt prompt(QApplication::activeWindow());
    TCornerSet set(prompt);
    set.Open(heightIndex);
    TCornerSetWin form(set, QApplication::activeWindow());
    prompt.SetParent(&form);
    form.exec();
}
