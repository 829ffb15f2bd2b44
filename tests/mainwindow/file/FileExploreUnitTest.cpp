// The explorer's rules without a window: texts of the list, the mask, the listing of a folder,
// the ordering, the typed-name rule and the file operations.
#include "mainwindow/file/FileExploreUnit.h"

#include "common/TempFolder.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace {

// Builds one list row by hand so the ordering can be tested without a disk. A row made with only a
// caption and a kind gets the one-blank size that ListFolderItems also gives its folders, and an
// empty date, so Item("Sub", "dir") sorts like a listed folder.
TExplorerItem Item(const std::string &caption, const std::string &kind, const std::string &size = " ",
                   const std::string &date = "") {
    TExplorerItem item;
    item.Caption = caption;
    // The order in Sub is fixed: size, type, date, attributes, full path, kind. A sort column n
    // above 0 reads Sub[n - 1], so column 1 compares sizes and column 3 compares dates.
    item.Sub = {size, "t", date, "", "/f/" + caption, kind};
    return item;
}

std::vector<std::string> Captions(const std::vector<TExplorerItem> &items) {
    std::vector<std::string> out;
    for (const TExplorerItem &item : items)
        out.push_back(item.Caption);
    return out;
}

// Stands in for the message boxes: each question and error is kept in order and nothing waits for
// a user. The lists are not emptied between operations, so later checks count from the start of
// the test. Both lambdas hold this, so a copy of the struct would still write into the original.
struct TRecordedDialogs {
    TExplorerDialogs dialogs;
    std::vector<std::string> questions, errors;
    // Read when the question is asked, not when the lambda is made, so a test can switch between
    // yes and no halfway through.
    bool answer = true;
    TRecordedDialogs() {
        dialogs.Question = [this](const std::string &text) {
            questions.push_back(text);
            return answer;
        };
        dialogs.Error = [this](const std::string &text) { errors.push_back(text); };
    }
};

} // namespace

TEST(FileExploreUnit, SizeDriveAndDateTexts) {
    // File sizes are cut down to whole kilobytes, except that a file with anything in it shows at
    // least 1 KB. So 2047 / 1024 gives 1, 1023 is lifted from 0 to 1, and only an empty file shows
    // 0.
    const struct {
        uint64_t bytes;
        const char *text;
    } sizes[] = {{0, "0 KB"}, {1, "1 KB"}, {1023, "1 KB"}, {1024, "1 KB"}, {2047, "1 KB"}, {2048, "2 KB"}};
    for (const auto &c : sizes)
        EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
    // Drive sizes count 1024-byte units and divide those by 1000, dropping the rest: 511 units
    // give 0 and 1000 units give 1. Rounding to the nearest would have turned 511 into 1.
    EXPECT_EQ(DriveSizeText(0), "0 Mb");
    EXPECT_EQ(DriveSizeText(511 * 1024), "0 Mb");
    EXPECT_EQ(DriveSizeText(1000 * 1024), "1 Mb");
    // 123456789 units and 600 bytes become 123456.789 and are cut to 123,456. The factor is made
    // 64 bits wide before the multiplication, because the product does not fit a 32-bit int.
    EXPECT_EQ(DriveSizeText(uint64_t(123456789) * 1024 + 600), "123,456 Mb");
    EXPECT_EQ(DriveSizeText(uint64_t(1234567) * 1000 * 1024), "1,234,567 Mb");
    EXPECT_EQ(DriveTypeText(2), "Removable Disk");
    EXPECT_EQ(DriveTypeText(9), "Unknown");

    TTempFolder folder;
    // A missing file and a folder both give an empty text instead of an error, so a caller can put
    // the result straight into the date column.
    EXPECT_EQ(GetFileDateText(folder.File("missing.iso")), "");
    EXPECT_EQ(GetFileDateText(folder.Path()), "");
    folder.Write("a.iso", "M02\n");
    const std::string first = GetFileDateText(folder.File("a.iso"));
    EXPECT_EQ(first.size(), 19u);
    // The file's time is moved back rather than waiting for the clock. Three hours is far more
    // than the one-second step of the text and more than a daylight saving change, so the two
    // texts cannot come out equal.
    std::filesystem::last_write_time(
        folder.File("a.iso"), std::filesystem::last_write_time(folder.File("a.iso")) - std::chrono::hours(3));
    EXPECT_NE(GetFileDateText(folder.File("a.iso")), first);
}

