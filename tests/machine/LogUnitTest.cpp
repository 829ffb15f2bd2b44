/*
 * Checks the event log from end to end: lines held in memory, the log file under System, the dated
 * archives and the index that names them. The log is shared by the whole process, so the fixture
 * empties it around each test and gives each its own temporary folder. A test typically writes
 * lines, runs a power-on, a shut-down or an archive call on that folder, then compares memory with
 * the files read back from disk. Expected counts include the lines which power-on and shut-down
 * add themselves.
 */
#include "machine/LogUnit.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Log and global data outlive a test, so lines or a cut file name left by an earlier one
        // would shift the counts and indexes checked here.
        ClearEventLog();
        globaldata::ClearAll();
    }
    void TearDown() override { ClearEventLog(); }

    std::vector<std::string> FileLines(const std::string &relative) {
        std::vector<std::string> lines;
        LoadTextLines(folder.File(relative), lines);
        return lines;
    }
    // Full path of the archive for the current day, the numbers padded with zeros: 1 March 2026
    // gives System/20260301.log.
    std::string TodayArchive() {
        TDateParts d = DecodeDateTime(Now());
        return folder.File(Format("System/%.4d%.2d%.2d.log", d.Year, d.Month, d.Day));
    }
    void FillLog(size_t n) {
        for (size_t i = 0; i < n; ++i)
            WriteLogRaw("line");
    }
    // The test framework builds a new fixture for each test, so no archive or index carries over
    // from one test to the next.
    TTempFolder folder;
};

std::string Repeat(const std::string &text, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += text;
    return s;
}

// A backward search from position 0 can match only at the very start. It serves for lines that end
// in a changing stamp after the bracket.
bool StartsWith(const std::string &s, const std::string &prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

TEST_F(LogTest, PowerOnLoadsAppendsAndSaves) {
    folder.Write("System/jq.log", "old 1\r\nold 2\r\n");
    WriteLogRaw("dropped: the file replaces the list");
    LogPowerOn(folder.Path());
    auto lines = GetEventLog();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "old 1");
    EXPECT_TRUE(StartsWith(lines[2], "system : PowerOn  [")) << lines[2];
    EXPECT_EQ(FileLines("System/jq.log"), lines);
}

