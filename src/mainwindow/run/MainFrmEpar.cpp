// TMainFrm: the Run page's E-parameter sheet, the wire-speed step of the pendant and the opening of
// the on-screen machine panel.
#include "mainwindow/frame/MainFrm.h"

#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/VirtualPanelForm.h"
#include "platform/StallWatch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Edit is the index into RunEparEdits and the RunEpar model, while the row's place in the table
// gives its grid position and step tags. Reordering rows therefore changes the tags that reach
// StepRunEpar.
struct TEparRow {
    int Edit;
    const char *Caption, *Name, *Prefix;
};
// In the order of the sheet; the step buttons of row r have the tags 2r (down) and 2r + 1 (up).
constexpr TEparRow EparRows[] = {
    {reENo, "E_NO.", "RunENoEdit", "RunENo"},
    {reWSp, "W_Sp", "RunEWspEdit", "RunEWsp"},
    {reIMax, "I_Max", "RunEImaxEdit", "RunEImax"},
    {rePulOn, "Pul_On", "RunEPulEdit", "RunEPul"},
    {rePRatio, "P_Ratio", "RunEPraEdit", "RunEPra"},
    {reVoltage, "Voltage", "RunEGrpEdit", "RunEGrp"},
    {reAuxiliary, "Auxiliary", "RunEGraEdit", "RunEGra"},
    {reSpeed, "Speed", "RunESpdEdit", "RunESpd"},
};

// Shared by the edits and the step buttons so that a row lines up; the Apply and Undo buttons are
// 4 pixels taller.
constexpr int RowHeight = 38;

} // namespace

