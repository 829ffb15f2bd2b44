/*
 * Walks the RTF bytes once from front to back and collects the visible text as UTF-8. Braces push
 * and pop a group state, a backslash leads to the control word parser, and other bytes go to the
 * output unless the group is hidden. Bytes outside ASCII gather in a pending run that is decoded
 * in one code page as soon as something else has to be written, so the order of the text is kept.
 * The font table fills a map from font number to code page, which later font changes consult.
 */
#include "platform/RtfText.h"

#include "platform/TextCodec.h"

#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Nesting beyond this is read as if it were one level (a damaged or hostile file).
constexpr size_t MaxDepth = 512;

// NUL, surrogates and values past U+10FFFF become U+FFFD, so the output stays valid UTF-8. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string &out, uint32_t cp) {
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The Windows code page of an RTF font character set; 0 when it names none.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

const iconv_t NoCodec = reinterpret_cast<iconv_t>(-1);

// The decoders of the code pages met in one file, opened once each.
class TCodecs {
public:
    TCodecs() = default;
    TCodecs(const TCodecs &) = delete;
    TCodecs &operator=(const TCodecs &) = delete;
    ~TCodecs() {
        for (auto &[page, cd] : codecs_)
            if (cd != NoCodec)
                iconv_close(cd);
    }
    iconv_t Get(int codePage) {
        const auto it = codecs_.find(codePage);
        if (it != codecs_.end())
            return it->second;
        iconv_t cd = NoCodec;
        if (codePage > 0) {
            // Page 936 is opened under the name GBK; the others follow the pattern, so 1252
            // becomes "CP1252".
            const std::string name = codePage == 936 ? "GBK" : "CP" + std::to_string(codePage);
            cd = iconv_open("UTF-8", name.c_str());
        }
        // A failed open is stored too, so an unknown page is not tried again for every run of
        // bytes.
        codecs_.emplace(codePage, cd);
        return cd;
    }

private:
    std::map<int, iconv_t> codecs_;
};

// Bytes of one code page decoded to UTF-8; a byte that cannot be decoded becomes U+FFFD.
void decodeBytes(std::string &out, const std::string &bytes, iconv_t cd) {
    if (bytes.empty())
        return;
    if (cd == NoCodec) {
        // No such code page here: the bytes as Latin-1.
        for (unsigned char c : bytes)
            appendUtf8(out, c);
        return;
    }
    // iconv wants a mutable input pointer and moves it forward, hence the copy.
    std::string in = bytes;
    char *inPtr = in.data();
    size_t inLeft = in.size();
    // Four output bytes for each input byte leave ample room. The loop takes every error with
    // input left for a bad byte, so a buffer that ran full would lose text.
    std::vector<char> buffer(in.size() * 4 + 8);
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // What was converted before an error is already in the buffer and must be appended first,
        // so that U+FFFD lands in its proper place. A lone lead byte 82 at the end of a CP932 run
        // leaves one byte of input and ends here as U+FFFD.
        out.append(buffer.data(), size_t(outPtr - buffer.data()));
        if (r == size_t(-1) && inLeft > 0) {
            // An invalid or cut sequence: one byte is lost and shown as such.
            appendUtf8(out, 0xFFFD);
            ++inPtr;
            --inLeft;
        }
    }
    // Puts the decoder back in its initial state, because the next run of this code page uses the
    // same one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

// Settings that belong to one brace group. An opening brace copies them and a closing brace drops
// the copy, so a font or a hidden flag set inside a group ends with it.
struct TGroupState {
    bool hidden = false;      // a destination whose text is not shown
    bool fontTable = false;   // inside the font table
    int font = -1;            // current font number
    int skipAfterUnicode = 1; // \ucN
};

// Compares the whole word and its case; the font table is caught earlier in apply, which has to
// set a second flag for it.
bool isHiddenDestination(const std::string &word) {
    static const char *const names[] = {"fonttbl",
                                        "colortbl",
                                        "stylesheet",
                                        "info",
                                        "pict",
                                        "object",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "listtable",
                                        "listoverridetable",
                                        "rsidtbl",
                                        "generator",
                                        "xmlnstbl",
                                        "themedata",
                                        "colorschememapping",
                                        "latentstyles",
                                        "datastore",
                                        "fldinst",
                                        "filetbl",
                                        "revtbl",
                                        "bkmkstart",
                                        "bkmkend",
                                        "footnote",
                                        "annotation",
                                        "private",
                                        "pgdsctbl",
                                        "mmathPr",
                                        "wgrffmtfilter"};
    for (const char *n : names)
        if (word == n)
            return true;
    return false;
}

// Reader for one text: Run moves the output out at its end, so an object serves for a single call.
// The position only grows, which bounds the work by the input length.
class TRtfReader {
public:
    explicit TRtfReader(std::string_view rtf) : s_(rtf) {}

