/*
 * Builds the page where the operator sets how a cutting trace is made, and carries its values
 * between the controls, the option file and the machining object. Loading fills the controls from
 * the last saved section, and the toggle signals raised on the way run the same rules as a click,
 * so the order of loading matters. Offsets are held twice: a base number in micrometres per cut in
 * OffsetLabelTags, and the visible text, which is the base plus the adjustment. Apply checks the
 * typed values, asks the operator, writes the file, passes the values on and then starts the
 * trace; a refusal at any step ends the chain there.
 */
#include "mainwindow/vexa/TraceParaUnit.h"

#include "cadcam/VexaUnit.h"
#include "drawing/OptionFile.h"
#include "drawing/TypedRange.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"
#include "machine/Global.h"
#include "machine/WdmDef.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr const char *ColumnHeader = "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)";
constexpr const char *InputDataError = "Input data error!";
constexpr int EditWidth = 90;
constexpr int EditHeight = 28;

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so an oversized offset keeps its
// sign.
int32_t clampToInt32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Either character alone counts, because a value is stored as one line of the option file.
bool hasLineBreak(const std::string &text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

std::string textOf(const QLineEdit *edit) {
    return edit->text().toStdString();
}

std::string textOf(const QLabel *label) {
    return label->text().toStdString();
}

template <class W> W *named(const char *name, QWidget *parent, const char *text) {
    return MakeNamed<W>(name, parent, QString::fromUtf8(text));
}

// A group box with a grid for its controls.
QGridLayout *makeGroupGrid(QGroupBox *&box, const char *name, const char *title, QWidget *parent) {
    box = named<QGroupBox>(name, parent, title);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(5);
    return grid;
}

void enableAll(std::initializer_list<QWidget *> widgets, bool enabled) {
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

QLineEdit *makeEdit(const char *name, QWidget *parent, const char *text) {
    auto *edit = named<QLineEdit>(name, parent, text);
    edit->setFixedSize(EditWidth, EditHeight);
    return edit;
}

// Runs an action when the focus leaves an edit for another control; a window that loses the focus
// (a question opened over it) is no leaving of the edit.
class TExitHook : public QObject {
public:
    // The hook is made a child of the edit, so Qt deletes both together and the caller keeps no
    // pointer. The action may therefore use the edit for as long as the hook can run.
    static void On(QWidget *edit, std::function<void()> action) {
        edit->installEventFilter(new TExitHook(edit, std::move(action)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                action_();
        }
        // Returning false lets the edit handle the event as well; swallowing a focus-out would
        // leave the edit looking and acting as if it still had the focus.
        return false;
    }

private:
    TExitHook(QObject *owner, std::function<void()> action) : QObject(owner), action_(std::move(action)) {}
    std::function<void()> action_;
};

} // namespace

// Turns offset text into whole micrometres. The text carries no unit of its own, so it is read in
// the mode in force at the call: in inch mode "0.005" gives 0.005 * 25400 = 127, in metric mode
// "127" is already the result. Text that is no number counts as 0.
int32_t OffsetTextToUm(const std::string &text) {
    if (GetInchMode()) {
        const double inches = TextToFloatDef(text, 0.0);
        // Infinity and NaN are dropped before rounding, since they have no integer value to clamp.
        return std::isfinite(inches) ? clampToInt32(Round(inches * 25400.0)) : 0;
    }
    return clampToInt32(StrToIntDef(text, 0));
}

std::string UmToOffsetText(int64_t um) {
    if (!GetInchMode())
        return IntToStr(um);
    const double inches = double(um) / 25400.0;
    return IsEqual(inches, 0.0, 0.0001) ? std::string("0") : Format("%.5f", inches);
}

// Splits a library entry at its first line starting with 'H'. The lines before it are three
// leading rows and then one row per cut; the offsets begin two lines after it. With seven lines
// before the 'H' line, h is 7, the cut count is 7 - 3 = 4 and the offsets are taken from indexes 9
// to 12.
TTraceLibraryFill ReadTraceLibraryLines(const std::vector<std::string> &lines) {
    TTraceLibraryFill fill;
    size_t h = 0;
    // Empty lines are tested first because their first character must not be compared. If no line
    // starts with 'H', h ends at the number of lines; the rows are still taken, but the size test
    // further down then fails and no offset is read.
    while (h < lines.size() && !(!lines[h].empty() && lines[h][0] == 'H'))
        ++h;
    // The page has nine row labels, and FillTraceParaFromLibrary indexes them by row without a
    // check of its own, so this limit keeps it inside the array.
    for (size_t k = 0; k < h && k < 9; ++k)
        fill.Rows.push_back(lines[k]);
    // The test comes before the subtraction because h is unsigned: with h at 2, h - 3 would wrap
    // to a huge number. The count may exceed six even though only six offsets are kept.
    fill.CutCount = h > 3 ? int(std::min<size_t>(h - 3, INT_MAX)) : 0;
    // Index h + 2 holds the first offset, so at least h + 3 lines are needed. A list that ends
    // early leaves the remaining HasOffset flags unset, which tells a missing offset from one that
    // is given as zero.
    if (lines.size() >= h + 3 && fill.CutCount > 0)
        for (size_t k = 1; k <= size_t(fill.CutCount) && k <= 6; ++k) {
            const size_t index = h + 1 + k;
            if (index >= lines.size())
                break;
            fill.Offsets[k - 1] = lines[index];
            fill.HasOffset[k - 1] = true;
        }
    return fill;
}

// ---- The page's controls ------------------------------------------------------------------------

TTraceParaPage::TTraceParaPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TraceParaPage"));
    // The page installs its own layout on the parent and fills it, so the parent must exist and
    // must not have a layout already.
    auto *outer = new QVBoxLayout(parent);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(this);
    // The controls are built before any signal is connected. The connections use the control
    // pointers, and the starting states set during building must not run rules that touch controls
    // still to be created.
    buildControls();
    connectHandlers();
}

void TTraceParaPage::buildControls() {
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(6, 4, 6, 4);
    page->setSpacing(10);

    // Left: modes, remain height and width, taper, scrapless, blanking die.
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    // Button ids follow the order of the captions, starting at 0. These ids are what the option
    // file stores for the code mode and what the machining object receives for the cut-in mode, so
    // reordering the captions changes the meaning of saved and passed values.
    const auto radioGroup = [this](const char *name, const char *title, QButtonGroup *&items,
                                   std::initializer_list<const char *> captions, int checked) {
        auto *box = named<QGroupBox>(name, this, title);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(0);
        items = new QButtonGroup(box);
        int id = 0;
        for (const char *caption : captions) {
            auto *button = new QRadioButton(QString::fromUtf8(caption), box);
            button->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(name)).arg(id));
            items->addButton(button, id);
            layout->addWidget(button);
            ++id;
        }
        items->button(checked)->setChecked(true);
        return box;
    };
    auto *modes = new QHBoxLayout;
    ModeGroup =
        radioGroup("ModeGroup", "Cut in mode", ModeGroupItems, {"Line", "Perpendicular", "Cut in point"}, 1);
    PrgMode = radioGroup("PrgMode", "Code mode", PrgModeItems, {"Absolute", "Incremental"}, 1);
    modes->addWidget(ModeGroup);
    modes->addWidget(PrgMode, 0, Qt::AlignTop);
    left->addLayout(modes);

    auto *remain = new QGridLayout;
    remain->setHorizontalSpacing(6);
    remain->setVerticalSpacing(5);
    HighLabel = named<QLabel>("HighLabel", this, "R-Height:");
    HighEdit = makeEdit("HighEdit", this, "0.2");
    WidthLabel = named<QLabel>("WidthLabel", this, "R-Width : ");
    WidthEdit = makeEdit("WidthEdit", this, "0");
    EnoughCutLabel = named<QLabel>("EnoughCutLabel", this, "Over cut pause distance");
    EnoughCutEdit = makeEdit("EnoughCutEdit", this, "0");
    IsLeftCutCheckBox = named<QCheckBox>("IsLeftCutCheckBox", this, "Cut pause distance");
    LeftCutWidthEdit = makeEdit("LeftCutWidthEdit", this, "0");
    remain->addWidget(HighLabel, 0, 0);
    remain->addWidget(HighEdit, 0, 1);
    remain->addWidget(WidthLabel, 1, 0);
    remain->addWidget(WidthEdit, 1, 1);
    remain->addWidget(EnoughCutLabel, 2, 0);
    remain->addWidget(EnoughCutEdit, 2, 1);
    remain->addWidget(IsLeftCutCheckBox, 3, 0);
    remain->addWidget(LeftCutWidthEdit, 3, 1);
    remain->setColumnStretch(2, 1);
    left->addLayout(remain);
    // These starting states are set by hand because no rule has run yet; they match what a zero
    // width and an unchecked cut pause box lead to.
    enableAll({EnoughCutLabel, EnoughCutEdit, LeftCutWidthEdit}, false);

    QGridLayout *taper = makeGroupGrid(TaperModeGroup, "TaperModeGroup", "Taper mode", this);
    NoTaperRB = named<QRadioButton>("NoTaperRB", TaperModeGroup, "Off");
    LeftTaperRB = named<QRadioButton>("LeftTaperRB", TaperModeGroup, "Left ");
    RightTaperRB = named<QRadioButton>("RightTaperRB", TaperModeGroup, "Right");
    NoTaperRB->setChecked(true);
    TaperDegLabel = named<QLabel>("TaperDegLabel", TaperModeGroup, "Degree:");
    TaperDegEdit = makeEdit("TaperDegEdit", TaperModeGroup, "0");
    TaperCheckBox = named<QCheckBox>("TaperCheckBox", TaperModeGroup, "Same Radius");
    SpecifyRadCheckBox = named<QCheckBox>("SpecifyRadCheckBox", TaperModeGroup, "Specify radius:");
    RadEdit = makeEdit("RadEdit", TaperModeGroup, "0");
    taper->addWidget(NoTaperRB, 0, 0);
    taper->addWidget(LeftTaperRB, 0, 1);
    taper->addWidget(RightTaperRB, 0, 2);
    taper->addWidget(TaperDegLabel, 1, 0);
    taper->addWidget(TaperDegEdit, 1, 1);
    taper->addWidget(TaperCheckBox, 2, 0, 1, 2);
    taper->addWidget(SpecifyRadCheckBox, 3, 0, 1, 2);
    taper->addWidget(RadEdit, 3, 2);
    // Matches the Off choice made above. Setting that button raised no rule, since the handlers
    // are connected later.
    enableAll({TaperDegLabel, TaperDegEdit, TaperCheckBox, SpecifyRadCheckBox, RadEdit}, false);
    left->addWidget(TaperModeGroup);

    auto *scrapless = new QHBoxLayout;
    NoScrCheckBox = named<QCheckBox>("NoScrCheckBox", this, "Scrapless machining");
    StepLabel = named<QLabel>("StepLabel", this, "Step：");
    StepEdit = makeEdit("StepEdit", this, "0.2");
    enableAll({StepLabel, StepEdit}, false);
    scrapless->addWidget(NoScrCheckBox);
    scrapless->addStretch(1);
    scrapless->addWidget(StepLabel);
    scrapless->addWidget(StepEdit);
    left->addLayout(scrapless);

    QGridLayout *cutDown = makeGroupGrid(CutDownGroup, "CutDownGroup", "Cut blanking die", this);
    CutDownCheckBox = named<QCheckBox>("CutDownCheckBox", CutDownGroup, "Use blanking die mode");
    HoriLabel = named<QLabel>("HoriLabel", CutDownGroup, "Vert:");
    TaperNumLabel = named<QLabel>("TaperNumLabel", CutDownGroup, "Taper:");
    const auto spin = [this](const char *name) {
        auto *box = MakeNamed<QSpinBox>(name, CutDownGroup);
        // Until a cut count is known there is a single cut, so 1 is the only choice. setCutSpins
        // raises the maximum when parameters are loaded or taken from the library.
        box->setRange(1, 1);
        box->setValue(1);
        return box;
    };
    HoriNum = spin("HoriNum");
    TaperNum = spin("TaperNum");
    CutDownMode1 = named<QRadioButton>("CutDownMode1", CutDownGroup, "Vert.,Tap");
    CutDownMode2 = named<QRadioButton>("CutDownMode2", CutDownGroup, "Tap,Vert.");
    CutDownMode1->setChecked(true);
    cutDown->addWidget(CutDownCheckBox, 0, 0, 1, 4);
    cutDown->addWidget(HoriLabel, 1, 0);
    cutDown->addWidget(HoriNum, 1, 1);
    cutDown->addWidget(TaperNumLabel, 1, 2);
    cutDown->addWidget(TaperNum, 1, 3);
    cutDown->addWidget(CutDownMode1, 2, 0, 1, 2);
    cutDown->addWidget(CutDownMode2, 2, 2, 1, 2);
    enableAll({CutDownCheckBox, HoriLabel, TaperNumLabel, HoriNum, TaperNum, CutDownMode1, CutDownMode2},
              false);
    left->addWidget(CutDownGroup);
    left->addStretch(1);
    page->addLayout(left);

    // Right: E rows with the offsets of each cut, the adjustment, the switches, the buttons.
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1, and then 9 is used. Otherwise the rows
    // are one point smaller than the page but not below 8: 12 gives 11, and 8 stays 8.
    fixed.setPointSize(font().pointSize() > 0 ? std::max(8, font().pointSize() - 1) : 9);
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(4);
    for (int i = 0; i < 9; ++i) {
        auto *label = MakeNamed<QLabel>(("EparStrLabel" + std::to_string(i + 1)).c_str(), this);
        label->setFont(fixed);
        label->setTextFormat(Qt::PlainText);
        EparStrLabels[size_t(i)] = label;
    }
    EparStrLabels[0]->setWordWrap(true);
    // The third row is kept but not shown. Its text still has to survive from loading to saving,
    // where it is written back to the file.
    EparStrLabels[2]->setVisible(false);
    rows->addWidget(EparStrLabels[0], 0, 0, 1, 3);
    rows->addWidget(EparStrLabels[1], 1, 0);
    rows->addWidget(named<QLabel>("OffsetTitleLabel", this, "Offset"), 1, 1);
    auto *tapOffTitle = named<QLabel>("TapOffTitleLabel", this, "TapOff");
    tapOffTitle->setVisible(false);
    rows->addWidget(tapOffTitle, 1, 2);
    // Label indexes run ahead of the cut numbers: cut 1 uses row label index 3, offset index 0 and
    // grid row 2. Indexes 0 to 2 belong to the head, the column titles and the hidden row.
    for (int k = 0; k < 6; ++k) {
        rows->addWidget(EparStrLabels[size_t(k + 3)], k + 2, 0);
        auto *offset = MakeNamed<QLabel>(("OffsetLabel" + std::to_string(k + 1)).c_str(), this);
        auto *tapOff = MakeNamed<QLabel>(("TapOffLabel" + std::to_string(k + 1)).c_str(), this);
        offset->setMinimumWidth(70);
        for (QLabel *label : {offset, tapOff}) {
            label->setFont(fixed);
            // Plain text keeps Qt from reading library or file content as markup, which would
            // change what the operator sees.
            label->setTextFormat(Qt::PlainText);
        }
        OffsetLabels[size_t(k)] = offset;
        TapOffLabels[size_t(k)] = tapOff;
        rows->addWidget(offset, k + 2, 1);
        rows->addWidget(tapOff, k + 2, 2);
    }
    rows->setColumnStretch(0, 1);
    right->addLayout(rows);

    auto *cuts = new QHBoxLayout;
    cuts->addWidget(named<QLabel>("CutNumTitleLabel", this, "Cut Number:"));
    CutNumLabel = MakeNamed<QLabel>("CutNumLabel", this);
    CutNumLabel->setMinimumWidth(30);
    cuts->addWidget(CutNumLabel);
    cuts->addSpacing(16);
    cuts->addWidget(named<QLabel>("OffsetDeltaLabel", this, "Offset Adjust:"));
    OffsetDeltaEdit = makeEdit("OffsetDeltaEdit", this, "0");
    OffsetDeltaEdit->setMaxLength(8);
    cuts->addWidget(OffsetDeltaEdit);
    cuts->addStretch(1);
    VexaEparLibButton = named<QPushButton>("VexaEparLibButton", this, "E-Library");
    VexaEparLibButton->setMinimumSize(110, 40);
    cuts->addWidget(VexaEparLibButton);
    right->addLayout(cuts);

    auto *checks = new QGridLayout;
    checks->setVerticalSpacing(8);
    // The table holds addresses of the member pointers, so the loop can create each box and store
    // it in its member. The order sets the place only: entry 8, the ninth, lands in row 8 / 2 = 4
    // and column 8 % 2 = 0.
    const struct {
        QCheckBox **Box;
        const char *Name, *Caption;
        bool Checked;
    } boxes[] = {
        {&FinishCutCheckBox, "FinishCutCheckBox", "Cut remained support", false},
        {&FloatCheckBox, "FloatCheckBox", "Floating point number", true},
        {&JumpCheckBox, "JumpCheckBox", "Replace G00 with G01", false},
        {&PauseCheckBox, "PauseCheckBox", "M00 after cut-in", true},
        {&g00CheckBox, "g00CheckBox", "Replace cut-in with G00", false},
        {&SameProcCheckBox, "SameProcCheckBox", "Same circle same trace", false},
        {&BackToStartCheckBox, "BackToStartCheckBox", "Return to start point", false},
        {&FirstCutEndStopCheckBox, "FirstCutEndStopCheckBox", "Pause with first cut end", true},
        {&IsM01PauseCheckBox, "IsM01PauseCheckBox", "Pause with M01", false},
    };
    int index = 0;
    for (const auto &b : boxes) {
        *b.Box = named<QCheckBox>(b.Name, this, b.Caption);
        (*b.Box)->setChecked(b.Checked);
        checks->addWidget(*b.Box, index / 2, index % 2);
        ++index;
    }
    right->addLayout(checks);
    right->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    TraceParaOkButton = named<QPushButton>("TraceParaOkButton", this, "Apply");
    LastParaButton = named<QPushButton>("LastParaButton", this, "Last Para");
    TraceParaCancelButton = named<QPushButton>("TraceParaCancelButton", this, "Cancel");
    for (QPushButton *button : {TraceParaOkButton, LastParaButton, TraceParaCancelButton}) {
        button->setMinimumSize(110, 44);
        buttons->addWidget(button);
    }
    right->addLayout(buttons);
    page->addLayout(right, 1);
}

