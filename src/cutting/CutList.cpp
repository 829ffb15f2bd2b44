#include "cutting/CutList.h"

#include "cutting/IsoAnalyser.h"
#include "cutting/Offset.h"
#include "machine/LogUnit.h"
#include "platform/Paths.h"
#include "platform/Pieces.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

using Offset::TPoint;

namespace {

// A guide distance below this cannot carry the U/V conversion.
constexpr double MinGuideDistance = 1.0;

int32_t toInt32(double v) {
    if (!(v > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (!(v < double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

// Values taken from a block: halves to even.
int32_t rounded(double v) {
    if (!std::isfinite(v))
        return 0;
    return toInt32(double(Round(std::clamp(v, -2147483648.0, 2147483647.0))));
}

// Motion increments: Floor(v + 0.5), so the remainder carries to the next element.
int32_t increment(double v) {
    if (!std::isfinite(v))
        return 0;
    return toInt32(std::floor(v + 0.5));
}

TPoint sub(const TPoint &a, const TPoint &b) {
    return {a.X - b.X, a.Y - b.Y};
}

bool isArc(uint16_t kind) {
    return kind == 2 || kind == 3;
}

// One shape of a motion (lower or upper): a line or an arc from Start to End.
struct TShape {
    uint16_t Kind = 1; // 1 line, 2 or 3 arc
    TPoint Start, End, Centre;
    double Radius = 0, StartAngle = 0, Sweep = 0;

    void Prepare() {
        if (!isArc(Kind))
            return;
        TPoint r = sub(Start, Centre);
        Radius = Offset::PointDistance(r.X, r.Y);
        StartAngle = std::atan2(r.Y, r.X);
        Sweep = Offset::ArcSweep(Kind, Centre, Start, End);
    }
    int Chords() const { return isArc(Kind) ? Offset::ChordCount(Radius, Kind, Centre, Start, End) : 1; }
    TPoint At(int k, int n) const {
        if (k >= n)
            return End;
        if (!isArc(Kind))
            return Offset::PointOnLine(k, n, Start, End);
        return Offset::PointOnArc(Kind, Centre, Radius, Sweep * k / n * Radius, StartAngle);
    }
};

bool fitsElement(int64_t v) {
    return v >= -MaxElementValue && v <= MaxElementValue;
}

// A block packed for the hand-over to the builder's worker: kind, upper kind, line, a mask, and the
// values the mask names. Moving bytes between cores costs more than the packing, and most blocks
// need few of their values. A value is left out when the builder does not read it for that kind of
// block, or when its bits are those of +0.0 (so -0.0 still goes): unpacked, the builder sees the
// same block.
constexpr size_t MaxPackedBlock = 2 + 2 + 4 + 1 + 8 * sizeof(double);

size_t packBlock(const TCodeItem &b, char *out) {
    const uint16_t kind = b.Kind == CodeClearLine ? 1 : b.Kind;
    const uint16_t upperKind = b.UpperKind == CodeClearLine ? 1 : b.UpperKind;
    // Bits: X, Y, I, J, U, V, UI, UJ.
    unsigned wanted = 0x33; // commands: X, Y, U, V
    if (kind >= 1 && kind <= 3)
        wanted = upperKind <= 3 ? 0xFF : isArc(kind) ? 0x0F : 0x03;
    const double values[8] = {b.X, b.Y, b.I, b.J, b.U, b.V, b.UI, b.UJ};
    char *p = out;
    std::memcpy(p, &b.Kind, 2);
    std::memcpy(p + 2, &b.UpperKind, 2);
    std::memcpy(p + 4, &b.Line, 4);
    char *mask = p + 8;
    p += 9;
    unsigned sent = 0;
    for (unsigned k = 0; k < 8; ++k) {
        uint64_t bits;
        std::memcpy(&bits, &values[k], 8);
        if ((wanted >> k & 1) && bits != 0) {
            std::memcpy(p, &values[k], 8);
            p += 8;
            sent |= 1u << k;
        }
    }
    *mask = char(sent);
    return size_t(p - out);
}

// Unpacks the block at `in`; answers where the next one starts.
const char *unpackBlock(const char *in, TCodeItem &b) {
    b = TCodeItem{};
    std::memcpy(&b.Kind, in, 2);
    std::memcpy(&b.UpperKind, in + 2, 2);
    std::memcpy(&b.Line, in + 4, 4);
    const unsigned sent = uint8_t(in[8]);
    in += 9;
    double *values[8] = {&b.X, &b.Y, &b.I, &b.J, &b.U, &b.V, &b.UI, &b.UJ};
    for (unsigned k = 0; k < 8; ++k)
        if (sent >> k & 1) {
            std::memcpy(values[k], in, 8);
            in += 8;
        }
    return in;
}

// Bytes of packed blocks per hand-over.
constexpr size_t PackedBatch = 128 * 1024;

} // namespace

// Finishes the elements of a list that the builder's worker has appended (their Ratio) and tells the
// observer of them, on a thread of its own; in between it has the pages ahead of the builder made
// ready, so the builder does not wait for fresh memory to be zeroed. The builder publishes how far
// the list is appended and where its block lies; before the list grows, and so moves its elements,
// the builder waits until every published element is done and no page is being prepared.
class TCutListBuilder::TFollower {
public:
    TFollower(TCutList &cuts, TCutItemObserver *observer, TProgress progress)
        : cuts_(cuts), observer_(observer), progress_(std::move(progress)), thread_([this] { run(); }) {}
    ~TFollower() { Finish(cuts_.Count()); }
    TFollower(const TFollower &) = delete;
    TFollower &operator=(const TFollower &) = delete;

    // Elements [0, count) are appended; the block holds `capacity` elements from `items`.
    void Publish(const TCutItem *items, int count, int capacity) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (items != block_) {
                block_ = items;
                prepared_ = count;
            }
            capacity_ = capacity;
            published_ = count;
        }
        changed_.notify_all();
    }
    // Returns when every published element is done and no page is being prepared: the list may
    // move its elements then. No page is prepared until a block is published again.
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_ == published_ && !preparing_; });
        block_ = nullptr;
    }
    // Publishes `count`, and returns when it is done and the thread is gone.
    void Finish(int count) {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            published_ = count;
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    // Pages are made ready this far ahead of the published elements, a piece at a time.
    static constexpr int LeadElements = (4 << 20) / int(sizeof(TCutItem));
    static constexpr int PrepareElements = (2 << 20) / int(sizeof(TCutItem));

    bool pagesWanted() const {
        return !closed_ && block_ && prepared_ < std::min(capacity_, published_ + LeadElements);
    }
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return closed_ || published_ > done_ || pagesWanted(); });
            if (published_ > done_) {
                const int from = done_, to = published_;
                lock.unlock();
                cuts_.SetRatios(from, to);
                if (observer_) {
                    // Read through a pointer of our own: the builder keeps writing the list's end.
                    const TCutItem *items = cuts_.Items();
                    for (int i = from; i < to; ++i)
                        observer_->Added(items[i]);
                }
                if (progress_)
                    progress_(to, false);
                lock.lock();
                done_ = to;
            } else if (pagesWanted()) {
                const int from = prepared_, to = std::min(capacity_, from + PrepareElements);
                preparing_ = true;
                lock.unlock();
                PrepareForWriting(block_ + from, size_t(to - from) * sizeof(TCutItem));
                lock.lock();
                preparing_ = false;
                prepared_ = to;
            } else {
                return;
            }
            changed_.notify_all();
        }
    }

    TCutList &cuts_;
    TCutItemObserver *observer_;
    TProgress progress_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const TCutItem *block_ = nullptr;
    int capacity_ = 0, published_ = 0, done_ = 0, prepared_ = 0;
    bool preparing_ = false, closed_ = false;
    std::thread thread_; // last: starts when the rest is ready
};

