/*
 * Turns hour counters and version numbers into ready display lines, so the dialog only has to
 * place them. FillInfoTexts gathers them; CleanInfoHours resets the counters and the matching
 * texts together.
 */
#include "dialogs/InfoUnit.h"

#include "dialogs/DialogPrompt.h"
#include "machine/Global.h"
#include "machine/WdmDriver.h"

#include <cstdio>

namespace {

constexpr int FailedFirmwareByte = 250;

std::string hoursText(int hours) {
    return std::to_string(hours) + " (hours)";
}

} // namespace

std::string DriverVersionText(int firmwareByte, const std::string &driverText) {
    const std::string head = "Driver Version  :  ";
    if (firmwareByte == FailedFirmwareByte)
        return head + "Error";
    char number[32];
    // The byte counts hundredths above 1.00: 12 gives (12 + 100) / 100 = 1.12, padded to " 1.12".
    std::snprintf(number, sizeof number, "%5.2f", (firmwareByte + 100) / 100.0);
    return head + number + "  ( " + driverText + " )";
}

std::string HardwareVersionText(int version) {
    char number[32];
    std::snprintf(number, sizeof number, "%5d", version);
    return std::string("Hard   Version  :  ") + number;
}

TInfoTexts FillInfoTexts(TWdmDriver *driver, const std::string &programFile, const std::string &today) {
    TInfoTexts texts;
    // The run hours come from an update call, while the other two counters are just read.
    texts.RunTime = hoursText(UpdateRunHours());
    texts.CutTime = hoursText(GetCutHours());
    texts.SparkTime = hoursText(GetSparkHours());
    texts.SysDate = today;
    std::string fileVersion;
    GetFileDateVersion(programFile, fileVersion);
    texts.Version = "App    Version  :   4.56  ( " + fileVersion + " )";
    std::string driverText;
    GetDriverVersion(driverText);
    // Without a driver the failure value is used, so the row reads "Error" instead of a made-up
    // version.
    const int firmware = driver ? driver->ReadPort(0x123) : FailedFirmwareByte;
    texts.DriverVersion = DriverVersionText(firmware, driverText);
    texts.HardwareVer = HardwareVersionText(GetHardwareVersion());
    return texts;
}

bool CleanInfoHours(TDialogPrompt &prompt, TInfoTexts &texts) {
    // Anything but a yes returns before the texts or the counters are touched.
    if (!prompt.Question("Ready to clean all date recond，Are you sure？"))
        return false;
    // Plain "0" without the "(hours)" suffix, until the texts are filled again.
    texts.RunTime = texts.CutTime = texts.SparkTime = "0";
    ResetRunHours();
    return true;
}