void TTraceParaPage::connectHandlers() {
    connect(TraceParaOkButton, &QPushButton::clicked, this, [this] { TraceParaOkButtonClick(); });
    connect(LastParaButton, &QPushButton::clicked, this, [this] { LastParaButtonClick(); });
    connect(TraceParaCancelButton, &QPushButton::clicked, this, [this] { TraceParaCancelButtonClick(); });
    connect(VexaEparLibButton, &QPushButton::clicked, this, [this] { VexaEparLibButtonClick(); });
    // A change of choice toggles two buttons, the old one off and the new one on; acting on the
    // second alone runs the rule once per change.
    connect(ModeGroupItems, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            ModeGroupClick();
    });
    // Check boxes and radio buttons run their rules whenever their state changes, by the operator
    // or by code (loading relies on it).
    const auto onToggle = [this](QAbstractButton *button, void (TTraceParaPage::*rule)()) {
        // The toggled signal comes only when the state really changes. Setting a box to the state
        // it already has runs no rule, so code that relies on a rule's effect must not count on a
        // repeated setChecked.
        connect(button, &QAbstractButton::toggled, this, [this, rule] { (this->*rule)(); });
    };
    onToggle(NoScrCheckBox, &TTraceParaPage::NoScrCheckBoxClick);
    onToggle(CutDownCheckBox, &TTraceParaPage::CutDownCheckBoxClick);
    onToggle(TaperCheckBox, &TTraceParaPage::TaperCheckBoxClick);
    onToggle(SpecifyRadCheckBox, &TTraceParaPage::SpecifyRadCheckBoxClick);
    onToggle(g00CheckBox, &TTraceParaPage::g00CheckBoxClick);
    onToggle(PauseCheckBox, &TTraceParaPage::PauseCheckBoxClick);
    onToggle(IsLeftCutCheckBox, &TTraceParaPage::IsLeftCutCheckBoxClick);
    onToggle(SameProcCheckBox, &TTraceParaPage::SameProcCheckBoxClick);
    onToggle(IsM01PauseCheckBox, &TTraceParaPage::SameProcCheckBoxClick);
    // The two taper sides share one rule and Off has the opposite one. Each acts when it is
    // switched on, so leaving Left for Off runs just the disabling rule.
    for (QRadioButton *button : {LeftTaperRB, RightTaperRB})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                actVexaCutDownEnaExecute();
        });
    connect(NoTaperRB, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            actVexaCutDownDisExecute();
    });
    connect(HoriNum, &QSpinBox::valueChanged, this, [this] { HoriNumChange(); });
    connect(TaperNum, &QSpinBox::valueChanged, this, [this] { TaperNumChange(); });

    TKeyFilter::Install(HighEdit, TKeyFilter::Number);
    // Width and adjustment are evaluated from two places, the key filter's action and the exit
    // hook further down, so their handlers must give the same result when run twice in a row.
    TKeyFilter::Install(WidthEdit, TKeyFilter::Number, [this] { WidthEditExit(); });
    TKeyFilter::Install(OffsetDeltaEdit, TKeyFilter::Number, [this] { ApplyOffsetDelta(); });
    TKeyFilter::Install(EnoughCutEdit, TKeyFilter::PositiveNumber);
    TKeyFilter::Install(LeftCutWidthEdit, TKeyFilter::PositiveNumber);
    TExitHook::On(WidthEdit, [this] { WidthEditExit(); });
    TExitHook::On(OffsetDeltaEdit, [this] { OffsetDeltaEditExit(); });
}

