#include "cutting/IsoPath.h"

#include "cutting/IsoTrace.h"
#include "cutting/TaperPass.h"

#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double Eps = 0.0001;
// The ends of an arc may lie this far (micrometres) or this share of the radius off one circle.
constexpr double ArcRadiusTolerance = 12.7;
constexpr double ArcRadiusShare = 0.001;
// Below this (micrometres) an arc has no radius.
constexpr double MinArcRadius = 0.5;
// Taper angles (thousandths of a degree) from here on have no wire position.
constexpr double MaxTaperAngle = 90000.0;

bool isZero(double v) {
    return std::fabs(v) < Eps;
}

int32_t lineOf(int32_t line) {
    return std::max<int32_t>(line, 0);
}

// The period of a run of tokens of one source line [start, end). The check inlines a subprogram
// body once per repetition, so one source line can follow itself; each repetition is a line of its
// own. A run is split at its shortest period: every pass over a line gives the same tokens, and a
// line whose own tokens repeat holds no motion words twice (the check refuses that).
int runPeriod(const TCodeBlock *tokens, int start, int end, std::vector<int> &prefix) {
    const int length = end - start;
    // Prefix function of the run: its shortest period is length - prefix[length - 1].
    prefix.assign(size_t(length), 0);
    for (int i = 1; i < length; ++i) {
        int k = prefix[size_t(i - 1)];
        while (k > 0 && !(tokens[start + i] == tokens[start + k]))
            k = prefix[size_t(k - 1)];
        if (tokens[start + i] == tokens[start + k])
            ++k;
        prefix[size_t(i)] = k;
    }
    const int period = length - prefix[size_t(length - 1)];
    return length % period == 0 ? period : length;
}

// A position record: end point, centre, upper end, upper centre (absolute).
struct TPosition {
    double X = 0, Y = 0, I = 0, J = 0, U = 0, V = 0, UI = 0, UJ = 0;
};

// The motion block a line collects.
struct TPending {
    bool Active = false; // the line has a motion G or a coordinate word
    bool HasMotionG = false;
    uint16_t Kind = CodeEmpty;
    uint16_t UpperKind = CodeEmpty; // set by U/V words (1) or by a G after ':'
    bool UpperFromColon = false;    // the upper kind came from a G after ':'
    bool HasX = false, HasY = false;
    double X = 0, Y = 0, I = 0, J = 0;
    bool UVWords = false; // U or V given without ':'
    double UWord = 0, VWord = 0;
    bool HasU = false, HasV = false; // X, Y after ':'
    double U = 0, V = 0, UI = 0, UJ = 0;
    int32_t Line = 0;
};

class TLoadPass {
public:
    TLoadPass(TCodeList &list, bool applyOffRotate) : list_(list) {
        if (applyOffRotate) {
            angle_ = GetOffRotateAngle();
            if (!isZero(angle_))
                switchRotation(true);
        }
        savedAngle_ = angle_;
        double pathAngle = GetPathAngle();
        if (!isZero(pathAngle)) {
            angle_ += pathAngle;
            switchRotation(true);
        }
        setMirror(GetMirrorMode());
        scale_ = GetPathScale();
        if (!isZero(scale_ - 1.0))
            flags_ |= tfScale;
    }

    // Reads the tokens as the feed publishes them; false when it was cancelled. A line at the end of
    // what is published may still grow, so it waits for the next publication.
    bool Follow(TTokenFeed &feed);

    bool HasUpperShape = false;
    bool HasTaper = false;
    uint8_t Flags() const { return flags_; }
    // Faults of the program's geometry (line, message number), in program order.
    std::vector<std::pair<int32_t, int>> Faults;

private:
    const TCodeBlock &token(int k) const { return tokens_[k]; }
    // The token after k when it belongs to the same line and has the letter.
    bool nextIs(int k, char letter) const { return k + 1 < lineEnd_ && token(k + 1).Letter == letter; }

    void switchRotation(bool on) {
        rotateOn_ = on;
        if (on)
            flags_ |= tfRotate;
    }
    void setMirror(int mode) {
        mirror_ = mode;
        if (mode == 5)
            flags_ |= tfXMirror;
        else if (mode == 6)
            flags_ |= tfYMirror;
        else if (mode == 8)
            flags_ |= tfXYMirror;
    }
    bool swapsSides() const { return mirror_ == 5 || mirror_ == 6; }

    void add(uint16_t kind, uint16_t upperKind, int32_t line, double x = 0, double y = 0) {
        TCodeItem item;
        item.Kind = kind;
        item.UpperKind = upperKind;
        item.X = x;
        item.Y = y;
        item.Line = lineOf(line);
        list_.AddItem(item);
    }

    void fault(int32_t line, int messageId) { Faults.emplace_back(line, messageId); }
    void setTaperAngle(double angle, int32_t line) {
        taperAngle_ = angle;
        // tan(A) of 90 degrees or more has no wire position.
        if (!(std::fabs(angle) < MaxTaperAngle))
            fault(line, imCodeFormatError);
    }
    // The first block of the list is always the program's start: the first G92, or (0, 0) where
    // positions start without one.
    void addStart(const TCodeItem &item) {
        list_.InsertItem(0, item);
        startSeen_ = true;
    }
    void checkArc(double x, double y, double i, double j, int32_t line);
    void take(int count, bool final);
    void readLine(int from, int to);
    void finish();
    void gWord(int &k);
    void coordinateWord(const TCodeBlock &t);
    void complete();
    void completeStart();
    void completeMotion(uint16_t kind);
    void transform(TPosition &inc, bool upper, uint16_t &kind, uint16_t &upperKind) const;
    static void advance(TPosition &pos, const TPosition &inc, bool upper);

    const TCodeBlock *tokens_ = nullptr;
    TCodeList &list_;
    int taken_ = 0;   // tokens read
    int scanned_ = 0; // the end of the open run is searched from here on
    int lineEnd_ = 0; // end of the line being read
    std::vector<int> prefix_;

    // Transforms.
    uint8_t flags_ = 0;
    bool rotateOn_ = false;
    double angle_ = 0, savedAngle_ = 0; // degrees
    int mirror_ = 9;
    double scale_ = 1.0;

    // Modal state. Start blocks (G92) and machine moves (G98) leave the motion kind alone, so a
    // coordinate line without a motion G before the first G00-G03 is a line.
    uint16_t modalKind_ = 1;
    bool incremental_ = false;
    bool upperInput_ = false;
    uint16_t workSystem_ = 54;
    uint16_t offsetMode_ = 40, taperMode_ = 50;
    double offsetLength_ = 0, taperAngle_ = 0;
    bool startSeen_ = false;
    bool upperSinceReset_ = false; // a block with an upper shape since the start point or the last G00
    double translateX_ = 0, translateY_ = 0;
    TPosition plain_;       // untransformed position: reads the absolute words
    TPosition transformed_; // what goes into the list
    TPending pending_;
};

bool TLoadPass::Follow(TTokenFeed &feed) {
    for (TTokenFeed::TState state;;) {
        state = feed.WaitBeyond(state.Count);
        if (state.Cancelled)
            return false;
        if (!tokens_)
            list_.Reserve(state.Room + 2); // a token adds one block at most
        tokens_ = state.Tokens;
        take(state.Count, state.Final);
        if (state.Final) {
            finish();
            return true;
        }
    }
}

