/*
 * Drives the two table editors, TCornerSet and TClearnLenSet, without a window: a temp folder
 * holds the ini file, a scripted prompt gives the answers and records in Shown what was said. The
 * tests open the table, unlock it, edit cells, then save, change height or close, and compare the
 * cells and the file text with what is expected. Edits count only after Unlock, so the order Open,
 * Unlock, edit matters throughout. Write failures are produced by a TFullDisk object, which acts
 * for as long as it lives.
 */
#include "dialogs/ClearnLenSetUnit.h"
#include "dialogs/CornerSetUnit.h"
#include "dialogs/DialogPrompt.h"

#include "common/FullDisk.h"
#include "common/TempFolder.h"
#include "machine/LogUnit.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Given relative to the temp folder. The editors are handed no path and still find these files, so
// a test must write its file before it calls Open.
const char *const CornerFile = "System/Corner.ini";
const char *const ClearnLenFile = "System/ClearnLen.ini";

} // namespace

// The argument of Open picks the ini section, so Open(3) reads [3] and shows r1First=7. Unlock
// then goes to index 0 and reads [0], which is why the same cell turns from 7 to 4.
TEST(CornerSetTest, OpensOnTheRunPageHeightAndUnlocksOnTheFirst) {
    TTempFolder folder;
    folder.Write(CornerFile, "[0]\nr1First=4\n[3]\nr1First=7\nr6Other=12\n[25]\nr2Other=9\n");
    TScriptedPrompt prompt;
    TCornerSet set(prompt);
    set.Open(3);
    EXPECT_EQ(set.BoxIndex(), 3);
    EXPECT_EQ(set.Cell(1, 1), "7");
    EXPECT_EQ(set.Cell(6, 2), "12"); // out of range, kept as read
    EXPECT_EQ(set.Cell(2, 1), "0");  // missing key
    set.Add(1, 1);                   // locked: nothing changes
    EXPECT_EQ(set.Cell(1, 1), "7");
    EXPECT_FALSE(set.Unlock("wrong"));
    EXPECT_EQ(set.Cell(1, 1), "7");
    ASSERT_TRUE(set.Unlock("rovade")); // upper-cased before the check
    EXPECT_EQ(set.BoxIndex(), 0);
    EXPECT_EQ(CornerHeightTexts[size_t(set.BoxIndex())], std::string("0.19685 inch"));
    EXPECT_EQ(set.Cell(1, 1), "4");

    // Height 25 has a section but no entry in the height box: the index is -1, yet the cells still
    // come from [25].
    TCornerSet beyond(prompt);
    beyond.Open(25);
    EXPECT_EQ(beyond.BoxIndex(), -1);
    EXPECT_EQ(beyond.Cell(2, 2), "9");
}

// Steps stop at 0 and 10. In [0] the first cell is already at 10 and the second at 0, so neither
// Add nor Dec moves them, and a row or column outside the table is ignored.
TEST(CornerSetTest, StepsStayInRangeAndSaveInKeyOrder) {
    TTempFolder folder;
    folder.Write(CornerFile, "[0]\nr1First=10\nr1Other=0\n[2]\nr6Other=3\nr1First=2\n");
    TScriptedPrompt prompt;
    TCornerSet set(prompt);
    set.Open(0);
    ASSERT_TRUE(set.Unlock("ROVADE"));
    set.Add(1, 1);
    set.Dec(1, 2);
    set.Add(7, 1); // no such cell
    set.Add(1, 3);
    EXPECT_EQ(set.Cell(1, 1), "10");
    EXPECT_EQ(set.Cell(1, 2), "0");
    set.Dec(2, 1);
    EXPECT_EQ(set.Cell(2, 1), "0");
    // r6Other is missing from [0] and so starts at 0. This step to 1 is what sets Modified.
    set.Add(6, 2);
    EXPECT_TRUE(set.Modified());
    set.ChangeHeight(2);
    set.Add(3, 1);
    set.Save();
    EXPECT_FALSE(set.Modified());
    // The [2] section was written with r6Other ahead of r1First and without the other keys. Save
    // puts out the twelve keys in row order, with 0 for the absent ones and 1 for the r3First just
    // stepped.
    const std::string text = folder.Read(CornerFile);
    EXPECT_NE(
        text.find("[2]\r\nr1First=2\r\nr1Other=0\r\nr2First=0\r\nr2Other=0\r\nr3First=1\r\nr3Other=0\r\n"
                  "r4First=0\r\nr4Other=0\r\nr5First=0\r\nr5Other=0\r\nr6First=0\r\nr6Other=3"),
        std::string::npos)
        << text;
}

