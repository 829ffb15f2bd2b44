#include "machine/PassStore.h"

#include "machine/LogUnit.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <crypt.h>

#include <cstdint>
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

// Above four times the work of the default hashes (16 MiB, one pass) a check would hold the window
// for seconds and take hundreds of MB: such a stored value accepts no password.
constexpr uint64_t MaxHashWork = 4 * (uint64_t(4096) * 32 * 2);

// The work of a yescrypt hash, in blocks of 128 bytes times passes over them, from the parameters
// of its setting (UINT64_MAX above any bound); 0 when they cannot be read. The encoding is
// yescrypt's: "$y$", the flavor, log2 of N, r and, when more follow, a mask saying which of p, t, g
// and the ROM size come, each a number whose first digit tells how many digits follow.
uint64_t yescryptWork(std::string_view hash) {
    static constexpr std::string_view digits =
        "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    size_t at = 3;
    const auto digit = [&](uint64_t &value) {
        value = at < hash.size() ? digits.find(hash[at++]) : std::string_view::npos;
        return value != std::string_view::npos;
    };
    const auto number = [&](uint64_t min, uint64_t &value) {
        uint64_t first = 0;
        if (!digit(first))
            return false;
        uint64_t start = 0, end = 47, bits = 0, more = 0;
        value = min;
        while (first > end) {
            value += (end + 1 - start) << bits;
            start = end + 1;
            end = start + (62 - end) / 2;
            ++more;
            bits += 6;
        }
        value += (first - start) << bits;
        for (; more > 0; --more) {
            uint64_t next = 0;
            if (!digit(next))
                return false;
            bits -= 6;
            value += next << bits;
        }
        return true;
    };
    uint64_t flavor = 0, nLog2 = 0, r = 0, p = 1, t = 0, g = 0;
    if (!number(0, flavor) || !number(1, nLog2) || !number(1, r))
        return 0;
    if (at < hash.size() && hash[at] != '$') {
        uint64_t have = 0, romLog2 = 0;
        if (!number(1, have) || ((have & 1) && !number(2, p)) || ((have & 2) && !number(1, t)) ||
            ((have & 4) && !number(1, g)) || ((have & 8) && !number(1, romLog2)))
            return 0;
        // No ROM is ever set up here.
        if (have & 8)
            return UINT64_MAX;
    }
    if (nLog2 >= 63 || g >= 63)
        return UINT64_MAX;
    // N blocks of r, p times; about t + 1 passes (upper bound t + 2); each upgrade g doubles it.
    uint64_t work = uint64_t(1) << nLog2;
    for (const uint64_t factor : {r, p, t + 2, uint64_t(1) << g})
        if (__builtin_mul_overflow(work, factor, &work))
            return UINT64_MAX;
    return work;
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
    const uint64_t work = yescryptWork(hash);
    if (work == 0)
        return false;
    if (work > MaxHashWork) {
        WriteLog("system : Stored password hash too costly to check, no password accepted");
        return false;
    }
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
