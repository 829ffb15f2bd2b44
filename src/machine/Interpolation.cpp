/*
 * Turns a move of five axis increments into a sequence of one-byte step codes, spreading the
 * shorter axes evenly over the steps of the longest. SetMove loads the move, then NextStep is
 * called until it answers 0. Linear steps keep the U/V position up to date; in taper mode each
 * change of that position first yields a correction code from the guide geometry, before the next
 * linear step. Position and taper state carry over from move to move until Reset.
 */
#include "machine/Interpolation.h"

#include "platform/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A code is a base-3 number with one digit per axis: 0 rests, 1 steps minus, 2 steps plus. X plus
// with V minus gives 162 + 3 = 165; the largest code, 242, still fits the byte.
constexpr std::array<uint8_t, TInterpolation::AxisCount> StepWeights{81, 27, 9, 3, 1};
constexpr double Pi = 3.14159265358979323846;
constexpr double Theta = 30.0 * Pi / 180.0; // angle of the guide's contact
constexpr double CorrectionLimit = 32767.0; // micrometres the applied correction can hold

struct TPassResult {
    double R1 = 0, R3 = 0;
};

// One pass of the guide geometry for the tilt (P, Q); false when it has no finite answer.
bool guidePass(double C, double H, double P, double Q, TPassResult &result) {
    const double tanTheta = std::tan(Theta);
    // The geometry works on the size of P alone; its side returns at R3 through the sign of alpha.
    const double absP = std::fabs(P);
    const double alpha = std::atan(P / H);
    double beta = 0, gamma = 0;
    // gamma and beta depend on each other, so they are refined in five rounds. The first round
    // estimates gamma without beta, which is still 0 and would make the division fail.
    for (int k = 0; k < 5; ++k) {
        if (k == 0)
            gamma = std::atan((absP / tanTheta + Q) / H);
        else
            gamma = std::atan(((absP + C * tanTheta) / std::tan(beta) - (C - Q)) / H);
        beta = std::atan(std::cos(gamma) * tanTheta);
    }
    const double A = std::tan(gamma) * H * std::cos(beta);
    const double D = (absP + C * tanTheta) / std::sin(beta) - A;
    if (D == 0 || !std::isfinite(D))
        return false;
    const double sinBetaTanGamma = std::sin(beta) * std::tan(gamma);
    const double E = H * std::sqrt(sinBetaTanGamma * sinBetaTanGamma + 1);
    const double L = C / std::cos(Theta);
    const double delta = std::atan(E / D);
    const double arg = L / std::sqrt(E * E + D * D);
    if (!std::isfinite(arg) || arg > 1 || arg < -1)
        return false;
    // For an upright wire D equals L and the angle sum is 90 degrees, so F equals D and both
    // results come out as 0.
    const double F = D - E / std::tan(delta + std::asin(arg));
    const double R1 = L * std::cos(Theta) - F * std::cos(beta);
    const double R2 = -(L * std::sin(Theta) - F * std::sin(beta));
    // R2 with the sign of alpha; 0 for an upright wire.
    const double R3 = alpha > 0 ? R2 : (alpha < 0 ? -R2 : 0.0);
    if (!std::isfinite(R1) || !std::isfinite(R3))
        return false;
    result = {R1, R3};
    return true;
}

bool toMicrons(double mm, int32_t &um) {
    const double value = 1000.0 * mm;
    // Tested before the conversion, since casting a number outside the integer range is undefined.
    if (!std::isfinite(value) || std::fabs(value) > CorrectionLimit)
        return false;
    um = int32_t(Round(value));
    return true;
}

int32_t clampTo32(int64_t value) {
    // The lower end is -2147483647, one short of the type's minimum, so that std::abs of the
    // result cannot overflow.
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    return int32_t(value > limit ? limit : (value < -limit ? -limit : value));
}

} // namespace

TInterpolation::TInterpolation() {
    Reset();
}

void TInterpolation::Reset() {
    Delta_.fill(0);
    Accum_.fill(0);
    Sign_.fill(0);
    Weight_ = StepWeights;
    LongAxis_ = 0;
    TotalSteps_ = 0;
    StepsDone_ = 0;
    UPos_ = VPos_ = 0;
    LastU_ = LastV_ = 0;
    TaperAccum_.fill(0);
    TaperMode = false;
    TaperHeight = 0.0;
    TaperConst = 14.0;
    LastWasTaper_ = false;
}

