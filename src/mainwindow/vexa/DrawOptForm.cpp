/*
 * Builds the drawing option page from the mode, value and group tables and runs it. The
 * constructor makes the widgets, connects the radio groups and then runs the start items' rules,
 * so that the rules find the widgets they show or hide. A typed value passes from its edit to its
 * panel when the input ends and the check succeeds; the panel text is what Apply later reads.
 * Widget state steers the flow: whether a button is pressed and whether an edit is hidden. Apply
 * closes open edits, hands the options over, then starts the pressed mode's command.
 */
#include "mainwindow/vexa/DrawOptForm.h"

#include "cadcam/VexaUnit.h"
#include "machine/Global.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/vexa/DrawOptUnit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t OpenColor = 0xFFFFFF;
constexpr uint32_t RestingColor = 0xFFBF80;
constexpr int RowHeight = 34;
constexpr int InputButtonWidth = 140;
constexpr int PanelWidth = 100;
// Counts every typed character, sign and decimal point included: -123.45 just fits. Seven digits
// also stay far below the int limit of the whole-number values.
constexpr int MaxValueLength = 7;

// The pages inside an option page; the first is shown at start.
struct TInnerControl {
    const char *Name, *Sheet;
    std::initializer_list<const char *> Pages;
};
// The page names recur in groupRule, which picks a page by item, so a rename must reach both. A
// list may be shorter than its group: CornerModeRG has five items but four pages here.
const TInnerControl InnerControls[] = {
    {"LineOptPageControl",
     "LineOptTabSheet",
     {"TwoPointLineTabSheet", "ParallelLineTabSheet", "AngleLineTabSheet", "EqualAngleLineOptTabSheet",
      "TanOrNorLineOptTabSheet"}},
    {"ArcOptPageControl", "ArcOptTabSheet", {"ArcRadSeaTabSheet", "ArcCenAngTabSheet"}},
    {"RectOptPageControl", "RectOptTabSheet", {"RectHWTabSheet"}},
    {"CornerOptPageControl",
     "CornerOptTabSheet",
     {"ArcCorOptTabSheet", "MultiArcCorOptTabSheet", "AngCorOptTabSheet", "MultiAngCorOptTabSheet"}},
    {"ArrayOptPageControl", "ArrayOptTabSheet", {"CirArrayOptTabSheet", "RectArrayOptTabSheet"}},
    {"SPointOptPageControl",
     "SPointOptTabSheet",
     {"PauseSPTabSheet", "TaperSPTabSheet", "EparSPTabSheet", "ClearSPTabSheet"}},
};

// Frames inside a page that rules show and hide, with the page or frame that holds them; a frame
// beside the holder's radio groups rather than below its values.
const struct {
    // Order counts: a frame's parent must already be registered when the frame is built, so
    // TaperOptPanel stands before TaperRadPanel, which lies inside it.
    const char *Name, *Parent;
    bool Beside;
} Boxes[] = {
    {"LineLenPanel", "TwoPointLineTabSheet", false},
    {"CirArrayNumPanel", "CirArrayOptTabSheet", false},
    {"CirArrayAnglePanel", "CirArrayOptTabSheet", false},
    {"TaperOptPanel", "TaperSPTabSheet", true},
    {"TaperRadPanel", "TaperOptPanel", false},
};

// The layout parts of a page or frame: a row of radio groups over a grid of values, then frames and
// inner page controls.
struct TContainerLayout {
    QVBoxLayout *Column;
    QHBoxLayout *Groups;
    QGridLayout *Values;
};

// Finds the parts by position: item 0 of the column is the group row and item 1 the value grid, as
// makeContainerLayout adds them. Anything inserted before those two would make the casts return
// null or the wrong part.
TContainerLayout layoutOf(QWidget *w) {
    auto *column = qobject_cast<QVBoxLayout *>(w->layout());
    return {column, qobject_cast<QHBoxLayout *>(column->itemAt(0)->layout()),
            qobject_cast<QGridLayout *>(column->itemAt(1)->layout())};
}

