#include "mainwindow/frame/TestEparValues.h"

#include "mainwindow/run/SetEparUnit.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <limits>

const std::array<const char *, 7> TestEparKeys = {"WS", "IMax", "ON", "Pra", "GOn", "Gra", "SF"};

std::array<int, 7> TTestEparValues::AsArray() const {
    return {WireSpeed, Current, PulseOn, PulseRatio, Voltage, Auxiliary, Speed};
}

TTestEparValues TTestEparValues::FromArray(const std::array<int, 7> &v) {
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

int TestEparTextValue(std::string_view text) {
    const int64_t v = StrToIntDef(text, 0);
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ValidateTestEparValues(TTestEparValues &v) {
    if (v.PulseOn < 110)
        v.PulseOn = PulseWidthAt(PulseWidthIndex(v.PulseOn));
    v.Current = std::clamp(v.Current, 0, 5);
    static constexpr int pulseLimit[5] = {1, 96, 56, 24, 12};
    if (v.PulseOn < 1)
        v.PulseOn = 1;
    if (v.Current == 5)
        v.PulseOn = std::clamp(v.PulseOn, 120, 145);
    else if (v.PulseOn > pulseLimit[v.Current])
        v.PulseOn = 1;
    v.WireSpeed = std::clamp(v.WireSpeed, 1, 4);
    v.PulseRatio = std::clamp(v.PulseRatio, 2, 20);
    v.Auxiliary = std::clamp(v.Auxiliary, 0, 20);
    v.Speed = std::clamp(v.Speed, 0, 10);
    if (v.PulseRatio - v.Auxiliary <= 2)
        v.Auxiliary = v.PulseRatio - 2;
    v.Voltage = std::clamp(v.Voltage, 60, 180);
    const int tens = v.Voltage / 10, rest = v.Voltage % 10;
    // Nearest ten; a five goes to the even multiple.
    v.Voltage = (rest > 5 || (rest == 5 && tens % 2 == 1)) ? (tens + 1) * 10 : tens * 10;
}

TTestEparValues ReadTestEparSettings(const TIniFile &ini) {
    const std::array<int, 7> defaults = TTestEparValues{}.AsArray();
    std::array<int, 7> read{};
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = ini.ReadInteger(TestEparSection, TestEparKeys[i], defaults[i]);
    TTestEparValues values = TTestEparValues::FromArray(read);
    ValidateTestEparValues(values);
    return values;
}
