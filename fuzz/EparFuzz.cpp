// Fuzz target: the E-parameter readers. The same bytes as a library file (records read field by
// field, only whole files) and as a text file of E definitions (written back and read again: the
// same records).
#include "FuzzCheck.h"

#include "machine/EparList.h"
#include "platform/SysUtils.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

// Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The uint8_t casts keep a byte of 0x80
// or more from being sign-extended over the other half. The caller must make sure that at + 1 lies
// inside bytes.
uint16_t word(std::string_view bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    f.Write("lib.dat", input);
    f.Write("Temp/Eparam.txt", input);

    for (bool fixed : {false, true}) {
        TEparList list;
        const bool loaded = list.LoadLibraryFile(f.File("lib.dat"), fixed);
        // An empty input passes both conditions, so it must load as a list of 0 records.
        FUZZ_CHECK(loaded ==
                   (size % EparLibRecordBytes == 0 && size / EparLibRecordBytes <= MaxEparLibRecords));
        FUZZ_CHECK(list.Count() == (loaded ? int(size / EparLibRecordBytes) : 0));
        for (int i = 0; i < list.Count(); ++i) {
            TEparRecord r;
            list.GetRecord(i, r);
            // Records lie end to end, so record i starts at i times the record size. The loop runs
            // only after a successful load, when the size is a whole number of records, which
            // keeps these reads inside the input.
            const size_t base = size_t(i) * EparLibRecordBytes;
            FUZZ_CHECK(uint16_t(r.ENumber) == word(input, base + 14));
            FUZZ_CHECK(r.W_Sp == word(input, base + 16) && r.Speed == word(input, base + 28));
            // With fixed set, the voltage is 100 whatever the file holds at offset 24.
            FUZZ_CHECK(r.Voltage == (fixed ? 100 : word(input, base + 24)));
        }
    }

    TEparList text;
    if (!text.LoadTextFile("Temp\\Eparam.txt")) {
        FUZZ_CHECK(text.Count() == 0);
        return 0;
    }
    std::string written;
    for (int i = 0; i < text.Count(); ++i) {
        TEparRecord r;
        text.GetRecord(i, r);
        // The number goes on its own E line and the seven values on the next, in the order the
        // reader takes them; swapping two here would make the comparison below fail.
        written += Format("E%d\r\n%d %d %d %d %d %d %d\r\n", int(r.ENumber), int(r.W_Sp), int(r.I_Max),
                          int(r.Pul_On), int(r.P_Ratio), int(r.Voltage), int(r.Auxiliary), int(r.Speed));
    }
    f.Write("Temp/Again.txt", written);
    TEparList again;
    FUZZ_CHECK(again.LoadTextFile("Temp\\Again.txt"));
    FUZZ_CHECK(again.Count() == text.Count());
    for (int i = 0; i < text.Count(); ++i) {
        TEparRecord a, b;
        text.GetRecord(i, a);
        again.GetRecord(i, b);
        FUZZ_CHECK(a == b);
    }
    return 0;
}
