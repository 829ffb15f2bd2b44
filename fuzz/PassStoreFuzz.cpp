// Fuzz target: the stored password hash. The first part of the input is the value of the settings
// key, the rest the typed text: the check answers without a crash, and a value that is no yescrypt
// hash, or the hash text typed as the password, is never accepted.
#include "FuzzCheck.h"

#include "machine/PassStore.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    const std::string_view hash = NextFuzzPart(rest);
    const std::string_view typed = rest;
    const bool accepted = CheckPasswordHash(typed, hash);
    if (hash.substr(0, 3) != "$y$")
        FUZZ_CHECK(!accepted);
    FUZZ_CHECK(!CheckPasswordHash(hash, hash));
    if (accepted)
        FUZZ_CHECK(CheckPasswordHash(typed, hash));
    return 0;
}
