// The data backup: the volumes a backup can go to, the program folder's tree and its copy to the
// same path on another volume. The form only shows and asks; everything here runs on folders that
// tests make, with the mount table given as text.
// Threads: the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One line of the mount table ("/proc/mounts").
struct TMountEntry {
    std::string Device;
    std::string MountPoint; // absolute, octal escapes ("\040") decoded
    std::string FsType;
    bool ReadOnly = false;
};

// The lines of a mount table; lines with fewer than four fields or a mount point that is not an
// absolute path are left out.
std::vector<TMountEntry> ParseMounts(std::string_view text);

// False for the kernel's pseudo and memory file systems (proc, sysfs, tmpfs and the like).
bool IsRealFileSystem(const std::string &fsType);

struct TVolume {
    std::string MountPoint;
    uint64_t FreeBytes = 0; // available to this user
};

// The volumes a backup can go to: real file systems mounted writable on a folder this user may
// write to, each mount point once (the last mount over it wins), in the table's order.
std::vector<TVolume> ListBackupVolumes(const std::vector<TMountEntry> &mounts);
// The same for the system's mount table.
std::vector<TVolume> ListSystemVolumes();
std::vector<TMountEntry> SystemMounts();

// " <mount point>    Free ：  1.5 (GB)": gigabytes (MB / 1000) from 1000 MB on, else megabytes.
std::string VolumeEntryText(const TVolume &volume);

// The program folder's tree as the backup takes it: folders and regular files, gathered without
// following links and without leaving the folder's file system. Hidden (dot) entries, files whose
// owner may not write them, links and other special files are left out and counted.
struct TFolderTree {
    std::string Source;               // the folder, canonical, with a trailing '/'
    std::vector<std::string> Folders; // below Source, relative, parents before children
    std::vector<std::string> Files;   // relative
    int Skipped = 0;
};
TFolderTree GatherFolderTree(const std::string &folder);

// The destination on `volume` of the program folder: the volume's mount point joined with the
// folder's path relative to the mount point of the volume that holds it (the longest mount point
// above it). Empty when the destination is refused: the program's own volume, or a destination
// inside the program folder or holding it.
std::string BackupDestination(const std::string &source, const std::string &volume,
                              const std::vector<TMountEntry> &mounts);

// Called before each file with its index (0-based) and destination path; the form shows it and
// lets pending window events run.
using TCopyProgress = std::function<void(size_t index, const std::string &destination)>;

// Makes the destination and every folder of the tree, then copies each file (with its permission
// bits and times) to a temporary name in its folder and renames it over the old one. The first failure ends
// the copy (what was copied stays) and answers false.
bool CopyFolderTree(const TFolderTree &tree, const std::string &destination, const TCopyProgress &progress);

// The message after a successful backup: the skipped entries' line follows when there were some.
std::string BackupDoneText(int skipped);