// On lines of its own: the worker writes it for every element.
class alignas(BatchWorkerLine) TCutListBuilder::TImpl {
public:
    TImpl(TCutList &cuts, const TTaperGeometry &g, int maxElements, TCutItemObserver *observer)
        : cuts_(cuts), g_(g), maxElements_(maxElements), observer_(observer) {}

    void Block(const TCodeItem &b);
    const TCompileFault &Fault() const { return fault_; }
    // From here on the follower finishes the elements and tells the observer.
    void FollowedBy(TFollower *follower) {
        follower_ = follower;
        publish();
    }
    // Hands the follower what is appended, once a good run of elements has gathered.
    void Publish() {
        if (follower_ && cuts_.Count() - published_ >= FollowStep)
            publish();
    }

private:
    void fail(int32_t line, const char *message) {
        if (fault_.Message.empty())
            fault_ = {line, message};
    }
    // Room for n more elements.
    bool room(int64_t n, int32_t line) {
        if (int64_t(cuts_.Count()) + n <= int64_t(maxElements_))
            return true;
        fail(line, SProgramTooLarge);
        return false;
    }
    void add(uint8_t kind, int32_t line, int32_t d0 = 0, int32_t d1 = 0, int32_t d2 = 0, int32_t d3 = 0,
             int32_t ratio = 0) {
        if (!room(1, line))
            return;
        // Motions are written as absolute positions: those must fit as well.
        int64_t ax = d0, ay = d1, au = d2, av = d3;
        if (kind == ckLine || kind == ckLineUV) {
            ax = (absX_ += d0), ay = (absY_ += d1), au = (absU_ += d2), av = (absV_ += d3);
        } else if (kind == ckStart) {
            absX_ = d0, absY_ = d1, absU_ = d2, absV_ = d3;
        }
        for (int64_t v : {int64_t(d0), int64_t(d1), int64_t(d2), int64_t(d3), ax, ay, au, av})
            if (!fitsElement(v)) {
                fail(line, IsoMessage(imCodeFormatError));
                return;
            }
        TCutItem item;
        item.Kind = kind;
        item.D0 = d0;
        item.D1 = d1;
        item.D2 = d2;
        item.D3 = d3;
        item.Line = line;
        item.Ratio = ratio;
        if (follower_) {
            if (cuts_.Count() == cuts_.Capacity()) {
                publish();
                follower_->Drain();
            }
            cuts_.AppendItem(item);
            return;
        }
        const TCutItem &added = cuts_.AddItem(item);
        if (observer_)
            observer_->Added(added);
    }
    void publish() {
        published_ = cuts_.Count();
        follower_->Publish(cuts_.Items(), published_, cuts_.Capacity());
    }
    void motion(const TCodeItem &b, uint16_t kind, uint16_t upperKind);
    void lineTo(const TPoint &target, int32_t line);
    void pairTo(const TPoint &lower, const TPoint &upper, int32_t line);

