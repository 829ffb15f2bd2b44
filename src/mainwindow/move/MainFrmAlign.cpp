// TMainFrm: the Move page's Align sheet (edge finding and centring with the wire), its settings in
// "JQVidu.ini", the Move page's busy state as far as this sheet takes part, and the hooks through
// which the pendant, the timers and the machine events reach the alignment routines.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/AlignUnit.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/move/AlignPageUnit.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t RestingColor = 0xFFBF80;
constexpr uint32_t EditingColor = 0xFFFFFF;
constexpr int RowHeight = 40;
// The one key CommitAlignEntry acts on. The Enter and focus-out handlers pass it themselves, so
// both ways of closing an entry share one path.
constexpr int KeyEnter = 13;

// The position in this array is the button's id in AlignDirectionGroup, which AlignDirectionOf
// decodes into axis and sign. DirectionTexts must keep the same order.
const char *const DirectionButtons[4] = {"AlignX1RadioButton", "AlignX2RadioButton", "AlignY1RadioButton",
                                         "AlignY2RadioButton"};
const char *const DirectionTexts[4] = {"X-", "X+", "Y-", "Y+"};
// The position is the id that actStartAlignExecute and actStopAlignExecute switch on, so
// reordering the texts means reordering both switches.
const char *const FunctionTexts[3] = {"Align", "Middle (inside)", "Center"};

} // namespace

