// The data backup on temporary folders standing for volumes: the volume list from a mount table,
// the destination rule, what the tree leaves out, and the window's copy and messages.
#include "dialogs/CopyFolderForm.h"
#include "dialogs/CopyFolderUnit.h"

#include "dialogs/DialogPrompt.h"
#include "mainwindow/frame/ElideLabel.h"

#include "common/TempFolder.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> mountPoints(const std::vector<TVolume> &volumes) {
    std::vector<std::string> points;
    for (const TVolume &v : volumes)
        points.push_back(v.MountPoint);
    return points;
}

// Octal escapes stand for characters that would break the fields: \040 is a space and \134 a
// backslash. In \9999 the digits are not octal, so the text stays. Lines with too few fields or a
// mount point that is not absolute are dropped, which leaves four of the six. Tabs, repeated
// blanks, a CR before the line feed and a missing final line feed make no difference.
TEST(MountTable, LinesAndTheirEscapes) {
    const auto mounts = ParseMounts("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                    "/dev/sdb1 /media/USB\\040DISK vfat rw,nosuid,ro 0 0\n"
                                    "short line\n"
                                    "x relative ext4 rw 0 0\n"
                                    "\tserver:/share  /mnt/a\\134b  nfs4  rw  0 0\r\n"
                                    "/dev/x /bad\\9999 ext4 rw");
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].MountPoint, "/");
    EXPECT_FALSE(mounts[0].ReadOnly);
    EXPECT_EQ(mounts[1].MountPoint, "/media/USB DISK");
    EXPECT_EQ(mounts[1].FsType, "vfat");
    // "ro" counts as an option of its own wherever it stands in the list, here at the end.
    EXPECT_TRUE(mounts[1].ReadOnly);
    EXPECT_EQ(mounts[2].Device, "server:/share");
    EXPECT_EQ(mounts[2].MountPoint, "/mnt/a\\b");
    EXPECT_EQ(mounts[3].MountPoint, "/bad\\9999"); // not an escape: kept as it is
}

// Ordinary folders play the volumes, since the code under test learns of mounts from the table
// text alone. The program folder lies on v1 and v2 is the one valid target; the other lines are
// there to be rejected.
class BackupTest : public ::testing::Test {
protected:
    BackupTest() {
        for (const char *volume : {"v1", "v2", "ro", "tmp", "gone"})
            fs::create_directories(root.File(volume));
        // Its line stays in the table, which gives a mount point that does not exist.
        fs::remove(root.File("gone"));
        root.Write("afile", "");
        root.Write("v1/prog/app/a.txt", "first");
        root.Write("v1/prog/app/System/jq.log", "log");
        root.Write("v1/prog/app/Temp/Sub/deep.iso", "deep");
        table = "/dev/sda1 " + path("v1") +
                " ext4 rw,relatime 0 0\n"
                "proc /proc proc rw 0 0\n"
                "/dev/sdb1 " +
                path("v2") +
                " vfat ro 0 0\n"
                "/dev/sdb1 " +
                path("v2") +
                " vfat rw 0 0\n" // remounted writable
                "/dev/sdc1 " +
                path("ro") +
                " ext4 ro 0 0\n"
                "tmpfs " +
                path("tmp") +
                " tmpfs rw 0 0\n"
                "/dev/sdd1 " +
                path("gone") +
                " ext4 rw 0 0\n"
                "/dev/sde1 " +
                path("afile") + " ext4 rw 0 0\n";
    }
    std::string path(const std::string &relative) const { return root.File(relative); }
    std::string program() const { return path("v1/prog/app/"); }
    // Parsed anew on each call, so lines a test appends to `table` take effect at the next use.
    std::vector<TMountEntry> mounts() const { return ParseMounts(table); }
    // The window over the table with the program folder, its volume list at `row`.
    std::unique_ptr<TCopyFolderWin> window(int row) {
        // The window asks for the mounts through this function whenever it lists volumes, which is
        // how a Refresh sees a changed table.
        auto win = std::make_unique<TCopyFolderWin>(prompt, [this] { return mounts(); });
        win->SetSourceFolder(program());
        win->DriveList->setCurrentRow(row);
        return win;
    }

