// TMainFrm: the Explorer sub-page of the File page: the folder tree, the file list, the tool bar,
// its menus and the file operations.
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/InputBox.h"
#include "machine/Global.h"
#include "mainwindow/file/FileListView.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Data of the tree's nodes: the folder, the drive's type (-1 for folders), the drive's id.
constexpr int PathRole = Qt::UserRole, DriveTypeRole = Qt::UserRole + 1, DriveIdRole = Qt::UserRole + 2;

// Goes through QString so that letters outside ASCII are compared without case too.
bool sameText(const std::string &a, const std::string &b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Lets callers append a name without a check: "/home" becomes "/home/", and an empty string
// becomes "/".
std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/')
        s.push_back('/');
    return s;
}

// Trailing slashes go first, or the cut would give the folder itself: "/home/user/" gives
// "/home/", "/home/" gives "/", and "/" stays "/".
std::string parentFolder(const std::string &folder) {
    std::string s = folder;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    const size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? std::string("/") : s.substr(0, slash + 1);
}

std::string nodePath(const QTreeWidgetItem *node) {
    return node->data(0, PathRole).toString().toStdString();
}

// Stops at the first folder found, so a large directory is seldom read to its end. A folder that
// cannot be opened counts as having none.
bool hasSubFolder(const std::string &folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            return true;
    return false;
}

} // namespace

