// The cut list: the compiled program as the machine cuts it (integer micrometre increments, arcs as
// chords, upper shapes as U/V guide motion, non-motion codes as command elements), and the element
// file "Temp\inter.txt" that the cutting thread reads.
// A list belongs to one thread at a time (the compile and the file writing run in the main thread).
#pragma once

#include "cutting/CodeList.h"
#include "machine/Global.h"
#include "machine/WdmDef.h"
#include "platform/BatchWorker.h"
#include "platform/LargeBlocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TAtomicFileWriter;

// Element kinds; the values are written to the element file.
constexpr uint8_t ckStart = 0;        // D0, D1 = start point
constexpr uint8_t ckM = 5;            // D0 = 200 + M
constexpr uint8_t ckT = 6;            // D0 = T number
constexpr uint8_t ckEpar = 7;         // D0 = E number, D1 = mode (0 set, 1 override, 2 restore), D2 = value
constexpr uint8_t ckDwell = 8;        // D0 = dwell value
constexpr uint8_t ckLine = 10;        // D0, D1 = X, Y increments
constexpr uint8_t ckLineUV = 11;      // D0..D3 = X, Y, U, V increments
constexpr uint8_t ckGCode = 12;       // D0 = 13, 14 or 15
constexpr uint8_t ckReturn = 13;      // G29; the element file holds the position reached there
constexpr uint8_t ckWorkStart = 17;   // D0, D1 = new start X, Y; D2, D3 = path X, Y; Ratio = system
constexpr uint8_t ckOffset = 18;      // D0 = 40, 41, 42; D1 = H
constexpr uint8_t ckTaper = 19;       // D0 = 50, 51, 52; D1 = A
constexpr uint8_t ckMachineMove = 20; // D0, D1 = X, Y (absolute machine move G98)
constexpr uint8_t ckAxisA = 21;       // D0 = angle in seconds of arc

constexpr int32_t CodeM03 = 203; // D0 of the M03 that brackets a rapid move between cavities

// One element. In memory only; the element file is text.
struct TCutItem {
    uint8_t Kind = 0;
    int32_t D0 = 0, D1 = 0, D2 = 0, D3 = 0;
    int32_t Line = 0;  // source line, from 0
    int32_t Ratio = 0; // motions: share of the dominant axis in percent; kind 17: work coordinate system
    bool operator==(const TCutItem &) const = default;
};
static_assert(sizeof(TCutItem) == 28, "TCutItem is the 28-byte element record");

// The share of the dominant axis of a move, in percent: 71 at 45 degrees, 100 along an axis and
// for a move of length 0.
int32_t AxisRatio(int64_t dx, int64_t dy);

// Which cavities of a program are cut: mode 0 leaves out the listed ones, mode 1 cuts only the
// listed ones, mode 2 (no list) cuts all.
constexpr uint8_t cmIgnore = 0, cmSelect = 1, cmNone = 2;

class TCutList {
public:
    // Frees the elements and resets the stepping state; the cavity list stays.
    void Clear();
    // Appends a copy; motions get their Ratio (and, on a machine of type 3, their Y increment
    // stretched for the inclined head, see SetHeadTilt).
    // Answers the element as the list holds it.
    const TCutItem &AddItem(const TCutItem &item);
    // AddItem without the Ratio, which SetRatios gives later (possibly on another thread).
    void AppendItem(const TCutItem &item);
    // Gives the motions of elements [from, to) their Ratio, as AddItem does; they must be appended
    // already (the count is not read: another thread may be appending meanwhile).
    void SetRatios(int from, int to);
    int Count() const { return int(items_.size()); }
    // Elements the list holds before it moves them to grow.
    int Capacity() const { return int(items_.capacity()); }
    // The elements in order; valid until the list grows.
    const TCutItem *Items() const { return items_.data(); }
    // Room for this many elements without growing.
    void Reserve(int count) { items_.reserve(size_t(std::max(count, 0))); }
    // An all-zero element outside the list.
    void GetItem(int index, TCutItem &item) const;
    TCutItem GetItem(int index) const;

