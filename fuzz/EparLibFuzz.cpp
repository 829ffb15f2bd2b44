// Fuzz target: the E-parameter library readers. The same bytes as a library file (whole records in
// order, saved and read back the same), as a selection table (at most the items asked for, valid
// UTF-8), and as every file of the library dialog at once: it opens or names a missing table, and
// the condition line it gives is one comment.
#include "FuzzCheck.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/EparLibList.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/TableFile.h"
#include "platform/TextCodec.h"

#include <algorithm>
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

    f.Write("lib.JQ", input);
    TEparLibList list;
    FUZZ_CHECK(list.LoadFromFile(f.File("lib.JQ")));
    FUZZ_CHECK(list.Count() == int(size / EparLibRecordSize));
    FUZZ_CHECK(list.SaveToFile(f.File("again.JQ")));
    TEparLibList again;
    FUZZ_CHECK(again.LoadFromFile(f.File("again.JQ")));
    FUZZ_CHECK(again.Count() == list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        TEparLibRecord a, b;
        FUZZ_CHECK(list.Get(i, a) && again.Get(i, b));
        FUZZ_CHECK(EncodeEparLibRecord(a) == EncodeEparLibRecord(b));
    }

    std::vector<std::string> items;
    if (LoadTableFile(f.File("lib.JQ"), MaxThicknessItems, items)) {
        FUZZ_CHECK(items.size() <= MaxThicknessItems);
        for (const std::string &item : items)
            FUZZ_CHECK(IsValidUtf8(item));
    }

    for (const char *name :
         {"system/mattrv3.txt", "system/RouContrv3.txt", "system/WireType.txt", "system/WaterType.txt",
          "system/ThicknessInch.txt", "system/PVM1Epar.JQ", "system/User.JQ", "system/EparLib.ini"})
        f.Write(name, input);
    for (bool inch : {false, true}) {
        TScriptedPrompt prompt;
        TEparLib lib(prompt);
        std::string missing;
        if (!lib.Open(7, f.File(""), 1, inch, missing)) {
            FUZZ_CHECK(!missing.empty());
            continue;
        }
        for (int b = 0; b < lbBoxCount; ++b) {
            const int count = int(lib.Items(TEparLibBox(b)).size());
            for (int i = 0; i < std::min(count, 3); ++i)
                lib.ItemAvailable(TEparLibBox(b), i);
        }
        FUZZ_CHECK(lib.RowCount() >= 1 && lib.RowCount() <= MaxEparLibRows);
        const std::string first = lib.OutputLines().front();
        FUZZ_CHECK(first.front() == '(' && first.back() == ')');
        FUZZ_CHECK(std::count(first.begin(), first.end(), '(') == 1);
        FUZZ_CHECK(std::count(first.begin(), first.end(), ')') == 1);
    }
    return 0;
}
