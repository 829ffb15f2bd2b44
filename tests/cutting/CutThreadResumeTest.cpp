// Stopping a cut and going on: the operator's exit with its resume file, the replay without motion
// up to the stored point in a new thread, the return move after a jog, and a changed file.
#include "cutting/CutThread.h"

#include "machine/DeviceLink.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include "CutThreadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Two cavities, an E change, a T code and a taper move; step codes 1-1000 the first line, 1001-1500
// the jump between the M03 pair, 1501-2500 the first line of the second cavity, 2501-5500 the taper
// move (the guide 3 mm over), 5501-8500 the last line (the guide back upright).
std::string program() {
    const auto e = ElementLine;
    return e(0, 0, 0, 0, 0, 0, 1) + e(7, 0, 0, 0, 7, 0, 2) + e(1000, 0, 0, 0, 10, 100, 3) +
           e(203, 0, 0, 0, 5, 0, 4) + e(1000, 500, 0, 0, 10, 100, 5) + e(203, 0, 0, 0, 5, 0, 6) +
           e(2000, 500, 0, 0, 10, 100, 7) + e(87, 0, 0, 0, 6, 0, 8) + e(2500, 1000, 3000, -2000, 11, 100, 9) +
           e(3000, 1000, 0, 0, 10, 100, 10) + e(202, 0, 0, 0, 5, 0, 11);
}
constexpr int64_t ProgramSteps = 8500;

// The keys of the resume file that the stored point must reproduce.
std::vector<std::string> storedPoint(const std::string &file) {
    const TIniFile ini(file);
    std::vector<std::string> values;
    for (const char *section :
         {"ExitData", "ExitCoor", "StartCoor", "WireBreak", "Epar", "TFun", "MFun", "Jump"})
        for (const std::string &line : ini.ReadSectionValues(section))
            if (line.rfind("RunTime=", 0) != 0 && line.rfind("CutTime=", 0) != 0 &&
                line.rfind("CutLen=", 0) != 0)
                values.push_back(std::string(section) + ":" + line);
    return values;
}

class CutThreadResumeTest : public CutThreadFixture {
protected:
    // Starts the program and stops it as the operator does once `steps` step codes ran; answers the
    // index of that pause.
    int StopAfter(int64_t steps) {
        WriteElements(program());
        card->OnStep = [this, steps](int64_t sent) {
            if (sent == steps)
                thread->PauseRequest = true;
        };
        StartNew();
        for (size_t from = 0;;) {
            const int at = events.WaitFor({evPause, evCutEnd}, from);
            if (at < 0 || events.Events()[at].Code != evPause)
                return -1;
            if (events.Events()[at].Steps >= steps) {
                card->OnStep = nullptr;
                return at;
            }
            thread->StartCut();
            from = size_t(at) + 1;
        }
    }
    // The operator's exit; answers the index of the end event.
    int Exit(size_t from) {
        thread->CutExit();
        return events.WaitFor({evCutStopped}, from);
    }
    // A new thread resuming the stored cut; answers the index of its first stop or end.
    int Resume(size_t from) {
        thread = std::make_unique<TCutThread>(&events);
        thread->ResumeExitState(false, TAxisCoor{});
        return events.WaitFor({evPause, evCutEnd, evFileChanged}, from);
    }
    std::string CutFile() const { return folder.File("ExitCut/part.CUT"); }
};