int TTraceParaPage::CutInMode() const {
    return ModeGroupItems->checkedId();
}

// ---- Loading ------------------------------------------------------------------------------------

void TTraceParaPage::InitTraceParaPage() {
    LoadLastTracePara();
}

// Empties all texts and bases together. Callers run it before filling in a new set, because they
// write only the entries that set provides.
void TTraceParaPage::clearRowsAndOffsets() {
    for (QLabel *label : EparStrLabels)
        label->clear();
    for (QLabel *label : OffsetLabels)
        label->clear();
    for (QLabel *label : TapOffLabels)
        label->clear();
    // A cut the new rows give no offset has none: no base of an earlier set may show up in it.
    OffsetLabelTags.fill(0);
}

// The maximum is set before the value, as a spin box cuts a value down to its present range. A cut
// count of 0 still leaves the range 1 to 1, and a value of 0 is then raised to 1.
void TTraceParaPage::setCutSpins(int maximum, int value) {
    for (QSpinBox *box : {HoriNum, TaperNum}) {
        box->setMaximum(std::max(1, maximum));
        box->setValue(value);
    }
}

// Fills the page from the last saved section. The steps depend on each other: the cut count comes
// before the spin values, the width rule before the cut pause, and the taper choice before the
// code style, because the earlier ones reset or limit the later ones.
void TTraceParaPage::LoadLastTracePara() {
    const TIniFile ini(OptionFileName());
    const std::string_view s = TraceLastSection;
    const auto read = [&](const std::string &key) {
        return QString::fromStdString(ini.ReadString(s, key, ""));
    };
    clearRowsAndOffsets();
    EparStrLabels[0]->setText(read("Head"));
    EparStrLabels[2]->setText(read("EparFData"));
    EparStrLabels[1]->setText(QString::fromLatin1(ColumnHeader));
    for (int k = 1; k <= 6; ++k)
        EparStrLabels[size_t(k + 2)]->setText(read("Epar" + std::to_string(k) + "Data"));
    for (int k = 1; k <= 6; ++k) {
        const std::string offset = ini.ReadString(s, "Offset" + std::to_string(k), "");
        OffsetLabels[size_t(k - 1)]->setText(QString::fromStdString(offset));
        // The base is taken from the stored text, so a later adjustment counts from the offset as
        // it was last applied.
        OffsetLabelTags[size_t(k - 1)] = OffsetTextToUm(offset);
        TapOffLabels[size_t(k - 1)]->setText(read("TapOff" + std::to_string(k)));
    }
    // The stored offsets already hold the adjustment they were written with.
    OffsetDeltaEdit->setText(QStringLiteral("0"));
    // An id that belongs to no button gives a null pointer, and the present choice then stays.
    if (QAbstractButton *item = PrgModeItems->button(ini.ReadInteger(s, "CodeMode", 0)))
        item->setChecked(true);
    FloatCheckBox->setChecked(ini.ReadInteger(s, "FloatValue", 0) != 0);
    const std::string cutNumber = ini.ReadString(s, "CutNumber", "4");
    CutNumLabel->setText(QString::fromStdString(cutNumber));
    // Text that is no number counts as four cuts, the same default that ApplyOffsetDelta and
    // SaveTracePara use. Both spins start at 1 here; the saved values follow further down, and
    // only for the blanking die style.
    setCutSpins(int(std::clamp<int64_t>(StrToIntDef(cutNumber, 4), INT_MIN, INT_MAX)), 1);
    // The pause entry stands before the G00 entry on purpose of their rules: unchecking the pause
    // clears G00, and checking G00 sets the pause. A file with NoCLPause 0 and CLG00 1 therefore
    // ends with both checked.
    const std::pair<QCheckBox *, const char *> flags[] = {
        {JumpCheckBox, "CutJump"}, {FinishCutCheckBox, "FinishCut"},     {PauseCheckBox, "NoCLPause"},
        {g00CheckBox, "CLG00"},    {BackToStartCheckBox, "BackToStart"}, {IsM01PauseCheckBox, "IsM01Pause"}};
    for (const auto &[box, key] : flags)
        box->setChecked(ini.ReadInteger(s, key, 0) != 0);
    // The numbers 50, 51 and 52 are those SaveTracePara writes for Off, Left and Right. Choosing
    // Off clears the blanking die box, which is why the code style has to be read afterwards.
    switch (ini.ReadInteger(s, "Taper", 50)) {
    case 50:
        NoTaperRB->setChecked(true);
        break;
    case 51:
        LeftTaperRB->setChecked(true);
        break;
    case 52:
        RightTaperRB->setChecked(true);
        break;
    default:
        break;
    }
    TaperDegEdit->setText(QString::fromStdString(ini.ReadString(s, "Degree", "0")));
    HighEdit->setText(QString::fromStdString(ini.ReadString(s, "High", "0")));
    WidthEdit->setText(QString::fromStdString(ini.ReadString(s, "Width", "0")));
    // Must come after the flags, since a negative width clears the finish cut box, and before the
    // cut pause is read, since it resets that box and its distance.
    applyRemainWidth(true);
    IsLeftCutCheckBox->setChecked(ini.ReadInteger(s, "IsLeftCut", 0) != 0);
    LeftCutWidthEdit->setText(QString::fromStdString(ini.ReadString(s, "LeftCutWidth", "0")));
    // A distance has meaning only with its box checked, so a stored number is dropped when the box
    // is off.
    if (!IsLeftCutCheckBox->isChecked())
        LeftCutWidthEdit->setText(QStringLiteral("0"));
    switch (ini.ReadInteger(s, "CodeStyle", 0)) {
    case 0:
        NoScrCheckBox->setChecked(false);
        CutDownCheckBox->setChecked(false);
        break;
    case 1:
        NoScrCheckBox->setChecked(true);
        StepEdit->setText(QString::fromStdString(ini.ReadString(s, "Step", "0.2")));
        break;
    case 2:
        CutDownCheckBox->setChecked(true);
        // Both values are limited by the maximum set from the cut count. With four cuts a stored 3
        // is kept; with one cut it becomes 1.
        HoriNum->setValue(ini.ReadInteger(s, "HoriNum", 1));
        TaperNum->setValue(ini.ReadInteger(s, "TaperNum", 1));
        (ini.ReadInteger(s, "CutDownMode", 0) == 0 ? CutDownMode1 : CutDownMode2)->setChecked(true);
        break;
    default:
        break;
    }
    ini.ReadInteger(s, "MachType", 1);
}

