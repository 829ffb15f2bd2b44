/*
 * Runs raw parameter sets through ValidateTestEparValues and compares all seven values afterwards,
 * so a correction that spills into a neighbouring value fails as well. The text conversion is
 * checked by itself, then an ini file takes the whole way through reading and validation.
 */
#include "mainwindow/frame/TestEparValues.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

TEST(TestEparValues, ValidationTable) {
    struct Case {
        TTestEparValues in;
        TTestEparValues out;
    };
    // W_Sp, I_Max, Pul_On, P_Ratio, Voltage, Auxiliary, Speed
    const Case cases[] = {
        {{1, 5, 12, 6, 60, 1, 7}, {1, 5, 120, 6, 60, 1, 7}},
        {{1, 5, 150, 6, 60, 1, 7}, {1, 5, 145, 6, 60, 1, 7}},
        {{1, 3, 30, 6, 60, 1, 7}, {1, 3, 1, 6, 60, 1, 7}},
        {{1, 3, 23, 6, 60, 1, 7}, {1, 3, 22, 6, 60, 1, 7}},
        {{1, 0, 12, 6, 60, 1, 7}, {1, 0, 1, 6, 60, 1, 7}},
        {{1, 4, 12, 6, 60, 1, 7}, {1, 4, 12, 6, 60, 1, 7}},
        {{1, 9, 0, 6, 60, 1, 7}, {1, 5, 120, 6, 60, 1, 7}},
        {{1, 2, 12, 6, 60, 5, 7}, {1, 2, 12, 6, 60, 4, 7}},
        {{0, 2, 12, 1, 60, 0, 7}, {1, 2, 12, 2, 60, 0, 7}},
        {{9, 2, 12, 30, 60, 30, 11}, {4, 2, 12, 20, 60, 18, 10}},
        {{1, 2, 12, 6, 65, 1, 7}, {1, 2, 12, 6, 60, 1, 7}},
        {{1, 2, 12, 6, 75, 1, 7}, {1, 2, 12, 6, 80, 1, 7}},
        {{1, 2, 12, 6, 200, 1, 7}, {1, 2, 12, 6, 180, 1, 7}},
        {{1, 2, 12, 6, 0, 1, 7}, {1, 2, 12, 6, 60, 1, 7}},
        {{1, 2, 12, 6, 124, 1, -3}, {1, 2, 12, 6, 120, 1, 0}},
    };
    // The pulse range hangs on the current: 12 becomes 120 at current 5 but stays 12 at current 4.
    // The row with current 9 shows the order: it is cut to 5 first, and the pulse of 0 then gets
    // 120.
    for (const Case &c : cases) {
        TTestEparValues v = c.in;
        ValidateTestEparValues(v);
        EXPECT_EQ(v.AsArray(), c.out.AsArray()) << "in: I_Max " << c.in.Current << " Pul_On " << c.in.PulseOn;
    }
}

TEST(TestEparValues, TextThatIsNoIntegerCountsAsZero) {
    EXPECT_EQ(TestEparTextValue("abc"), 0);
    EXPECT_EQ(TestEparTextValue(""), 0);
    EXPECT_EQ(TestEparTextValue("1.5"), 0);
    // A number too large for int is held at the upper limit and not taken as text without a
    // number.
    EXPECT_EQ(TestEparTextValue("99999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(TestEparTextValue("12"), 12);
}

TEST(TestEparValues, SettingsAreCheckedAfterReading) {
    QTemporaryDir dir;
    const std::string name = dir.path().toStdString() + "/JQVidu.ini";
    { std::ofstream(name) << "[TestEpar]\nIMax=3\nON=150\nGOn=x\n"; }
    const TIniFile ini(name);
    const TTestEparValues v = ReadTestEparSettings(ini);
    // ON=150 comes out as 1 because the file's own IMax=3 sets the limit.
    EXPECT_EQ(v.AsArray(), (std::array<int, 7>{1, 3, 1, 6, 60, 1, 7}));
}
