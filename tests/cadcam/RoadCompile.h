// The cutting side's check and compiler for the drawing tests, behind a header of its own: the
// cutting and drawing-controller headers cannot share one source file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

// Inch mode and the other run options of a fresh start while the object lives.
class TInchRun {
public:
    TInchRun();
    ~TInchRun();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// Checks and compiles the program; Lines gets the compiled line motions (start and end, in
// micrometres). False when the check or the compiler refused it.
bool CompileLines(const std::string &File, std::vector<std::array<double, 4>> &Lines);