TEST_F(CutThreadResumeTest, ExitAnywhereThenResumeEndsWhereTheUninterruptedCutEnds) {
    for (bool taperCorrection : {false, true}) {
        SCOPED_TRACE(taperCorrection);
        auto setTaper = [taperCorrection] {
            SetTaperMode(taperCorrection);
            SetTaperPar(TTaperPar{5000, 5000, 45000, 60000, 0, 14});
        };
        TearDown();
        SetUp();
        setTaper();
        WriteElements(program());
        StartNew();
        ASSERT_EQ(FinalCode(RunToEnd()), evCutEnd);
        const TAxisCoor uninterrupted = card->Position();
        if (!taperCorrection) {
            ASSERT_EQ(uninterrupted, Offset(3000, 1000));
            ASSERT_EQ(card->SentCodes.load(), ProgramSteps);
        } else {
            ASSERT_GT(card->SentCodes.load(), ProgramSteps) << "correction codes were sent";
        }
        const int64_t total = card->SentCodes.load();

        struct Case {
            int64_t steps;
            int holeNum;
        } cases[] = {
            {1, -1},    // the first step
            {600, -1},  // mid-motion
            {1000, -1}, // exactly at the end of a motion, before the first M03
            {1200, -1}, // during the jump between the two M03
            {2000, 0},  // inside the second cavity
            {2800, 0},  // during the taper move
            {5500, 0},  // at its end
            {ProgramSteps, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.steps);
            TearDown();
            SetUp();
            setTaper();
            const int paused = StopAfter(c.steps);
            ASSERT_GE(paused, 0);
            ASSERT_EQ(card->SentCodes.load(), c.steps);
            const TEparRecord eparAtStop = MachineEparPort()->GetCurrent();
            const int ended = Exit(size_t(paused) + 1);
            ASSERT_GE(ended, 0);
            EXPECT_EQ(events.Events()[ended].Value, skCut);
            ASSERT_TRUE(folder.Exists("ExitCut/part.CUT")) << "an exit keeps the resume file";
            EXPECT_EQ(folder.Read("ExitCut/part.DAT").size(), 1281u);
            EXPECT_EQ(TIniFile(CutFile()).ReadInteger("ExitData", "HoleNum", 99), c.holeNum);
            const std::vector<std::string> saved = storedPoint(CutFile());

            MachineEparPort()->SetParam(1, 77); // the generator set changed meanwhile
            MachineEparPort()->SetParam(7, 3);
            const int64_t sentBefore = card->SentCodes.load();
            const int stopped = Resume(size_t(ended) + 1);
            ASSERT_GE(stopped, 0);
            ASSERT_EQ(events.Events()[stopped].Code, evPause);
            EXPECT_EQ(card->SentCodes.load(), sentBefore) << "no step code while seeking";
            EXPECT_EQ(MachineEparPort()->GetCurrent(), eparAtStop);
            ASSERT_TRUE(thread->SaveExitState());
            EXPECT_EQ(storedPoint(CutFile()), saved) << "the stored point is reproduced";

            thread->StartCut();
            ASSERT_EQ(FinalCode(RunToEnd(size_t(stopped) + 1)), evCutEnd);
            EXPECT_EQ(card->Position(), uninterrupted);
            EXPECT_EQ(card->SentCodes.load(), total);
            EXPECT_FALSE(folder.Exists("ExitCut/part.CUT"));
            EXPECT_FALSE(folder.Exists("ExitCut/part.DAT"));
        }
    }
}