    // Elements per hand-over to the follower.
    static constexpr int FollowStep = 4096;

    TCutList &cuts_;
    TTaperGeometry g_;
    int maxElements_;
    TCutItemObserver *observer_;
    TFollower *follower_ = nullptr;
    int published_ = 0;
    TCompileFault fault_;
    int64_t absX_ = 0, absY_ = 0, absU_ = 0, absV_ = 0; // the positions the element file holds
    // Where the machine stands after the elements so far (program plane, lower and upper point)...
    TPoint lower_, upper_;
    // ...and where the program stands: the exact end of the last motion, the start of the next
    // shape. Arcs are laid out from here so that the rounding of the elements cannot turn a full
    // circle into a sliver.
    TPoint lowerExact_, upperExact_;
};

void TCutListBuilder::TImpl::Block(const TCodeItem &b) {
    if (!fault_.Message.empty())
        return;
    uint16_t kind = b.Kind == CodeClearLine ? 1 : b.Kind;
    uint16_t upperKind = b.UpperKind == CodeClearLine ? 1 : b.UpperKind;
    switch (kind) {
    case CodeStart:
        lower_ = upper_ = lowerExact_ = upperExact_ = {b.X, b.Y};
        add(ckStart, b.Line, rounded(b.X), rounded(b.Y));
        return;
    case CodeMachineMove:
        add(ckMachineMove, b.Line, rounded(b.X), rounded(b.Y));
        return;
    case CodeWorkStart:
        add(ckWorkStart, b.Line, rounded(b.X), rounded(b.Y), rounded(b.U), rounded(b.V), b.UpperKind);
        return;
    case 13:
    case 14:
    case 15:
        add(ckGCode, b.Line, kind);
        return;
    case CodeDwell:
        add(ckDwell, b.Line, b.UpperKind);
        return;
    case CodeAxisA:
        add(ckAxisA, b.Line, rounded(b.X * 3600.0));
        return;
    case 29:
        add(ckReturn, b.Line);
        return;
    case CodeEpar:
        add(ckEpar, b.Line, b.UpperKind, rounded(b.X), rounded(b.Y));
        return;
    case CodeT:
        add(ckT, b.Line, b.UpperKind);
        return;
    case CodeM:
        add(ckM, b.Line, b.UpperKind);
        return;
    case CodeOffsetMarker:
        add(ckOffset, b.Line, b.UpperKind, rounded(b.X));
        return;
    case CodeTaperMarker:
        add(ckTaper, b.Line, b.UpperKind, rounded(b.X));
        return;
    case 1:
    case 2:
    case 3:
        motion(b, kind, upperKind);
        return;
    default:
        return; // G00 included: the offset pass has replaced every rapid move
    }
}