    TTempFolder root;
    std::string table;
    TScriptedPrompt prompt;
};

TEST_F(BackupTest, VolumesAreWritableRealFileSystemsOnFolders) {
    const auto volumes = ListBackupVolumes(mounts());
    // The later of two lines for the same mount point wins, so v2 is listed once and as writable.
    // Left out are proc and tmpfs, the read-only volume, the missing folder and the mount point
    // that is a plain file.
    EXPECT_EQ(mountPoints(volumes), (std::vector<std::string>{path("v1"), path("v2")}));
    for (const TVolume &v : volumes)
        EXPECT_GT(v.FreeBytes, 0u) << v.MountPoint;
}

// A megabyte here is 2^20 bytes, but a gigabyte is 1000 of them: 1536 gives 1.5 and 2000000 gives
// 2000.0. The unit changes at exactly 1000, so 999 is still shown in MB.
TEST(VolumeEntry, FreeSpaceInGigabytesFrom1000Megabytes) {
    const struct {
        uint64_t megabytes;
        const char *text;
    } cases[] = {{1536, " /media/usb    Free ：  1.5 (GB)"}, {512, " /media/usb    Free ：512.0 (MB)"},
                 {999, " /media/usb    Free ：999.0 (MB)"},  {1000, " /media/usb    Free ：  1.0 (GB)"},
                 {0, " /media/usb    Free ：  0.0 (MB)"},    {2000000, " /media/usb    Free ：2000.0 (GB)"}};
    for (const auto &c : cases)
        EXPECT_EQ(VolumeEntryText({"/media/usb", c.megabytes << 20}), c.text) << c.megabytes;
}

TEST_F(BackupTest, DestinationIsTheSamePathOnTheOtherVolume) {
    // The path below the source's own mount point is kept: v1/prog/app/ less v1 is prog/app/, put
    // under v2. A slash at the end of the volume makes no difference.
    EXPECT_EQ(BackupDestination(program(), path("v2"), mounts()), path("v2/prog/app/"));
    EXPECT_EQ(BackupDestination(program(), path("v2") + "/", mounts()), path("v2/prog/app/"));
    // The program's own volume, one inside the program folder and one whose destination would
    // hold the program folder are refused.
    table += "/dev/sdf1 " + path("v1/prog/app/drives/E") + " ext4 rw 0 0\n";
    fs::create_directories(path("v1/prog/app/drives/E"));
    EXPECT_EQ(BackupDestination(program(), path("v1"), mounts()), "");
    EXPECT_EQ(BackupDestination(program(), path("v1/prog/app/drives/E"), mounts()), "");
    // The source v2/x/app/app is now on the volume v2/x/app, so its path there is just "app". On
    // v2/x that gives v2/x/app, the very folder that holds the source, and the copy would land
    // around its own origin.
    table += "/dev/sdg1 " + path("v2/x/app") + " ext4 rw 0 0\n";
    fs::create_directories(path("v2/x/app/app"));
    EXPECT_EQ(BackupDestination(path("v2/x/app/app"), path("v2/x"), mounts()), "");
    EXPECT_EQ(BackupDestination(program(), "", mounts()), "");
}

