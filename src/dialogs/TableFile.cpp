/*
 * Thin layer over the shared text-file reader and writer that adds a byte limit and an item limit
 * on loading.
 */
#include "dialogs/TableFile.h"

#include "platform/TextFile.h"

bool LoadTableFile(std::string_view path, size_t maxItems, std::vector<std::string> &items) {
    items.clear();
    if (LoadProgramLines(path, items, MaxTableBytes) != TProgramLoad::Ok) {
        // Emptied again, whatever the reader stored before it failed.
        items.clear();
        return false;
    }
    if (items.size() > maxItems)
        items.resize(maxItems);
    return true;
}

bool SaveTableFile(std::string_view path, const std::vector<std::string> &items) {
    return SaveTextLines(path, items, true);
}