    // Y of every X/Y motion is divided by |cos(atan(v / height))| (machine type 3 only; nothing
    // when v or height is 0).
    void SetHeadTilt(int machineType, int32_t v, int32_t height);

    // ---- Cavities ----
    void ClearCavities();
    void SetCavityMode(uint8_t mode);
    uint8_t CavityMode() const { return cavityMode_; }
    // index 1..200; others are ignored.
    void SetCavity(int index, uint8_t value);
    bool IsCavitySkipped(int cavity) const;

    // ---- Element file ----
    // The text of the element file: one line of seven "%10d" per written element (absolute
    // positions for motions, cavities left out by the list skipped), ending with an M02 line.
    std::string ElementFileText() const;
    // Writes ElementFileText to the program name (relative to the program folder) through a
    // temporary file; false when it could not be written.
    bool SaveToFile(std::string_view fileName) const;

    // Changes whenever elements are taken away or the cavity list changes: with Count it tells
    // whether the list still gives the element file it gave at an earlier moment.
    uint64_t Stamp() const { return stamp_; }

    // ---- Stepping state of the preview ----
    int Cursor = 0;
    bool PairToggle = false;
    int32_t CavityNumber = 1;
    bool CavitySkip = false;
    double CutLength = 0.0;
    TAxisCoor UpperExtents{};

private:
    // The element with the head tilt applied (Ratio as given).
    TCutItem tilted(const TCutItem &item) const;
    friend class TElementFileStream;
    struct TFinalCount;
    // The element file's lines, handed to `out` in large pieces; false when `out` refused one.
    // With `final`, the list is still growing: only the elements it says are final are read.
    bool writeElements(const std::function<bool(std::string_view)> &out, TFinalCount *final = nullptr) const;
    struct TWriteState;
    template <bool Format>
    char *writeRange(const TCutItem *items, TWriteState &state, size_t from, size_t to, char *out) const;
    void changed();
    void growIfFull();

    std::vector<TCutItem, TLargeAllocator<TCutItem>> items_;
    std::shared_mutex *growLock_ = nullptr; // held by the element file's readers while the list grows
    uint64_t stamp_ = 0;
    uint8_t cavityMode_ = cmNone;
    std::array<uint8_t, 200> cavities_{};
    int machineType_ = 0;
    int32_t tiltV_ = 0, tiltHeight_ = 0;
};

// The element file of a list written while the list is built, so that the disk works during the
// compile: the lines of the elements the builder has finished are formatted and written to a
// temporary file as they come; Commit flushes it and renames it into place. Gone without Commit,
// the temporary file is removed. The list must be empty when the stream starts, and its cavity
// list set; it must not be cleared, nor its cavities changed, until End has returned.
class TElementFileStream {
public:
    // `fileName` as for TCutList::SaveToFile.
    TElementFileStream(TCutList &cuts, std::string_view fileName);
    ~TElementFileStream();
    TElementFileStream(const TElementFileStream &) = delete;
    TElementFileStream &operator=(const TElementFileStream &) = delete;

    // The first `count` elements are in the list and stay as they are. From the thread that
    // builds the list.
    void Final(int count);
    // All `count` elements are in the list: returns when the file holds them all and they are on
    // the disk, true when every write succeeded. From the thread that builds the list, or after it
    // has stopped.
    bool End(int count);
    // After a successful End: the file is flushed and renamed into place; false when that failed.
    bool Commit();
    // The real path the file goes to.
    const std::string &Path() const { return path_; }

private:
    void stop(bool abandon);

    TCutList &cuts_;
    std::string path_;
    std::unique_ptr<TCutList::TFinalCount> final_;
    std::unique_ptr<TAtomicFileWriter> file_;
    std::thread writer_;
    bool written_ = false;
};

// Where the machine stands; false when it cannot be read.
using TPositionSource = std::function<bool(TAxisCoor &)>;

