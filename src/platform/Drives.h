// The drives the operator may browse: the drive letters of the path resolver (each `[Drives]`
// setting of "JQVidu.ini" and each one-letter folder under "drives" in the program folder) and the
// mounted volumes of the machine, with their type and size.
// Thread-safe: every call reads the file system and the mount table only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Drive types as the explorer shows them ("Unknown" .. "RAM Disk").
enum TDriveType : int {
    dtUnknown = 0,
    dtNotExist = 1,
    dtRemovable = 2,
    dtFixed = 3,
    dtNetwork = 4,
    dtCdRom = 5,
    dtRam = 6,
};

struct TDriveInfo {
    std::string Id;   // "D:" for a drive letter, else the volume's mount point
    std::string Name; // display name: the mapped folder's name, or the volume's device name
    std::string Root; // the real folder, with a trailing '/'
    int Type = dtUnknown;
};

// Drive letters A-Z first, then the mounted volumes (block devices, network file systems and "/")
// ordered by mount point; a volume that is the root of a drive letter is listed once, as the letter.
std::vector<TDriveInfo> ListDrives();

// Total and free bytes of the file system holding `root`; false when it cannot be asked (no disk).
bool DriveSpace(const std::string &root, uint64_t &total, uint64_t &free);
