#include "dialogs/CopyFolderUnit.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The table escapes blanks, tabs, newlines and backslashes as three octal digits.
std::string decodeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                const int value = (digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0');
                if (value > 0 && value < 256) {
                    out += char(value);
                    i += 3;
                    continue;
                }
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool hasOption(std::string_view options, std::string_view option) {
    while (!options.empty()) {
        const size_t comma = options.find(',');
        if (options.substr(0, comma) == option)
            return true;
        options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
    }
    return false;
}

// Absolute and without "." or ".." steps; links resolved as far as the path exists.
fs::path cleanPath(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    if (ec)
        p = fs::absolute(fs::path(path), ec).lexically_normal();
    // No trailing separator, so that equal folders compare equal.
    if (p.has_relative_path() && p.filename().empty())
        p = p.parent_path();
    return p;
}

// True when `inner` is `outer` or below it (whole steps, not a text prefix).
bool isWithin(const fs::path &inner, const fs::path &outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

std::string withSlash(const fs::path &p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// A file copied through a temporary name and renamed, so that a cut-off copy never replaces a
// good one; its permission bits and times go with it. A link at the destination is removed first:
// the backup writes only its own files.
bool copyOneFile(const std::string &from, const std::string &to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(to.c_str()) != 0)
        return false;
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    TAtomicFileWriter writer(to);
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writer.Write(std::string_view(buffer.data(), size_t(n)));
    }
    ::close(fd);
    if (!ok || !writer.Commit())
        return false;
    // As a copy keeps them elsewhere: the program's version text is its file's time, and the
    // program must stay runnable. File systems without them (FAT) keep what they can.
    ::chmod(to.c_str(), st.st_mode & 0777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

// A folder of the destination: a link in its place is replaced by a real folder.
bool makeFolder(const fs::path &folder) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(folder, ec)))
        fs::remove(folder, ec);
    fs::create_directories(folder, ec);
    return fs::is_directory(fs::symlink_status(folder, ec));
}

} // namespace

std::vector<TMountEntry> ParseMounts(std::string_view text) {
    std::vector<TMountEntry> mounts;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.size() < 4)
            continue;
        TMountEntry entry;
        entry.Device = decodeMountField(fields[0]);
        entry.MountPoint = decodeMountField(fields[1]);
        entry.FsType = decodeMountField(fields[2]);
        entry.ReadOnly = hasOption(fields[3], "ro");
        if (entry.MountPoint.empty() || entry.MountPoint[0] != '/' ||
            entry.MountPoint.find('\0') != std::string::npos)
            continue;
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

bool IsRealFileSystem(const std::string &fsType) {
    static const std::set<std::string> pseudo = {
        "autofs",      "binfmt_misc", "bpf",       "cgroup",   "cgroup2",  "configfs",
        "debugfs",     "devpts",      "devtmpfs",  "efivarfs", "fusectl",  "hugetlbfs",
        "mqueue",      "nsfs",        "pipefs",    "proc",     "pstore",   "ramfs",
        "rpc_pipefs",  "securityfs",  "selinuxfs", "sockfs",   "squashfs", "sysfs",
        "tmpfs",       "tracefs",     "iso9660",   "udf",      "nfsd",     "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs",  "none"};
    return !fsType.empty() && pseudo.count(fsType) == 0;
}

std::vector<TVolume> ListBackupVolumes(const std::vector<TMountEntry> &mounts) {
    // The last mount over a point is the one that shows there.
    std::vector<const TMountEntry *> shown;
    for (const TMountEntry &m : mounts) {
        auto same = std::find_if(shown.begin(), shown.end(),
                                 [&](const TMountEntry *s) { return s->MountPoint == m.MountPoint; });
        if (same != shown.end())
            *same = &m;
        else
            shown.push_back(&m);
    }
    std::vector<TVolume> volumes;
    for (const TMountEntry *m : shown) {
        struct stat st {};
        struct statvfs vfs {};
        if (m->ReadOnly || !IsRealFileSystem(m->FsType) || ::stat(m->MountPoint.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || ::access(m->MountPoint.c_str(), W_OK) != 0 ||
            ::statvfs(m->MountPoint.c_str(), &vfs) != 0 || (vfs.f_flag & ST_RDONLY) != 0)
            continue;
        volumes.push_back({m->MountPoint, uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize)});
    }
    return volumes;
}

std::vector<TMountEntry> SystemMounts() {
    std::string text;
    ReadFileBytes("/proc/self/mounts", text);
    return ParseMounts(text);
}

