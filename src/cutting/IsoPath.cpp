#include "cutting/IsoPath.h"

#include "cutting/IsoTrace.h"
#include "cutting/TaperPass.h"

#include "machine/Global.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

constexpr double Eps = 0.0001;

bool isZero(double v) {
    return std::fabs(v) < Eps;
}

uint16_t lineOf(int32_t line) {
    return uint16_t(std::clamp<int32_t>(line, 0, 65535));
}

// Groups the tokens into line occurrences. The check inlines a subprogram body once per
// repetition, so one source line can follow itself; each repetition is a line of its own. A run of
// tokens of one source line is split at its shortest period: every pass over a line gives the same
// tokens, and a line whose own tokens repeat holds no motion words twice (the check refuses that).
std::vector<int> lineOccurrences(const TCodeBlockList &tokens) {
    const int n = tokens.Count();
    std::vector<int> occurrence(size_t(n), 0);
    std::vector<int> prefix;
    int id = 0;
    for (int start = 0; start < n;) {
        const int32_t line = tokens.GetBlock(start).Line;
        int end = start + 1;
        while (end < n && tokens.GetBlock(end).Line == line)
            ++end;
        const int length = end - start;
        // Prefix function of the run: its shortest period is length - prefix[length - 1].
        prefix.assign(size_t(length), 0);
        for (int i = 1; i < length; ++i) {
            int k = prefix[size_t(i - 1)];
            while (k > 0 && !(tokens.GetBlock(start + i) == tokens.GetBlock(start + k)))
                k = prefix[size_t(k - 1)];
            if (tokens.GetBlock(start + i) == tokens.GetBlock(start + k))
                ++k;
            prefix[size_t(i)] = k;
        }
        int period = length - prefix[size_t(length - 1)];
        if (length % period != 0)
            period = length;
        for (int i = 0; i < length; ++i)
            occurrence[size_t(start + i)] = id + i / period;
        id += length / period;
        start = end;
    }
    return occurrence;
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
    TLoadPass(const TCodeBlockList &tokens, TCodeList &list, bool applyOffRotate)
        : tokens_(tokens), list_(list) {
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

    void Run();

    bool HasUpperShape = false;
    bool HasTaper = false;
    uint8_t Flags() const { return flags_; }

private:
    TCodeBlock token(int k) const { return tokens_.GetBlock(k); }
    // The token after k when it belongs to the same line and has the letter.
    bool nextIs(int k, char letter) const {
        return k + 1 < int(occurrence_.size()) && occurrence_[size_t(k + 1)] == occurrence_[size_t(k)] &&
               token(k + 1).Letter == letter;
    }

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

    void gWord(int &k);
    void coordinateWord(const TCodeBlock &t);
    void complete();
    void completeStart();
    void completeMotion(uint16_t kind);
    void transform(TPosition &inc, bool upper, uint16_t &kind, uint16_t &upperKind) const;
    static void advance(TPosition &pos, const TPosition &inc, bool upper);

    const TCodeBlockList &tokens_;
    TCodeList &list_;
    std::vector<int> occurrence_;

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

void TLoadPass::Run() {
    occurrence_ = lineOccurrences(tokens_);
    const int n = tokens_.Count();
    int current = -1;
    for (int k = 0; k < n; ++k) {
        const TCodeBlock t = token(k);
        if (occurrence_[size_t(k)] != current) {
            complete();
            current = occurrence_[size_t(k)];
            pending_.Line = t.Line;
        }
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
    complete();
    const TCodeBlock last = tokens_.Last();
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
        if (nextIs(k, 'X') && k + 2 < tokens_.Count() &&
            occurrence_[size_t(k + 2)] == occurrence_[size_t(k)] && token(k + 2).Letter == 'Y') {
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
            if (nextIs(k, 'A'))
                taperAngle_ = token(++k).Value;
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
        startSeen_ = true;
        plain_ = TPosition{x, y, x, y, x, y, x, y};
        transformed_ = plain_;
    } else {
        // A further work coordinate system: its start point is where the path stands now. The
        // translation works in the untransformed frame in which the words are read, so rotation
        // and mirror carry on seamlessly across the switch.
        item.Kind = CodeWorkStart;
        item.U = transformed_.X;
        item.V = transformed_.Y;
        translateX_ = plain_.X - x;
        translateY_ = plain_.Y - y;
    }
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
    const bool upperArc = upper && (p.UpperKind == 2 || p.UpperKind == 3);
    const bool lowerStill = isZero(inc.X) && isZero(inc.Y);
    const bool upperStill = !upper || (isZero(inc.U) && isZero(inc.V));
    if (lowerStill && upperStill && !lowerArc && !upperArc)
        return;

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

bool TIsoPath::LoadIso(std::string_view fileName) {
    hasUpperShape_ = false;
    hasTaper_ = false;
    TIsoAnalyser analyser(libraryLookup_);
    if (!analyser.Analyse(fileName))
        return false;

    codeList_.Clear();
    transformFlags_ = 0;
    cavities_.Mode = analyser.CavityMode();
    for (int i = 1; i <= int(cavities_.Items.size()); ++i)
        cavities_.Items[size_t(i - 1)] = analyser.GetCavity(i);

    TLoadPass pass(analyser.GetBlocks(), codeList_, applyOffRotate_);
    pass.Run();
    hasUpperShape_ = pass.HasUpperShape;
    hasTaper_ = pass.HasTaper;
    transformFlags_ = pass.Flags();
    return true;
}

bool TIsoPath::OffsetPass(TCodeList &output) {
    TOffsetTrace trace(codeList_, output, hasUpperShape_, hasTaper_);
    trace.Run();
    return hasTaper_;
}

// ---- Taper pass, cut list and element file ----

bool TIsoPath::TaperPass(TCodeList &input, TCodeList &output) {
    TTaperGeometry geometry;
    GetTaperGeometry(geometry);
    return ::TaperPass(input, output, geometry.G2, GetArcIgnore());
}

bool TIsoPath::BuildCutList(const TCodeList &codes) {
    cutList_.ClearCavities();
    cutList_.SetCavityMode(cavities_.Mode);
    for (int i = 1; i <= int(cavities_.Items.size()); ++i)
        cutList_.SetCavity(i, cavities_.Get(i));
    return ::BuildCutList(codes, cutList_, TCutBuildSettings::FromGlobal(positionSource_));
}

bool TIsoPath::WriteElementFile(std::string_view folder) {
    std::string name(folder);
    name += "Temp\\inter.txt";
    if (cutList_.Count() > 0 && cutList_.SaveToFile(name))
        return true;
    std::error_code ec;
    std::filesystem::remove(ResolvePath(name), ec);
    return false;
}
