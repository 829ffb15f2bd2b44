/*
 * Checks UTF-8, converts between it and GBK, and adds break chances to text for display. Both
 * directions of conversion share convertText, which runs iconv in pieces and asks its caller what
 * to write and how far to go on at bytes that do not convert. When iconv cannot open a conversion,
 * each direction falls back to a plain pass that keeps at least the ASCII. Each call opens and
 * closes its own descriptor, so calls share nothing.
 */
#include "platform/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        // Plain ASCII, a program's usual text, is passed over eight bytes at a time.
        for (uint64_t word; n - i >= 8; i += 8) {
            std::memcpy(&word, bytes.data() + i, 8);
            // The mask picks the top bit of each byte. A word with any bit set is left to the code
            // below, which takes one character and then returns to this fast loop.
            if (word & 0x8080808080808080u)
                break;
        }
        // The fast loop may have consumed the last byte, and bytes[i] would then lie past the end.
        if (i == n)
            break;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        // C0 and C1 could only start overlong forms, so two-byte sequences need no length check
        // later. A stray continuation byte or a lead above F4 ends in the last branch.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Lead bytes alone do not rule these out: E0 80 80 is overlong, ED A0 80 is the surrogate
        // D800, and F4 90 80 80 is 0x110000.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {

// Converts with iconv; at a sequence it cannot convert, `bad` appends its replacement and answers
// how many bytes to pass over. False when iconv cannot open the conversion.
template <class Bad>
bool convertText(const char *to, const char *from, std::string_view bytes, std::string &out, Bad bad) {
    // `bad` must answer at least 1, or the loop would meet the same byte forever. Its answer is
    // capped to the bytes left so that inLeft cannot wrap.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A two-byte GBK character usually takes three bytes in UTF-8, hence the half more.
    out.reserve(bytes.size() * 3 / 2 + 4);
    char buffer[1024];
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Taken before the result is looked at: iconv may have converted good bytes before it
        // stopped.
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the buffer was full; `in` has moved on and the next round continues
        // from there.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or a truncated sequence at the end: go on after it.
        const size_t skip = std::min(inLeft, bad(std::string_view(in, inLeft), out));
        in += skip;
        inLeft -= skip;
        // Puts the descriptor back in its initial state, so the bytes after the skipped ones are
        // read afresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return true;
}

// `undecodable` empty keeps such a byte as it is.
std::string decodeGbk(std::string_view bytes, std::string_view undecodable) {
    std::string out;
    const bool converted =
        convertText("UTF-8", "GBK", bytes, out, [&](std::string_view rest, std::string &o) {
            if (undecodable.empty())
                o.push_back(rest[0]);
            else
                o += undecodable;
            // Passes over one byte only, since the next may start a valid character.
            return size_t(1);
        });
    if (converted)
        return out;
    if (undecodable.empty())
        return std::string(bytes);
    // Without iconv, replacing each byte above ASCII still gives valid UTF-8 as long as
    // `undecodable` is itself valid.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) < 0x80)
            out.push_back(c);
        else
            out += undecodable;
    return out;
}

} // namespace

std::string GbkToUtf8(std::string_view bytes) {
    return decodeGbk(bytes, {});
}

std::string GbkToValidUtf8(std::string_view bytes) {
    return decodeGbk(bytes, "\xEF\xBF\xBD");
}

std::string Utf8ToGbk(std::string_view text) {
    std::string out;
    // A character GBK lacks, or no UTF-8: one '?' for the whole character.
    const bool converted = convertText("GBK", "UTF-8", text, out, [](std::string_view rest, std::string &o) {
        o.push_back('?');
        size_t skip = 1;
        // Continuation bytes belong to the character already replaced; left in, each would fail
        // again and add its own '?'.
        while (skip < rest.size() && (static_cast<unsigned char>(rest[skip]) & 0xC0) == 0x80)
            ++skip;
        return skip;
    });
    if (!converted)
        for (char c : text)
            out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    return out;
}

std::string_view StripUtf8Bom(std::string_view bytes) {
    // The result is a view into the same bytes, and only one mark is removed.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

std::string BreakableText(std::string_view text) {
    constexpr int LongestRun = 40;
    constexpr std::string_view Break = "\u200B";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out.push_back(c);
        // Breaks only after a whole character: the next byte starts one.
        if (i + 1 < text.size() && (uint8_t(text[i + 1]) & 0xC0) == 0x80)
            continue;
        // Reached once per character, on its last byte, so `run` counts characters and not bytes.
        // A 100-character name without blanks or separators gets breaks after 40 and 80. The
        // breaks are real characters in the result, so it no longer equals the name it shows.
        run = uint8_t(c) <= ' ' ? 0 : run + 1;
        if (c == '/' || c == '\\' || c == '_' || run >= LongestRun) {
            out += Break;
            run = 0;
        }
    }
    return out;
}