TEST_F(CutThreadResumeTest, ResumeFileKeepsItsSectionsAndKeysInOrder) {
    const int paused = StopAfter(2000);
    ASSERT_GE(paused, 0);
    thread->SetStopZ(12345); // the operator moved the head meanwhile
    ASSERT_GE(Exit(size_t(paused) + 1), 0);
    const std::string text = folder.Read("ExitCut/part.CUT");
    std::vector<std::string> names;
    const std::regex name(R"(^\[?([A-Za-z0-9]+)[\]=])", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    const std::vector<std::string> expected = {
        "ExitData", "Lines",    "Step",      "HoleNum",     "HoleX",     "HoleY",     "HoleU",   "HoleV",
        "IsoX",     "IsoY",     "IsoU",      "IsoV",        "CutType",   "Block",     "RunTime", "CutTime",
        "CutLen",   "ExitCoor", "X",         "Y",           "U",         "V",         "Z",       "StartCoor",
        "X",        "Y",        "U",         "V",           "Z",         "WireBreak", "RefX",    "RefY",
        "RefU",     "RefV",     "RefZ",      "StartX",      "StartY",    "StartU",    "StartV",  "StartZ",
        "Line",     "Epar",     "Num",       "Ws",          "IM",        "On",        "PR",      "GOn",
        "GR",       "Sf",       "TFun",      "T801",        "T845",      "T867",      "T823",    "T894",
        "MFun",     "M845",     "ShortData", "Begin",       "Now",       "End",       "IsoPath", "CutForward",
        "Scale",    "Rotate",   "Mirror",    "CutInCorner", "ArcIgnore", "Jump",      "State"};
    EXPECT_EQ(names, expected);
    const TIniFile ini(CutFile());
    EXPECT_EQ(ini.ReadInteger("ExitData", "Lines", 0), 1); // the line after the cavity change
    EXPECT_EQ(ini.ReadInteger("ExitData", "IsoX", 0), 1500);
    EXPECT_EQ(ini.ReadInteger("ExitData", "HoleY", 0), 500);
    EXPECT_EQ(ini.ReadInteger("TFun", "T867", 0), 86);
    EXPECT_EQ(ini.ReadInteger("ExitCoor", "X", 0), card->Position().X);
    EXPECT_EQ(ini.ReadInteger("ExitCoor", "Z", 0), 12345);
}

TEST_F(CutThreadResumeTest, ChangedOrEmptyStoredPoints) {
    // A stored path position 2 um off is never met: the replay ends with 65 and nothing moves.
    int paused = StopAfter(600);
    ASSERT_GE(paused, 0);
    int ended = Exit(size_t(paused) + 1);
    {
        TIniFile ini(CutFile());
        ini.WriteInteger("ExitData", "IsoX", ini.ReadInteger("ExitData", "IsoX", 0) + 2);
    }
    const TAxisCoor before = card->Position();
    const int64_t sent = card->SentCodes.load();
    int result = Resume(size_t(ended) + 1);
    ASSERT_GE(result, 0);
    EXPECT_EQ(events.Events()[result].Code, evFileChanged);
    EXPECT_EQ(card->Position(), before);
    EXPECT_EQ(card->SentCodes.load(), sent);
    EXPECT_TRUE(folder.Exists("ExitCut/part.CUT")) << "a failed resume keeps the file";

    // Nothing cut yet (Lines 0, Step 0, HoleNum -1): the cut starts afresh, without a pause.
    TearDown();
    SetUp();
    WriteElements(program());
    folder.Write("ExitCut/part.CUT", "[ExitData]\nLines=0\nStep=0\nHoleNum=-1\n");
    const size_t from = events.Events().size();
    thread = std::make_unique<TCutThread>(&events);
    thread->ResumeExitState(false, TAxisCoor{});
    result = events.WaitFor({evPause, evCutEnd}, from);
    ASSERT_GE(result, 0);
    EXPECT_EQ(events.Events()[result].Code, evPause) << "the first M03 pauses";
    EXPECT_EQ(events.Events()[result].Steps, 1000);
}

// A resume file that cannot lead back to the stored point (the power failed, then it was lost or
// damaged) refuses the resume: no thread starts, nothing moves, the file stays; a new cut still
// starts.
TEST_F(CutThreadResumeTest, MissingOrDamagedResumeFileRefusesTheResume) {
    const int paused = StopAfter(2000);
    ASSERT_GE(paused, 0);
    const int ended = Exit(size_t(paused) + 1);
    ASSERT_GE(ended, 0);
    const std::string stored = folder.Read("ExitCut/part.CUT");
    auto without = [&](const std::string &key) {
        const size_t at = stored.find("\n" + key + "=");
        return stored.substr(0, at + 1) + stored.substr(stored.find('\n', at + 1) + 1);
    };
    struct Case {
        const char *name;
        std::function<void()> damage;
    } cases[] = {
        {"missing", [&] { std::filesystem::remove(CutFile()); }},
        {"empty", [&] { folder.Write("ExitCut/part.CUT", ""); }},
        {"garbage", [&] { folder.Write("ExitCut/part.CUT", std::string("\x7f\x01\xff[[=\0\n", 9)); }},
        {"a folder",
         [&] {
             std::filesystem::remove(CutFile());
             std::filesystem::create_directories(CutFile() + "/inner");
         }},
        {"only the start",
         [&] { folder.Write("ExitCut/part.CUT", "[StartCoor]\nX=1\nY=2\nU=0\nV=0\nZ=3\n"); }},
        {"a counter no number",
         [&] { folder.Write("ExitCut/part.CUT", without("Lines") + "[ExitData]\nLines=1x\n"); }},
        {"a stop position lost", [&] { folder.Write("ExitCut/part.CUT", without("X")); }},
        {"a seek target lost", [&] { folder.Write("ExitCut/part.CUT", without("IsoY")); }},
    };
    const TAxisCoor before = card->Position();
    const int64_t sent = card->SentCodes.load();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(CutFile());
        folder.Write("ExitCut/part.CUT", stored);
        c.damage();
        const std::string damaged =
            std::filesystem::is_regular_file(CutFile()) ? folder.Read("ExitCut/part.CUT") : "";
        const size_t eventsBefore = events.Events().size();
        ClearEventLog();
        EXPECT_FALSE(ResumeFileLeadsBack(GetCutFile()));
        thread = std::make_unique<TCutThread>(&events);
        EXPECT_FALSE(thread->ResumeExitState(false, TAxisCoor{}));
        EXPECT_FALSE(IsCutRunning());
        thread.reset(); // joins a thread that would have run
        EXPECT_EQ(events.Events().size(), eventsBefore) << "no event, no seek";
        EXPECT_EQ(card->Position(), before);
        EXPECT_EQ(card->SentCodes.load(), sent);
        const std::vector<std::string> log = GetEventLog();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &l) {
            return l.rfind("cut : Resume file missing or damaged ", 0) == 0;
        }));
        if (std::filesystem::is_regular_file(CutFile())) {
            EXPECT_EQ(folder.Read("ExitCut/part.CUT"), damaged) << "the file is left as it was";
        }
    }
    // The whole file still resumes, and a new cut starts whatever the file holds.
    std::filesystem::remove_all(CutFile());
    folder.Write("ExitCut/part.CUT", stored);
    EXPECT_TRUE(ResumeFileLeadsBack(GetCutFile()));
    folder.Write("ExitCut/part.CUT", "");
    const size_t from = events.Events().size();
    thread = std::make_unique<TCutThread>(&events);
    ASSERT_TRUE(thread->ResumeExitState(true, TAxisCoor{}));
    const int result = events.WaitFor({evPause, evCutEnd}, from);
    ASSERT_GE(result, 0);
    EXPECT_EQ(card->SentCodes.load(), sent + 1000) << "from the program start up to the first M03";
}