    std::string Run() {
        // The base state for text outside any group. A closing brace never removes it, so state()
        // finds an entry even with surplus braces.
        stack_.push_back(TGroupState{});
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '{') {
                ++pos_;
                // With 512 states on the stack, further opening braces are only counted, and
                // closing braces use up that count before they pop. Two groups too many thus take
                // two closing braces before the stack shrinks again; what they change stays with
                // the deepest stored group.
                if (stack_.size() < MaxDepth)
                    stack_.push_back(stack_.back());
                else
                    ++overflow_;
                continue;
            }
            if (c == '}') {
                ++pos_;
                // A lead byte left over at the end of a group must not join with a byte that
                // follows the brace.
                flushBytes();
                if (overflow_ > 0)
                    --overflow_;
                else if (stack_.size() > 1)
                    stack_.pop_back();
                continue;
            }
            if (c == '\\') {
                controlWord();
                continue;
            }
            ++pos_;
            // Raw line ends only lay out the file; a line break in the text comes from a control
            // word or an escaped newline.
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            if (state().fontTable) {
                // A semicolon ends a font entry. Until the next \fN, a character set then belongs
                // to no font.
                if (c == ';')
                    fontNumber_ = -1;
                continue;
            }
            emitByte(static_cast<unsigned char>(c));
        }
        flushBytes();
        return std::move(out_);
    }