TEST_F(BackupTest, TreeLeavesOutHiddenReadOnlyAndLinkedEntries) {
    root.Write("outside/secret.txt", "outside");
    root.Write("v1/prog/app/locked.txt", "locked");
    ::chmod(path("v1/prog/app/locked.txt").c_str(), 0444);
    root.Write("v1/prog/app/.hidden", "h");
    // A hidden folder counts as one skipped entry and is not entered, so the file inside adds
    // nothing to the count.
    root.Write("v1/prog/app/.git/config", "g");
    fs::create_directory_symlink(path("outside"), path("v1/prog/app/Temp/linked"));
    fs::create_symlink(path("v1/prog/app/a.txt"), path("v1/prog/app/alias.txt"));
    ::mkfifo(path("v1/prog/app/pipe").c_str(), 0666);
    const TFolderTree tree = GatherFolderTree(program());
    EXPECT_EQ(tree.Source, program());
    // Paths are relative to the source, and a folder comes before those inside it, so the copy can
    // create them in list order.
    EXPECT_EQ(tree.Folders, (std::vector<std::string>{"System", "Temp", "Temp/Sub"}));
    EXPECT_EQ(tree.Files, (std::vector<std::string>{"a.txt", "System/jq.log", "Temp/Sub/deep.iso"}));
    EXPECT_EQ(tree.Skipped, 6); // locked, two hidden, two links, the pipe

    // A source that cannot be read gives an empty tree with one skipped entry, not an exception.
    EXPECT_EQ(GatherFolderTree(path("gone")).Skipped, 1);
}

// Row 0 is v1, where the program itself lives. The destination is then empty, so the label shows
// its prefix alone and the click ends in a message before anything is copied.
TEST_F(BackupTest, OwnVolumeCopiesNothing) {
    auto win = window(0);
    EXPECT_EQ(win->PathLabel->text().toStdString(), "Bacup path：");
    win->BackupClick();
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Select new destination."});
    EXPECT_EQ(EntryNames(path("v2")), std::vector<std::string>{});
    EXPECT_NE(win->result(), QDialog::Accepted);
}

TEST_F(BackupTest, DeepPathsDoNotWidenTheWindow) {
    auto win = window(1);
    const int width = win->minimumSizeHint().width();
    // A label with an ordinary size hint would ask for room for over 300 characters and push the
    // window wider. The minimum width must stay the same, while text() still returns the full path
    // and not the shortened one.
    const QString deep = QString(20, '/') + QString(300, 'd') + QStringLiteral("/prog/app/Temp/Sub/deep.iso");
    win->PathLabel->setText(deep);
    win->FileLabel->setText(deep);
    EXPECT_EQ(win->minimumSizeHint().width(), width);
    EXPECT_EQ(win->FileLabel->text(), deep);
}

TEST_F(BackupTest, BackupCopiesTheTreeAndASecondRunOverwritesTheFirst) {
    root.Write("v1/prog/app/locked.txt", "locked");
    ::chmod(path("v1/prog/app/locked.txt").c_str(), 0444);
    fs::create_directories(path("outside"));
    root.Write("outside/secret.txt", "outside");
    fs::create_directory_symlink(path("outside"), path("v1/prog/app/linked"));
    ::chmod(path("v1/prog/app/Temp/Sub/deep.iso").c_str(), 0750);
    // The second entry is the modification time. Its nanoseconds are not zero, so a copy that kept
    // whole seconds alone would fail below.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ::utimensat(AT_FDCWD, path("v1/prog/app/Temp/Sub/deep.iso").c_str(), old, 0);
    auto win = window(1);
    EXPECT_EQ(win->PathLabel->text().toStdString(), "Bacup path：" + path("v2/prog/app/"));
    win->BackupClick();
    // The two are locked.txt and the link to the outside folder. Skipped entries are reported but
    // do not make the backup fail.
    EXPECT_EQ(prompt.Shown,
              std::vector<std::string>{"Backup successful！\n2 files were not copied (read-only, "
                                       "hidden or special)."});
    EXPECT_EQ(win->result(), QDialog::Accepted);
    EXPECT_EQ(root.Read("v2/prog/app/Temp/Sub/deep.iso"), "deep");
    EXPECT_EQ(EntryNames(path("v2/prog/app")), (std::vector<std::string>{"System", "Temp", "a.txt"}));
    // The bar counts copied files, not folders or skipped entries: a.txt, jq.log and deep.iso.
    EXPECT_EQ(win->ProgressBar1->value(), 3);
    // A restored program still runs and keeps its version (its file's time).
    struct stat from {
    }, to{};
    ASSERT_EQ(::stat(path("v1/prog/app/Temp/Sub/deep.iso").c_str(), &from), 0);
    ASSERT_EQ(::stat(path("v2/prog/app/Temp/Sub/deep.iso").c_str(), &to), 0);
    EXPECT_EQ(to.st_mode & 0777, 0750u);
    EXPECT_EQ(to.st_mtim.tv_sec, from.st_mtim.tv_sec);
    EXPECT_EQ(to.st_mtim.tv_nsec, from.st_mtim.tv_nsec);

    root.Write("v1/prog/app/a.txt", "second");
    // With both skipped entries gone, the second message has no line about files left out.
    fs::remove(path("v1/prog/app/locked.txt"));
    fs::remove(path("v1/prog/app/linked"));
    prompt.Shown.clear();
    // This run finds the first run's files in place and must replace them, as the changed a.txt
    // shows.
    window(1)->BackupClick();
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Backup successful！"});
    EXPECT_EQ(root.Read("v2/prog/app/a.txt"), "second");
    EXPECT_EQ(EntryNames(path("v2/prog/app")), (std::vector<std::string>{"System", "Temp", "a.txt"}));
}

