// A program folder of its own for a benchmark: made in the temporary folder, set as the program
// folder, removed afterwards; holds one program written whole.
#pragma once

#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class TBenchFolder {
public:
    TBenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmtbenchXXXXXX").string();
        if (char *made = mkdtemp(pattern.data()))
            path_ = made;
        SetAppPath(path_);
    }
    ~TBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TBenchFolder(const TBenchFolder &) = delete;
    TBenchFolder &operator=(const TBenchFolder &) = delete;

    void WriteProgram(const std::string &text) {
        file_ = path_ + "/bench.iso";
        WriteFileAtomic(file_, text);
    }
    const std::string &File() const { return file_; }

private:
    std::string path_;
    std::string file_;
};
