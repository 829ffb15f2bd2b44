// Typed numbers as arithmetic expressions: 12.5/2, 3*SQRT(2), 10COS(PI/6), 3!, 2^-1.
// Each object keeps its own evaluation state; one object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Error codes of an evaluation (0 = none).
enum TExpressError : int32_t {
    exNone = 0,
    exBadChar = 1,     // a character outside the accepted set
    exSyntax = 2,      // text left over, a symbol that cannot start an operand, or nesting too deep
    exNoClose = 3,     // an opening bracket without its closing bracket
    exBadNumber = 4,   // a malformed number
    exUnknownName = 5, // a name that is not a function or constant
    exInvalid = 6,     // factorial of a negative or non-integer value
    exOverflow = 7,    // a result beyond 10^37
    exDomain = 8,      // an argument outside the function's domain
    exDivByZero = 9,   // division by zero or a pole of a function
};

class TExpress {
public:
    // Deeper nesting of brackets and function arguments is refused with exSyntax.
    static constexpr int MaxDepth = 256;

    void SetExpression(std::string_view text) { ExpressionText = std::string(text); }
    // Upper-cases and stores back the text, evaluates it and answers the value; 0 on an error.
    double Evaluate();
    bool HasError() const { return ErrorCode != exNone; }

    std::string ExpressionText;
    double Value = 0;
    int32_t ErrorCode = exNone;
    // 1-based position of the fault in the text; 0 when there is none.
    int32_t ErrorPosition = 0;

private:
    void nextChar();
    bool failed() const { return error_ != exNone || invalid_ || divZero_ || domain_ || overflow_; }
    void setError(int32_t code) {
        if (!failed())
            error_ = code;
    }
    bool enter();
    void implicitMultiply();
    double expression();
    double term();
    double power();
    double signedFactor();
    double primary();
    double number();
    double function(int index, double x);
    double raise(double a, double b);
    double sinh(double x);
    double cosh(double x);
    double factorial(double x);
    double divide(double a, double b);
    // Sets overflow_ when a op b leaves the bound.
    bool overflows(char op, double a, double b);

    static constexpr int EndChar = -1; // past the end of the text

    std::string text_;
    int32_t pos_ = 0; // 1-based position of ch_
    int ch_ = EndChar;
    int32_t error_ = exNone;
    bool invalid_ = false; // factorial of a negative or non-integer value
    bool divZero_ = false;
    bool domain_ = false;
    bool overflow_ = false;
    bool argumentPending_ = false;
    int depth_ = 0;
};
