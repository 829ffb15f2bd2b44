/*
 * Checks the rows that FillInfoTexts builds from the hour counters, a card and a program file, and
 * the reset that CleanInfoHours makes after asking. The fixture loads known hours first, so the
 * expected texts follow from its numbers. The counters and the machine link are global, so the
 * fixture clears them on the way out as well.
 */
#include "dialogs/InfoUnit.h"

#include "dialogs/DialogPrompt.h"
#include "machine/Global.h"
#include "machine/RecordingCard.h"

#include <gtest/gtest.h>

namespace {

class InfoUnitTest : public TCardFixture {
protected:
    // The reset comes first because the run time counts from it: 5 * 3600000 ms then reads as 5
    // hours. 180 cut minutes give 3 hours; 121 spark minutes give 2, since the odd minute is
    // dropped.
    InfoUnitTest() {
        ResetRunHours();
        clock_.Advance(5 * 3600000u);
        AddCutSparkMinutes(180, 121);
    }
    ~InfoUnitTest() override {
        // The link points at the driver held by the base fixture, which is destroyed after this
        // body, so it must be unset here.
        SetGlobalMachineLink(nullptr);
        ResetRunHours();
    }
};

TEST_F(InfoUnitTest, RowsOfACardWithFirmware23) {
    card_->SetVersionByte(23);
    // 0xFD ends in the bits 101, hence the 5 expected below.
    card_->SetInputPort(0x228, 0xFD); // the hardware version is the low three bits
    SetGlobalMachineLink(&driver_);
    folder_.Write("qmtedm", "x");
    const TInfoTexts texts = FillInfoTexts(&driver_, folder_.File("qmtedm"), "2026-12-17");
    EXPECT_EQ(texts.RunTime, "5 (hours)");
    EXPECT_EQ(texts.CutTime, "3 (hours)");
    EXPECT_EQ(texts.SparkTime, "2 (hours)");
    EXPECT_EQ(texts.SysDate, "2026-12-17");
    EXPECT_EQ(texts.DriverVersion, "Driver Version  :   1.23  ( No Driver )");
    EXPECT_EQ(texts.HardwareVer, "Hard   Version  :      5");
    std::string fileVersion;
    GetFileDateVersion(folder_.File("qmtedm"), fileVersion);
    ASSERT_FALSE(fileVersion.empty());
    EXPECT_EQ(texts.Version, "App    Version  :   4.56  ( " + fileVersion + " )");
}

TEST_F(InfoUnitTest, WithoutACardTheRowsReadErrorAndZero) {
    const TInfoTexts texts = FillInfoTexts(nullptr, folder_.File("absent"), "2026-12-17");
    EXPECT_EQ(texts.DriverVersion, "Driver Version  :  Error");
    EXPECT_EQ(texts.HardwareVer, "Hard   Version  :      0");
    EXPECT_EQ(texts.Version, "App    Version  :   4.56  (  )");
    // A failed read on an opened card gives the same row.
    card_->FailCode(IOCTL_READ_PORT);
    EXPECT_EQ(FillInfoTexts(&driver_, "", "").DriverVersion, "Driver Version  :  Error");
}

TEST_F(InfoUnitTest, CleanDateResetsOnlyOnYes) {
    TInfoTexts texts = FillInfoTexts(nullptr, "", "");
    TScriptedPrompt prompt;
    prompt.Answers = {false};
    EXPECT_FALSE(CleanInfoHours(prompt, texts));
    EXPECT_EQ(texts.RunTime, "5 (hours)");
    EXPECT_EQ(GetCutHours(), 3);
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0], "Ready to clean all date recond，Are you sure？");
    // Each answer serves one question; the refusal above must leave both the texts and the
    // counters as they were.
    prompt.Answers = {true};
    EXPECT_TRUE(CleanInfoHours(prompt, texts));
    EXPECT_EQ(texts.RunTime, "0");
    EXPECT_EQ(texts.CutTime, "0");
    EXPECT_EQ(texts.SparkTime, "0");
    EXPECT_EQ(GetRunHours(), 0);
    EXPECT_EQ(GetCutHours(), 0);
    EXPECT_EQ(GetSparkHours(), 0);
}

} // namespace
