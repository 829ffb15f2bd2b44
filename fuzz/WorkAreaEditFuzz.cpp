// Fuzz target: a text typed into a corner edit of the work-area dialog. A text taken as a number
// gives micrometres within the axes' reach that turn back into the same micrometres through the
// edit's own inch text; reading the same text again gives the same answer.
#include "FuzzCheck.h"

#include "machine/GlobalSettings.h"
#include "mainwindow/setup/SetWorkArea.h"
#include "platform/SysUtils.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    int32_t um = 7;
    const bool ok = WorkAreaEditValue(text, um);
    int32_t again = 0;
    FUZZ_CHECK(WorkAreaEditValue(text, again) == ok);
    if (!ok)
        return 0;
    FUZZ_CHECK(again == um);
    FUZZ_CHECK(um >= -AxisReach && um <= AxisReach);
    int32_t shown = 0;
    FUZZ_CHECK(WorkAreaEditValue(Format("%10.5f", um / 25400.0), shown));
    FUZZ_CHECK(shown == um);
    return 0;
}
