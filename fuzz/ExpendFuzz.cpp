// Fuzz target: the consumables file "System\Expend.ini", read with spark hours of 1000 times the
// first byte. Every item shows hours of 0 or more, its time left within its life and a progress of
// 0 to 100; the start-up's alarm check agrees with the dialog's rows; saved and read again at the
// same hours, every cell and change date is the same.
#include "FuzzCheck.h"

#include "dialogs/Expendable.h"

#include <cmath>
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
    const int hours = size > 0 ? data[0] * 1000 : 0;
    f.RemoveDamagedCopies("System/Expend.ini");
    f.Write("System/Expend.ini", input);

    TExpendable read;
    read.Load(ExpendIniFile, hours);
    FUZZ_CHECK(!read.Modified());
    bool due = false;
    for (int i = 0; i < TExpendable::ItemCount; ++i) {
        const TExpendItem &item = read.Item(i);
        FUZZ_CHECK(item.UseTime >= 0 && item.LifeTime >= 0);
        FUZZ_CHECK(item.RemainTime >= 0 && item.RemainTime <= item.LifeTime);
        FUZZ_CHECK(std::isfinite(item.Progress) && item.Progress >= 0 && item.Progress <= 100);
        due = due || (item.Hint && item.RemainTime == 0);
    }
    FUZZ_CHECK(ExpendableAlarmDue(ExpendIniFile, hours) == due);

    FUZZ_CHECK(read.Save(ExpendIniFile, hours));
    TExpendable again;
    again.Load(ExpendIniFile, hours);
    for (int row = 0; row <= TExpendable::ItemCount; ++row)
        for (int column = 0; column <= 6; ++column)
            FUZZ_CHECK(again.CellText(row, column) == read.CellText(row, column));
    for (int i = 0; i < TExpendable::ItemCount; ++i)
        FUZZ_CHECK(again.ChangeDates(i) == read.ChangeDates(i));
    return 0;
}