TEST(FileExploreUnit, MaskPatternsMatchWithoutRegardToCase) {
    // The mask falls apart into " *.ISO", "", "*.NC " and " " at the semicolons. Blanks around a
    // pattern are trimmed and parts with nothing left are dropped, so no empty pattern reaches the
    // matcher.
    EXPECT_EQ(SplitFileMask(" *.ISO;;*.NC ; "), (std::vector<std::string>{"*.ISO", "*.NC"}));
    // A star may stand for nothing, while a question mark needs exactly one character, so "*"
    // takes the empty name and "?" does not. In "a?c*" against "ABCDE" the question mark takes B
    // and the star takes DE. The pattern with four stars has no b to find; a matcher that tries
    // every split of the stars would do much work before saying no.
    const struct {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*.ISO", "a.iso", true}, {"*.ISO", "A.ISO", true}, {"*.ISO", "a.iso.bak", false},
        {"*.NC", "b.nc", true},   {"*.NC", "nc", false},    {"a?c*", "ABCDE", true},
        {"*", "", true},          {"?", "", false},         {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
        {"*.OPT", "x.opt", true}};
    for (const auto &c : cases)
        EXPECT_EQ(MaskMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileExploreUnit, FolderListsFoldersThenFilesOfEachPatternAndDriveItems) {
    TTempFolder folder;
    for (const char *name : {"A.ISO", "b.nc", "c.txt", "D.VXA", "x.opt", ".h.iso"})
        folder.Write(name, "x");
    // Writing this file also makes the folder Sub. in.iso fits the mask but must stay out of the
    // list, because only the folder's own entries are read.
    folder.Write("Sub/in.iso", "");
    // Each pattern makes its own pass over the files and nothing removes duplicates, so .h.iso and
    // A.ISO appear under "*.ISO" and again under "*.IS?". c.txt fits none of the patterns. The
    // last argument asks for the parent entry.
    std::vector<TExplorerItem> items = ListFolderItems(folder.Path(), "*.ISO;*.VXA;*.NC;*.OPT;*.IS?", true);
    // ".." and the folder first, then by pattern; A.ISO matches two patterns.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].Caption, ".. Parent");
    EXPECT_EQ(items[0].Sub[1], " ");
    EXPECT_EQ(items[1].Caption, "Sub");
    EXPECT_EQ(items[1].Sub[0], " ");
    EXPECT_EQ(items[1].Kind(), "dir");
    EXPECT_EQ(items[1].FullName(), folder.File("Sub"));
    std::vector<std::string> files = Captions(items);
    // Drops the parent and Sub so that only files are compared. The size check above stops the
    // test first if there are fewer than two rows, which would make this range invalid.
    files.erase(files.begin(), files.begin() + 2);
    std::sort(files.begin(), files.begin() + 2); // the first pattern's two, in directory order
    EXPECT_EQ(files,
              (std::vector<std::string>{".h.iso", "A.ISO", "D.VXA", "b.nc", "x.opt", ".h.iso", "A.ISO"}));
    for (const TExplorerItem &item : items) {
        if (item.Caption == ".h.iso") {
            EXPECT_EQ(item.Sub[3], "H");
        }
        if (item.Caption == "A.ISO") {
            // One byte was written, so the size is lifted to 1 KB, and 19 characters is the length
            // of a full date and time.
            EXPECT_TRUE(item.Kind() == "file" && item.Sub[0] == "1 KB" && item.Sub[2].size() == 19);
            EXPECT_EQ(item.Sub[1], "ISO program");
        }
        if (item.Caption == "b.nc") {
            EXPECT_EQ(item.Sub[1], "NC program");
        }
        if (item.Caption == "D.VXA") {
            EXPECT_EQ(item.Sub[1], "Drawing");
        }
    }
    EXPECT_EQ(ListFolderItems(folder.Path(), "*.ISO", false).front().Caption, "Sub");

    TDriveInfo drive{"D:", "Jobs", folder.Path(), dtFixed};
    TDriveInfo gone{"F:", "F", folder.File("gone/"), dtNotExist};
    // A drive whose root is not there still gets its row, with "Not exist" and a size of zero,
    // instead of being left out or stopping the list.
    const std::vector<TExplorerItem> drives = ListDriveItems({drive, gone});
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].Caption, " (D:)  Jobs");
    EXPECT_EQ(drives[0].Sub[0], "Fixed Disk");
    // The size comes from the real disk under the temporary folder and differs between machines,
    // so the test can only ask that it is not zero.
    EXPECT_NE(drives[0].Sub[1], "0 Mb");
    EXPECT_EQ(drives[0].Sub[4], folder.Path());
    EXPECT_EQ(drives[0].Kind(), "drv");
    EXPECT_EQ(drives[1].Sub[0], "Not exist");
    EXPECT_EQ(drives[1].Sub[1], "0 Mb");
}

