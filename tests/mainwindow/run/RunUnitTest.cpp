/*
 * Checks the Run page's free functions that turn machine values into texts, list positions and a
 * marker position. They take their input as arguments and keep no state between calls, so the
 * tests need no fixture and can run in any order. Lengths come in as micrometres and are shown in
 * inches with five decimals. Output strings are often filled with "stale" first, to prove that a
 * function overwrites them even when it has nothing to report.
 */
#include "mainwindow/run/RunUnit.h"

#include <gtest/gtest.h>

// Item 0 is 5 mm and item n after it is n times 10 mm, so item 35 is 350 mm or 13.77953 inch; an
// index outside the list gives an empty text. The way back knows fewer heights: 190 finds item 19,
// but 210, 35 and -1 all fall back to item 20.
TEST(RunUnit, CutHeightItemsAndTheItemOfADeclaredHeight) {
    const struct {
        int index;
        const char *text;
    } items[] = {{0, "0.19685 inch"},
                 {1, "0.39370 inch"},
                 {2, "0.78740 inch"},
                 {3, "1.18110 inch"},
                 {20, "7.87402 inch"},
                 {35, "13.77953 inch"},
                 {36, ""},
                 {-1, ""}};
    for (const auto &i : items)
        EXPECT_EQ(CutHeightItemText(i.index), i.text) << i.index;

    const struct {
        int thickness, index;
    } heights[] = {{0, 0},   {5, 0},   {10, 1}, {20, 2},   {200, 20},
                   {35, 20}, {-1, 20}, {7, 20}, {210, 20}, {190, 19}};
    for (const auto &h : heights)
        EXPECT_EQ(CutHeightIndex(h.thickness), h.index) << h.thickness;
}

// A UV offset or a switched-on angle turns the plain question into a warning one. One micrometre
// of V is enough, shown as 0.00004, while an angle of 0.00005 counts as zero and a switched-off
// angle of 5 is ignored.
TEST(RunUnit, StartQuestions) {
    const struct {
        TAxisCoor pos;
        bool angleOn;
        double angle;
        bool ask;
        const char *text;
    } cases[] = {
        {{}, false, 5, false, "Whether to cut?"},
        {{}, true, 0.00005, false, "Whether to cut?"},
        {{0, 0, 25400, -12700, 0}, false, 0, true, "UV coordinates:(   1.00000,  -0.50000),Whether to cut?"},
        {{0, 0, 0, 1, 0}, false, 0, true, "UV coordinates:(   0.00000,   0.00004),Whether to cut?"},
        {{}, true, -1.5, true, "Offset Angle for compensation:  -1.500,Whether to cut?"},
        {{0, 0, 254, 0, 0},
         true,
         12.25,
         true,
         "UV coordinates:(   0.01000,   0.00000),Offset Angle for compensation:  12.250,Whether to cut?"},
    };
    for (const auto &c : cases) {
        std::string text = "stale";
        EXPECT_EQ(AskUVOffsetStart(c.pos, c.angleOn, c.angle, text), c.ask) << c.text;
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(OptimizeText(true, true), "Cutin optimize Interference optimize ");
    EXPECT_EQ(OptimizeText(false, false), "");
    EXPECT_EQ(CurrentStateQuestion("Scale ", OptimizeText(true, false)),
              "Current state: Scale Cutin optimize ,Confirm start cutting?");
    // With no state to report there is no question at all, not one with an empty middle.
    EXPECT_EQ(CurrentStateQuestion("", ""), "");
    EXPECT_EQ(WorkAreaMessage(41), "Out of work area!");
    EXPECT_EQ(WorkAreaMessage(26), "Out of travel range!");
}

TEST(RunUnit, DisplayTexts) {
    EXPECT_EQ(CutSpeedText(0), "   0.00000");
    EXPECT_EQ(CutSpeedText(0.12345), "   0.12345");
    const struct {
        bool running;
        double done, total;
        const char *text;
    } lengths[] = {
        {false, 254000, 508000, "   0.00000 in(  0.0%)"},
        {true, 254000, 508000, "  10.00000 in( 50.0%)"},
        {true, 600000, 508000, "  23.62205 in(100.0%)"},
        {true, 0, 0, "   0.00000 in(  0.0%)"},
    };
    for (const auto &l : lengths)
        EXPECT_EQ(CutLengthText(l.running, l.done, l.total), l.text);
    EXPECT_EQ(ProgramLengthText(25400 * 3.5), "   3.50000 in");

    const struct {
        int code, value;
        const char *offset, *taper, *pump;
    } codes[] = {
        {81, 0, "Offset off", "", ""}, {82, 120, "G41  H120", "", ""},  {83, -5, "G42  H-5", "", ""},
        {84, 0, "", "Taper off", ""},  {85, 1500, "", "G51  A1.5", ""}, {86, -2000, "", "G52  A-2", ""},
        {87, 0, "", "", "Low"},        {88, 0, "", "", "High"},         {89, 0, "", "", "Wth"},
        {80, 3, "", "", ""},
    };
    for (const auto &c : codes) {
        EXPECT_EQ(OffsetStateText(c.code, c.value), c.offset) << c.code;
        EXPECT_EQ(TaperStateText(c.code, c.value), c.taper) << c.code;
        EXPECT_EQ(PumpLevelText(c.code), c.pump) << c.code;
    }
    EXPECT_EQ(MinutesText(25), "25 min");

    // The bar after each letter makes an empty place visible: kind 1 has three letters and a blank
    // fourth.
    const auto letters = [](int kind) {
        std::string s;
        for (const char *l : LargeCoorLetters(kind))
            s += std::string(l) + "|";
        return s;
    };
    EXPECT_EQ(letters(1), "A|B|S||");
    EXPECT_EQ(letters(2), "I|N|C|R|");
    EXPECT_EQ(letters(3), "P|A|R|T|");
    EXPECT_EQ(letters(4), "W|O|R|K|");
    EXPECT_EQ(letters(9), "||||");

    std::string cut, trace = "stale";
    TransformStateTexts("Scale ", "Cutin optimize ", cut, trace);
    EXPECT_EQ(cut + "/" + trace, "Scale /Cutin optimize ");
    // Without a transform text the optimize text moves up to the cut line, and the trace left from
    // the first call is emptied.
    TransformStateTexts("", "Cutin optimize ", cut, trace);
    EXPECT_EQ(cut + "/" + trace, "Cutin optimize /");
}

TEST(RunUnit, MarkerFollowsTheMachineFromTheCutStart) {
    const TAxisCoor machine{150000, 80000, 300, -200, 5000};
    const TAxisCoor record{100000, 50000, 100, 100, 4000};
    const TAxisCoor start{-2000, 1000, 0, 0, 0};
    // Each axis is machine minus record plus start, and X and Y also lose the two offsets: X is
    // 150000 - 100000 - 2000 - 500 = 47500, Y is 80000 - 50000 + 1000 + 700 = 31700.
    EXPECT_EQ(RunMarkerPosition(machine, start, 500, -700, record),
              (TAxisCoor{47500, 31700, 200, -300, 1000}));
    // Stray values are held, never wrapped.
    const TAxisCoor far{INT32_MAX, INT32_MIN, 0, 0, 0};
    // INT32_MAX + 10 and INT32_MIN - 10 do not fit in 32 bits, so the result has to be limited
    // before it is narrowed.
    const TAxisCoor p = RunMarkerPosition(far, TAxisCoor{}, 0, 0, TAxisCoor{-10, 10, 0, 0, 0});
    EXPECT_EQ(p.X, INT32_MAX);
    EXPECT_EQ(p.Y, INT32_MIN);
}