// ---- Rules --------------------------------------------------------------------------------------

void TTraceParaPage::applyRemainWidth(bool loading) {
    // Derives the pause controls from the width's sign. A width of -0.5 enables the over cut
    // distance, fills it with 0.5 and clears the finish cut box; zero or more disables it and sets
    // it to 0. Each run also unchecks the cut pause and zeroes its distance, and only a zero width
    // lets the operator check it again.
    if (Trim(textOf(WidthEdit)).empty())
        WidthEdit->setText(QStringLiteral("0"));
    const double width = StrToFloat(textOf(WidthEdit));
    // A stored width is compared with a tolerance, a typed one exactly: -0.00005 counts as zero on
    // loading but as an over cut when typed.
    const bool zero = loading ? IsEqual(width, 0.0, 0.0001) : width == 0.0;
    const bool overCut = !zero && width < 0;
    EnoughCutLabel->setEnabled(overCut);
    EnoughCutEdit->setEnabled(overCut);
    if (overCut) {
        EnoughCutEdit->setText(QString::fromStdString(FloatToStr(std::fabs(width))));
        // After typing, the focus moves on to the distance just filled in. During loading it moves
        // only if that edit can be seen, so filling a hidden page does not take the focus.
        if (!loading || (EnoughCutEdit->isVisible() && EnoughCutEdit->isEnabled()))
            EnoughCutEdit->setFocus();
        FinishCutCheckBox->setChecked(false);
    } else {
        EnoughCutEdit->setText(QStringLiteral("0"));
    }
    IsLeftCutCheckBox->setChecked(false);
    IsLeftCutCheckBox->setEnabled(zero);
    LeftCutWidthEdit->setText(QStringLiteral("0"));
    LeftCutWidthEdit->setEnabled(false);
}