void TLoadPass::take(int count, bool final) {
    while (taken_ < count) {
        const int32_t line = token(taken_).Line;
        int end = std::max(scanned_, taken_ + 1);
        while (end < count && token(end).Line == line)
            ++end;
        scanned_ = end;
        if (end == count && !final)
            return;
        const int period = runPeriod(tokens_, taken_, end, prefix_);
        for (int from = taken_; from < end; from += period)
            readLine(from, from + period);
        taken_ = end;
    }
}

void TLoadPass::readLine(int from, int to) {
    complete();
    pending_.Line = token(from).Line;
    lineEnd_ = to;
    for (int k = from; k < to; ++k) {
        const TCodeBlock &t = token(k);
        switch (t.Letter) {
        case 'G':
            gWord(k);
            break;
        case 'X':
        case 'Y':
        case 'U':
        case 'V':
        case 'I':
        case 'J':
            coordinateWord(t);
            break;
        case ':':
            upperInput_ = true;
            HasUpperShape = true;
            break;
        case 'H':
            offsetLength_ = t.Value;
            if (offsetMode_ != 40)
                add(offsetMode_, CodeEmpty, t.Line, offsetLength_);
            break;
        case 'A':
            if (taperMode_ != 50)
                setTaperAngle(t.Value, t.Line);
            else
                taperAngle_ = t.Value;
            if (taperMode_ != 50) {
                add(taperMode_, CodeEmpty, t.Line, taperAngle_);
                if (!isZero(taperAngle_))
                    HasTaper = true;
            }
            break;
        case 'E':
            add(CodeEpar, t.Code, t.Line);
            break;
        case 'M':
            // The end of the program completes its own line first, so a motion written on the
            // M02 line is cut before the program ends.
            if (t.Code == CodeM02)
                complete();
            add(CodeM, t.Code, t.Line);
            break;
        case 'T':
            add(CodeT, t.Code, t.Line);
            break;
        default: // B, D, F, R, S without their G: no effect
            break;
        }
    }
}

void TLoadPass::finish() {
    complete();
    if (!startSeen_) {
        TCodeItem start;
        start.Kind = CodeStart;
        start.UpperKind = workSystem_;
        addStart(start);
    }
    const int n = taken_;
    const TCodeBlock last = n == 0 ? EndCodeBlock : token(n - 1);
    if (n == 0 || !(last.Letter == 'M' && last.Code == CodeM02))
        add(CodeM, CodeM02, n == 0 ? 0 : last.Line);
    if (HasUpperShape)
        HasTaper = false;
}

void TLoadPass::gWord(int &k) {
    const TCodeBlock t = token(k);
    const int code = t.Code;
    switch (code) {
    case 0:
        if (nextIs(k, 'A')) {
            ++k;
            add(CodeAxisA, CodeEmpty, t.Line, token(k).Value / 1000.0);
            return;
        }
        [[fallthrough]];
    case 1:
    case 2:
    case 3:
        pending_.Active = true;
        if (upperInput_) {
            pending_.UpperKind = uint16_t(code);
            pending_.UpperFromColon = true;
        } else {
            pending_.HasMotionG = true;
            pending_.Kind = uint16_t(code);
        }
        return;
    case 92:
        upperInput_ = false;
        [[fallthrough]];
    case 98:
        pending_.Active = true;
        pending_.HasMotionG = true;
        pending_.Kind = uint16_t(code);
        return;
    case 4: {
        uint16_t dwell = 0;
        if (nextIs(k, 'F'))
            dwell = token(++k).Code;
        add(CodeDwell, dwell, t.Line);
        return;
    }
    case 5:
    case 6:
    case 8:
        setMirror(code);
        return;
    case 9:
        mirror_ = 9;
        return;
    case 13:
    case 14:
    case 15:
    case 29:
    case 30:
    case 31:
    case 32:
    case 36:
        add(uint16_t(code), CodeEmpty, t.Line);
        return;
    case 33:
    case 34:
        if (nextIs(k, 'X') && k + 2 < lineEnd_ && token(k + 2).Letter == 'Y') {
            double x = token(k + 1).Value;
            double y = token(k + 2).Value;
            k += 2;
            if (x > 0)
                add(uint16_t(code), CodeEmpty, t.Line, x, y);
        }
        return;
    case 35:
        if (nextIs(k, 'D')) {
            double d = token(++k).Value;
            if (std::fabs(d) >= 0.001)
                add(35, CodeEmpty, t.Line, d);
        }
        return;
    case 37: {
        double b = 0;
        if (nextIs(k, 'B'))
            b = token(++k).Value;
        add(37, CodeEmpty, t.Line, b);
        return;
    }
    case 16:
        if (nextIs(k, 'S')) {
            scale_ = token(++k).Value;
            flags_ |= tfScale;
        } else {
            scale_ = 1.0;
        }
        return;
    case 26:
        if (nextIs(k, 'R')) {
            angle_ += token(++k).Value;
            rotateOn_ = false;
            if (!isZero(angle_))
                switchRotation(true);
            savedAngle_ = angle_;
        } else if (!isZero(angle_)) {
            angle_ += savedAngle_;
            switchRotation(true);
        } else {
            rotateOn_ = false;
        }
        return;
    case 27:
        rotateOn_ = false;
        angle_ = 0;
        savedAngle_ = 0;
        return;
    case 40:
    case 41:
    case 42: {
        uint16_t mode = uint16_t(code);
        if (mode != 40 && nextIs(k, 'H'))
            offsetLength_ = token(++k).Value;
        if (mode != 40 && swapsSides())
            mode = mode == 41 ? 42 : 41;
        offsetMode_ = mode;
        add(mode, CodeEmpty, t.Line, offsetLength_);
        return;
    }
    case 50:
    case 51:
    case 52: {
        uint16_t mode = uint16_t(code);
        if (mode != 50) {
            if (nextIs(k, 'A')) {
                ++k;
                setTaperAngle(token(k).Value, t.Line);
            }
            if (swapsSides())
                mode = mode == 51 ? 52 : 51;
            if (!isZero(taperAngle_))
                HasTaper = true;
        }
        taperMode_ = mode;
        add(mode, CodeEmpty, t.Line, taperAngle_);
        return;
    }
    case 90:
        incremental_ = false;
        return;
    case 91:
        incremental_ = true;
        return;
    default:
        if (code >= 54 && code <= 61)
            workSystem_ = uint16_t(code);
        return; // G11, G12, G20, G21, G83: nothing here
    }
}

void TLoadPass::coordinateWord(const TCodeBlock &t) {
    TPending &p = pending_;
    p.Active = true;
    if (upperInput_) {
        switch (t.Letter) {
        case 'X':
            p.U = t.Value;
            p.HasU = true;
            break;
        case 'Y':
            p.V = t.Value;
            p.HasV = true;
            break;
        case 'I':
            p.UI = t.Value;
            break;
        case 'J':
            p.UJ = t.Value;
            break;
        default: // U, V after ':' have no meaning
            break;
        }
        return;
    }
    switch (t.Letter) {
    case 'X':
        p.X = t.Value;
        p.HasX = true;
        break;
    case 'Y':
        p.Y = t.Value;
        p.HasY = true;
        break;
    case 'I':
        p.I = t.Value;
        break;
    case 'J':
        p.J = t.Value;
        break;
    case 'U':
    case 'V':
        (t.Letter == 'U' ? p.UWord : p.VWord) = t.Value;
        p.UVWords = true;
        if (!p.UpperFromColon)
            p.UpperKind = 1;
        HasUpperShape = true;
        break;
    default:
        break;
    }
}

