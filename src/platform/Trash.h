// Moving files and folders to the freedesktop trash: the item goes to "files/" of the trash folder
// and a "[Trash Info]" record with its old path and the deletion time to "info/<name>.trashinfo",
// so the desktop's trash can restore it.
// Thread-safe: every call works on the file system only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash; empty when neither is set.
std::string DefaultTrashFolder();

// Moves the file or folder at `path` (absolute) to the trash folder (the default one when empty).
// Another item of the same name already in the trash makes the new one "name.2.ext", "name.3.ext"...
// Across file systems the item is copied and then removed. False when it was not moved: then the
// item stays where it was and the trash holds no record of it, unless the copy was made whole and
// only part of the original could not be removed (the trash keeps the copy and its record).
bool MoveToTrash(std::string_view path, std::string_view trashFolder = {});

// The path as a trash record stores it: each byte but the unreserved ones and '/' as "%XX".
std::string EncodeTrashPath(std::string_view path);

// The record of an item: "[Trash Info]", "Path=" and "DeletionDate=yyyy-mm-ddThh:nn:ss" (local).
std::string TrashInfoText(std::string_view path, int64_t unixSeconds);
