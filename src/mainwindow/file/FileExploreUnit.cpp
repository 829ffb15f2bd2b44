/*
 * Turns folder contents and drives into rows of display text, orders those rows, and copies,
 * moves, trashes or renames one entry per call. A listing reads the folder once and builds each
 * row from the entry's stat result. Sorting later works on the row texts alone, so changing a text
 * format can change the order. Copy and move look up the target without regard to ASCII case and
 * settle every question before they touch the disk. Failures reach the user through the dialog
 * callbacks, and the caller sees only true or false.
 */
#include "mainwindow/file/FileExploreUnit.h"

#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/Trash.h"

#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Folds ASCII only and ignores the locale. The bytes of a multi-byte UTF-8 letter pass unchanged,
// so names that differ in the case of an accented letter stay different.
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string upperText(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return out;
}

// Folding never changes the length, so unequal sizes settle the answer without building the two
// copies.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && upperText(a) == upperText(b);
}

int compareText(const std::string &a, const std::string &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Strips blanks only, not tabs. Once a first non-blank is found a last one must exist, so the
// length below cannot wrap around.
std::string trimmed(const std::string &s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The number before " KB"; a blank (a folder) counts 0.
uint64_t sizeOf(const std::string &text) {
    // Reading stops at the first non-digit: "12 KB" gives 12. Texts from FileSizeText stay below
    // 2^54, so the value cannot overflow for them.
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

std::string withoutTrailingSlash(std::string s) {
    // The size test keeps the root "/" from becoming an empty name.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string lastComponent(const std::string &fullName) {
    const std::string s = withoutTrailingSlash(fullName);
    const size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Keeps the final slash so that a name can be appended directly: "/a/b/" gives "/a/". A name
// without a slash gives an empty folder, which existingSpelling reads as the current one.
std::string folderOf(const std::string &fullName) {
    const std::string s = withoutTrailingSlash(fullName);
    const size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// The machine's own files: the desktop's database knows ".ISO" as a CD image and ".NC" as a
// NetCDF document, and the drawing files not at all.
const char *machineTypeName(const std::string &path) {
    static const std::pair<const char *, const char *> names[] = {
        {".ISO", "ISO program"},     {".NC", "NC program"},      {".3B", "3B program"},
        {".LTD", "Laser test file"}, {".VXA", "Drawing"},        {".DXF", "DXF drawing"},
        {".OPT", "Drawing options"}, {".TMP", "Temporary file"},
    };
    const std::string ext = ExtractFileExt(path);
    for (const auto &[suffix, name] : names)
        if (SameText(ext, suffix))
            return name;
    return nullptr;
}

std::string typeName(const std::string &path, bool folder) {
    // Folders skip the table, otherwise a folder called "x.ISO" would be shown as a program.
    if (const char *own = folder ? nullptr : machineTypeName(path))
        return own;
    static const QMimeDatabase mimes;
    // MatchExtension decides by the name alone, so listing a folder does not open its files.
    const QMimeType type =
        folder ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
               : mimes.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    const std::string text = type.comment().toStdString();
    return text.empty() ? std::string(" ") : text;
}

// The folder must end in '/', since the full name is made by plain concatenation, and `st` must
// belong to this same entry.
TExplorerItem folderItem(const std::string &folder, const std::string &name, const struct stat &st) {
    const bool dir = S_ISDIR(st.st_mode);
    const bool parent = name == "..";
    TExplorerItem item;
    item.Caption = parent ? ExplorerParentCaption : name;
    item.Sub[0] = dir ? " " : FileSizeText(uint64_t(st.st_size));
    item.Sub[1] = parent ? " " : typeName(folder + name, dir);
    item.Sub[2] = FileTimeText(int64_t(st.st_mtime));
    const std::string full = folder + name;
    std::string attributes;
    // Any failure of access counts as read-only, so a link whose target is gone also gets 'R'.
    if (access(full.c_str(), W_OK) != 0)
        attributes += 'R';
    // The parent entry starts with a dot too and must not be marked hidden.
    if (!parent && name.front() == '.')
        attributes += 'H';
    item.Sub[3] = attributes;
    item.Sub[4] = full;
    item.Sub[5] = dir ? "dir" : "file";
    return item;
}

// stat follows links, so a link to a folder is listed as a folder. lstat is the fallback that
// keeps a dangling link in the list, as a file.
bool statEntry(const std::string &path, struct stat &st) {
    return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

// The entry of that name in its folder as it is spelled there; empty when there is none.
std::string existingSpelling(const std::string &fullName) {
    struct stat st {};
    // The exact spelling wins, because "A.nc" and "a.nc" can both exist in one folder. Only
    // without it is the folder searched, and then the first entry that matches without case is
    // taken, in whatever order the directory gives.
    if (lstat(fullName.c_str(), &st) == 0)
        return fullName;
    const std::string folder = folderOf(fullName), name = lastComponent(fullName);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (sameText(entry, name))
            return folder + entry;
    }
    return {};
}

bool isInside(const std::string &inner, const std::string &outer) {
    std::error_code ec;
    // weakly_canonical resolves links and also accepts a path whose last parts do not exist yet,
    // as is usual for a copy target.
    const std::string a = fs::weakly_canonical(inner, ec).string();
    const std::string b = withoutTrailingSlash(fs::weakly_canonical(outer, ec).string());
    // The character after the common prefix must be a slash: "/a/bc" begins with "/a/b" but is not
    // inside it. Equal paths count as inside.
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

// "name - Copy.ext", "name - Copy (2).ext", ... that does not exist yet.
std::string copyName(const std::string &source) {
    const std::string folder = folderOf(source), name = lastComponent(source);
    const size_t dot = name.rfind('.');
    // A leading dot starts no extension, so ".profile" becomes ".profile - Copy", while "a.nc"
    // becomes "a - Copy.nc".
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string base = hasExt ? name.substr(0, dot) : name, ext = hasExt ? name.substr(dot) : "";
    for (int n = 1;; ++n) {
        const std::string candidate =
            folder + base + " - Copy" + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ext;
        if (!NameExists(candidate))
            return candidate;
    }
}

// Calling an empty std::function throws, so an unfilled box is skipped here.
void tell(const std::function<void(const std::string &)> &box, const std::string &text) {
    if (box)
        box(text);
}

bool copyOrMove(bool move, const std::string &sourceName, const std::string &targetName,
                const TExplorerDialogs &dialogs) {
    // The comparison with `existing` is textual, so both names need the same form. With a trailing
    // slash lstat would also follow a link instead of examining the link itself.
    const std::string source = withoutTrailingSlash(sourceName);
    std::string target = withoutTrailingSlash(targetName);
    const std::string shown = "\"" + lastComponent(source) + "\"";
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) {
        tell(dialogs.Error, "Cannot find " + shown + ".");
        return false;
    }
    const bool sourceDir = S_ISDIR(st.st_mode);
    std::string existing = existingSpelling(target);
    // A target that differs from the source only in case also lands here, unless an entry with
    // exactly that spelling exists.
    if (existing == source) {
        if (move)
            return true;
        target = copyName(source);
        // The new name is known to be free, so the replace question must not come up.
        existing.clear();
    }
    // Without this test a recursive copy would descend into its own output. A copy beside its
    // source passes: "/a/b - Copy" is not inside "/a/b".
    if (sourceDir && isInside(target, source)) {
        tell(dialogs.Error, "Cannot " + std::string(move ? "move " : "copy ") + shown +
                                ": the destination folder is inside the source folder.");
        return false;
    }
    std::error_code ec;
    bool merge = false;
    if (!existing.empty()) {
        // A missing Question callback counts as No. Nothing on disk has changed up to here.
        if (!dialogs.Question ||
            !dialogs.Question("\"" + lastComponent(existing) + "\" already exists. Replace it?"))
            return false;
        // Using the spelling on disk replaces that entry instead of creating a second one that
        // differs only in case.
        target = existing;
        // A folder onto a folder is merged: entries found only in the target stay, and files of
        // the same name are overwritten.
        merge = sourceDir && fs::is_directory(target, ec);
        // A file cannot take the place of a folder, nor a folder that of a file, so the old entry
        // goes first.
        if (!merge && sourceDir != fs::is_directory(target, ec))
            fs::remove_all(target, ec);
    }
    if (move && !merge && rename(source.c_str(), target.c_str()) == 0)
        return true;
    // errno still belongs to the rename above, so no call may come between them. EXDEV means the
    // target is on another file system, and the move goes on as a copy followed by a removal;
    // other errors end it.
    if (move && !merge && errno != EXDEV) {
        tell(dialogs.Error, "Cannot move " + shown + ".");
        return false;
    }
    // The steps above may have left an error in `ec`, and the test below is about the copy alone.
    ec.clear();
    // Links are copied as links, not as the contents they point to. overwrite_existing is what
    // lets a merge replace files of the same name.
    fs::copy(source, target,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing,
             ec);
    if (ec) {
        tell(dialogs.Error, "Cannot " + std::string(move ? "move " : "copy ") + shown + ": " + ec.message());
        return false;
    }
    if (move) {
        // The source is removed only after the whole copy succeeded.
        fs::remove_all(source, ec);
        if (ec) {
            tell(dialogs.Error, "Cannot remove " + shown + " after copying it: " + ec.message());
            return false;
        }
    }
    return true;
}

} // namespace

std::string FileSizeText(uint64_t bytes) {
    // Larger sizes are cut, not rounded: 2047 bytes give "1 KB". Sorting by size reads this text,
    // so files of 1100 and 2000 bytes compare equal.
    if (bytes > 0 && bytes < 1024)
        bytes = 1024;
    return std::to_string(bytes / 1024) + " KB";
}

std::string DriveSizeText(uint64_t bytes) {
    // 1073741824 bytes are 1048576 KB, which gives 1048 and the text "1,048 Mb". Anything below
    // 1000 KB shows as "0 Mb".
    const uint64_t mb = (bytes + 512) / 1024 / 1000;
    if (mb == 0)
        return "0 Mb";
    std::string digits = std::to_string(mb), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three; the test for `i` prevents a
        // leading one in "512".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out + " Mb";
}

std::string DriveTypeText(int type) {
    static const char *const texts[] = {"Unknown",      "Not exist",   "Removable Disk", "Fixed Disk",
                                        "Network Disk", "CD-ROM Disk", "RAM Disk"};
    // The type is the index, so the order of the texts matters. Values out of range read as
    // "Unknown".
    return texts[type >= 0 && type <= 6 ? type : 0];
}

std::vector<std::string> SplitFileMask(const std::string &mask) {
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start <= mask.size()) {
        size_t end = mask.find(';', start);
        if (end == std::string::npos)
            end = mask.size();
        const std::string pattern = trimmed(mask.substr(start, end - start));
        if (!pattern.empty())
            patterns.push_back(pattern);
        start = end + 1;
    }
    return patterns;
}

// The pattern must cover the whole name. '?' stands for one byte, so a multi-byte UTF-8 letter
// needs several.
bool MaskMatches(std::string_view pattern, std::string_view name) {
    // Greedy wildcard matching with one back-tracking point: linear in practice, never exponential.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // A later star replaces the remembered one. Earlier stars need no second try, since
            // their shortest match leaves the most text for the rest.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || asciiUpper(pattern[p]) == asciiUpper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more byte and the pattern restarts behind it.
            // With "*.NC" and "a.b.nc" the first dot matches, 'b' fails against 'N', and the star
            // grows until it covers "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<TExplorerItem> ListFolderItems(const std::string &folderName, const std::string &mask,
                                           bool withParent) {
    std::string folder = folderName;
    // An empty folder name becomes the root "/".
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    std::vector<TExplorerItem> items;
    struct stat st {};
    // The directory iterator never returns "..", so it is added by hand.
    if (withParent && stat((folder + "..").c_str(), &st) == 0)
        items.push_back(folderItem(folder, "..", st));
    // Files are kept with their stat results because the pattern loop below goes over them once
    // per pattern.
    std::vector<std::pair<std::string, struct stat>> files;
    std::error_code ec;
    // increment(ec) reports an error where ++ would throw. An error ends the loop, and the items
    // gathered so far are returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // An entry that vanished since the directory was read is left out.
        if (!statEntry(folder + name, st))
            continue;
        if (S_ISDIR(st.st_mode))
            items.push_back(folderItem(folder, name, st));
        else
            files.emplace_back(name, st);
    }
    // The mask applies to files only; an empty one lists just the folders.
    for (const std::string &pattern : SplitFileMask(mask))
        for (const auto &[name, fileStat] : files)
            if (MaskMatches(pattern, name))
                items.push_back(folderItem(folder, name, fileStat));
    return items;
}

std::string DriveCaption(const TDriveInfo &drive) {
    return " (" + drive.Id + ")  " + drive.Name;
}

std::vector<TExplorerItem> ListDriveItems(const std::vector<TDriveInfo> &drives) {
    std::vector<TExplorerItem> items;
    for (const TDriveInfo &drive : drives) {
        TExplorerItem item;
        item.Caption = DriveCaption(drive);
        item.Sub[0] = DriveTypeText(drive.Type);
        uint64_t total = 0, free = 0;
        // A drive that does not exist is not queried and shows "0 Mb" twice.
        if (drive.Type != dtNotExist)
            DriveSpace(drive.Root, total, free);
        item.Sub[1] = DriveSizeText(total);
        item.Sub[2] = DriveSizeText(free);
        item.Sub[4] = drive.Root;
        item.Sub[5] = "drv";
        items.push_back(std::move(item));
    }
    return items;
}

bool ExplorerItemLess(const TExplorerItem &a, const TExplorerItem &b, int column, bool reversed) {
    // Returning here, before `reversed` is looked at, keeps the parent entry on top in both
    // directions.
    if (a.IsParent() != b.IsParent())
        return a.IsParent();
    int order = 0;
    const bool aDir = a.Kind() == "dir", bDir = b.Kind() == "dir";
    // The column counts only between items of the same kind. Reversing puts files before folders.
    if (aDir != bDir)
        order = aDir ? -1 : 1;
    else if (column == 0)
        order = compareText(upperText(a.Caption), upperText(b.Caption));
    else if (column == 1)
        order = sizeOf(a.Sub[0]) < sizeOf(b.Sub[0]) ? -1 : (sizeOf(b.Sub[0]) < sizeOf(a.Sub[0]) ? 1 : 0);
    else if (column == 3)
        order = compareText(trimmed(a.Sub[2]), trimmed(b.Sub[2]));
    else if (column >= 2 && column <= 6)
        order = compareText(upperText(a.Sub[size_t(column - 1)]), upperText(b.Sub[size_t(column - 1)]));
    // Both tests are strict, so equal items answer false in either direction, as std::stable_sort
    // requires. Negating the result for `reversed` would break that. An unknown column leaves the
    // order at 0, which keeps items as they were.
    return reversed ? order > 0 : order < 0;
}

void SortExplorerItems(std::vector<TExplorerItem> &items, int column, bool reversed) {
    std::stable_sort(items.begin(), items.end(),
                     [column, reversed](const TExplorerItem &a, const TExplorerItem &b) {
                         return ExplorerItemLess(a, b, column, reversed);
                     });
}

bool ValidTypedName(std::string_view name) {
    // The explicit length 3 is needed to include the NUL, where a plain literal would end.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string ExistenceMessage(const std::string &fullName) {
    return "ERROR - \"" + lastComponent(fullName) + "\" already exists !";
}

bool NameExists(const std::string &fullName) {
    return !existingSpelling(withoutTrailingSlash(fullName)).empty();
}

// `trashFolder` matters only to Delete, which in turn ignores `target`.
bool ShellFileOperation(TShellOperation operation, const std::string &source, const std::string &target,
                        const TExplorerDialogs &dialogs, const std::string &trashFolder) {
    const std::string shown = "\"" + lastComponent(source) + "\"";
    switch (operation) {
    case TShellOperation::Copy:
    case TShellOperation::Move:
        return copyOrMove(operation == TShellOperation::Move, source, target, dialogs);
    case TShellOperation::Delete:
        if (MoveToTrash(withoutTrailingSlash(source), trashFolder))
            return true;
        tell(dialogs.Error, "Cannot move " + shown + " to the trash.");
        return false;
    case TShellOperation::Rename:
        // Unlike Move, this asks nothing and has no copying fallback: an existing file at the
        // target is replaced, and another file system makes it fail. A caller that must not
        // overwrite checks NameExists first.
        if (rename(withoutTrailingSlash(source).c_str(), withoutTrailingSlash(target).c_str()) == 0)
            return true;
        tell(dialogs.Error, "Cannot rename " + shown + ".");
        return false;
    }
    return false;
}