// The actions are made first because the tool bar and the popup menu share them. Tree and list
// stay empty here; InitFileExplorer, reached through Hooks, fills them.
void TMainFrm::buildExplorerPage() {
    QWidget *sheet = FileWinPageControl->Sheet("FileExploreTabSheet");
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // The form is both the parent of the action and the context of the connection, so a handler
    // that captured it cannot run after it is gone.
    const auto makeAction = [this](const char *name, const char *caption, std::function<void()> run) {
        auto *action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    actBtnFileCut = makeAction("actBtnFileCut", "Cut", [this] { actBtnFileCutExecute(); });
    actBtnFileCopy = makeAction("actBtnFileCopy", "Copy", [this] { actBtnFileCopyExecute(); });
    actBtnFilePaste = makeAction("actBtnFilePaste", "Paste", [this] { actBtnFilePasteExecute(); });
    actBtnFileDel = makeAction("actBtnFileDel", "Delete", [this] { actBtnFileDelExecute(); });
    actBtnFileRename = makeAction("actBtnFileRename", "Rename", [this] { actBtnFileRenameExecute(); });
    actBtnAddFolder = makeAction("actBtnAddFolder", "New Folder", [this] { actBtnAddFolderExecute(); });
    actBtnFileRefresh = makeAction("actBtnFileRefresh", "Refresh", [this] { actBtnFileRefreshExecute(); });
    // Mapping network drives is the desktop's business on this system: both stay hidden.
    actBtnConnect = makeAction("actBtnConnect", "Connect", [] {});
    actBtnDisConnect = makeAction("actBtnDisConnect", "Disconnect", [] {});
    actBtnFileView = makeAction("actBtnFileView", "View", [this] { actBtnFileViewExecute(); });
    actBtnConnect->setVisible(false);
    actBtnDisConnect->setVisible(false);
    // Cut and Copy wait for a selection, Paste for a cut or a copy.
    for (QAction *action : {actBtnFileCut, actBtnFileCopy, actBtnFilePaste})
        action->setEnabled(false);

    FileExploreViewPopMenu = new QMenu(this);
    FileExploreViewPopMenu->setObjectName("FileExploreViewPopMenu");
    auto *viewGroup = new QActionGroup(FileExploreViewPopMenu);
    // The order matters: the index is the style number that SetViewStyle takes and the index into
    // FileExploreViewItems.
    const char *const views[4] = {"Icon", "SmallIcon", "List", "Report"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction *item = FileExploreViewPopMenu->addAction(QString::fromLatin1(views[tag]));
        item->setObjectName(QStringLiteral("FExpView%1").arg(views[tag]));
        item->setCheckable(true);
        // Icon is checked to agree with style 0, which InitFileExplorer sets. The group is
        // exclusive, so checking another item unchecks it.
        item->setChecked(tag == 0);
        viewGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { actFExpViewMenuSelected(tag); });
        FileExploreViewItems[size_t(tag)] = item;
    }

    FileExploreToolBar = MakeNamed<QFrame>("FileExploreToolBar", sheet);
    auto *barLayout = new QHBoxLayout(FileExploreToolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(2);
    const std::pair<const char *, QAction *> tools[] = {
        {"FileCutButton", actBtnFileCut},     {"FileCopyButton", actBtnFileCopy},
        {"FilePasteButton", actBtnFilePaste}, {"FileDelButton", actBtnFileDel},
        {"FileConnectButton", actBtnConnect}, {"FileDisConnectButton", actBtnDisConnect},
        {"FileViewButton", actBtnFileView},   {"FileRefreshButton", actBtnFileRefresh}};
    for (const auto &[name, action] : tools) {
        auto *button = MakeNamed<QToolButton>(name, FileExploreToolBar);
        button->setDefaultAction(action);
        button->setMinimumSize(64, 40);
        // A press on the tool bar leaves the keyboard focus where it was, for example in the list.
        button->setFocusPolicy(Qt::NoFocus);
        barLayout->addWidget(button);
        // A tool button does not follow its action's visibility.
        button->setVisible(action->isVisible());
    }
    barLayout->addStretch(1);
    layout->addWidget(FileExploreToolBar);

    auto *splitter = MakeNamed<QSplitter>("FileExploreSplitter", sheet, Qt::Horizontal);
    FileTreeView = MakeNamed<QTreeWidget>("FileTreeView", splitter);
    FileTreeView->setHeaderHidden(true);
    FileTreeView->setColumnCount(1);
    // Deep folders scroll sideways instead of losing their names.
    FileTreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Stretching would tie the only column to the width of the view and cancel the resizing to
    // contents above.
    FileTreeView->header()->setStretchLastSection(false);
    FileTreeView->setIndentation(14);
    FileListView = new TFileListView(splitter);
    // Adding both in this order puts the tree on the left and the list on the right, with stretch
    // 1 to 3.
    splitter->addWidget(FileTreeView);
    splitter->addWidget(FileListView);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({280, 640});
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // Folders are read when their node is expanded, so building the tree does not walk the disk.
    connect(FileTreeView, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { FileTreeViewExpanding(node); });
    // Reacts to clicks and not to a change of the current item, so SelectTreeFolder can move the
    // mark without setting the list's folder again.
    connect(FileTreeView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node, int) { FileTreeViewMouseDown(node); });

    FileExpOprPopupMenu = new QMenu(this);
    FileExpOprPopupMenu->setObjectName("FileExpOprPopupMenu");
    for (QAction *action :
         {actBtnFileCut, actBtnFileCopy, actBtnFilePaste, actBtnAddFolder, actBtnFileRename})
        FileExpOprPopupMenu->addAction(action);

    FileListView->OnDoubleClick = [this](int row) { FileListViewDblClick(row); };
    FileListView->OnColumnClick = [this](int column) { FileListViewColumnClick(column); };
    // The edit arrives queued from the list's delegate, so the handler may show boxes and rebuild
    // the tree.
    FileListView->OnEdited = [this](int row, const QString &text) {
        FileListViewEdited(row, text.toStdString());
    };
    FileListView->OnContextMenu = [this](const QPoint &at) { FileExpOprPopupMenuPopup(at); };
    // The actions are shared, so this switches the tool buttons and the popup menu entries
    // together.
    FileListView->OnSelectionChanged = [this] {
        const bool any = !FileListView->SelectedRows().empty();
        actBtnFileCut->setEnabled(any);
        actBtnFileCopy->setEnabled(any);
    };

    // The handlers below and ShellFileOperation get these calls to reach the user. A question
    // counts as agreed only when the answer is Yes.
    ExplorerDialogs.Question = [this](const std::string &text) {
        return ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Confirm"), text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // WarningBox is looked up at each call, so it may be set or replaced after the page is built.
    ExplorerDialogs.Warning = [this](const std::string &text) {
        if (WarningBox)
            WarningBox(text);
    };
    ExplorerDialogs.Error = [this](const std::string &text) {
        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), text);
    };
    ExplorerDialogs.InputBox = [this](const std::string &caption, const std::string &prompt,
                                      std::string &value) {
        return ShowInputBox(this, caption, prompt, value);
    };
    ExplorerDialogs.OpenImage = [](const std::string &name) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(name)));
    };
    ExplorerDialogs.Beep = [] { QApplication::beep(); };

    Hooks.InitFileExplorer = [this] { InitFileExplorer(); };
    Hooks.FreeFileExplorer = [this] { FreeFileExplorer(); };
}