TEST_F(CutThreadResumeTest, ResumeFileAndBlockOfDifferentSavesAreNotResumed) {
    const int paused = StopAfter(600);
    ASSERT_GE(paused, 0);
    ASSERT_TRUE(thread->SaveExitState());
    EXPECT_TRUE(ResumeFileLeadsBack(GetCutFile()));
    const std::string block = folder.Read("ExitCut/part.DAT");
    ASSERT_FALSE(block.empty());
    // The block of another stop beside this resume file, as a kill between the two saves leaves it.
    std::string other = block;
    other[0] = char(other[0] ^ 0x5a);
    folder.Write("ExitCut/part.DAT", other);
    EXPECT_FALSE(ResumeFileLeadsBack(GetCutFile()));
    std::filesystem::remove(folder.File("ExitCut/part.DAT"));
    EXPECT_FALSE(ResumeFileLeadsBack(GetCutFile()));
    folder.Write("ExitCut/part.DAT", block);
    EXPECT_TRUE(ResumeFileLeadsBack(GetCutFile()));
    // A save whose resume file fails after its block went in leaves a pair that still agrees or
    // is refused, never one that mixes.
    SetSaveFaultHook([](size_t bytes) { return bytes > 0 && bytes != DriverBlockBytes ? ENOSPC : 0; });
    EXPECT_FALSE(thread->SaveExitState());
    SetSaveFaultHook(nullptr);
    EXPECT_EQ(ResumeFileLeadsBack(GetCutFile()), folder.Read("ExitCut/part.DAT") == block);
    EXPECT_GE(Exit(size_t(paused) + 1), 0);
}