// Leaving a changed height asks first. No drops the edit and leaves the file byte for byte as it
// was; Yes writes it before the other height is loaded.
TEST(CornerSetTest, AnswersToTheQuestionsDecideWhatIsWritten) {
    TTempFolder folder;
    const std::string original = "[0]\r\nr1First=3\r\n[1]\r\nr1First=5\r\n";
    folder.Write(CornerFile, original);
    TScriptedPrompt prompt;
    TCornerSet set(prompt);
    set.Open(0);
    ASSERT_TRUE(set.Unlock("ROVADE"));
    set.Add(1, 1);
    prompt.Answers = {false};
    set.ChangeHeight(1);
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"要保存修改过的数据吗？"});
    EXPECT_EQ(folder.Read(CornerFile), original);
    EXPECT_EQ(set.Cell(1, 1), "5");
    EXPECT_FALSE(set.Modified());

    // Yes keeps the change under the height it was made for, not the one picked.
    set.Dec(1, 1);
    // The cell went from 5 to 4 under height 1. Height 0 must still show 3, since its own edit was
    // dropped by the earlier No, and going back to height 1 must show the saved 4.
    prompt.Answers = {true};
    set.ChangeHeight(0);
    EXPECT_EQ(set.Cell(1, 1), "3");
    set.ChangeHeight(1);
    EXPECT_EQ(set.Cell(1, 1), "4");

    set.Add(1, 2);
    prompt.Answers = {false};
    set.Close();
    EXPECT_EQ(prompt.Shown.back(), "Save data？");
    // Loads the section again after the No, so the 0 shows that the dropped edit reached neither
    // the file nor the cells.
    set.ChangeHeight(1);
    EXPECT_EQ(set.Cell(1, 2), "0");
    const size_t asked = prompt.Shown.size();
    set.Close(); // unchanged: no question
    EXPECT_EQ(prompt.Shown.size(), asked);
}