TEST_F(LogTest, LinesReachTheFileAsTheyAreWrittenByAppending) {
    // The last line has no line break, as after an interrupted write; the power-on line must not
    // be glued to it.
    folder.Write("System/jq.log", "old 1\r\nold 2 cut short");
    LogPowerOn(folder.Path());
    // Taken after the start, so that only the two writes below are judged. A file replaced by a
    // new one would normally show another inode number.
    struct stat before {};
    ASSERT_EQ(::stat(folder.File("System/jq.log").c_str(), &before), 0);
    WriteLog("wdm : Get Integer Error  state =1");
    WriteLogRaw("axis test line");
    // In the file at once, without a shut-down: a crash or a power cut keeps them.
    const std::vector<std::string> lines = FileLines("System/jq.log");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "old 2 cut short"); // the next line starts on its own
    EXPECT_TRUE(StartsWith(lines[2], "system : PowerOn  ["));
    // WriteLog adds a bracketed stamp to its text, while WriteLogRaw, checked next, leaves the
    // line exactly as given.
    EXPECT_TRUE(StartsWith(lines[3], "wdm : Get Integer Error  state =1 ["));
    EXPECT_EQ(lines[4], "axis test line");
    struct stat after {};
    ASSERT_EQ(::stat(folder.File("System/jq.log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // appended, not the whole file written again
    FlushEventLog();
}

TEST_F(LogTest, StartArchivesALogThatGrewWithoutShutDowns) {
    struct Case {
        const char *name;
        std::string log;
        // 0 means that no archive is expected.
        size_t archivedLines;
    } cases[] = {
        {"more than 2000 lines", Repeat("line\r\n", 2001), 2001},
        {"beyond the size bound", std::string(1100000, 'x') + "\r\n", 1},
        {"2000 lines stay", Repeat("line\r\n", 2000), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearEventLog();
        // Cases share one folder and one day, so an archive left by the case before would be added
        // to and its line count would be wrong.
        std::filesystem::remove_all(folder.File("System"));
        folder.Write("System/jq.log", c.log);
        LogPowerOn(folder.Path());
        const std::vector<std::string> log = FileLines("System/jq.log");
        if (c.archivedLines == 0) {
            EXPECT_FALSE(FileExists(TodayArchive()));
            // The 2000 old lines plus PowerOn. The limit is judged before that line is added,
            // otherwise 2001 would have caused an archive.
            EXPECT_EQ(log.size(), 2001u);
            continue;
        }
        // FileLines puts the folder in front itself, so it is first cut off the full path.
        EXPECT_EQ(FileLines(TodayArchive().substr(folder.Path().size())).size(), c.archivedLines);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(StartsWith(log[0], "system : PowerOn  ["));
        EXPECT_EQ(GetEventLog(), log);
        EXPECT_EQ(FileLines("System/jq_log.dat"), std::vector<std::string>{TodayArchive()});
    }
}

TEST_F(LogTest, MemoryKeepsTheLastLinesAndTheFileKeepsAll) {
    LogPowerOn(folder.Path());
    for (int i = 0; i < 10005; ++i)
        WriteLogRaw("line " + std::to_string(i));
    const std::vector<std::string> memory = GetEventLog();
    ASSERT_EQ(memory.size(), 10000u);
    EXPECT_EQ(memory.front(), "line 5");
    EXPECT_EQ(memory.back(), "line 10004");
    EXPECT_EQ(FileLines("System/jq.log").size(), 10006u);
}

TEST_F(LogTest, ShutDownArchivesOnlyAboveTwoThousandLines) {
    // 1997 lines + 3 shut-down lines = 2000: no archive.
    FillLog(1997);
    LogShutDown(folder.Path());
    EXPECT_FALSE(FileExists(TodayArchive()));
    EXPECT_EQ(FileLines("System/jq.log").size(), 2000u);

    // 1998 + 3 = 2001: archived whole, and the log file starts empty.
    ClearEventLog();
    FillLog(1998);
    LogShutDown(folder.Path());
    auto archived = FileLines(TodayArchive().substr(folder.Path().size()));
    ASSERT_EQ(archived.size(), 2001u);
    // The filler takes indexes 0 to 1997, so the three shut-down lines follow at 1998 to 2000, the
    // last one blank.
    EXPECT_EQ(archived[1998], "system : Run = 0 (hour) Cut = 0 (hour) Spark = 0 (hour)");
    EXPECT_TRUE(StartsWith(archived[1999], "system : ShutDown ["));
    EXPECT_EQ(archived[2000], "");
    EXPECT_TRUE(FileLines("System/jq.log").empty());
    EXPECT_TRUE(GetEventLog().empty());
    EXPECT_EQ(FileLines("System/jq_log.dat"), std::vector<std::string>{TodayArchive()});

    // A second archive on the same day is added to the first, and listed once.
    FillLog(1998);
    LogShutDown(folder.Path());
    // 2001 lines from each shut-down. The first archive emptied the memory, so no clearing is
    // needed in between.
    EXPECT_EQ(FileLines(TodayArchive().substr(folder.Path().size())).size(), 4002u);
    EXPECT_EQ(FileLines("System/jq_log.dat").size(), 1u);
}

TEST_F(LogTest, EleventhArchiveDeletesTheOldestArchiveOnly) {
    std::vector<std::string> names;
    for (int day = 1; day <= 10; ++day) {
        std::string name = folder.File(Format("System/202601%.2d.log", day));
        folder.Write(name.substr(folder.Path().size()), "x\r\n");
        AddLogArchive(folder.Path(), name);
        names.push_back(name);
    }
    EXPECT_EQ(FileLines("System/jq_log.dat"), names);
    std::string eleventh = folder.File("System/20260111.log");
    // The index holds ten names. The eleventh pushes out the first, and that archive's file is
    // deleted with its entry; the new name needs no file on disk to be listed.
    AddLogArchive(folder.Path(), eleventh);
    auto index = FileLines("System/jq_log.dat");
    ASSERT_EQ(index.size(), 10u);
    EXPECT_EQ(index.front(), names[1]);
    EXPECT_EQ(index.back(), eleventh);
    EXPECT_FALSE(folder.Exists("System/20260101.log"));
    EXPECT_TRUE(folder.Exists("System/20260102.log"));
}

TEST_F(LogTest, IndexNeverDeletesFilesThatAreNoArchives) {
    folder.Write("JQVidu.ini", "[System]\r\n");
    // The settings file stands in the oldest place, followed by nine archive names, so the next
    // addition pushes out exactly this entry.
    std::vector<std::string> index = {folder.File("JQVidu.ini")};
    for (int i = 0; i < 9; ++i)
        index.push_back(folder.File(Format("System/202602%.2d.log", i + 1)));
    folder.Write("System/jq_log.dat", "");
    SaveTextLines(folder.File("System/jq_log.dat"), index, true);
    AddLogArchive(folder.Path(), folder.File("System/20260301.log"));
    EXPECT_TRUE(folder.Exists("JQVidu.ini"));
    // Ten names plus one, cut back to ten: the entry goes although its file stays.
    EXPECT_EQ(FileLines("System/jq_log.dat").size(), 10u);
}

TEST_F(LogTest, CutAndZeroLines) {
    SetCutFile("D:\\a.iso");
    LogCut(true, 0, 0, 0);
    LogCut(false, 12, 10, 0);
    LogCut(false, 0, 0, -1);
    LogZero(3, 5000, 12345);
    LogZero(0, 1000, -2500);
    LogZero(2, 7000, 1);
    LogZero(5, 1, 1);
    auto lines = GetEventLog();
    // The start gives 2 lines, the normal end 5, the power failure 1 and the three valid axes 1
    // each, together 11. Axis number 5 writes nothing.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_TRUE(StartsWith(lines[0], "cut : Start ["));
    EXPECT_EQ(lines[1], "cut : Filename D:\\a.iso");
    EXPECT_EQ(lines[2], "cut : Cut time : 12 (min)");
    EXPECT_EQ(lines[3], "cut : Spark time : 10 (min)");
    EXPECT_EQ(lines[4], "cut : File length : 0.0 (mm)");
    EXPECT_TRUE(StartsWith(lines[5], "cut : End ["));
    EXPECT_EQ(lines[6], "cut : Filename D:\\a.iso");
    EXPECT_TRUE(StartsWith(lines[7], "cut : Power failed ["));
    // Positions are divided by 1000 and shown with four decimals in a field of nine characters:
    // 12345 becomes 12.3450.
    EXPECT_TRUE(StartsWith(lines[8], "zero : Axis V   12.3450 ")) << lines[8];
    EXPECT_TRUE(StartsWith(lines[9], "zero : Axis X    1.0000 ->   -2.5000 ")) << lines[9];
    EXPECT_TRUE(StartsWith(lines[10], "zero : Axis U    7.0000 ")) << lines[10];
}

TEST_F(LogTest, WriteLogFromSeveralThreadsKeepsEveryLine) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i)
                WriteLog("wdm : Get Integer Error  state =1");
        });
    for (auto &t : threads)
        t.join();
    auto lines = GetEventLog();
    // 3 threads with 2000 lines each stay below the 10000 lines kept in memory, so a smaller count
    // means a lost line. The texts are alike, so the order of the threads does not matter.
    ASSERT_EQ(lines.size(), 6000u);
    EXPECT_TRUE(StartsWith(lines[0], "wdm : Get Integer Error  state =1 ["));
}