void TTraceParaPage::WidthEditExit() {
    applyRemainWidth(false);
}

void TTraceParaPage::IsLeftCutCheckBoxClick() {
    const bool on = IsLeftCutCheckBox->isChecked();
    if (!on)
        LeftCutWidthEdit->setText(QStringLiteral("0"));
    LeftCutWidthEdit->setEnabled(on);
}

void TTraceParaPage::ModeGroupClick() {
    WidthEdit->setEnabled(true);
}

void TTraceParaPage::NoScrCheckBoxClick() {
    const bool on = NoScrCheckBox->isChecked();
    StepLabel->setEnabled(on);
    StepEdit->setEnabled(on);
    // Height and width have no part in scrapless machining: they are locked and set to 0.
    // Unchecking unlocks them but does not bring back the former numbers.
    enableAll({HighLabel, HighEdit, WidthLabel, WidthEdit}, !on);
    if (on) {
        HighEdit->setText(QStringLiteral("0"));
        WidthEdit->setText(QStringLiteral("0"));
    }
}

// Serves both the taper buttons and the blanking die box. The taper edits open only with a side
// chosen, and the die's counts and order only with the die box checked, so choosing a side alone
// offers the box but not its settings.
void TTraceParaPage::actVexaCutDownEnaExecute() {
    if (!NoTaperRB->isChecked()) {
        TaperCheckBox->setEnabled(true);
        TaperDegLabel->setEnabled(true);
        TaperDegEdit->setEnabled(true);
    }
    CutDownCheckBox->setEnabled(true);
    if (CutDownCheckBox->isChecked())
        enableAll({HoriLabel, TaperNumLabel, HoriNum, TaperNum, CutDownMode1, CutDownMode2}, true);
}