void TLoadPass::complete() {
    if (pending_.Active) {
        const uint16_t kind = pending_.HasMotionG ? pending_.Kind : modalKind_;
        if (kind == CodeStart)
            completeStart();
        else if (kind == CodeMachineMove)
            add(CodeMachineMove, CodeEmpty, pending_.Line, pending_.X, pending_.Y);
        else
            completeMotion(kind);
    }
    const int32_t line = pending_.Line;
    pending_ = TPending{};
    pending_.Line = line;
    upperInput_ = false;
}

void TLoadPass::completeStart() {
    const double x = pending_.X, y = pending_.Y;
    TCodeItem item;
    item.UpperKind = workSystem_;
    item.Line = lineOf(pending_.Line);
    item.X = x;
    item.Y = y;
    if (!startSeen_) {
        item.Kind = CodeStart;
        item.U = x;
        item.V = y;
        plain_ = TPosition{x, y, x, y, x, y, x, y};
        transformed_ = plain_;
        upperSinceReset_ = false;
        addStart(item);
        return;
    }
    // A further work coordinate system: its start point is where the path stands now. The
    // translation works in the untransformed frame in which the words are read, so rotation and
    // mirror carry on seamlessly across the switch.
    item.Kind = CodeWorkStart;
    item.U = transformed_.X;
    item.V = transformed_.Y;
    translateX_ = plain_.X - x;
    translateY_ = plain_.Y - y;
    upperSinceReset_ = false;
    list_.AddItem(item);
}

void TLoadPass::completeMotion(uint16_t kind) {
    const TPending &p = pending_;
    const bool upper = p.UpperKind != CodeEmpty;
    const bool colonUpper = upper && p.UpperFromColon;
    TPosition inc;
    inc.I = p.I;
    inc.J = p.J;
    if (!incremental_) {
        const double x = p.HasX ? p.X + translateX_ : plain_.X;
        const double y = p.HasY ? p.Y + translateY_ : plain_.Y;
        inc.X = x - plain_.X;
        inc.Y = y - plain_.Y;
        if (upper) {
            double u, v;
            if (colonUpper) {
                u = p.HasU ? p.U + translateX_ : plain_.U;
                v = p.HasV ? p.V + translateY_ : plain_.V;
            } else {
                u = x + p.UWord;
                v = y + p.VWord;
            }
            inc.U = u - plain_.U;
            inc.V = v - plain_.V;
        }
    } else {
        inc.X = p.X;
        inc.Y = p.Y;
        if (upper) {
            inc.U = colonUpper ? p.U : p.X + p.UWord;
            inc.V = colonUpper ? p.V : p.Y + p.VWord;
        }
    }
    if (upper) {
        inc.UI = p.UI;
        inc.UJ = p.UJ;
    }

    // A block that moves nothing is dropped; an arc with its end on its start is a full circle.
    const bool lowerArc = kind == 2 || kind == 3;
    if (lowerArc)
        checkArc(inc.X, inc.Y, inc.I, inc.J, p.Line);
    if (upper && (p.UpperKind == 2 || p.UpperKind == 3))
        checkArc(inc.U, inc.V, inc.UI, inc.UJ, p.Line);
    const bool upperArc = upper && (p.UpperKind == 2 || p.UpperKind == 3);
    const bool lowerStill = isZero(inc.X) && isZero(inc.Y);
    const bool upperStill = !upper || (isZero(inc.U) && isZero(inc.V));
    if (lowerStill && upperStill && !lowerArc && !upperArc)
        return;

    if (!startSeen_) {
        // Motions before any G92 start at 0, 0; a later G92 names the position reached then.
        TCodeItem start;
        start.Kind = CodeStart;
        start.UpperKind = workSystem_;
        start.Line = lineOf(p.Line);
        addStart(start);
    }
    advance(plain_, inc, upper);
    modalKind_ = kind;
    uint16_t outKind = kind;
    uint16_t outUpper = p.UpperKind;
    transform(inc, upper, outKind, outUpper);
    advance(transformed_, inc, upper);

    TCodeItem item;
    item.Kind = outKind;
    item.X = transformed_.X;
    item.Y = transformed_.Y;
    item.I = transformed_.I;
    item.J = transformed_.J;
    item.U = transformed_.U;
    item.V = transformed_.V;
    item.UI = transformed_.UI;
    item.UJ = transformed_.UJ;
    item.Line = lineOf(p.Line);
    if (kind == 0) {
        item.UpperKind = CodeEmpty;
        upperSinceReset_ = false;
    } else if (upper) {
        item.UpperKind = outUpper;
        upperSinceReset_ = true;
    } else {
        // After a tilted block the wire returns upright along a straight upper move, whatever
        // the shape of the last upper element was.
        item.UpperKind = upperSinceReset_ ? 1 : CodeEmpty;
    }
    list_.AddItem(item);
}

void TLoadPass::checkArc(double x, double y, double i, double j, int32_t line) {
    // Centre relative to the start (i, j), end relative to the start (x, y): both ends must lie on
    // one circle, or the arc would be cut along one circle and then jump to its end.
    const double startRadius = std::hypot(i, j);
    const double endRadius = std::hypot(x - i, y - j);
    if (!(startRadius >= MinArcRadius) ||
        !(std::fabs(startRadius - endRadius) <= std::max(ArcRadiusTolerance, startRadius * ArcRadiusShare)))
        fault(line, imCodeFormatError);
}

void TLoadPass::transform(TPosition &inc, bool upper, uint16_t &kind, uint16_t &upperKind) const {
    double c = 1.0, s = 0.0;
    if (rotateOn_) {
        double a = std::fmod(angle_, 360.0);
        if (a < 0)
            a += 360.0;
        if (isZero(a) || isZero(a - 360.0)) {
            c = 1.0;
            s = 0.0;
        } else if (isZero(a - 90.0)) {
            c = 0.0;
            s = 1.0;
        } else if (isZero(a - 180.0)) {
            c = -1.0;
            s = 0.0;
        } else if (isZero(a - 270.0)) {
            c = 0.0;
            s = -1.0;
        } else {
            const double r = angle_ * std::numbers::pi / 180.0;
            c = std::cos(r);
            s = std::sin(r);
        }
    }
    auto turn = [&](double &x, double &y) {
        const double nx = (x * c - y * s) * scale_;
        const double ny = (x * s + y * c) * scale_;
        x = nx;
        y = ny;
    };
    turn(inc.X, inc.Y);
    turn(inc.I, inc.J);
    if (upper) {
        turn(inc.U, inc.V);
        turn(inc.UI, inc.UJ);
    }
    if (mirror_ == 5 || mirror_ == 8) {
        inc.X = -inc.X;
        inc.I = -inc.I;
        inc.U = -inc.U;
        inc.UI = -inc.UI;
    }
    if (mirror_ == 6 || mirror_ == 8) {
        inc.Y = -inc.Y;
        inc.J = -inc.J;
        inc.V = -inc.V;
        inc.UJ = -inc.UJ;
    }
    if (mirror_ == 5 || mirror_ == 6) {
        auto swapArc = [](uint16_t &k) {
            if (k == 2)
                k = 3;
            else if (k == 3)
                k = 2;
        };
        swapArc(kind);
        swapArc(upperKind);
    }
}

void TLoadPass::advance(TPosition &pos, const TPosition &inc, bool upper) {
    pos.I = pos.X + inc.I;
    pos.J = pos.Y + inc.J;
    pos.X += inc.X;
    pos.Y += inc.Y;
    if (upper) {
        pos.UI = pos.U + inc.UI;
        pos.UJ = pos.V + inc.UJ;
        pos.U += inc.U;
        pos.V += inc.V;
    } else {
        pos.U = pos.X;
        pos.V = pos.Y;
        pos.UI = pos.I;
        pos.UJ = pos.J;
    }
}

} // namespace

