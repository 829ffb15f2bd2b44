/*
 * Evaluates a typed formula by recursive descent, one character at a time. Evaluate resets the
 * state and calls expression, which goes down through term, power and signedFactor to primary;
 * primary returns to expression for brackets and to itself for function arguments. Each level
 * starts with ch_ on its first character and leaves it on the first one it does not use. Faults
 * are kept in error_ and the flags rather than thrown; once failed() is true the levels return 0,
 * and Evaluate turns the fault into a code and a position.
 */
#include "drawing/CalExpUnit.h"

#include "platform/SysUtils.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Bound = 1e37;  // every operation is checked against it
constexpr double ExpLimit = 85; // e^85 stays below the bound

// Searched in this order: the first name that equals the text at the position wins, so the longer
// names come before their prefixes.
constexpr std::string_view Names[] = {"PI",   "ABS",  "SQRT", "SQR",  "LNG",  "LOG",  "EXP", "FACT",
                                      "SINH", "COSH", "TANH", "SECH", "CSCH", "COTH", "SIN", "COS",
                                      "TAN",  "SEC",  "CSC",  "COT",  "ASIN", "ACOS", "ATAN"};
// In the order of Names: primary passes the index of the name it found straight to function, so
// both lists must be changed together.
enum TFunction {
    fPi,
    fAbs,
    fSqrt,
    fSqr,
    fLng,
    fLog,
    fExp,
    fFact,
    fSinh,
    fCosh,
    fTanh,
    fSech,
    fCsch,
    fCoth,
    fSin,
    fCos,
    fTan,
    fSec,
    fCsc,
    fCot,
    fAsin,
    fAcos,
    fAtan,
};

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Capitals are enough because Evaluate upper-cases the text before it is read.
bool isLetter(int c) {
    return c >= 'A' && c <= 'Z';
}

bool isAccepted(int c) {
    if (isDigit(c) || isLetter(c))
        return true;
    switch (c) {
    case '.':
    case '*':
    case '+':
    case '-':
    case '/':
    case '^':
    case '(':
    case '[':
    case '{':
    case ')':
    case ']':
    case '}':
    case '!':
    case ' ':
        return true;
    default:
        return false;
    }
}

bool isOpening(int c) {
    return c == '(' || c == '[' || c == '{';
}

bool isClosing(int c) {
    return c == ')' || c == ']' || c == '}';
}

bool isWhole(double x) {
    return std::isfinite(x) && x == std::trunc(x);
}

} // namespace

double TExpress::Evaluate() {
    ExpressionText = UpperCase(ExpressionText);
    text_ = ExpressionText;
    error_ = exNone;
    invalid_ = divZero_ = domain_ = overflow_ = false;
    argumentPending_ = false;
    depth_ = 0;
    pos_ = 0;
    // pos_ starts at 0, so this first call puts the first character that is not a space into ch_.
    nextChar();
    double result = expression();
    // A complete formula must use up the text: "2)" stops at the bracket and gives exSyntax at
    // position 2.
    if (!failed() && ch_ != EndChar)
        setError(exSyntax);
    if (!failed() && !std::isfinite(result))
        overflow_ = true; // a quotient of tiny numbers may still leave the double range
    int32_t code = error_;
    if (invalid_)
        code = exInvalid;
    if (overflow_)
        code = exOverflow;
    if (domain_)
        code = exDomain;
    if (divZero_)
        code = exDivByZero;
    ErrorCode = code;
    // For "1/0" the zero is already read when divide finds the fault: pos_ is 4, past the end, and
    // the position reported is 3.
    if (code == exNone)
        ErrorPosition = 0;
    else if (code == exBadNumber || code >= exInvalid)
        ErrorPosition = pos_ - 1; // found after reading past the operand
    else
        ErrorPosition = pos_;
    Value = code == exNone ? result : 0;
    return Value;
}

// Skips spaces and stops at one past the length, where further calls keep giving EndChar. An
// unaccepted character stays in ch_ but sets the error, which ends the parse.
void TExpress::nextChar() {
    const int32_t length = int32_t(text_.size());
    do {
        if (pos_ <= length)
            ++pos_;
        if (pos_ > length) {
            ch_ = EndChar;
            return;
        }
        ch_ = static_cast<unsigned char>(text_[size_t(pos_ - 1)]);
        if (!isAccepted(ch_))
            setError(exBadChar);
    } while (ch_ == ' ');
}

