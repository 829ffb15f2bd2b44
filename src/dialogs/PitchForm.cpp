// The form of the pitch dialog and its modal opening.
#include "dialogs/DialogPrompt.h"
#include "dialogs/FormKit.h"
#include "dialogs/GridDelegate.h"
#include "dialogs/PitchUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These arrays share the index of PitchAxisCodes: entry i names the button, caption and state box
// of the same axis, so a change of order has to be made in all of them.
const char *const AxisNames[PitchSwitches] = {"AxisBtnX",    "AxisBtnY",    "AxisBtnU",   "AxisBtnV",
                                              "AxisVerBtnX", "AxisVerBtnY", "AxisVerBtnZ"};
const char *const AxisTexts[PitchSwitches] = {"X", "Y", "U", "V", "X Straight", "Y Straight", "Z Straight"};
const char *const StateNames[PitchSwitches] = {"StateX",    "StateY",    "StateU",   "StateV",
                                               "StateVerX", "StateVerY", "StateVerZ"};
constexpr int CellWidth = 66, CellHeight = 24, HeaderWidth = 52;

} // namespace

// Builds the widgets, then fills them from `pitch` through Refresh. The form keeps only a
// reference, so `pitch` has to be opened before and outlive the form.
TPitchWin::TPitchWin(TPitch &pitch, std::string folder, QWidget *parent)
    : QDialog(parent), pitch_(pitch), folder_(std::move(folder)) {
    setObjectName("PitchWin");
    setWindowTitle("Pitch Setting");
    auto *outer = new QHBoxLayout(this);

    AxisGroup = named<QGroupBox>("AxisGroup", this, QStringLiteral("Select Axis"));
    auto *axes = new QGridLayout(AxisGroup);
    for (int i = 0; i < PitchSwitches; ++i) {
        AxisButtons[size_t(i)] =
            named<QRadioButton>(AxisNames[i], AxisGroup, QString::fromUtf8(AxisTexts[i]));
        StateBoxes[size_t(i)] = named<QComboBox>(StateNames[i], AxisGroup);
        // Index 0 means on and index 1 off; the handler below and Refresh both rely on this order.
        StateBoxes[size_t(i)]->addItems({"ON", "OFF"});
        axes->addWidget(AxisButtons[size_t(i)], i, 0);
        axes->addWidget(StateBoxes[size_t(i)], i, 1);
        // `clicked` comes from the operator and not from setChecked, so Refresh can move the mark
        // without picking an axis again.
        connect(AxisButtons[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            // A table that could not be saved keeps its axis, page and edits.
            if (pitch_.PickAxis(PitchAxisCodes[size_t(i)], folder_))
                PageControl1->setCurrentIndex(0);
            // Runs after a refused pick too: the button just clicked is already marked, and this
            // moves the mark back to the axis still loaded.
            Refresh();
        });
        // Only an operator's choice marks the switches changed.
        connect(StateBoxes[size_t(i)], &QComboBox::activated, this,
                [this, i](int index) { pitch_.SetSwitch(i, index == 0); });
    }
    // One column of controls beside the grids, so that all eight page tabs fit above them.
    auto *side = new QVBoxLayout;
    outer->addLayout(side);
    side->addWidget(AxisGroup);

    PageControl1 = named<QTabWidget>("PageControl1", this);
    for (int k = 0; k < PitchPages; ++k) {
        const std::string name = "StringGrid" + std::to_string(k + 1);
        // The logic counts row 0 and column 0 as headers, while the table widget keeps its headers
        // apart. Logic cell (r, c) is therefore item (r - 1, c - 1), and the widget is one smaller
        // in both directions.
        auto *grid = named<QTableWidget>(name.c_str(), nullptr, PitchGridRows - 1, PitchGridColumns - 1);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setItemDelegate(new TCentredCellDelegate(grid));
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->horizontalHeader()->setDefaultSectionSize(CellWidth);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(CellHeight);
        grid->verticalHeader()->setFixedWidth(HeaderWidth);
        grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // With both scroll bars off the whole grid has to fit, so its size is the headers plus the
        // cells, and 4 pixels more for the frame.
        grid->setFixedSize(HeaderWidth + CellWidth * (PitchGridColumns - 1) + 4,
                           grid->horizontalHeader()->sizeHint().height() + CellHeight * (PitchGridRows - 1) +
                               4);
        // Refresh and step set texts through item() without a null test, so every cell needs its
        // item from the start.
        for (int r = 0; r < PitchGridRows - 1; ++r)
            for (int c = 0; c < PitchGridColumns - 1; ++c)
                grid->setItem(r, c, new QTableWidgetItem);
        // Also fires when Refresh sets the current cell; refreshing_ keeps that from going back
        // into the logic. Row or column is -1 when no cell is current.
        connect(grid, &QTableWidget::currentCellChanged, this, [this, k](int row, int column) {
            if (refreshing_ || row < 0 || column < 0)
                return;
            pitch_.SelectCell(k, row + 1, column + 1);
            Label2->setText(q(pitch_.DataLabel()));
        });
        Grids[size_t(k)] = grid;
        PageControl1->addTab(grid, QString());
    }
    // Hiding tabs in Refresh can move the current tab and fire this as well, hence the same guard.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (refreshing_ || page < 0)
            return;
        pitch_.SetPage(page);
        Label2->setText(q(pitch_.DataLabel()));
    });
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px; }"));
    outer->addWidget(PageControl1);

    Label1 = named<QLabel>("Label1", this);
    Label2 = named<QLabel>("Label2", this);
    side->addWidget(Label1);
    side->addWidget(Label2);

    PageControl2 = named<QStackedWidget>("PageControl2", this);
    auto *passPage = new QWidget;
    auto *passLayout = new QVBoxLayout(passPage);
    passLayout->addWidget(new QLabel(QStringLiteral("Input Passward :"), passPage));
    PasswordEdit = named<QLineEdit>("PasswordEdit", passPage);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    BtnCheck = named<QPushButton>("BtnCheck", passPage, QStringLiteral("OK"));
    passLayout->addWidget(PasswordEdit);
    passLayout->addWidget(BtnCheck);
    auto *editPage = new QWidget;
    auto *editLayout = new QVBoxLayout(editPage);
    AddBtn = named<QPushButton>("AddBtn", editPage, QStringLiteral("Add(F4)"));
    DecBtn = named<QPushButton>("DecBtn", editPage, QStringLiteral("Dec(F5)"));
    editLayout->addWidget(AddBtn);
    editLayout->addWidget(DecBtn);
    // The order of these two calls fixes the indexes Refresh uses: 0 asks for the password, 1
    // holds the Add and Dec buttons.
    PageControl2->addWidget(passPage);
    PageControl2->addWidget(editPage);
    side->addWidget(PageControl2);
    connect(BtnCheck, &QPushButton::clicked, this, [this] { check(); });
    connect(PasswordEdit, &QLineEdit::returnPressed, this, [this] { check(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { step(+1); });
    connect(DecBtn, &QPushButton::clicked, this, [this] { step(-1); });

    LoadBtn = named<QPushButton>("LoadBtn", this, QStringLiteral("Load RTL File"));
    ExportBtn = named<QPushButton>("ExportBtn", this, QStringLiteral("Export Txt File"));
    side->addWidget(LoadBtn);
    side->addWidget(ExportBtn);
    connect(LoadBtn, &QPushButton::clicked, this, [this] {
        // The import may change the table, so the grids are read again whether or not it
        // succeeded.
        pitch_.LoadRtl(folder_);
        Refresh();
    });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { pitch_.ExportReport(folder_); });

    VerifyGroup = named<QGroupBox>("VerifyGroup", this, QStringLiteral("Verify Offset :(mm)"));
    auto *verify = new QGridLayout(VerifyGroup);
    LengthEdit = named<QLineEdit>("LengthEdit", VerifyGroup);
    OffsetLenEdit = named<QLineEdit>("OffsetLenEdit", VerifyGroup);
    verify->addWidget(new QLabel(QStringLiteral("Length :"), VerifyGroup), 0, 0);
    verify->addWidget(LengthEdit, 0, 1);
    verify->addWidget(new QLabel(QStringLiteral("Offset : "), VerifyGroup), 1, 0);
    verify->addWidget(OffsetLenEdit, 1, 1);
    // textEdited reports typing only. The setText calls further down therefore do not mark the
    // verify values as modified, which would make Close save them needlessly.
    connect(LengthEdit, &QLineEdit::textEdited, this,
            [this](const QString &t) { pitch_.SetLengthText(t.toStdString()); });
    connect(OffsetLenEdit, &QLineEdit::textEdited, this,
            [this](const QString &t) { pitch_.SetOffsetText(t.toStdString()); });
    side->addWidget(VerifyGroup);
    side->addStretch(1);
    CloseBtn = named<QPushButton>("CloseBtn", this, QStringLiteral("Close"));
    side->addWidget(CloseBtn);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { closeClicked(); });

    // The verify edits keep their texts; everything else follows the logic.
    LengthEdit->setText(q(pitch_.LengthText()));
    OffsetLenEdit->setText(q(pitch_.OffsetText()));
    // Enter belongs to the password edit: it must not press Add behind it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    Refresh();
    PasswordEdit->setFocus();
    // Installed on the application because the function keys must work whichever child has the
    // focus.
    qApp->installEventFilter(this);
}

