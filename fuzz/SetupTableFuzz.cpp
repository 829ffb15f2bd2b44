// Fuzz target: the corner speed and clearance length tables. The same bytes as "System\Corner.ini"
// (shown at the height of the first byte) and as "System\ClearnLen.ini": every cell shows a number,
// and a table saved and opened again shows the same cells.
#include "FuzzCheck.h"

#include "dialogs/ClearnLenSetUnit.h"
#include "dialogs/CornerSetUnit.h"
#include "dialogs/DialogPrompt.h"
#include "platform/SysUtils.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    TScriptedPrompt prompt;

    f.RemoveDamagedCopies("System/Corner.ini");
    f.RemoveDamagedCopies("System/ClearnLen.ini");
    f.Write("System/Corner.ini", input);
    const int height = size > 0 ? int(data[0] % 23) - 1 : 0;
    TCornerSet corner(prompt);
    corner.Open(height);
    for (int row = 1; row <= CornerRows; ++row)
        for (int column = 1; column <= 2; ++column) {
            int64_t value = 0;
            FUZZ_CHECK(TryStrToInt(corner.Cell(row, column), value));
        }
    if (corner.BoxIndex() >= 0) {
        TCornerSet before(prompt);
        before.Open(height);
        corner.Save();
        TCornerSet after(prompt);
        after.Open(height);
        for (int row = 1; row <= CornerRows; ++row)
            for (int column = 1; column <= 2; ++column)
                FUZZ_CHECK(after.Cell(row, column) == before.Cell(row, column));
    }

    f.Write("System/ClearnLen.ini", input);
    TClearnLenSet clear(prompt);
    clear.Open();
    for (int row = 1; row <= ClearnLenRows; ++row)
        for (int column = 1; column <= 2; ++column) {
            double value = 0;
            FUZZ_CHECK(TryStrToFloat(clear.Cell(row, column), value));
        }
    clear.Save();
    TClearnLenSet again(prompt);
    again.Open();
    for (int row = 1; row <= ClearnLenRows; ++row)
        for (int column = 1; column <= 2; ++column)
            FUZZ_CHECK(again.Cell(row, column) == clear.Cell(row, column));
    FUZZ_CHECK(prompt.Shown.empty());
    return 0;
}
