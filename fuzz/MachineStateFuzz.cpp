// Fuzz target: the machine state and resume-file readers. The input holds, split at "\n--\n", the
// start-point file, the axis backup, a resume (".CUT") file and a program name. Start points are
// found by content and written back well-formed; a saved start point reads back; the backup brings
// the stored position in line; the resume options stay finite.
#include "FuzzCheck.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/MachineState.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

std::vector<std::string> fileLines(const std::string &path) {
    std::string bytes;
    std::vector<std::string> lines;
    if (ReadFileBytes(path, bytes))
        SplitRawLines(bytes, lines);
    return lines;
}

bool storableName(const std::string &name) {
    int64_t number = 0;
    return !SafeFileName(name).empty() && name.find_first_of("\r\n") == std::string::npos &&
           !Trim(name).empty() && !TryStrToInt(name, number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    const std::string_view startCoor = NextFuzzPart(rest);
    const std::string_view backup = NextFuzzPart(rest);
    const std::string_view cut = NextFuzzPart(rest);
    const std::string name(NextFuzzPart(rest));

    // ---- Start points ----
    std::vector<std::string> lines;
    SplitRawLines(startCoor, lines);
    const std::vector<TStartCoorEntry> entries = ParseStartCoorLines(lines);
    FUZZ_CHECK(entries.size() * StartCoorEntryLines <= lines.size());
    f.Write("ExitCut/StartCoor.dat", startCoor);
    if (!entries.empty()) {
        TAxisCoor coor;
        ReadStartCoorBackup(entries[0].Name, coor);
        FUZZ_CHECK(coor == entries[0].Coor);
    }
    SetCutFile(name);
    TAxisCoor start = MakeAxisCoor(int32_t(size), -int32_t(size), 1, -1, int32_t(lines.size()));
    SaveStartCoor(start);
    if (storableName(name)) {
        TAxisCoor coor;
        ReadStartCoorBackup(name, coor);
        FUZZ_CHECK(coor == start);
        const std::vector<std::string> saved = fileLines(f.File("ExitCut/StartCoor.dat"));
        FUZZ_CHECK(saved.size() % StartCoorEntryLines == 0);
        FUZZ_CHECK(saved.size() <= size_t(StartCoorEntryLines * StartCoorMaxEntries));
        const std::vector<TStartCoorEntry> again = ParseStartCoorLines(saved);
        FUZZ_CHECK(again.size() * StartCoorEntryLines == saved.size());
        // What was readable stays readable, but for the oldest entries dropped to keep twenty.
        for (const TStartCoorEntry &e : entries) {
            bool kept = false;
            for (const TStartCoorEntry &a : again)
                kept = kept || a.Name == e.Name;
            if (!kept)
                FUZZ_CHECK(entries.size() >= size_t(StartCoorMaxEntries));
        }
    }

    // ---- Axis backup and the stored position ----
    f.Write("CoorBak.dat", backup);
    {
        TIniFile ini(f.File("JQVidu.ini"));
        CheckAbsCoor(ini);
        if (backup.size() == size_t(AxisCoorBytes)) {
            const TAxisCoor b = AxisCoorFromBytes(reinterpret_cast<const uint8_t *>(backup.data()));
            FUZZ_CHECK(ini.ReadInteger("AbsCoor", "X", 0) == b.X &&
                       ini.ReadInteger("AbsCoor", "Y", 0) == b.Y);
            FUZZ_CHECK(ini.ReadInteger("AbsCoor", "U", 0) == b.U &&
                       ini.ReadInteger("AbsCoor", "V", 0) == b.V);
        }
    }
    f.Remove("JQVidu.ini");

    // ---- Resume file of a program ----
    f.Write("ExitCut/PROG.CUT", cut);
    SetCutFile("PROG.ISO");
    TAxisCoor coor;
    GetCutStartCoor(false, coor);
    GetWireBreakRef(coor);
    ReadExitCutOptions("PROG.ISO");
    FUZZ_CHECK(std::isfinite(GetPathScale()) && std::isfinite(GetPathAngle()));
    SetCutFile("");
    return 0;
}
