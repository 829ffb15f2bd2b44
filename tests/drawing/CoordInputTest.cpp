// The typed line of the command edit: points, single values, relative input, expressions, and the
// lines that give nothing (only the empty one says so).
#include "drawing/CoordInput.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ScriptedDialogs.h"

namespace {

// One typed line and its outcome: result is 2 for a point, 1 for a single value and -1 for a line
// that gives nothing. x and y count only when result is above 0.
struct TRow {
    std::string text;
    int result;
    double x, y;
    bool relative;
};

TEST(CoordInput, Table) {
    const TRow rows[] = {
        {"10,20", 2, 10, 20, false},
        {"  7 ", 1, 7, 0, false},
        {"2*3", 1, 6, 0, false},
        {"@5,0", 2, 5, 0, true},
        {"@5", 1, 5, 0, true},
        {" @ -2.5 , 1e1 ", 2, -2.5, 10, true},
        {"3*2, 10/4", 2, 6, 2.5, false},
        {"1,2,3", -1, 0, 0, false}, // the part after the first comma is
                                    // "2,3": no number
        {"5@", -1, 0, 0, false},
        {"1,@2", -1, 0, 0, false},
        {"@@1", -1, 0, 0, true},
        {"10,", -1, 0, 0, false},
        {",5", -1, 0, 0, false},
        {"@", -1, 0, 0, true},
        {"1/0", -1, 0, 0, false},
        {"5,1/0", -1, 0, 0, false},
        {"abc", -1, 0, 0, false},
        {"1e400", -1, 0, 0, false},
    };
    for (const TRow &r : rows) {
        TScriptedDialogs dialogs;
        // The 99s show that a single value also writes y: "  7 " must leave it at 0.
        double x = 99, y = 99;
        // Starts as the opposite of the expected value, so the parser has to set it itself, on
        // failing lines too.
        bool relative = !r.relative;
        EXPECT_EQ(ParseCoordInput(x, y, relative, r.text, dialogs), r.result) << r.text;
        // "@@1" fails but is still relative because of its leading @, while "5@" is not.
        EXPECT_EQ(relative, r.relative) << r.text;
        if (r.result > 0) {
            EXPECT_DOUBLE_EQ(x, r.x) << r.text;
            EXPECT_DOUBLE_EQ(y, r.y) << r.text;
        }
        EXPECT_TRUE(dialogs.Texts.empty()) << r.text;
    }
}

TEST(CoordInput, EmptyLineAsksAgain) {
    // A line of blanks counts as empty.
    for (const std::string text : {"", "   "}) {
        TScriptedDialogs dialogs;
        // Values other than the expected ones, so the checks below prove that the parser resets
        // all three.
        double x = 1, y = 1;
        bool relative = true;
        EXPECT_EQ(ParseCoordInput(x, y, relative, text, dialogs), -1);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_FALSE(relative);
        // ASSERT, because the next line reads the first element.
        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(dialogs.Texts[0], "Input error, please try again.");
    }
}

// A failed expression leaves nothing behind for the next line.
TEST(CoordInput, NoErrorCarriesOver) {
    TScriptedDialogs dialogs;
    double x = 0, y = 0;
    bool relative = false;
    EXPECT_EQ(ParseCoordInput(x, y, relative, "SQRT(-1)", dialogs), -1);
    EXPECT_EQ(ParseCoordInput(x, y, relative, "SQRT(16)", dialogs), 1);
    EXPECT_EQ(x, 4);
}

TEST(CoordInput, DecimalPointUnderGermanLocale) {
    // A null result means the locale is missing and nothing was changed, so the skip has nothing
    // to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/test generates it)";
    TScriptedDialogs dialogs;
    double x = 0, y = 0, ex = 0, ey = 0;
    bool relative = false;
    const int plain = ParseCoordInput(x, y, relative, "1.5", dialogs);
    // The comma must still part x from y here, though this locale uses it as the decimal sign.
    const int expression = ParseCoordInput(ex, ey, relative, "0.5*3,2.25", dialogs);
    // Restored before the checks, so that neither their messages nor later tests run under the
    // German locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(expression, 2);
    EXPECT_EQ(ex, 1.5);
    EXPECT_EQ(ey, 2.25);
}

} // namespace
