// The compiler object: checks an ISO program and compiles it into the code list of the programmed
// path and the cut list of the path that is cut (forward or backward), and shows both: fit and
// zoom, painting through a TPathPainter, a simulated run and the position marker of a cut.
// One object belongs to one thread at a time (the main window's compile and paint run in the main
// thread).
#pragma once

#include "cutting/CodeList.h"
#include "cutting/CutList.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/PathPainter.h"
#include "machine/EparList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    TIsoPath();
    ~TIsoPath();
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
    // list is empty (the element file of an earlier program is then removed) or the file cannot be
    // written (the last good file then stays as it was; a cut start needs this save, so none starts
    // on it). After a Compile that was told this folder, with the cut list as that compile left it,
    // the file the compile wrote is only flushed and put in place.
    bool WriteElementFile(std::string_view folder);
    const TCutList &GetCutList() const { return cutList_; }
    TCutList &GetCutList() { return cutList_; }
    // Where the machine stands (the V axis of a machine of type 3); none by default.
    void SetPositionSource(TPositionSource source) { positionSource_ = std::move(source); }
    // The most elements (and chord blocks) one compile may make; beyond it the compile answers
    // "Program is too large!".
    void SetElementLimit(int limit) { elementLimit_ = limit; }
    // Why the last pass gave up (an empty message when it did not); a failed compile also writes
    // it to "Temp\iso.err".
    const TCompileFault &CompileFault() const { return fault_; }
    // The last compile failed because it could not write its files ("Temp\EParam.txt",
    // "Temp\iso.err") to the program folder: the operator is told so, not that the program is wrong.
    bool FolderNotWritable() const { return folderNotWritable_; }

    // ---- Compile ----
    // The whole chain: clearance table, check and load, offset pass, taper pass when the program
    // has one, the cut list (reversed when the run option cuts backward and no cut is running),
    // the program's E sets, and the start of the simulation and the position marker. False when
    // the check fails (nothing else changes then) or the cut list cannot be built.
    // A caller that writes the element file to `elementFolder` next (WriteElementFile) names it:
    // the file's lines then go to a temporary file while the cut list is built. A compile that
    // fails after its check, the next compile that passes its check, and the end of this object
    // remove that file. Backward cutting writes the file whole at WriteElementFile.
    bool Compile(std::string_view fileName, std::string_view elementFolder = {});
    // A fresh check of the file: true when it passes (its definitions are then written), false
    // with the faults in "Temp\iso.err".
    bool CheckFile(std::string_view fileName);
    // Turns the cut list round for backward cutting: from the start point straight to the end of
    // the forward path, then the motions in reverse order, each with the machine functions
    // (M84/M85, T80-T89, T94) and the E set and speed override it had forward, and a final M02.
    // The cavity list is renumbered so that it names the same cavities. False for an empty list.
    bool ReversePath();

    // X, Y of the program's start point (zeros for an empty code list).
    void GetStartPoint(TAxisCoor &start);
    // Fewer than two blocks in the code list.
    bool IsEmpty() const { return codeList_.Count() < 2; }
    // Length of the lower path of the cut list in micrometres, rapid moves between cavities left
    // out; measured at every compile.
    double GetCutLength() const { return cutList_.CutLength; }
    // The cut list's lower extents moved to the machine position: 0 when they fit, 26 (X) or 27
    // (Y) outside the soft limits, else the driver's travel test.
    int CheckWorkArea();
    // "Scale ", "Rotate ", "X-Mirror ", "Y-Mirror ", "XY-Mirror " of the active transforms.
    void TransformCaption(std::string &text) const;
    std::string TransformCaption() const;
    // The work coordinate system of the simulation (54-61), its start X, Y, and the path X, Y at
    // the switch.
    int GetWorkCoordSystem() const { return workCoord_.Z; }
    void GetStartXY(int32_t &x, int32_t &y) const { x = workCoord_.X, y = workCoord_.Y; }
    void GetStartUV(int32_t &u, int32_t &v) const { u = workCoord_.U, v = workCoord_.V; }
    // The program's E sets, as the last compile read them.
    const TEparList &GetEparList() const { return epars_; }
    // The E-parameter libraries' set of an E number, for the simulated run; the initial set by
    // default.
    using TParamsLookup = std::function<void(int, TEparRecord &)>;
    void SetParamsLookup(TParamsLookup lookup) { paramsLookup_ = std::move(lookup); }

    // ---- View and paint ----
    // Fits the cut path into a paint box of that size; both paths use this view.
    void FitView(int32_t width, int32_t height);
    // Draws both paths, or the cached picture while it is up to date.
    void Paint(TPathPainter &painter, int32_t width, int32_t height);
    void ZoomIn();
    void ZoomOut();
    // The same, after moving the view centre to the pixel.
    void ZoomInAt(TPixel point);
    void ZoomOutAt(TPixel point);
    void ZoomReset();
    // Shows the rectangle of two corners in 0.9 of the paint box; nothing below 50 pixels in
    // either direction or beyond 100 times the fitted scale.
    void ZoomWindow(TPixel corner1, TPixel corner2);
    const TCodeListView &View() const { return codeList_.View(); }
    // The pixel of a point of the program plane (micrometres).
    TPixel ToScreen(double x, double y) const;
    // The main window caches the picture of the program to be cut, not that of the preview.
    void SetPictureCache(bool on) { pictureCache_ = on; }
    bool PictureOutOfDate() const { return pictureOutOfDate_; }
    // The lower path's extents over the start point and every motion of the cut list.
    const TCodeListExtents &CutExtents() const { return cutExtents_; }

    // ---- Simulated run ----
    // One step along the cut list from the simulation position. A step of motions ends after one
    // motion, or with speed mode 1 or 2 after 10 or 20 motions or at the end of a source line, or
    // with mode 3 at the end of a source line. Answers the kind of the last element read with its
    // line, 99 at the end (the simulation is then reset). `position` receives the E number for an
    // E element, the first two values for T, offset and taper elements, else the position reached
    // (kind 17 leaves it).
    int SimulateStep(TAxisCoor &position, TEparRecord &epar, int speedMode, bool forward, int &line);
    void ResetSimulation();
    const TAxisCoor &SimulationPosition() const { return simPosition_; }

    // ---- Position marker (drawn on the painter's overlay) ----
    struct TPositionMarker {
        int32_t LowerX = 0, LowerY = 0, UpperX = 0, UpperY = 0;
        bool Hidden = true;
    };
    // A machine position (lower guide X, Y and the U, V offsets of the upper guide) becomes the
    // marker's lower and upper points; the old crosses go and the new ones are drawn.
    void MovePositionMarker(TPathPainter &painter, const TAxisCoor &position);
    // Draws the crosses again unless the marker is hidden.
    void DrawPositionMarker(TPathPainter &painter);
    // After a repaint that wiped the overlay.
    void HidePositionMarker() { marker_.Hidden = true; }
    const TPositionMarker &GetMarkerPosition() const { return marker_; }

