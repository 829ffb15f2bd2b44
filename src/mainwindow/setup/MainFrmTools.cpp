// TMainFrm: the operator tools (notepad, meters, delta-Z lift, Z lock, calculator, CAD program) and
// the socket of the remote-monitoring link.
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/FileDialogs.h"
#include "cutting/IsoPath.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/setup/NetSetUnit.h"
#include "mainwindow/setup/SetWorkArea.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t LinkUpColor = 0x00FF00;
constexpr uint32_t LinkDownColor = 0x808080;
constexpr uint32_t LockPanelColor = 0xFFFFFF;
// UpdateMeters reads these and hands them to ComputeMeters in this order.
constexpr uint16_t MeterPortA = 0x222, MeterPortB = 0x223, MeterPortC = 0x224;
constexpr int DeltaZSpeedLevel = 15;

QToolButton *toolButton(const char *name, const QString &text, QWidget *parent, int width) {
    auto *button = MakeNamed<QToolButton>(name, parent);
    button->setText(text);
    button->setFixedSize(width, 40);
    return button;
}

// The callers below each open their own TIniFile on this path instead of sharing one.
std::string jqVidu() {
    return ResolvePath("JQVidu.ini");
}

} // namespace

// Adds the tool controls to panels that must exist already: the Run page's sheets, Panel38, the
// title bar's buttons and the ZDLButton of buildSetPage. The Z controls start hidden until
// LoadDeltaZSettings and ShowZLockState decide about them. The socket is made before the hooks
// that use it are set.
void TMainFrm::buildToolControls() {
    // The Run page's notepad with its menu.
    QWidget *notes = RunCutInfoPageControl->Sheet("NotepadTabSheet");
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(2, 2, 2, 2);
    NotepadMemo = MakeNamed<QPlainTextEdit>("NotepadMemo", notes);
    NotepadMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Replaces the editor's built-in context menu by a signal, which opens the menu below.
    NotepadMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    notesLayout->addWidget(NotepadMemo);
    NotepadePopupMenu = new QMenu(this);
    NotepadePopupMenu->setObjectName("NotepadePopupMenu");
    const char *const items[5] = {"Coordinate", "E-parameter", "Date-Time", "Clear data", "Save data"};
    // The index is the tag that NotepadCommand switches on, so the order of the captions and its
    // cases must agree. It is captured by value, since the loop variable does not outlive the
    // loop.
    for (int tag = 0; tag < 5; ++tag)
        NotepadePopupMenu->addAction(QString::fromLatin1(items[tag]), this,
                                     [this, tag] { NotepadCommand(tag); });
    connect(NotepadMemo, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint &at) { NotepadePopupMenu->popup(NotepadMemo->mapToGlobal(at)); });
    // Held as a function so that it can be exchanged. An empty string stands for a cancelled
    // dialog, and NotepadCommand then saves nothing.
    NotepadSaveDialog = [this] {
        QFileDialog dialog(this, QString(), QString::fromStdString(AppFolder),
                           QStringLiteral("Text Files (*.TXT)"));
        UseNameOnlyListing(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an ending gets one: "notes" becomes "notes.TXT".
        dialog.setDefaultSuffix(QStringLiteral("TXT"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };

    // The delta-Z lift and the Z lock, beside the meters; shown only on machines with a Z axis.
    pnlDelteZ = MakeNamed<QFrame>("pnlDelteZ", Panel38);
    auto *deltaLayout = new QHBoxLayout(pnlDelteZ);
    deltaLayout->setContentsMargins(0, 0, 0, 0);
    deltaLayout->setSpacing(2);
    MoveUpDelteZ = toolButton("MoveUpDelteZ", QStringLiteral("Z\u2191"), pnlDelteZ, 44);
    MoveDownDelteZ = toolButton("MoveDownDelteZ", QStringLiteral("Z\u2193"), pnlDelteZ, 44);
    // Down starts disabled; after that DeltaZMove sets both buttons from the flags in DeltaZ.
    MoveDownDelteZ->setEnabled(false);
    auto *value = new TClickLabel(QStringLiteral("DelteZValue"), QStringLiteral("Z=0.03937"), pnlDelteZ);
    value->setFixedWidth(88);
    value->setAlignment(Qt::AlignCenter);
    value->OnClick = [this] { DelteZValueClick(); };
    DelteZValue = value;
    deltaLayout->addWidget(MoveUpDelteZ);
    deltaLayout->addWidget(DelteZValue);
    deltaLayout->addWidget(MoveDownDelteZ);
    LockZSpeedButton = toolButton("LockZSpeedButton", QStringLiteral("Z-Lock"), Panel38, 64);
    // Checked means unlocked here, the reverse of what the caption suggests. ShowZLockState sets
    // it that way and LockZSpeedButtonClick reads it that way.
    LockZSpeedButton->setCheckable(true);
    LockZPanel = MakeNamed<QLabel>("LockZPanel", Panel38, QStringLiteral("  "));
    LockZPanel->setFixedWidth(72);
    LockZPanel->setAlignment(Qt::AlignCenter);
    LockZImage = MakeNamed<QLabel>("LockZImage", Panel38, QStringLiteral("\u25A0"));
    UnlockZImage = MakeNamed<QLabel>("UnlockZImage", Panel38, QStringLiteral("\u25A1"));
    LockZImage->setToolTip(QStringLiteral("Z locked"));
    UnlockZImage->setToolTip(QStringLiteral("Z unlocked"));
    auto *lockColumn = new QVBoxLayout;
    lockColumn->setSpacing(0);
    lockColumn->addWidget(LockZPanel);
    auto *images = new QHBoxLayout;
    images->addWidget(LockZImage);
    images->addWidget(UnlockZImage);
    lockColumn->addLayout(images);
    if (auto *bottom = qobject_cast<QHBoxLayout *>(Panel38->layout())) {
        // The three go in directly after SubButtonPageControl. If that were not in the layout,
        // indexOf would give -1 and they would land at the front.
        const int at = bottom->indexOf(SubButtonPageControl) + 1;
        bottom->insertWidget(at, pnlDelteZ);
        bottom->insertWidget(at + 1, LockZSpeedButton);
        bottom->insertLayout(at + 2, lockColumn);
    }
    pnlDelteZ->setVisible(false);
    LockZSpeedButton->setVisible(false);
    LockZPanel->setVisible(false);
    LockZImage->setVisible(false);
    UnlockZImage->setVisible(false);
    connect(MoveUpDelteZ, &QToolButton::clicked, this, [this] { MoveUpDelteZClick(); });
    connect(MoveDownDelteZ, &QToolButton::clicked, this, [this] { MoveDownDelteZClick(); });
    connect(LockZSpeedButton, &QToolButton::clicked, this, [this] { LockZSpeedButtonClick(); });

    // The title bar's tools and the link's indicators.
    connect(CalculatorButton, &QToolButton::clicked, this, [this] { OpenCalculator(0); });
    connect(HelpButton, &QToolButton::clicked, this, [this] { HelpButtonClick(); });
    connect(SetWorkAreaSCButton, &QToolButton::clicked, this, [this] { actSetWorkAreaExecute(); });
    connect(VxaButton, &QToolButton::clicked, this, [this] { LaunchVexaProgram(0); });
    // Hidden until ShowVexaButton finds the program's file.
    VxaButton->setVisible(false);
    connect(ZDLButton, &QToolButton::clicked, this, [this] { ZDLButtonClick(); });
    NetokImage->setText(QStringLiteral("NET"));
    NetokImage->setToolTip(QStringLiteral("Network"));
    NetokImage->OnClick = [this] { NetokImageClick(); };
    NetViewBtn = toolButton("NetViewBtn", QStringLiteral("Monitor"), TitlePanel, 64);
    // Overrides the height of 40 that toolButton gives, to fit the title bar.
    NetViewBtn->setFixedHeight(32);
    if (auto *title = qobject_cast<QHBoxLayout *>(TitlePanel->layout()))
        title->insertWidget(title->indexOf(NetokImage) + 1, NetViewBtn);
    connect(NetViewBtn, &QToolButton::clicked, this, [this] { NetViewBtnClick(); });
    // The dialog gets the link's state at opening and also a function that asks for it anew, since
    // the link can come up or go down while the dialog is open.
    NetSetDialog = [this](bool active, std::string &address) {
        return ShowNetSetWin(active, address, this, [this] { return RemoteLinkActive(); });
    };

    // The socket has no Qt parent: clientSocket_ owns it, and ClientSocket1 is only a plain
    // pointer to the same object, so it must never be deleted through that.
    clientSocket_.reset(new QTcpSocket);
    ClientSocket1 = clientSocket_.get();
    ClientSocket1->setObjectName("ClientSocket1");
    connect(ClientSocket1, &QTcpSocket::connected, this, [this] { ClientSocket1Connect(); });
    connect(ClientSocket1, &QTcpSocket::disconnected, this, [this] { ClientSocket1Disconnect(); });
    connect(ClientSocket1, &QTcpSocket::errorOccurred, this, [this] { ClientSocket1Error(); });
    connect(ClientSocket1, &QTcpSocket::readyRead, this, [this] { HandleRemoteRequest(); });

    Hooks.LoadNotes = [this] { LoadNotes(); };
    Hooks.SaveNotes = [this] { SaveNotes(); };
    Hooks.ShowVexaButton = [this] { ShowVexaButton(); };
    Hooks.LoadDeltaZSettings = [this] { LoadDeltaZSettings(); };
    Hooks.ShowZLockState = [this] { ShowZLockState(); };
    Hooks.LoadMachineAddress = [this] { LoadMachineAddress(); };
    Hooks.ShowZDLButton = [this] { ShowZDLButton(); };
    Hooks.NotifyVexaProgramClose = [this] { NotifyVexaProgramClose(); };
    Hooks.SaveDeltaZ = [this] { SaveDeltaZ(); };
    // abort drops the connection at once, without waiting for unsent data as a normal disconnect
    // would.
    Hooks.CloseClientSocket = [this] { ClientSocket1->abort(); };
    Hooks.UpdateMeters = [this] { UpdateMeters(); };
    Hooks.RemoteAutoReconnect = [this] { RemoteAutoReconnect(); };
    Hooks.PostToVexaProgram = [this](int kind, int code) { PostToVexaProgram(kind, code); };
}

void TMainFrm::TSocketDeleter::operator()(QTcpSocket *socket) const {
    // Deleting needs the complete type, which is included here.
    delete socket;
}

// ---- Start-up and shut-down --------------------------------------------------------------------------

std::vector<std::string> TMainFrm::NotepadLines() const {
    std::vector<std::string> lines;
    const QTextDocument *doc = NotepadMemo->document();
    // An empty document still holds one empty block, so without this test an empty notepad would
    // yield one empty line instead of none.
    if (doc->isEmpty())
        return lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    return lines;
}

void TMainFrm::LoadNotes() {
    QStringList text;
    for (const std::string &line : LoadNotesFile())
        text << QString::fromStdString(line);
    NotepadMemo->setPlainText(text.join(QLatin1Char('\n')));
}

void TMainFrm::SaveNotes() {
    // SaveNotesFiles gets the list itself and may change it. A changed number of lines is the sign
    // to empty the notepad; with the same number the text stays for further writing. A failed save
    // goes to the log only.
    std::vector<std::string> lines = NotepadLines();
    const size_t before = lines.size();
    if (!SaveNotesFiles(lines, Now()))
        WriteLog("system : Notes cannot be saved");
    if (lines.size() != before)
        NotepadMemo->clear();
}

void TMainFrm::LoadMachineAddress() {
    RemoteAddress = ReadMachineAddress(TIniFile(jqVidu()));
    // Shows the name of this computer, not the server address read above.
    ComputerLabel->setText(QSysInfo::machineHostName());
}

void TMainFrm::ShowVexaButton() {
    VxaButton->setVisible(FileExists(VexaProgramPath()));
}

void TMainFrm::ShowZDLButton() {
    ZDLButton->setVisible(RemoteHelpToolInstalled());
}

void TMainFrm::LoadDeltaZSettings() {
    const TIniFile ini(jqVidu());
    // Only the value 1 turns the Z controls on; a missing key counts as 0 and hides them.
    const bool zAxis = ini.ReadInteger("System", "AxisZMode", 0) == 1;
    pnlDelteZ->setVisible(zAxis);
    // ShowZLockState takes the button's visibility as its sign of a Z axis, so this method must
    // run before it. The two lock images are left for that method to show.
    LockZSpeedButton->setVisible(zAxis);
    LockZPanel->setVisible(zAxis);
    // The value is kept in microns and shown in inches: the default 1000 gives "Z=0.03937". A
    // negative entry is raised to 0.
    DelteZValueTag = std::max(0, ini.ReadInteger("DelteZ", "Value", 1000));
    DelteZValue->setText(QString::fromStdString(Format("Z=%.5f", DelteZValueTag / MicronsPerInch)));
}

void TMainFrm::SaveDeltaZ() {
    TIniFile ini(jqVidu());
    // Written in microns under the key that LoadDeltaZSettings reads, not as the inch text of the
    // label.
    ini.WriteInteger("DelteZ", "Value", DelteZValueTag);
}

void TMainFrm::ShowZLockState() {
    // The lock is stored as a Z position, and any value above ZLockFloor means locked. A missing
    // key gives the floor itself and so reads as unlocked.
    const int32_t zBack = TIniFile(jqVidu()).ReadInteger("Lock", "ZBack", ZLockFloor);
    const bool locked = zBack > ZLockFloor;
    // isVisibleTo tells whether the button would show if Panel38 did. isVisible would be false for
    // as long as the window is not on screen yet, and both images would stay hidden.
    const bool zAxis = LockZSpeedButton->isVisibleTo(Panel38);
    if (locked) {
        SetWidgetColor(LockZPanel, LockPanelColor);
        SetTextColor(LockZPanel, 0x000000);
        LockZPanel->setText(QString::fromStdString(Format("%10.5f", zBack / MicronsPerInch)));
    } else {
        LockZPanel->setText(QStringLiteral("  "));
    }
    LockZImage->setVisible(zAxis && locked);
    UnlockZImage->setVisible(zAxis && !locked);
    // setChecked does not emit clicked, so showing the state cannot set off LockZSpeedButtonClick
    // and write the lock again.
    LockZSpeedButton->setChecked(!locked);
}

// ---- Outside programs --------------------------------------------------------------------------------

void TMainFrm::OpenCalculator(int mode) {
    (void)mode;
    // A running calculator cannot be raised from here; it is left as it is.
    if (!Calculator.IsRunning()) {
        const std::string path = CalculatorProgramPath();
        // Not installed or not startable: a log line alone would leave the button doing nothing.
        if (!Calculator.Launch(path, {}) && WarningBox)
            WarningBox(CannotStartProgramText(path));
    }
    // Taken in each case: after a fresh start, for a program that was already running, and after a
    // failed launch.
    CalculatorButtonTag = Calculator.Handle();
    RunCutPaintBoxPaint();
}

void TMainFrm::LaunchVexaProgram(int mode) {
    (void)mode;
    if (!VexaProgram.IsRunning()) {
        const std::string path = VexaProgramPath();
        // The started program is given this window's id as decimal text in its second argument;
        // winId creates the native window if there is none yet.
        if (!VexaProgram.Launch(path, {"QMT_VIDU", std::to_string(qulonglong(winId()))}) && WarningBox)
            WarningBox(CannotStartProgramText(path));
    }
    VxaButtonTag = VexaProgram.Handle();
}

int64_t TMainFrm::GetVexaProgramWindow() const {
    return VexaProgram.Handle();
}

void TMainFrm::PostToVexaProgram(int kind, int code) {
    (void)kind;
    (void)code;
}

void TMainFrm::NotifyVexaProgramClose() {
    PostToVexaProgram(2, 38);
}

void TMainFrm::ZDLButtonClick() {}

// ---- Notepad -----------------------------------------------------------------------------------------

void TMainFrm::NotepadCommand(int tag) {
    // Tags 0 to 2 only gather lines, which the loop at the end appends. Clearing and saving return
    // early because they add nothing.
    std::vector<std::string> lines;
    switch (tag) {
    case 0:
        lines = NotepadCoordinateLines(CurrentPosition(), GetInchMode());
        break;
    case 1:
        // Without a port the list stays empty and nothing is appended.
        if (TEparPort *port = MachineEparPort())
            lines = NotepadEparLines(port->GetCurrent());
        break;
    case 2:
        lines = NotepadDateTimeLines(Now());
        break;
    case 3:
        NotepadMemo->clear();
        return;
    case 4: {
        const std::string fileName = NotepadSaveDialog ? NotepadSaveDialog() : std::string();
        // The order of the tests matters: a cancelled dialog skips the write, and the message
        // comes only when a name was given and the write failed.
        if (!fileName.empty() && !SaveTextLines(fileName, NotepadLines(), true) && WarningBox)
            WarningBox("The file cannot be written!");
        return;
    }
    default:
        return;
    }
    // Appends at the end of the notes, wherever the operator's cursor stands.
    for (const std::string &line : lines)
        NotepadMemo->appendPlainText(QString::fromStdString(line));
}

// ---- Meters, delta-Z lift and Z lock -----------------------------------------------------------------

void TMainFrm::UpdateMeters() {
    TWdmDriver *driver = MachineDriver();
    const THardware *hardware = MachineHardware();
    // Without a driver the gauges keep their last values.
    if (!driver)
        return;
    const auto port = [driver](uint16_t address) { return uint8_t(driver->ReadPort(address)); };
    // A missing hardware object counts as a generator that is off.
    const TMeterReading r = ComputeMeters(port(MeterPortA), port(MeterPortB), port(MeterPortC),
                                          hardware && hardware->IsGeneratorOn(), CurrentMeterCalibration());
    // A pass may bring no current reading; the ammeter then keeps its last value, while the
    // voltmeter is set each time.
    if (r.CurrentRead) {
        AGauge->setValue(r.AGauge);
        ShowALabel->setText(QString::fromStdString(r.ALabel));
    }
    VGauge->setValue(r.VGauge);
    ShowVLabel->setText(QString::fromStdString(r.VLabel));
}

void TMainFrm::DeltaZMove(int direction) {
    TWdmDriver *driver = MachineDriver();
    // A move that is still running is not disturbed: the click is ignored and the buttons keep
    // their state.
    if (!driver || driver->IsBusy())
        return;
    const TAxisCoor pos = CurrentPosition();
    // Direction 0 is the up button, 1 the down button. The step is worked out from the present Z
    // and the set height, and it also settles the flags in DeltaZ, so the controls can only be set
    // after this call.
    const int32_t z = DeltaZStep(DeltaZ, direction, pos.Z, DelteZValueTag);
    MoveUpDelteZ->setEnabled(DeltaZ.UpEnabled);
    MoveDownDelteZ->setEnabled(DeltaZ.DownEnabled);
    DelteZValue->setEnabled(DeltaZ.ValueEnabled);
    // The hand panel is locked before the axis starts; this method does not unlock it again.
    EnableHandPanel(false);
    driver->SetSpeed(DeltaZSpeedLevel);
    driver->StartMove(MakeAxisCoor(0, 0, 0, 0, z), false, false);
}

void TMainFrm::MoveUpDelteZClick() {
    // Taken before the move begins, since the position changes once the axis runs.
    MoveStartPos = CurrentPosition();
    DeltaZMove(0);
}

void TMainFrm::MoveDownDelteZClick() {
    MoveStartPos = CurrentPosition();
    DeltaZMove(1);
}

void TMainFrm::DelteZValueClick() {
    QuickMoveZ(false);
}

void TMainFrm::LockZSpeedButtonClick() {
    // Qt flips a checkable button before it emits clicked, so this is the new state. With the Z
    // locked the button is unchecked; a click checks it, `lock` becomes false and the lock is
    // released.
    const bool lock = !LockZSpeedButton->isChecked();
    const TAxisCoor pos = CurrentPosition();
    TIniFile ini(jqVidu());
    bool written = true;
    const int32_t zBack = ApplyZLock(ini, lock, pos.Z, &written);
    // The card holds the lock for this run; the next start would show and send the old one.
    if (!written)
        WarningBox(CannotWriteFileText(ini.FileName()));
    LockZPanel->setText(lock ? QString::fromStdString(Format("%10.5f", zBack / MicronsPerInch))
                             : QStringLiteral(" "));
}

// ---- Remote-monitoring link --------------------------------------------------------------------------

bool TMainFrm::RemoteLinkActive() const {
    // Everything but the unconnected state counts, so a link still being looked up or connected is
    // active too. The reconnect tick is told so, and a click on the network image cancels such an
    // attempt.
    return ClientSocket1->state() != QAbstractSocket::UnconnectedState;
}

bool TMainFrm::RemoteRunViewShown() const {
    // Needs all three: a cut in progress, the Run page in front and its sheet with index 2 chosen.
    return IsCutRunning() && MainWinPageControl->ActivePage() == MainWinPageControl->Sheet(pgRunWin) &&
           RunWinPageControl->ActivePage() == RunWinPageControl->Sheet(2);
}

void TMainFrm::HandleRemoteRequest() {
    // TCP keeps no message boundaries, so this may be a piece of a request or several at once; the
    // bytes are passed on as they came. The sources are functions, so that the work of an answer
    // is done only when it is called for.
    const QByteArray received = ClientSocket1->readAll();
    TRemoteSources sources;
    sources.LoadCutInfo = [](std::string &bytes) {
        const std::string path = ResolvePath("Note\\CutInfo.dat");
        return FileExists(path) && ReadFileBytes(path, bytes);
    };
    // The picture takes the way through a file: it is written to the Temp folder and read back as
    // bytes. If either step fails, the source reports false.
    sources.MakeScreenshot = [this](std::string &bytes) {
        const std::string path = ResolvePath("Temp\\Client.jpg");
        ForceDirectories(ExtractFilePath(path));
        return MakeRemoteScreenshot(this, RemoteRunViewShown(), path) && ReadFileBytes(path, bytes);
    };
    sources.RunState = [this] {
        TRemoteRunState state;
        // Without a run program the path length is given as 0.
        FillRemoteRecord(state, CutThread(), RunPath ? RunPath->GetCutLength() : 0);
        return EncodeRemoteRunState(state);
    };
    const std::string reply = RemoteTransfer.HandleRemoteRequest(
        std::string_view(received.constData(), size_t(received.size())), sources);
    // An empty reply means that there is nothing to send for these bytes.
    if (reply.empty())
        return;
    // A server that asks without reading would have the answers pile up here without end.
    if (ClientSocket1->bytesToWrite() + qint64(reply.size()) > qint64(RemoteSendLimit)) {
        // The limit counts what still waits in the socket together with the new reply. Past it the
        // reply is not sent at all, and the link is closed instead.
        WriteLog("net : Monitoring server reads no answers, link closed");
        closeRemoteLink();
        return;
    }
    ClientSocket1->write(reply.data(), qint64(reply.size()));
}

void TMainFrm::closeRemoteLink() {
    ClientSocket1->abort();
    // Called by hand because abort emits disconnected only for a link that was up, not for one
    // still connecting. After a real disconnect it just sets the same colour again.
    ClientSocket1Disconnect();
    ResetRemoteTransfer();
}

void TMainFrm::RemoteAutoReconnect() {
    // Tick stands first so that it is called each time, even with no address set. RemoteLinkAsked
    // is not set here, so a failed automatic attempt raises no message.
    if (RemoteReconnect.Tick(GetAutoLink(), RemoteLinkActive()) && !RemoteAddress.empty())
        ClientSocket1->connectToHost(QString::fromStdString(RemoteAddress), RemotePort);
}

void TMainFrm::ResetRemoteTransfer() {
    RemoteTransfer.ResetRemoteTransfer();
}

void TMainFrm::ClientSocket1Connect() {
    // The operator's click is answered by the link itself. Were the mark left set, a later loss of
    // the link would bring up the message meant for a failed attempt.
    RemoteLinkAsked = false;
    SetWidgetColor(NetShape, LinkUpColor);
}

void TMainFrm::ClientSocket1Disconnect() {
    SetWidgetColor(NetShape, LinkDownColor);
}

void TMainFrm::ClientSocket1Error() {
    // The link shows down and the reconnect tick may try again; only the operator's own click
    // is answered with a message, once the socket is closed.
    SetWidgetColor(NetShape, LinkDownColor);
    // Built before the abort, because closing a device resets its error string.
    const std::string reason = RemoteAddress + ": " + ClientSocket1->errorString().toStdString();
    ClientSocket1->abort();
    if (!RemoteLinkAsked)
        return;
    RemoteLinkAsked = false;
    // Queued, so that the box opens from the event loop after the socket has finished its signal,
    // rather than running a loop of its own inside it. The reason is copied because this method
    // has ended by then.
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (WarningBox)
                WarningBox(RemoteLinkFailedText(reason));
        },
        Qt::QueuedConnection);
}