void TCutListBuilder::TImpl::motion(const TCodeItem &b, uint16_t kind, uint16_t upperKind) {
    // An upper G00 is taken as a straight upper move, as the offset pass takes it.
    const bool hasUpper = upperKind <= 3;
    TShape lowerShape{kind, lowerExact_, {b.X, b.Y}, {b.I, b.J}};
    lowerShape.Prepare();
    if (!hasUpper) {
        const TPoint shift = sub(lowerShape.End, lowerShape.Start);
        const int n = lowerShape.Chords();
        if (!room(n, b.Line))
            return;
        for (int k = 1; k <= n && fault_.Message.empty(); ++k)
            lineTo(lowerShape.At(k, n), b.Line);
        lowerExact_ = lowerShape.End;
        upperExact_ = {upperExact_.X + shift.X, upperExact_.Y + shift.Y};
        return;
    }
    TShape upperShape{uint16_t(upperKind == 0 ? 1 : upperKind), upperExact_, {b.U, b.V}, {b.UI, b.UJ}};
    upperShape.Prepare();
    const int n = std::max(lowerShape.Chords(), upperShape.Chords());
    if (!room(n, b.Line))
        return;
    for (int k = 1; k <= n && fault_.Message.empty(); ++k)
        pairTo(lowerShape.At(k, n), upperShape.At(k, n), b.Line);
    lowerExact_ = lowerShape.End;
    upperExact_ = upperShape.End;
}

void TCutListBuilder::TImpl::lineTo(const TPoint &target, int32_t line) {
    const int32_t dx = increment(target.X - lower_.X);
    const int32_t dy = increment(target.Y - lower_.Y);
    lower_ = {lower_.X + dx, lower_.Y + dy};
    // The wire keeps its tilt.
    upper_ = {upper_.X + dx, upper_.Y + dy};
    add(ckLine, line, dx, dy);
}

void TCutListBuilder::TImpl::pairTo(const TPoint &lower, const TPoint &upper, int32_t line) {
    // The program plane's lower and upper points, seen at the two guides: the X/Y axes carry the
    // lower guide, U/V the upper guide relative to it.
    const double k0 = g_.G1 / g_.G2, k2 = g_.G3 / g_.G2;
    auto lowerGuide = [&](const TPoint &l, const TPoint &h) {
        return TPoint{l.X + (l.X - h.X) * k0, l.Y + (l.Y - h.Y) * k0};
    };
    auto upperGuide = [&](const TPoint &l, const TPoint &h) {
        return TPoint{h.X + (h.X - l.X) * k2, h.Y + (h.Y - l.Y) * k2};
    };
    const TPoint fromLower = lowerGuide(lower_, upper_);
    const TPoint fromSpan = sub(upperGuide(lower_, upper_), fromLower);
    const TPoint toLower = lowerGuide(lower, upper);
    const TPoint toSpan = sub(upperGuide(lower, upper), toLower);
    const int32_t d0 = increment(toLower.X - fromLower.X);
    const int32_t d1 = increment(toLower.Y - fromLower.Y);
    const int32_t d2 = increment(toSpan.X - fromSpan.X);
    const int32_t d3 = increment(toSpan.Y - fromSpan.Y);
    // The position reached is what the rounded guide moves give, so rounding never accumulates.
    const TPoint guide = {fromLower.X + d0, fromLower.Y + d1};
    const TPoint span = {fromSpan.X + d2, fromSpan.Y + d3};
    const double r0 = g_.G1 / g_.G4, r2 = g_.G3 / g_.G4;
    lower_ = {guide.X + span.X * r0, guide.Y + span.Y * r0};
    upper_ = {guide.X + span.X - span.X * r2, guide.Y + span.Y - span.Y * r2};
    add(ckLineUV, line, d0, d1, d2, d3);
}

namespace {

// A block that moves the upper guide on its own: it needs the taper geometry.
bool needsGuides(const TCodeItem &b) {
    const uint16_t kind = b.Kind == CodeClearLine ? 1 : b.Kind;
    const uint16_t upperKind = b.UpperKind == CodeClearLine ? 1 : b.UpperKind;
    return kind >= 1 && kind <= 3 && upperKind <= 3;
}

} // namespace

int32_t AxisRatio(int64_t dx, int64_t dy) {
    const double x = std::fabs(double(dx)), y = std::fabs(double(dy));
    const double length = std::sqrt(x * x + y * y);
    if (length == 0.0)
        return 100;
    return int32_t(100.0 * std::max(x, y) / length + 0.5);
}

