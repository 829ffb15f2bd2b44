// Fuzz target: the laser-calibration reader. The bytes as a calibration file imported into each
// axis: a refused import leaves "Pitch.ini" byte for byte as it was; an accepted one writes only
// entries of -128 .. 127 within the axis' travel. The same bytes as "Pitch.ini" open the dialog's
// tables and give a report without crashing.
#include "FuzzCheck.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/PitchUnit.h"
#include "machine/GlobalData.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

std::string bytesOf(const std::string &path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    // A travel of 60 mm (600 positions on U and V), the first byte moving it a little.
    const int travel = 30000 + (size ? data[0] % 16 : 0) * 1000;
    globaldata::TravelFor = {travel, travel, travel, travel, 0};
    globaldata::TravelBack = globaldata::TravelFor;

    f.Write("cal.rtl", input);
    const std::string before = "[PITCH]\r\nX1=5\r\nY2000=3\r\n";
    for (char axis : {'X', 'Y', 'U', 'V'}) {
        f.Write("Pitch.ini", before);
        std::string error;
        if (!ImportRtlFile(f.File("cal.rtl"), f.Path(), axis, error)) {
            FUZZ_CHECK(!error.empty());
            FUZZ_CHECK(bytesOf(f.File("Pitch.ini")) == before);
            continue;
        }
        TIniFile ini(f.File("Pitch.ini"));
        for (int p = 1; p <= PitchEntries; ++p) {
            const int v = ini.ReadInteger("PITCH", std::string(1, axis) + std::to_string(p), 0);
            FUZZ_CHECK(v >= -128 && v <= 127);
        }
        FUZZ_CHECK(!ini.ValueExists("PITCH", std::string(1, axis) + "1601"));
    }

    f.Write("Pitch.ini", input);
    TScriptedPrompt prompt;
    TPitch pitch(prompt);
    pitch.Open(f.Path());
    for (int code : PitchAxisCodes)
        pitch.PickAxis(code, f.Path());
    f.Remove("report.txt");
    ExportPitchReport(f.File("report.txt"), f.Path(), "M");
    return 0;
}