// The icon provider has to exist before the tree and the list are filled, since both go without
// icons when it is missing.
void TMainFrm::InitFileExplorer() {
    iconProvider_ = std::make_shared<QFileIconProvider>();
    BuildFileTree();
    FileListView->SetViewStyle(0);
    ExplorerMask = ExplorerFileMask;
    // Set directly: SetExplorerFolder would return without filling if the drives were already the
    // current folder.
    ExplorerFolder = ExplorerDrives;
    FillFileList();
}

// Rows may still stand in the list afterwards; the handlers compare each row with the size of
// ExplorerItems, so an emptied vector is not read past its end.
void TMainFrm::FreeFileExplorer() {
    if (FileTreeView)
        FileTreeView->clear();
    ExplorerClipboard.clear();
    ExplorerItems.clear();
    iconProvider_.reset();
}

// Decides where the parent entry leads: from a drive's root to the list of drives, otherwise one
// folder up. The root folder is answered without listing the drives. The others are compared with
// a closing slash, so "/media/usb" matches a Root of "/media/usb/".
bool TMainFrm::isDriveRoot(const std::string &folder) const {
    if (folder == "/")
        return true;
    for (const TDriveInfo &drive : ListDrives())
        if (drive.Root == withSlash(folder))
            return true;
    return false;
}

// Builds the root and the drives below it; folders come later through FileTreeViewExpanding. Node
// pointers taken before the call are invalid after it, so callers must fetch the root again.
void TMainFrm::BuildFileTree() {
    FileTreeView->clear();
    auto *root = new QTreeWidgetItem(FileTreeView, QStringList{QStringLiteral("Computer")});
    root->setData(0, PathRole, QString::fromLatin1(ExplorerDrives));
    root->setData(0, DriveTypeRole, -1);
    if (iconProvider_)
        root->setIcon(0, iconProvider_->icon(QFileIconProvider::Computer));
    for (const TDriveInfo &drive : ListDrives()) {
        auto *node = new QTreeWidgetItem(root, QStringList{QString::fromStdString(DriveCaption(drive))});
        node->setData(0, PathRole, QString::fromStdString(drive.Root));
        node->setData(0, DriveTypeRole, drive.Type);
        node->setData(0, DriveIdRole, QString::fromStdString(drive.Id));
        // The drive is not read here, so it shows an expander in any case; the first expansion
        // corrects it.
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (iconProvider_)
            node->setIcon(0, iconProvider_->icon(QFileIconProvider::Drive));
    }
    // This also reaches FileTreeViewExpanding, which leaves the root alone because it has no
    // parent.
    root->setExpanded(true);
}

// Reads one level of folders on the first expansion. A node that has children is not read again,
// so new or removed folders below it show up only after BuildFileTree.
void TMainFrm::FileTreeViewExpanding(QTreeWidgetItem *node) {
    if (!node || node->parent() == nullptr || node->childCount() > 0)
        return;
    const std::string folder = withSlash(nodePath(node));
    // Withdraws the forced expander: if the folder turns out empty or unreadable, the node no
    // longer offers to open.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so an entry that cannot be examined is skipped; an error in ec
        // would end the loop.
        std::error_code dirEc;
        if (!it->is_directory(dirEc))
            continue;
        const std::string name = it->path().filename().string();
        auto *child = new QTreeWidgetItem(node, QStringList{QString::fromStdString(name)});
        // Stored with a closing slash, as SelectTreeFolder and withSlash write paths: "/home/" and
        // "user" give "/home/user/".
        child->setData(0, PathRole, QString::fromStdString(folder + name + "/"));
        child->setData(0, DriveTypeRole, -1);
        if (iconProvider_)
            child->setIcon(0, iconProvider_->icon(QFileIconProvider::Folder));
        // Looks one level ahead, so the expander is right before the child itself is read.
        child->setChildIndicatorPolicy(hasSubFolder(folder + name) ? QTreeWidgetItem::ShowIndicator
                                                                   : QTreeWidgetItem::DontShowIndicator);
    }
    // The directory iterator gives the entries in no fixed order.
    node->sortChildren(0, Qt::AscendingOrder);
}

