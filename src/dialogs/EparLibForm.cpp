// The form of the E-parameter library dialog and its modal opening.
#include "dialogs/DialogPrompt.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/FormKit.h"
#include "dialogs/GridDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order is that of TEparLibBox, because the loops cast the index to it; the pointer lists in
// the constructor and in box() must follow the same order. The names also serve as object names,
// and each label is called by its box's name plus "Label".
const char *const BoxNames[lbBoxCount] = {"MateComboBox",  "ThickComboBox", "WireComboBox",
                                          "FlushComboBox", "ConComboBox",   "RouComboBox"};
const char *const BoxLabels[lbBoxCount] = {"Material", "Thickness", "Wire", "Flush", "Mode", "Roughness"};
// The position is the field number passed to lib_. Field i belongs to grid column i + 1, since
// column 0 comes before the fields. The last entry, 14, is display only.
const char *const EditNames[15] = {"OnEdit", "OffEdit", "IpEdit",     "HpEdit",     "MaEdit",
                                   "SvEdit", "VEdit",   "SfEdit",     "RcEdit",     "WsEdit",
                                   "WtEdit", "WpEdit",  "OffsetEdit", "TapOffEdit", "ENoEdit"};
const char *const ShownNames[5] = {"WireSpeedEdit", "TensionEdit", "SpeedEdit", "VoltageEdit", "CurrentEdit"};
const char *const ShownTexts[5] = {"丝速（档）", "张力（gf）", "加工速度", "加工电压（V）", "加工电流（A）"};
// The widths listed add up to 826 pixels, which sets the minimum width of the grid.
const int ColumnWidths[EparLibColumns] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 80, 96};

} // namespace

