// The data backup window: the volumes to choose from, the destination, the copy with its progress.
// What it lists, gathers and copies is CopyFolderUnit's; the window shows and asks.
// Threads: the main thread only.
#pragma once

#include "dialogs/CopyFolderUnit.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QProgressBar;
class QPushButton;
class TElideLabel;
class QGroupBox;
class TDialogPrompt;

class TCopyFolderWin : public QDialog {
public:
    // `mounts` reads the mount table at each listing (the system's in the program).
    TCopyFolderWin(TDialogPrompt &prompt, std::function<std::vector<TMountEntry>()> mounts,
                   QWidget *parent = nullptr);

    // Gathers the tree of the program folder (when the window opens).
    void SetSourceFolder(const std::string &folder);
    // Lists the volumes again and selects the first.
    void ListDrives();
    // The destination of the selected volume; empty when none or refused.
    std::string Destination() const;
    void BackupClick();
    const TFolderTree &Tree() const { return tree_; }

    QGroupBox *DriveGroup = nullptr;
    QListWidget *DriveList = nullptr;
    TElideLabel *PathLabel = nullptr;
    QPushButton *RefreshBtn = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    TElideLabel *FileLabel = nullptr;
    QPushButton *BackupBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

protected:
    // Esc closes like "Close", but not while the copy runs.
    void reject() override;

private:
    void showDestination();
    void setBusy(bool busy);

    TDialogPrompt &prompt_;
    std::function<std::vector<TMountEntry>()> mounts_;
    std::vector<TMountEntry> table_;
    std::vector<TVolume> volumes_;
    TFolderTree tree_;
    bool busy_ = false;
};

// The window over the system's volumes for the program folder, modal.
void BackupFolder(const std::string &folder);
