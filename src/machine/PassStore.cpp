#include "machine/PassStore.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The hashes of the defaults ("ROVADE", "VAVOZAZO"): the texts themselves are not in the program.
constexpr const char *DefaultSetupHash =
    "$y$j9T$lY8Gp1D72gpI8LLkuuvqI0$dT8GC62hzPPaLiyf4jMMKf2UKtrahbV/7f1trBeiXb6";
constexpr const char *DefaultServiceHash =
    "$y$j9T$Cyyy6DwoJH6d4RQ2l3c1V.$Ln6rSN5uPTenDtKrp4IsmG48/N/8lmjtttSu9Wv6dd8";

// A text wiped when it goes out of scope.
struct TWipedText {
    std::string text;
    ~TWipedText() { explicit_bzero(text.data(), text.size()); }
};

bool sameBytes(const char *a, const char *b, size_t n) {
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string storedHash(const char *key, const char *fallback) {
    const TIniFile ini(ResolvePath("JQVidu.ini"));
    const std::string value = Trim(ini.ReadString("Security", key, ""));
    return value.empty() ? std::string(fallback) : value;
}

} // namespace

bool CheckPasswordHash(std::string_view typed, std::string_view hash) {
    // Only the yescrypt form: a weak or broken value (a plain text, "*", an old DES hash) fails.
    if (hash.size() < 4 || hash.substr(0, 3) != "$y$" || hash.find('\0') != std::string_view::npos ||
        typed.find('\0') != std::string_view::npos || typed.empty())
        return false;
    const TWipedText phrase{std::string(typed)};
    const TWipedText setting{std::string(hash)};
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *result = crypt_rn(phrase.text.c_str(), setting.text.c_str(), data.get(), sizeof(crypt_data));
    bool same = false;
    if (result && result[0] != '*') {
        const size_t n = std::strlen(result);
        same = n == setting.text.size() && sameBytes(result, setting.text.data(), n);
    }
    explicit_bzero(data.get(), sizeof(crypt_data));
    return same;
}

bool CheckSetupPassword(std::string_view typed) {
    const TWipedText hash{storedHash("SetupPassword", DefaultSetupHash)};
    return CheckPasswordHash(typed, hash.text);
}

bool CheckServicePassword(std::string_view typed) {
    const TWipedText hash{storedHash("ServicePassword", DefaultServiceHash)};
    return CheckPasswordHash(typed, hash.text);
}
