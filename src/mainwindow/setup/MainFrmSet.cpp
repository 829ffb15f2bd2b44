// TMainFrm: the Set page (setup and test dialogs and what follows a saved one), the readme and
// the status file.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/PassStore.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/PassUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/setup/CloudSetUnit.h"
#include "mainwindow/setup/HelpUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr uint32_t SetPageColor = 0xF0E8E0;
} // namespace

// Makes the buttons from one table, then connects by hand those whose dialogs need a hook or
// arguments, and last fills the hooks. TitlePanel and CalculatorButton must exist already.
// ZDLButton is created here but connected in buildToolControls, so that method has to run later.
void TMainFrm::buildSetPage() {
    QWidget *sheet = MainWinPageControl->Sheet(pgSetWin);
    SetWidgetColor(sheet, SetPageColor);
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(24, 20, 24, 20);
    SetWinPanel = MakeNamed<QFrame>("SetWinPanel", sheet);
    auto *grid = new QGridLayout(SetWinPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    outer->addWidget(SetWinPanel, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);

    QFont bold = font();
    bold.setPointSize(12);
    bold.setBold(true);
    // `field` is the address of the member that receives the button, which the connects below rely
    // on. A null `action` means that the loop leaves the click unconnected.
    struct TEntry {
        const char *name;
        const char *caption;
        QToolButton **field;
        void (TMainFrm::*action)();
    };
    // The setup dialogs first, then the tests and the services, four to a row.
    const TEntry entries[] = {
        {"PitchDataBtn", "Pitch", &PitchDataBtn, &TMainFrm::actSetPitchDataExecute},
        {"MachParaBtn", "Machine", &MachParaBtn, &TMainFrm::actSetMachOptExecute},
        {"UserCoorBtn", "Work Coor", &UserCoorBtn, &TMainFrm::actSetUserCoorExecute},
        {"SetDogBtn", "Information", &SetDogBtn, &TMainFrm::actSetSysInfoExecute},
        {"TestInputBtn", "Input Test", &TestInputBtn, nullptr},
        {"TestOuputBtn", "Output Test", &TestOuputBtn, nullptr},
        {"TestEparBtn", "EPAR Test", &TestEparBtn, nullptr},
        {"TestAxisBtn", "Test Axis", &TestAxisBtn, nullptr},
        {"DataBackupBtn", "Backup", &DataBackupBtn, nullptr},
        {"ConsumablesButton", "Consumables ", &ConsumablesButton, nullptr},
        {"SpeedButton28", "Corner Tactics", &SpeedButton28, nullptr},
        {"SpeedButton29", "Clear Len Setting", &SpeedButton29, nullptr},
        {"CloudSpeedButton", "Cloud", &CloudSpeedButton, nullptr},
        {"SetWorkAreaBtn", "Work Area", &SetWorkAreaBtn, &TMainFrm::actSetWorkAreaExecute},
        {"ZDLButton", "ZDL ", &ZDLButton, nullptr},
    };
    int index = 0;
    for (const TEntry &e : entries) {
        auto *button = MakeNamed<QToolButton>(e.name, SetWinPanel);
        button->setText(QString::fromLatin1(e.caption));
        button->setFont(bold);
        button->setFixedSize(190, 72);
        *e.field = button;
        // Row and column follow from the place in the table: "EPAR Test", at index 6, lands in row
        // 1, column 2. Moving an entry therefore moves all those after it.
        grid->addWidget(button, index / 4, index % 4);
        // The action is copied into the lambda, because the table is a local array and is gone by
        // the time of a click.
        if (e.action)
            connect(button, &QToolButton::clicked, this, [this, action = e.action] { (this->*action)(); });
        ++index;
    }
    // The remote-help tool's button shows only where the tool is installed; its click does nothing.
    ZDLButton->setVisible(false);

    // The hooks are read at the click and not here, so one that is set after the page is built
    // still takes effect.
    connect(TestInputBtn, &QToolButton::clicked, this, [this] { OpenDialog(SetHooks.ShowInputWin); });
    connect(TestOuputBtn, &QToolButton::clicked, this, [this] { OpenDialog(SetHooks.ShowOutputWin); });
    connect(TestEparBtn, &QToolButton::clicked, this, [this] { OpenDialog(SetHooks.ShowTestEparWin, 0); });
    connect(TestAxisBtn, &QToolButton::clicked, this, [this] {
        // Z is tested only on machines that show the delta-Z panel.
        const auto *deltaZ = findChild<QWidget *>(QStringLiteral("pnlDelteZ"));
        // isHidden looks at the panel's own flag; isVisible would also be false whenever a page
        // around the panel is not showing. The panel is looked up at the click because
        // buildToolControls makes it.
        OpenDialog(SetHooks.ShowTestAxisForm, deltaZ != nullptr && !deltaZ->isHidden());
    });
    connect(DataBackupBtn, &QToolButton::clicked, this,
            [this] { OpenDialog(SetHooks.BackupFolder, AppFolder); });
    connect(ConsumablesButton, &QToolButton::clicked, this, [this] { OpenDialog(SetHooks.ShowExpendWin); });
    // A combo box with nothing chosen has the index -1, which is raised to 0; a missing box gives
    // 0 as well.
    connect(SpeedButton28, &QToolButton::clicked, this, [this] {
        OpenDialog(SetHooks.ShowCornerSetWin,
                   ComboBoxCutHeight ? std::max(0, ComboBoxCutHeight->currentIndex()) : 0);
    });
    connect(SpeedButton29, &QToolButton::clicked, this, [this] { OpenDialog(SetHooks.ShowClearnLenSetWin); });
    connect(CloudSpeedButton, &QToolButton::clicked, this, [this] { ShowCloudWin(this); });

    // The title bar's work-coordinate button, beside the calculator.
    SpeedButton50 = MakeNamed<QToolButton>("SpeedButton50", TitlePanel);
    SpeedButton50->setText(QStringLiteral("W.Coor"));
    SpeedButton50->setToolTip(QStringLiteral("Set Work Coordinate"));
    SpeedButton50->setFixedSize(64, 32);
    // Inserting at the calculator's own index puts the button just before it.
    if (auto *title = qobject_cast<QHBoxLayout *>(TitlePanel->layout()))
        title->insertWidget(title->indexOf(CalculatorButton), SpeedButton50);
    connect(SpeedButton50, &QToolButton::clicked, this, [this] { actSetUserCoorExecute(); });

    // The consumables alarm of the Run page opens the same dialog.
    if (!RunHooks.ShowExpendWin)
        RunHooks.ShowExpendWin = [this] { OpenDialog(SetHooks.ShowExpendWin); };
    // As with the hook above, one that is already set is kept. DialogSaved serves here for its
    // yes/no answer.
    if (!RunHooks.ExpendableAlarmDue)
        RunHooks.ExpendableAlarmDue = [this] { return DialogSaved(SetHooks.ExpendableAlarmDue); };
    if (!RunHooks.ShowCutInfoWin)
        RunHooks.ShowCutInfoWin = [this] { OpenDialog(SetHooks.ShowCutInfoWin); };
    Hooks.WriteStatusFile = [this] { WriteStatusFile(); };
}

void TMainFrm::actSetPitchDataExecute() {
    if (!ShowPasswordDialog(CheckServicePassword, this))
        return;
    // The tables are uploaded only after a save; a cancelled dialog sends nothing.
    if (DialogSaved(SetHooks.ShowPitchWin, AppFolder))
        UploadPitchTables();
}

void TMainFrm::actSetMachOptExecute() {
    if (!ShowPasswordDialog(CheckServicePassword, this))
        return;
    if (!DialogSaved(SetHooks.ShowMotorWin, AppFolder))
        return;
    // Comes before the model name is fetched, so that the label is set from the reloaded settings.
    ReloadMachineSettings();
    // The home page names the machine type, which the dialog may just have changed.
    std::string model;
    GetMachineModelName(model);
    MachTypeLabel->setText(QString::fromStdString(model));
}

void TMainFrm::actSetUserCoorExecute() {
    const bool saved = DialogSaved(SetHooks.ShowCoorSetWin);
    // The drawing and the coordinate displays are refreshed after a cancel too; only selecting the
    // coordinate system again depends on a save. The paint box is looked up by name and may be
    // absent.
    if (QWidget *paintBox = findChild<QWidget *>(QStringLiteral("RunCutPaintBox")))
        paintBox->update();
    UpdateCoordinateDisplays(CurrentPosition());
    if (saved)
        SelectUserCoor(MainWinWorkCoorPanelTag);
}

void TMainFrm::actSetSysInfoExecute() {
    OpenDialog(SetHooks.ShowInfoWin);
}

// A null edit is ignored, so a caller need not check that its field exists.
void TMainFrm::EnoughCutEditKeyPress(QLineEdit *edit) {
    if (edit)
        TKeyFilter::Install(edit, TKeyFilter::PositiveNumber);
}

void TMainFrm::HelpButtonClick() {
    // "System\" is appended as it stands, so AppFolder must end with a separator. The call returns
    // once the window is closed, and the repaint follows then.
    ShowHelpWin(AppFolder + "System\\", this);
    if (QWidget *paintBox = findChild<QWidget *>(QStringLiteral("RunCutPaintBox")))
        paintBox->update();
}

// Copies the label texts as they are shown, so the status file carries the same rounding and units
// as the screen. A label that does not exist gives an empty text.
TStatusWindowTexts TMainFrm::StatusWindowTexts() const {
    TStatusWindowTexts t;
    const auto text = [](const QLabel *label) { return label ? label->text().toStdString() : std::string(); };
    t.RunHint = text(MsgLabel);
    // Without a run program the three fields keep their defaults, and refreshLines writes its
    // fixed texts by HasRunPath.
    if (RunPath) {
        t.HasRunPath = true;
        // The path counts in microns: 25400 becomes 25.4 mm.
        t.TotalLengthMm = RunPath->GetCutLength() / 1000.0;
        t.CutOption = RunPath->TransformCaption();
    }
    t.CutLength = text(LCutLengthLabel);
    t.CutSpeed = text(RunCutSpeedLabel);
    // This text and the next are what UpdateMeters last put on the meter labels.
    t.CutVoltage = text(ShowVLabel);
    t.CutPulse = text(ShowALabel);
    t.SparkTime = text(CutRunTimeLabel);
    t.RunTime = text(CutNeedTimeLabel);
    return t;
}

void TMainFrm::WriteStatusFile() {
    // The result is dropped, as a locked or failed write is tried again at the next interval.
    // CloudStatus has to be the same object at each call, because it keeps the lines filled at the
    // start.
    CloudStatus.WriteStatusFile(StatusWindowTexts());
}
