// TMainFrm: the Run page's parameter sheet (run options, path options, taper set) and the
// recompilation when the cut sheet is shown after a path option changed.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/QtUtil.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int RowHeight = 36;
constexpr int ButtonWidth = 118;
constexpr int PanelWidth = 104;

// The unit shown after a value, and its label's name.
struct TUnitLabel {
    // Tag alone does not identify a row, because entries and options are numbered separately: 9
    // stands here once as an entry, "(0-10)", and once as an option, "(M02/G00)". Option tells the
    // two apart, so a lookup must compare both fields.
    int Tag;
    bool Option;
    const char *Name, *Text;
};
constexpr TUnitLabel UnitLabels[] = {
    {8, false, "lblFlushWT", "(s)"},        {9, false, "lblG00Spd", "(0-10)"},
    {10, false, "lblShortBackSpd", "(ms)"}, {14, false, "G04Label", "(s)"},
    {9, true, "lblWireRoll", "(M02/G00)"},  {17, true, "lblM00WireRoll", "(M00)"},
};

// Rows of the three boxes: entry tags, and option tags as -1 - tag.
constexpr int Option(int tag) {
    // The mapping is its own inverse, so the same call packs and unpacks: Option(17) is -18 and
    // Option(-18) is 17. The extra -1 makes option 0 negative too; a plain sign change would leave
    // it 0, and it would be taken for an entry.
    return -1 - tag;
}
// The position in a list is the grid row, so reordering a list reorders the box. Each tag needs a
// descriptor row, since buildBox dereferences the lookup result without a test.
constexpr int OptionRows1[] = {Option(0),  Option(1), Option(2), Option(5), Option(9),  Option(17),
                               Option(18), 8,         9,         10,        Option(11), 14};
constexpr int OptionRows2[] = {Option(3),  Option(6),  Option(7), Option(8), Option(10), Option(12),
                               Option(15), Option(16), 6,         7,         11,         12};
constexpr int TaperRows[] = {Option(14), 1, 2, 3, 4, 5, 13};

// The path options that a running cut locks: entries 6, 7, 11, 12 and options 3, 6, 7, 8, 10.
constexpr int PathEntryTags[] = {6, 7, 11, 12};
constexpr int PathOptionTags[] = {3, 6, 7, 8, 10};

QLabel *makePanel(const char *name, QWidget *parent, Qt::Alignment alignment) {
    auto *panel = MakeNamed<QLabel>(name, parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFixedSize(PanelWidth, RowHeight);
    SetWidgetColor(panel, TRunParaSet::ClosedColor);
    return panel;
}

QToolButton *makeButton(const char *name, const char *caption, QWidget *parent) {
    auto *button = MakeNamed<QToolButton>(name, parent);
    button->setText(QString::fromLatin1(caption));
    button->setFixedSize(ButtonWidth, RowHeight);
    return button;
}

} // namespace

