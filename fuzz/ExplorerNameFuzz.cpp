// Fuzz target: names typed by the operator and names read from folders, as the explorer takes
// them. A typed name it accepts stays one component of the folder it is typed in; the trash record
// of a path holds only unreserved bytes and escapes and reads back as the path; a mask pattern
// matches its own text, and a pattern without wildcards matches only the same name in any case.
#include "FuzzCheck.h"

#include "mainwindow/file/FileExploreUnit.h"
#include "platform/Trash.h"

#include <filesystem>
#include <string>

namespace {

int hexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
}

std::string decoded(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        FUZZ_CHECK(i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0);
        out.push_back(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
        i += 2;
    }
    return out;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    if (ValidTypedName(text)) {
        const std::filesystem::path full = std::filesystem::path("/drive/Jobs") / text;
        FUZZ_CHECK(full.parent_path() == "/drive/Jobs");
        FUZZ_CHECK(full.filename().string() == text);
        FUZZ_CHECK(text != "." && text != ".." && text.find_first_of("/\\") == std::string::npos);
    }

    const std::string encoded = EncodeTrashPath(text);
    for (const char c : encoded)
        FUZZ_CHECK(c > ' ' && c < 127 && c != '\n' && c != '=');
    FUZZ_CHECK(decoded(encoded) == text);

    // "pattern\nname".
    const size_t cut = text.find('\n');
    const std::string pattern = text.substr(0, cut),
                      name = cut == std::string::npos ? text : text.substr(cut + 1);
    FUZZ_CHECK(MaskMatches(pattern, pattern));
    FUZZ_CHECK(MaskMatches("*", name));
    if (pattern.find_first_of("*?") == std::string::npos) {
        bool same = pattern.size() == name.size();
        for (size_t i = 0; same && i < name.size(); ++i)
            same = upper(pattern[i]) == upper(name[i]);
        FUZZ_CHECK(MaskMatches(pattern, name) == same);
    }
    return 0;
}