TEST_F(CutThreadResumeTest, ResumeFileThatCannotBeWrittenIsReported) {
    const int paused = StopAfter(600);
    ASSERT_GE(paused, 0);
    std::filesystem::remove(CutFile());
    std::filesystem::create_directories(CutFile() + "/blocked"); // the name is taken by a folder
    EXPECT_FALSE(thread->SaveExitState());
    EXPECT_GE(Exit(size_t(paused) + 1), 0) << "the exit still ends the cut";
}

TEST_F(CutThreadResumeTest, ReturnMoveAfterAJogGoesBackToTheStop) {
    for (bool pauseAfter : {true, false}) {
        SCOPED_TRACE(pauseAfter);
        TearDown();
        SetUp();
        const int paused = StopAfter(2200);
        ASSERT_GE(paused, 0);
        TAxisCoor stop;
        thread->GetStopPosition(stop);
        ASSERT_EQ(stop, card->Position());
        card->SetPositionDirect(AxisX, stop.X + 700); // jogged away
        card->SetPositionDirect(AxisY, stop.Y - 300);

        // A return move stopped by the controller keeps its own stop apart from the cut's.
        card->ScriptStatus(evTouch, 100);
        thread->PauseAfterReturn = pauseAfter;
        thread->StartReturnMove(card->Position());
        int at = events.WaitFor({evTouch}, size_t(paused) + 1);
        ASSERT_GE(at, 0);
        ASSERT_TRUE(thread->IsReturnMoveActive());
        TAxisCoor during;
        thread->GetStopPosition(during);
        EXPECT_EQ(during, card->Position());
        EXPECT_NE(during, stop);
        thread->CancelReturnMove();
        thread->GetStopPosition(during);
        EXPECT_EQ(during, stop);

        thread->StartReturnMove(card->Position());
        at = events.WaitFor({evPause, evCutEnd}, size_t(at) + 1);
        ASSERT_GE(at, 0);
        if (pauseAfter) {
            ASSERT_EQ(events.Events()[at].Code, evPause);
            EXPECT_EQ(card->Position(), stop);
            EXPECT_EQ(card->SentCodes.load(), 2200 + 700) << "the way back is 700 codes";
            thread->StartCut();
            at = RunToEnd(size_t(at) + 1);
        }
        ASSERT_EQ(FinalCode(at), evCutEnd);
        EXPECT_EQ(card->SentCodes.load(), ProgramSteps + 700);
        EXPECT_EQ(card->Position(), Offset(3000, 1000));
    }
}

TEST_F(CutThreadResumeTest, RewindToTheReturnPointCutsTheSecondCavityAgain) {
    const int paused = StopAfter(2000);
    ASSERT_GE(paused, 0);
    TAxisCoor point;
    thread->GetReturnPoint(point);
    EXPECT_EQ(point, Offset(1000, 500)) << "the machine position at the second M03";
    thread->RewindTo(true);
    TAxisCoor stop;
    thread->GetStopPosition(stop);
    EXPECT_EQ(stop, point);
    thread->PauseAfterReturn = false;
    thread->StartReturnMove(card->Position());
    ASSERT_EQ(FinalCode(RunToEnd(size_t(paused) + 1)), evCutEnd);
    EXPECT_EQ(card->Position(), Offset(3000, 1000));
    // 2000 codes, 500 back to the return point, then every code after the cavity change again.
    EXPECT_EQ(card->SentCodes.load(), 2000 + 500 + (ProgramSteps - 1500));
}

} // namespace
