/*
 * Builds the drive list in two passes over one vector, and asks a file system for its size. Letter
 * drives come from the ini section and the one-letter folders; mounted volumes come from the
 * process's mount table, filtered by device, type and mount point. The letter pass must run first,
 * because the volume pass skips roots that are already listed. A missing "drives" folder or mount
 * table just adds nothing.
 */
#include "platform/Drives.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mntent.h>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool startsWith(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Mount points of the system's own file systems, which the operator has no business in.
bool systemMount(const std::string &dir) {
    static const char *const hidden[] = {"/proc", "/sys", "/dev", "/run", "/boot", "/snap",
                                         "/efi",  "/etc", "/usr", "/var", "/tmp"};
    // Tested before the list, where /run would hide the desktop's removable media.
    if (startsWith(dir, "/run/media/"))
        return false;
    for (const char *h : hidden) {
        const size_t n = std::char_traits<char>::length(h);
        // Matches whole path components: /dev and /dev/shm are hidden, /devices is not.
        if (dir.compare(0, n, h) == 0 && (dir.size() == n || dir[n] == '/'))
            return true;
    }
    return false;
}

bool networkType(const std::string &type) {
    static const char *const types[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p"};
    return std::any_of(std::begin(types), std::end(types), [&](const char *t) { return type == t; });
}

std::string readFirstLine(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether the block device (or the disk it is a part of) is removable.
bool removableDevice(const std::string &device) {
    std::error_code ec;
    // The link resolves to the device's place in the tree, where a partition sits inside its disk:
    // for sdb1 the parent folder is sdb, which holds the removable flag.
    const fs::path sys = fs::canonical("/sys/class/block/" + fs::path(device).filename().string(), ec);
    if (ec)
        return false;
    if (readFirstLine((sys / "removable").string()) == "1" ||
        readFirstLine((sys.parent_path() / "removable").string()) == "1")
        return true;
    return sys.string().find("/usb") != std::string::npos;
}

int volumeType(const std::string &device, const std::string &type) {
    if (networkType(type))
        return dtNetwork;
    // Optical drives are told apart before the removable test, which they would often pass.
    if (type == "iso9660" || type == "udf" || startsWith(fs::path(device).filename().string(), "sr"))
        return dtCdRom;
    if (type == "tmpfs" || type == "ramfs")
        return dtRam;
    return removableDevice(device) ? dtRemovable : dtFixed;
}

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/')
        s.push_back('/');
    return s;
}

void addLetterDrives(std::vector<TDriveInfo> &drives) {
    // A set merges both sources, so d and D from either make one drive, and gives alphabetical
    // order.
    std::set<char> letters;
    TIniFile ini(ResolvePath("JQVidu.ini"));
    for (const std::string &key : ini.ReadSection("Drives"))
        if (key.size() == 1 && isLetter(key[0]))
            letters.insert(upper(key[0]));
    std::error_code ec;
    for (fs::directory_iterator it(ResolvePath("drives"), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == 1 && isLetter(name[0]) && it->is_directory(ec))
            letters.insert(upper(name[0]));
    }
    for (const char letter : letters) {
        TDriveInfo d;
        d.Id = std::string(1, letter) + ":";
        d.Root = withSlash(ResolvePath(d.Id + "\\"));
        // Without its slash the path ends in a name: /srv/data/ would give an empty filename,
        // /srv/data gives data.
        std::string folder = d.Root.substr(0, d.Root.size() - 1);
        d.Name = fs::path(folder).filename().string();
        d.Type = fs::is_directory(d.Root, ec) ? dtFixed : dtNotExist;
        drives.push_back(std::move(d));
    }
}

void addVolumes(std::vector<TDriveInfo> &drives) {
    std::vector<TDriveInfo> volumes;
    std::set<std::string> seen;
    for (const TDriveInfo &d : drives)
        seen.insert(d.Root);
    if (FILE *table = setmntent("/proc/self/mounts", "r")) {
        struct mntent entry {};
        char buffer[4096];
        while (getmntent_r(table, &entry, buffer, sizeof buffer)) {
            // Copies, since the next getmntent_r call overwrites the buffer.
            const std::string device = entry.mnt_fsname, dir = entry.mnt_dir, type = entry.mnt_type;
            const bool block = startsWith(device, "/dev/") && !startsWith(device, "/dev/loop");
            // The root is kept whatever its device; others must be a non-loop block device or a
            // network share, and not a system mount.
            if (dir != "/" && (!(block || networkType(type)) || systemMount(dir)))
                continue;
            struct stat st {};
            const std::string root = withSlash(dir);
            // The insert comes last, so only a folder that can be reached claims its root, and a
            // second mount on the same point is dropped.
            if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !seen.insert(root).second)
                continue;
            TDriveInfo d;
            d.Id = dir;
            d.Root = root;
            d.Name = block ? fs::path(device).filename().string() : device;
            d.Type = dir == "/" && !block ? dtFixed : volumeType(device, type);
            volumes.push_back(std::move(d));
        }
        endmntent(table);
    }
    // Sorted on their own, so the letters stay in front.
    std::sort(volumes.begin(), volumes.end(),
              [](const TDriveInfo &a, const TDriveInfo &b) { return a.Id < b.Id; });
    drives.insert(drives.end(), volumes.begin(), volumes.end());
}

} // namespace

std::vector<TDriveInfo> ListDrives() {
    std::vector<TDriveInfo> drives;
    addLetterDrives(drives);
    addVolumes(drives);
    return drives;
}

bool DriveSpace(const std::string &root, uint64_t &total, uint64_t &free) {
    total = free = 0;
    struct statvfs vfs {};
    // A NUL inside the string would cut the path short and ask about another folder.
    if (root.empty() || root.find('\0') != std::string::npos || statvfs(root.c_str(), &vfs) != 0)
        return false;
    total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so free can be less than total
    // minus used.
    free = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    return true;
}