TEST(FileExploreUnit, SortingKeepsTheParentFirstFoldersBeforeFilesAndIsStable) {
    std::vector<TExplorerItem> items = {Item("b.nc", "file", "2 KB", "2026-01-02 00:00:00"),
                                        Item("Sub", "dir"),
                                        Item("A.ISO", "file", "1 KB", "2026-01-03 00:00:00"),
                                        Item(ExplorerParentCaption, "dir"),
                                        Item("a.iso", "file", "0 KB", "2026-01-01 00:00:00"),
                                        Item("c.nc", "file", "1 KB", "2026-01-01 00:00:00")};
    // Names compare without regard to case, so A.ISO and a.iso are equal here and keep the order
    // they had in the list.
    SortExplorerItems(items, 0, false);
    EXPECT_EQ(Captions(items),
              (std::vector<std::string>{".. Parent", "Sub", "A.ISO", "a.iso", "b.nc", "c.nc"}));
    // Reversing turns the comparison round, not the finished list: Sub goes to the end, but the
    // equal pair A.ISO and a.iso is not swapped, and the parent stays on top.
    SortExplorerItems(items, 0, true);
    EXPECT_EQ(Captions(items),
              (std::vector<std::string>{".. Parent", "c.nc", "b.nc", "A.ISO", "a.iso", "Sub"}));
    // Every sort starts from the result of the one before. c.nc and A.ISO are both 1 KB, and c.nc
    // comes first because the reversed name sort left it first, so moving these calls changes the
    // expected lists.
    SortExplorerItems(items, 1, false);
    EXPECT_EQ(Captions(items),
              (std::vector<std::string>{".. Parent", "Sub", "a.iso", "c.nc", "A.ISO", "b.nc"}));
    SortExplorerItems(items, 3, true);
    EXPECT_EQ(Captions(items),
              (std::vector<std::string>{".. Parent", "A.ISO", "b.nc", "a.iso", "c.nc", "Sub"}));

    // A strict weak ordering on shuffled lists, whatever the column and direction.
    std::mt19937 random(7);
    for (int column = 0; column < 6; ++column)
        for (const bool reversed : {false, true}) {
            std::shuffle(items.begin(), items.end(), random);
            for (const TExplorerItem &a : items) {
                // No item may come before itself, and no two items may each come before the other.
                // The standard sort algorithms have undefined behaviour with a comparison that
                // breaks this, and turning a result round with a plain "not" would break it for
                // equal items.
                EXPECT_FALSE(ExplorerItemLess(a, a, column, reversed));
                for (const TExplorerItem &b : items)
                    EXPECT_FALSE(ExplorerItemLess(a, b, column, reversed) &&
                                 ExplorerItemLess(b, a, column, reversed));
            }
            SortExplorerItems(items, column, reversed);
            EXPECT_EQ(items.front().Caption, ".. Parent");
            EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [&](const auto &a, const auto &b) {
                return ExplorerItemLess(a, b, column, reversed);
            }));
        }
}

TEST(FileExploreUnit, TypedNamesAndTheExistenceMessage) {
    // Dots are refused only when they are the whole name, as "." or "..", so "..a" and "a." pass.
    for (const char *good : {"a", "A.ISO", "a b", "..a", "a."})
        EXPECT_TRUE(ValidTypedName(good)) << good;
    // The backslash is refused as well as the slash. The last name has a zero byte inside, so it
    // is built with its length of 3; made from the bare literal it would end after "a" and be a
    // good name.
    for (const std::string &bad :
         std::vector<std::string>{"", ".", "..", "../a", "a/b", "a\\b", std::string("a\0b", 3)})
        EXPECT_FALSE(ValidTypedName(bad)) << bad;
    EXPECT_EQ(ExistenceMessage("/x/Jobs/A.ISO"), "ERROR - \"A.ISO\" already exists !");
    // A slash at the end is taken off before the last part is picked, otherwise a folder's name
    // would come out empty.
    EXPECT_EQ(ExistenceMessage("/x/Jobs/Sub/"), "ERROR - \"Sub\" already exists !");
    TTempFolder folder;
    folder.Write("A.ISO", "");
    EXPECT_TRUE(NameExists(folder.File("a.iso")));
    EXPECT_TRUE(NameExists(folder.File("A.ISO")));
    EXPECT_FALSE(NameExists(folder.File("b.iso")));
}

