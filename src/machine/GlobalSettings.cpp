#include "machine/GlobalSettings.h"

#include "machine/GlobalData.h"
#include "platform/IniFile.h"

using namespace globaldata;

void ReadMachineSettings(TIniFile &ini) {
    AppInformation.MachineType = uint8_t(ini.ReadInteger("System", "Machine", 0));
    TravelFor.X = ini.ReadInteger("Travel", "XFor", 250000);
    TravelFor.Y = ini.ReadInteger("Travel", "YFor", 320000);
    TravelFor.U = ini.ReadInteger("Travel", "UFor", 10000);
    TravelFor.V = ini.ReadInteger("Travel", "VFor", 10000);
    TravelFor.Z = ini.ReadInteger("Travel", "ZFor", 200000);
    TravelBack.X = ini.ReadInteger("Travel", "XBack", 0);
    TravelBack.Y = ini.ReadInteger("Travel", "YBack", 0);
    TravelBack.U = ini.ReadInteger("Travel", "UBack", 10000);
    TravelBack.V = ini.ReadInteger("Travel", "VBack", 10000);
    TravelBack.Z = ini.ReadInteger("Travel", "ZBack", 0);
    AppInformation.MoveSpeed[0] = uint8_t(ini.ReadInteger("System", "MoveSpeed1", 2));
    AppInformation.MoveSpeed[1] = uint8_t(ini.ReadInteger("System", "MoveSpeed2", 10));
    AppInformation.MoveSpeed[2] = uint8_t(ini.ReadInteger("System", "MoveSpeed3", 15));
    SetMoveSpeedUp(ini.ReadBool("System", "MoveSpeedUp", false));
    const int autoSet = ini.ReadInteger("System", "AutoSet", 0);
    SetAutoSet1(autoSet == 1);
    SetAutoSet2(autoSet == 2);
    SetCloudSwitch(ini.ReadBool("System", "CloudSwitch", false));
}

void ReadMeterCalibration(TIniFile &ini) {
    MeterCalibration.V_OFF = uint16_t(ini.ReadInteger("Meter", "V_OFF", 0));
    MeterCalibration.A_OFF = uint16_t(ini.ReadInteger("Meter", "A_OFF", 0));
    MeterCalibration.V_SCALE = uint16_t(ini.ReadInteger("Meter", "V_SCALE", 0));
    MeterCalibration.A_SCALE = uint16_t(ini.ReadInteger("Meter", "A_SCALE", 0));
}
