/*
 * Checks the expression evaluator TExpress: a text goes in through SetExpression, Evaluate returns
 * the number, and the object then holds the error code, the error position and the upper-cased
 * text. One table of texts with expected values or codes covers the grammar and the functions. The
 * other tests cover what a table row cannot show: state left between evaluations and objects, the
 * nesting bound and the locale.
 */
#include "drawing/CalExpUnit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double Pi = std::numbers::pi;
// Marks a row whose error position is not checked. Real positions start at 1 and 0 means no error,
// so -1 is free.
constexpr int AnyPos = -1;

struct Case {
    const char *text;
    int code;
    double value;          // expected when code is 0
    int position = AnyPos; // expected error position
};

// The object belongs to the caller, who reads the code and position from it afterwards.
double evaluate(const std::string &text, TExpress &e) {
    e.SetExpression(text);
    return e.Evaluate();
}

} // namespace

// Positions count from 1 in the text with its blanks: three blanks give 4, just past the end, and
// 2+FOO gives 3, where the name begins.
TEST(CalExpUnit, Table) {
    // Codes as the rows use them: 1 unknown character, 2 wrong syntax, 3 missing closing bracket,
    // 4 malformed or too large number, 5 unknown name, 6 factorial of an unsuitable number, 7
    // result too large, also the logarithm of 0, 8 argument outside the domain, 9 division by zero
    // or a pole. The bound on sums lets 1E37 through but not 1.1E37. Factorial stops earlier: 33!
    // is about 8.7E36 and still gives 7. 2^3! is 2^6 = 64, and 1.2.5 is read as 1.2 times .5.
    const Case cases[] = {
        // operators, signs and precedence
        {"2+3*4", 0, 14},
        {"-2^2", 0, -4}, // a leading sign applies to the whole first term
        {"+7-2-1", 0, 4},
        {"2^-1", 0, 0.5},
        {"3*-2", 0, -6},
        {"2^3^2", 0, 64}, // left-associative
        {"12.5/2", 0, 6.25},
        {"8/2/2", 0, 2},
        {"2*+3", 2, 0, 3}, // only '-' may sign a factor
        // implicit multiplication and brackets
        {"(2)(3)", 0, 6},
        {"[2]{3}", 0, 6},
        {"(2]", 0, 2}, // any bracket closes any bracket
        {"(2)3", 0, 6},
        {"2PI", 0, 2 * Pi},
        {"3SQRT(4)", 0, 6},
        {"10cos(pi/3)", 0, 5},
        {"2 PI", 0, 2 * Pi},
        {"2(3)", 2, 0, 2}, // a number is not multiplied by a following bracket
        {"2EXP(0)", 0, 2},
        {"2 3", 0, 23}, // blanks inside a number are removed
        {"1.2.5", 0, 0.6},
        // numbers
        {"1E5", 0, 100000},
        {"2E-3", 0, 0.002},
        {"2.5e+1", 0, 25},
        {".5", 0, 0.5},
        {"1E", 4, 0, 2},
        {"1E+", 4, 0},
        {"1EA", 4, 0},
        {".", 4, 0},
        {"1E999", 4, 0},
        // powers
        {"0^2", 8, 0},
        {"(-8)^(1/3)", 8, 0},
        {"(-2)^3", 0, -8},
        {"(-2)^2", 0, 4},
        {"10^36", 0, 1e36},
        {"10^38", 7, 0},
        // factorial
        {"3!", 0, 6},
        {"0!", 0, 1},
        {"2^3!", 0, 64},
        {"32!", 0, 263130836933693530167218012160000000.0},
        {"33!", 7, 0},
        {"FACT(2.5)", 6, 0},
        {"FACT 5", 0, 120},
        {"(-1)!", 6, 0},
        {"SIN 3!", 6, 0, 6}, // the '!' applies to the function's result
        {"SIN(0!)", 0, std::sin(1.0)},
        {"COS 0!", 0, 1},
        {"3!!", 2, 0, 3},
        // division and poles
        {"1/0", 9, 0, 3},
        {"TAN(0)", 0, 0},
        {"COT(0)", 9, 0},
        {"CSC 0", 9, 0},
        {"CSCH(0)", 9, 0},
        {"COTH(0)", 9, 0},
        {"SEC(0)", 0, 1},
        // overflow bound on every operation
        {"1E36*100", 7, 0},
        {"1E36+1E37", 7, 0},
        {"-1E36-1E37", 7, 0},
        {"1E36-(-1E37)", 7, 0},
        {"1E30/1E-10", 7, 0},
        {"1E-30/1E30", 0, 1e-60},
        {"1E37+0", 0, 1e37},
        // functions, in matching order
        {"PI", 0, Pi},
        {"ABS(-3)", 0, 3},
        {"SQRT 16", 0, 4},
        {"SQRT(-1)", 8, 0},
        {"SQR(3)", 0, 9},
        {"SQR(1E19)", 7, 0},
        {"SQR(-1E19)", 7, 0},
        {"LNG(1)", 0, 0},
        {"LNG(0)", 7, 0},
        {"LNG(-1)", 8, 0},
        {"LOG(1000)", 0, 3},
        {"LOG(0)", 7, 0},
        {"LOG(-2)", 8, 0},
        {"EXP(0)", 0, 1},
        {"EXP(-100)", 0, 0},
        {"EXP(100)", 7, 0},
        {"SINH(1)", 0, std::sinh(1.0)},
        {"COSH(1)", 0, std::cosh(1.0)},
        {"TANH(1)", 0, std::tanh(1.0)},
        {"SECH(0)", 0, 1},
        {"CSCH(1)", 0, 1 / std::sinh(1.0)},
        {"COTH(1)", 0, 1 / std::tanh(1.0)},
        {"SINH(85)", 7, 0},
        {"COSH(-85)", 7, 0},
        {"SIN(PI/6)", 0, 0.5},
        {"SIN COS 0", 0, std::sin(1.0)},
        {"COS(PI)", 0, -1},
        {"TAN(PI/4)", 0, 1},
        {"SEC(PI/3)", 0, 2},
        {"CSC(PI/6)", 0, 2},
        {"COT(PI/4)", 0, 1},
        {"ASIN(0.5)", 0, Pi / 6},
        {"ASIN(1)", 0, Pi / 2},
        {"ASIN(-1)", 0, -Pi / 2},
        {"ASIN(1.5)", 8, 0},
        {"ACOS(0)", 0, Pi / 2},
        {"ACOS(0.5)", 0, Pi / 3},
        {"ACOS(-0.5)", 0, 2 * Pi / 3},
        {"ACOS(1)", 0, 0},
        {"ACOS(-1)", 0, Pi},
        {"ACOS(-2)", 8, 0},
        {"ATAN(1)", 0, Pi / 4},
        {"SIN -1", 2, 0, 5}, // a signed argument needs brackets
        // syntax faults and their positions
        {"2#3", 1, 0, 2},
        {"2)", 2, 0, 2},
        {"(2", 3, 0, 3},
        {"FOO", 5, 0, 1},
        {"2+FOO", 5, 0, 3},
        {"", 2, 0, 1},
        {"   ", 2, 0, 4},
        {"2+", 2, 0, 3},
        {"*2", 2, 0, 1},
        {"2\r", 1, 0, 2},
        {"2\xC3\xA9", 1, 0, 2},
    };
    for (const Case &c : cases) {
        TExpress e;
        const double value = evaluate(c.text, e);
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_EQ(e.HasError(), c.code != 0);
        if (c.code == 0) {
            // Relative for large values and 1E-9 for small ones, so for 1E-30/1E30 a plain 0 would
            // pass too.
            EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
            EXPECT_EQ(e.ErrorPosition, 0);
        } else {
            EXPECT_EQ(value, 0);
        }
        EXPECT_EQ(e.Value, value);
        if (c.position != AnyPos) {
            EXPECT_EQ(e.ErrorPosition, c.position);
        }
    }
}