TEST_F(BackupTest, AFailedCopyIsAnErrorAndTheWindowStays) {
    // A folder that is not empty sits where the file jq.log has to go, so that one file cannot be
    // put in place.
    fs::create_directories(path("v2/prog/app/System/jq.log/in-the-way"));
    auto win = window(1);
    win->BackupClick();
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Backup error！"});
    EXPECT_NE(win->result(), QDialog::Accepted);
    // The buttons have to work again after a failure, because the same window is used for the next
    // try below.
    EXPECT_TRUE(win->BackupBtn->isEnabled());
    EXPECT_TRUE(win->CloseBtn->isEnabled());
    EXPECT_EQ(root.Read("v2/prog/app/a.txt"), "first"); // what was copied stays
    // A link planted in the destination is replaced, never written through.
    fs::remove_all(path("v2/prog/app/System"));
    // The link in v2 points at this file. If the copy opened the existing name for writing, the
    // text here would become "first"; replacing the name leaves it as "victim".
    root.Write("victim.txt", "victim");
    fs::remove(path("v2/prog/app/a.txt"));
    fs::create_symlink(path("victim.txt"), path("v2/prog/app/a.txt"));
    prompt.Shown.clear();
    win->BackupClick();
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Backup successful！"});
    EXPECT_EQ(root.Read("victim.txt"), "victim");
    EXPECT_FALSE(fs::is_symlink(path("v2/prog/app/a.txt")));

    // A link on the way to the destination (the volume's "prog" to a folder elsewhere) is not
    // followed: nothing is made there.
    fs::remove_all(path("v2/prog"));
    fs::create_directories(path("elsewhere"));
    fs::create_directory_symlink(path("elsewhere"), path("v2/prog"));
    prompt.Shown.clear();
    win->BackupClick();
    // The click refuses such a destination with the same message as for the program's own volume.
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Select new destination."});
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
    // The copy keeps this rule by itself too, so a caller that skips the window's destination
    // check still gets false and nothing is created behind the link.
    EXPECT_FALSE(CopyFolderTree(GatherFolderTree(program()), path("v2/prog/app/"), nullptr));
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
}

TEST_F(BackupTest, RefreshListsAgainAndSelectsTheFirst) {
    auto win = window(1);
    EXPECT_EQ(win->DriveList->count(), 2);
    // A later writable line for the same mount point overrides the read-only one, which brings the
    // volume into the list as a third entry.
    table += "/dev/sdh1 " + path("ro") + " ext4 rw 0 0\n";
    QTest::mouseClick(win->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(win->DriveList->count(), 3);
    // Row 1 was selected before. The list is rebuilt, and the selection goes to the first row
    // instead of staying.
    EXPECT_EQ(win->DriveList->currentRow(), 0);
    // rfind with position 0 tests for a beginning: the free space after it depends on the disk the
    // test runs on, so it is not compared.
    EXPECT_EQ(win->DriveList->item(2)->text().toStdString().rfind(" " + path("ro") + "    Free ：", 0), 0u);
}

} // namespace
