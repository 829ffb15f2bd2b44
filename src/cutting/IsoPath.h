// The compiler object: turns a checked ISO program into the code list of the programmed path (the
// load pass) and, step by step, into the path that is cut.
// One object belongs to one thread at a time (the main window's compile runs in the main thread).
#pragma once

#include "cutting/CodeList.h"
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
};