// The widget must have no layout yet, since Qt does not install a second one.
void makeContainerLayout(QWidget *w) {
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    auto *groups = new QHBoxLayout;
    groups->setSpacing(8);
    column->addLayout(groups);
    auto *values = new QGridLayout;
    values->setHorizontalSpacing(6);
    values->setVerticalSpacing(4);
    column->addLayout(values);
}

QStringList itemTexts(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *i : items)
        list << QString::fromUtf8(i);
    return list;
}

// Positive leaves the switch and takes the final return, which also serves as the fallback.
TKeyFilter::TKind filterKind(TDrawOptFilter f) {
    switch (f) {
    case TDrawOptFilter::Signed:
        return TKeyFilter::Number;
    case TDrawOptFilter::Unsigned:
        return TKeyFilter::UnsignedInteger;
    case TDrawOptFilter::Positive:
        break;
    }
    return TKeyFilter::PositiveNumber;
}

} // namespace

// ---- Radio group ----------------------------------------------------------------------------

TDrawOptRadioGroup::TDrawOptRadioGroup(const char *name, const QString &caption, const QStringList &items,
                                       int start, QWidget *parent)
    : QGroupBox(caption, parent), items_(new QButtonGroup(this)) {
    setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], this);
        radio->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(name)).arg(i));
        radio->setMinimumHeight(24);
        // The position becomes the button's id, which lets ItemIndex and SetItemIndex use Qt ids
        // as item numbers.
        items_->addButton(radio, i);
        column->addWidget(radio);
        // Checked before OnChange can connect a rule, so choosing the start item runs none; the
        // page constructor runs the rules itself.
        if (i == start)
            radio->setChecked(true);
    }
    column->addStretch(1);
}

// Gives -1 when no item is checked.
int TDrawOptRadioGroup::ItemIndex() const {
    return items_->checkedId();
}

// An index without a button is ignored. Setting the item that is already checked toggles nothing,
// so the rule does not run again.
void TDrawOptRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton *b = items_->button(index))
        b->setChecked(true);
}

void TDrawOptRadioGroup::OnChange(QObject *owner, std::function<void(int)> rule) {
    // A change toggles two buttons, the one released and the one pressed; testing checked lets the
    // rule run once, with the new item.
    connect(items_, &QButtonGroup::idToggled, owner, [rule = std::move(rule)](int id, bool checked) {
        if (checked)
            rule(id);
    });
}

// ---- Building ---------------------------------------------------------------------------------

TDrawOptPage::TDrawOptPage(QWidget *parent, TVexa &vexa, TPageControl *optionPages)
    : QObject(parent), vexa_(vexa) {
    // The groups must exist before wireGroups connects them, and the frames before the rules below
    // show or hide them.
    build(parent, optionPages);
    wireGroups();
    // The start items' rules lay the pages out; the controller keeps its own start options.
    for (const TDrawOptGroup &g : DrawOptGroups)
        groupRule(g.Name, groups_.at(g.Name)->ItemIndex());
    // From here on a change to the line groups can reach the controller at once.
    starting_ = false;
    // The first mode is pressed before its page is requested, because ShowDrawOptionPage looks at
    // the button.
    setModeDown(0);
    ShowDrawOptionPage(0);
}

// Also finds the frames of Boxes, which share the map with the sheets. A null result tells build
// that a page is not made yet, and tells groupRule to look for a group instead.
QWidget *TDrawOptPage::Sheet(const char *name) const {
    const auto it = sheets_.find(name);
    return it == sheets_.end() ? nullptr : it->second;
}

TDrawOptRadioGroup *TDrawOptPage::Group(const char *name) const {
    const auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second;
}

