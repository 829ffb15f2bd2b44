/*
 * Checks the five-axis record, its byte form, the decoding of step codes and the reading of
 * numbers from text.
 */
#include "machine/WdmDef.h"

#include <gtest/gtest.h>

TEST(AxisCoor, ValuesAndBytes) {
    TAxisCoor c = MakeAxisCoor(1, -2, 3, -4, 2147483647);
    EXPECT_EQ(GetAxisValue(AxisX, c), 1);
    EXPECT_EQ(GetAxisValue(AxisV, c), -4);
    EXPECT_EQ(GetAxisValue(AxisZ, c), 2147483647);
    EXPECT_EQ(GetAxisValue(5, c), 0);
    EXPECT_EQ(GetAxisValue(-1, c), 0);

    uint8_t bytes[AxisCoorBytes];
    AxisCoorToBytes(c, bytes);
    // Four bytes per axis in the order X, Y, U, V, Z, so byte 19 is the top byte of Z.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 0xFE); // -2 little-endian
    EXPECT_EQ(bytes[7], 0xFF);
    EXPECT_EQ(bytes[19], 0x7F);
    EXPECT_EQ(AxisCoorFromBytes(bytes), c);
}

// The digits weigh 81, 27, 9 and 3 for X, Y, U and V; 1 is a step back, 2 a step forward. 80 =
// 2*27 + 2*9 + 2*3 + 2 moves Y, U and V, and the last digit is ignored.
TEST(DecodeStepCode, BaseThreeDigitsPerAxis) {
    struct Case {
        uint8_t code;
        TAxisCoor steps;
    } cases[] = {
        {0, {0, 0, 0, 0, 0}},   {80, {0, 1, 1, 1, 0}},    {162, {1, 0, 0, 0, 0}}, {81, {-1, 0, 0, 0, 0}},
        {27, {0, -1, 0, 0, 0}}, {9, {0, 0, -1, 0, 0}},    {6, {0, 0, 0, 1, 0}},   {2, {0, 0, 0, 0, 0}},
        {242, {1, 1, 1, 1, 0}}, {255, {0, 0, -1, -1, 0}}, // X digit 3 counts as no step
    };
    for (const Case &c : cases) {
        // Filled with 9 to show that every axis is overwritten, Z included.
        TAxisCoor steps = MakeAxisCoor(9, 9, 9, 9, 9);
        DecodeStepCode(c.code, steps);
        EXPECT_EQ(steps, c.steps) << int(c.code);
    }
}

TEST(NumberText, CheckAndConvert) {
    struct Case {
        const char *text;
        const char *checked;
        double def, value;
    } cases[] = {
        {" 12.5 ", "12.5", 0, 12.5}, {"\t12.5\r\n", "12.5", 0, 12.5},
        {"1.2.3", "", 4, 4},         {"12a", "", 4, 4},
        {"+-1", "+-1", 7, 7}, // passes the characters, but is no number
        {"1-2", "1-2", 7, 7},        {"", "", 3, 3},
        {"   ", "", 3, 3},           {"-0.5", "-0.5", 0, -0.5},
        {"+3", "+3", 0, 3},          {".5", ".5", 0, 0.5},
        {"1e3", "", 2, 2},           {"1,5", "", 2, 2},
    };
    for (const Case &c : cases) {
        // Rejected text must empty the output, not leave it as it was.
        std::string checked = "junk";
        CheckNumberText(c.text, checked);
        EXPECT_EQ(checked, c.checked) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(TextToFloatDef(c.text, c.def), c.value) << '"' << c.text << '"';
    }
}
