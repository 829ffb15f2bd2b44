// The Align sheet's values: its four setting entries (inches on the page, micrometres in the
// settings file), the edge of its direction buttons and the numbers a start hands to the driver.
// Pure functions; the sheet itself lives in MainFrmAlign.cpp.
#pragma once

#include <cstdint>
#include <string>

// Setting entry tags; 0 is unused.
enum : int { alBackDist = 1, alCenterDist = 2, alNum = 3, alError = 4 };
constexpr int AlignSettingCount = 5;

struct TAlignSettingRow {
    int Tag;
    const char *Button, *Caption, *Panel, *Edit, *InitialEdit;
    const char *Key, *Default; // section Align of "JQVidu.ini"
};
// Tags 1-4; any other tag gives the row of tag 1.
const TAlignSettingRow &AlignSettingRow(int tag);

// The caption a committed entry shows: the distance without its sign in five decimals, or the
// repeat count with anything below 1 as "1"; the error distance at most 0.01004 in (255 um, what
// the card takes). False when the text is no number.
bool AlignEntryCaption(int tag, const std::string &editText, std::string &caption);
// The page's text of a stored value (a stored text that is no number gives the key's default) and
// the stored text of the page's value.
std::string AlignSettingShown(int tag, const std::string &stored);
std::string AlignSettingStored(int tag, const std::string &shown);

// (axis, minus) of direction button 0-3: "X-", "X+", "Y-", "Y+".
void AlignDirectionOf(int button, uint8_t &axis, uint8_t &minus);

// A start's numbers in micrometres from the entries' texts, with the defaults for empty or bad ones.
struct TAlignStart {
    int32_t Back = 20;
    int32_t Centre = 200;
    int Count = 1;
    int32_t Tolerance = 200;
};
TAlignStart AlignStartValues(const std::string &back, const std::string &centre, const std::string &count,
                             const std::string &tolerance);