// Creates the widgets first and wires the model last, because ShowEparEdits goes through the whole
// edit array without a null check and must not run before the loop has filled it.
void TMainFrm::buildEparSheet() {
    QWidget *sheet = RunCutInfoPageControl->Sheet("EparTabSheet");
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(8, 6, 8, 6);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    QFont captionFont = font();
    captionFont.setPointSize(12);
    captionFont.setBold(true);
    QFont valueFont = captionFont;
    valueFont.setPointSize(14);

    for (int row = 0; row < int(std::size(EparRows)); ++row) {
        const TEparRow &r = EparRows[row];
        auto *label = MakeNamed<QLabel>((std::string(r.Prefix) + "Label").c_str(), sheet,
                                        QString::fromLatin1(r.Caption));
        label->setFont(captionFont);
        auto *edit = MakeNamed<QLineEdit>(r.Name, sheet);
        edit->setFont(valueFont);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedSize(96, RowHeight);
        edit->setMaxLength(5);
        RunEparEdits[size_t(r.Edit)] = edit;
        // Validation hangs on the key filter, not on each typed character, so a half-typed number
        // can stand in the edit meanwhile.
        TKeyFilter::Install(edit, TKeyFilter::Epar, [this] { RunEpar.ValidateRunEpar(); });
        const int index = r.Edit;
        // textEdited fires only for the user's typing. With textChanged, the setText in
        // ShowEparEdits would feed the model's own text back into it. The index is captured by
        // value because it has to outlive the loop pass.
        connect(edit, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { RunEpar.SetText(index, text.toStdString()); });
        // The E number is also validated when its edit loses the focus; the other edits have no
        // such hook.
        if (r.Edit == reENo)
            TEventHook::On(edit, QEvent::FocusOut, [this] { RunENoEditExit(); });

        // Two columns of four rows, so the sheet fits below the drawn program at 768 pixels.
        const int gridRow = row % 4, base = (row / 4) * 5;
        grid->addWidget(label, gridRow, base);
        for (int up = 0; up < 2; ++up) {
            const int tag = 2 * row + up;
            auto *button = MakeNamed<QToolButton>(
                (std::string(r.Prefix) + (up ? "IncButton" : "DecButton")).c_str(), sheet);
            button->setText(up ? QStringLiteral("+") : QStringLiteral("-"));
            button->setFont(valueFont);
            button->setFixedSize(44, RowHeight);
            // Holding the button down repeats clicked, so each repeat runs one more step.
            button->setAutoRepeat(true);
            connect(button, &QToolButton::clicked, this, [this, tag] { actRunEparChangeExecute(tag); });
            RunEparStepButtons[size_t(tag)] = button;
            grid->addWidget(button, gridRow, base + (up ? 3 : 1));
        }
        grid->addWidget(edit, gridRow, base + 2);
    }
    grid->setColumnMinimumWidth(4, 24);
    grid->setColumnStretch(9, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(grid, 1);
    outer->addLayout(body);

    auto *buttons = new QVBoxLayout;
    RunCutSendEparButton = MakeNamed<QToolButton>("RunCutSendEparButton", sheet);
    RunCutSendEparButton->setText(QStringLiteral("Apply"));
    RunCutUndoEparButton = MakeNamed<QToolButton>("RunCutUndoEparButton", sheet);
    RunCutUndoEparButton->setText(QStringLiteral("Undo"));
    for (QToolButton *b : {RunCutSendEparButton, RunCutUndoEparButton}) {
        b->setFont(captionFont);
        b->setFixedSize(110, RowHeight + 4);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);
    outer->addStretch(1);
    connect(RunCutSendEparButton, &QToolButton::clicked, this, [this] { actRunCutSendEparExecute(); });
    connect(RunCutUndoEparButton, &QToolButton::clicked, this, [this] { actRunCutUndoEparExecute(); });

    // The port gets functions instead of objects, so the machine objects and the cutting state can
    // be looked up at the time of use. The last one tests RunCutThread before calling it and is
    // true only while a cut runs unsuspended.
    RunEparPort = std::make_unique<TMachineRunEparPort>(
        [] { return MachineEparPort(); }, [] { return MachineHandPanel(); },
        [this] { return IsCutRunning() && RunCutThread && !RunCutThread->Suspended(); });
    // The model gets a plain pointer; the window keeps ownership through RunEparPort, which must
    // therefore stay alive as long as the model uses it.
    RunEpar.SetPort(RunEparPort.get());
    RunEpar.OnChange = [this] { ShowEparEdits(); };
    Hooks.ShowEparSet = [this] { ShowPortEparSet(); };
    InstallVirtualPanel(*this);
    ShowEparEdits();
}

// Copies the model's texts and colours into the edits; it is also the model's OnChange handler.
void TMainFrm::ShowEparEdits() {
    for (int i = 0; i < reEditCount; ++i) {
        QLineEdit *edit = RunEparEdits[size_t(i)];
        const TRunEparEdit &state = RunEpar.Edit(i);
        const QString text = QString::fromStdString(state.Text);
        // An equal text is not set again, since setText moves the cursor to the end and drops the
        // selection, which would disturb someone typing.
        if (edit->text() != text)
            edit->setText(text);
        SetTextColor(edit, state.FontColor);
    }
}

void TMainFrm::actRunEparChangeExecute(int tag) {
    RunEpar.StepRunEpar(tag);
}

void TMainFrm::actRunCutSendEparExecute() {
    TStallMark mark("actRunCutSendEparExecute");
    // Validation comes before sending so that text still being edited is checked first, even if no
    // key or focus change has triggered it.
    RunEpar.ValidateRunEpar();
    RunEpar.SendRunEpar();
}

void TMainFrm::actRunCutUndoEparExecute() {
    RunEpar.UndoRunEpar();
}

void TMainFrm::RunENoEditExit() {
    RunEpar.ValidateRunEpar();
}

// Reads through RunEparPort without a check, so it needs buildEparSheet to have run; the hook that
// calls it is installed there, after the port exists. The marks are cleared last, once the new set
// is shown.
void TMainFrm::ShowPortEparSet() {
    RunEpar.ShowEparSet(RunEparPort->GetParam(7), true);
    RunEpar.ClearEparMarks();
}

void TMainFrm::LoadJobEparNames() {
    RunEpar.LoadJobEparNames(AppFolder);
}

void TMainFrm::ShowRunWireSpeed(int speed) {
    RunEpar.ShowRunWireSpeed(speed);
}

void TMainFrm::SetRunWireSpeed(int speed) {
    RunEpar.SetRunWireSpeed(speed);
}

void TMainFrm::StepWireSpeed(bool up) {
    RunEpar.StepWireSpeed(up);
}

// Does nothing without a hand panel, with a disabled one or with no opening hook installed. The
// threading flag is passed on to the hook unchanged.
void TMainFrm::OpenVirtualPanel(bool threading) {
    THandPanel *panel = MachineHandPanel();
    if (!panel || !panel->Enabled || !Hooks.OpenVirtualPanel)
        return;
    // The flag stays up through the hook and the two updates after it, and drops only when the
    // sheet and the coordinate selection have been refreshed.
    TmpTimerBusy = 1;
    Hooks.OpenVirtualPanel(threading);
    // Read back from the port after the hook returns, so the sheet shows the machine's present
    // wire speed and not the one from before the panel was opened.
    ShowRunWireSpeed(RunEparPort->GetParam(0));
    SelectUserCoor(MainWinWorkCoorPanelTag);
    TmpTimerBusy = 0;
}

void TMainFrm::OpenVirtualPanelThreading() {
    OpenVirtualPanel(true);
}