void TMainFrm::NetokImageClick() {
    if (!RemoteLinkActive()) {
        // Clears what the transfer kept from an earlier link, so that the new one starts afresh.
        ResetRemoteTransfer();
        // An empty text means that the address can be used; otherwise it names the reason, and no
        // connection is tried.
        const std::string error =
            RemoteAddress.empty() ? "no server address is set (Monitor)" : ServerAddressError(RemoteAddress);
        if (!error.empty()) {
            if (WarningBox)
                WarningBox(RemoteLinkFailedText(error));
            return;
        }
        // Set before connecting, since ClientSocket1Error reads it to decide whether to show a
        // message.
        RemoteLinkAsked = true;
        ClientSocket1->connectToHost(QString::fromStdString(RemoteAddress), RemotePort);
    } else {
        // Ending the link by hand is no failure, so the mark goes first and no message can follow
        // from it.
        RemoteLinkAsked = false;
        closeRemoteLink();
    }
}

void TMainFrm::NetViewBtnClick() {
    std::string address;
    // A cancelled dialog or an empty address keeps the old one. The new address serves the next
    // connection; a link that is up is left alone.
    if (NetSetDialog && NetSetDialog(RemoteLinkActive(), address) && !address.empty())
        RemoteAddress = address;
}

// ---- Work area -------------------------------------------------------------------------------------

void TMainFrm::actSetWorkAreaExecute() {
    TLockLimits limits;
    // The folder falls back to the program's own path while AppFolder is empty. `limits` is filled
    // by the dialog and is used only when that reports a save.
    const bool saved = ShowWorkAreaDialog(AppFolder.empty() ? GetAppPath() : AppFolder, limits, this);
    RunCutPaintBoxPaint();
    if (saved)
        SendLockLimits(limits);
}