void TCutList::changed() {
    // One counter for every list: a stamp is never given twice.
    static std::atomic<uint64_t> stamps{0};
    stamp_ = ++stamps;
}

void TCutList::Clear() {
    changed();
    items_.clear();
    Cursor = 0;
    PairToggle = false;
    CutLength = 0.0;
    UpperExtents = TAxisCoor{};
    CavitySkip = false;
    CavityNumber = 1;
}

void TCutList::SetHeadTilt(int machineType, int32_t v, int32_t height) {
    machineType_ = machineType;
    tiltV_ = v;
    tiltHeight_ = height;
}

namespace {

void setRatio(TCutItem &item) {
    if (item.Kind == ckLine) {
        item.Ratio = AxisRatio(item.D0, item.D1);
    } else if (item.Kind == ckLineUV) {
        const double xy = double(item.D0) * item.D0 + double(item.D1) * item.D1;
        const double uv = double(item.D2) * item.D2 + double(item.D3) * item.D3;
        item.Ratio = uv > xy ? AxisRatio(item.D2, item.D3) : AxisRatio(item.D0, item.D1);
    }
}

} // namespace

TCutItem TCutList::tilted(const TCutItem &item) const {
    TCutItem copy = item;
    if (copy.Kind == ckLine && machineType_ == 3 && tiltV_ != 0 && tiltHeight_ != 0) {
        const double c = std::fabs(std::cos(std::atan(double(tiltV_) / double(tiltHeight_))));
        copy.D1 = rounded(copy.D1 / c);
    }
    return copy;
}

void TCutList::growIfFull() {
    if (items_.size() == items_.capacity() && growLock_) {
        // The element file is being written from the list: it moves only while nobody reads it.
        std::unique_lock<std::shared_mutex> lock(*growLock_);
        items_.reserve(std::max<size_t>(2 * items_.capacity(), 1024));
    }
}

const TCutItem &TCutList::AddItem(const TCutItem &item) {
    TCutItem copy = tilted(item);
    setRatio(copy);
    growIfFull();
    items_.push_back(copy);
    return items_.back();
}

void TCutList::AppendItem(const TCutItem &item) {
    growIfFull();
    items_.push_back(tilted(item));
}

void TCutList::SetRatios(int from, int to) {
    // Through a pointer of our own and without the count: the builder may be appending beside us,
    // so the caller's range is trusted to lie within what was already appended.
    TCutItem *items = items_.data();
    for (int i = std::max(from, 0); i < to; ++i)
        setRatio(items[i]);
}

void TCutList::GetItem(int index, TCutItem &item) const {
    item = index >= 0 && index < Count() ? items_[size_t(index)] : TCutItem{};
}

TCutItem TCutList::GetItem(int index) const {
    TCutItem item;
    GetItem(index, item);
    return item;
}

void TCutList::SetCavityMode(uint8_t mode) {
    changed();
    cavityMode_ = mode;
}

void TCutList::ClearCavities() {
    changed();
    cavityMode_ = cmNone;
    cavities_.fill(0);
}

void TCutList::SetCavity(int index, uint8_t value) {
    changed();
    if (index >= 1 && index <= int(cavities_.size()))
        cavities_[size_t(index - 1)] = value;
}

bool TCutList::IsCavitySkipped(int cavity) const {
    if (cavityMode_ != cmIgnore && cavityMode_ != cmSelect)
        return false;
    bool listed = false;
    for (uint8_t entry : cavities_) {
        if (entry == 0)
            break;
        if (entry == uint8_t(cavity)) {
            listed = true;
            break;
        }
    }
    return cavityMode_ == cmIgnore ? listed : !listed;
}