// Builds the widgets and connects them to lib_, which holds the whole state: a handler passes the
// user's action to lib_ and then calls Refresh to show the outcome. The form keeps only a
// reference, so the library object must outlive it.
TEparLibFrm::TEparLibFrm(TEparLib &lib, QWidget *parent) : QDialog(parent), lib_(lib) {
    setObjectName("EparLibFrm");
    setWindowTitle("Cut Eparamater Library");
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    LibRadioGroup = named<QGroupBox>("LibRadioGroup", this, QStringLiteral("Library"));
    auto *radios = new QVBoxLayout(LibRadioGroup);
    StandardRadio = named<QRadioButton>("StandardRadio", LibRadioGroup, QStringLiteral("Standard"));
    CustomRadio = named<QRadioButton>("CustomRadio", LibRadioGroup, QStringLiteral("Custom"));
    radios->addWidget(StandardRadio);
    radios->addWidget(CustomRadio);
    top->addWidget(LibRadioGroup);

    ConditionGroup = named<QGroupBox>("ConditionGroup", this, QStringLiteral("Working Condition"));
    auto *condition = new QGridLayout(ConditionGroup);
    // Addresses of the member pointers, so that one loop can create each box and store it in its
    // own member.
    QComboBox **boxes[lbBoxCount] = {&MateComboBox,  &ThickComboBox, &WireComboBox,
                                     &FlushComboBox, &ConComboBox,   &RouComboBox};
    for (int b = 0; b < lbBoxCount; ++b) {
        auto *label = named<QLabel>((std::string(BoxNames[b]) + "Label").c_str(), ConditionGroup,
                                    QString::fromLatin1(BoxLabels[b]));
        *boxes[b] = named<QComboBox>(BoxNames[b], ConditionGroup);
        (*boxes[b])->setMinimumWidth(130);
        // The boxes keep their width whatever a table holds (a long material name would squeeze the
        // others); a longer item is shortened in the middle.
        (*boxes[b])->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        (*boxes[b])->setMinimumContentsLength(12);
        (*boxes[b])->view()->setTextElideMode(Qt::ElideMiddle);
        (*boxes[b])->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Three boxes to a band, each band a label row above a box row. The columns come out as 0,
        // 3 and 5, which leaves column 1 free for the "+" button beside the material box. Box 4,
        // for example, has its label at row 2, column 3 and its list at row 3.
        condition->addWidget(label, (b / 3) * 2, (b % 3) * 2 + (b % 3 == 0 ? 0 : 1));
        condition->addWidget(*boxes[b], (b / 3) * 2 + 1, (b % 3) * 2 + (b % 3 == 0 ? 0 : 1));
        // QComboBox sends activated only for a choice made by the user, so the index set in
        // Refresh does not come back here.
        connect(*boxes[b], &QComboBox::activated, this, [this, b](int i) {
            lib_.Select(TEparLibBox(b), i);
            Refresh();
        });
    }
    // The labels are found by the object names given in the loop above, so this must run after it.
    // The boxes keep their meaning for lib_; only the wording changes.
    if (IsESetType(lib_.ParamType())) {
        findChild<QLabel *>("FlushComboBoxLabel")->setText("Work fluid");
        findChild<QLabel *>("RouComboBoxLabel")->setText("Cut-Num");
    }
    AddMateButton = named<QPushButton>("AddMateButton", ConditionGroup, QStringLiteral("+"));
    AddMateButton->setFixedWidth(30);
    AddMateButton->setToolTip("Add material");
    condition->addWidget(AddMateButton, 1, 1);
    CutComboBox = named<QComboBox>("CutComboBox", ConditionGroup);
    CutComboBox->addItems({"1", "2", "3", "4", "5", "6"});
    CutComboBox->setVisible(false);
    InsertCodeButton = named<QPushButton>("InsertCodeButton", ConditionGroup,
                                          QString::fromLatin1(lib_.Mode() == 1 ? "Ok" : "Insert"));
    InsertCodeButton->setMinimumHeight(48);
    // Column 6 lies right of the last box, and the button spans both bands, rows 0 to 3.
    condition->addWidget(InsertCodeButton, 0, 6, 4, 1);
    top->addWidget(ConditionGroup, 1);

    auto *items = named<QGroupBox>("ItemsGroup", this, QStringLiteral("Library items"));
    auto *itemsLayout = new QVBoxLayout(items);
    StringGrid1 = named<QTableWidget>("StringGrid1", items, 1, EparLibColumns);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setItemDelegate(new TCentredCellDelegate(StringGrid1));
    // The frame on both sides plus two spare pixels. With the column widths added this becomes the
    // minimum width, which is why the horizontal scroll bar can be turned off below.
    int gridWidth = 2 * StringGrid1->frameWidth() + 2;
    for (int c = 0; c < EparLibColumns; ++c) {
        StringGrid1->setColumnWidth(c, ColumnWidths[c]);
        gridWidth += ColumnWidths[c];
    }
    // Every column and the six rows of a condition are seen without scrolling.
    StringGrid1->setMinimumSize(gridWidth, StringGrid1->horizontalHeader()->sizeHint().height() +
                                               (MaxEparLibRows + 1) *
                                                   StringGrid1->verticalHeader()->defaultSectionSize());
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(StringGrid1);
    PopupMenu1->setObjectName("PopupMenu1");
    AddToUserItem = PopupMenu1->addAction("Add to user define");
    AddToUserItem->setObjectName("AddToUserItem");
    EditItem = PopupMenu1->addAction("Edit");
    EditItem->setObjectName("EditItem");
    // A scroll area reports the menu position in viewport coordinates, so it is mapped from the
    // viewport and not from the grid itself.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });
    connect(AddToUserItem, &QAction::triggered, this, [this] { act(&TEparLib::CopyToUser); });
    connect(EditItem, &QAction::triggered, this, [this] { act(&TEparLib::Modify); });
    // Grid rows count from 0 and library rows from 1. Refresh then puts the mark back on the
    // library's current row if that is not the one clicked.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        lib_.SelectRow(row + 1);
        Refresh();
    });
    itemsLayout->addWidget(StringGrid1);
    outer->addWidget(items, 1);

    auto *bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    ItemGroup = named<QGroupBox>("ItemGroup", this, QStringLiteral("Item"));
    auto *fields = new QGridLayout(ItemGroup);
    // Eight fields to a band: field 9 gets its label at row 2, column 1 and its edit at row 3.
    for (int i = 0; i < 15; ++i) {
        EditLabels[size_t(i)] = named<QLabel>((std::string(EditNames[i]) + "Label").c_str(), ItemGroup);
        Edits[size_t(i)] = named<QLineEdit>(EditNames[i], ItemGroup);
        Edits[size_t(i)]->setFixedWidth(i >= 12 ? 80 : 52);
        fields->addWidget(EditLabels[size_t(i)], (i / 8) * 2, i % 8);
        fields->addWidget(Edits[size_t(i)], (i / 8) * 2 + 1, i % 8);
        // Field 14 is left out, so it neither reports typing nor is checked when the focus leaves
        // it.
        if (i < 14) {
            // textEdited is sent for typing but not for setText, so the texts written by Refresh
            // do not loop back into lib_.
            connect(Edits[size_t(i)], &QLineEdit::textEdited, this, [this, i](const QString &text) {
                lib_.FieldEdited(i, text.toStdString());
                Refresh();
            });
            Edits[size_t(i)]->installEventFilter(this);
        }
    }
    for (int i = 0; i < 5; ++i) {
        ShownLabels[size_t(i)] = named<QLabel>((std::string(ShownNames[i]) + "Label").c_str(), ItemGroup,
                                               QString::fromUtf8(ShownTexts[i]));
        ShownEdits[size_t(i)] = named<QLineEdit>(ShownNames[i], ItemGroup);
        ShownEdits[size_t(i)]->setReadOnly(true);
        ShownEdits[size_t(i)]->setFixedWidth(100);
        // These sit below the two bands of fields, each two columns wide; the last one takes
        // columns 8 and 9.
        fields->addWidget(ShownLabels[size_t(i)], 4, i * 2, 1, 2);
        fields->addWidget(ShownEdits[size_t(i)], 5, i * 2, 1, 2);
    }
    bottom->addWidget(ItemGroup, 1);

    ButtonPanel = named<QWidget>("ButtonPanel", this);
    auto *buttons = new QVBoxLayout(ButtonPanel);
    AddButton = named<QPushButton>("AddButton", ButtonPanel, QStringLiteral("Add"));
    SaveButton = named<QPushButton>("SaveButton", ButtonPanel, QStringLiteral("Save"));
    DeleteButton = named<QPushButton>("DeleteButton", ButtonPanel, QStringLiteral("Delete"));
    ModifyButton = named<QPushButton>("ModifyButton", ButtonPanel, QStringLiteral("Modify"));
    for (QPushButton *b : {AddButton, SaveButton, DeleteButton, ModifyButton})
        buttons->addWidget(b);
    bottom->addWidget(ButtonPanel);

    connect(StandardRadio, &QRadioButton::clicked, this, [this] {
        lib_.SetLibrary(false);
        Refresh();
    });
    connect(CustomRadio, &QRadioButton::clicked, this, [this] {
        lib_.SetLibrary(true);
        Refresh();
    });
    connect(AddMateButton, &QPushButton::clicked, this, [this] { act(&TEparLib::AddMaterial); });
    connect(AddButton, &QPushButton::clicked, this, [this] { act(&TEparLib::AddRows); });
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        // A failed save that names a column leads the user to the faulty value: column 3, for
        // example, marks that cell and puts the cursor in Edits[2]. Refresh comes first because it
        // sets which fields are enabled, and a disabled one does not take the focus. A failure
        // without a column only refreshes.
        if (!lib_.Save() && lib_.BadColumn() > 0) {
            Refresh();
            StringGrid1->setCurrentCell(lib_.CurrentRow() - 1, lib_.BadColumn());
            Edits[size_t(lib_.BadColumn() - 1)]->setFocus();
            return;
        }
        Refresh();
    });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { act(&TEparLib::Delete); });
    connect(ModifyButton, &QPushButton::clicked, this, [this] { act(&TEparLib::Modify); });
    // accept() ends in done(), so lib_ can still refuse to close.
    connect(InsertCodeButton, &QPushButton::clicked, this, [this] { accept(); });
    // Must stay last, since Refresh touches nearly all the widgets made above.
    Refresh();
}

