// The hand-tried E-parameter set of the discharge test and the pendant's generator-on key, and
// the one check that every such set passes before it reaches the generator: a hand-edited
// settings file must not put a pulse beyond the current's limit on the generator.
// Threads: any (no shared state).
#pragma once

#include <array>
#include <string>
#include <string_view>

class TIniFile;

// W_Sp, I_Max, Pul_On, P_Ratio, Voltage, Auxiliary, Speed: the port's indexes 0-6.
struct TTestEparValues {
    int WireSpeed = 1, Current = 2, PulseOn = 12, PulseRatio = 6, Voltage = 0, Auxiliary = 1, Speed = 7;

    std::array<int, 7> AsArray() const;
    static TTestEparValues FromArray(const std::array<int, 7> &values);
};

// The settings section and its keys, in port order.
inline constexpr const char *TestEparSection = "TestEpar";
extern const std::array<const char *, 7> TestEparKeys;

// A field's text as the check reads it: a text that is no integer counts as 0.
int TestEparTextValue(std::string_view text);

// The pulse to its nearest step below 110 (PulseWidthIndex: at equal distance the smaller, the
// gentler pulse), the pulse by the current, the ranges of every value, the auxiliary below the ratio and the
// voltage in steps of ten.
void ValidateTestEparValues(TTestEparValues &values);

// The `[TestEpar]` set of a settings file (missing or damaged keys read their defaults), checked.
TTestEparValues ReadTestEparSettings(const TIniFile &ini);