// Limits the recursion, so that a long row of brackets or function names ends in exSyntax instead
// of using up the stack. Each successful call is matched by a --depth_ in primary.
bool TExpress::enter() {
    if (depth_ >= MaxDepth) {
        setError(exSyntax);
        return false;
    }
    ++depth_;
    return true;
}

// The character is read again as the start of the next operand: 2PI, 3SQRT(2).
void TExpress::implicitMultiply() {
    // In "2PI" ch_ is 'P' at position 2; it becomes '*' with pos_ at 1, and the nextChar in term
    // then reads the 'P' again.
    if (!failed() && (isDigit(ch_) || ch_ == '.' || isLetter(ch_))) {
        ch_ = '*';
        --pos_;
    }
}

// The tests are rearranged so that they do not compute the result they are checking: for a sum
// with positive b, a is compared with Bound - b.
bool TExpress::overflows(char op, double a, double b) {
    bool result = false;
    switch (op) {
    case '+':
        result = b > 0 ? Bound - b < a : -Bound - b > a;
        break;
    case '-':
        result = b < 0 ? Bound + b < a : -Bound + b > a;
        break;
    case '*':
        // With |a| up to 1 the product is no larger than |b|, so only a larger a needs the test,
        // and the division by it is harmless.
        result = std::fabs(a) > 1 && std::fabs(b) > Bound / std::fabs(a);
        break;
    case '/':
        result = b == 0 || (std::fabs(a) > 1 && std::fabs(1 / b) > Bound / std::fabs(a));
        break;
    }
    if (result)
        overflow_ = true;
    return result;
}

double TExpress::divide(double a, double b) {
    // Zero is caught before overflows, which would report it as exOverflow instead of exDivByZero.
    if (b == 0) {
        divZero_ = true;
        return 0;
    }
    return overflows('/', a, b) ? 0 : a / b;
}

double TExpress::expression() {
    if (failed())
        return 0;
    // A leading sign applies to the whole first term, so -2^2 is -4. Inside a term the minus
    // belongs to the factor: 3*-2^2 squares -2 and gives 12.
    bool negate = false;
    if (ch_ == '+' || ch_ == '-') {
        negate = ch_ == '-';
        nextChar();
    }
    double result = term();
    if (negate)
        result = -result;
    while (!failed() && (ch_ == '+' || ch_ == '-')) {
        const char op = char(ch_);
        nextChar();
        const double b = term();
        if (failed())
            return 0;
        result = overflows(op, result, b) ? 0 : op == '+' ? result + b : result - b;
    }
    return failed() ? 0 : result;
}

// An implied product ranks the same as a written '*' or '/', from left to right: 1/2PI is
// (1/2)*PI.
double TExpress::term() {
    if (failed())
        return 0;
    double result = power();
    implicitMultiply();
    while (!failed() && (ch_ == '*' || ch_ == '/')) {
        const char op = char(ch_);
        nextChar();
        const double b = power();
        if (failed())
            return 0;
        if (op == '*')
            result = overflows('*', result, b) ? 0 : result * b;
        else
            result = divide(result, b);
        implicitMultiply();
    }
    return failed() ? 0 : result;
}

double TExpress::power() {
    if (failed())
        return 0;
    double result = signedFactor();
    while (!failed() && ch_ == '^') { // left-associative: 2^3^2 is (2^3)^2
        nextChar();
        // The exponent may carry its own minus, as in 2^-1.
        const double b = signedFactor();
        if (failed())
            return 0;
        result = raise(result, b);
    }
    return failed() ? 0 : result;
}

// Powers are computed as exp(b * log|a|). That is why a base of 0 is refused for every exponent,
// and a negative base for an exponent that is not whole.
double TExpress::raise(double a, double b) {
    if (a == 0 || (a < 0 && !isWhole(b))) {
        domain_ = true;
        return 0;
    }
    const double logA = std::log(std::fabs(a));
    // Checks the product of logarithm and exponent itself; the test against ExpLimit below then
    // keeps the result under the bound. A very negative exponent simply runs towards 0.
    if (overflows('*', logA, b))
        return 0;
    const double exponent = logA * b;
    if (exponent > ExpLimit) {
        overflow_ = true;
        return 0;
    }
    const double result = std::exp(exponent);
    // The sign lost in fabs comes back for odd exponents: (-2)^3 gives exp(3 * log 2) = 8, and
    // fmod(3, 2) is 1, so the result is -8.
    return a < 0 && std::fmod(b, 2) != 0 ? -result : result;
}