// Bounds of one compile, far beyond any real program: elements (chords included), and the
// magnitude of every value of the element file, so that each "%10d" field keeps a blank before it.
constexpr int MaxCompileElements = 16'000'000;
constexpr int64_t MaxElementValue = 999'999'999;

// Why a compile pass gave up: the operator's message and the program line (from 0).
struct TCompileFault {
    int32_t Line = -1;
    std::string Message; // empty: no fault
};

// What the cut-list builder needs of the machine.
struct TCutBuildSettings {
    TTaperGeometry Geometry; // guide lengths for the U/V motion
    int MachineType = 0;
    int32_t KWCutHeight = 0;
    TPositionSource Position; // read once for the V axis of a machine of type 3
    int MaxElements = MaxCompileElements;
    // The geometry, machine type and KWCut height of the settings.
    static TCutBuildSettings FromGlobal(TPositionSource position);
};

// Told of every element a builder appends, in order, as the list holds it (ratio and head tilt
// applied). On a worker build (TCutListBuilder::BuildOnWorker) it is told on a thread of its own,
// range by range as the list is finished.
class TCutItemObserver {
public:
    virtual ~TCutItemObserver() = default;
    virtual void Added(const TCutItem &item) = 0;
};

// Builds a cut list block by block, as the last pass writes them (the pass streams into it, so
// its code list is never held whole). Finish answers as BuildCutList does.
class TCutListBuilder final : public TCodeSink {
public:
    // Clears `cuts`; `expectedElements` is room made in advance (a guess is enough). The observer,
    // if any, is told of each element appended.
    TCutListBuilder(TCutList &cuts, const TCutBuildSettings &settings, int expectedElements = 0,
                    TCutItemObserver *observer = nullptr);
    ~TCutListBuilder() override;
    TCutListBuilder(const TCutListBuilder &) = delete;
    TCutListBuilder &operator=(const TCutListBuilder &) = delete;

    // Told how many elements of the list are final (they keep their values from then on): with
    // `last` false after each range the worker build finishes, on its thread, or after each block
    // of a build without workers; with `last` true once Finish has every element, before it looks
    // for faults (a failed build then clears the list). Set before BuildOnWorker.
    using TProgress = std::function<void(int count, bool last)>;
    void SetProgress(TProgress progress) { progress_ = std::move(progress); }
    // From here on the blocks are built on a worker thread while the pass that writes them goes
    // on, and a second worker gives the finished elements their Ratio and tells the observer; the
    // list and the observer belong to the workers until Finish.
    void BuildOnWorker();
    void AddItem(const TCodeItem &item) override;
    int Count() const override { return blocks_; }
    bool Finish(std::string *error = nullptr, TCompileFault *fault = nullptr);
    // The build has given up (Finish will answer false). From the progress told with `last`.
    bool Failed() const;

private:
    void build(const TCodeItem &item);

    class TImpl;
    class TFollower;
    std::unique_ptr<TImpl> impl_;
    std::unique_ptr<TFollower> follower_; // stops after the worker, before the rest goes
    TCutList &cuts_;
    TCutItemObserver *observer_;
    TTaperGeometry geometry_;
    bool guidesUsable_ = true;
    bool guidesMissing_ = false;
    TProgress progress_; // the follower holds a copy of its own
    // The writing pass's side, apart from what the worker reads for every block.
    alignas(BatchWorkerLine) int blocks_ = 0;
    std::unique_ptr<TBatchWorker<char>> worker_; // packed blocks; last: stops before the rest goes
};

// Builds the cut list from a final code list (after the offset and taper passes). False, with
// the list cleared and the reason in `error`, when the program has upper shapes but the taper
// geometry cannot convert them (guide distances HC - HB or HD + HP below 1 micrometre), and, with
// the reason in `fault` too, when it needs more than settings.MaxElements elements ("Program is
// too large!") or a value beyond MaxElementValue ("Code format error or data error!").
bool BuildCutList(const TCodeList &codes, TCutList &cuts, const TCutBuildSettings &settings,
                  std::string *error = nullptr, TCompileFault *fault = nullptr);