void TInterpolation::SetMove(const TAxisCoor &increments, int32_t factor) {
    const int32_t fields[AxisCount] = {increments.X, increments.Y, increments.U, increments.V, increments.Z};
    LongAxis_ = 0;
    TotalSteps_ = 0;
    StepsDone_ = 0;
    for (int axis = 0; axis < AxisCount; ++axis) {
        Delta_[axis] = clampTo32(int64_t(fields[axis]) * factor);
        const int32_t size = std::abs(Delta_[axis]);
        // Starting full makes the longest axis due at once. X 3, Y 1 starts at 3 and 1 and gives
        // X, X, then X with Y: three codes, four steps.
        Accum_[axis] = size;
        TotalSteps_ += size;
        if (size > LongAxis_)
            LongAxis_ = size;
        Sign_[axis] = Delta_[axis] > 0 ? 1 : (Delta_[axis] < 0 ? -1 : 0);
    }
}

uint8_t TInterpolation::NextStep() {
    LastWasTaper_ = false;
    if (TaperMode) {
        // A correction caused by the last linear step is still sent here before the move answers
        // 0.
        if (const uint8_t code = TaperStep()) {
            LastWasTaper_ = true;
            return code;
        }
    }
    return LinearStep();
}

uint8_t TInterpolation::LinearStep() {
    if (StepsDone_ >= TotalSteps_ || LongAxis_ <= 0) {
        StepsDone_ = 0;
        TotalSteps_ = 0;
        return 0;
    }
    auto anyDue = [this] {
        for (int64_t accum : Accum_)
            if (accum >= LongAxis_)
                return true;
        return false;
    };
    // The longest axis adds LongAxis each round, so this ends after one round at most.
    while (!anyDue())
        for (int axis = 0; axis < AxisCount; ++axis)
            Accum_[axis] += std::abs(Delta_[axis]);
    uint8_t code = 0;
    for (int axis = 0; axis < AxisCount; ++axis) {
        if (Accum_[axis] < LongAxis_)
            continue;
        code += Sign_[axis] > 0 ? 2 * Weight_[axis] : Weight_[axis];
        ++StepsDone_;
        Accum_[axis] -= LongAxis_;
        // Only linear steps count here; correction steps on U and V must not feed back into the
        // geometry that produced them.
        if (axis == AxisU)
            UPos_ += Sign_[axis];
        else if (axis == AxisV)
            VPos_ += Sign_[axis];
    }
    return code;
}

uint8_t TInterpolation::TaperStep() {
    if ((UPos_ == 0 && VPos_ == 0) || (UPos_ == LastU_ && VPos_ == LastV_))
        return 0;
    // Noted before the calculation, so a position without an answer is not calculated again on
    // each call.
    LastU_ = UPos_;
    LastV_ = VPos_;
    TTaperCorrection o;
    // Heights and positions go from micrometres to millimetres, while TaperConst already is in
    // millimetres. V enters negated, and the Y and V targets are negated in turn.
    if (!CalcTaperGeometry(TaperConst, TaperHeight / 1000.0, double(UPos_) / 1000.0, -double(VPos_) / 1000.0,
                           o))
        return 0; // no sound geometry here: the correction waits for the next position
    const int32_t targets[4] = {o.O1, -o.O0, o.O3, -o.O2};
    static constexpr uint8_t plus[4] = {162, 54, 18, 6};
    static constexpr uint8_t minus[4] = {81, 27, 9, 3};
    uint8_t code = 0;
    for (int axis = 0; axis < 4; ++axis) {
        const int32_t d = targets[axis] - TaperAccum_[axis];
        // CorrectionLimit keeps targets within 32767 either way, so the narrowing loses nothing.
        TaperAccum_[axis] = int16_t(targets[axis]);
        if (d > 0)
            code += plus[axis];
        else if (d < 0)
            code += minus[axis];
    }
    return code;
}

void TInterpolation::SetUVPosition(const TAxisCoor &position) {
    UPos_ = position.U;
    VPos_ = position.V;
    // With the last position at zero, any tilted position counts as new and is calculated at the
    // next taper step.
    LastU_ = 0;
    LastV_ = 0;
}

void TInterpolation::AddUV(int32_t dU, int32_t dV) {
    UPos_ += dU;
    VPos_ += dV;
}

bool TInterpolation::CalcTaperGeometry(double C, double H, double p, double q, TTaperCorrection &out) {
    if (!std::isfinite(C) || !std::isfinite(H) || !std::isfinite(p) || !std::isfinite(q) || H == 0)
        return false;
    TPassResult first, second;
    // The tilt and its mirror image are both solved: X and Y take the mirrored pass, U and V the
    // difference between the two. `out` is written only when all four values fit.
    if (!guidePass(C, H, p, q, first) || !guidePass(C, H, -p, -q, second))
        return false;
    TTaperCorrection result;
    if (!toMicrons(second.R1, result.O0) || !toMicrons(second.R3, result.O1) ||
        !toMicrons(first.R1 - second.R1, result.O2) || !toMicrons(first.R3 - second.R3, result.O3))
        return false;
    out = result;
    return true;
}