// True when the space of the drive can be read and its root is a folder. An id of a letter and a
// colon is put in capitals for the message, so "a:" is asked for as "A:"; "1:" is refused with a
// warning. Other ids appear in the message as they are.
bool TMainFrm::DiskCheck(const std::string &driveId, const std::string &root) {
    const bool letter = driveId.size() == 2 && driveId[1] == ':';
    const char upper = letter ? char(QChar::fromLatin1(driveId[0]).toUpper().toLatin1()) : 0;
    if (letter && (upper < 'A' || upper > 'Z')) {
        ExplorerDialogs.Warning("Not a valid Drive ID");
        return false;
    }
    uint64_t total = 0, free = 0;
    if (DriveSpace(root, total, free) && fs::is_directory(root))
        return true;
    if (ExplorerDialogs.Beep)
        ExplorerDialogs.Beep();
    if (ExplorerDialogs.Error)
        ExplorerDialogs.Error("Please insert disk " + (letter ? std::string(1, upper) + ":" : driveId));
    return false;
}

// A click on a removable or CD drive has to pass DiskCheck before the list goes there. Folders and
// the root have type -1 and pass without it.
void TMainFrm::FileTreeViewMouseDown(QTreeWidgetItem *node) {
    if (!node || explorerBusy_)
        return;
    // DiskCheck may show a message box; while it does, further clicks in the tree and refills of
    // the list are turned away.
    explorerBusy_ = true;
    QTreeWidgetItem *root = FileTreeView->topLevelItem(0);
    if (node == root && root->childCount() == 0) {
        BuildFileTree();
        node = FileTreeView->topLevelItem(0); // the old root went with the rebuild
    }
    ExplorerTreePath = nodePath(node);
    const int type = node->data(0, DriveTypeRole).toInt();
    const bool checked = (type != dtRemovable && type != dtCdRom) ||
                         DiskCheck(node->data(0, DriveIdRole).toString().toStdString(), ExplorerTreePath);
    // Has to be cleared before SetExplorerFolder, because FillFileList does nothing while the flag
    // is set.
    explorerBusy_ = false;
    if (checked)
        SetExplorerFolder(ExplorerTreePath);
}

// Fills the list only when the folder really changes. An empty, relative or missing path is
// ignored and the present folder stays.
void TMainFrm::SetExplorerFolder(const std::string &path) {
    // The list of drives is a marker and not a folder on disk, so it is handled before the path
    // tests.
    if (sameText(path, ExplorerDrives)) {
        if (!sameText(ExplorerFolder, ExplorerDrives)) {
            ExplorerFolder = ExplorerDrives;
            FillFileList();
        }
        return;
    }
    if (path.empty() || path.front() != '/' || !DirectoryExists(path))
        return;
    // Folders are compared as spelled: two folders may differ in case only.
    const std::string folder = withSlash(fs::path(path).lexically_normal().string());
    if (folder == ExplorerFolder)
        return;
    ExplorerFolder = folder;
    FillFileList();
}