// Works from the outside in: option sheets, their groups, inner pages, frames, the remaining
// groups, then values. Later steps look up their holder by name, so a step moved ahead of its
// holder would get a null one.
void TDrawOptPage::build(QWidget *parent, TPageControl *optionPages) {
    auto *outer = new QHBoxLayout(parent);
    outer->setContentsMargins(0, 0, 0, 0);
    VexaDrawOptPanel = MakeNamed<QWidget>("VexaDrawOptPanel", parent);
    outer->addWidget(VexaDrawOptPanel);
    auto *row = new QHBoxLayout(VexaDrawOptPanel);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);

    QFont bold = VexaDrawOptPanel->font();
    bold.setBold(true);

    auto *modeBox = MakeNamed<QGroupBox>("VexaDrawModeGroupBox", VexaDrawOptPanel, QStringLiteral("Mode"));
    auto *modeGrid = new QGridLayout(modeBox);
    modeGrid->setSpacing(6);
    for (int tag = 0; tag < DrawOptModeCount; ++tag) {
        const TDrawOptMode &m = *DrawOptModeOf(tag);
        auto *button = MakeNamed<QToolButton>(m.Button, modeBox);
        button->setText(QString::fromLatin1(m.Caption));
        button->setCheckable(true);
        button->setFixedSize(96, 44);
        // clicked carries the state after the click. Clicking the pressed button again leaves none
        // down, and label and page are then cleared.
        connect(button, &QToolButton::clicked, this, [this, tag](bool down) {
            if (down)
                setModeDown(tag);
            actVexaOptModButtonClickExecute(tag);
        });
        // Two buttons per row: tag 7 lands in row 3, column 1.
        modeGrid->addWidget(button, tag / 2, tag % 2);
        ModeButtons[size_t(tag)] = button;
    }
    modeGrid->setRowStretch(DrawOptModeCount / 2, 1);
    row->addWidget(modeBox);

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    row->addLayout(right, 1);
    VexaDrawOptLabel = MakeNamed<QLabel>("VexaDrawOptLabel", VexaDrawOptPanel);
    VexaDrawOptLabel->setFont(bold);
    VexaDrawOptLabel->setMinimumHeight(24);
    right->addWidget(VexaDrawOptLabel);
    auto *optionBox = MakeNamed<QGroupBox>("VexaDrawOptGroupBox", VexaDrawOptPanel, QStringLiteral("Option"));
    auto *optionColumn = new QVBoxLayout(optionBox);
    optionColumn->setContentsMargins(6, 6, 6, 6);
    // A control passed in moves into this box, since adding it to the layout reparents it. Sheets
    // it already has are reused below and must still be without a layout.
    VexaOptPageControl = optionPages ? optionPages : new TPageControl("VexaOptPageControl", optionBox);
    optionColumn->addWidget(VexaOptPageControl);
    right->addWidget(optionBox, 1);

    const auto addSheet = [this](TPageControl *control, const char *name) {
        const QString sheetName = QString::fromLatin1(name);
        QWidget *sheet = control->Sheet(sheetName);
        if (!sheet)
            sheet = control->AddSheet(sheetName);
        makeContainerLayout(sheet);
        sheets_[name] = sheet;
    };
    for (int tag = 0; tag < DrawOptModeCount; ++tag)
        addSheet(VexaOptPageControl, DrawOptModeOf(tag)->Page);

    // Links the table names to the members that the loop over InnerControls fills. A control
    // listed there but missing here makes at() throw.
    std::map<std::string, TPageControl **> controls = {
        {"LineOptPageControl", &LineOptPageControl},   {"ArcOptPageControl", &ArcOptPageControl},
        {"RectOptPageControl", &RectOptPageControl},   {"CornerOptPageControl", &CornerOptPageControl},
        {"ArrayOptPageControl", &ArrayOptPageControl}, {"SPointOptPageControl", &SPointOptPageControl},
    };
    // Groups first, so that they sit above the inner pages on their page.
    for (const TDrawOptGroup &g : DrawOptGroups) {
        if (!Sheet(g.Sheet))
            continue; // on an inner page or frame: made below
        auto *group = new TDrawOptRadioGroup(g.Name, QString::fromUtf8(g.Caption), itemTexts(g.Items),
                                             g.Start, Sheet(g.Sheet));
        layoutOf(Sheet(g.Sheet)).Groups->addWidget(group, 0, Qt::AlignTop);
        groups_[g.Name] = group;
    }
    for (const TInnerControl &c : InnerControls) {
        QWidget *sheet = Sheet(c.Sheet);
        auto *control = new TPageControl(QString::fromLatin1(c.Name), sheet);
        for (const char *page : c.Pages)
            addSheet(control, page);
        layoutOf(sheet).Column->addWidget(control, 1);
        *controls.at(c.Name) = control;
    }
    for (const auto &b : Boxes) {
        QWidget *holder = Sheet(b.Parent);
        auto *box = MakeNamed<QFrame>(b.Name, holder);
        makeContainerLayout(box);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        // Frames below the values can be placed now. Those beside the groups wait for the second
        // group pass, or TaperOptPanel would stand left of TaperDirRG.
        if (!b.Beside)
            layoutOf(holder).Column->addWidget(box);
        sheets_[b.Name] = box;
    }
    // Second pass, for groups whose holder has just been made, such as TaperOptRG inside
    // TaperOptPanel.
    for (const TDrawOptGroup &g : DrawOptGroups) {
        if (groups_.count(g.Name))
            continue;
        QWidget *holder = Sheet(g.Sheet);
        auto *group =
            new TDrawOptRadioGroup(g.Name, QString::fromUtf8(g.Caption), itemTexts(g.Items), g.Start, holder);
        layoutOf(holder).Groups->addWidget(group, 0, Qt::AlignTop);
        groups_[g.Name] = group;
    }
    for (const auto &b : Boxes)
        if (b.Beside)
            layoutOf(Sheet(b.Parent)).Groups->addWidget(Sheet(b.Name), 0, Qt::AlignTop);
    // Values follow the frames because a value with a Box is placed in that frame. Within a grid
    // the rows follow tag order.
    for (int tag = 0; tag < DrawOptValueCount; ++tag)
        buildValue(tag);
    // Stretches go in last, because widgets added after one would be pushed to the far side. Grid
    // column 3 lies past button, panel and unit and takes the free width.
    for (const auto &[name, w] : sheets_) {
        const TContainerLayout l = layoutOf(w);
        l.Groups->addStretch(1);
        l.Values->setColumnStretch(3, 1);
        if (!qobject_cast<QFrame *>(w))
            l.Column->addStretch(1);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    VexaDrawOptApplyButton = MakeNamed<QPushButton>("VexaDrawOptApplyButton", VexaDrawOptPanel, "Apply");
    VexaDrawOptCancelButton = MakeNamed<QPushButton>("VexaDrawOptCancelButton", VexaDrawOptPanel, "Cancel");
    for (QPushButton *b : {VexaDrawOptApplyButton, VexaDrawOptCancelButton}) {
        b->setFixedSize(110, 40);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    connect(VexaDrawOptApplyButton, &QPushButton::clicked, this, [this] { VexaDrawOptApplyButtonClick(); });
    connect(VexaDrawOptCancelButton, &QPushButton::clicked, this, [this] { VexaDrawOptCancelButtonClick(); });

    // The unit is read again on each show, in case the inch setting changed meanwhile. The guarded
    // pointer covers a sheet that outlives this object.
    TEventHook::On(Sheet("TaperSPTabSheet"), QEvent::Show, [self = QPointer(this)] {
        if (self)
            self->showTaperUnit();
    });
    showTaperUnit();
}

void TDrawOptPage::buildValue(int tag) {
    const TDrawOptValue &v = *DrawOptValueOf(tag);
    // The frame wins over the page: tag 1 belongs to TwoPointLineTabSheet but sits in
    // LineLenPanel, so it is hidden along with that frame.
    QWidget *holder = Sheet(v.Box ? v.Box : v.Sheet);
    const std::string base = v.Base;
    // The widgets share the base name: CenterLineLen gives CenterLineLenButton, CenterLineLenPanel
    // and CenterLineLenEdit.
    auto *button = MakeNamed<QToolButton>((base + "Button").c_str(), holder);
    button->setText(QString::fromLatin1(v.Caption));
    button->setCheckable(true);
    button->setFixedSize(InputButtonWidth, RowHeight);
    auto *panel = MakeNamed<QLabel>((base + "Panel").c_str(), holder, QString::fromLatin1(v.Start));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->setFixedSize(PanelWidth, RowHeight);
    SetWidgetColor(panel, RestingColor);
    QLineEdit *edit = MakePanelEdit((base + "Edit").c_str(), panel, QString::fromLatin1(v.Start));
    edit->setMaxLength(MaxValueLength);
    // Enter here and lost focus below both end in VexaOptionEditKey, so the same check applies to
    // either way out.
    TKeyFilter::Install(edit, filterKind(v.Filter), [this, tag] { VexaOptionEditKey(KeyEnter, tag); });
    // The widgets outlive the page when their sheet is torn down: an open edit then loses the focus.
    TEventHook::On(edit, QEvent::FocusOut, [self = QPointer(this), tag] {
        if (self)
            self->CenterLineLenEditExit(tag);
    });
    connect(button, &QToolButton::clicked, this, [this, tag] { actVexaInputButtonClickExecute(tag); });

    QGridLayout *grid = layoutOf(holder).Values;
    // An empty grid already reports one row, so the first value needs the correction: 1 - 1 gives
    // row 0. With one value placed the row count is still 1, which is then the next free row.
    const int row = grid->rowCount() - (grid->count() == 0 ? 1 : 0);
    grid->addWidget(button, row, 0);
    grid->addWidget(panel, row, 1);
    if (v.Unit) {
        auto *unit = MakeNamed<QLabel>((base + "UnitLabel").c_str(), holder, QString::fromUtf8(v.Unit));
        grid->addWidget(unit, row, 2);
        // The taper radius unit follows the inch setting, so its label is kept for showTaperUnit.
        if (tag == 30)
            TaperRadUnitLabel = unit;
    }
    InputButtons[size_t(tag)] = button;
    InputPanels[size_t(tag)] = panel;
    InputEdits[size_t(tag)] = edit;
}

void TDrawOptPage::wireGroups() {
    for (auto &[name, group] : groups_)
        group->OnChange(this, [this, name = name](int item) { groupRule(name, item); });
}

// ---- Rules ------------------------------------------------------------------------------------

void TDrawOptPage::showInner(TPageControl *control, const char *sheet) {
    // Without a sheet name the control is left with no active page, for items that have no inner
    // page.
    control->SetActivePage(sheet ? Sheet(sheet) : nullptr);
}

void TDrawOptPage::showTaperUnit() {
    // The drawing works in the operator's unit.
    TaperRadUnitLabel->setText(GetInchMode() ? QStringLiteral("（in）") : QStringLiteral("（MM）"));
}

// Groups without a branch change nothing until Apply reads them. For LineIsContRG this is the sole
// route to the controller, as its table row has no setter and Apply passes it over.
void TDrawOptPage::groupRule(const std::string &name, int item) {
    // Tries sheets and frames first, then groups, so the name must be registered in one of the two
    // maps.
    const auto show = [this](const char *w, bool on) {
        Sheet(w) ? Sheet(w)->setVisible(on) : Group(w)->setVisible(on);
    };
    // An item outside the list gives null, -1 included; the sign is tested before the cast to
    // size_t. CornerModeRG item 4, for instance, finds just four names and shows no page.
    const auto pick = [](int item, std::initializer_list<const char *> pages) -> const char * {
        return item >= 0 && size_t(item) < pages.size() ? pages.begin()[item] : nullptr;
    };
    const bool tell = !starting_;
    if (name == "LineTypeRG") {
        showInner(LineOptPageControl,
                  pick(item, {"TwoPointLineTabSheet", "ParallelLineTabSheet", "AngleLineTabSheet",
                              "EqualAngleLineOptTabSheet", "TanOrNorLineOptTabSheet"}));
    } else if (name == "LineIsJustRG") {
        if (tell)
            vexa_.SetLineOrthogonal(item == 1);
        show("LineModeRG", item == 1);
        // The length panel needs both orthogonal on and length mode. The rules of the two groups
        // ask for each other's item, so the result is right whichever changes last.
        show("LineLenPanel", item == 1 && Group("LineModeRG")->ItemIndex() == 1);
    } else if (name == "LineIsContRG") {
        if (tell)
            vexa_.SetLineContinue(item == 1);
    } else if (name == "LineModeRG") {
        if (tell)
            vexa_.SetLineLengthMode(uint8_t(item));
        show("LineLenPanel", item == 1 && Group("LineIsJustRG")->ItemIndex() == 1);
    } else if (name == "TPOrOffModeRG") {
        show("OneOrTwoWayRG", item == 0);
        show("ParaLineTPOrTLRG", item == 1);
    } else if (name == "ArcTypeRG") {
        // Items 3 and 5 share the page with radius, start and end angle; item 4 takes the central
        // angle. Items 0 to 2 have no page.
        showInner(ArcOptPageControl, pick(item, {nullptr, nullptr, nullptr, "ArcRadSeaTabSheet",
                                                 "ArcCenAngTabSheet", "ArcRadSeaTabSheet"}));
    } else if (name == "CircleTypeRG") {
        show("CircleRadModeRG", item == 0);
    } else if (name == "RectTypeRG") {
        showInner(RectOptPageControl, item == 1 ? "RectHWTabSheet" : nullptr);
    } else if (name == "PolyPosRG") {
        show("PolyRadOrLenRG", item == 0);
        // Inscribed or circumscribed is offered just for a center position given by radius, so
        // both polygon rules combine the two groups.
        show("PolyInOrOutRG", item == 0 && Group("PolyRadOrLenRG")->ItemIndex() == 0);
    } else if (name == "PolyRadOrLenRG") {
        show("PolyInOrOutRG", item == 0 && Group("PolyPosRG")->ItemIndex() == 0);
    } else if (name == "CornerModeRG") {
        showInner(CornerOptPageControl, pick(item, {"ArcCorOptTabSheet", "MultiArcCorOptTabSheet",
                                                    "AngCorOptTabSheet", "MultiAngCorOptTabSheet"}));
    } else if (name == "ArrayTypeRG") {
        showInner(ArrayOptPageControl, item == 0 ? "CirArrayOptTabSheet" : "RectArrayOptTabSheet");
    } else if (name == "CirArrayModeRG") {
        show("CirArrayNumPanel", item == 0);
        show("CirArrayAnglePanel", item == 1);
    } else if (name == "SPointTypeRG") {
        showInner(SPointOptPageControl, pick(item, {"PauseSPTabSheet", "TaperSPTabSheet", "EparSPTabSheet",
                                                    nullptr, "ClearSPTabSheet", nullptr}));
        // The group takes over the controller's present state, so that a later Apply does not hand
        // back a stale item.
        if (item == 4)
            Group("ClearAngleRG")->SetItemIndex(vexa_.GetClearAnglePoint() ? 1 : 0);
    } else if (name == "TaperDirRG") {
        // Item 1 is Off; left and right both offer the radius choice.
        show("TaperOptPanel", item != 1);
    } else if (name == "TaperOptRG") {
        show("TaperRadPanel", item == 1);
    }
}

// ---- Routines ---------------------------------------------------------------------------------

void TDrawOptPage::setModeDown(int tag) {
    // setChecked raises no clicked signal, so the buttons' handlers stay quiet.
    for (int t = 0; t < DrawOptModeCount; ++t)
        ModeButtons[size_t(t)]->setChecked(t == tag);
}

void TDrawOptPage::ShowDrawOptionPage(int tag) {
    const TDrawOptMode *mode = DrawOptModeOf(tag);
    if (!mode)
        return;
    showTaperUnit();
    // The button decides, not the call: code that wants the page must press the button first, as
    // SyncDrawOptionPage does.
    if (ModeButtons[size_t(tag)]->isChecked()) {
        VexaDrawOptLabel->setText(QString::fromLatin1(mode->Label));
        VexaOptPageControl->SetActivePage(Sheet(mode->Page));
    } else {
        VexaDrawOptLabel->clear();
        VexaOptPageControl->SetActivePage(nullptr);
    }
}

void TDrawOptPage::SyncDrawOptionPage() {
    const int tag = DrawOptModeOfCommand(vexa_.Command);
    if (tag < 0)
        return;
    setModeDown(tag);
    ShowDrawOptionPage(tag);
}

// The button's checked state says what to do, the edit's hidden flag whether an input runs. Button
// down opens; button up with an open edit checks the text and closes; button up with a hidden edit
// does nothing.
void TDrawOptPage::DrawOptionInput(int tag) {
    if (!DrawOptValueOf(tag))
        return;
    QLineEdit *edit = InputEdits[size_t(tag)];
    QLabel *panel = InputPanels[size_t(tag)];
    if (InputButtons[size_t(tag)]->isChecked()) {
        edit->setText(panel->text());
        edit->setEnabled(true);
        edit->setVisible(true);
        SetWidgetColor(panel, OpenColor);
        // Focus comes after enabling, since Qt gives none to a disabled widget. With the text
        // selected, the first key replaces it.
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // Asks for isHidden rather than visibility: an edit on a page that was switched away is not
    // visible, yet its input is still open.
    if (edit->isHidden())
        return; // no input runs (the edit's exit after Enter)
    double value = 0;
    std::string shown;
    if (CheckDrawOptionText(tag, edit->text().toStdString(), value, shown))
        panel->setText(QString::fromStdString(shown));
    // Drops a refused entry. An exit raised while the edit closes then also reads the panel's
    // text, not the refused one.
    edit->setText(panel->text());
    SetWidgetColor(panel, RestingColor);
    // Hiding the focused edit raises its exit, which finds the input ended.
    edit->setEnabled(false);
    edit->setVisible(false);
}

void TDrawOptPage::VexaOptionEditKey(int key, int tag) {
    if (key != KeyEnter || !DrawOptValueOf(tag))
        return;
    // Releasing the button by code raises no clicked signal, so the call below has to end the
    // input.
    InputButtons[size_t(tag)]->setChecked(false);
    DrawOptionInput(tag);
}

void TDrawOptPage::ApplyDrawOption() {
    // An input still open ends first, so what is handed over is what the panels show.
    for (int tag = 0; tag < DrawOptValueCount; ++tag)
        if (!InputEdits[size_t(tag)]->isHidden())
            VexaOptionEditKey(KeyEnter, tag);
    // Options of every page are handed over, whichever mode is pressed. A group that cannot be
    // found reports -1 and is skipped.
    HandDrawOptions(
        vexa_, [this](int tag) { return InputPanels[size_t(tag)]->text().toStdString(); },
        [this](const char *name) { return Group(name) ? Group(name)->ItemIndex() : -1; });
    for (int tag = 0; tag < DrawOptModeCount; ++tag) {
        if (!ModeButtons[size_t(tag)]->isChecked())
            continue;
        const TDrawOptMode &mode = *DrawOptModeOf(tag);
        if (!mode.Command)
            return; // mirror and move: options only
        // LineTypeRG has no setter in its table row, so the line type is set here, before the
        // command starts, and left alone when it already matches.
        if (tag == 1) {
            const int type = Group("LineTypeRG")->ItemIndex();
            if (vexa_.GetLineType() != type)
                vexa_.SetLineType(uint8_t(type));
        }
        if (StartModeCommand)
            StartModeCommand(tag);
        else
            (vexa_.*mode.Command)();
        return;
    }
}

// ---- Handlers ---------------------------------------------------------------------------------

void TDrawOptPage::actVexaOptModButtonClickExecute(int tag) {
    ShowDrawOptionPage(tag);
}

void TDrawOptPage::actVexaInputButtonClickExecute(int tag) {
    DrawOptionInput(tag);
}

// Despite the name it serves the edit of every value, not just tag 0. Leaving an edit counts as
// Enter, so valid text is kept.
void TDrawOptPage::CenterLineLenEditExit(int tag) {
    VexaOptionEditKey(KeyEnter, tag);
}

// The draw page comes up first, so the command starts with it in place.
void TDrawOptPage::VexaDrawOptApplyButtonClick() {
    if (ShowDrawPage)
        ShowDrawPage();
    ApplyDrawOption();
}

// Hands nothing over, but restores nothing either: line settings already told to the controller
// stay as they are.
void TDrawOptPage::VexaDrawOptCancelButtonClick() {
    if (ShowDrawPage)
        ShowDrawPage();
}