private:
    bool offsetPassInto(TCodeSink &output);
    bool taperPassInto(TCodeList &input, TCodeSink &output);
    // The machine's values for the cut list, and its cavity list set from the last load.
    TCutBuildSettings cutBuildSettings();
    class TCutMeasure;
    void measureCutList();
    void takeMeasure(const TCutMeasure &measure);
    void paintCodeList(TPathPainter &painter) const;
    void paintCutList(TPathPainter &painter) const;
    void drawMarker(TPathPainter &painter) const;
    void changeView() { pictureOutOfDate_ = true; }
    void fromScreen(TPixel p, double &x, double &y) const;

    TCodeList codeList_;
    bool applyOffRotate_ = false;
    bool hasUpperShape_ = false;
    bool hasTaper_ = false;
    uint8_t transformFlags_ = 0;
    TCavityList cavities_;
    TIsoAnalyser::TLibraryLookup libraryLookup_;

    // Cut list.
    TCutList cutList_;
    // The element file a compile wrote ahead, and the list it was written from.
    std::unique_ptr<TElementFileStream> elementFile_;
    uint64_t elementFileStamp_ = 0;
    int elementFileCount_ = 0;
    TPositionSource positionSource_;
    int elementLimit_ = MaxCompileElements;
    bool folderNotWritable_ = false;
    TCompileFault fault_;

    // Compile, view and simulation.
    TAxisCoor simPosition_{};
    TPositionMarker marker_;
    TAxisCoor workCoord_{0, 0, 0, 0, 54}; // X, Y start; U, V path at the switch; Z the system
    TEparList epars_;
    TParamsLookup paramsLookup_;
    TCodeListExtents cutExtents_;
    int32_t boxWidth_ = 0, boxHeight_ = 0;
    bool pictureOutOfDate_ = true;
    bool pictureCache_ = false;
    std::vector<uint8_t> picture_;
};
