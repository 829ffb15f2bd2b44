// Locale-independent numbers and text: rounding, Delphi-style Format, float text and parsing.
// Every routine here is thread-safe and never looks at the C library's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Halves to even (the default rounding of compiled values and register values).
int64_t Round(double value);
// Halves away from zero (drawing-to-screen conversions).
int64_t RoundEx(double value);
// Towards zero.
int64_t Trunc(double value);

// One argument of Format: an integer, a floating value or a text.
class TFormatArg {
public:
    TFormatArg(int v) : value_(int64_t(v)) {}
    TFormatArg(unsigned v) : value_(int64_t(v)) {}
    TFormatArg(long v) : value_(int64_t(v)) {}
    TFormatArg(unsigned long v) : value_(int64_t(v)) {}
    TFormatArg(long long v) : value_(int64_t(v)) {}
    TFormatArg(unsigned long long v) : value_(int64_t(v)) {}
    TFormatArg(short v) : value_(int64_t(v)) {}
    TFormatArg(unsigned short v) : value_(int64_t(v)) {}
    TFormatArg(signed char v) : value_(int64_t(v)) {}
    TFormatArg(unsigned char v) : value_(int64_t(v)) {}
    TFormatArg(double v) : value_(v) {}
    TFormatArg(float v) : value_(double(v)) {}
    TFormatArg(const char *v) : value_(std::string(v ? v : "")) {}
    TFormatArg(std::string v) : value_(std::move(v)) {}
    TFormatArg(std::string_view v) : value_(std::string(v)) {}
    TFormatArg(char v) : value_(std::string(1, v)) {}

    const std::variant<int64_t, double, std::string> &Value() const { return value_; }

private:
    std::variant<int64_t, double, std::string> value_;
};

// Delphi-style formatting: %d %u %x %s %f %e %g %n %m %p with flags, width and precision.
// Differences from printf: "%f" without a precision gives 2 decimals, %x is upper case, "%.4d"
// pads with zeros. A missing or mismatched argument writes nothing for that specifier.
std::string FormatV(std::string_view format, const std::vector<TFormatArg> &args);

template <class... A> std::string Format(std::string_view format, const A &...args) {
    return FormatV(format, std::vector<TFormatArg>{TFormatArg(args)...});
}

// Shortest text of at most 15 significant digits ("0.1", "12.5", "1E20", "1E-5").
std::string FloatToStr(double value);
std::string IntToStr(int64_t value);

// Decimal point '.', blanks trimmed, optional sign and exponent; no "inf"/"nan", no hex.
bool TryStrToFloat(std::string_view text, double &value);
// 0 when the text is no number.
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double def);
bool TryStrToInt(std::string_view text, int64_t &value);
int64_t StrToIntDef(std::string_view text, int64_t def);

// Blanks and control characters (<= ' ') off both ends, as Delphi's Trim.
std::string Trim(std::string_view text);
// ASCII-only case folding (names of files, sections and keys).
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// A stamp of the bytes (16 hex digits, FNV-1a 64): files saved as a pair name each other's content
// by it, so that a reader can tell a pair of two saves.
std::string ContentStamp(std::string_view bytes);

// VCL colour 0x00BBGGRR to 0xRRGGBB.
uint32_t ColorToRgb(uint32_t vclColor);
