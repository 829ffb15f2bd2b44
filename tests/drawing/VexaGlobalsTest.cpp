/*
 * Checks where the options file is looked for, which mode bits the snap list items stand for, and
 * what the neutral dialog service answers when nobody is there to ask.
 */
#include "drawing/VexaGlobals.h"

#include <gtest/gtest.h>

#include "common/TempFolder.h"
#include "drawing/DrawDialogs.h"
#include "geometry/CPUnit.h"

TEST(VexaGlobals, OptionFileLiesUnderTheProgramFolderWhateverItsCase) {
    TTempFolder folder;
    // VexaAppPath is shared by the whole program, so it is put back at the end.
    const std::string saved = VexaAppPath;
    VexaAppPath.clear();
    // Without a file the default spelling is returned; once one exists, its own spelling is.
    EXPECT_EQ(OptionFileName(), folder.File("system/Option.ini"));
    folder.Write("System/OPTION.INI", "[Trace_Last]\n");
    EXPECT_EQ(OptionFileName(), folder.File("System/OPTION.INI"));
    // A folder given with Windows separators.
    TTempFolder other;
    other.Write("sub/SYSTEM/option.ini", "");
    VexaAppPath = other.Path() + "Sub\\";
    EXPECT_EQ(OptionFileName(), other.File("sub/SYSTEM/option.ini"));
    VexaAppPath = saved;
}

TEST(VexaGlobals, SnapListItemsGiveTheirModeBits) {
    // "All" is the sum 1 + 2 + 4 + 8 + 16 = 31. Case matters here: "all" gives 0, like an unknown
    // item.
    const struct {
        const char *Item;
        uint8_t Mode;
    } cases[] = {{"Intersection", 1}, {"Endpoint", 4}, {"Circle", 8}, {"Midpoint", 2},
                 {"Isolated", 16},    {"All", 31},     {"all", 0},    {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(SnapModeOfItem(c.Item), c.Mode) << c.Item;
    EXPECT_EQ(SnapModeOfItem("All"), cpAll);
}

TEST(DrawDialogs, NeutralServiceAnswersAsAClosedBox) {
    TDrawDialogs &d = NeutralDrawDialogs();
    d.ShowWarning("OPT file not found，please make trance again!");
    EXPECT_FALSE(d.AskYesNo("Graphic coordinates is bigger, need to move it to coordinate near zero?",
                            TDrawDialogs::TIcon::Information));
    EXPECT_EQ(d.InputBox("Cut in setting", "Cut in length(mm)", "1"), "1");
    EXPECT_FALSE(d.SetCursorPos(10, 20));
}
