/*
 * Numbers become text through one set of private helpers and are read back through another, with
 * std::to_chars and std::from_chars doing the digits. FormatV walks a format from left to right:
 * readCount takes the counts, convert picks a text maker by type letter, and blanks for the width
 * are added last. The text makers rely on readCount having bounded the precision, because toChars
 * writes into a fixed buffer. The parsers trim first, demand that the whole rest is one number,
 * and leave the caller's value untouched on failure. No state is kept between calls.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Widths and precisions beyond this are clamped: a damaged format must not allocate without bound.
constexpr int maxFieldSize = 1000;
// 2^63, the first double above the int64 range.
constexpr double int64Limit = 9223372036854775808.0;

int64_t clampToInt64(double r) {
    // NaN must go first: it fails both range tests below and would reach the cast, which is
    // undefined for it and for values out of range.
    if (std::isnan(r))
        return 0;
    // The int64 maximum has no exact double, so the test is >= 2^63. The minimum, -2^63, is exact,
    // so below it takes a strict < and -2^63 itself passes to the cast.
    if (r >= int64Limit)
        return std::numeric_limits<int64_t>::max();
    if (r < -int64Limit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

bool isBlank(char c) {
    // Without the cast, a signed char of 0x80 or above would be negative and count as a blank, and
    // trimming would eat into UTF-8 characters.
    return static_cast<unsigned char>(c) <= ' ';
}

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view, since the first loop runs up to `last`.
std::string_view trimView(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

char asciiUpper(char c) {
    // Bytes outside a-z pass unchanged, so the bytes of a multi-byte UTF-8 character survive
    // folding.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// std::to_chars never consults the C library's locale, so '.' is the separator whatever LC_NUMERIC says.
std::string toChars(double value, std::chars_format fmt, int precision) {
    // Fixed notation of 1e308 with the largest precision: ~310 digits before the point plus the decimals.
    char buffer[400 + maxFieldSize];
    // The longest fixed text is a sign, 309 digits, a point and maxFieldSize decimals, which fits.
    // A larger precision would fail here and give an empty string, which the callers pass on.
    auto res = std::to_chars(buffer, buffer + sizeof buffer, value, fmt, precision);
    if (res.ec != std::errc())
        return std::string();
    return std::string(buffer, res.ptr);
}

std::string nonFinite(double value) {
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// A result whose digits are all zero prints without a sign ("-0.00" reads as a fault on a display).
void dropNegativeZero(std::string &s) {
    if (s.empty() || s[0] != '-')
        return;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '1' && c <= '9')
            return;
        // Only the mantissa decides whether the number is zero: "-0.00e+00" loses its sign,
        // "-1.00e+00" has already returned at the 1.
        if (c == 'e' || c == 'E')
            break;
    }
    s.erase(0, 1);
}

// "1.5e+20" -> "1.5E20", "1e-05" -> "1E-5".
std::string generalText(double value, int precision) {
    if (!std::isfinite(value))
        return nonFinite(value);
    std::string s = toChars(value, std::chars_format::general, precision);
    dropNegativeZero(s);
    size_t e = s.find('e');
    if (e == std::string::npos)
        return s;
    std::string mantissa = s.substr(0, e);
    bool negative = e + 1 < s.size() && s[e + 1] == '-';
    size_t digits = e + 1;
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-'))
        ++digits;
    // to_chars writes at least two exponent digits. The `digits + 1` bound keeps the last one even
    // when it is 0.
    while (digits + 1 < s.size() && s[digits] == '0')
        ++digits;
    return mantissa + (negative ? "E-" : "E") + s.substr(digits);
}

// Scientific with `precision` significant digits, an always-signed exponent of at least 3 digits.
std::string exponentText(double value, int precision) {
    if (!std::isfinite(value))
        return nonFinite(value);
    // The digit before the point counts as significant, so precision 3 asks for 2 decimals: 1500
    // gives "1.50e+03" and ends as "1.50E+003". A precision of 0 is treated as 1.
    std::string s = toChars(value, std::chars_format::scientific, std::max(precision, 1) - 1);
    dropNegativeZero(s);
    size_t e = s.find('e');
    if (e == std::string::npos)
        return s;
    char sign = '+';
    size_t digits = e + 1;
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-'))
        sign = s[digits++];
    std::string exponent = s.substr(digits);
    while (exponent.size() < 3)
        exponent.insert(0, 1, '0');
    return s.substr(0, e) + 'E' + sign + exponent;
}

std::string fixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return nonFinite(value);
    std::string s = toChars(value, std::chars_format::fixed, decimals);
    // Rounding can produce the zero: -0.004 with 2 decimals is "-0.00" until here, then "0.00".
    dropNegativeZero(s);
    return s;
}

// Fixed text with ',' between each group of three integer digits.
std::string numberText(double value, int decimals) {
    std::string s = fixedText(value, decimals);
    if (!std::isfinite(value))
        return s;
    size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t end = s.find('.');
    if (end == std::string::npos)
        end = s.size();
    // Works from the right, so an insertion never shifts a position still to be visited.
    // "1234567.50" has end 7: commas go in at 4 and then at 1, giving "1,234,567.50". Stopping at
    // start + 3 prevents a comma before the first digit or right after the sign.
    for (size_t i = end; i > start + 3; i -= 3)
        s.insert(i - 3, 1, ',');
    return s;
}

std::string hexText(uint64_t value) {
    char buffer[24];
    // A 64-bit value has at most 16 hex digits, so this cannot run out of room and the error code
    // needs no check.
    auto res = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string s(buffer, res.ptr);
    for (char &c : s)
        c = asciiUpper(c);
    return s;
}

// Integers passed to %u/%x/%p are usually 32-bit values: a negative one in that range shows as its
// 32-bit pattern ("FFFFFFFF" for -1), as it would have in the original 32-bit program.
uint64_t unsignedPattern(int64_t value) {
    // Values below the int32 range keep all 64 bits: -2147483649 shows as FFFFFFFF7FFFFFFF.
    if (value < 0 && value >= std::numeric_limits<int32_t>::min())
        return uint64_t(uint32_t(int32_t(value)));
    return uint64_t(value);
}

void padDigits(std::string &digits, int minDigits) {
    // An absent precision arrives as -1. It has to be ruled out before the cast, which would turn
    // it into a huge size. Longer numbers are never cut.
    if (minDigits > 0 && digits.size() < size_t(minDigits))
        digits.insert(0, size_t(minDigits) - digits.size(), '0');
}

// Precision cut on a whole UTF-8 character, never inside one.
std::string truncateText(const std::string &s, int precision) {
    // Precision counts bytes. For "aé" (3 bytes) and precision 2, s[2] is the second byte of "é",
    // so the cut moves back to 1 and "a" remains.
    if (precision < 0 || s.size() <= size_t(precision))
        return s;
    size_t cut = size_t(precision);
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

// Reads a decimal count or '*' (taken from the next integer argument); -1 when absent.
int readCount(std::string_view format, size_t &pos, const std::vector<TFormatArg> &args, size_t &argIndex) {
    if (pos < format.size() && format[pos] == '*') {
        ++pos;
        int64_t v = 0;
        if (argIndex < args.size()) {
            if (auto p = std::get_if<int64_t>(&args[argIndex].Value()))
                v = *p;
            // The argument is used up even when it is no integer; the count is then 0, as it is
            // for a negative one.
            ++argIndex;
        }
        return int(std::clamp<int64_t>(v, 0, maxFieldSize));
    }
    if (pos >= format.size() || format[pos] < '0' || format[pos] > '9')
        return -1;
    int v = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        // Clamping at each digit keeps v * 10 + 9 at 10009 or less, so a long row of digits cannot
        // overflow the int.
        v = std::min(v * 10 + (format[pos] - '0'), maxFieldSize);
        ++pos;
    }
    return v;
}

bool argAsDouble(const TFormatArg &arg, double &value) {
    if (auto d = std::get_if<double>(&arg.Value())) {
        value = *d;
        return true;
    }
    // Integers are accepted for the floating conversions, so %f with 3 prints "3.00". Beyond 2^53
    // they may round.
    if (auto i = std::get_if<int64_t>(&arg.Value())) {
        value = double(*i);
        return true;
    }
    return false;
}

// Text of one conversion; false when the argument does not suit it (nothing is written).
bool convert(char type, const TFormatArg &arg, int precision, std::string &out) {
    // `type` must already be upper case, and `precision` is -1 when the format gave none. Each
    // case checks the argument's kind before it touches `out`.
    const int64_t *integer = std::get_if<int64_t>(&arg.Value());
    double real = 0;
    switch (type) {
    case 'D': {
        if (!integer)
            return false;
        // Negating as unsigned is defined for the int64 minimum too, whose magnitude 2^63 does not
        // fit an int64.
        uint64_t magnitude = *integer < 0 ? 0 - uint64_t(*integer) : uint64_t(*integer);
        std::string digits = std::to_string(magnitude);
        // Padding comes before the sign, so the precision counts digits only: -7 with "%.3d" gives
        // "-007".
        padDigits(digits, precision);
        out = (*integer < 0 ? "-" : "") + digits;
        return true;
    }
    case 'U':
        if (!integer)
            return false;
        out = std::to_string(unsignedPattern(*integer));
        padDigits(out, precision);
        return true;
    case 'X':
        if (!integer)
            return false;
        out = hexText(unsignedPattern(*integer));
        padDigits(out, precision);
        return true;
    case 'P':
        if (!integer)
            return false;
        out = hexText(unsignedPattern(*integer));
        // Pointers show at least 8 digits whatever precision was given.
        padDigits(out, 8);
        return true;
    case 'S': {
        auto text = std::get_if<std::string>(&arg.Value());
        if (!text)
            return false;
        out = truncateText(*text, precision);
        return true;
    }
    case 'F':
        if (!argAsDouble(arg, real))
            return false;
        out = fixedText(real, precision < 0 ? 2 : precision);
        return true;
    case 'N':
    case 'M':
        if (!argAsDouble(arg, real))
            return false;
        out = numberText(real, precision < 0 ? 2 : precision);
        return true;
    case 'E':
        if (!argAsDouble(arg, real))
            return false;
        out = exponentText(real, precision < 0 ? 15 : precision);
        return true;
    case 'G':
        if (!argAsDouble(arg, real))
            return false;
        // Here a precision of 0 also means the default, unlike %f, where 0 asks for no decimals.
        out = generalText(real, precision <= 0 ? 15 : precision);
        return true;
    default:
        return false;
    }
}

bool parseInt64(std::string_view text, int64_t &value) {
    std::string_view t = trimView(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // A digit must follow at once, so a lone sign, a second sign or a blank after the sign is
    // refused.
    if (t.empty() || t[0] < '0' || t[0] > '9')
        return false;
    uint64_t magnitude = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), magnitude, 10);
    // Besides overflow this refuses trailing text: "12.5" stops at the point and is no integer.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return false;
    constexpr uint64_t maxPositive = uint64_t(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1)
            return false;
        // The minimum has no positive counterpart in int64, so it cannot be made by negating and
        // is given directly.
        value = magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    } else {
        if (magnitude > maxPositive)
            return false;
        value = int64_t(magnitude);
    }
    return true;
}

} // namespace

int64_t Round(double value) {
    // nearbyint follows the current floating-point rounding mode; the default one gives 2 for 2.5
    // and 4 for 3.5.
    return clampToInt64(std::nearbyint(value));
}

int64_t RoundEx(double value) {
    // std::round ignores the rounding mode: 2.5 gives 3 and -2.5 gives -3.
    return clampToInt64(std::round(value));
}

int64_t Trunc(double value) {
    return clampToInt64(std::trunc(value));
}

// `argIndex` is the next argument to use, shared by '*' counts and values: "%*d" with 6 and 42
// takes 6 as the width, then prints 42 after four blanks. A specifier that cannot be served is
// dropped and the scan goes on.
std::string FormatV(std::string_view format, const std::vector<TFormatArg> &args) {
    std::string result;
    size_t argIndex = 0;
    size_t pos = 0;
    while (pos < format.size()) {
        char c = format[pos++];
        if (c != '%') {
            result += c;
            continue;
        }
        if (pos < format.size() && format[pos] == '%') {
            result += '%';
            ++pos;
            continue;
        }
        // "%[index:][-][width][.prec]type"
        int first = readCount(format, pos, args, argIndex);
        // The number just read is an index only if ':' follows; otherwise it is the width. An
        // index counts from 0 and moves the sequence itself: after "%1:s" a plain "%s" takes
        // argument 2.
        if (pos < format.size() && format[pos] == ':') {
            ++pos;
            if (first >= 0)
                argIndex = size_t(first);
            first = -1;
        }
        bool leftAlign = false;
        if (first < 0 && pos < format.size() && format[pos] == '-') {
            leftAlign = true;
            ++pos;
        }
        int width = first >= 0 ? first : readCount(format, pos, args, argIndex);
        int precision = -1;
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            // A point without digits means precision 0; -1 is left for a specifier without a
            // point.
            precision = std::max(readCount(format, pos, args, argIndex), 0);
        }
        if (pos >= format.size())
            break;
        char type = asciiUpper(format[pos++]);
        // An unknown letter is swallowed with its specifier but uses up no value argument.
        if (std::string_view("DUXPSFNMEG").find(type) == std::string_view::npos)
            continue;
        if (argIndex >= args.size())
            continue;
        std::string text;
        // The index advances even when the argument does not suit the letter, so later specifiers
        // keep their own arguments.
        if (!convert(type, args[argIndex++], precision, text))
            continue;
        // Width counts bytes, so text with multi-byte characters gets fewer blanks than its look
        // suggests. Longer text is never cut.
        if (width > 0 && text.size() < size_t(width)) {
            size_t pad = size_t(width) - text.size();
            if (leftAlign)
                text.append(pad, ' ');
            else
                text.insert(0, pad, ' ');
        }
        result += text;
    }
    return result;
}

std::string FloatToStr(double value) {
    // Fifteen digits hide binary noise (0.1 + 0.2 prints "0.3"), but reading the text back may not
    // give the identical double.
    return generalText(value, 15);
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

bool TryStrToFloat(std::string_view text, double &value) {
    std::string_view t = trimView(text);
    // from_chars takes a leading '-' but no '+', so the plus is removed while the minus stays and
    // is only stepped over for the check. "+-5" fails because its '-' is then checked as a first
    // digit.
    size_t lead = 0;
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    else if (!t.empty() && t[0] == '-')
        lead = 1;
    // from_chars would also take "inf", "nan" and a second sign: a number starts with a digit or '.'.
    if (t.size() <= lead || !((t[lead] >= '0' && t[lead] <= '9') || t[lead] == '.'))
        return false;
    double parsed = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), parsed, std::chars_format::general);
    // A lone "." passes the check above and fails here, as do "1.5x" and "1e999", which is out of
    // range.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text) {
    return StrToFloatDef(text, 0.0);
}

double StrToFloatDef(std::string_view text, double def) {
    double value = 0;
    return TryStrToFloat(text, value) ? value : def;
}

bool TryStrToInt(std::string_view text, int64_t &value) {
    return parseInt64(text, value);
}

int64_t StrToIntDef(std::string_view text, int64_t def) {
    int64_t value = 0;
    return parseInt64(text, value) ? value : def;
}

std::string ContentStamp(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits of the hash.
    // The product wraps modulo 2^64, and the order of bytes matters.
    for (const char c : bytes)
        h = (h ^ uint8_t(c)) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string Trim(std::string_view text) {
    return std::string(trimView(text));
}

std::string UpperCase(std::string_view text) {
    std::string s(text);
    for (char &c : s)
        c = asciiUpper(c);
    return s;
}

std::string LowerCase(std::string_view text) {
    std::string s(text);
    for (char &c : s)
        c = asciiLower(c);
    return s;
}

bool SameText(std::string_view a, std::string_view b) {
    // Folding never changes a length, so texts of different sizes cannot match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

uint32_t ColorToRgb(uint32_t vclColor) {
    // Swaps the outer two bytes, leaves the middle one and drops the top one: 0x112233 becomes
    // 0x332211.
    return ((vclColor & 0xFFu) << 16) | (vclColor & 0xFF00u) | ((vclColor >> 16) & 0xFFu);
}