// Loads ExplorerItems for the current folder and shows them. A call made while the flag is set is
// dropped and not repeated later, so callers clear the flag first.
void TMainFrm::FillFileList() {
    if (explorerBusy_ || !FileListView)
        return;
    explorerBusy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (sameText(ExplorerFolder, ExplorerDrives)) {
        // The columns are set before the rows because SetRows depends on their number. The first
        // shows the caption, the other four Sub[0] to Sub[3]; both branches have five.
        FileListView->SetColumns({{QStringLiteral("Name"), 180},
                                  {QStringLiteral("Type"), 120},
                                  {QStringLiteral("Total"), -120},
                                  {QStringLiteral("Free"), -120},
                                  {QStringLiteral("Property"), 80}});
        // Drives stay in the order the call returns them, and the sort column and direction are
        // left for the next folder.
        ExplorerItems = ListDriveItems(ListDrives());
    } else {
        FileListView->SetColumns({{QStringLiteral("Name"), 180},
                                  {QStringLiteral("Size"), -80},
                                  {QStringLiteral("Type"), 100},
                                  {QStringLiteral("Date"), 130},
                                  {QStringLiteral("Property"), 80}});
        ExplorerItems = ListFolderItems(ExplorerFolder, ExplorerMask, !isDriveRoot(ExplorerFolder));
        // As a click on the name column after the reversed flag was set: ascending by name when
        // the name column was the sort column.
        if (ExplorerSortColumn == 0) {
            ExplorerSortReversed = false;
        } else {
            // After a sort by column 1, a refill gives column 0 with the flag true; the refill
            // after that finds column 0 and sets it to false.
            ExplorerSortColumn = 0;
            ExplorerSortReversed = true;
        }
        SortExplorerItems(ExplorerItems, ExplorerSortColumn, ExplorerSortReversed);
    }
    showExplorerItems();
    QApplication::restoreOverrideCursor();
    explorerBusy_ = false;
}

// Makes one icon per item in the same order, because SetRows pairs them by position. Without a
// provider an empty icon holds the place.
void TMainFrm::showExplorerItems() {
    std::vector<QIcon> icons;
    icons.reserve(ExplorerItems.size());
    for (const TExplorerItem &item : ExplorerItems) {
        if (!iconProvider_)
            icons.emplace_back();
        else if (item.Kind() == "drv")
            icons.push_back(iconProvider_->icon(QFileIconProvider::Drive));
        else if (item.Kind() == "dir")
            icons.push_back(iconProvider_->icon(QFileIconProvider::Folder));
        else
            icons.push_back(iconProvider_->icon(QFileInfo(QString::fromStdString(item.FullName()))));
    }
    FileListView->SetRows(ExplorerItems, icons);
    // The first item gets the focus, not the selection.
    if (!ExplorerItems.empty())
        FileListView->CurrentView()->selectionModel()->setCurrentIndex(FileListView->Model->index(0, 0),
                                                                       QItemSelectionModel::NoUpdate);
}

// A click on a new column sets the flag to true, the next click on the same column to false. The
// list of drives is not sorted.
void TMainFrm::FileListViewColumnClick(int column) {
    if (sameText(ExplorerFolder, ExplorerDrives) || explorerBusy_)
        return;
    if (column == ExplorerSortColumn) {
        ExplorerSortReversed = !ExplorerSortReversed;
    } else {
        ExplorerSortColumn = column;
        ExplorerSortReversed = true;
    }
    SortExplorerItems(ExplorerItems, ExplorerSortColumn, ExplorerSortReversed);
    // Shown at once, because a row number in the list is also the index into ExplorerItems: both
    // must always have the same order.
    showExplorerItems();
}

// Opens the tree along a path and marks the deepest folder it finds. The list is not changed, so
// callers move it themselves with SetExplorerFolder. A path that does not exist leaves the tree as
// it is.
void TMainFrm::SelectTreeFolder(const std::string &pathText) {
    if (pathText.empty() || !DirectoryExists(pathText))
        return;
    const std::string path = withSlash(fs::path(pathText).lexically_normal().string());
    QTreeWidgetItem *root = FileTreeView->topLevelItem(0);
    if (!root || root->childCount() == 0) {
        BuildFileTree();
        root = FileTreeView->topLevelItem(0);
    }
    // Folders opened for an earlier path are closed, so only the branch of this path stands open.
    FileTreeView->collapseAll();
    root->setExpanded(true);
    // The drive whose folder holds the path most closely, then the path's folders below it.
    QTreeWidgetItem *node = nullptr;
    size_t best = 0;
    // With drives "/" and "/media/usb/", the path "/media/usb/a/b/" matches both; the second wins
    // with 11 characters against 1 and leaves "a/b/" to follow.
    for (int i = 0; i < root->childCount(); ++i) {
        const std::string drivePath = nodePath(root->child(i));
        if (path.compare(0, drivePath.size(), drivePath) == 0 && drivePath.size() > best) {
            best = drivePath.size();
            node = root->child(i);
        }
    }
    if (!node)
        return;
    std::string rest = path.substr(best);
    while (node) {
        // Expanding comes before the search, because it makes FileTreeViewExpanding read the
        // children that are searched below.
        node->setExpanded(true);
        FileTreeView->setCurrentItem(node);
        if (rest.empty())
            break;
        // Takes one name per turn: "a/b/" gives "a" and leaves "b/", which gives "b" and leaves
        // nothing, so the next turn marks the node and stops.
        const size_t slash = rest.find('/');
        const std::string component = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        QTreeWidgetItem *next = nullptr;
        // The exact spelling is tried over all children first; with "Data" and "data" side by
        // side, the right one is taken.
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0).toStdString() == component)
                next = node->child(i);
        // Without an exact match, the first child that differs only in case is accepted.
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (sameText(node->child(i)->text(0).toStdString(), component))
                next = node->child(i);
        node = next;
    }
    ExplorerTreePath = path;
}

