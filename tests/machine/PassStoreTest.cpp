#include "machine/PassStore.h"

#include "common/TempFolder.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh yescrypt hash of the text, as `mkpasswd -m yescrypt` makes one.
std::string HashOf(const std::string &text) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE(crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt), nullptr);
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

} // namespace
