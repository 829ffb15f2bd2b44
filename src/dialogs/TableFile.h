// Plain text tables of the dialogs: one item per line, CR LF or LF, UTF-8 (or GBK from older
// machines) as every text file of the program.
// Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A table bigger than this is no table.
constexpr size_t MaxTableBytes = 1u << 20;

// The items of the table, at most `maxItems` of them (longer tables are cut). False (and no items)
// when the file is missing, unreadable or larger than MaxTableBytes.
bool LoadTableFile(std::string_view path, size_t maxItems, std::vector<std::string> &items);
// Writes the items in UTF-8 with CR LF, whole to a temporary name and renamed.
bool SaveTableFile(std::string_view path, const std::vector<std::string> &items);
