/*
 * Stateless lookups for the drawing page, with a fallback wherever an item or hook is missing.
 */
#include "mainwindow/vexa/VexaPageUnit.h"

int VexaCutInMode(const TVexaPageHooks &hooks) {
    return hooks.CutInMode ? hooks.CutInMode() : ciPerpendicular;
}

char VexaPointKindOfItem(int item) {
    switch (item) {
    case 1:
        return 'T';
    case 2:
        return 'P';
    default:
        return 'S';
    }
}

uint8_t VexaSnapModeOfItem(int item) {
    // Five single bits, out of order, then their union: item 3 gives 2, not 8.
    static const uint8_t masks[6] = {1, 4, 8, 2, 16, 31};
    return item >= 0 && item < 6 ? masks[item] : 31;
}

bool IsUnnamedVexaTitle(const std::string &title) {
    return title == "VEXA  -  Noname" || title == "VEXA  -  noname file";
}
