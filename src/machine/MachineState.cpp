#include "machine/MachineState.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cstdint>
#include <cstdio>

using namespace globaldata;

namespace {

struct TReadyWatch {
    uint8_t GoodSamples = 0; // 0..4
    uint16_t Ticks = 0;
    uint8_t NotReadyReported = 0;
};

TReadyWatch readyWatch;

constexpr int64_t TravelMargin = 10000; // micrometres beyond the travel limits still accepted

bool ReadCoorBackup(TAxisCoor &coor) {
    std::string bytes;
    if (!ReadFileBytes(ResolvePath("CoorBak.dat"), bytes) || bytes.size() != size_t(AxisCoorBytes))
        return false;
    coor = AxisCoorFromBytes(reinterpret_cast<const uint8_t *>(bytes.data()));
    return true;
}

// Compares one `[AbsCoor]` value with the backup and takes the backup's value when they differ.
bool SyncAbsValue(TIniFile &ini, const char *key, int def, bool haveBackup, int32_t backup, int32_t &value) {
    value = ini.ReadInteger("AbsCoor", key, def);
    if (!haveBackup || value == backup)
        return true;
    ini.WriteInteger("AbsCoor", key, backup);
    value = backup;
    return false;
}

bool InTravel(int32_t value, int32_t back, int32_t forward) {
    return int64_t(value) > int64_t(back) - TravelMargin && int64_t(value) < int64_t(forward) + TravelMargin;
}

} // namespace

void ResetReadyWatch() {
    readyWatch = TReadyWatch{};
}

bool CheckAbsCoor(TIniFile &ini) {
    TAxisCoor backup;
    const bool haveBackup = ReadCoorBackup(backup);
    bool ok = true;
    int32_t value = 0;
    ok &= SyncAbsValue(ini, "X", 300000, haveBackup, backup.X, value);
    ok &= InTravel(value, TravelBack.X, TravelFor.X);
    ok &= SyncAbsValue(ini, "Y", 200000, haveBackup, backup.Y, value);
    ok &= InTravel(value, TravelBack.Y, TravelFor.Y);
    ok &= SyncAbsValue(ini, "U", 0, haveBackup, backup.U, value);
    ok &= SyncAbsValue(ini, "V", 0, haveBackup, backup.V, value);
    return ok;
}

void ReadPowerFailedFile(TIniFile &ini) {
    const std::string name = ini.ReadString("PowerFailed", "FileName", "");
    if (!name.empty() && FileExists(ResolvePath(name)))
        SetCutFile(name);
}

void DeleteExitCutFiles(const std::string &program) {
    if (SafeFileName(program).empty())
        return;
    for (int kind : {0, 1}) {
        const std::string path = GetExitCutFileName(program, kind);
        if (FileExists(path))
            std::remove(path.c_str());
    }
}