void TEparLibFrm::done(int result) {
    if (lib_.Close(result == QDialog::Accepted))
        QDialog::done(result);
}

QComboBox *TEparLibFrm::box(TEparLibBox b) const {
    QComboBox *const boxes[lbBoxCount] = {MateComboBox,  ThickComboBox, WireComboBox,
                                          FlushComboBox, ConComboBox,   RouComboBox};
    return boxes[b];
}

// Runs one parameterless action of the library and shows its effect. Save is not routed through
// here because its handler needs the result.
void TEparLibFrm::act(void (TEparLib::*action)()) {
    (lib_.*action)();
    Refresh();
}

// Copies the library's state to the widgets and takes nothing back from them, so it may be called
// after any change. Signals of the radio buttons, boxes and grid are blocked while they are set,
// so that the update does not look like input from the user.
void TEparLibFrm::Refresh() {
    const TEparLib::TEnables &en = lib_.Enables();
    {
        const QSignalBlocker s(StandardRadio), c(CustomRadio);
        StandardRadio->setChecked(!lib_.Custom());
        CustomRadio->setChecked(lib_.Custom());
    }
    LibRadioGroup->setEnabled(en.Library);
    ConditionGroup->setEnabled(en.Condition);
    for (int b = 0; b < lbBoxCount; ++b) {
        QComboBox *combo = box(TEparLibBox(b));
        const QSignalBlocker block(combo);
        const auto &items = lib_.Items(TEparLibBox(b));
        // The entries are rebuilt when their number differs, for example when a material has been
        // added; otherwise the existing ones are kept.
        if (combo->count() != int(items.size())) {
            combo->clear();
            for (const std::string &item : items)
                combo->addItem(q(item));
        }
        // Availability is asked again on every refresh. An unavailable entry turns grey on white
        // but is not disabled, so it can still be chosen; an empty QVariant gives the entry its
        // normal colours back.
        for (int i = 0; i < combo->count(); ++i) {
            const bool available = lib_.ItemAvailable(TEparLibBox(b), i);
            combo->setItemData(i, available ? QVariant() : QVariant(QColor(0xC0, 0xC0, 0xC0)),
                               Qt::ForegroundRole);
            combo->setItemData(i, available ? QVariant() : QVariant(QColor(Qt::white)), Qt::BackgroundRole);
        }
        // Set after any refill, because clear() loses the current index.
        combo->setCurrentIndex(lib_.Selected(TEparLibBox(b)));
    }
    InsertCodeButton->setEnabled(en.Confirm);

    {
        // Without the blocker, moving the current cell below would call the row handler, which
        // calls Refresh again from inside itself.
        const QSignalBlocker block(StringGrid1);
        StringGrid1->setRowCount(lib_.RowCount());
        for (int c = 0; c < EparLibColumns; ++c)
            StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(q(lib_.Header(c))));
        for (int r = 0; r < lib_.RowCount(); ++r) {
            for (int c = 0; c < EparLibColumns; ++c) {
                // Cells are created once and then only get new text. Rows added by setRowCount
                // start with null items, and column 0 takes the button colour to stand out as a
                // heading.
                QTableWidgetItem *item = StringGrid1->item(r, c);
                if (!item) {
                    item = new QTableWidgetItem;
                    if (c == 0)
                        item->setBackground(palette().color(QPalette::Button));
                    StringGrid1->setItem(r, c, item);
                }
                item->setText(q(lib_.Cell(r + 1, c)));
            }
        }
        // The cell moves only when the row differs, so the column the user clicked stays current.
        if (StringGrid1->currentRow() != lib_.CurrentRow() - 1)
            StringGrid1->setCurrentCell(lib_.CurrentRow() - 1, 1);
    }
    AddToUserItem->setEnabled(en.AddToUser);
    EditItem->setEnabled(en.Edit);

    const bool eSet = IsESetType(lib_.ParamType());
    ItemGroup->setEnabled(en.ItemGroup);
    for (int i = 0; i < 15; ++i) {
        QLineEdit *edit = Edits[size_t(i)];
        EditLabels[size_t(i)]->setText(q(lib_.FieldLabel(i)));
        // setText moves the cursor to the end, and Refresh runs after each typed character.
        // Writing only a differing text lets the user go on typing in the middle of a value.
        if (edit->text() != q(lib_.Field(i)))
            edit->setText(q(lib_.Field(i)));
        QPalette p = edit->palette();
        p.setColor(QPalette::Base,
                   en.ItemGroup && i < 14 ? QColor(Qt::white) : palette().color(QPalette::Button));
        edit->setPalette(p);
    }
    // Set after the group was enabled: a child disabled on its own stays so inside an enabled
    // group.
    Edits[14]->setEnabled(false);
    // The types of IsESetType show neither field 13 nor the five read-only fields, so their labels
    // are hidden with them.
    Edits[13]->setVisible(!eSet);
    EditLabels[13]->setVisible(!eSet);
    for (int i = 0; i < 5; ++i) {
        ShownEdits[size_t(i)]->setText(q(lib_.ShownField(i)));
        ShownEdits[size_t(i)]->setVisible(!eSet);
        ShownLabels[size_t(i)]->setVisible(!eSet);
    }

    // The editing buttons appear for the custom library only.
    ButtonPanel->setVisible(lib_.Custom());
    AddButton->setEnabled(en.Add);
    SaveButton->setEnabled(en.Save);
    DeleteButton->setEnabled(en.Delete);
    ModifyButton->setEnabled(en.Modify);
}