// Takes one minus and no plus. 2--3 is 5, because expression takes the first minus and this method
// the second.
double TExpress::signedFactor() {
    if (failed())
        return 0;
    if (ch_ == '-') {
        nextChar();
        return -primary();
    }
    return primary();
}

// Walks over the digits, the point and the exponent only to find where the number ends; the value
// is then converted from that piece of the text.
double TExpress::number() {
    const int32_t start = pos_;
    while (!failed() && isDigit(ch_))
        nextChar();
    if (!failed() && ch_ == '.') {
        nextChar();
        while (!failed() && isDigit(ch_))
            nextChar();
    }
    // 2EXP(1) is 2 times EXP(1): the number ends before the 'E'.
    if (!failed() && ch_ == 'E' && !(size_t(pos_) < text_.size() && text_[size_t(pos_)] == 'X')) {
        nextChar();
        if (failed())
            return 0;
        // An 'E' must be followed by a sign or a digit: 1E-3 is read, 2E is exBadNumber.
        if (ch_ == '+' || ch_ == '-') {
            nextChar();
        } else if (!isDigit(ch_)) {
            setError(exBadNumber);
            return 0;
        }
        while (!failed() && isDigit(ch_))
            nextChar();
    }
    if (failed())
        return 0;
    // start is 1-based and pos_ is already one past the number. Spaces that nextChar skipped are
    // still in the text and are left out here, so "1 000" is 1000.
    std::string digits;
    for (int32_t i = start; i < pos_ && size_t(i) <= text_.size(); ++i)
        if (text_[size_t(i - 1)] != ' ')
            digits += text_[size_t(i - 1)];
    double value = 0;
    if (!TryStrToFloat(digits, value) || !std::isfinite(value)) {
        setError(exBadNumber);
        return 0;
    }
    return value;
}

double TExpress::factorial(double x) {
    if (x < 0 || !isWhole(x)) {
        invalid_ = true;
        return 0;
    }
    // 32! is about 2.6e35 and is the largest one answered. The check also keeps the cast to int
    // below in range.
    if (x >= 33) {
        overflow_ = true;
        return 0;
    }
    double result = 1;
    for (int i = 2; i <= int(x); ++i)
        result *= i;
    return result;
}

// This member hides the library's sinh within the class, so a large argument sets overflow_
// instead of giving infinity.
double TExpress::sinh(double x) {
    if (std::fabs(x) >= ExpLimit) {
        overflow_ = true;
        return 0;
    }
    return (std::exp(x) - std::exp(-x)) / 2;
}

double TExpress::cosh(double x) {
    if (std::fabs(x) >= ExpLimit) {
        overflow_ = true;
        return 0;
    }
    return (std::exp(x) + std::exp(-x)) / 2;
}

// Angles are in radians. LNG is the natural logarithm and LOG the one to base 10.
double TExpress::function(int index, double x) {
    constexpr double pi = std::numbers::pi;
    switch (index) {
    case fAbs:
        return std::fabs(x);
    case fSqrt:
        if (x < 0) {
            domain_ = true;
            return 0;
        }
        return std::sqrt(x);
    case fSqr:
        if (std::fabs(x) >= 1e19) { // the square would pass the bound, whatever the sign
            overflow_ = true;
            return 0;
        }
        return x * x;
    case fLng:
    case fLog:
        if (x < 0) {
            domain_ = true;
            return 0;
        }
        // The logarithm of 0 runs to minus infinity and is reported as exOverflow, while a
        // negative argument is exDomain.
        if (x == 0) {
            overflow_ = true;
            return 0;
        }
        return index == fLng ? std::log(x) : std::log(x) / std::log(10.0);
    case fExp:
        // Below the limit the result is taken as 0 without an error; only the upper side
        // overflows.
        if (x <= -ExpLimit)
            return 0;
        if (x >= ExpLimit) {
            overflow_ = true;
            return 0;
        }
        return std::exp(x);
    case fFact:
        return factorial(x);
    case fSinh:
        return sinh(x);
    case fCosh:
        return cosh(x);
    case fTanh:
    case fSech:
    case fCsch:
    case fCoth: {
        // Both are needed for the quotients, so an argument of 85 or more in size gives exOverflow
        // for all four functions.
        const double s = sinh(x);
        const double c = cosh(x);
        if (failed())
            return 0;
        switch (index) {
        case fTanh:
            return divide(s, c);
        case fSech:
            return divide(1, c);
        // The sine is 0 at 0, so CSCH 0 ends in divide as exDivByZero, and so does COTH 0.
        case fCsch:
            return divide(1, s);
        default:
            return divide(c, s);
        }
    }
    case fSin:
        return std::sin(x);
    case fCos:
        return std::cos(x);
    case fTan:
        return divide(std::sin(x), std::cos(x));
    case fSec:
        return divide(1, std::cos(x));
    case fCsc:
        return divide(1, std::sin(x));
    case fCot:
        return divide(std::cos(x), std::sin(x));
    case fAsin:
        if (std::fabs(x) > 1) {
            domain_ = true;
            return 0;
        }
        // At 1 and -1 the formula below would divide by sqrt(0), so the two ends are answered
        // directly.
        if (std::fabs(x) == 1)
            return x > 0 ? pi / 2 : -pi / 2;
        return std::atan(x / std::sqrt(1 - x * x));
    case fAcos:
        if (std::fabs(x) > 1) {
            domain_ = true;
            return 0;
        }
        // The formula below divides by x, so 0 needs its own answer.
        if (x == 0)
            return pi / 2;
        if (x == 1)
            return 0;
        if (x == -1)
            return pi;
        // For negative x the arctangent is negative, and adding pi brings it into the upper half
        // of the range: ACOS(-0.5) is -1.047 + 3.142 = 2.094.
        return std::atan(std::sqrt(1 - x * x) / x) + (x < 0 ? pi : 0);
    case fAtan:
        return std::atan(x);
    default:
        return 0;
    }
}

