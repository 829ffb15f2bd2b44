// TTransDlgWin: serial program transfer dialog.
#include "mainwindow/file/TransDlgUnit.h"

#include "cadcam/InputBox.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/Paths.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

// Runs one serial transfer from a modal dialog. OkButtonClick checks the file or makes its folder,
// then starts a TComThread; the thread's callbacks are posted to the main thread, where
// StepProgress moves the bar and TransferDone joins the thread and shows its result. Tag and
// thread_ hold the state between these calls: Tag blocks a second start and turns Close into a
// request to stop. It goes back to 0 only in TransferDone, so each started thread has to report
// its end before the dialog can be used again.
TTransDlgWin::TTransDlgWin(const std::string &fileName, bool receive, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), fileName_(fileName), receive_(receive) {
    setObjectName("TransDlgWin");
    setModal(true);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);

    FNameLabel = MakeNamed<QLabel>("FNameLabel", frame);
    if (!receive_)
        FNameLabel->setText(QString::fromStdString(fileName_));
    FNameLabel->setMinimumWidth(360);
    FNameLabel->setWordWrap(true);
    ComPortBox = MakeNamed<QComboBox>("ComPortBox", frame);
    // The order of the entries matters here and in ComSpeedBox: the thread is given the index plus
    // 1, not the text.
    ComPortBox->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
    ComSpeedBox = MakeNamed<QComboBox>("ComSpeedBox", frame);
    ComSpeedBox->addItems(
        {QStringLiteral("9600"), QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400")});
    ProgressBar1 = MakeNamed<QProgressBar>("ProgressBar1", frame);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    MsgLabel = MakeNamed<QLabel>("MsgLabel", frame);
    OkButton = MakeNamed<QPushButton>("OkButton", frame, QStringLiteral("Start"));
    CancelButton = MakeNamed<QPushButton>("CancelButton", frame, QStringLiteral("Close"));
    // With auto-default off on both buttons, pressing Enter elsewhere in the dialog neither starts
    // a transfer nor closes it.
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    for (QWidget *w : std::initializer_list<QWidget *>{ComPortBox, ComSpeedBox, OkButton, CancelButton})
        w->setMinimumHeight(36);

    grid->addWidget(FNameLabel, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Serial Port:"), frame), 1, 0);
    grid->addWidget(ComPortBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Baud Rate:"), frame), 2, 0);
    grid->addWidget(ComSpeedBox, 2, 1);
    grid->addWidget(ProgressBar1, 3, 0, 1, 2);
    grid->addWidget(MsgLabel, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    // A default that callers may replace after construction; the title is read when the box is
    // shown, so a later setWindowTitle still counts.
    WarningBox = [this](const std::string &text) {
        ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
    };
}

TTransDlgWin::~TTransDlgWin() {
    // The thread's last queued calls name this dialog: it ends before the dialog goes.
    thread_.reset();
}

void TTransDlgWin::OkButtonClick() {
    if (Busy())
        return;
    if (!receive_) {
        std::string bytes;
        // The bytes loaded here serve the check alone, since the thread is given the file name. A
        // failed check returns before Tag is set, so the dialog stays ready for another try.
        switch (LoadSendFile(fileName_, bytes)) {
        case TSendCheck::CannotRead:
            WarningBox("File does not exist!");
            return;
        case TSendCheck::BadByte:
            WarningBox("File cannot be sent: it holds a byte 0 or 255!");
            return;
        case TSendCheck::Ok:
            break;
        }
    } else {
        ForceDirectories(ExtractFilePath(fileName_));
    }
    ProgressBar1->setValue(ProgressBar1->minimum());
    thread_ = std::make_unique<TComThread>();
    thread_->PollTimeoutMs = PollTimeoutMs;
    // Both callbacks must be set before Start, as the thread may use them at once. They touch no
    // widget themselves: the queued call runs in the main thread's event loop, and Qt drops it if
    // the dialog has been destroyed by then.
    thread_->OnProgress = [this] {
        QMetaObject::invokeMethod(
            this, [this] { StepProgress(); }, Qt::QueuedConnection);
    };
    thread_->OnTerminate = [this] {
        QMetaObject::invokeMethod(
            this, [this] { TransferDone(); }, Qt::QueuedConnection);
    };
    // Set before Start, so the dialog already counts as busy when the thread begins.
    Tag = 1;
    OkButton->setEnabled(false);
    // COM2 at 19200 has indexes 1 and 2 and is passed as 2 and 3. A queued TransferDone cannot run
    // until this method has returned, so the text set here never overwrites the final one.
    if (thread_->Start(ComPortBox->currentIndex() + 1, ComSpeedBox->currentIndex() + 1, receive_, fileName_))
        MsgLabel->setText(QStringLiteral("Please wait."));
    else
        MsgLabel->setText(QStringLiteral("Open serial port error!"));
}

// While a transfer runs, this only asks the thread to end and leaves the dialog open; TransferDone
// then shows the outcome, and a further click closes the dialog.
void TTransDlgWin::CancelButtonClick() {
    if (Busy()) {
        if (thread_)
            thread_->Terminate();
        return;
    }
    done(2);
}

void TTransDlgWin::reject() {
    // Esc acts as Close.
    CancelButtonClick();
}

// A receive starts again at 0 after reaching 100, so the bar keeps moving however many steps come.
// A send stays at 100, because QProgressBar ignores a value above its maximum.
void TTransDlgWin::StepProgress() {
    if (receive_ && ProgressBar1->value() >= ProgressBar1->maximum())
        ProgressBar1->setValue(ProgressBar1->minimum());
    else
        ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void TTransDlgWin::TransferDone() {
    // Without a thread there is nothing to join or show, so a late call ends here.
    if (!thread_)
        return;
    // The order counts: the result is read after the thread has ended and copied before the thread
    // object is deleted.
    thread_->WaitFor();
    const int result = thread_->Result();
    thread_.reset();
    switch (result) {
    case trDone:
        MsgLabel->setText(QStringLiteral("Send file Ok."));
        ProgressBar1->setValue(ProgressBar1->maximum());
        break;
    case trPortError:
        MsgLabel->setText(QStringLiteral("Serial port error!"));
        break;
    case trCancel:
        MsgLabel->setText(QStringLiteral("User cancel!"));
        break;
    case trPortClosed:
        // The port error said at Start stays: nobody cancelled.
        MsgLabel->setText(QStringLiteral("Open serial port error!"));
        break;
    default:
        MsgLabel->setText(receive_ ? QStringLiteral("File cannot be stored!")
                                   : QStringLiteral("File does not exist!"));
        break;
    }
    OkButton->setEnabled(true);
    Tag = 0;
    // A finished receive closes the dialog with 1. A send leaves it open with its message, and
    // closing it later gives 2.
    if (receive_ && result == trDone)
        done(1);
}

// Any exec result other than 1 becomes 2, so callers have just two cases to handle.
int ShowTransDlg(QWidget *parent, const std::string &fileName, bool receive) {
    TTransDlgWin dialog(fileName, receive, parent);
    return dialog.exec() == 1 ? 1 : 2;
}
