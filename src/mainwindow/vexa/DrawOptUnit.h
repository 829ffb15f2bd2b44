// The drawing option pages without their widgets: the mode buttons, the value fields and the radio
// groups as tables, the rule a typed value must pass, the order in which Apply hands the options to
// the controller, and the mode of a running command. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TVexa;

constexpr int DrawOptModeCount = 12;
constexpr int DrawOptValueCount = 32;

// A mode button, its option page and the caption of the label above the pages.
struct TDrawOptMode {
    int Tag;
    const char *Button, *Caption, *Page, *Label;
    // The controller's entry method of the mode's command; nullptr: Apply starts none.
    void (TVexa::*Command)();
};
// By tag; nullptr for tags outside 0..11.
const TDrawOptMode *DrawOptModeOf(int tag);
// The mode that follows a running command (SyncDrawOptionPage), or -1.
int DrawOptModeOfCommand(uint8_t command);

// Keys the edit of a value takes.
enum class TDrawOptFilter {
    Positive, // digits and '.'
    Signed,   // digits, '.' and '-'
    Unsigned, // digits
};

// A value: input button, panel and edit of one tag, named Base + "Button", "Panel", "Edit".
struct TDrawOptValue {
    int Tag;
    const char *Caption;
    const char *Base;
    const char *Sheet; // the page that holds it
    const char *Box;   // the frame inside the page that holds it (nullptr: the page itself)
    const char *Unit;  // the text after the panel (nullptr: none)
    const char *Start;
    TDrawOptFilter Filter;
    bool Integer;
    // The value must lie strictly between these.
    double Above, Below;
    void (*Hand)(TVexa &, double);
};
// By tag; nullptr for tags outside 0..31.
const TDrawOptValue *DrawOptValueOf(int tag);

// A radio group: its items, the item at start and the setter Apply calls with the item index.
struct TDrawOptGroup {
    const char *Name;
    const char *Caption;
    const char *Sheet; // the page that holds it
    int Start;
    std::initializer_list<const char *> Items;
    void (*Hand)(TVexa &, int); // nullptr: Apply hands nothing over
};
constexpr int DrawOptGroupCount = 33;
extern const TDrawOptGroup DrawOptGroups[DrawOptGroupCount];
const TDrawOptGroup *DrawOptGroupOf(const char *name);

// The text typed for a value checked by its rule: true with the value and the panel's text of it
// (which checks again to the same value), false when the text is no number of the value's kind or
// lies outside its range; value and text are then left as they were.
bool CheckDrawOptionText(int tag, const std::string &text, double &value, std::string &shown);

// Hands every option over in Apply's order: the value of each tag from its panel text (which the
// input has checked; a text that still fails its rule is skipped) and the item of each group.
void HandDrawOptions(TVexa &vexa, const std::function<std::string(int tag)> &panelText,
                     const std::function<int(const char *group)> &itemOf);
