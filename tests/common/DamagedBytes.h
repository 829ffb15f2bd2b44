// Bytes of settings files as other programs or failing disks leave them.
#pragma once

#include <string>
#include <string_view>

// ASCII text as UTF-16LE without a byte order mark (as a Windows editor may save it).
inline std::string Utf16Le(std::string_view ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}
