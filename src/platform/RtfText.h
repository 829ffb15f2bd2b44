// The plain text of a rich-text (RTF) file, in place of the platform's rich edit loader: groups,
// control words, hidden destinations (font and colour tables, pictures, ...), "\'hh" bytes in the
// file's code page or the current font's character set, "\uN" characters. Formatting is dropped.
// A damaged file gives the text that could be read; one pass over the bytes, so it never hangs.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text; paragraphs and line breaks end in '\n'.
std::string RtfToText(std::string_view rtf);
