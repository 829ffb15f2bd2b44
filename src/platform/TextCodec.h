// Text encodings of files shared with older Windows machines: UTF-8 checks and GBK decoding; long
// names made breakable for the screen.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// GBK bytes as UTF-8 (iconv). A byte iconv cannot decode is kept as it is; when iconv is not
// available at all the bytes come back unchanged.
std::string GbkToUtf8(std::string_view bytes);

// The same, but each byte that is no GBK becomes U+FFFD: the result is always valid UTF-8, so text
// that is saved and read again is not decoded a second time.
std::string GbkToValidUtf8(std::string_view bytes);

// UTF-8 text as GBK bytes for files read by older machines; a character GBK lacks (or a byte
// that is no UTF-8) becomes '?'.
std::string Utf8ToGbk(std::string_view text);

// Drops a leading UTF-8 byte order mark.
std::string_view StripUtf8Bom(std::string_view bytes);

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

// UTF-8 text with a break chance (U+200B, zero width) after each path separator or '_' and after
// every 40 characters of a run without a blank, so that a long name wraps within a box or a tip.
std::string BreakableText(std::string_view text);
