/*
 * Exercises the machine-wide settings functions against the data they share in globaldata: option
 * bits packed into atomic bytes, the current job, recent files, travel limits, hours and the
 * optional machine link. Most cases call a setter, then check both the matching getter and the
 * stored byte, because a setter and getter that agree on a wrong bit would pass a round trip. The
 * fixture clears this shared state and resets the job before a test, so the bodies rely on those
 * defaults, such as the soft limit being on. Tables hold inputs with expected results, and a trace
 * or message names the failing row.
 */
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "platform/Clock.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// ResetCutInfo runs after ClearAll so that a test starts from the job defaults and not from
// cleared data. Several bodies depend on this, for example the soft limit cases, which never
// switch the check on themselves.
class GlobalTest : public ::testing::Test {
protected:
    void SetUp() override {
        globaldata::ClearAll();
        ResetCutInfo();
    }
    void TearDown() override { globaldata::ClearAll(); }
    // As a member it exists before SetUp and is removed only after TearDown, so files written by a
    // test stay available throughout its body.
    TTempFolder folder;
};

struct FlagCase {
    const char *name;
    std::function<void(bool)> set;
    std::function<bool()> get;
    // Points at the live byte, so the test can preset the neighbouring bits and see whether a
    // setter disturbs them. The next member is a bit position, not a mask.
    std::atomic<uint8_t> *byte;
    unsigned bit;
};

} // namespace

TEST(FlagBit, BitsAboveSevenAreIgnored) {
    uint8_t flags = 0;
    SetFlagBit(flags, 3, true);
    EXPECT_EQ(flags, 0x08);
    EXPECT_TRUE(GetFlagBit(flags, 3));
    // Bit 8 does not fit in the byte, so the call must leave 0x08 as it is. The read of bit 8
    // below must answer false even with the eight real bits set.
    SetFlagBit(flags, 8, true);
    EXPECT_EQ(flags, 0x08);
    EXPECT_FALSE(GetFlagBit(0xFF, 8));
    SetFlagBit(flags, 3, false);
    EXPECT_EQ(flags, 0);
}

TEST_F(GlobalTest, EachOptionOwnsItsByteAndBit) {
    using namespace globaldata;
    auto &a = AppInformation;
    auto &c = CutInformation;
    // Several rows share one byte, so two options given the same bit, or one moved to another
    // byte, show up as a wrong stored value.
    const FlagCase cases[] = {
        {"CutInCorner", SetCutInCorner, GetCutInCorner, &a.OptionFlags1, 0},
        {"ArcIgnore", SetArcIgnore, GetArcIgnore, &a.OptionFlags1, 2},
        {"AutoLink", SetAutoLink, GetAutoLink, &a.OptionFlags1, 7},
        {"TaperMode", SetTaperMode, GetTaperMode, &a.OptionFlags2, 0},
        {"MoveSpeedUp", SetMoveSpeedUp, GetMoveSpeedUp, &a.OptionFlags2, 3},
        {"CloudSwitch", SetCloudSwitch, GetCloudSwitch, &a.OptionFlags2, 4},
        {"OneKeyClear", SetOneKeyClear, GetOneKeyClear, &a.OptionFlags2, 5},
        {"ArcCornerSwitch", SetArcCornerSwitch, GetArcCornerSwitch, &a.OptionFlags2, 6},
        {"AutoSet2", SetAutoSet2, IsAutoSet2, &a.OptionFlags2, 7},
        {"InchMode", SetInchMode, GetInchMode, &a.OptionFlags3, 0},
        {"G00Flush", SetG00Flush, GetG00Flush, &a.OptionFlags3, 3},
        {"AxisAZero", SetAxisAZero, GetAxisAZero, &a.OptionFlags3, 4},
        {"CutPowerOn", SetCutPowerOn, GetCutPowerOn, &a.OptionFlags3, 5},
        {"AutoSet1", SetAutoSet1, IsAutoSet1, &a.OptionFlags3, 6},
        {"FanModeZero", SetFanModeZero, IsFanModeZero, &a.OptionFlags4, 0},
        {"G00Ignore", SetG00Ignore, GetG00Ignore, &c.RunFlags, 0},
        {"M01Ignore", SetM01Ignore, GetM01Ignore, &c.RunFlags, 1},
        {"CutForward", SetCutForward, GetCutForward, &c.RunFlags, 2},
        {"SoftLimitOn", SetSoftLimitOn, GetSoftLimitOn, &c.RunFlags, 3},
        {"CutRunning", SetCutRunning, IsCutRunning, &c.RunFlags, 4},
        {"OffAngleOn", SetOffAngleOn, GetOffAngleOn, &c.RunFlags, 5},
    };
    for (const FlagCase &f : cases) {
        SCOPED_TRACE(f.name);
        // Starting from 0 proves that switching on adds one bit and no other; starting from 0xFF
        // below proves that switching off removes only that bit. For ArcIgnore, bit 2, the byte
        // becomes 0x04 and later 0xFB.
        f.byte->store(0);
        f.set(true);
        EXPECT_EQ(f.byte->load(), uint8_t(1u << f.bit));
        EXPECT_TRUE(f.get());
        f.byte->store(0xFF);
        f.set(false);
        EXPECT_EQ(f.byte->load(), uint8_t(0xFF & ~(1u << f.bit)));
        EXPECT_FALSE(f.get());
    }
}