// Checks a field when the focus leaves it and brings the focus back if lib_ rejects the value. The
// event itself always goes on to the base class, so the edit still finishes its own focus
// handling.
bool TEparLibFrm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && !checking_) {
        for (int i = 0; i < 14; ++i) {
            if (watched != Edits[size_t(i)])
                continue;
            // A box opened during the check, or the setFocus below, causes further FocusOut
            // events; the flag keeps these from starting a second check.
            checking_ = true;
            if (!lib_.CheckField(i))
                Edits[size_t(i)]->setFocus();
            checking_ = false;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the dialog from opening the files to collecting the result. `lines` is emptied first, so a
// failed opening returns 0 with no lines left from an earlier call.
int ShowEparLibrary(int paramType, const std::string &folder, int mode, bool inch,
                    std::vector<std::string> &lines) {
    lines.clear();
    // The order of these locals matters: lib uses prompt and form uses lib, and they are destroyed
    // in reverse.
    TQtPrompt prompt(QApplication::activeWindow());
    TEparLib lib(prompt);
    std::string missing;
    if (!lib.Open(paramType, folder, mode, inch, missing)) {
        prompt.Warning("Cannot open file \"" + missing + "\".");
        return 0;
    }
    TEparLibFrm form(lib, QApplication::activeWindow());
    // From here on, boxes open over the form instead of the window behind it.
    prompt.SetParent(&form);
    form.exec();
    // Called whether the dialog was accepted or cancelled; lib learned which through Close.
    return lib.Finish(lines);
}
