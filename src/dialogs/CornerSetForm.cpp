// The form of the corner speed table over TCornerSet.
#include "dialogs/CornerSetUnit.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/TableForm.h"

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

// A view without table state of its own: each action goes to set_, and refresh() then copies the
// selected height and the cells back, so the screen also shows what set_ refused or clamped.
class TCornerSetWin : public QDialog {
public:
    TCornerSetWin(TCornerSet &set, QWidget *parent) : QDialog(parent), set_(set) {
        setObjectName("CornerSetWin");
        setWindowTitle("Arc Corner Setting");
        auto *layout = new QVBoxLayout(this);
        // Seven rows are the caption row and the six radius classes; five columns are the radius
        // labels, the two factors and two columns of dashes.
        StringGrid1 = MakeTableGrid(this, 7, 5, 620, 260);
        StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(StringGrid1);

        // The callback reads the members when it runs, so EditPanel may be created after it. The
        // edit buttons stay hidden until Unlock accepts the password.
        PassPanel = MakePasswordRow(this, "OK", PasswordEdit, OkButton, [this](const std::string &typed) {
            if (!set_.Unlock(typed))
                return;
            PassPanel->hide();
            EditPanel->show();
            UnlockTableGrid(StringGrid1);
            // Unlock moves the table to height 0, so both the box and the cells are stale here.
            refresh();
        });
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

        StringGrid1->setItem(0, 0, FixedCell("Arc radius(inch)"));
        StringGrid1->setItem(0, 1, FixedCell("SF(WS>3)"));
        StringGrid1->setItem(0, 2, FixedCell("SF"));
        for (int row = 0; row <= CornerRows; ++row) {
            if (row > 0)
                StringGrid1->setItem(row, 0, FixedCell(CornerRadiusTexts[size_t(row - 1)]));
            for (int column = 3; column <= 4; ++column)
                StringGrid1->setItem(row, column, FixedCell("------------"));
        }
        // A grid 620 wide gives (620 - 140 - 8) / 4 = 118 for each column after the first; one 260
        // high gives rows of (260 - 10) / 7 = 35.
        const int width = (StringGrid1->width() - 140 - 8) / 4;
        StringGrid1->setColumnWidth(0, 140);
        for (int column = 1; column <= 4; ++column)
            StringGrid1->setColumnWidth(column, width);
        for (int row = 0; row <= CornerRows; ++row)
            StringGrid1->setRowHeight(row, (StringGrid1->height() - 10) / 7);

        // With no current cell Qt reports -1 for row and column; set_ ignores that, as it does
        // captions and dashes. The connections below each keep a copy of this lambda, which
        // outlives the constructor that way.
        auto step = [this](int delta) {
            const int row = StringGrid1->currentRow(), column = StringGrid1->currentColumn();
            delta > 0 ? set_.Add(row, column) : set_.Dec(row, column);
            refresh();
        };
        connect(AddButton, &QPushButton::clicked, this, [step] { step(+1); });
        connect(DecButton, &QPushButton::clicked, this, [step] { step(-1); });
        connect(SaveButton, &QPushButton::clicked, this, [this] { set_.Save(); });
        // activated comes from the operator's choice, not from setCurrentIndex, so refresh()
        // cannot start another height change. When the change is refused, refresh() puts the box
        // back to the old height.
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
        if (!set_.Close())
            return; // the table could not be written: open with the edits
        // Only this call hides the dialog and ends exec(); returning before it leaves the modal
        // loop running.
        QDialog::done(result);
    }

private:
    // An index of -1 clears the box's selection, as for a height outside its items.
    void refresh() {
        HeightComboBox->setCurrentIndex(set_.BoxIndex());
        FillTableCells(StringGrid1, CornerRows, 2,
                       [this](int row, int column) -> const std::string & { return set_.Cell(row, column); });
    }

    // Not owned: the table must outlive the form.
    TCornerSet &set_;
};

// The prompt exists before the form because the table needs it; once the form is built, questions
// take it as their parent.
void ShowCornerSetWin(int heightIndex) {
    TQtPrompt prompt(QApplication::activeWindow());
    TCornerSet set(prompt);
    set.Open(heightIndex);
    TCornerSetWin form(set, QApplication::activeWindow());
    prompt.SetParent(&form);
    form.exec();
}
