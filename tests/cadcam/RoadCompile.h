// The cutting side's check and compiler for the drawing tests, behind a header of its own: the
// cutting and drawing-controller headers cannot share one source file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

// Inch mode (or, with false, millimetres) and the other run options of a fresh start while the
// object lives.
class TInchRun {
public:
    explicit TInchRun(bool Inch = true);
    ~TInchRun();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// One compiled line motion, in micrometres of the program from its start point as written, with
// the wire offset code in force (40, 41 or 42).
struct TRoadMotion {
    double Sx, Sy, Ex, Ey;
    int Offset;
};

// Checks and compiles the program; Motions gets the compiled line motions. False when the check or
// the compiler refused it.
bool CompileMotions(const std::string &File, std::vector<TRoadMotion> &Motions);

// The same, start and end of each motion only.
bool CompileLines(const std::string &File, std::vector<std::array<double, 4>> &Lines);
