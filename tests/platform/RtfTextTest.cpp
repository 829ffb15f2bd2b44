/*
 * Runs small RTF documents through RtfToText and compares the UTF-8 text that comes back byte for
 * byte. One table holds well-formed input, the other damaged input, which must still give the text
 * that could be read.
 */
#include "platform/RtfText.h"

#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RtfTextTest, TextOfWellFormedFiles) {
    struct TCase {
        const char *name, *rtf, *text;
    } const cases[] = {
        {"tables and formatting dropped",
         R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil Arial;}}{\colortbl ;\red255\green0\blue0;})"
         R"({\*\generator Riched20 10.0;}\viewkind4\uc1\pard\cf1\b\f0\fs20 G01\b0  line\par X\tab 5\line end})",
         "G01 line\nX\t5\nend"},
        {"escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
        {"GBK bytes of the file's code page", R"({\rtf1\ansi\ansicpg936 \'b2\'e2\'ca\'d4 G92})",
         "\xE6\xB5\x8B\xE8\xAF\x95 G92"},
        {"a font's character set over the file's code page",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset134 SimSun;}}\f1\'b2\'e2\f0 \'e9})",
         "\xE6\xB5\x8B\xC3\xA9"},
        {"unicode with its fallback skipped", R"({\rtf1\uc1\u27979?\uc2\u35797\'3f\'3f!})",
         "\xE6\xB5\x8B\xE8\xAF\x95!"},
        {"negative unicode value", R"({\rtf1\u-3913?})", "\xEF\x82\xB7"},
        {"hidden destinations", R"({\rtf1{\*\unknown x}{\info{\title T}}{\pict 0a0b}shown})", "shown"},
        {"field result kept, instruction hidden",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(RtfToText(c.rtf), c.text) << c.name;
}

TEST(RtfTextTest, DamagedFilesGiveWhatCouldBeRead) {
    struct TCase {
        const char *name;
        // An owning string, since the nesting row is built at run time; its 100000 open groups
        // could exhaust the stack of a reader that recursed into each.
        std::string rtf;
        std::string text;
    } const cases[] = {
        {"groups never closed", R"({\rtf1 abc {\b def)", "abc def"},
        {"too many closing braces", R"({\rtf1 a}}} b})", "a b"},
        {"backslash at the end", "{\\rtf1 ab\\", "ab"},
        {"cut hex byte", R"({\rtf1 a\'4)", "a"},
        {"binary length past the end", R"({\rtf1 a\bin99999999999 xyz)", "a"},
        {"GBK lead byte without its trail", R"({\rtf1\ansicpg936 \'b2 z})", "\xEF\xBF\xBD z"},
        {"deep nesting", std::string(100000, '{') + "deep" + std::string(100000, '}'), "deep"},
        {"unknown code page read as Latin-1", R"({\rtf1\ansicpg99999 \'e9})", "\xC3\xA9"},
    };
    for (const TCase &c : cases) {
        const std::string text = RtfToText(c.rtf);
        EXPECT_EQ(text, c.text) << c.name;
        // Broken bytes must be dropped or become U+FFFD, never pass through raw.
        EXPECT_TRUE(IsValidUtf8(text)) << c.name;
    }
}

} // namespace