void TTraceParaPage::actVexaCutDownDisExecute() {
    enableAll({HoriLabel, TaperNumLabel, HoriNum, TaperNum, CutDownMode1, CutDownMode2}, false);
    // With a taper side still chosen, the call came from unchecking the blanking die box, and the
    // taper settings must stay usable. The rest is for taper Off.
    if (!NoTaperRB->isChecked())
        return;
    // Unchecking raises the box's own signal, which enters this method once more. The box is
    // already clear in that inner call, so its setChecked changes nothing and the nesting ends
    // there.
    CutDownCheckBox->setChecked(false);
    CutDownCheckBox->setEnabled(false);
    TaperCheckBox->setChecked(false);
    TaperCheckBox->setEnabled(false);
    SpecifyRadCheckBox->setChecked(false);
    SpecifyRadCheckBox->setEnabled(false);
    RadEdit->setEnabled(false);
    TaperDegLabel->setEnabled(false);
    TaperDegEdit->setEnabled(false);
}

void TTraceParaPage::CutDownCheckBoxClick() {
    if (CutDownCheckBox->isChecked())
        actVexaCutDownEnaExecute();
    else
        actVexaCutDownDisExecute();
}

void TTraceParaPage::TaperCheckBoxClick() {
    if (TaperCheckBox->isChecked()) {
        SpecifyRadCheckBox->setEnabled(true);
        return;
    }
    // The radius depends on the same radius choice, so clearing that choice takes the whole chain
    // down: the specify box is unchecked and locked, then its edit.
    SpecifyRadCheckBox->setChecked(false);
    SpecifyRadCheckBox->setEnabled(false);
    RadEdit->setEnabled(false);
}

void TTraceParaPage::SpecifyRadCheckBoxClick() {
    RadEdit->setEnabled(SpecifyRadCheckBox->isChecked());
}

void TTraceParaPage::HoriNumChange() {
    if (HoriNum->maximum() == 1)
        HoriNum->setValue(1);
}

void TTraceParaPage::TaperNumChange() {
    if (TaperNum->maximum() == 1)
        TaperNum->setValue(1);
}

void TTraceParaPage::g00CheckBoxClick() {
    // A G00 cut-in always pauses with M00.
    if (g00CheckBox->isChecked())
        PauseCheckBox->setChecked(true);
}

void TTraceParaPage::PauseCheckBoxClick() {
    // The counterpart of the G00 rule: without the pause there can be no G00 cut-in. The two
    // handlers do not loop, because each sets the other box to a state that calls for no further
    // change.
    if (!PauseCheckBox->isChecked())
        g00CheckBox->setChecked(false);
}

void TTraceParaPage::SameProcCheckBoxClick() {
    if (Vexa)
        Vexa->SetSameRadius(SameProcCheckBox->isChecked() ? 1 : 0);
}

// ---- Offsets and the library --------------------------------------------------------------------

bool TTraceParaPage::ApplyOffsetDelta() {
    // A refused adjustment leaves the offsets as they were.
    if (!checkTypedValue(OffsetDeltaEdit))
        return false;
    const int64_t cuts = StrToIntDef(textOf(CutNumLabel), 4);
    const int64_t delta = OffsetTextToUm(textOf(OffsetDeltaEdit));
    // Each text is worked out from its base and not from the text shown, so repeated calls do not
    // add up: base 120 with adjustment -5 gives 115 however often this runs. Cut 1 is written even
    // when the count is 0, and cuts beyond the sixth have no label. The sum is formed in 64 bits,
    // so two large values cannot overflow.
    for (int k = 1; k <= 6 && (k == 1 || k <= cuts); ++k)
        OffsetLabels[size_t(k - 1)]->setText(
            QString::fromStdString(UmToOffsetText(OffsetLabelTags[size_t(k - 1)] + delta)));
    return true;
}

void TTraceParaPage::OffsetDeltaEditExit() {
    ApplyOffsetDelta();
}

