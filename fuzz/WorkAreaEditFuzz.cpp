// Fuzz target: a text typed into a corner edit of the work-area dialog. A text taken as a number
// gives micrometres within 0 .. the axes' reach that turn back into the same micrometres through
// the edit's own inch text; no number, out of range or taken is the typed-number check's answer,
// and only the range decides between taken and out of range; reading the text again gives the same.
#include "FuzzCheck.h"

#include "machine/GlobalSettings.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/setup/SetWorkArea.h"
#include "platform/SysUtils.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    int32_t um = 7;
    const TTypedNumber check = WorkAreaEditValue(text, um);
    int32_t again = 0;
    FUZZ_CHECK(WorkAreaEditValue(text, again) == check);
    double inch = 0, wide = 0;
    FUZZ_CHECK(CheckTypedNumber(text, 0, AxisReachInches, inch) == check);
    const TTypedNumber wider = CheckTypedNumber(text, -AxisReachInches, AxisReachInches, wide);
    FUZZ_CHECK((wider == TTypedNumber::NoNumber) == (check == TTypedNumber::NoNumber));
    if (check != TTypedNumber::Ok) {
        FUZZ_CHECK(um == 7);
        return 0;
    }
    FUZZ_CHECK(wider == TTypedNumber::Ok && wide == inch);
    FUZZ_CHECK(again == um);
    FUZZ_CHECK(um >= 0 && um <= AxisReach);
    int32_t shown = 0;
    FUZZ_CHECK(WorkAreaEditValue(Format("%10.5f", um / 25400.0), shown) == TTypedNumber::Ok);
    FUZZ_CHECK(shown == um);
    return 0;
}