TEST_F(GlobalTest, ThreeValuedOptionsFollowTheirEncoding) {
    using namespace globaldata;
    struct Case {
        const char *name;
        void (*set)(int);
        int (*get)();
        std::atomic<uint8_t> *byte;
        uint8_t mask; // the two bits of the option
    };
    const Case cases[] = {
        {"WireRollPos", SetWireRollPos, GetWireRollPos, &AppInformation.OptionFlags1, 0x22},
        {"M00WireRollPos", SetM00WireRollPos, GetM00WireRollPos, &AppInformation.OptionFlags3, 0x06},
        {"WireCutPos", SetWireCutPos, GetWireCutPos, &AppInformation.OptionFlags1, 0x50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.byte->store(0);
        // The order covers changes between the values in both directions, not just writes to a
        // clear byte: 0 to 1, 1 to 2, 2 to 0, 0 to 2 and 2 to 1. The last entry, 7, is no value of
        // its own and must read back as 1.
        for (int v : {1, 2, 0, 2, 1, 7}) {
            c.set(v);
            EXPECT_EQ(c.get(), v == 7 ? 1 : v);
            EXPECT_EQ(c.byte->load() & ~c.mask, 0) << "touched another option";
        }
        // 2 after 1 keeps the low bit; 0 clears both.
        c.set(1);
        // For WireRollPos, 1 stores 0x02 and 2 then adds 0x20, giving 0x22. The getter must
        // therefore let the bit for 2 win when both are set, which the loop above checks with its
        // step from 1 to 2.
        c.set(2);
        EXPECT_EQ(__builtin_popcount(c.byte->load()), 2);
        c.set(0);
        EXPECT_EQ(c.byte->load(), 0);
    }
}

// The exact bits of every two-bit option, set from a clear byte: a swap of the two bits of an
// option round-trips through its own getter, so only the byte shows it.
TEST_F(GlobalTest, TwoBitOptionsUseTheirOwnBits) {
    using namespace globaldata;
    struct Case {
        const char *name;
        void (*set)(int);
        std::atomic<uint8_t> *byte;
        int value;
        // The whole byte expected after the call, not a mask, so a stray bit of another option
        // fails the row as well.
        uint8_t bits;
    };
    // The pairs are not laid out alike: WireRollPos uses the lower of its bits for 1, while
    // M00WireRollPos and WireCutPos use the higher. CutEndPause 2 needs both of its bits, and
    // MirrorMode 8 is the sum of the bits for 5 and 6, with 9 stored as neither.
    const Case cases[] = {
        {"WireRollPos", SetWireRollPos, &AppInformation.OptionFlags1, 1, 0x02},
        {"WireRollPos", SetWireRollPos, &AppInformation.OptionFlags1, 2, 0x20},
        {"M00WireRollPos", SetM00WireRollPos, &AppInformation.OptionFlags3, 1, 0x04},
        {"M00WireRollPos", SetM00WireRollPos, &AppInformation.OptionFlags3, 2, 0x02},
        {"WireCutPos", SetWireCutPos, &AppInformation.OptionFlags1, 1, 0x40},
        {"WireCutPos", SetWireCutPos, &AppInformation.OptionFlags1, 2, 0x10},
        {"CutEndPause", SetCutEndPause, &AppInformation.OptionFlags2, 1, 0x02},
        {"CutEndPause", SetCutEndPause, &AppInformation.OptionFlags2, 2, 0x06},
        {"MirrorMode", SetMirrorMode, &CutInformation.RunFlags, 5, 0x40},
        {"MirrorMode", SetMirrorMode, &CutInformation.RunFlags, 6, 0x80},
        {"MirrorMode", SetMirrorMode, &CutInformation.RunFlags, 8, 0xC0},
        {"MirrorMode", SetMirrorMode, &CutInformation.RunFlags, 9, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        c.byte->store(0);
        c.set(c.value);
        EXPECT_EQ(c.byte->load(), c.bits);
    }
}

TEST_F(GlobalTest, CutEndPauseKeepsItsSecondBitWhenSwitchedOff) {
    SetCutEndPause(2);
    EXPECT_EQ(GetCutEndPause(), 2);
    // Bit 1 says whether the pause is on and bit 2 tells 2 from 1. Starting at 0x06, switching off
    // leaves 0x04, so the getter has to look at bit 1 first; setting 1 then clears bit 2 and gives
    // 0x02.
    SetCutEndPause(0);
    EXPECT_EQ(GetCutEndPause(), 0);
    EXPECT_TRUE(GetFlagBit(globaldata::AppInformation.OptionFlags2.load(), 2));
    SetCutEndPause(1);
    EXPECT_EQ(GetCutEndPause(), 1);
    EXPECT_FALSE(GetFlagBit(globaldata::AppInformation.OptionFlags2.load(), 2));
}

TEST_F(GlobalTest, MirrorAndCutTypeStoreOnlyKnownValues) {
    const int mirrors[][2] = {{5, 5}, {6, 6}, {8, 8}, {9, 9}, {7, 9}, {0, 9}};
    for (auto [in, out] : mirrors) {
        // Mode 8 sets both mirror bits first, so a setter that only adds bits would fail for 5, 6
        // and 9. The unknown inputs 7 and 0 must end as 9, not keep the 8.
        SetMirrorMode(8);
        SetMirrorMode(in);
        EXPECT_EQ(GetMirrorMode(), out) << in;
    }
    SetCutType(0);
    EXPECT_EQ(GetCutType(), 0);
    // The type is 0 at this point, so reading 1 shows that the unknown value 5 was stored as 1 and
    // not ignored.
    SetCutType(5);
    EXPECT_EQ(GetCutType(), 1);
}

TEST_F(GlobalTest, ResetCutInfoGivesTheDefaultJob) {
    // These values differ from the defaults, so the checks after the reset cannot pass merely
    // because the fixture had already reset the job.
    SetCutFile("/x/a.iso");
    SetPathScale(2.0);
    SetG00Ignore(true);
    SetCutRunning(true);
    SetMirrorMode(5);
    ResetCutInfo();
    EXPECT_EQ(GetCutFile(), "");
    EXPECT_EQ(GetCutType(), 1);
    EXPECT_DOUBLE_EQ(GetPathScale(), 1.0);
    EXPECT_DOUBLE_EQ(GetPathAngle(), 0.0);
    EXPECT_FALSE(GetG00Ignore());
    EXPECT_FALSE(IsCutRunning());
    EXPECT_TRUE(GetSoftLimitOn());
    EXPECT_TRUE(GetCutForward());
    EXPECT_EQ(GetMirrorMode(), 9);
}

TEST_F(GlobalTest, RunFlagWritesFromTwoThreadsAreNotLost) {
    // The cutting thread flips "cut running" while the main thread flips the mirror bits.
    std::thread cutting([] {
        for (int i = 0; i < 20000; ++i)
            SetCutRunning(i % 2 == 0);
    });
    for (int i = 0; i < 20000; ++i)
        SetMirrorMode(i % 2 ? 5 : 6);
    // The join must come before the checks, so that both loops have finished. Their last index is
    // 19999, which is odd, so the final writes are "not running" and mirror mode 5. The other two
    // flags come from SetUp and must survive.
    cutting.join();
    EXPECT_FALSE(IsCutRunning());
    EXPECT_EQ(GetMirrorMode(), 5);
    EXPECT_TRUE(GetCutForward());
    EXPECT_TRUE(GetSoftLimitOn());
}

TEST_F(GlobalTest, AddRecentFileMovesMatchesToTheTop) {
    for (const char *name : {"e", "d", "c", "b", "a"})
        AddRecentFile(name);
    EXPECT_EQ(GetRecentFile(1), "a");
    EXPECT_EQ(GetRecentFile(5), "e");

    AddRecentFile("C"); // slot 3 in other letter case
    // The match ignores letter case but the new spelling is kept. Only the entries above the old
    // slot move down, so "d" and "e" stay in slots 4 and 5.
    const char *expected[] = {"C", "a", "b", "d", "e"};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(GetRecentFile(i), expected[i - 1]) << i;

    AddRecentFile("C"); // already first
    EXPECT_EQ(GetRecentFile(1), "C");
    EXPECT_EQ(GetRecentFile(2), "a");

    AddRecentFile("f"); // new: the fifth drops out
    const char *afterNew[] = {"f", "C", "a", "b", "d"};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(GetRecentFile(i), afterNew[i - 1]) << i;
    // Slots count from 1 to 5, so 0 and 6 test the positions just outside the list.
    EXPECT_EQ(GetRecentFile(0), "");
    EXPECT_EQ(GetRecentFile(6), "");
}

TEST_F(GlobalTest, AddRecentFileFillsTheFirstEmptySlotFromTheTop) {
    AddRecentFile("a");
    AddRecentFile("b");
    EXPECT_EQ(GetRecentFile(1), "b");
    EXPECT_EQ(GetRecentFile(2), "a");
    EXPECT_EQ(GetRecentFile(3), "");
}

TEST_F(GlobalTest, CheckSoftLimitLastFailingTestWins) {
    // The first record holds the lower X and Y limits and the second the upper ones. An X failure
    // answers 26 and a Y failure 27; Y is tested later, so its code replaces that of X.
    globaldata::TravelBack = MakeAxisCoor(-1000, -2000, 0, 0, 0);
    globaldata::TravelFor = MakeAxisCoor(250000, 320000, 0, 0, 0);
    struct Case {
        int32_t x1, y1, x2, y2;
        int expected;
    } cases[] = {
        {0, 0, 1000, 1000, 0},         {-1001, 0, 1000, 1000, 26},
        {0, -2001, 1000, 1000, 27},    {0, 0, 250001, 1000, 26},
        {0, 0, 1000, 320001, 27},      {-1001, 0, 1000, 320001, 27},      // x1 low and y2 high: Y wins
        {-1001, -2001, 250001, 0, 26}, {-1000, -2000, 250000, 320000, 0}, // on the limits is inside
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckSoftLimit(c.x1, c.y1, c.x2, c.y2), c.expected) << c.x1 << "," << c.y1;
    // All four coordinates are out of range here, so 0 can only come from the switch.
    SetSoftLimitOn(false);
    EXPECT_EQ(CheckSoftLimit(-5000, -5000, 999999, 999999), 0);
}

TEST_F(GlobalTest, MoveSpeedsAndModelNames) {
    globaldata::AppInformation.MoveSpeed = {2, 10, 15};
    // Speeds are numbered from 2, so number 2 reads the first element and 4 the third. Numbers 1
    // and 5 lie just outside and give 0.
    EXPECT_EQ(GetMoveSpeed(1), 0);
    EXPECT_EQ(GetMoveSpeed(2), 2);
    EXPECT_EQ(GetMoveSpeed(4), 15);
    EXPECT_EQ(GetMoveSpeed(5), 0);

    std::string name;
    const std::pair<int, const char *> models[] = {
        {0, "KT21"}, {3, "KW31"}, {8, "KR21UP"}, {11, "KR22UP"}, {12, "KT21"}};
    for (auto [type, expected] : models) {
        globaldata::AppInformation.MachineType = uint8_t(type);
        GetMachineModelName(name);
        EXPECT_EQ(name, expected);
    }
}

TEST_F(GlobalTest, TaperSetFollowsTheModeAndGeometryIsStoredWithIt) {
    TTaperPar high{50000, 40000, 0, 155000, 0, 14};
    // The mode must be set before the parameters, because it chooses which of the two parameter
    // sets SetTaperPar and GetTaperPar work on.
    SetTaperMode(true);
    SetTaperPar(high);
    TTaperGeometry g;
    GetTaperGeometry(g);
    EXPECT_EQ(g, (TTaperGeometry{90000, -40000, 105000, 155000}));

    SetTaperMode(false);
    TTaperPar got;
    GetTaperPar(got);
    EXPECT_EQ(got, TTaperPar{}); // the low set is still empty
    GetTaperGeometry(g);
    EXPECT_DOUBLE_EQ(g.G1, 90000); // switching the mode does not recompute
    SetTaperMode(true);
    GetTaperPar(got);
    EXPECT_EQ(got, high);
}

TEST_F(GlobalTest, SetCutFileAnswersWhetherAResumeFileExists) {
    globaldata::AppInformation.MdiFileName = folder.File("TRV3MDI.ISO");
    EXPECT_FALSE(SetCutFile("D:\\Work\\PART1.ISO"));
    EXPECT_EQ(GetCutFile(), "D:\\Work\\PART1.ISO");
    folder.Write("ExitCut/PART1.CUT", "[IsoPath]\r\n");
    EXPECT_TRUE(SetCutFile("D:\\Work\\part1.iso"));

    // A matching resume file now exists, yet the answer stays false because the program is the one
    // named by MdiFileName.
    folder.Write("ExitCut/TRV3MDI.CUT", "[IsoPath]\r\n");
    EXPECT_FALSE(SetCutFile(folder.File("TRV3MDI.ISO")));
}

TEST_F(GlobalTest, ResumeFileNamesStayInTheirFolder) {
    // Only the last part of the path is used, after either kind of slash, so a program path with
    // parent folders still ends inside ExitCut. Kinds 0 to 3 replace or add the extension; kind 7
    // keeps the name whole.
    struct Case {
        const char *program;
        int kind;
        const char *expected;
    } cases[] = {
        {"D:\\Work\\PART1.ISO", 1, "ExitCut/PART1.DAT"},
        {"/home/op/a.nc", 0, "ExitCut/a.CUT"},
        {"b.iso", 2, "ExitCut/b.DAC"},
        {"b.iso", 3, "ExitCut/b.DAR"},
        {"b.iso", 7, "ExitCut/b.iso"},
        {"..\\..\\etc\\passwd", 0, "ExitCut/passwd.CUT"},
        {"x/../../y.iso", 1, "ExitCut/y.DAT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetExitCutFileName(c.program, c.kind), folder.File(c.expected)) << c.program;
}

TEST_F(GlobalTest, HoursAddUpOnTheTestClock) {
    TTestClock clock(1000);
    TScopedClock use(clock);
    ResetRunHours();
    clock.Advance(3600000u * 2 + 1800000u); // 2.5 hours
    EXPECT_EQ(UpdateRunHours(), 2);         // halves to even
    clock.Advance(3600000u);
    // The total is now 3.5 hours, which rounds to 4. Had the earlier 2 been stored rounded, adding
    // one hour would give only 3, so the fraction must be kept.
    EXPECT_EQ(UpdateRunHours(), 4);
    EXPECT_EQ(GetRunHours(), 4);
    AddCutSparkMinutes(90, 30);
    AddCutSparkMinutes(90, 30);
    // Minutes are summed before rounding: 90 + 90 is 3 hours and 30 + 30 is 1. Rounding each call
    // to even would give 4 and 0.
    EXPECT_EQ(GetCutHours(), 3);
    EXPECT_EQ(GetSparkHours(), 1);
}

TEST_F(GlobalTest, NoMachineLinkGivesNeutralAnswers) {
    SetGlobalMachineLink(nullptr);
    EXPECT_EQ(CheckWorkAreaWithDriver(0, 0, 1, 1), 0);
    EXPECT_EQ(GetHardwareVersion(), 0);
    std::string text;
    GetDriverVersion(text);
    EXPECT_EQ(text, "No Driver");
}

TEST_F(GlobalTest, MachineLinkCarriesTheCalls) {
    struct Link : TGlobalMachineLink {
        TAxisCoor extent;
        int TestSoftLimits(const TAxisCoor &e) override {
            extent = e;
            return 3;
        }
        void SetSoftLimits(const TAxisCoor &, const TAxisCoor &, uint8_t) override {}
        void LoadMotorSettings(const std::string &) override {}
        void LoadPitchTables(const std::string &) override {}
        int ReadPort(uint16_t port) override { return port == 0x228 ? 0xFE : 0; }
    } link;
    SetGlobalMachineLink(&link);
    EXPECT_EQ(CheckWorkAreaWithDriver(1, 2, 3, 4), 3);
    EXPECT_EQ(link.extent, MakeAxisCoor(1, 2, 3, 4, 0));
    EXPECT_EQ(GetHardwareVersion(), 6);
    // The link lives on this test's stack, so the global pointer has to be dropped before it goes
    // out of scope.
    SetGlobalMachineLink(nullptr);
}

TEST_F(GlobalTest, FileDateVersionText) {
    folder.Write("drv.sys", "x");
    // 2012-03-04 05:06 local time.
    struct tm t {};
    t.tm_year = 112;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_isdst = -1;
    time_t when = mktime(&t);
    std::filesystem::last_write_time(
        folder.File("drv.sys"),
        std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)));
    std::string text;
    GetFileDateVersion(folder.File("drv.sys"), text);
    // The year 2012 appears as C, hexadecimal for 12, and the time as minutes since midnight: 5 *
    // 60 + 6 = 306.
    EXPECT_EQ(text, "C-03-04.306");
    GetFileDateVersion(folder.File("none.sys"), text);
    EXPECT_EQ(text, "");
}

TEST_F(GlobalTest, OnlyOneInstanceHoldsTheLock) {
    intptr_t first = CreateInstanceAtom();
    ASSERT_NE(first, 0);
    // Even the same process is refused while the first handle is held. Deleting that handle must
    // free the lock at once, and the last delete leaves it free for later tests.
    EXPECT_EQ(CreateInstanceAtom(), 0);
    DeleteInstanceAtom(first);
    intptr_t again = CreateInstanceAtom();
    EXPECT_NE(again, 0);
    DeleteInstanceAtom(again);
}