// Builds the three boxes first, then the hooks, then fills the widgets. The order matters:
// ShowRunParaSheet uses the entry widgets of tags from 1 up without null tests, so each of those
// tags must stand in one of the row lists.
void TMainFrm::buildRunParaPages() {
    QWidget *sheet = RunWinPageControl->Sheet("RunParaSetTabSheet");
    auto *layout = new QHBoxLayout(sheet);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);

    QFont bold = font();
    bold.setBold(true);
    const auto buildBox = [&](const char *name, const char *title, const int *rows, size_t count) {
        auto *box = MakeNamed<QGroupBox>(name, sheet, QString::fromLatin1(title));
        box->setFont(bold);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(5);
        for (size_t r = 0; r < count; ++r) {
            const int row = int(r);
            QToolButton *button = nullptr;
            QLabel *panel = nullptr;
            int tag = rows[r];
            const bool option = tag < 0;
            if (option) {
                tag = Option(tag);
                const TRunOptionRow &o = *RunOptionRowOf(tag);
                button = makeButton(o.Button, o.Caption, box);
                panel = makePanel(o.Panel, box, Qt::AlignHCenter);
                // The tag is captured by value: it is local to the loop pass and gone by the time
                // of the click.
                connect(button, &QToolButton::clicked, this, [this, tag] { actSetRunCutParaExecute(tag); });
                RunOptionButtons[size_t(tag)] = button;
                RunOptionPanels[size_t(tag)] = panel;
            } else {
                const TRunParaRow &e = *RunParaRowOf(tag);
                button = makeButton(e.Button, e.Caption, box);
                button->setCheckable(true);
                panel = makePanel(e.Panel, box, Qt::AlignRight);
                // The edit is a child of its panel, so it covers the panel's text while the entry
                // is open and uncovers it when hidden.
                QLineEdit *edit = MakePanelEdit(e.Edit, panel);
                TKeyFilter::Install(edit, TKeyFilter::Number,
                                    [this, tag] { CommitRunParaEntry(KeyEnter, tag); });
                // textEdited comes only from typing, not from setText, so the refresh inside this
                // handler cannot call it again. The refresh puts the text held by RunParaSet back
                // into the edit if the two differ.
                connect(edit, &QLineEdit::textEdited, this, [this, tag](const QString &text) {
                    RunParaSet.SetEditText(tag, text.toStdString());
                    ShowRunParaSheet();
                });
                TEventHook::On(edit, QEvent::FocusOut, [this, tag] { RunHAEditExit(tag); });
                connect(button, &QToolButton::clicked, this,
                        [this, tag] { actRunTaperParaButtonClickExecute(tag); });
                RunParaButtons[size_t(tag)] = button;
                RunParaPanels[size_t(tag)] = panel;
                RunParaEdits[size_t(tag)] = edit;
            }
            // The box's bold font, meant for its title, would pass down to its children, so the
            // button is set back to the form's font.
            button->setFont(font());
            panel->setFont(bold);
            grid->addWidget(button, row, 0);
            grid->addWidget(panel, row, 1);
            for (const TUnitLabel &u : UnitLabels)
                if (u.Tag == tag && u.Option == option) {
                    auto *unit = MakeNamed<QLabel>(u.Name, box, QString::fromLatin1(u.Text));
                    unit->setFont(font());
                    grid->addWidget(unit, row, 2);
                    if (tag == 14 && !option)
                        G04Label = unit;
                }
        }
        // The empty row below the last one takes spare height, keeping the rows together at the
        // top.
        grid->setRowStretch(int(count), 1);
        layout->addWidget(box, 0, Qt::AlignTop);
        return box;
    };
    RunOptionGroupBox = buildBox("RunOptionGroupBox", "Option 1", OptionRows1, std::size(OptionRows1));
    TraceOptionBox = buildBox("TraceOptionBox", "Option 2", OptionRows2, std::size(OptionRows2));
    TaperParaGroupBox = buildBox("TaperParaGroupBox", "Taper", TaperRows, std::size(TaperRows));
    layout->addStretch(1);

    auto *taperGrid = static_cast<QGridLayout *>(TaperParaGroupBox->layout());
    auto *saveRow = new QHBoxLayout;
    TaperParaSaveButton = makeButton("TaperParaSaveButton", "Save", TaperParaGroupBox);
    TaperParaCancelButton = makeButton("TaperParaCancelButton", "Undo", TaperParaGroupBox);
    TaperParaSaveButton->setToolTip(QStringLiteral("Save"));
    TaperParaCancelButton->setToolTip(QStringLiteral("Undo"));
    for (QToolButton *b : {TaperParaSaveButton, TaperParaCancelButton}) {
        // The two buttons share one line across both columns, so they take the narrower width: 2 x
        // 104 fits in 118 + 104, while 2 x 118 would widen the box.
        b->setFixedWidth(PanelWidth);
        saveRow->addWidget(b);
    }
    const int saveRowIndex = int(std::size(TaperRows));
    // buildBox gave its stretch to this row, index 7 after the seven taper rows. The save row now
    // occupies it, so the stretch moves on to row 8.
    taperGrid->setRowStretch(saveRowIndex, 0);
    taperGrid->addLayout(saveRow, saveRowIndex, 0, 1, 2);
    taperGrid->setRowStretch(saveRowIndex + 1, 1);
    connect(TaperParaSaveButton, &QToolButton::clicked, this, [this] { actRunParaSaveExecute(); });
    connect(TaperParaCancelButton, &QToolButton::clicked, this, [this] { actTaperParaCancelExecute(); });

    // Clear length is kept but not offered; G04 time only while the cut-end pause is G04.
    RunParaButtons[7]->setVisible(false);
    // Hiding once is enough: ShowRunParaSheet changes the text and enabled state of entry 7, but
    // not the visibility of its button or panel.
    RunParaPanels[7]->setVisible(false);

    // The path is looked up at each call, not captured, so the hook follows a replaced path and
    // does nothing while there is none.
    RunParaSet.SetPathOffAngle = [this](bool on) {
        if (RunPath)
            RunPath->SetApplyOffRotate(on);
    };
    RunParaSet.ShowArcCornerState = [this] {
        if (Hooks.ShowArcCornerState)
            Hooks.ShowArcCornerState();
    };
    RunParaSet.SetWireWay = [](int mode) {
        if (THardware *hardware = MachineHardware())
            hardware->SetWireWay(mode);
    };
    TEventHook::On(sheet, QEvent::Show, [this] { RunParaSetTabSheetShow(); });
    TEventHook::On(RunWinPageControl->Sheet("RunCutTabSheet"), QEvent::Show,
                   [this] { RunCutTabSheetShow(); });
    ShowRunParaSheet();

    buildEparSheet();
}