TEST(CalExpUnit, TextIsUpperCasedAndStoredBack) {
    TExpress e;
    EXPECT_NEAR(evaluate("2pi", e), 2 * Pi, 1e-12);
    EXPECT_EQ(e.ExpressionText, "2PI");
}

// No error and no flag carries from one evaluation or one object to the next.
TEST(CalExpUnit, StateIsPerEvaluation) {
    TExpress a;
    TExpress b;
    evaluate("1/0", a);
    EXPECT_EQ(a.ErrorCode, 9);
    EXPECT_EQ(evaluate("1+1", b), 2);
    EXPECT_FALSE(b.HasError());
    // The same object that failed with code 9 is used again; the new run has to clear the old code
    // and position.
    EXPECT_EQ(evaluate("2*3", a), 6);
    EXPECT_FALSE(a.HasError());
    EXPECT_EQ(a.ErrorPosition, 0);
}

TEST(CalExpUnit, NestingIsBounded) {
    struct Nest {
        std::string text;
        int code;
    };
    // The first two rows sit on both sides of the bound. The unclosed brackets give 2, not 3,
    // because the depth is exceeded before the missing bracket is noticed.
    const Nest cases[] = {
        {std::string(TExpress::MaxDepth, '(') + "1" + std::string(TExpress::MaxDepth, ')'), 0},
        {std::string(TExpress::MaxDepth + 1, '(') + "1" + std::string(TExpress::MaxDepth + 1, ')'), 2},
        {std::string(10000, '('), 2},
        {std::string(10000, '[') + "1", 2},
        [] {
            // Functions without brackets nest as well and must meet the same bound.
            std::string s;
            for (int i = 0; i < 10000; ++i)
                s += "SIN ";
            return Nest{s + "0", 2};
        }(),
    };
    for (const Nest &c : cases) {
        TExpress e;
        const double value = evaluate(c.text, e);
        EXPECT_EQ(e.ErrorCode, c.code) << c.text.size();
        EXPECT_EQ(value, c.code == 0 ? 1 : 0);
    }
}

TEST(CalExpUnit, NumbersIgnoreTheLocale) {
    // This locale writes the decimal point as a comma, so a parser that follows it would read 1.5
    // as 1.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/test generates it)";
    TExpress e;
    const double value = evaluate("1.5", e);
    const double exponent = evaluate("2.5E-1", e);
    // The locale is process-wide, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(exponent, 0.25);
}