TEST(FileExploreUnit, CopyMoveAndRenameAskBeforeReplacingAndNeverPutAFolderIntoItself) {
    TTempFolder folder;
    folder.Write("One/a.iso", "new");
    folder.Write("One/Sub/s.nc", "s");
    folder.Write("Two/A.ISO", "old");
    TRecordedDialogs d;

    // Replacing an existing file (spelled in another case) asks; no keeps it.
    d.answer = false;
    EXPECT_FALSE(ShellFileOperation(TShellOperation::Copy, folder.File("One/a.iso"), folder.File("Two/a.iso"),
                                    d.dialogs));
    // The question shows the name as it is spelled on disk, A.ISO, not the a.iso that was asked
    // for.
    EXPECT_EQ(d.questions, std::vector<std::string>{"\"A.ISO\" already exists. Replace it?"});
    EXPECT_EQ(folder.Read("Two/A.ISO"), "old");
    d.answer = true;
    EXPECT_TRUE(ShellFileOperation(TShellOperation::Copy, folder.File("One/a.iso"), folder.File("Two/a.iso"),
                                   d.dialogs));
    EXPECT_EQ(folder.Read("Two/A.ISO"), "new");
    // The new content went into the entry already there. Writing to the requested spelling would
    // have left a.iso and A.ISO side by side on a file system that tells case apart.
    EXPECT_EQ(EntryNames(folder.File("Two")), std::vector<std::string>{"A.ISO"});

    // Onto itself: a copy gets its own name, a move does nothing.
    EXPECT_TRUE(ShellFileOperation(TShellOperation::Copy, folder.File("One/a.iso"), folder.File("One/a.iso"),
                                   d.dialogs));
    EXPECT_TRUE(ShellFileOperation(TShellOperation::Copy, folder.File("One/a.iso"), folder.File("One/a.iso"),
                                   d.dialogs));
    EXPECT_TRUE(
        ShellFileOperation(TShellOperation::Move, folder.File("One/Sub"), folder.File("One/Sub"), d.dialogs));
    // The first copy takes "a - Copy.iso"; the second finds that name in use and moves on to
    // "(2)". Names come in byte order, so capitals precede small letters and the blank before
    // "(2)" precedes the dot.
    EXPECT_EQ(EntryNames(folder.File("One")),
              (std::vector<std::string>{"Sub", "a - Copy (2).iso", "a - Copy.iso", "a.iso"}));

    // A folder into itself or below itself is refused.
    EXPECT_FALSE(
        ShellFileOperation(TShellOperation::Copy, folder.File("One"), folder.File("One/Sub/One"), d.dialogs));
    // The source ends in a slash this time and must still be recognised as the folder that holds
    // the target.
    EXPECT_FALSE(ShellFileOperation(TShellOperation::Move, folder.File("One/"), folder.File("One/Sub/One"),
                                    d.dialogs));
    EXPECT_EQ(d.errors.size(), 2u);
    EXPECT_FALSE(folder.Exists("One/Sub/One"));

    // A folder moved, renamed; a missing source is told.
    EXPECT_TRUE(
        ShellFileOperation(TShellOperation::Move, folder.File("One/Sub"), folder.File("Two/Sub"), d.dialogs));
    EXPECT_EQ(folder.Read("Two/Sub/s.nc"), "s");
    EXPECT_FALSE(folder.Exists("One/Sub"));
    EXPECT_TRUE(ShellFileOperation(TShellOperation::Rename, folder.File("Two/Sub"), folder.File("Two/New"),
                                   d.dialogs));
    EXPECT_TRUE(folder.Exists("Two/New/s.nc"));
    EXPECT_FALSE(
        ShellFileOperation(TShellOperation::Copy, folder.File("None"), folder.File("Two/None"), d.dialogs));
    EXPECT_EQ(d.errors.size(), 3u);

    // Delete goes to the trash folder given.
    EXPECT_TRUE(ShellFileOperation(TShellOperation::Delete, folder.File("Two/New/"), {}, d.dialogs,
                                   folder.File("Trash")));
    EXPECT_TRUE(folder.Exists("Trash/files/New/s.nc"));
    EXPECT_TRUE(folder.Exists("Trash/info/New.trashinfo"));
    EXPECT_FALSE(folder.Exists("Two/New"));
}
