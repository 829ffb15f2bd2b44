// Shared pieces of the compiler tests: code-block builders, listings for failure messages, and a
// guard that gives a test the run options of a fresh start and puts the previous ones back.
#pragma once

#include "cutting/CodeList.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"

#include <string>
#include <vector>

// The upper end copies the lower one, so the block describes an upright wire. A test that needs a
// tilted wire overwrites U and V afterwards. For an M code the number goes in the last argument,
// as in block(CodeM, 0, 0, CodeM02).
inline TCodeItem block(uint16_t kind, double x = 0, double y = 0, uint16_t upperKind = CodeEmpty) {
    TCodeItem b;
    b.Kind = kind;
    b.UpperKind = upperKind;
    b.X = b.U = x;
    b.Y = b.V = y;
    return b;
}

// The centre is given in absolute coordinates, not as an offset from the start. An end equal to
// the current point makes a full circle.
inline TCodeItem arc(uint16_t kind, double x, double y, double i, double j) {
    TCodeItem b = block(kind, x, y);
    b.I = b.UI = i;
    b.J = b.UJ = j;
    return b;
}

inline std::vector<TCodeItem> itemsOf(const TCodeList &list) {
    std::vector<TCodeItem> all;
    for (int i = 0; i < list.Count(); ++i)
        all.push_back(list.GetItem(i));
    return all;
}

// One line per block: kind/upper kind and the lower and upper ends and centres.
inline std::string describe(const TCodeList &list) {
    std::string s;
    for (const TCodeItem &b : itemsOf(list))
        s += "\n" + std::to_string(b.Kind) + "/" + std::to_string(b.UpperKind) + " X" + std::to_string(b.X) +
             " Y" + std::to_string(b.Y) + " I" + std::to_string(b.I) + " J" + std::to_string(b.J) + " U" +
             std::to_string(b.U) + " V" + std::to_string(b.V) + " UI" + std::to_string(b.UI) + " UJ" +
             std::to_string(b.UJ) + " @" + std::to_string(b.Line);
    return s;
}

// Options that the constructor reads first get their old values back at the end of the scope. The
// rest, such as path scale, mirror mode and arc ignore, have no saved copy and end at the same
// fixed values they were given at the start.
class TCompileOptionsGuard {
public:
    TCompileOptionsGuard()
        : inchMode_(GetInchMode()), offRotate_(GetOffRotateAngle()), softLimit_(GetSoftLimitOn()),
          travelFor_(globaldata::TravelFor), travelBack_(globaldata::TravelBack) {
        // The clear and taper parameters come back through reference arguments, so they are read
        // here and not in the initialiser list. This must stay above SetClearPar, or the guard
        // would save its own 135 and 100.
        GetClearPar(clearAngle_, clearLen_);
        GetTaperPar(taperPar_);
        SetInchMode(true);
        SetCutRunning(false);
        SetCutForward(true);
        SetPathScale(1.0);
        SetPathAngle(0);
        SetMirrorMode(9);
        SetOffRotateAngle(0);
        SetClearPar(135, 100);
        SetCutInCorner(false);
        SetArcIgnore(false);
        SetOneKeyClear(false);
    }
    ~TCompileOptionsGuard() {
        SetInchMode(inchMode_);
        SetCutRunning(false);
        SetCutForward(true);
        SetPathScale(1.0);
        SetPathAngle(0);
        SetMirrorMode(9);
        SetOffRotateAngle(offRotate_);
        SetClearPar(clearAngle_, clearLen_);
        SetCutInCorner(false);
        SetArcIgnore(false);
        SetOneKeyClear(false);
        SetTaperPar(taperPar_);
        // The taper parameters, soft limit and travels are saved but not reset by the constructor,
        // so a test starts with whatever was set before and may change them freely.
        SetSoftLimitOn(softLimit_);
        globaldata::TravelFor = travelFor_;
        globaldata::TravelBack = travelBack_;
    }
    // A copy would write the saved options back a second time, possibly in the middle of another
    // test.
    TCompileOptionsGuard(const TCompileOptionsGuard &) = delete;
    TCompileOptionsGuard &operator=(const TCompileOptionsGuard &) = delete;

private:
    bool inchMode_;
    double offRotate_;
    bool softLimit_;
    TAxisCoor travelFor_, travelBack_;
    int clearAngle_ = 0, clearLen_ = 0;
    TTaperPar taperPar_;
};
