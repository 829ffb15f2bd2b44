// Fuzz target: the soft limits of the [Lock] section of "JQVidu.ini", as start-up, the work-area
// dialog and the Z lock read them. Every limit lies within the axes' reach, and a key that is not
// there gives start-up's default; the limits written back read the same; a Z lock or unlock
// changes the Z back limit only and reads back as written.
#include "FuzzCheck.h"

#include "machine/GlobalSettings.h"
#include "mainwindow/setup/AddToolsUnit.h"
#include "platform/IniFile.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

bool sameLimits(const TLockLimits &a, const TLockLimits &b) {
    return a.Forward == b.Forward && a.Back == b.Back && a.Mode == b.Mode;
}

void writeLimits(TIniFile &ini, const TLockLimits &l) {
    const char *const axes[5] = {"X", "Y", "U", "V", "Z"};
    for (int a = 0; a < 5; ++a) {
        ini.WriteInteger("Lock", std::string(axes[a]) + "For", GetAxisValue(a, l.Forward));
        ini.WriteInteger("Lock", std::string(axes[a]) + "Back", GetAxisValue(a, l.Back));
    }
    ini.WriteInteger("Lock", "Mode", l.Mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    f.Write("JQVidu.ini", std::string_view(reinterpret_cast<const char *>(data), size));

    TIniFile ini(f.File("JQVidu.ini"));
    const TLockLimits limits = ReadLockLimits(ini);
    const char *const axes[5] = {"X", "Y", "U", "V", "Z"};
    const int32_t forDefaults[5] = {2000000, 2000000, 80000, 80000, 500000};
    const int32_t backDefaults[5] = {-10000, -10000, -80000, -80000, -10000};
    for (int a = 0; a < 5; ++a) {
        const int32_t forward = GetAxisValue(a, limits.Forward), back = GetAxisValue(a, limits.Back);
        FUZZ_CHECK(forward >= -AxisReach && forward <= AxisReach);
        FUZZ_CHECK(back >= -AxisReach && back <= AxisReach);
        if (!ini.ValueExists("Lock", std::string(axes[a]) + "For"))
            FUZZ_CHECK(forward == forDefaults[a]);
        if (!ini.ValueExists("Lock", std::string(axes[a]) + "Back"))
            FUZZ_CHECK(back == backDefaults[a]);
    }
    FUZZ_CHECK(sameLimits(ReadLockLimits(ini), limits));

    // Written back as the dialogs write them, the limits read the same.
    {
        TIniFile written(f.File("JQVidu.ini"));
        writeLimits(written, limits);
        FUZZ_CHECK(sameLimits(ReadLockLimits(written), limits));
    }

    // The Z lock at a height within reach, then the unlock: only the Z back limit moves.
    const int32_t presentZ = size > 0 ? int32_t(data[0]) * 997 - 100000 : 0;
    bool saved = false;
    FUZZ_CHECK(ApplyZLock(ini, true, presentZ, &saved) == presentZ);
    if (!saved) // a damaged file is not written over
        return 0;
    TLockLimits expected = limits;
    expected.Back.Z = presentZ;
    FUZZ_CHECK(sameLimits(ReadLockLimits(TIniFile(f.File("JQVidu.ini"))), expected));
    FUZZ_CHECK(ApplyZLock(ini, false, presentZ, &saved) == ZUnlockedBack);
    expected.Back.Z = ZUnlockedBack;
    FUZZ_CHECK(sameLimits(ReadLockLimits(TIniFile(f.File("JQVidu.ini"))), expected));
    return 0;
}