TPitchWin::~TPitchWin() {
    // Ends the application-wide filter set at the end of the constructor.
    qApp->removeEventFilter(this);
}

// Copies the logic's state into the widgets: axis marks, switches, page tabs, grids, labels and
// the locked or open side. The verify edits get only their enabled state here. refreshing_ is set
// for the whole run, so the grid and tab handlers ignore the signals these calls raise.
void TPitchWin::Refresh() {
    refreshing_ = true;
    const int axis = pitch_.Axis();
    for (int i = 0; i < PitchSwitches; ++i) {
        AxisButtons[size_t(i)]->setChecked(PitchAxisCodes[size_t(i)] == axis);
        const QSignalBlocker block(StateBoxes[size_t(i)]);
        StateBoxes[size_t(i)]->setCurrentIndex(pitch_.SwitchOn(i) ? 0 : 1);
    }
    for (int k = 0; k < PitchPages; ++k) {
        PageControl1->setTabVisible(k, pitch_.PageVisible(k));
        PageControl1->setTabText(k, q(pitch_.PageCaption(k)));
        QTableWidget *grid = Grids[size_t(k)];
        QStringList columns, rows;
        for (int c = 1; c < PitchGridColumns; ++c)
            columns << q(pitch_.ColumnHeader(c));
        for (int r = 1; r < PitchGridRows; ++r)
            rows << q(pitch_.RowHeader(k, r));
        grid->setHorizontalHeaderLabels(columns);
        grid->setVerticalHeaderLabels(rows);
        for (int r = 1; r < PitchGridRows; ++r)
            for (int c = 1; c < PitchGridColumns; ++c)
                grid->item(r - 1, c - 1)->setText(q(pitch_.CellText(k, r, c)));
        // The logic keeps one selected cell for each page, counted from 1, so a page shows its own
        // selection again after a refresh.
        grid->setCurrentCell(pitch_.SelectedRow(k) - 1, pitch_.SelectedColumn(k) - 1);
    }
    Label1->setText(q(PitchAxisCaption(axis)));
    Label2->setText(q(pitch_.DataLabel()));
    const bool open = pitch_.Unlocked();
    PageControl2->setCurrentIndex(open ? 1 : 0);
    // Add and Dec are missing from this list because their page is not shown while locked.
    for (QWidget *w : std::initializer_list<QWidget *>{LoadBtn, ExportBtn, LengthEdit, OffsetLenEdit})
        w->setEnabled(open);
    refreshing_ = false;
}