void TMainFrm::FileListViewDblClick(int row) {
    if (row < 0 || size_t(row) >= ExplorerItems.size())
        return;
    // A copy, because SetExplorerFolder refills ExplorerItems and a reference into it would be
    // left dangling.
    const TExplorerItem item = ExplorerItems[size_t(row)];
    if (item.IsParent()) {
        if (isDriveRoot(ExplorerFolder)) {
            SetExplorerFolder(ExplorerDrives);
        } else {
            // From "/home/user/" this gives "/home/"; the list goes there first, then the tree
            // follows.
            const std::string parent = parentFolder(ExplorerFolder);
            SetExplorerFolder(parent);
            SelectTreeFolder(parent);
        }
        return;
    }
    if (item.Kind() == "file") {
        OpenFileByType("Open", item.Caption, ExplorerFolder);
        return;
    }
    const std::string path = withSlash(item.FullName());
    if (item.Kind() == "drv") {
        // The item is matched to its drive by the root path, which supplies the type and id for
        // the check. A removable drive that fails it leaves the list where it is.
        for (const TDriveInfo &drive : ListDrives())
            if (drive.Root == path && drive.Type == dtRemovable && !DiskCheck(drive.Id, drive.Root))
                return;
    }
    SetExplorerFolder(path);
    SelectTreeFolder(path);
}

// Chooses by the extension in capitals, so "part.iso" and "PART.ISO" are treated alike. Programs
// go to the editor, drawings to the drawing loader, and pictures to the desktop if the verb is
// "Open"; other extensions do nothing.
void TMainFrm::OpenFileByType(const std::string &verb, const std::string &name, const std::string &folder) {
    const std::string full = withSlash(folder) + name;
    const QString ext = QString::fromStdString(ExtractFileExt(name)).toUpper();
    if (ext == ".ISO" || ext == ".LTD" || ext == ".NC") {
        // Only the program branch records the file as recent here, and the shown list is renewed
        // before the editor opens it.
        AddRecentFile(full);
        ShowRecentFiles();
        OpenInEditor(full, true);
    } else if (ext == ".DXF" || ext == ".VXA") {
        OpenVexaDrawing(full);
    } else if ((ext == ".JPG" || ext == ".BMP" || ext == ".PNG") && verb == "Open") {
        if (ExplorerDialogs.OpenImage)
            ExplorerDialogs.OpenImage(full);
    }
}

// Gives full names in the order of the list. The result can be empty although rows are selected,
// for example when only the parent entry is.
std::vector<std::string> TMainFrm::selectedExplorerNames() const {
    std::vector<std::string> names;
    for (const int row : FileListView->SelectedRows()) {
        if (size_t(row) >= ExplorerItems.size())
            continue;
        const TExplorerItem &item = ExplorerItems[size_t(row)];
        // The parent entry and the drives are never cut, copied or deleted.
        if (!item.IsParent() && item.Kind() != "drv")
            names.push_back(item.FullName());
    }
    return names;
}

// Nothing is moved yet. Full names are noted, so Paste can work after the list has gone to another
// folder.
void TMainFrm::actBtnFileCutExecute() {
    ExplorerClipboard = selectedExplorerNames();
    ExplorerClipMove = true;
    FileClipMode = 1;
    actBtnFilePaste->setEnabled(true);
}