TIsoPath::TIsoPath() = default;
TIsoPath::~TIsoPath() = default;

bool TIsoPath::LoadIso(std::string_view fileName) {
    hasUpperShape_ = false;
    hasTaper_ = false;
    TIsoAnalyser analyser(libraryLookup_);
    // Loaded aside: a program whose check or geometry fails leaves the code list as it was. The load
    // pass reads the tokens on a worker while the check is still reading the program.
    TCodeList loaded;
    TLoadPass pass(loaded, applyOffRotate_);
    TTokenFeed feed;
    bool followed = false;
    std::exception_ptr loadFailure;
    std::thread loader([&] {
        try {
            followed = pass.Follow(feed);
        } catch (...) {
            loadFailure = std::current_exception();
        }
    });
    bool checked = false;
    try {
        analyser.SetTokenFeed(&feed);
        checked = analyser.Analyse(fileName);
    } catch (...) {
        feed.Cancel();
        loader.join();
        throw;
    }
    if (!checked)
        feed.Cancel();
    loader.join();
    if (loadFailure)
        std::rethrow_exception(loadFailure);
    if (!checked || !followed) {
        folderNotWritable_ = analyser.FolderNotWritable();
        return false;
    }
    if (!pass.Faults.empty()) {
        for (const auto &[line, message] : pass.Faults)
            analyser.AddError(line, 0, message);
        folderNotWritable_ = !analyser.SaveErrors();
        return false;
    }
    codeList_.SwapItems(loaded);
    transformFlags_ = 0;
    cavities_.Mode = analyser.CavityMode();
    for (int i = 1; i <= int(cavities_.Items.size()); ++i)
        cavities_.Items[size_t(i - 1)] = analyser.GetCavity(i);
    hasUpperShape_ = pass.HasUpperShape;
    hasTaper_ = pass.HasTaper;
    transformFlags_ = pass.Flags();
    return true;
}

bool TIsoPath::OffsetPass(TCodeList &output) {
    output.Clear();
    return offsetPassInto(output);
}

bool TIsoPath::offsetPassInto(TCodeSink &output) {
    TOffsetTrace trace(codeList_, output, hasUpperShape_, hasTaper_);
    trace.SetItemLimit(elementLimit_);
    trace.Run();
    fault_ = trace.Fault();
    return hasTaper_;
}

// ---- Taper pass, cut list and element file ----

bool TIsoPath::TaperPass(TCodeList &input, TCodeList &output) {
    output.Clear();
    return taperPassInto(input, output);
}

bool TIsoPath::taperPassInto(TCodeList &input, TCodeSink &output) {
    TTaperGeometry geometry;
    GetTaperGeometry(geometry);
    return ::TaperPass(input, output, geometry.G2, GetArcIgnore(), elementLimit_, &fault_);
}

TCutBuildSettings TIsoPath::cutBuildSettings() {
    cutList_.ClearCavities();
    cutList_.SetCavityMode(cavities_.Mode);
    for (int i = 1; i <= int(cavities_.Items.size()); ++i)
        cutList_.SetCavity(i, cavities_.Get(i));
    TCutBuildSettings settings = TCutBuildSettings::FromGlobal(positionSource_);
    settings.MaxElements = elementLimit_;
    return settings;
}

bool TIsoPath::BuildCutList(const TCodeList &codes) {
    return ::BuildCutList(codes, cutList_, cutBuildSettings(), nullptr, &fault_);
}

namespace {

std::string elementFileName(std::string_view folder) {
    std::string name(folder);
    name += "Temp\\inter.txt";
    return name;
}

} // namespace

bool TIsoPath::WriteElementFile(std::string_view folder) {
    const std::string name = elementFileName(folder);
    std::unique_ptr<TElementFileStream> ahead = std::move(elementFile_);
    if (ahead && cutList_.Count() > 0 && cutList_.Count() == elementFileCount_ &&
        cutList_.Stamp() == elementFileStamp_ && ahead->Path() == ResolvePath(name) && ahead->Commit())
        return true;
    ahead.reset(); // its temporary file goes
    if (cutList_.Count() == 0) {
        // Nothing of this program to cut: the earlier program's file goes.
        std::error_code ec;
        std::filesystem::remove(ResolvePath(name), ec);
        return false;
    }
    // A save that fails keeps the last good file; no cut starts on it, as a start needs this save.
    return cutList_.SaveToFile(name);
}

// ---- Compile ----

