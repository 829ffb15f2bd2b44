// The drive list: drive letters from the settings and from the "drives" folder, volumes, sizes.
#include "platform/Drives.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

TEST(Drives, LettersComeFromTheSettingsAndTheDrivesFolderThenTheVolumes) {
    TTempFolder folder;
    folder.Write("drives/d/x.iso", "");
    folder.Write("Elsewhere/y.iso", "");
    folder.Write("drives/Long/z.iso", ""); // no letter: not a drive
    folder.Write("JQVidu.ini", "[Drives]\nE=" + folder.File("Elsewhere") + "\nF=Missing\n");
    const std::vector<TDriveInfo> drives = ListDrives();
    ASSERT_GE(drives.size(), 4u);
    EXPECT_EQ(drives[0].Id, "D:");
    EXPECT_EQ(drives[0].Root, folder.File("drives/d/"));
    EXPECT_EQ(drives[0].Type, dtFixed);
    EXPECT_EQ(drives[1].Id, "E:");
    EXPECT_EQ(drives[1].Root, folder.File("Elsewhere/"));
    EXPECT_EQ(drives[1].Name, "Elsewhere");
    EXPECT_EQ(drives[2].Id, "F:");
    EXPECT_EQ(drives[2].Type, dtNotExist);
    // The volumes follow, the root among them.
    bool root = false;
    for (size_t i = 3; i < drives.size(); ++i) {
        EXPECT_NE(drives[i].Id.size() == 2 && drives[i].Id[1] == ':', true) << drives[i].Id;
        root = root || drives[i].Root == "/";
    }
    EXPECT_TRUE(root);

    uint64_t total = 0, free = 0;
    EXPECT_TRUE(DriveSpace(folder.Path(), total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_FALSE(DriveSpace(folder.File("Missing/"), total, free));
    EXPECT_EQ(total, 0u);
}