// Differs from Cut in the move flag alone: Paste then leaves the originals in place.
void TMainFrm::actBtnFileCopyExecute() {
    ExplorerClipboard = selectedExplorerNames();
    ExplorerClipMove = false;
    FileClipMode = 1;
    actBtnFilePaste->setEnabled(true);
}

// Carries out the noted cut or copy in the current folder. The list of drives and a folder that
// has vanished are refused without a message, an empty clipboard with a warning.
void TMainFrm::actBtnFilePasteExecute() {
    if (sameText(ExplorerFolder, ExplorerDrives) || !DirectoryExists(ExplorerFolder))
        return;
    if (ExplorerClipboard.empty()) {
        ExplorerDialogs.Warning("No file(s) selected");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const std::string &entry : ExplorerClipboard) {
        std::string name = entry;
        // A folder's name may end with a slash, and the part after it would be empty:
        // "/home/docs/" has to give "docs" for the target.
        while (name.size() > 1 && name.back() == '/')
            name.pop_back();
        name = ExtractFileName(name);
        // Each entry is handled by itself and the result is not looked at, so a failure does not
        // keep the remaining entries from being tried.
        ShellFileOperation(ExplorerClipMove ? TShellOperation::Move : TShellOperation::Copy, entry,
                           ExplorerFolder + name, ExplorerDialogs, ExplorerTrashFolder);
    }
    QApplication::restoreOverrideCursor();
    const bool moved = ExplorerClipMove;
    FillFileList();
    // A paste uses the clipboard up; another one needs a new cut or copy.
    ExplorerClipboard.clear();
    FileClipMode = 0;
    actBtnFilePaste->setEnabled(false);
    // A moved folder has left its old place, which a tree node that was already read would still
    // show.
    if (moved) {
        BuildFileTree();
        SelectTreeFolder(ExplorerFolder);
    }
}

void TMainFrm::actBtnFileDelExecute() {
    if (sameText(ExplorerFolder, ExplorerDrives) || !DirectoryExists(ExplorerFolder))
        return;
    ExplorerClipboard = selectedExplorerNames();
    if (ExplorerClipboard.empty())
        return;
    // One item is asked about by name, several by their number: three give "these 3 items".
    const std::string question = ExplorerClipboard.size() == 1
                                     ? "Are you sure you want to move \"" +
                                           ExtractFileName(ExplorerClipboard.front()) + "\" to the trash?"
                                     : "Are you sure you want to move these " +
                                           std::to_string(ExplorerClipboard.size()) + " items to the trash?";
    // Without a Question handler nothing is deleted.
    if (ExplorerDialogs.Question && ExplorerDialogs.Question(question))
        for (const std::string &entry : ExplorerClipboard)
            ShellFileOperation(TShellOperation::Delete, entry, {}, ExplorerDialogs, ExplorerTrashFolder);
    FillFileList();
    ExplorerClipboard.clear();
    // Nodes already read would keep showing deleted folders, so the tree is built anew and opened
    // at the current folder again.
    BuildFileTree();
    SelectTreeFolder(ExplorerFolder);
}

// Takes the topmost selected row, as SelectedRows is ascending, and only opens the editor. The
// renaming itself follows in FileListViewEdited.
void TMainFrm::actBtnFileRenameExecute() {
    const std::vector<int> rows = FileListView->SelectedRows();
    if (rows.empty() || size_t(rows.front()) >= ExplorerItems.size())
        return;
    const TExplorerItem &item = ExplorerItems[size_t(rows.front())];
    // Sub[3] is the text of the Property column; an R alone, in either case, stops the rename
    // before the editor opens.
    if (QString::fromStdString(item.Sub[3]).toUpper() == QStringLiteral("R")) {
        ExplorerDialogs.Warning("It's ReadOnly");
        return;
    }
    if (item.IsParent() || item.Kind() == "drv")
        return;
    ExplorerRenameName = item.FullName();
    FileListView->EditRow(rows.front());
}