std::vector<TVolume> ListSystemVolumes() {
    return ListBackupVolumes(SystemMounts());
}

std::string VolumeEntryText(const TVolume &volume) {
    const double megabytes = double(volume.FreeBytes) / 1024.0 / 1024.0;
    if (megabytes >= 1000)
        return Format(" %s    Free ：%5.1f (GB)", volume.MountPoint, megabytes / 1000);
    return Format(" %s    Free ：%5.1f (MB)", volume.MountPoint, megabytes);
}

TFolderTree GatherFolderTree(const std::string &folder) {
    TFolderTree tree;
    const fs::path root = cleanPath(folder);
    tree.Source = withSlash(root);
    struct stat rootStat {};
    if (::stat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        tree.Skipped = 1;
        return tree;
    }
    // A folder met again through a bind mount is not gathered twice.
    std::set<std::pair<dev_t, ino_t>> seen{{rootStat.st_dev, rootStat.st_ino}};
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path relative = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        std::vector<fs::path> names;
        for (fs::directory_iterator it(root / relative, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename());
        if (ec) {
            ++tree.Skipped; // a folder that cannot be read
            continue;
        }
        std::sort(names.begin(), names.end());
        std::vector<fs::path> below;
        for (const fs::path &name : names) {
            const fs::path entry = relative / name;
            struct stat st {};
            if (name.string()[0] == '.' || ::lstat((root / entry).c_str(), &st) != 0) {
                ++tree.Skipped;
            } else if (S_ISDIR(st.st_mode)) {
                // Another file system mounted inside is another volume, not part of the folder.
                if (st.st_dev != rootStat.st_dev || !seen.insert({st.st_dev, st.st_ino}).second) {
                    ++tree.Skipped;
                    continue;
                }
                tree.Folders.push_back(entry.string());
                below.push_back(entry);
            } else if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0) {
                tree.Files.push_back(entry.string());
            } else {
                ++tree.Skipped;
            }
        }
        // Depth first in name order, parents before their children.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return tree;
}

std::string BackupDestination(const std::string &source, const std::string &volume,
                              const std::vector<TMountEntry> &mounts) {
    const fs::path src = cleanPath(source);
    fs::path holder("/");
    size_t holderDepth = 0;
    for (const TMountEntry &m : mounts) {
        const fs::path point = cleanPath(m.MountPoint);
        const size_t depth = size_t(std::distance(point.begin(), point.end()));
        if (isWithin(src, point) && depth >= holderDepth) {
            holder = point;
            holderDepth = depth;
        }
    }
    if (volume.empty())
        return "";
    const fs::path target = cleanPath(volume);
    if (target == holder)
        return "";
    const fs::path typed = (target / src.lexically_relative(holder)).lexically_normal();
    const fs::path dest = cleanPath(typed.string());
    // A link on the volume on the way (outside media) would take the copy elsewhere.
    if (dest != cleanPath(target.string()) / src.lexically_relative(holder) || isWithin(dest, src) ||
        isWithin(src, dest))
        return "";
    return withSlash(dest);
}

// No link on the way to the destination: the volume is outside media, and a link on it (its
// "home" to "/") would send the copy to wherever it points. Checked before anything is made.
bool reachedWithoutLinks(const fs::path &destination) {
    std::error_code ec;
    fs::path existing = destination.lexically_normal();
    while (!existing.empty() && existing.filename().empty())
        existing = existing.parent_path(); // the trailing '/'
    while (existing.has_relative_path() && !fs::exists(fs::symlink_status(existing, ec)))
        existing = existing.parent_path();
    const fs::path real = fs::canonical(existing, ec);
    return !ec && real == existing;
}

bool CopyFolderTree(const TFolderTree &tree, const std::string &destination, const TCopyProgress &progress) {
    const fs::path dest(destination);
    if (destination.empty() || !reachedWithoutLinks(dest) || !makeFolder(dest))
        return false;
    for (const std::string &folder : tree.Folders)
        if (!makeFolder(dest / folder))
            return false;
    for (size_t i = 0; i < tree.Files.size(); ++i) {
        const std::string to = (dest / tree.Files[i]).string();
        if (progress)
            progress(i, to);
        if (!copyOneFile(tree.Source + tree.Files[i], to))
            return false;
    }
    return true;
}

std::string BackupDoneText(int skipped) {
    std::string text = "Backup successful！";
    if (skipped > 0)
        text += Format("\n%d files were not copied (read-only, hidden or special).", skipped);
    return text;
}
