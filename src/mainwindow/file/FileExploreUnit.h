// The file explorer's rules without a window: the items of the file list (folder contents and the
// drive list) with their texts, the file mask, sorting, the typed-name rule and the file operations
// (copy, move and rename of our own, delete to the freedesktop trash).
// Main thread only; the file routines read and change the file system.
#pragma once

#include "platform/Drives.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The caption of the parent entry "..".
inline constexpr const char *ExplorerParentCaption = ".. Parent";
inline constexpr const char *ExplorerFileMask = "*.ISO;*.LTD;*.VXA;*.DXF;*.OPT;*.PNG;*.BMP;*.JPG;*.NC";
// The current folder that stands for the drive list (compared without regard to case).
inline constexpr const char *ExplorerDrives = "Drives";

// One item of the file list: its caption and six sub-items.
//   folder contents: size, type name, date, attribute letters, full name, "dir" or "file";
//   drive list: drive type, total, free, "", the drive's folder, "drv".
struct TExplorerItem {
    std::string Caption;
    std::array<std::string, 6> Sub;
    const std::string &FullName() const { return Sub[4]; }
    const std::string &Kind() const { return Sub[5]; }
    bool IsParent() const { return Caption == ExplorerParentCaption; }
};

// size div 1024 + " KB", where 1 to 1023 bytes count as 1024.
std::string FileSizeText(uint64_t bytes);
// Bytes as "###,###,### Mb" of the rounded KB divided by 1000; "0 Mb" for none.
std::string DriveSizeText(uint64_t bytes);
// "Unknown", "Not exist", "Removable Disk", "Fixed Disk", "Network Disk", "CD-ROM Disk", "RAM Disk".
std::string DriveTypeText(int type);

// The patterns of a mask ("*.ISO;*.NC"), empty ones left out.
std::vector<std::string> SplitFileMask(const std::string &mask);
// '*' and '?' wildcards, without regard to case.
bool MaskMatches(std::string_view pattern, std::string_view name);

// The contents of a folder (a real path with a trailing '/'): its folders, ".." first unless
// `withParent` is false, then for each pattern of the mask in order the files matching it (a file
// matching two patterns is there twice). Unsorted.
std::vector<TExplorerItem> ListFolderItems(const std::string &folder, const std::string &mask,
                                           bool withParent);
// The items of the drive list.
std::vector<TExplorerItem> ListDriveItems(const std::vector<TDriveInfo> &drives);
// " (" + id + ")  " + name: the caption of a drive in the list and in the tree.
std::string DriveCaption(const TDriveInfo &drive);

// The ordering of the list by a column of the report view (0 name, 1 size, 2 type, 3 date,
// 4 attributes): ".. Parent" first whatever the direction, then folders before files, then the
// column's value; `reversed` turns all but the first rule around. A strict weak ordering.
bool ExplorerItemLess(const TExplorerItem &a, const TExplorerItem &b, int column, bool reversed);
// Stable: items that compare equal keep their order.
void SortExplorerItems(std::vector<TExplorerItem> &items, int column, bool reversed);

// A typed name (rename, new folder) is one path component: not empty, no '/', '\' or NUL, not "."
// or "..".
bool ValidTypedName(std::string_view name);
// `ERROR - "name" already exists !` for the last component of the full name.
std::string ExistenceMessage(const std::string &fullName);
// Whether a file or folder of that name exists in its folder, spelled in any case.
bool NameExists(const std::string &fullName);

// The questions and boxes of the file operations; each does nothing (or answers no) unfilled.
struct TExplorerDialogs {
    std::function<bool(const std::string &text)> Question;
    std::function<void(const std::string &text)> Warning;
    // A box with the error icon.
    std::function<void(const std::string &text)> Error;
    std::function<bool(const std::string &caption, const std::string &prompt, std::string &value)> InputBox;
    // Opens an image in the desktop's viewer.
    std::function<void(const std::string &fileName)> OpenImage;
    std::function<void()> Beep;
};

enum class TShellOperation { Copy, Move, Delete, Rename };

// One file operation on a file or folder (full names): copy and move to the target (asking before
// an existing item is replaced; a folder is never put into itself; moving onto itself does
// nothing, copying onto itself makes "name - Copy.ext"), delete to the trash folder (the
// default trash when empty), rename to the target. Failures are told through `dialogs`. True when
// the operation was done and nothing of it refused.
bool ShellFileOperation(TShellOperation operation, const std::string &source, const std::string &target,
                        const TExplorerDialogs &dialogs, const std::string &trashFolder = {});