// One inch is 25400 micrometres, so the stored 254 shows as 0.01000 and 2540 as 0.10000. Row 1 is
// G31 and row n from 2 on is the key a(n-1), which puts a18Other at row 19, column 2.
TEST(ClearnLenSetTest, ShowsInchesAndStoresMicrometres) {
    TTempFolder folder;
    folder.Write(ClearnLenFile, "[Len]\nG31First=254\na18Other=2540\n");
    TScriptedPrompt prompt;
    TClearnLenSet set(prompt);
    set.Open();
    EXPECT_EQ(set.Cell(1, 1), "0.01000");
    EXPECT_EQ(set.Entry(), "0.01000");
    EXPECT_EQ(set.Cell(19, 2), "0.10000");
    EXPECT_EQ(set.Cell(4, 1), "0.00000");
    EXPECT_EQ(set.Cell(2, 2), "0.00000"); // missing key
    EXPECT_EQ(ClearnLenRowText(1), "G31");
    EXPECT_EQ(ClearnLenRowText(2), "0< a <= 10Degree");
    EXPECT_EQ(ClearnLenRowText(4), "20 < a <= 30Degree");
    EXPECT_EQ(ClearnLenRowText(18), "160 < a <= 170Degree");
    EXPECT_EQ(ClearnLenRowText(19), "170 < a < 180Degree");

    set.SetEntry("0.02");
    set.Edit(); // locked
    EXPECT_EQ(set.Cell(1, 1), "0.01000");
    EXPECT_FALSE(set.Unlock("ROVAD"));
    ASSERT_TRUE(set.Unlock("Rovade"));
    set.Select(1, 1);
    set.SetEntry("0.02");
    set.Edit();
    // Select copies the chosen cell into the entry, so text typed before a Select is lost.
    set.Select(3, 2);
    EXPECT_EQ(set.Entry(), "0.00000");
    // 0.5 inch would be 12700 micrometres. The value is held at 1000, which reads back as 1000 /
    // 25400 = 0.03937 and is saved as a2Other=1000.
    set.SetEntry("0.5");
    set.Edit();
    EXPECT_EQ(set.Cell(3, 2), "0.03937");
    set.Select(5, 1);
    // Text that is no number must leave a cell that still reads as zero.
    set.SetEntry("..");
    set.Edit();
    EXPECT_EQ(set.Cell(5, 1), "0.00000");
    set.Save();
    // 0.02 inch is stored as 0.02 * 25400 = 508.
    const std::string text = folder.Read(ClearnLenFile);
    EXPECT_NE(text.find("[Len]\r\nG31First=508\r\nG31Other=0\r\na1First=0\r\na1Other=0\r\na2First=0\r\n"
                        "a2Other=1000\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("a18Other=2540"), std::string::npos);
    EXPECT_NE(text.find("a3First=0"), std::string::npos); // damaged value written as shown
}

// Opening and closing without an edit must stay silent, even while the table is locked.
TEST(ClearnLenSetTest, CloseAsksOnlyAfterAnEdit) {
    TTempFolder folder;
    const std::string original = "[Len]\r\nG31First=100\r\n";
    folder.Write(ClearnLenFile, original);
    TScriptedPrompt prompt;
    TClearnLenSet set(prompt);
    set.Open();
    set.Close();
    EXPECT_TRUE(prompt.Shown.empty());
    ASSERT_TRUE(set.Unlock("ROVADE"));
    // Nothing is selected first: Open leaves the entry on row 1, column 1, so this goes to
    // G31First.
    set.SetEntry("0.03");
    set.Edit();
    prompt.Answers = {false};
    set.Close();
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Save data?"});
    EXPECT_EQ(folder.Read(ClearnLenFile), original);

    // No new text is typed. Edit applies what the entry holds after the No, and 0.03 inch must
    // arrive in the file as 762.
    set.Edit();
    prompt.Answers = {true};
    set.Close();
    EXPECT_NE(folder.Read(ClearnLenFile).find("G31First=762"), std::string::npos);
}

// A table that cannot be written is said with the program's one text for it, and nothing passes
// for saved: the height stays with its edits and Close keeps the dialog open until the table is
// written or the operator answers No.
TEST(CornerSetTest, ATableThatCannotBeWrittenIsSaidAndKeptWithItsEdits) {
    TTempFolder folder;
    const std::string original = "[0]\r\nr1First=3\r\n[1]\r\nr1First=5\r\n";
    folder.Write(CornerFile, original);
    // Built from the resolved path, because the message names the full file and that differs with
    // each temp folder.
    const std::string cannot = CannotWriteFileText(ResolvePath("System\\Corner.ini"));
    TScriptedPrompt prompt;
    TCornerSet set(prompt);
    set.Open(0);
    ASSERT_TRUE(set.Unlock("ROVADE"));
    set.Add(1, 1);
    {
        // Scoped so that the disk has room again at the closing brace, while the same editor keeps
        // its pending edit.
        TFullDisk full;
        set.Save();
        EXPECT_EQ(prompt.Shown, std::vector<std::string>{cannot});
        EXPECT_TRUE(set.Modified());
        prompt.Answers = {true};
        // Yes asks for a save that fails. Moving on would lose the edit, so the height stays at 0
        // and the cell at 4.
        set.ChangeHeight(1);
        EXPECT_EQ(prompt.Shown.back(), cannot);
        EXPECT_EQ(set.BoxIndex(), 0);
        EXPECT_EQ(set.Cell(1, 1), "4");
        prompt.Answers = {true};
        EXPECT_FALSE(set.Close());
        EXPECT_EQ(prompt.Shown.back(), cannot);
        EXPECT_TRUE(set.Modified());
        EXPECT_EQ(folder.Read(CornerFile), original);
    }
    // The edit outlived three failed writes and can now be saved, so this Close succeeds.
    prompt.Answers = {true};
    EXPECT_TRUE(set.Close());
    EXPECT_NE(folder.Read(CornerFile).find("[0]\r\nr1First=4\r\n"), std::string::npos);

    set.Add(1, 1);
    TFullDisk full;
    prompt.Answers = {false}; // No leaves without the edits, full disk or not
    EXPECT_TRUE(set.Close());
    EXPECT_FALSE(set.Modified());
}

TEST(ClearnLenSetTest, ATableThatCannotBeWrittenIsSaidAndKeptWithItsEdits) {
    TTempFolder folder;
    const std::string original = "[Len]\r\nG31First=100\r\n";
    folder.Write(ClearnLenFile, original);
    const std::string cannot = CannotWriteFileText(ResolvePath("System\\ClearnLen.ini"));
    TScriptedPrompt prompt;
    TClearnLenSet set(prompt);
    set.Open();
    ASSERT_TRUE(set.Unlock("ROVADE"));
    set.SetEntry("0.03");
    set.Edit();
    {
        // Same sequence as for the corner table, but with no height to change: a failed Save and a
        // failed Close both keep 0.03000 in the cell.
        TFullDisk full;
        set.Save();
        EXPECT_EQ(prompt.Shown, std::vector<std::string>{cannot});
        EXPECT_TRUE(set.Modified());
        prompt.Answers = {true};
        EXPECT_FALSE(set.Close());
        EXPECT_EQ(prompt.Shown.back(), cannot);
        EXPECT_EQ(set.Cell(1, 1), "0.03000");
        EXPECT_EQ(folder.Read(ClearnLenFile), original);
    }
    prompt.Answers = {true};
    EXPECT_TRUE(set.Close());
    EXPECT_NE(folder.Read(ClearnLenFile).find("G31First=762"), std::string::npos);
}

// A stop signal's close asks nothing: a table that can be written is kept as Save keeps it, one
// that cannot is dropped with a line in the event log naming the dialog, and the dialog closes.
TEST(CornerClearnLenStopTest, AStopKeepsTheEditsWithoutAskingOrDropsThemWithALogLine) {
    // Each case builds its editor inside the function, so the editor is gone before the log and
    // the file are examined.
    struct TCase {
        const char *file, *dialog, *kept;
        std::function<bool(TScriptedPrompt &)> editAndClose;
    } const cases[] = {
        {CornerFile, "Arc Corner Setting", "[0]\r\nr1First=4\r\n",
         [](TScriptedPrompt &prompt) {
             TCornerSet set(prompt);
             set.Open(0);
             set.Unlock("ROVADE");
             set.Add(1, 1);
             return set.Close();
         }},
        {ClearnLenFile, "Clear Setting", "G31First=762",
         [](TScriptedPrompt &prompt) {
             TClearnLenSet set(prompt);
             set.Open();
             set.Unlock("ROVADE");
             set.SetEntry("0.03");
             set.Edit();
             return set.Close();
         }},
    };
    for (const TCase &c : cases) {
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(c.dialog) + (full ? ", full disk" : ""));
            TTempFolder folder;
            // Holds the sections of both tables, so one text serves either case.
            const std::string original = "[0]\r\nr1First=3\r\n[Len]\r\nG31First=100\r\n";
            folder.Write(c.file, original);
            // The log outlives a round, and a line left from the full disk round before would
            // count as logged here.
            ClearEventLog();
            TScriptedPrompt prompt;
            prompt.Stop = true;
            // Filled only after the starting file is written, as that write needs a working disk,
            // and released before the results are read.
            std::optional<TFullDisk> disk;
            if (full)
                disk.emplace();
            EXPECT_TRUE(c.editAndClose(prompt));
            disk.reset();
            const std::string dropped =
                std::string("system : ") + c.dialog + ", edits not saved at the close";
            const std::vector<std::string> log = GetEventLog();
            const bool logged = std::any_of(
                log.begin(), log.end(), [&](const std::string &line) { return line.rfind(dropped, 0) == 0; });
            // The outcomes exclude each other: with room the edit is in the file and no line is
            // logged, on a full disk the line is there and the file is untouched.
            EXPECT_EQ(logged, full);
            EXPECT_EQ(folder.Read(c.file).find(c.kept) != std::string::npos, !full);
            if (full) {
                EXPECT_EQ(folder.Read(c.file), original);
            }
            // No question: only a failed write is said (to the event log, on the screen's prompt).
            for (const std::string &shown : prompt.Shown)
                EXPECT_EQ(shown.find("Save data"), std::string::npos);
        }
    }
}