private:
    TGroupState &state() { return stack_.back(); }

    // The current font's page wins if its character set named one. An unknown font, or one stored
    // with page 0, falls back to the document's page.
    int codePage() const {
        const TGroupState &g = stack_.back();
        const auto it = fontPages_.find(g.font);
        return it != fontPages_.end() && it->second > 0 ? it->second : documentPage_;
    }

    void emitByte(unsigned char c) {
        if (state().hidden)
            return;
        // ASCII goes straight out only when no run is pending, because the second byte of a
        // double-byte character can lie in the ASCII range. In CP932 the bytes 83 5C are one
        // character, so 5C has to join the waiting 83 and not appear as a backslash.
        if (c < 0x80 && pending_.empty()) {
            out_ += char(c);
            return;
        }
        const int page = codePage();
        // A run is decoded in one page, so a change of page closes it first.
        if (!pending_.empty() && page != pendingPage_)
            flushBytes();
        pendingPage_ = page;
        pending_ += char(c);
    }

    void emitText(const char *utf8) {
        // Pending bytes stand before this text in the file and must be written first. They are
        // visible even if the present group is hidden, since emitByte takes none from hidden
        // groups.
        flushBytes();
        if (!state().hidden)
            out_ += utf8;
    }

    void emitChar(uint32_t cp) {
        flushBytes();
        if (!state().hidden)
            appendUtf8(out_, cp);
    }

    void flushBytes() {
        if (pending_.empty())
            return;
        decodeBytes(out_, pending_, codecs_.Get(pendingPage_));
        pending_.clear();
    }

    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Skips the fallback characters after \uN: plain characters and \'hh each count one.
    void skipFallback(int count) {
        while (count > 0 && pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                    pos_ = std::min(s_.size(), pos_ + 4);
                } else if (pos_ + 1 < s_.size() && !isAlpha(s_[pos_ + 1])) {
                    pos_ += 2;
                } else {
                    return; // a control word ends the fallback
                }
            } else if (c == '\r' || c == '\n') {
                ++pos_;
                continue;
            } else {
                ++pos_;
            }
            --count;
        }
    }

    // Entered with the position on the backslash. It moves forward at least one byte on every
    // path, so the loop in Run makes progress even when the file ends right here.
    void controlWord() {
        ++pos_; // the backslash
        if (pos_ >= s_.size())
            return;
        const char c = s_[pos_];
        if (!isAlpha(c)) {
            ++pos_;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                if (!state().fontTable)
                    emitByte(static_cast<unsigned char>(c));
                return;
            case '~':
                emitChar(0xA0);
                return;
            case '_':
                emitChar('-');
                return;
            case '*':
                // An optional destination: hidden unless we know it.
                state().hidden = true;
                return;
            case '\'': {
                if (pos_ + 1 < s_.size()) {
                    // Both digits must be there and valid: \'e9 gives 14 * 16 + 9 = 233, a byte
                    // still to be decoded in the current code page.
                    const int hi = HexDigitValue(s_[pos_]), lo = HexDigitValue(s_[pos_ + 1]);
                    if (hi >= 0 && lo >= 0) {
                        pos_ += 2;
                        if (!state().fontTable)
                            emitByte(static_cast<unsigned char>(hi * 16 + lo));
                        return;
                    }
                }
                // A cut byte: its lone digit is dropped.
                if (pos_ < s_.size() && HexDigitValue(s_[pos_]) >= 0)
                    ++pos_;
                return;
            }
            case '\r':
            case '\n':
                emitText("\n"); // "\<newline>" is a paragraph
                return;
            default:
                return; // \- and other symbols show nothing
            }
        }
        const size_t start = pos_;
        while (pos_ < s_.size() && isAlpha(s_[pos_]) && pos_ - start < 32)
            ++pos_;
        const std::string word(s_.substr(start, pos_ - start));
        while (pos_ < s_.size() && isAlpha(s_[pos_]))
            ++pos_; // an over-long word is cut
        bool hasParam = false, negative = false;
        int64_t param = 0;
        // A minus sign belongs to the parameter only when a digit follows; otherwise it stays in
        // the text.
        if (pos_ < s_.size() && s_[pos_] == '-' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' &&
            s_[pos_ + 1] <= '9') {
            negative = true;
            ++pos_;
        }
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            hasParam = true;
            // Further digits are read but no longer added, so the value stays at or below
            // 999999999 and fits the int casts in apply.
            if (param < 100000000)
                param = param * 10 + (s_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            param = -param;
        // One space ends the control word and belongs to it; a second space is text.
        if (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
        apply(word, hasParam, param);
    }

    // The reference g stays valid throughout, because nothing called from here pushes or pops a
    // group.
    void apply(const std::string &word, bool hasParam, int64_t param) {
        TGroupState &g = state();
        if (word == "bin") {
            // Binary data: skipped whole.
            const uint64_t n = hasParam && param > 0 ? uint64_t(param) : 0;
            // Comparing with the bytes left, before adding, keeps the position within the text
            // when the length is too large. Braces and backslashes in the data are never parsed.
            pos_ = n > s_.size() - pos_ ? s_.size() : pos_ + size_t(n);
            return;
        }
        if (word == "fonttbl") {
            g.fontTable = true;
            g.hidden = true;
            return;
        }
        if (isHiddenDestination(word)) {
            g.hidden = true;
            return;
        }
        if (word == "ansicpg" && hasParam) {
            // Applies to bytes read from now on. A page that cannot be opened makes decodeBytes
            // fall back to Latin-1.
            documentPage_ = int(param);
            return;
        }
        if (word == "f" && hasParam) {
            // Inside the font table \fN starts an entry, elsewhere it selects a font. After
            // {\f1\fcharset204 Name;} in the table, a later \f1 makes bytes decode as page 1251.
            if (g.fontTable)
                fontNumber_ = int(param);
            else
                g.font = int(param);
            return;
        }
        if (word == "fcharset" && hasParam && g.fontTable && fontNumber_ >= 0) {
            fontPages_[fontNumber_] = codePageOfCharset(int(param));
            return;
        }
        if (word == "uc" && hasParam) {
            // Counts outside 0 to 9 are read as 1, the default.
            g.skipAfterUnicode = param >= 0 && param < 10 ? int(param) : 1;
            return;
        }
        if (word == "u" && hasParam) {
            // The parameter is a signed 16-bit number, so units from 32768 up are written as
            // negative: -3913 becomes 61623, which is U+F0B7.
            int64_t v = param;
            if (v < 0)
                v += 65536;
            emitUnicode(uint32_t(v & 0xFFFFF));
            skipFallback(g.skipAfterUnicode);
            return;
        }
        if (g.fontTable)
            return;
        if (word == "par" || word == "line" || word == "row" || word == "page" || word == "sect")
            emitText("\n");
        else if (word == "tab" || word == "cell")
            emitText("\t");
        else if (word == "emdash")
            emitChar(0x2014);
        else if (word == "endash")
            emitChar(0x2013);
        else if (word == "bullet")
            emitChar(0x2022);
        else if (word == "lquote")
            emitChar(0x2018);
        else if (word == "rquote")
            emitChar(0x2019);
        else if (word == "ldblquote")
            emitChar(0x201C);
        else if (word == "rdblquote")
            emitChar(0x201D);
    }

    // \uN gives UTF-16 units: a surrogate pair is joined.
    void emitUnicode(uint32_t unit) {
        // The first half is kept until the second comes: D83D and DE00 give 10000 + (3D << 10) +
        // 200 = 1F600, all in hex. A second half on its own falls through to emitChar and becomes
        // U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_) {
            emitChar(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        highSurrogate_ = 0;
        emitChar(unit);
    }

    // A view of the caller's bytes, which must outlive the reader.
    std::string_view s_;
    size_t pos_ = 0;
    std::vector<TGroupState> stack_;
    size_t overflow_ = 0;
    std::string out_;
    // Visible bytes not yet decoded, all in pendingPage_.
    std::string pending_;
    int pendingPage_ = 1252;
    int documentPage_ = 1252;
    // The font table entry being read, -1 between entries.
    int fontNumber_ = -1;
    std::map<int, int> fontPages_;
    uint32_t highSurrogate_ = 0;
    TCodecs codecs_;
};

} // namespace

std::string RtfToText(std::string_view rtf) {
    // Each call builds its own reader with its own decoders, so calls on several threads share
    // nothing.
    return TRtfReader(rtf).Run();
}
