// The compiler object: turns a checked ISO program into the code list of the programmed path (the
// load pass) and, step by step, into the path that is cut.
// One object belongs to one thread at a time (the main window's compile runs in the main thread).
#pragma once

#include "cutting/CodeList.h"
#include "cutting/CutList.h"
#include "cutting/IsoAnalyser.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

// Bits of the transform flag byte: which transforms the last load applied.
constexpr uint8_t tfScale = 1;
constexpr uint8_t tfRotate = 2;
constexpr uint8_t tfXMirror = 4;
constexpr uint8_t tfYMirror = 8;
constexpr uint8_t tfXYMirror = 16;

// The program's cavity list as the check read it: cavities to ignore (mode 0) or to cut only
// (mode 1); mode 2 means no list. Entries 1..200, 0 after the last one.
struct TCavityList {
    uint8_t Mode = 2;
    std::array<uint8_t, 200> Items{};
    // 0 outside 1..200.
    uint8_t Get(int index) const { return index >= 1 && index <= 200 ? Items[size_t(index - 1)] : 0; }
};

class TIsoPath {
public:
    TIsoPath() = default;
    TIsoPath(const TIsoPath &) = delete;
    TIsoPath &operator=(const TIsoPath &) = delete;

    // The E-parameter libraries' test of an E number, handed to every check this object runs.
    void SetLibraryLookup(TIsoAnalyser::TLibraryLookup inLibrary) { libraryLookup_ = std::move(inLibrary); }

    // ---- Load pass ----
    // Checks the program and loads it into the code list: modal state, absolute and incremental
    // words, work coordinate systems, rotation, scale and mirror (from the run options and the
    // program). False when the check fails (its faults are in "Temp\iso.err"); the code list,
    // the transform flags and the cavity list are then unchanged.
    bool LoadIso(std::string_view fileName);

    const TCodeList &GetCodeList() const { return codeList_; }
    TCodeList &GetCodeList() { return codeList_; }

    // The operator's "Off-Angle" run option for this object: the off-rotate angle of the settings
    // is applied at the next load.
    bool ApplyOffRotate() const { return applyOffRotate_; }
    void SetApplyOffRotate(bool on) { applyOffRotate_ = on; }
    // The last load met upper-shape input (':' or U/V words).
    bool HasUpperShape() const { return hasUpperShape_; }
    // The last load met a non-zero taper angle and no upper shape: the taper pass must run.
    bool HasTaper() const { return hasTaper_; }
    // tfScale | tfRotate | tfXMirror | tfYMirror | tfXYMirror of the last load.
    uint8_t TransformFlags() const { return transformFlags_; }
    // The cavity list of the last load, for the cut list.
    const TCavityList &GetCavities() const { return cavities_; }

    // ---- Offset pass ----
    // Writes the path of the wire centre into `output` (cleared first): wire offset with corner
    // joins, rapid moves wrapped, corner-speed E blocks, clearance excursions, interfering arcs and
    // cut-in corners (unit IsoTrace). The code list itself is not changed. Answers HasTaper: the
    // taper pass must run on `output`.
    bool OffsetPass(TCodeList &output);

    // ---- Taper pass, cut list and element file ----
    // The taper pass from `input` (the offset pass's list) into `output`, with h = HC - HB of the
    // taper geometry and the "Arc Interfere" option of the settings. Always true.
    bool TaperPass(TCodeList &input, TCodeList &output);
    // Builds the cut list from the final code list with the cavity list of the last load. False,
    // with an empty cut list and a log line, when the program has upper shapes that the taper
    // geometry cannot convert (guide distances below 1 micrometre).
    bool BuildCutList(const TCodeList &codes);
    // Writes the cut list to folder + "Temp\inter.txt" through a temporary file. False when the cut
    // list is empty or the file cannot be written; the element file of an earlier program is then
    // removed, so that no cut starts on it.
    bool WriteElementFile(std::string_view folder);
    const TCutList &GetCutList() const { return cutList_; }
    TCutList &GetCutList() { return cutList_; }
    // Where the machine stands (the V axis of a machine of type 3); none by default.
    void SetPositionSource(TPositionSource source) { positionSource_ = std::move(source); }

    // ---- Later steps of the compile ----
    // The offset pass, the taper pass, the cut list with its element file, Compile, the preview
    // and the simulated run build on the code list above and are added here.

private:
    TCodeList codeList_;
    bool applyOffRotate_ = false;
    bool hasUpperShape_ = false;
    bool hasTaper_ = false;
    uint8_t transformFlags_ = 0;
    TCavityList cavities_;
    TIsoAnalyser::TLibraryLookup libraryLookup_;

    // Cut list.
    TCutList cutList_;
    TPositionSource positionSource_;
};