// Copies the state of RunParaSet to the widgets, never the other way. Handlers therefore change
// RunParaSet first and call this afterwards; it can be repeated at any time.
void TMainFrm::ShowRunParaSheet() {
    for (int tag = 1; tag < RunParaTagCount; ++tag) {
        const TRunParaEntry &entry = RunParaSet.Entries[size_t(tag)];
        QLineEdit *edit = RunParaEdits[size_t(tag)];
        // setChecked does not emit clicked, so the button's handler is not entered from here.
        RunParaButtons[size_t(tag)]->setChecked(entry.Open);
        RunParaPanels[size_t(tag)]->setText(QString::fromStdString(entry.Panel));
        SetWidgetColor(RunParaPanels[size_t(tag)],
                       entry.Open ? TRunParaSet::OpenColor : TRunParaSet::ClosedColor);
        const QString text = QString::fromStdString(entry.Edit);
        // Setting an equal text would still move the cursor to the end, which would disturb typing
        // in the middle of a number.
        if (edit->text() != text)
            edit->setText(text);
        edit->setEnabled(entry.Open);
        edit->setVisible(entry.Open);
    }
    // Option tags without a row, such as 4 and 13, have no panel and are passed over.
    for (int tag = 0; tag < RunOptionTagCount; ++tag)
        if (QLabel *panel = RunOptionPanels[size_t(tag)])
            panel->setText(QString::fromStdString(RunParaSet.OptionText[size_t(tag)]));
    for (QWidget *g04 : {static_cast<QWidget *>(RunParaButtons[14]),
                         static_cast<QWidget *>(RunParaPanels[14]), static_cast<QWidget *>(G04Label)})
        g04->setVisible(RunParaSet.G04Shown);
    TaperParaSaveButton->setEnabled(RunParaSet.SaveEnabled);
    for (int tag : PathEntryTags)
        RunParaButtons[size_t(tag)]->setEnabled(RunParaSet.PathButtonsEnabled);
    for (int tag : PathOptionTags)
        RunOptionButtons[size_t(tag)]->setEnabled(RunParaSet.PathButtonsEnabled);
}

// The button has already flipped when clicked arrives, so its state is the operator's request.
// ShowRunParaSheet then sets it from entry.Open, and the second isChecked reads the outcome: focus
// goes to the edit only if the entry really opened. It must follow the refresh, as a hidden or
// disabled edit cannot take focus.
void TMainFrm::actRunTaperParaButtonClickExecute(int tag) {
    QToolButton *button = tag > 0 && tag < RunParaTagCount ? RunParaButtons[size_t(tag)] : nullptr;
    if (!button)
        return;
    RunParaSet.RunParaEntry(tag, button->isChecked());
    ShowRunParaSheet();
    if (button->isChecked()) {
        RunParaEdits[size_t(tag)]->setFocus();
        RunParaEdits[size_t(tag)]->selectAll();
    }
}

// Enter and loss of focus both end here. The entry is taken before the refresh, so the panel shows
// the result, and the focus then leaves the edit.
void TMainFrm::CommitRunParaEntry(int key, int tag) {
    if (key != KeyEnter || tag <= 0 || tag >= RunParaTagCount)
        return;
    RunParaSet.CommitRunParaEntry(key, tag);
    ShowRunParaSheet();
    TimePanel->setFocus();
}

void TMainFrm::RunHAEditExit(int tag) {
    // Hiding the edit of a taken entry moves the focus too; only an open entry is taken.
    if (tag > 0 && tag < RunParaTagCount && RunParaSet.Entries[size_t(tag)].Open)
        CommitRunParaEntry(KeyEnter, tag);
}

void TMainFrm::actSetRunCutParaExecute(int tag) {
    RunParaSet.ToggleRunOption(tag);
    ShowRunParaSheet();
}

// The focus leaves the entry only when the save reports success; the sheet is redrawn either way.
void TMainFrm::actRunParaSaveExecute() {
    if (RunParaSet.actRunParaSaveExecute())
        TimePanel->setFocus();
    ShowRunParaSheet();
}

// The undo comes before the focus change, so a focus-out it causes tests the entries as the undo
// left them.
void TMainFrm::actTaperParaCancelExecute() {
    RunParaSet.actTaperParaCancelExecute();
    TimePanel->setFocus();
    ShowRunParaSheet();
}

// The running state is read afresh at each showing, since a cut may have started or ended while
// the sheet was hidden.
void TMainFrm::RunParaSetTabSheetShow() {
    RunParaSet.RunParaSetTabSheetShow(IsCutRunning());
    ShowRunParaSheet();
}

void TMainFrm::EnablePathOptionButtons(bool running) {
    RunParaSet.EnablePathOptionButtons(running);
    ShowRunParaSheet();
}

void TMainFrm::RunCutTabSheetShow() {
    // RunParaSet is asked first, so it learns of the showing even when no recompile hook is set.
    if (RunParaSet.RunCutTabSheetShow() && Hooks.RecompileRunFile)
        Hooks.RecompileRunFile();
}
