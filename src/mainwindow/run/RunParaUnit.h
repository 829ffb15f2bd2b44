// The Run page's parameter sheet without its widgets: the numeric entries (taper set, clearance,
// pump, G00, short back-off, scale, rotation, G04 time) with their reading, rule and store, the
// stepped run options with their panel texts, the taper Save and Undo, and the mark that makes the
// cut sheet compile the run file again.
// Threads: the main thread only; the values go to the global state, which the compiler and the
// cutting thread read.
#pragma once

#include "machine/Global.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// How an entry reads its edit.
enum class TRunParaReading {
    Taper,   // a typed length, kept in the edit for the Save button
    Coord,   // a typed value within the row's limits, else refused
    Integer, // an integer (the row's default when the text is none), held within the row's limits
};

struct TRunParaRow {
    int Tag;
    const char *Caption;
    const char *Button, *Panel, *Edit;
    TRunParaReading Reading;
    int Default;
    double Lo, Hi;
    const char *PanelFormat;
    bool MarksPath;
};

constexpr int RunParaTagCount = 15;   // entry tags 1..14
constexpr int RunOptionTagCount = 19; // option tags 0..18

// The row of an entry tag, nullptr for tags without one.
const TRunParaRow *RunParaRowOf(int tag);
// Caption, button and panel names of an option tag; nullptr names for tags 4 and 13.
struct TRunOptionRow {
    int Tag;
    const char *Caption;
    const char *Button, *Panel;
    bool MarksPath;
};
const TRunOptionRow *RunOptionRowOf(int tag);

struct TRunParaEntry {
    std::string Panel;
    std::string Edit;
    bool Open = false; // the entry button is down and the edit shown
};

class TRunParaSet {
public:
    // Panel colours of an open and a closed entry.
    static constexpr uint32_t OpenColor = 0xFFFFFF;
    static constexpr uint32_t ClosedColor = 0xFFBF80;

    TRunParaSet();

    std::array<TRunParaEntry, RunParaTagCount> Entries; // by tag
    std::array<std::string, RunOptionTagCount> OptionText;
    // The panel tags of cut type, M01 ignore, G00 ignore and off-angle (options 0-3).
    std::array<int, 4> OptionPanelTag{1, 0, 0, 0};
    bool G04Shown = false;
    bool SaveEnabled = false;
    bool PathButtonsEnabled = true;
    // 1: a path option changed since the last compilation.
    int TraceOptionBoxTag = 0;

    // The run path's own off-angle switch, the corner-speed sign, the wire-way output.
    std::function<void(bool on)> SetPathOffAngle;
    std::function<void()> ShowArcCornerState;
    std::function<void(int mode)> SetWireWay;

    // The entry button of the tag went down (opens the entry) or up (takes the value).
    void RunParaEntry(int tag, bool down);
    // Enter (13) takes the entry of the tag; other keys do nothing.
    void CommitRunParaEntry(int key, int tag);
    // New text of an entry edit (typed); a taper edit's change enables Save.
    void SetEditText(int tag, const std::string &text);
    // One step of an option button.
    void ToggleRunOption(int tag);
    // The taper edits as a set: HA..HP inches to micrometres, the guide value times 25.4. False, and
    // the set untouched, when an edit holds no number.
    bool ReadTaperEdits(TTaperPar &set) const;
    // Save: the taper edits become the active set. False ("Input data error!" shown) when an edit
    // holds no number or the set is one the next start would not keep; nothing is stored then.
    bool actRunParaSaveExecute();
    // Undo: the active set back into the taper entries.
    void actTaperParaCancelExecute();
    // Fills the sheet from the global state.
    void RunParaSetTabSheetShow(bool cutRunning);
    void EnablePathOptionButtons(bool running);
    // The cut sheet is shown: true (once) when the run file must be compiled again.
    bool RunCutTabSheetShow();

private:
    void takeEntry(int tag);
    void setEdit(int tag, const std::string &text);
    void showTaperSet();
    void markPath() { TraceOptionBoxTag = 1; }
};