// Builds the sheet's widgets, stores those that later methods need in members, and fills the hooks
// last. Each setting is a checkable button beside a panel that shows the accepted value, with a
// hidden editor inside the panel. The checked state of the button is the only record of whether
// that entry is open.
void TMainFrm::buildAlignPage() {
    QWidget *sheet = MoveWinPageControl->Sheet("AlignTabSheet");
    QFont bold = font();
    bold.setBold(true);
    auto *layout = new QGridLayout(sheet);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);

    auto *direction = MakeNamed<QGroupBox>("AlignDirectionGroupBox", sheet, QStringLiteral("Direction"));
    direction->setFont(bold);
    auto *directionGrid = new QGridLayout(direction);
    AlignDirectionGroup = new QButtonGroup(direction);
    for (int i = 0; i < 4; ++i) {
        auto *radio =
            MakeNamed<QRadioButton>(DirectionButtons[i], direction, QString::fromLatin1(DirectionTexts[i]));
        radio->setMinimumHeight(RowHeight);
        // Only the indicator and the text take a click: no wider than they are.
        radio->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        AlignDirectionGroup->addButton(radio, i);
        directionGrid->addWidget(radio, i / 2, i % 2);
    }
    // One button is checked from the start and the group is exclusive, so checkedId gives a valid
    // direction.
    AlignDirectionGroup->button(0)->setChecked(true);

    FuncRadioGroup = MakeNamed<QGroupBox>("FuncRadioGroup", sheet, QStringLiteral("Function"));
    FuncRadioGroup->setFont(bold);
    auto *functionRow = new QHBoxLayout(FuncRadioGroup);
    FuncRadioItems = new QButtonGroup(FuncRadioGroup);
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(FunctionTexts[i]), FuncRadioGroup);
        radio->setObjectName(QStringLiteral("FuncRadioGroupItem%1").arg(i));
        radio->setMinimumHeight(RowHeight);
        radio->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        FuncRadioItems->addButton(radio, i);
        functionRow->addWidget(radio);
    }
    FuncRadioItems->button(0)->setChecked(true);

    auto *settings = MakeNamed<QGroupBox>("AlignSettingGroupBox", sheet, QStringLiteral("Setting ( Inch)"));
    settings->setFont(bold);
    auto *settingGrid = new QGridLayout(settings);
    settingGrid->setVerticalSpacing(6);
    // Tags start at 1, so slot 0 of the three member arrays is not filled here, and the grid row
    // is tag - 1.
    for (int tag = alBackDist; tag <= alError; ++tag) {
        const TAlignSettingRow &row = AlignSettingRow(tag);
        auto *button = MakeNamed<QToolButton>(row.Button, settings);
        button->setText(QString::fromLatin1(row.Caption));
        button->setCheckable(true);
        button->setFont(font());
        button->setMinimumSize(190, RowHeight);
        auto *panel = MakeNamed<QLabel>(row.Panel, settings, QString::fromLatin1(row.InitialEdit));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panel->setFixedSize(120, RowHeight);
        SetWidgetColor(panel, RestingColor);
        // The editor is a child of the panel, and the layout without margins below lets it cover
        // the panel's text while it is open.
        auto *edit = MakeNamed<QLineEdit>(row.Edit, panel, QString::fromLatin1(row.InitialEdit));
        edit->setAlignment(Qt::AlignRight);
        edit->setVisible(false);
        auto *editLayout = new QHBoxLayout(panel);
        editLayout->setContentsMargins(0, 0, 0, 0);
        editLayout->addWidget(edit);
        TKeyFilter::Install(edit, tag == alNum ? TKeyFilter::UnsignedInteger : TKeyFilter::Number,
                            [this, tag] { CommitAlignEntry(KeyEnter, tag); });
        TEventHook::On(edit, QEvent::FocusOut, [this, tag] {
            // Leaving an open entry takes it; a closed one has nothing to take.
            if (AlignSettingButtons[size_t(tag)]->isChecked())
                CommitAlignEntry(KeyEnter, tag);
        });
        // The signal clicked arrives after the button has toggled, so AlignSettingEntry sees the
        // new state: checked means open, unchecked means take the entry.
        connect(button, &QToolButton::clicked, this, [this, tag] { AlignSettingEntry(tag); });
        AlignSettingButtons[size_t(tag)] = button;
        AlignSettingPanels[size_t(tag)] = panel;
        AlignSettingEdits[size_t(tag)] = edit;
        panel->setFont(bold);
        settingGrid->addWidget(button, tag - 1, 0);
        settingGrid->addWidget(panel, tag - 1, 1);
    }

    auto *actions = new QHBoxLayout;
    // Captures locals by reference, so it may only be used while this method runs.
    const auto actionButton = [&](const char *name, const char *text) {
        auto *button = MakeNamed<QToolButton>(name, sheet);
        button->setText(QString::fromLatin1(text));
        button->setFont(bold);
        button->setFixedSize(104, 52);
        actions->addWidget(button);
        return button;
    };
    AlignStartButton = actionButton("AlignStartButton", "Start");
    AlignAbortButton = actionButton("AlignAbortButton", "Stop");
    AlignFigureButton = actionButton("AlignFigureButton", "Calc");
    AlignAbortButton->setEnabled(false);
    actions->addStretch(1);
    connect(AlignStartButton, &QToolButton::clicked, this, [this] { actStartAlignExecute(); });
    connect(AlignAbortButton, &QToolButton::clicked, this, [this] { actStopAlignExecute(); });
    connect(AlignFigureButton, &QToolButton::clicked, this, [this] { actAlignFigureExecute(); });

    layout->addWidget(direction, 0, 0);
    layout->addWidget(settings, 0, 1, 2, 1);
    layout->addWidget(FuncRadioGroup, 1, 0);
    layout->addLayout(actions, 2, 0, 1, 2);
    // Column 2 and row 3 hold nothing; they take the spare space and keep the groups packed at the
    // top left.
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(3, 1);

    // Comes after the widgets are stored, because the hooks read them through the member arrays.
    fillAlignHooks();
}