// Reads one operand: a number, a bracket, PI or a function with its argument. A '!' after it is
// applied here, before any '^' or minus sign, so 2^3! is 64 and -3! is -6.
double TExpress::primary() {
    if (failed())
        return 0;
    double result = 0;
    if (isDigit(ch_) || ch_ == '.') {
        result = number();
    } else if (isOpening(ch_)) {
        if (!enter())
            return 0;
        // A '!' inside the brackets belongs to what stands inside them, even in a function argument.
        const bool pending = argumentPending_;
        // The outer value is put back after the bracket: in SQRT(9)! the '!' waits for the root,
        // while in SQRT(3!) it acts on the 3.
        argumentPending_ = false;
        nextChar();
        result = expression();
        argumentPending_ = pending;
        --depth_;
        if (failed())
            return 0;
        if (!isClosing(ch_)) { // any closing bracket closes any opening one
            setError(exNoClose);
            return 0;
        }
        nextChar();
        // What cannot continue the formula after a bracket is taken as the next factor. In
        // "(2)(3)" the second '(' at position 4 becomes '*' with pos_ at 3, and term then reads
        // the bracket again.
        if (!failed() && ch_ != EndChar && ch_ != '!' && !isClosing(ch_) && ch_ != '*' && ch_ != '+' &&
            ch_ != '-' && ch_ != '/' && ch_ != '^') {
            ch_ = '*'; // (2)(3)
            --pos_;
        }
    } else {
        int index = -1;
        for (size_t i = 0; i < std::size(Names) && index < 0; ++i)
            if (pos_ >= 1 && text_.compare(size_t(pos_ - 1), Names[i].size(), Names[i]) == 0)
                index = int(i);
        // A missing operand lands here too: after "2+" the position is just past the text, no name
        // matches, and the result is exSyntax.
        if (index < 0) {
            setError(isLetter(ch_) ? exUnknownName : exSyntax);
            return 0;
        }
        // Moves to the last letter of the name, so that nextChar goes on to what follows it.
        pos_ += int32_t(Names[size_t(index)].size()) - 1;
        nextChar();
        if (index == fPi) {
            result = std::numbers::pi;
        } else {
            if (!enter())
                return 0;
            // Tells the argument to leave a following '!' to the function's result: SQRT 9! is
            // (SQRT 9)! = 6.
            argumentPending_ = true;
            // A bare argument ends before '^' and takes no sign: SIN 2^2 is (SIN 2)^2, and a
            // negative argument needs brackets, as in SIN(-1).
            const double x = primary(); // one operand: SQRT 16, SIN COS 0, SIN(PI/6)
            --depth_;
            if (failed())
                return 0;
            result = function(index, x);
            argumentPending_ = false;
            if (!failed() && ch_ == '!') {
                result = factorial(result);
                nextChar();
            }
        }
    }
    if (!failed() && !argumentPending_ && ch_ == '!') {
        result = factorial(result);
        nextChar();
    }
    return failed() ? 0 : result;
}
