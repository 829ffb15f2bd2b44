// Moving to the freedesktop trash: the item and its record, names taken, folders, the record's
// text, and what is refused.
#include "platform/Trash.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Returns the record's text, not its path. The name is that of the item as stored in the trash, so
// a numbered item has a numbered record.
std::string InfoPath(const TTempFolder &folder, const std::string &name) {
    return folder.Read("Trash/info/" + name + ".trashinfo");
}

} // namespace

TEST(Trash, ItemGoesToFilesWithItsRecordAndSameNamesAreNumbered) {
    TTempFolder folder;
    const std::string trash = folder.File("Trash");
    folder.Write("Jobs/a b.iso", "M02\n");
    ASSERT_TRUE(MoveToTrash(folder.File("Jobs/a b.iso"), trash));
    EXPECT_FALSE(folder.Exists("Jobs/a b.iso"));
    EXPECT_EQ(folder.Read("Trash/files/a b.iso"), "M02\n");
    const std::string info = InfoPath(folder, "a b.iso");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The expected value comes from the encoder itself; the literal a%20b.iso below checks the
    // escaping independently.
    EXPECT_NE(info.find("Path=" + EncodeTrashPath(folder.File("Jobs/a b.iso")) + "\n"), std::string::npos);
    EXPECT_NE(info.find("a%20b.iso"), std::string::npos);
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);

    // A second item of the same name, and a folder with its contents.
    folder.Write("Jobs/a b.iso", "G92\n");
    folder.Write("Jobs/Sub/x.nc", "x");
    ASSERT_TRUE(MoveToTrash(folder.File("Jobs/a b.iso"), trash));
    // The trailing slash must not lose the name: the folder still lands as files/Sub.
    ASSERT_TRUE(MoveToTrash(folder.File("Jobs/Sub/"), trash));
    // The number goes before the extension and starts at 2, and the first item keeps its plain
    // name.
    EXPECT_EQ(folder.Read("Trash/files/a b.2.iso"), "G92\n");
    EXPECT_FALSE(InfoPath(folder, "a b.2.iso").empty());
    EXPECT_EQ(folder.Read("Trash/files/Sub/x.nc"), "x");
    EXPECT_EQ(EntryNames(folder.File("Jobs")), std::vector<std::string>{});
}

TEST(Trash, RefusedItemsStayAndLeaveNoRecord) {
    TTempFolder folder;
    const std::string trash = folder.File("Trash");
    folder.Write("Trash/files/keep", "k");
    EXPECT_FALSE(MoveToTrash(folder.File("missing.iso"), trash));
    EXPECT_FALSE(MoveToTrash("relative.iso", trash));
    EXPECT_FALSE(MoveToTrash("/", trash));
    EXPECT_FALSE(MoveToTrash(folder.Path(), trash)); // the folder that holds the trash
    // The explicit length 3 keeps the zero byte; without it the string would end at "a".
    EXPECT_FALSE(MoveToTrash(folder.File(std::string("a\0b", 3)), trash));
    EXPECT_TRUE(folder.Exists("Trash/files/keep"));
    EXPECT_EQ(EntryNames(folder.File("Trash/info")), std::vector<std::string>{});
}

TEST(Trash, RecordTextAndTheDefaultFolder) {
    // Slashes stay, while the space, the percent sign and the lone byte E4 are escaped.
    EXPECT_EQ(EncodeTrashPath("/a/b c/%x\xe4.iso"), "/a/b%20c/%25x%E4.iso");
    const std::string text = TrashInfoText("/x/y.iso", 0);
    EXPECT_EQ(text.rfind("[Trash Info]\nPath=/x/y.iso\nDeletionDate=", 0), 0u);
    // Only the length is compared, so the time zone of the date does not matter.
    EXPECT_EQ(text.size(),
              std::string("[Trash Info]\nPath=/x/y.iso\nDeletionDate=1970-01-01T00:00:00\n").size());

    const char *oldData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer; oldData then only tells unset from empty.
    const std::string saved = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(DefaultTrashFolder(), "/data/home/Trash");
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    const char *home = std::getenv("HOME");
    // With neither variable absolute, the result is an empty string.
    EXPECT_EQ(DefaultTrashFolder(), home && home[0] == '/' ? std::string(home) + "/.local/share/Trash" : "");
    if (oldData)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