// Connects callers outside the page to it in two sets: Hooks for the rest of the program, and
// TAlignPageHooks, through which AlignUnit reads the entries and acts on the page. The lambdas
// that capture this or a member array are valid only as long as the window exists.
void TMainFrm::fillAlignHooks() {
    Hooks.ReadAlignSettings = [this] { ReadAlignSettings(); };
    Hooks.WriteAlignSettings = [this] { WriteAlignSettings(); };
    Hooks.AlignBackDistCaption = [this] { return AlignSettingPanels[alBackDist]->text().toStdString(); };
    Hooks.StartAlignFromPage = [](int axis, int direction) {
        AlignUnit::StartAlignFromPage(uint8_t(axis), uint8_t(direction));
    };
    Hooks.StartCenterFromPage = [](int axis, int direction) {
        AlignUnit::StartCenterFromPage(uint8_t(axis), uint8_t(direction));
    };
    Hooks.StopAlign = [] { AlignUnit::StopAlign(); };
    Hooks.StopMiddle = [] { AlignUnit::StopMiddle(); };
    Hooks.StopCenter = [] { AlignUnit::StopCenter(); };
    Hooks.StopZeroVerify = [] { AlignUnit::StopZeroVerify(); };
    Hooks.StopTaperTest = [] { AlignUnit::StopTaperTest(); };
    Hooks.WatchIdleWireBreak = [] { return AlignUnit::WatchIdleWireBreak(); };

    // The returned reader refers to the member array itself, not to this lambda's parameter, and
    // fetches the text at each call. AlignUnit therefore gets the current entry and not the one
    // present at installation.
    const auto text = [](const std::array<QLineEdit *, AlignSettingCount> &edits, int tag) {
        return [&edits, tag] { return edits[size_t(tag)]->text().toStdString(); };
    };
    AlignUnit::TAlignPageHooks page;
    page.AlignBackDistEdit = text(AlignSettingEdits, alBackDist);
    page.AlignNumEdit = text(AlignSettingEdits, alNum);
    page.AlignErrorEdit = text(AlignSettingEdits, alError);
    page.IgnoreShortDistEdit = text(AlignSettingEdits, alCenterDist);
    page.AlignBackDistPanel = [this] { return AlignSettingPanels[alBackDist]->text().toStdString(); };
    // The job is queued for the main loop and not run inside the call, since Qt widgets may only
    // be touched on the GUI thread. The caller must not count on it being done on return.
    page.RunOnPage = [](std::function<void()> job) { PostToMainLoop(std::move(job)); };
    // Finds the button by object name, so the names given in buildAlignPage are part of this
    // interface. An unknown name is ignored. Checking a button also unchecks the others of its
    // group.
    page.CheckRadioButton = [this](const char *name) {
        if (auto *radio = findChild<QRadioButton *>(QString::fromLatin1(name)))
            radio->setChecked(true);
    };
    AlignUnit::SetAlignPageHooks(page);
}

// With no button checked, checkedId is -1 and both outputs keep their values, so callers must set
// them beforehand.
void TMainFrm::GetAlignDirection(uint8_t &axis, uint8_t &minus) const {
    AlignDirectionOf(AlignDirectionGroup->checkedId(), axis, minus);
}