void TTraceParaPage::FillTraceParaFromLibrary(const std::vector<std::string> &lines) {
    const TTraceLibraryFill fill = ReadTraceLibraryLines(lines);
    clearRowsAndOffsets();
    // The adjustment belonged to the previous offsets. It must be zero before ApplyOffsetDelta
    // runs at the end, or it would be added to the new ones.
    OffsetDeltaEdit->setText(QStringLiteral("0"));
    for (size_t k = 0; k < fill.Rows.size(); ++k)
        EparStrLabels[k]->setText(QString::fromStdString(fill.Rows[k]));
    CutNumLabel->setText(QString::number(fill.CutCount));
    // Both spins are set to the full cut count here, while loading the last parameters starts them
    // at 1.
    setCutSpins(fill.CutCount, fill.CutCount);
    for (size_t k = 0; k < 6; ++k)
        if (fill.HasOffset[k]) {
            OffsetLabels[k]->setText(QString::fromStdString(fill.Offsets[k]));
            OffsetLabelTags[k] = OffsetTextToUm(fill.Offsets[k]);
        }
    // Redraws the offsets from their bases in the usual form. A cut within the count that had no
    // offset line shows zero from its cleared base: four cuts with two offsets leave 0 in the
    // third and fourth.
    ApplyOffsetDelta();
}

void TTraceParaPage::VexaEparLibButtonClick() {
    std::vector<std::string> lines;
    // Without a hook the result is 0, which counts as nothing chosen, and the page stays as it is.
    const int result = Hooks.ShowEparLibrary ? Hooks.ShowEparLibrary(lines) : 0;
    if (result > 0)
        FillTraceParaFromLibrary(lines);
}

// ---- Apply and Cancel ---------------------------------------------------------------------------

void TTraceParaPage::refuseInput(QLineEdit *edit) {
    if (Hooks.WarningBox)
        Hooks.WarningBox(InputDataError);
    // The edit is null when the refused text came from a label, which the operator cannot correct
    // by typing. A disabled edit cannot take the focus either.
    if (edit && edit->isEnabled())
        edit->setFocus();
}

bool TTraceParaPage::checkTypedValue(QLineEdit *edit) {
    // Ties each edit to its allowed range. Degree, radius and step are checked only while enabled,
    // so a leftover in a locked edit does not block Apply.
    const struct {
        QLineEdit *Edit;
        TTypedKind Kind;
        bool Always; // checked even while disabled: its rules keep a number in it
    } fields[] = {
        {HighEdit, TTypedKind::Length, true},          {WidthEdit, TTypedKind::SignedLength, true},
        {EnoughCutEdit, TTypedKind::Length, true},     {LeftCutWidthEdit, TTypedKind::Length, true},
        {TaperDegEdit, TTypedKind::TaperDegrees, false}, {RadEdit, TTypedKind::Length, false},
        {StepEdit, TTypedKind::Step, false},           {OffsetDeltaEdit, TTypedKind::OffsetAdjust, true},
    };
    for (const auto &f : fields) {
        if (f.Edit != edit || !(f.Always || edit->isEnabled()))
            continue;
        double value = 0;
        const std::string message = CheckTypedText(textOf(edit), TypedRangeOf(f.Kind), value);
        // An empty message means the text was accepted.
        if (message.empty())
            return true;
        if (Hooks.WarningBox)
            Hooks.WarningBox(message);
        if (edit->isEnabled())
            edit->setFocus();
        return false;
    }
    return true;
}

// Stops at the first refusal, so the operator gets one message and the focus stays on the edit it
// speaks of.
bool TTraceParaPage::checkTypedValues() {
    for (QLineEdit *edit : {HighEdit, WidthEdit, EnoughCutEdit, LeftCutWidthEdit, TaperDegEdit, RadEdit,
                            StepEdit, OffsetDeltaEdit})
        if (!checkTypedValue(edit))
            return false;
    return true;
}

void TTraceParaPage::emptyToZero() {
    // Only these four take a blank as zero. Blank text in the other edits is left for the range
    // check to judge.
    for (QLineEdit *edit : {TaperDegEdit, HighEdit, WidthEdit, EnoughCutEdit})
        if (Trim(textOf(edit)).empty())
            edit->setText(QStringLiteral("0"));
}