namespace {

// The machine functions a motion runs with: the generator (M84/M85) and the T on/off pairs, the E
// set and the speed override. Each value remembers the element that set it, so the reversed path
// can set it again with that element.
struct TFunctionState {
    static constexpr int Groups = 6; // M84/85, T80/81, T82/83, T84/85, T86/87, T89/94
    std::array<int32_t, Groups> Value{284, 80, 83, 85, 86, 89}; // the cut's defaults
    std::array<int32_t, Groups> Source{-1, -1, -1, -1, -1, -1};
    int32_t ENumber = -1; // -1: the set in force when the cut starts
    int32_t ESource = -1;
    bool Override = false;
    int32_t OverrideValue = 0;
    int32_t OverrideSource = -1;
};

// The group of an M or T element, -1 for any other element.
int functionGroup(const TCutItem &item) {
    if (item.Kind == ckM)
        return item.D0 == 284 || item.D0 == 285 ? 0 : -1;
    if (item.Kind != ckT)
        return -1;
    switch (item.D0) {
    case 80:
    case 81:
        return 1;
    case 82:
    case 83:
        return 2;
    case 84:
    case 85:
        return 3;
    case 86:
    case 87:
        return 4;
    case 89:
    case 94:
        return 5;
    default:
        return -1;
    }
}

bool isMotion(const TCutItem &item) {
    return item.Kind == ckLine || item.Kind == ckLineUV;
}

TCutItem element(uint8_t kind, int32_t line, int32_t d0 = 0, int32_t d1 = 0, int32_t d2 = 0, int32_t d3 = 0) {
    TCutItem item;
    item.Kind = kind;
    item.Line = line;
    item.D0 = d0;
    item.D1 = d1;
    item.D2 = d2;
    item.D3 = d3;
    return item;
}

// Appends the elements that take the machine from `current` to `need`. The generator goes off
// before and on after the wire and pump, as around a rapid move.
void switchFunctions(const std::vector<TCutItem> &items, TFunctionState &current, const TFunctionState &need,
                     int32_t line, std::vector<TCutItem> &out) {
    auto fromSource = [&](int32_t source, const TCutItem &otherwise) {
        return source >= 0 ? items[size_t(source)] : otherwise;
    };
    const bool generatorOff = need.Value[0] != current.Value[0] && need.Value[0] == 285;
    if (generatorOff)
        out.push_back(fromSource(need.Source[0], element(ckM, line, 285)));
    for (int g = 1; g < TFunctionState::Groups; ++g)
        if (need.Value[size_t(g)] != current.Value[size_t(g)])
            out.push_back(fromSource(need.Source[size_t(g)], element(ckT, line, need.Value[size_t(g)])));
    if (need.ENumber >= 0 && need.ENumber != current.ENumber) {
        out.push_back(fromSource(need.ESource, element(ckEpar, line, need.ENumber)));
        current.ENumber = need.ENumber;
        current.Override = false; // a new set ends an override
    }
    if (need.Override != current.Override || (need.Override && need.OverrideValue != current.OverrideValue)) {
        if (need.Override)
            out.push_back(fromSource(need.OverrideSource, element(ckEpar, line, 0, 1, need.OverrideValue)));
        else
            out.push_back(fromSource(need.OverrideSource, element(ckEpar, line, 0, 2)));
    }
    if (need.Value[0] != current.Value[0] && !generatorOff)
        out.push_back(fromSource(need.Source[0], element(ckM, line, need.Value[0])));
    const int32_t eNumber = current.ENumber;
    current = need;
    if (need.ENumber < 0)
        current.ENumber = eNumber; // the set of the cut start cannot be named: the last one stays
}

// Where the program plane's lower and upper points stand for the guide position and the span from
// the lower to the upper guide.
struct TPlanePoints {
    double LowerX, LowerY, UpperX, UpperY;
};

TPlanePoints planePoints(double gx, double gy, double su, double sv, const TTaperGeometry &g) {
    if (su == 0 && sv == 0)
        return {gx, gy, gx, gy};
    if (!(std::fabs(g.G4) >= 1.0))
        return {gx, gy, gx + su, gy + sv};
    const double r0 = g.G1 / g.G4, r2 = g.G3 / g.G4;
    return {gx + su * r0, gy + sv * r0, gx + su - su * r2, gy + sv - sv * r2};
}

// Walks a cut list the way the cut moves: guide position, span, and the M03 pair that brackets a
// rapid move between cavities.
class TCutWalker {
public:
    explicit TCutWalker(const TTaperGeometry &g) : g_(g) {}
    // Takes the element; true when it moved the wire.
    bool Step(const TCutItem &item) {
        switch (item.Kind) {
        case ckStart:
            gx_ = item.D0, gy_ = item.D1, su_ = item.D2, sv_ = item.D3;
            Jump = false;
            return false;
        case ckM:
            if (item.D0 == CodeM03)
                Jump = !Jump;
            return false;
        case ckLine:
        case ckLineUV:
            gx_ += item.D0, gy_ += item.D1, su_ += item.D2, sv_ += item.D3;
            return true;
        default:
            return false;
        }
    }
    TPlanePoints Points() const {
        return planePoints(double(gx_), double(gy_), double(su_), double(sv_), g_);
    }
    bool Jump = false; // between the two M03 of a pair

private:
    TTaperGeometry g_;
    int64_t gx_ = 0, gy_ = 0, su_ = 0, sv_ = 0;
};

int32_t clampToInt32(double v) {
    if (!(v > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (!(v < 2147483647.0))
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

} // namespace

// Extents and cut length of a cut list, taken element by element as the cut walks it. On cache
// lines of its own, as the builder's worker updates it beside the compiling thread's locals.
class alignas(BatchWorkerLine) TIsoPath::TCutMeasure final : public TCutItemObserver {
public:
    explicit TCutMeasure(const TTaperGeometry &g) : walker_(g), last_(walker_.Points()) {}
    void Added(const TCutItem &item) override {
        const bool moved = walker_.Step(item);
        if (!moved && item.Kind != ckStart)
            return;
        const TPlanePoints p = walker_.Points();
        const int32_t lx = pixel(p.LowerX), ly = pixel(p.LowerY);
        extend(Lower, lx, ly);
        // Upright wire (the usual case): the upper point is the lower one.
        if (p.UpperX == p.LowerX && p.UpperY == p.LowerY)
            extend(Upper, lx, ly);
        else
            extend(Upper, pixel(p.UpperX), pixel(p.UpperY));
        Any = true;
        if (moved && !walker_.Jump)
            Length += Offset::PointDistance(p.LowerX - last_.LowerX, p.LowerY - last_.LowerY);
        last_ = p; // where the next motion starts: other elements do not move the wire
    }

    TCodeListExtents Lower, Upper;
    double Length = 0;
    bool Any = false;

private:
    static void extend(TCodeListExtents &e, int32_t ix, int32_t iy) {
        e.MinX = std::min(e.MinX, ix);
        e.MaxX = std::max(e.MaxX, ix);
        e.MinY = std::min(e.MinY, iy);
        e.MaxY = std::max(e.MaxY, iy);
    }
    static int32_t pixel(double v) { return clampToInt32(std::floor(v + 0.5)); }

    TCutWalker walker_;
    TPlanePoints last_;
};

namespace {

// About how many elements a code list compiles into, a little more rather than less: room made in
// advance spares the cut list its copies while it grows (room never used costs no memory).
int expectedElements(const TCodeList &codes) {
    int64_t count = 1024;
    Offset::TPoint at;
    for (int i = 0; i < codes.Count(); ++i) {
        const TCodeItem b = codes.GetItem(i);
        if (b.Kind == 2 || b.Kind == 3) {
            const double radius = Offset::PointDistance(at.X - b.I, at.Y - b.J);
            count += Offset::ChordCount(radius, b.Kind, {b.I, b.J}, at, {b.X, b.Y}) * 5 / 4 + 2;
        } else {
            count += b.Kind == 0 ? 9 : 2; // a rapid move is wrapped in eight machine functions
        }
        if (IsMotionKind(b.Kind) || b.Kind == CodeStart)
            at = {b.X, b.Y};
        if (count > MaxCompileElements)
            return MaxCompileElements;
    }
    return int(count);
}

} // namespace

bool TIsoPath::CheckFile(std::string_view fileName) {
    TIsoAnalyser analyser(libraryLookup_);
    return analyser.Analyse(fileName);
}

bool TIsoPath::Compile(std::string_view fileName, std::string_view elementFolder) {
    fault_ = TCompileFault{};
    folderNotWritable_ = false;
    ReadClearnLenTable();
    if (!LoadIso(fileName))
        return false;     // the list, and the file written from it, stay
    elementFile_.reset(); // the file of an earlier compile would no longer fit the list

    pictureOutOfDate_ = true;
    TAxisCoor start;
    codeList_.GetStartPoint(start);
    simPosition_ = start;
    workCoord_ = TAxisCoor{start.X, start.Y, 0, 0, 54};

    // The last pass writes straight into the cut list: only the offset list that the taper pass
    // looks ahead in is held whole.
    bool built = false;
    TTaperGeometry g;
    GetTaperGeometry(g);
    TCutMeasure measure(g); // measured as it is built: no second walk over the list
    // The element file is written while the list is built, unless the list is turned round for
    // backward cutting afterwards. It outlives the builder, whose worker tells it what is final.
    const bool reverseAhead = !IsCutRunning() && !GetCutForward();
    std::unique_ptr<TElementFileStream> elementFile;
    bool elementFileWritten = false;
    const int expected = expectedElements(codeList_);
    {
        TCutListBuilder builder(cutList_, cutBuildSettings(), expected, &measure);
        // A program that may pass the element bound is not written ahead, so that one refused
        // has written nothing; it is written whole at WriteElementFile when it compiles.
        if (!elementFolder.empty() && !reverseAhead && expected < elementLimit_) {
            elementFile = std::make_unique<TElementFileStream>(cutList_, elementFileName(elementFolder));
            builder.SetProgress([&](int count, bool last) {
                if (!last)
                    elementFile->Final(count);
                else if (builder.Failed())
                    elementFile.reset(); // its writer stops at once and its temporary file goes
                else
                    elementFileWritten = elementFile->End(count);
            });
        }
        builder.BuildOnWorker(); // the chords are laid out while the offset pass goes on
        if (hasTaper_) {
            TCodeList offsetList;
            offsetPassInto(offsetList);
            if (fault_.Message.empty())
                taperPassInto(offsetList, builder);
        } else {
            offsetPassInto(builder);
        }
        if (fault_.Message.empty())
            built = builder.Finish(nullptr, &fault_);
    }
    if (!elementFileWritten)
        elementFile.reset(); // stops its writer before the list is cleared below
    const bool reversed = built && !IsCutRunning() && !GetCutForward();
    if (reversed)
        built = ReversePath();
    const bool measured = built && !reversed; // the measure taken while building still fits
    if (measured && elementFileWritten && fault_.Message.empty()) {
        elementFile_ = std::move(elementFile);
        elementFileStamp_ = cutList_.Stamp();
        elementFileCount_ = cutList_.Count();
    }
    if (!fault_.Message.empty()) {
        // No cut may start on the program compiled before.
        cutList_.Clear();
        TIsoAnalyser report;
        report.AddError(fault_.Line, 0, fault_.Message);
        folderNotWritable_ = !report.SaveErrors();
    }

    epars_.Clear();
    epars_.LoadTextFile(IsCutRunning() ? "Temp\\FEParam.txt" : "Temp\\Eparam.txt");

    marker_ = TPositionMarker{start.X, start.Y, 0, 0, false};
    if (measured && fault_.Message.empty())
        takeMeasure(measure);
    else
        measureCutList();
    return built;
}

bool TIsoPath::ReversePath() {
    const int count = cutList_.Count();
    if (count == 0)
        return false;
    std::vector<TCutItem> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        cutList_.GetItem(i, items[size_t(i)]);

    // The functions in force at every element, forward.
    std::vector<TFunctionState> states(1);
    std::vector<int32_t> stateAt(items.size(), 0);
    TCutItem startItem;
    bool startSeen = false;
    int64_t x = 0, y = 0, u = 0, v = 0;
    int lastMotion = -1;
    int m03Count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const TCutItem &item = items[i];
        const int group = functionGroup(item);
        if (group >= 0 || item.Kind == ckEpar) {
            TFunctionState next = states.back();
            if (group >= 0) {
                next.Value[size_t(group)] = item.D0;
                next.Source[size_t(group)] = int32_t(i);
            } else if (item.D1 == 0) {
                next.ENumber = item.D0;
                next.ESource = int32_t(i);
                next.Override = false;
                next.OverrideSource = -1;
            } else {
                next.Override = item.D1 == 1;
                next.OverrideValue = next.Override ? item.D2 : 0;
                next.OverrideSource = int32_t(i);
            }
            states.push_back(next);
        } else if (item.Kind == ckStart && !startSeen) {
            startItem = item;
            startSeen = true;
            x = item.D0, y = item.D1, u = item.D2, v = item.D3;
        } else if (isMotion(item)) {
            x += item.D0, y += item.D1, u += item.D2, v += item.D3;
            lastMotion = int(i);
        } else if (item.Kind == ckM && item.D0 == CodeM03) {
            ++m03Count;
        }
        stateAt[i] = int32_t(states.size() - 1);
    }

    const int32_t line = items.back().Line;
    std::vector<TCutItem> out;
    out.reserve(items.size() + 16);
    TCutItem first = element(ckStart, line, startItem.D0, startItem.D1, startItem.D2, startItem.D3);
    out.push_back(first);
    TFunctionState current;
    if (lastMotion >= 0) {
        switchFunctions(items, current, states[size_t(stateAt[size_t(lastMotion)])], line, out);
        const int64_t dx = x - startItem.D0, dy = y - startItem.D1, du = u - startItem.D2,
                      dv = v - startItem.D3;
        for (int64_t d : {dx, dy, du, dv})
            if (d < -MaxElementValue || d > MaxElementValue) {
                fault_ = {line, IsoMessage(imCodeFormatError)};
                return false;
            }
        if (dx != 0 || dy != 0 || du != 0 || dv != 0) {
            // A tilted end needs the guides moved too, or U and V would not come back to where
            // the forward cut started them.
            const uint8_t kind = du != 0 || dv != 0 ? ckLineUV : ckLine;
            out.push_back(element(kind, line, clampToInt32(double(dx)), clampToInt32(double(dy)),
                                  clampToInt32(double(du)), clampToInt32(double(dv))));
        }
    }
    // Elements between two motions keep their place; the functions change right after the motion
    // before them, as the forward cut changes them before its M03 pairs.
    std::vector<TCutItem> pending;
    for (int i = count - 1; i >= 0; --i) {
        TCutItem item = items[size_t(i)];
        if (item.Kind == ckStart || (item.Kind == ckM && item.D0 == CodeM02) || functionGroup(item) >= 0 ||
            item.Kind == ckEpar)
            continue;
        if (!isMotion(item)) {
            pending.push_back(item);
            continue;
        }
        switchFunctions(items, current, states[size_t(stateAt[size_t(i)])], item.Line, out);
        out.insert(out.end(), pending.begin(), pending.end());
        pending.clear();
        item.D0 = -item.D0, item.D1 = -item.D1, item.D2 = -item.D2, item.D3 = -item.D3;
        out.push_back(item);
    }
    out.insert(out.end(), pending.begin(), pending.end());
    out.push_back(element(ckM, line, CodeM02));

    // The increments are those already stretched for an inclined head: they go in as they are.
    cutList_.SetHeadTilt(0, 0, 0);
    cutList_.Clear();
    for (const TCutItem &item : out)
        cutList_.AddItem(item);

    // The cavities come in reverse order: the list keeps naming the same ones.
    if (m03Count % 2 == 0) {
        const int cavities = m03Count / 2 + 1;
        for (int i = 1; i <= int(cavities_.Items.size()); ++i) {
            const int entry = cavities_.Get(i);
            cutList_.SetCavity(i, uint8_t(entry >= 1 && entry <= cavities ? cavities + 1 - entry : entry));
        }
    }
    return true;
}

void TIsoPath::measureCutList() {
    TTaperGeometry g;
    GetTaperGeometry(g);
    TCutMeasure measure(g);
    for (int i = 0; i < cutList_.Count(); ++i)
        measure.Added(cutList_.GetItem(i));
    takeMeasure(measure);
}

void TIsoPath::takeMeasure(const TCutMeasure &measure) {
    if (measure.Any) {
        cutExtents_ = measure.Lower;
        cutList_.UpperExtents =
            TAxisCoor{measure.Upper.MinX, measure.Upper.MinY, measure.Upper.MaxX, measure.Upper.MaxY, 0};
    } else {
        // No motion: the extents shrink to the start point.
        TAxisCoor start;
        codeList_.GetStartPoint(start);
        cutExtents_ = TCodeListExtents{start.X, start.Y, start.X, start.Y};
        cutList_.UpperExtents = TAxisCoor{start.X, start.Y, start.X, start.Y, 0};
    }
    cutList_.CutLength = measure.Length;
}

void TIsoPath::GetStartPoint(TAxisCoor &start) {
    codeList_.GetStartPoint(start);
}

int TIsoPath::CheckWorkArea() {
    TAxisCoor position{};
    if (positionSource_ && !positionSource_(position))
        position = TAxisCoor{};
    TAxisCoor start;
    codeList_.GetStartPoint(start);
    auto machine = [](int32_t v, int32_t s, int32_t p) { return clampToInt32(double(v) - s + p); };
    const int32_t x1 = machine(cutExtents_.MinX, start.X, position.X);
    const int32_t y1 = machine(cutExtents_.MinY, start.Y, position.Y);
    const int32_t x2 = machine(cutExtents_.MaxX, start.X, position.X);
    const int32_t y2 = machine(cutExtents_.MaxY, start.Y, position.Y);
    const int result = CheckSoftLimit(x1, y1, x2, y2);
    if (result != 0)
        return result;
    return CheckWorkAreaWithDriver(x1, y1, x2, y2);
}

void TIsoPath::TransformCaption(std::string &text) const {
    static const char *const names[] = {"Scale ", "Rotate ", "X-Mirror ", "Y-Mirror ", "XY-Mirror "};
    text.clear();
    for (int bit = 0; bit < 5; ++bit)
        if (transformFlags_ & (1u << bit))
            text += names[bit];
}

std::string TIsoPath::TransformCaption() const {
    std::string text;
    TransformCaption(text);
    return text;
}

// ---- View and paint ----

void TIsoPath::FitView(int32_t width, int32_t height) {
    width = std::max<int32_t>(width, 1);
    height = std::max<int32_t>(height, 1);
    boxWidth_ = width;
    boxHeight_ = height;
    TCodeListExtents e = cutExtents_;
    if (e.MinX > e.MaxX || e.MinY > e.MaxY) {
        TAxisCoor start;
        codeList_.GetStartPoint(start);
        e = TCodeListExtents{start.X, start.Y, start.X, start.Y};
    }
    const double dx = double(e.MaxX) - e.MinX, dy = double(e.MaxY) - e.MinY;
    const double rx = dx > 0 ? width / dx : double(width);
    const double ry = dy > 0 ? height / dy : double(height);
    TCodeListView &view = codeList_.View();
    view.Scale = view.FitScale = 0.9 * std::min(rx, ry);
    view.CentreX = view.FitCentreX = clampToInt32((double(e.MinX) + e.MaxX) / 2);
    view.CentreY = view.FitCentreY = clampToInt32((double(e.MinY) + e.MaxY) / 2);
    view.ScreenCentreX = width / 2;
    view.ScreenCentreY = height / 2;
    changeView();
}

namespace {
// The nearest pixel, halves to even as Round gives them, within a billion pixels either way (0 for
// no number). Without a call: a large program's paint takes one for each of its million steps.
int32_t screenPixel(double v) {
    if (!(v >= -1e9))
        return std::isnan(v) ? 0 : -1'000'000'000;
    if (v > 1e9)
        return 1'000'000'000;
    // Up there the spacing of doubles is 1: the sum is rounded to a whole number as nearbyint does.
    constexpr double Shift = 6755399441055744.0; // 1.5 * 2^52
    return int32_t((v + Shift) - Shift);
}
} // namespace

TPixel TIsoPath::ToScreen(double x, double y) const {
    const TCodeListView &view = codeList_.View();
    return {screenPixel((x - view.CentreX) * view.Scale) + view.ScreenCentreX,
            view.ScreenCentreY - screenPixel((y - view.CentreY) * view.Scale)};
}

void TIsoPath::fromScreen(TPixel p, double &x, double &y) const {
    const TCodeListView &view = codeList_.View();
    const double scale = view.Scale > 0 ? view.Scale : 1.0;
    x = view.CentreX + (p.X - view.ScreenCentreX) / scale;
    y = view.CentreY - (p.Y - view.ScreenCentreY) / scale;
}

void TIsoPath::ZoomIn() {
    TCodeListView &view = codeList_.View();
    if (view.Scale <= 100 * view.FitScale)
        view.Scale *= 1.4;
    changeView();
}

void TIsoPath::ZoomOut() {
    codeList_.View().Scale /= 1.4;
    changeView();
}

void TIsoPath::ZoomInAt(TPixel point) {
    double x, y;
    fromScreen(point, x, y);
    codeList_.View().CentreX = clampToInt32(x);
    codeList_.View().CentreY = clampToInt32(y);
    ZoomIn();
}

void TIsoPath::ZoomOutAt(TPixel point) {
    double x, y;
    fromScreen(point, x, y);
    codeList_.View().CentreX = clampToInt32(x);
    codeList_.View().CentreY = clampToInt32(y);
    ZoomOut();
}

void TIsoPath::ZoomReset() {
    TCodeListView &view = codeList_.View();
    view.Scale = view.FitScale;
    view.CentreX = view.FitCentreX;
    view.CentreY = view.FitCentreY;
    changeView();
}

void TIsoPath::ZoomWindow(TPixel corner1, TPixel corner2) {
    const double w = std::fabs(double(corner2.X) - corner1.X), h = std::fabs(double(corner2.Y) - corner1.Y);
    if (w < 50 || h < 50)
        return;
    TCodeListView &view = codeList_.View();
    const double boxW = boxWidth_ > 0 ? boxWidth_ : 2.0 * view.ScreenCentreX;
    const double boxH = boxHeight_ > 0 ? boxHeight_ : 2.0 * view.ScreenCentreY;
    const double scale = view.Scale * 0.9 * std::min(boxW / w, boxH / h);
    if (!(scale <= 100 * view.FitScale))
        return;
    double x1, y1, x2, y2;
    fromScreen(corner1, x1, y1);
    fromScreen(corner2, x2, y2);
    view.CentreX = clampToInt32((x1 + x2) / 2);
    view.CentreY = clampToInt32((y1 + y2) / 2);
    view.Scale = scale;
    changeView();
}

void TIsoPath::Paint(TPathPainter &painter, int32_t width, int32_t height) {
    if (IsEmpty())
        return;
    if (!pictureOutOfDate_ && pictureCache_ && painter.DrawPicture(picture_))
        return;
    painter.FillRect(0, 0, width, height, clBlack);
    paintCodeList(painter);
    paintCutList(painter);
    pictureOutOfDate_ = !(pictureCache_ && painter.StorePicture(width, height, picture_));
}

void TIsoPath::paintCodeList(TPathPainter &painter) const {
    const uint32_t color = TCodeList::DefaultPenColor;
    const double scale = codeList_.View().Scale;
    double lx = 0, ly = 0, ux = 0, uy = 0;
    // A shape from (fx, fy) to (tx, ty): a line, or an arc about (cx, cy) that is drawn as a line
    // when `asLine` says so.
    auto shape = [&](uint16_t kind, double fx, double fy, double tx, double ty, double cx, double cy,
                     bool upper) {
        const TPixel from = ToScreen(fx, fy), to = ToScreen(tx, ty);
        if (kind != 2 && kind != 3) {
            painter.Line(from, to);
            return;
        }
        const bool samePoint = std::fabs(tx - fx) < Eps && std::fabs(ty - fy) < Eps;
        const double radius = std::hypot(fx - cx, fy - cy) * scale;
        const double chord = std::hypot(double(to.X) - from.X, double(to.Y) - from.Y);
        if ((from == to && !samePoint) || (upper && !samePoint && radius >= 10 * chord)) {
            painter.Line(from, to);
            return;
        }
        const TPixel centre = ToScreen(cx, cy);
        const int32_t r = clampToInt32(double(Round(std::min(radius, 1e9))));
        if (kind == 3)
            painter.Arc(centre, r, from, to);
        else
            painter.Arc(centre, r, to, from);
    };
    for (int i = 0; i < codeList_.Count(); ++i) {
        const TCodeItem b = codeList_.GetItem(i);
        if (b.Kind == CodeStart) {
            lx = ux = b.X, ly = uy = b.Y;
            painter.SetPen(color);
            painter.Square(ToScreen(b.X, b.Y), 2);
            continue;
        }
        if (!IsMotionKind(b.Kind))
            continue;
        painter.SetPen(b.Kind == 0 ? clWhite : color);
        shape(b.Kind, lx, ly, b.X, b.Y, b.I, b.J, false);
        if (HasUpperShapeKind(b.UpperKind)) {
            painter.SetPen(clGreen);
            shape(b.UpperKind, ux, uy, b.U, b.V, b.UI, b.UJ, true);
        }
        lx = b.X, ly = b.Y, ux = b.U, uy = b.V;
    }
}

void TIsoPath::paintCutList(TPathPainter &painter) const {
    TTaperGeometry g;
    GetTaperGeometry(g);
    TCutWalker walker(g);
    // Each step starts where the last one ended: its points and pixels are carried over.
    TPlanePoints p = walker.Points();
    TPixel lower = ToScreen(p.LowerX, p.LowerY), upper = ToScreen(p.UpperX, p.UpperY);
    const TCutItem *items = cutList_.Items();
    for (int i = 0, count = cutList_.Count(); i < count; ++i) {
        const TCutItem &item = items[i];
        const TPixel from = lower, upperFrom = upper;
        const bool moved = walker.Step(item);
        const TPlanePoints next = walker.Points();
        if (!(next.LowerX == p.LowerX && next.LowerY == p.LowerY && next.UpperX == p.UpperX &&
              next.UpperY == p.UpperY)) {
            p = next;
            lower = ToScreen(p.LowerX, p.LowerY);
            // Upright wire (the usual case): the upper point is the lower one.
            upper = p.UpperX == p.LowerX && p.UpperY == p.LowerY ? lower : ToScreen(p.UpperX, p.UpperY);
        }
        if (moved) {
            const TPenStyle style = walker.Jump ? TPenStyle::Dashed : TPenStyle::Solid;
            const TPixel to = lower, upperTo = upper;
            painter.SetPen(clGreen, style);
            painter.Line(from, to);
            if (!(upperFrom == from && upperTo == to)) {
                painter.SetPen(clRed, style);
                painter.Line(upperFrom, upperTo);
            }
        } else if (item.Kind == ckM && (item.D0 == 200 || item.D0 == 201 || item.D0 == CodeM03)) {
            painter.SetPen(clYellow);
            painter.Square(lower, 4);
        } else if (item.Kind == ckDwell) {
            painter.SetPen(clWhite);
            painter.Square(lower, 4);
        }
    }
}

// ---- Simulated run ----

void TIsoPath::ResetSimulation() {
    cutList_.Cursor = 0;
    cutList_.PairToggle = false;
    cutList_.CavityNumber = 1;
    cutList_.CavitySkip = false;
    TAxisCoor start;
    codeList_.GetStartPoint(start);
    simPosition_ = start;
    workCoord_ = TAxisCoor{0, 0, 0, 0, 54};
}

int TIsoPath::SimulateStep(TAxisCoor &position, TEparRecord &epar, int speedMode, bool forward, int &line) {
    const int count = cutList_.Count();
    int index = forward ? cutList_.Cursor : cutList_.Cursor - 1;
    if (index < 0 || index >= count) {
        ResetSimulation();
        return 99;
    }
    const int direction = forward ? 1 : -1;
    TCutItem item;
    int motions = 0;
    while (true) {
        cutList_.GetItem(index, item);
        cutList_.Cursor = forward ? index + 1 : index;
        const int nextIndex = index + direction;
        const bool hasNext = nextIndex >= 0 && nextIndex < count;
        const TCutItem next = cutList_.GetItem(nextIndex);
        const bool skip = cutList_.CavitySkip;
        bool stop = false;
        switch (item.Kind) {
        case ckStart:
            simPosition_ = TAxisCoor{item.D0, item.D1, item.D2, item.D3, 0};
            cutList_.CavityNumber = 1;
            cutList_.CavitySkip = cutList_.IsCavitySkipped(1);
            stop = true;
            break;
        case ckM:
            if (item.D0 == CodeM03) {
                cutList_.PairToggle = !cutList_.PairToggle;
                if (!cutList_.PairToggle)
                    cutList_.CavitySkip = cutList_.IsCavitySkipped(++cutList_.CavityNumber);
            }
            stop = !skip;
            break;
        case ckT:
        case ckOffset:
        case ckTaper:
        case ckWorkStart:
            stop = !skip;
            break;
        case ckEpar:
            stop = !skip && item.D1 == 0;
            break;
        case ckLine:
        case ckLineUV: {
            simPosition_.X += direction * item.D0;
            simPosition_.Y += direction * item.D1;
            simPosition_.U += direction * item.D2;
            simPosition_.V += direction * item.D3;
            if (skip)
                break;
            ++motions;
            const bool lineEnds = !hasNext || next.Line != item.Line;
            if (speedMode == 3)
                stop = lineEnds;
            else if (speedMode == 1 || speedMode == 2)
                stop = lineEnds || motions >= (speedMode == 1 ? 10 : 20);
            else
                stop = true;
            break;
        }
        default:
            break;
        }
        if (stop || !hasNext || next.Kind != item.Kind)
            break;
        index = nextIndex;
    }

    line = item.Line;
    switch (item.Kind) {
    case ckEpar:
        position.X = item.D0;
        if (!epars_.FindNumber(item.D0, epar)) {
            if (paramsLookup_)
                paramsLookup_(item.D0, epar);
            else
                InitEparRecord(epar);
        }
        break;
    case ckT:
    case ckOffset:
    case ckTaper:
        position.X = item.D0;
        position.Y = item.D1;
        break;
    case ckWorkStart:
        workCoord_ = TAxisCoor{item.D0, item.D1, item.D2, item.D3, item.Ratio};
        break;
    default:
        position = simPosition_;
        break;
    }
    return item.Kind;
}

// ---- Position marker ----

void TIsoPath::MovePositionMarker(TPathPainter &painter, const TAxisCoor &position) {
    TTaperGeometry g;
    GetTaperGeometry(g);
    const TPlanePoints p = planePoints(position.X, position.Y, position.U, position.V, g);
    painter.SelectOverlay(true);
    if (!marker_.Hidden)
        painter.ClearOverlay();
    marker_ = TPositionMarker{
        clampToInt32(std::floor(p.LowerX + 0.5)), clampToInt32(std::floor(p.LowerY + 0.5)),
        clampToInt32(std::floor(p.UpperX + 0.5)), clampToInt32(std::floor(p.UpperY + 0.5)), false};
    drawMarker(painter);
    painter.SelectOverlay(false);
}

void TIsoPath::DrawPositionMarker(TPathPainter &painter) {
    if (marker_.Hidden)
        return;
    painter.SelectOverlay(true);
    painter.ClearOverlay();
    drawMarker(painter);
    painter.SelectOverlay(false);
}

void TIsoPath::drawMarker(TPathPainter &painter) const {
    auto cross = [&](TPixel c) {
        painter.Square(c, 15);
        painter.Line({c.X - 10, c.Y - 10}, {c.X - 1, c.Y - 1});
        painter.Line({c.X + 1, c.Y + 1}, {c.X + 10, c.Y + 10});
        painter.Line({c.X - 10, c.Y + 10}, {c.X - 1, c.Y + 1});
        painter.Line({c.X + 1, c.Y - 1}, {c.X + 10, c.Y - 10});
    };
    const TPixel lower = ToScreen(marker_.LowerX, marker_.LowerY);
    const TPixel upper = ToScreen(marker_.UpperX, marker_.UpperY);
    painter.SetPen(clRed);
    cross(lower);
    if (!(upper == lower)) {
        painter.SetPen(clWhite);
        cross(upper);
    }
}
