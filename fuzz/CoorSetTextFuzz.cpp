// Fuzz target: a text typed over a panel of the work-coordinate dialog (the first byte picks the
// panel, 1 to 55; the rest is the text), committed with Enter and then by the leaving that follows.
// A refused text warns once and leaves every panel; a taken one changes the panel and its partner
// only (a work value and its frame's origin), within the coordinate or angle bounds. Confirmed,
// the frames read back what the panels showed, the same texts (an angle as the same direction).
#include "FuzzCheck.h"

#include "dialogs/CoorSetUnit.h"
#include "machine/MainHooks.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

double shown(const TCoorSet &set, int tag) {
    double value = NAN;
    FUZZ_CHECK(TryStrToFloat(Trim(set.PanelText(tag)), value));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    TFuzzFolder &f = folder();
    TIniFile none(f.File("none.ini"));
    ReadUserCoors(none); // every frame as at a first start
    int warnings = 0;
    TMainWindowHooks hooks;
    hooks.ShowWarningMessage = [&warnings](int, const char *) { ++warnings; };
    SetMainWindowHooks(hooks);

    const int tag = data[0] % kCoorSetPanels + 1;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    TCoorSet set;
    set.Load();
    std::array<std::string, kCoorSetPanels + 1> before;
    for (int t = 1; t <= kCoorSetPanels; ++t)
        before[size_t(t)] = set.PanelText(t);

    set.StartCellEdit(tag);
    FUZZ_CHECK(set.EditingTag() == tag);
    set.EditText = text;
    set.CommitCellEdit(KeyEnter, tag);
    set.CommitCellEdit(KeyEnter, tag); // the leaving after Enter finds nothing open
    FUZZ_CHECK(set.EditingTag() == 0);
    FUZZ_CHECK(warnings <= 1);
    const int partner = tag > 50 ? tag : tag <= 25 ? tag + 25 : tag - 25;
    for (int t = 1; t <= kCoorSetPanels; ++t)
        if (warnings == 1 || (t != tag && t != partner))
            FUZZ_CHECK(set.PanelText(t) == before[size_t(t)]);
    if (tag > 50)
        FUZZ_CHECK(std::fabs(shown(set, tag)) <= 90.0);
    else
        FUZZ_CHECK(std::fabs(shown(set, tag)) <= CoordLimit && std::fabs(shown(set, partner)) <= CoordLimit);

    set.ApplyCoorSetWin();
    TCoorSet after;
    after.Load();
    // What was shown is what was stored: the same text, not a value a rounding away.
    for (int t = 1; t <= 50; ++t)
        FUZZ_CHECK(after.PanelText(t) == set.PanelText(t));
    // An angle may come back as the same direction a turn further (-90 is shown as 270).
    for (int t = 51; t <= kCoorSetPanels; ++t) {
        const double turned = std::fmod(std::fabs(shown(after, t) - shown(set, t)), 360.0);
        FUZZ_CHECK(std::min(turned, 360.0 - turned) <= 0.0005 + 1e-9);
    }
    ClearMainWindowHooks();
    return 0;
}
