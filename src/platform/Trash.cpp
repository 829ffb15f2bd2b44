/*
 * Moves an item into a trash folder in two linked steps: an info record is created exclusively to
 * claim a name, then the item is renamed to that name under "files/", or copied there when the
 * rename crosses file systems. The record is written and synced before the item moves, so an
 * interruption cannot leave a moved item without its old path. When nothing moved, the record is
 * unlinked and the name is free again.
 */
#include "platform/Trash.h"

#include "platform/DateTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isUnreserved(unsigned char c) {
    // Explicit ranges keep the answer independent of the locale; bytes of 128 and above fail them
    // all and get escaped.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

// "name.ext" as the n-th candidate: "name.ext", "name.2.ext", "name.3.ext"...
std::string candidateName(const std::string &name, int n) {
    if (n == 1)
        return name;
    // Only the last dot counts: "a.tar.gz" with n = 2 gives "a.tar.2.gz". A leading dot starts no
    // extension, so ".profile" gives ".profile.2".
    const size_t dot = name.rfind('.');
    const std::string suffix = "." + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool makePrivateFolder(const std::string &path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The folder's presence decides, not the error of the creation, so a folder that already
    // exists passes and a plain file in its place fails.
    if (!fs::is_directory(path, ec))
        return false;
    chmod(path.c_str(), 0700);
    return true;
}

bool writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted write stored nothing and is repeated from the same offset; a short write
        // advances by what it stored.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // A failed sync counts as a failed write, so the caller leaves the item where it is.
    return fsync(fd) == 0;
}

// Copies across file systems, then removes the original; a failed copy leaves no part behind.
// 0: nothing moved; 1: moved; 2: the whole copy is in the trash but part of the original stays.
int copyThenRemove(const std::string &from, const std::string &to) {
    std::error_code ec;
    // Links are copied as links; followed, they would put their targets' contents in the trash.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return 0;
    }
    fs::remove_all(from, ec);
    // The error is now that of the removal alone. With 2 the caller keeps the record, since the
    // whole copy needs it, yet still answers false.
    return ec ? 2 : 1;
}

} // namespace

std::string DefaultTrashFolder() {
    // A relative value is passed over like an unset one, and HOME is tried next.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::string(data) + "/Trash";
    if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string EncodeTrashPath(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        // Unsigned, because a negative char shifted right would index before the hex table. The
        // UTF-8 bytes C3 A9 become "%C3%A9", a space "%20".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string TrashInfoText(std::string_view path, int64_t unixSeconds) {
    const TDateParts t = DecodeDateTime(UnixToDateTime(unixSeconds));
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                  t.Minute, t.Second);
    return "[Trash Info]\nPath=" + EncodeTrashPath(path) + "\nDeletionDate=" + date + "\n";
}

bool MoveToTrash(std::string_view pathText, std::string_view trashFolder) {
    // An embedded NUL would end the C string early and make the system calls act on a shorter
    // path.
    if (pathText.empty() || pathText.front() != '/' || pathText.find('\0') != std::string_view::npos)
        return false;
    std::string path = fs::path(pathText).lexically_normal().string();
    // "/a/b/../c/" normalizes to "/a/c/". The last slash must go too: with it filename() is empty
    // and lstat follows a link instead of describing it.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (path == "/" || lstat(path.c_str(), &st) != 0)
        return false;
    const std::string trash(trashFolder.empty() ? DefaultTrashFolder() : std::string(trashFolder));
    if (trash.empty())
        return false;
    const std::string files = trash + "/files/", info = trash + "/info/";
    if (!makePrivateFolder(files) || !makePrivateFolder(info))
        return false;
    // The trash itself is never trashed into itself.
    if (path == trash ||
        (trash.size() > path.size() && trash.compare(0, path.size(), path) == 0 && trash[path.size()] == '/'))
        return false;

    const std::string name = fs::path(path).filename().string();
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = candidateName(name, n);
        const std::string infoPath = info + candidate + ".trashinfo";
        // The record is made first and exclusively: it reserves the name against other programs.
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name leads to the next candidate; other errors would repeat for each of
            // them.
            if (errno == EEXIST)
                continue;
            return false;
        }
        const std::string target = files + candidate;
        struct stat existing {};
        // An item may lie in "files/" without a record. rename could silently replace it, so the
        // claim is given back and the next name tried.
        if (lstat(target.c_str(), &existing) == 0) {
            close(fd);
            unlink(infoPath.c_str());
            continue;
        }
        const bool written = writeAll(fd, TrashInfoText(path, int64_t(std::time(nullptr))));
        close(fd);
        int moved = 0;
        if (written) {
            if (rename(path.c_str(), target.c_str()) == 0)
                moved = 1;
            else if (errno == EXDEV)
                moved = copyThenRemove(path, target);
        }
        if (moved == 0)
            unlink(infoPath.c_str());
        return moved == 1;
    }
    return false;
}