// Handles both halves of an entry, chosen by the button's state. When checked, it opens the editor
// over the panel; when unchecked, it checks the text, updates the panel and closes the editor. The
// caller must have set the button's state first.
void TMainFrm::AlignSettingEntry(int tag) {
    if (tag < alBackDist || tag > alError)
        return;
    QToolButton *button = AlignSettingButtons[size_t(tag)];
    QLabel *panel = AlignSettingPanels[size_t(tag)];
    QLineEdit *edit = AlignSettingEdits[size_t(tag)];
    if (button->isChecked()) {
        SetWidgetColor(panel, EditingColor);
        // Editing starts from the accepted value, so leftovers in the editor do not reappear.
        edit->setText(panel->text());
        edit->setVisible(true);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    std::string caption;
    // The panel changes only for a valid text. After a bad one it keeps the last accepted value,
    // which is then copied back into the editor.
    if (AlignEntryCaption(tag, edit->text().toStdString(), caption))
        panel->setText(QString::fromStdString(caption));
    else if (WarningBox)
        WarningBox("Input data error!");
    // A start reads the edit: it holds what the panel shows.
    edit->setText(panel->text());
    // Hiding a focused editor makes it lose focus and runs the focus-out handler. The button is
    // already unchecked by now, so the entry is not taken a second time.
    edit->setVisible(false);
    SetWidgetColor(panel, RestingColor);
}

void TMainFrm::CommitAlignEntry(int key, int tag) {
    if (key != KeyEnter || tag < alBackDist || tag > alError)
        return;
    // setChecked does not emit clicked, so AlignSettingEntry has to be called directly. Unchecking
    // must come first, or that call would open the entry instead of taking it.
    AlignSettingButtons[size_t(tag)]->setChecked(false);
    AlignSettingEntry(tag);
}

// Loads each setting, with the table's default for a missing key, and converts micrometres to
// inches: a stored "20" shows as "0.00079".
void TMainFrm::ReadAlignSettings() {
    const TIniFile ini(ResolvePath("JQVidu.ini"));
    for (int tag = alBackDist; tag <= alError; ++tag) {
        const TAlignSettingRow &row = AlignSettingRow(tag);
        const QString shown =
            QString::fromStdString(AlignSettingShown(tag, ini.ReadString("Align", row.Key, row.Default)));
        // Both widgets get the text, because a start reads the editor while WriteAlignSettings
        // reads the panel.
        AlignSettingEdits[size_t(tag)]->setText(shown);
        AlignSettingPanels[size_t(tag)]->setText(shown);
    }
}

// Saves the panels, meaning the accepted values; text still being typed in an open entry is left
// out.
void TMainFrm::WriteAlignSettings() {
    TIniFile ini(ResolvePath("JQVidu.ini"));
    for (int tag = alBackDist; tag <= alError; ++tag)
        ini.WriteString("Align", AlignSettingRow(tag).Key,
                        AlignSettingStored(tag, AlignSettingPanels[size_t(tag)]->text().toStdString()));
    ini.UpdateFile();
}

void TMainFrm::actStartAlignExecute() {
    // A cut that runs or waits owns the machine: no touch operation would start, so the page
    // stays idle.
    if (IsCutRunning() || RunCutThread)
        return;
    // Set only after the check above, so a refused start leaves the busy state as it was.
    SetMoveBusyState(2);
    actMsgResetExecute();
    // Axis 0 with minus 1 is "X-", the direction used if no button is checked.
    uint8_t axis = 0, minus = 1;
    GetAlignDirection(axis, minus);
    const auto edit = [this](int tag) { return AlignSettingEdits[size_t(tag)]->text().toStdString(); };
    // Read from the editors, so an open entry counts with what has been typed so far.
    // AlignStartValues replaces unreadable text by its default and caps the tolerance at 255.
    const TAlignStart v = AlignStartValues(edit(alBackDist), edit(alCenterDist), edit(alNum), edit(alError));
    // The order here is back, count, centre, unlike the argument order of AlignStartValues. The
    // tolerance is not part of it and goes to the edge alignment alone.
    const AlignUnit::TCentring centring{v.Back, v.Count, v.Centre};
    switch (FuncRadioItems->checkedId()) {
    case 0:
        AlignUnit::StartEdgeAlign(axis, minus, v.Back, AlignUnit::TPendant::Disable, v.Tolerance, v.Count);
        break;
    case 1:
        AlignUnit::StartMiddle(axis, minus, centring);
        break;
    case 2:
        AlignUnit::StartCenter(axis, minus, centring);
        break;
    default:
        break;
    }
}

void TMainFrm::actStopAlignExecute() {
    switch (FuncRadioItems->checkedId()) {
    case 0:
        AlignUnit::StopAlign();
        break;
    case 1:
        AlignUnit::StopMiddle();
        break;
    case 2:
        AlignUnit::StopCenter();
        break;
    default:
        break;
    }
    // Reached from every branch, so the busy state is cleared even when no function is checked.
    SetMoveBusyState(0);
}

void TMainFrm::actAlignFigureExecute() {
    // Checking the button from code emits no clicked signal, so the page is selected explicitly as
    // well.
    BasePointFigureButton->setChecked(true);
    SelectMovePage(5);
}
