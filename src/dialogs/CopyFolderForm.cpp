/*
 * Lets the user pick a mounted volume, shows where the folder would land on it and runs the copy
 * on the main thread. ListDrives fills the list and the volumes in the same order, so a row number
 * doubles as an index for Destination. BackupClick turns that path into a copy of the tree
 * gathered by SetSourceFolder, while the progress callback keeps the window painting. A busy flag
 * and disabled controls stop the events handled there from closing the window or starting a second
 * copy.
 */
#include "dialogs/CopyFolderForm.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/FormKit.h"
#include "mainwindow/frame/ElideLabel.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

// The prompt is kept by reference and has to outlive the window.
TCopyFolderWin::TCopyFolderWin(TDialogPrompt &prompt, std::function<std::vector<TMountEntry>()> mounts,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), prompt_(prompt),
      mounts_(std::move(mounts)) {
    setObjectName("CopyFolderWin");
    setWindowTitle("Backup ");
    // Sized for a finger on the touch screen.
    QFont large = font();
    large.setPointSize(13);
    setFont(large);
    DriveGroup = named<QGroupBox>("DriveGroup", this, QStringLiteral("Select backup directory"));
    DriveList = named<QListWidget>("DriveList", DriveGroup);
    DriveList->setMinimumSize(560, 170);
    DriveList->setStyleSheet("QListWidget::item { min-height: 34px; }");
    // A deep mount point is shortened in the middle, so its free space stays in sight.
    DriveList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DriveList->setTextElideMode(Qt::ElideMiddle);
    // Paths of any depth: shortened in the middle, whole in the tip.
    PathLabel = named<TElideLabel>("PathLabel", DriveGroup, QStringLiteral("Bacup path："));
    RefreshBtn = named<QPushButton>("RefreshBtn", DriveGroup, QStringLiteral("Refresh"));
    RefreshBtn->setMinimumSize(110, 40);
    auto *groupLayout = new QVBoxLayout(DriveGroup);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(DriveList, 1);
    listRow->addWidget(RefreshBtn, 0, Qt::AlignTop);
    groupLayout->addLayout(listRow);
    groupLayout->addWidget(PathLabel);

    ProgressBar1 = named<QProgressBar>("ProgressBar1", this);
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 keeps it empty until a copy
    // starts.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    FileLabel = named<TElideLabel>("FileLabel", this);
    FileLabel->setMinimumWidth(560);
    BackupBtn = named<QPushButton>("BackupBtn", this, QStringLiteral("Backup"));
    CloseBtn = named<QPushButton>("CloseBtn", this, QStringLiteral("Close"));
    BackupBtn->setMinimumSize(120, 48);
    CloseBtn->setMinimumSize(120, 48);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BackupBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DriveGroup);
    layout->addWidget(ProgressBar1);
    layout->addWidget(FileLabel);
    layout->addLayout(buttons);

    connect(DriveList, &QListWidget::currentRowChanged, this, [this] { showDestination(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { ListDrives(); });
    connect(BackupBtn, &QPushButton::clicked, this, [this] { BackupClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
    // Runs last because it fills widgets built above. No source folder is set yet, so the path
    // label shows its caption alone.
    ListDrives();
}

void TCopyFolderWin::SetSourceFolder(const std::string &folder) {
    // The tree is a snapshot: files created after this call are not in the backup.
    tree_ = GatherFolderTree(folder);
    showDestination();
}

void TCopyFolderWin::ListDrives() {
    // The table is kept beside the volumes, so Destination works from the same mounts that the
    // list was made from.
    table_ = mounts_ ? mounts_() : std::vector<TMountEntry>{};
    volumes_ = ListBackupVolumes(table_);
    // Clearing and selecting would each fire currentRowChanged. The block lasts to the end of the
    // function, which is why showDestination is called directly below.
    const QSignalBlocker block(DriveList);
    DriveList->clear();
    for (const TVolume &volume : volumes_) {
        auto *item = new QListWidgetItem(q(VolumeEntryText(volume)), DriveList);
        item->setToolTip(item->text());
    }
    DriveList->setCurrentRow(volumes_.empty() ? -1 : 0);
    showDestination();
}

std::string TCopyFolderWin::Destination() const {
    const int row = DriveList->currentRow();
    // Row -1 means no selection and is ruled out before the cast to size_t, which would turn it
    // into a huge index.
    if (tree_.Source.empty() || row < 0 || size_t(row) >= volumes_.size())
        return "";
    return BackupDestination(tree_.Source, volumes_[size_t(row)].MountPoint, table_);
}

void TCopyFolderWin::showDestination() {
    PathLabel->setText(q("Bacup path：" + Destination()));
}

void TCopyFolderWin::setBusy(bool busy) {
    busy_ = busy;
    DriveGroup->setEnabled(!busy);
    BackupBtn->setEnabled(!busy);
    CloseBtn->setEnabled(!busy);
}

void TCopyFolderWin::BackupClick() {
    const std::string destination = Destination();
    if (destination.empty()) {
        prompt_.Warning("Select new destination.");
        return;
    }
    // Has to precede the copy: processEvents in the callback delivers clicks, and an enabled
    // button would enter this function again.
    setBusy(true);
    ProgressBar1->setRange(0, int(tree_.Files.size()));
    ProgressBar1->setValue(0);
    const bool ok = CopyFolderTree(tree_, destination, [this](size_t index, const std::string &to) {
        FileLabel->setText(q(to));
        // The callback comes before each file is copied, so the bar counts finished files: with 10
        // files the last call sets 9, and the line after the copy fills it to 10.
        ProgressBar1->setValue(int(index));
        QApplication::processEvents();
    });
    if (ok)
        ProgressBar1->setValue(ProgressBar1->maximum());
    setBusy(false);
    if (!ok) {
        // The window stays open after a failure, with the controls enabled again, so another
        // volume can be tried.
        prompt_.Warning("Backup error！");
        return;
    }
    prompt_.Information(BackupDoneText(tree_.Skipped));
    accept();
}

// The busy flag is needed besides the disabled button, because Esc and a close request from the
// window system reach this method without it.
void TCopyFolderWin::reject() {
    if (!busy_)
        QDialog::reject();
}

void BackupFolder(const std::string &folder) {
    TQtPrompt prompt(nullptr);
    // SystemMounts is passed as a function, not as a result, so that Refresh sees a drive plugged
    // in while the window is open.
    TCopyFolderWin win(prompt, SystemMounts);
    prompt.SetParent(&win);
    win.SetSourceFolder(folder);
    win.exec();
}
