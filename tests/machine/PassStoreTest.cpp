#include "machine/PassStore.h"

#include "machine/LogUnit.h"

#include "common/TempFolder.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A fresh yescrypt hash of the text, as `mkpasswd -m yescrypt [-R cost]` makes one (0: its default).
std::string HashOf(const std::string &text, unsigned long cost = 0) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE(crypt_gensalt_rn("$y$", cost, nullptr, 0, salt, sizeof salt), nullptr);
    crypt_data data{};
    const char *hash = crypt_rn(text.c_str(), salt, &data, sizeof data);
    return hash ? hash : "";
}

TEST(PassStoreTest, DefaultsHoldWithoutKeysAndCompareExactly) {
    TTempFolder folder;
    folder.Write("JQVidu.ini", "[System]\nCloudSwitch=0\n");
    EXPECT_TRUE(CheckServicePassword("VAVOZAZO"));
    EXPECT_TRUE(CheckSetupPassword("ROVADE"));
    for (const char *wrong : {"vavozazo", "VAVOZAZ", "VAVOZAZO ", "ROVADE", ""})
        EXPECT_FALSE(CheckServicePassword(wrong)) << wrong;
    for (const char *wrong : {"rovade", "VAVOZAZO", "ROVAD"})
        EXPECT_FALSE(CheckSetupPassword(wrong)) << wrong;
}

TEST(PassStoreTest, ConfiguredHashReplacesTheDefault) {
    TTempFolder folder;
    folder.Write("JQVidu.ini", "[Security]\nServicePassword=" + HashOf("Gear-7") +
                                   "\nSetupPassword=" + HashOf("MILL") + "\n");
    EXPECT_TRUE(CheckServicePassword("Gear-7"));
    EXPECT_FALSE(CheckServicePassword("GEAR-7"));
    EXPECT_FALSE(CheckServicePassword("VAVOZAZO"));
    EXPECT_TRUE(CheckSetupPassword("MILL"));
    EXPECT_FALSE(CheckSetupPassword("ROVADE"));
}

TEST(PassStoreTest, ValuesThatAreNoYescryptHashAcceptNothing) {
    TTempFolder folder;
    const std::string des = "abJnggxhB/yWI"; // crypt("x", "ab"): an old, weak form
    for (const std::string &stored : {std::string("VAVOZAZO"), std::string("*"), std::string("$y$"), des,
                                      std::string("$y$j9T$short"), std::string("$1$salt$") + "x"}) {
        folder.Write("JQVidu.ini", "[Security]\nServicePassword=" + stored + "\n");
        EXPECT_FALSE(CheckServicePassword("VAVOZAZO")) << stored;
        EXPECT_FALSE(CheckServicePassword("x")) << stored;
        EXPECT_FALSE(CheckServicePassword(stored)) << stored;
    }
}

bool Logged(const std::string &start) {
    const std::vector<std::string> log = GetEventLog();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string &line) { return line.rfind(start, 0) == 0; });
}

// A stored hash whose check would take seconds and hundreds of MB is refused before any work: it
// accepts no password, not even its own, and says so in the log. Up to four times the default's
// work (`mkpasswd -R 7`) is still checked.
TEST(PassStoreTest, HashesAboveTheCostBoundAcceptNothingAndAreLogged) {
    TTempFolder folder;
    const char *const refusedLine = "system : Stored password hash too costly to check";
    const std::string tail = "$lY8Gp1D72gpI8LLkuuvqI0$dT8GC62hzPPaLiyf4jMMKf2UKtrahbV/7f1trBeiXb6";
    struct TCase {
        std::string stored;
        bool accepted, refused;
    } const cases[] = {
        {HashOf("Gear-7", 7), true, false}, {HashOf("Gear-7", 8), false, true},
        {"$y$jET" + tail, false, true},    // 512 MiB
        {"$y$j9T.." + tail, false, false}, // p = 2: twice the default's work, checked (and wrong)
        {"$y$jBT.." + tail, false, true},  // p = 2 at 64 MiB
        {"$y$j9T/." + tail, false, false}, // t = 1 at the default's memory, checked
        {"$y$j9T5." + tail, false, true},  // a ROM, never set up here
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.stored);
        ClearEventLog();
        folder.Write("JQVidu.ini", "[Security]\nServicePassword=" + c.stored + "\n");
        EXPECT_EQ(CheckServicePassword("Gear-7"), c.accepted);
        EXPECT_EQ(Logged(refusedLine), c.refused);
    }
    ClearEventLog();
}

} // namespace