namespace {

// "%10d" of the value at p, right-aligned; a value of more than ten characters takes what it needs.
char *putField(char *p, int64_t value) {
    char digits[24];
    uint64_t rest = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    int n = 0;
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[n++] = '-';
    for (int i = n; i < 10; ++i)
        *p++ = ' ';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// The digits of a value that fits ten characters, written backwards from `end` into a field
// already filled with blanks.
void putDigits(char *end, int64_t value) {
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint64_t rest = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    while (rest >= 100) {
        const char *pair = Pairs + 2 * (rest % 100);
        rest /= 100;
        *--end = pair[1];
        *--end = pair[0];
    }
    if (rest >= 10) {
        *--end = Pairs[2 * rest + 1];
        *--end = Pairs[2 * rest];
    } else {
        *--end = char('0' + rest);
    }
    if (value < 0)
        *--end = '-';
}

// Formats element lines into a buffer that the caller makes large enough.
class TElementWriter {
public:
    // The longest line: seven fields of up to twenty characters and CR LF.
    static constexpr size_t MaxLine = 7 * 20 + 2;

    explicit TElementWriter(char *out) : p_(out) {}
    void Line(int64_t d0, int64_t d1, int64_t d2, int64_t d3, const TCutItem &item) {
        char *p = p_;
        const int64_t values[7] = {
            d0, d1, d2, d3, int64_t(item.Kind), int64_t(item.Ratio), int64_t(item.Line)};
        bool narrow = true;
        for (int64_t value : values)
            narrow = narrow && value >= -999'999'999 && value <= 9'999'999'999;
        if (narrow) {
            // Fields equal to the ones of the line before (the kind, the line number and the U/V of
            // an arc's chords) are copied from it.
            for (int k = 0; k < 7; ++k) {
                char *field = p + 10 * k;
                if (previousNarrow_ && values[k] == previous_[k]) {
                    std::memcpy(field, field - NarrowLine, 10);
                } else {
                    std::memset(field, ' ', 10);
                    putDigits(field + 10, values[k]);
                }
                previous_[k] = values[k];
            }
            p += 70;
        } else {
            for (int64_t value : values)
                p = putField(p, value);
        }
        previousNarrow_ = narrow;
        *p++ = '\r';
        *p++ = '\n';
        p_ = p;
    }
    char *End() const { return p_; }

private:
    static constexpr ptrdiff_t NarrowLine = 72;
    char *p_;
    bool previousNarrow_ = false;
    int64_t previous_[7] = {};
};

// Elements per piece of the element file: about 600 KB of text.
constexpr size_t PieceElements = 8192;

} // namespace

// Where the writing of the element file stands before an element.
struct TCutList::TWriteState {
    int64_t X = 0, Y = 0, U = 0, V = 0;
    int32_t Cavity = 1;
    bool Skip = false, Pair = false, WroteM02 = false;
};

// Takes the elements [from, to) through the write state; with `out`, their lines are formatted
// there (at most TElementWriter::MaxLine bytes each) and the end is answered.
template <bool Format>
char *TCutList::writeRange(const TCutItem *items, TWriteState &s, size_t from, size_t to, char *out) const {
    TElementWriter file(out);
    for (size_t i = from; i < to; ++i) {
        const TCutItem &item = items[i];
        bool written = !s.Skip;
        switch (item.Kind) {
        case ckStart:
            s.Cavity = 1;
            s.Skip = IsCavitySkipped(s.Cavity);
            s.X = item.D0, s.Y = item.D1, s.U = item.D2, s.V = item.D3;
            written = true; // also when its cavity is left out: the cut measures every move from it
            break;
        case ckM:
            if (item.D0 == CodeM03) {
                s.Pair = !s.Pair;
                if (s.Pair)
                    s.Skip = IsCavitySkipped(++s.Cavity);
            } else if (item.D0 == CodeM02) {
                s.Skip = false;
                s.WroteM02 = true;
            }
            written = !s.Skip;
            break;
        case ckLine:
        case ckLineUV:
            // Left-out motions still move the position: the next written one goes straight on.
            s.X += item.D0, s.Y += item.D1, s.U += item.D2, s.V += item.D3;
            if constexpr (Format)
                if (written)
                    file.Line(s.X, s.Y, s.U, s.V, item);
            continue;
        case ckReturn:
            if constexpr (Format)
                if (written)
                    file.Line(s.X, s.Y, s.U, s.V, item);
            continue;
        default:
            break;
        }
        if constexpr (Format)
            if (written)
                file.Line(item.D0, item.D1, item.D2, item.D3, item);
    }
    return file.End();
}

// How far a list that is still growing may be read, told by the thread that builds it.
struct TCutList::TFinalCount {
    std::mutex Mutex;
    std::condition_variable Changed;
    size_t Count = 0;
    bool Ended = false, Abandoned = false;
    std::shared_mutex GrowLock; // the list's storage does not move while it is held shared