// The list also starts edits itself by key or by a click on a selected item, without passing
// actBtnFileRenameExecute, so the row and the kind of item are tested here again.
void TMainFrm::FileListViewEdited(int row, const std::string &text) {
    if (row < 0 || size_t(row) >= ExplorerItems.size())
        return;
    // A reference, unlike in FileListViewDblClick, because a successful rename is written back
    // into the item.
    TExplorerItem &item = ExplorerItems[size_t(row)];
    if (item.IsParent() || item.Kind() == "drv")
        return;
    const std::string oldName = item.FullName();
    const std::string folder = ExtractFilePath(oldName);
    bool renamed = false;
    if (!ValidTypedName(text)) {
        ExplorerDialogs.Warning("Invalid name!");
    } else if (!sameText(oldName, folder + text)) {
        // An existing target is refused before the file operation is started, and the item keeps
        // its name.
        if (NameExists(folder + text))
            ExplorerDialogs.Warning(ExistenceMessage(folder + text));
        else if (ShellFileOperation(TShellOperation::Rename, oldName, folder + text, ExplorerDialogs))
            renamed = true;
    }
    // A name that differs only in case renames nothing: the item keeps its name.
    if (renamed) {
        // The item is changed in place and the list is not refilled, so the renamed row stays
        // where it is instead of being sorted again.
        item.Sub[4] = folder + text;
        item.Caption = text;
    }
    ExplorerRenameName.clear();
    // Runs after a refusal or failure too: the delegate left the model alone, and this shows the
    // name that now holds, new or old.
    FileListView->SetCaption(row, QString::fromStdString(item.Caption));
    // Files do not appear in the tree, so only a renamed folder needs it rebuilt.
    if (renamed && sameText(item.Kind(), "DIR")) {
        BuildFileTree();
        SelectTreeFolder(ExplorerFolder);
    }
}

void TMainFrm::actBtnAddFolderExecute() {
    if (sameText(ExplorerFolder, ExplorerDrives) || !DirectoryExists(ExplorerFolder) ||
        !ExplorerDialogs.InputBox)
        return;
    std::string name;
    // A false return ends the routine without a message, whatever was typed.
    if (!ExplorerDialogs.InputBox("Create Folder", "Input New Folder:", name))
        return;
    if (!ValidTypedName(name)) {
        ExplorerDialogs.Warning("Invalid name!");
        return;
    }
    const std::string full = ExplorerFolder + name;
    if (NameExists(full)) {
        ExplorerDialogs.Warning(ExistenceMessage(full));
        ExplorerDialogs.Warning(full + " already exists");
        return;
    }
    std::error_code ec;
    // With an error code the call does not throw. It also returns false when the folder has come
    // into being since the test above.
    if (!fs::create_directory(full, ec)) {
        if (ExplorerDialogs.Error)
            ExplorerDialogs.Error("Cannot create the folder \"" + name + "\".");
        return;
    }
    FillFileList();
    // The parent node may have been read already and would not be read again, so the new folder
    // needs a new tree.
    BuildFileTree();
    SelectTreeFolder(ExplorerFolder);
}

void TMainFrm::actBtnFileRefreshExecute() {
    BuildFileTree();
    // Refresh returns to the list of drives. The folder is set directly, because SetExplorerFolder
    // would skip the refill when the drives are already shown.
    ExplorerFolder = ExplorerDrives;
    FillFileList();
}

void TMainFrm::actBtnFileViewExecute() {
    auto *button = FileExploreToolBar->findChild<QToolButton *>("FileViewButton");
    // The menu opens under the View button, 8 pixels in from its left edge, or at the mouse
    // pointer if the button is not found.
    const QPoint at = button ? button->mapToGlobal(QPoint(8, button->height())) : QCursor::pos();
    FileExploreViewPopMenu->popup(at);
}

void TMainFrm::actFExpViewMenuSelected(int tag) {
    // Tested first, because the tag is used as an array index below.
    if (tag < 0 || tag > 3)
        return;
    FileListView->SetViewStyle(tag);
    FileExploreViewItems[size_t(tag)]->setChecked(true);
}

// The states are set just before the menu opens. Rename is included because OnSelectionChanged
// does not touch it; Paste keeps the state that the last cut, copy or paste gave it.
void TMainFrm::FileExpOprPopupMenuPopup(const QPoint &globalPos) {
    const bool any = !FileListView->SelectedRows().empty();
    actBtnFileCut->setEnabled(any);
    actBtnFileCopy->setEnabled(any);
    actBtnFileRename->setEnabled(any);
    FileExpOprPopupMenu->popup(globalPos);
}
