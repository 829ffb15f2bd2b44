// Fuzz target: the mount-table reader of the data backup. Every entry it gives has an absolute
// mount point without NUL bytes, the volume list drawn from it holds only such points, and a
// destination it yields never lies inside the program folder nor holds it.
#include "FuzzCheck.h"

#include "dialogs/CopyFolderUnit.h"

#include <filesystem>
#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

bool within(const std::string &inner, const std::string &outer) {
    return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string source = folder().Path();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::vector<TMountEntry> mounts = ParseMounts(input);
    for (const TMountEntry &m : mounts) {
        FUZZ_CHECK(!m.MountPoint.empty() && m.MountPoint[0] == '/');
        FUZZ_CHECK(m.MountPoint.find('\0') == std::string::npos);
        const std::string destination = BackupDestination(source, m.MountPoint, mounts);
        if (!destination.empty()) {
            FUZZ_CHECK(destination.back() == '/');
            FUZZ_CHECK(!within(destination, source) && !within(source, destination));
        }
    }
    for (const TVolume &v : ListBackupVolumes(mounts)) {
        FUZZ_CHECK(!v.MountPoint.empty() && v.MountPoint[0] == '/');
        FUZZ_CHECK(VolumeEntryText(v).find("    Free ：") != std::string::npos);
    }
    return 0;
}