    void Set(size_t count, bool ended, bool abandoned) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Count = std::max(Count, count);
            Ended = Ended || ended;
            Abandoned = Abandoned || abandoned;
        }
        Changed.notify_all();
    }
    // Waits until `count` elements are final or no more will come. Answers how many are final,
    // and whether the list is complete.
    size_t WaitFor(size_t count, bool &complete) {
        std::unique_lock<std::mutex> lock(Mutex);
        Changed.wait(lock, [&] { return Count >= count || Ended; });
        complete = Ended && !Abandoned;
        return Abandoned ? 0 : Count;
    }
};

bool TCutList::writeElements(const std::function<bool(std::string_view)> &out, TFinalCount *final) const {
    // Each piece starts in the state the pieces before it leave, worked out by a quick pass over
    // them as they are needed, so that the pieces can be formatted side by side; joined in order
    // they are the lines one pass would give.
    std::mutex stateMutex;
    std::vector<TWriteState> states(1);
    // Pieces before `piece` are whole and final: the state at its start.
    auto stateAt = [&](const TCutItem *items, size_t piece) {
        std::lock_guard<std::mutex> lock(stateMutex);
        while (states.size() <= piece) {
            const size_t k = states.size() - 1;
            TWriteState next = states.back();
            writeRange<false>(items, next, k * PieceElements, (k + 1) * PieceElements, nullptr);
            states.push_back(next);
        }
        return states[piece];
    };
    // While it is held, a list that is still growing does not move its elements.
    auto holdStorage = [final] {
        return final ? std::shared_lock<std::shared_mutex>(final->GrowLock)
                     : std::shared_lock<std::shared_mutex>();
    };
    // The elements that may be read now.
    auto available = [&] {
        if (!final)
            return items_.size();
        std::lock_guard<std::mutex> lock(final->Mutex);
        return final->Count;
    };
    auto ready = [&](size_t piece) {
        if (!final)
            return piece * PieceElements < items_.size();
        bool complete = false;
        const size_t count = final->WaitFor((piece + 1) * PieceElements, complete);
        return count >= (piece + 1) * PieceElements || (complete && count > piece * PieceElements);
    };
    auto format = [&](size_t piece, std::string &buffer) {
        const auto hold = holdStorage();
        const TCutItem *items = items_.data();
        const size_t from = piece * PieceElements, to = std::min(available(), from + PieceElements);
        if (buffer.size() < PieceElements * TElementWriter::MaxLine)
            buffer.resize(PieceElements * TElementWriter::MaxLine);
        TWriteState state = stateAt(items, piece);
        return size_t(writeRange<true>(items, state, from, to, buffer.data()) - buffer.data());
    };
    bool ok = MakePiecesInOrder(ready, format, out);
    bool complete = true;
    const size_t count = final ? final->WaitFor(size_t(-1), complete) : items_.size();
    if (!ok || !complete)
        return false;

    // The M02 that ends the file, unless the list wrote one.
    const auto hold = holdStorage();
    const size_t whole = count / PieceElements; // whole pieces, then what is left of the last
    TWriteState end = stateAt(items_.data(), whole);
    writeRange<false>(items_.data(), end, whole * PieceElements, count, nullptr);
    if (end.WroteM02)
        return true;
    TCutItem last = count == 0 ? TCutItem{} : items_[count - 1];
    last.Kind = ckM;
    char line[TElementWriter::MaxLine];
    TElementWriter file(line);
    file.Line(CodeM02, last.D1, last.D2, last.D3, last);
    return out(std::string_view(line, size_t(file.End() - line)));
}