// Passes the typed text to Unlock. A wrong text leaves the page as it was, with the edit emptied;
// a right one opens the editing controls and moves the focus to the grid in front.
void TPitchWin::check() {
    // The typed text is not kept once checked.
    const std::string typed = PasswordEdit->text().toStdString();
    PasswordEdit->clear();
    if (pitch_.Unlock(typed)) {
        Refresh();
        Grids[size_t(PageControl1->currentIndex())]->setFocus();
    }
}

// Changes the selected cell of the page in front by `delta`. The buttons and the F4 and F5 keys
// all come here.
void TPitchWin::step(int delta) {
    if (!pitch_.Unlocked())
        return;
    const int page = PageControl1->currentIndex();
    // AdjustPitchCell works on the logic's own page, which is brought in line with the visible tab
    // first; otherwise a cell of another page could change.
    pitch_.SetPage(page);
    pitch_.AdjustPitchCell(delta);
    const int r = pitch_.SelectedRow(page), c = pitch_.SelectedColumn(page);
    // One entry has changed, so one item is rewritten and the full Refresh is spared.
    Grids[size_t(page)]->item(r - 1, c - 1)->setText(q(pitch_.CellText(page, r, c)));
    Label2->setText(q(pitch_.DataLabel()));
}

void TPitchWin::closeClicked() {
    // A false result means a bad verify text or a failed save, and the form stays open with the
    // edits.
    if (pitch_.Close(folder_))
        accept();
}

// Accept, reject, Esc and the window's close button all end here. KeepOnStop returns at once
// unless the prompt reports a stop, so an ordinary reject drops the unsaved edits.
void TPitchWin::done(int result) {
    // Only the Close button saves; a stop signal's close keeps the edits as it would.
    pitch_.KeepOnStop(folder_);
    QDialog::done(result);
}

bool TPitchWin::eventFilter(QObject *watched, QEvent *event) {
    // While a message box or file dialog is in front this window is not active, and the keys are
    // left to that dialog.
    if (event->type() == QEvent::KeyPress && isActiveWindow()) {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter sees events of every object in the application. The cast drops those that are
        // not widgets, and the ancestor test drops widgets of other windows.
        if (w && (w == this || isAncestorOf(w))) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool open = pitch_.Unlocked();
            switch (key) {
            case Qt::Key_F2:
                // A handled key is swallowed even while locked. Returning true also stops the
                // event from travelling on to the parent widget, where the filter would see it
                // again and step twice.
                if (open)
                    LoadBtn->click();
                return true;
            case Qt::Key_F4:
                if (open)
                    step(+1);
                return true;
            case Qt::Key_F5:
                if (open)
                    step(-1);
                return true;
            case Qt::Key_F9:
                // Works without the password, like the Close button: a locked dialog has nothing
                // to save.
                closeClicked();
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the dialog modally and returns true when something was written to the pitch file during
// it, since Result stays 0 until a save or import succeeds.
bool ShowPitchWin(const std::string &folder) {
    TQtPrompt prompt(QApplication::activeWindow());
    TPitch pitch(prompt);
    // The form's constructor already reads the table, so the data is loaded before it is built.
    pitch.Open(folder);
    TPitchWin form(pitch, folder, QApplication::activeWindow());
    // Questions and warnings raised from now on belong to the form and appear above it.
    prompt.SetParent(&form);
    form.exec();
    return pitch.Result() != 0;
}