// Stores the page and hands its values on. It returns true only when the file was written, and
// callers must not start a trace otherwise. It repeats the checks of the Apply button because it
// can also be called by itself.
bool TTraceParaPage::SaveTracePara() {
    emptyToZero();
    // Checked before anything is written, so a refused value leaves the file and the controller
    // as they were.
    if (!checkTypedValues())
        return false;
    // A line break would add keys or sections to the option file.
    for (QLineEdit *edit : {HighEdit, WidthEdit, EnoughCutEdit, LeftCutWidthEdit, TaperDegEdit, RadEdit,
                            StepEdit, OffsetDeltaEdit})
        if (hasLineBreak(textOf(edit))) {
            refuseInput(edit);
            return false;
        }
    // The labels hold text from the library or the file, which no edit check has seen, so they are
    // tested as well.
    std::vector<const QLabel *> labels(EparStrLabels.begin(), EparStrLabels.end());
    labels.insert(labels.end(), OffsetLabels.begin(), OffsetLabels.end());
    labels.insert(labels.end(), TapOffLabels.begin(), TapOffLabels.end());
    for (const QLabel *label : labels)
        if (hasLineBreak(textOf(label))) {
            refuseInput(nullptr);
            return false;
        }

    // The width rule clears this box when the width is entered, but the operator can check it
    // again afterwards; this keeps it off for a negative width at the time of saving.
    if (StrToFloat(textOf(WidthEdit)) < 0)
        FinishCutCheckBox->setChecked(false);
    if (Vexa)
        Vexa->SetCutInPointMode(ModeGroupItems->checkedId() == 2 ? 1 : 0);
    // Brings the offset texts up to date, since it is these texts that are stored. The bases stay
    // unchanged, so applying twice with the same adjustment adds it once.
    if (!ApplyOffsetDelta())
        return false;

    TIniFile ini(OptionFileName());
    const std::string_view s = TraceLastSection;
    const auto put = [&](const std::string &key, const QString &value) {
        ini.WriteString(s, key, value.toStdString());
    };
    const auto flag = [&](const char *key, const QAbstractButton *box) {
        ini.WriteBool(s, key, box->isChecked());
    };
    put("Head", EparStrLabels[0]->text());
    ini.WriteString(s, "EparFNum", "E000");
    put("EparFData", EparStrLabels[2]->text());
    for (int k = 1; k <= 6; ++k) {
        const std::string row = std::to_string(k);
        // The precision of three pads the number with zeros: k = 1 gives "E001" and k = 6 gives
        // "E006", between the fixed E000 and E007 entries.
        ini.WriteString(s, "Epar" + row + "Num", Format("E%0.3d", k));
        put("Epar" + row + "Data", EparStrLabels[size_t(k + 2)]->text());
    }
    ini.WriteString(s, "EparLNum", "E007");
    // The first and the last entry share the text of the hidden third row, so both keys get the
    // same value.
    put("EparLData", EparStrLabels[2]->text());
    const auto offsets = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            put("Offset" + std::to_string(k), OffsetLabels[size_t(k - 1)]->text());
        for (int k = from; k <= to; ++k)
            put("TapOff" + std::to_string(k), TapOffLabels[size_t(k - 1)]->text());
    };
    offsets(1, 4);
    offsets(5, 6);
    ini.WriteInteger(s, "CodeMode", PrgModeItems->checkedId());
    flag("FloatValue", FloatCheckBox);
    ini.WriteInteger(s, "CutNumber",
                     int(std::clamp<int64_t>(StrToIntDef(textOf(CutNumLabel), 4), INT_MIN, INT_MAX)));
    flag("CutJump", JumpCheckBox);
    flag("FinishCut", FinishCutCheckBox);
    flag("NoCLPause", PauseCheckBox);
    flag("CLG00", g00CheckBox);
    flag("BackToStart", BackToStartCheckBox);
    flag("IsM01Pause", IsM01PauseCheckBox);
    flag("IsLeftCut", IsLeftCutCheckBox);
    // One number stands for two boxes, and scrapless wins if both are checked. Loading uses the
    // same numbers: 0 for neither, 1 for scrapless, 2 for the blanking die; the settings of a
    // style are written only when it is the one chosen.
    const int codeStyle = NoScrCheckBox->isChecked() ? 1 : CutDownCheckBox->isChecked() ? 2 : 0;
    ini.WriteInteger(s, "CodeStyle", codeStyle);
    if (codeStyle == 1)
        put("Step", StepEdit->text());
    if (codeStyle == 2) {
        ini.WriteInteger(s, "HoriNum", HoriNum->value());
        ini.WriteInteger(s, "TaperNum", TaperNum->value());
        ini.WriteInteger(s, "CutDownMode", CutDownMode1->isChecked() ? 0 : 1);
    }
    if (NoTaperRB->isChecked() || LeftTaperRB->isChecked() || RightTaperRB->isChecked())
        ini.WriteInteger(s, "Taper", NoTaperRB->isChecked() ? 50 : LeftTaperRB->isChecked() ? 51 : 52);
    flag("SameRadius", TaperCheckBox);
    put("SameRadData", RadEdit->text());
    put("Degree", TaperDegEdit->text());
    put("High", HighEdit->text());
    put("Width", WidthEdit->text());
    put("EnoughCut", EnoughCutEdit->text());
    put("LeftCutWidth", LeftCutWidthEdit->text());
    ini.WriteBool(s, "Last", WidthEdit->text() != QStringLiteral("0"));
    ini.WriteInteger(s, "MachType", 1);
    flag("FirstCutPause", FirstCutEndStopCheckBox);
    // A trace made with the options of an earlier Apply would be cut wrongly.
    if (!ini.UpdateFile()) {
        if (Hooks.WarningBox)
            Hooks.WarningBox(CannotWriteFileText(ini.FileName()));
        return false;
    }

    if (Hooks.ShowDrawPage)
        Hooks.ShowDrawPage();
    // These four belong to the class and are set even when there is no machining object; the two
    // calls below need one. All of them come after the file was written, so a failed write leaves
    // these values as they were.
    TVexa::SetRemainHeight(StrToFloat(textOf(HighEdit)));
    TVexa::SetRemainWidth(StrToFloat(textOf(WidthEdit)));
    TVexa::SetOverCutPause(StrToFloat(textOf(EnoughCutEdit)));
    TVexa::SetCutPause(StrToFloat(textOf(LeftCutWidthEdit)));
    if (Vexa) {
        Vexa->SetCutInMode(uint8_t(ModeGroupItems->checkedId()));
        Vexa->SetSameRadius(SameProcCheckBox->isChecked() ? 1 : 0);
    }
    return true;
}

void TTraceParaPage::TraceParaOkButtonClick() {
    // A refused value is said before the question, its text kept for the operator to mend.
    emptyToZero();
    if (!checkTypedValues())
        return;
    const double height = StrToFloat(textOf(HighEdit));
    // The height is shown with five decimals in a field ten wide, so 0.2 appears as "0.20000" with
    // three blanks before it.
    const std::string question =
        "The remain height is set as" + Format("%10.5f", height) +
        ",if remain height is not set properly, the workpiece may damage, are you sure?";
    // Without a way to ask there is no consent, so nothing is saved or started.
    if (!Hooks.Ask || !Hooks.Ask(question))
        return;
    // The order of the test matters: saving comes first and runs even when there is no hook to
    // start a trace.
    if (SaveTracePara() && Hooks.StartTrace)
        Hooks.StartTrace();
}

void TTraceParaPage::CancelTracePara() {
    // Leaves the page without writing or undoing anything; typed values stay in the controls until
    // they are loaded or changed again.
    if (Hooks.ShowDrawPage)
        Hooks.ShowDrawPage();
}

void TTraceParaPage::TraceParaCancelButtonClick() {
    CancelTracePara();
}

void TTraceParaPage::LastParaButtonClick() {
    // Replaces unsaved entries on the page with the stored ones, without asking.
    LoadLastTracePara();
}