std::string TCutList::ElementFileText() const {
    std::string text;
    writeElements([&text](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

bool TCutList::SaveToFile(std::string_view fileName) const {
    const std::string path = ResolvePath(fileName);
    ForceDirectories(ExtractFilePath(path));
    // Written in pieces: a long program's file is never held whole in memory.
    TAtomicFileWriter file(path);
    return writeElements([&file](std::string_view piece) { return file.Write(piece); }) && file.Commit();
}

TElementFileStream::TElementFileStream(TCutList &cuts, std::string_view fileName)
    : cuts_(cuts), path_(ResolvePath(fileName)), final_(std::make_unique<TCutList::TFinalCount>()) {
    ForceDirectories(ExtractFilePath(path_));
    file_ = std::make_unique<TAtomicFileWriter>(path_);
    if (!file_->Ok())
        return; // End answers false: the file is then written whole
    cuts_.growLock_ = &final_->GrowLock;
    writer_ = std::thread([this] {
        written_ =
            cuts_.writeElements([this](std::string_view piece) { return file_->Write(piece); }, final_.get());
    });
}

TElementFileStream::~TElementFileStream() {
    stop(true);
}

void TElementFileStream::stop(bool abandon) {
    final_->Set(0, true, abandon);
    if (writer_.joinable())
        writer_.join();
    if (cuts_.growLock_ == &final_->GrowLock)
        cuts_.growLock_ = nullptr;
}

void TElementFileStream::Final(int count) {
    final_->Set(size_t(std::max(count, 0)), false, false);
}

bool TElementFileStream::End(int count) {
    Final(count);
    stop(false);
    // On the disk before End returns: Commit, often on the window's thread at the cut start, then
    // only renames.
    return written_ && file_->Flush();
}

bool TElementFileStream::Commit() {
    return written_ && file_->Commit();
}

TCutBuildSettings TCutBuildSettings::FromGlobal(TPositionSource position) {
    TCutBuildSettings settings;
    GetTaperGeometry(settings.Geometry);
    settings.MachineType = GetMachineType();
    settings.KWCutHeight = GetKWCutHeight();
    settings.Position = std::move(position);
    return settings;
}

TCutListBuilder::TCutListBuilder(TCutList &cuts, const TCutBuildSettings &settings, int expectedElements,
                                 TCutItemObserver *observer)
    : cuts_(cuts), observer_(observer), geometry_(settings.Geometry) {
    cuts.Clear();
    cuts.Reserve(std::min(expectedElements, settings.MaxElements));
    int32_t v = 0;
    if (settings.MachineType == 3 && settings.KWCutHeight != 0 && settings.Position) {
        TAxisCoor position{};
        if (settings.Position(position))
            v = position.V;
    }
    cuts.SetHeadTilt(settings.MachineType, v, settings.KWCutHeight);
    guidesUsable_ =
        std::fabs(geometry_.G2) >= MinGuideDistance && std::fabs(geometry_.G4) >= MinGuideDistance;
    impl_ = std::make_unique<TImpl>(cuts, geometry_, settings.MaxElements, observer);
}

TCutListBuilder::~TCutListBuilder() = default;

void TCutListBuilder::BuildOnWorker() {
    if (worker_)
        return;
    follower_ = std::make_unique<TFollower>(cuts_, observer_, progress_);
    impl_->FollowedBy(follower_.get());
    worker_ = std::make_unique<TBatchWorker<char>>(
        [this](const char *packed, size_t size) {
            const char *end = packed + size;
            TCodeItem item;
            while (packed < end) {
                packed = unpackBlock(packed, item);
                build(item);
            }
        },
        PackedBatch);
}

void TCutListBuilder::AddItem(const TCodeItem &item) {
    ++blocks_;
    if (worker_) {
        char packed[MaxPackedBlock];
        worker_->PushRun(packed, packBlock(item, packed));
    } else {
        build(item);
        if (progress_)
            progress_(cuts_.Count(), false);
    }
}

void TCutListBuilder::build(const TCodeItem &item) {
    if (guidesMissing_ || !impl_->Fault().Message.empty())
        return;
    if (!guidesUsable_ && needsGuides(item)) {
        guidesMissing_ = true;
        return;
    }
    impl_->Block(item);
    impl_->Publish();
}

bool TCutListBuilder::Failed() const {
    return guidesMissing_ || !impl_->Fault().Message.empty();
}

bool TCutListBuilder::Finish(std::string *error, TCompileFault *fault) {
    if (worker_)
        worker_->Finish();
    if (follower_)
        follower_->Finish(cuts_.Count());
    if (progress_)
        progress_(cuts_.Count(), true);
    if (fault)
        *fault = TCompileFault{};
    if (guidesMissing_) {
        cuts_.Clear();
        const std::string text = Format("Taper guide distances too small (HC-HB %.1f, HD+HP %.1f um): "
                                        "the program cannot be compiled",
                                        geometry_.G2, geometry_.G4);
        WriteLog(text);
        if (error)
            *error = text;
        return false;
    }
    if (!impl_->Fault().Message.empty()) {
        cuts_.Clear();
        if (error)
            *error = impl_->Fault().Message;
        if (fault)
            *fault = impl_->Fault();
        return false;
    }
    if (error)
        error->clear();
    return true;
}

bool BuildCutList(const TCodeList &codes, TCutList &cuts, const TCutBuildSettings &settings,
                  std::string *error, TCompileFault *fault) {
    TCutListBuilder builder(cuts, settings);
    for (int i = 0; i < codes.Count(); ++i)
        builder.AddItem(codes.GetItem(i));
    return builder.Finish(error, fault);
}
