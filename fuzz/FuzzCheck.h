// Shared pieces of the fuzz targets: the invariant check and a program folder of their own.
// A target is one LLVMFuzzerTestOneInput; the same source is linked with libFuzzer (clang) or with
// ReplayMain.cpp, which runs the stored corpus as a test.
#pragma once

#include "platform/Paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// An invariant of the reader that did not hold: report it and end as a crash, so that libFuzzer
// keeps the input and the replay test fails.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// A temporary program folder, set as the program folder for the whole run and removed at exit.
class TFuzzFolder {
public:
    TFuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmtfuzzXXXXXX").string();
        if (char *made = mkdtemp(pattern.data()))
            path_ = std::string(made) + "/";
        SetAppPath(path_);
    }
    ~TFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TFuzzFolder(const TFuzzFolder &) = delete;
    TFuzzFolder &operator=(const TFuzzFolder &) = delete;

    // The folder with a trailing '/'.
    const std::string &Path() const { return path_; }
    std::string File(const std::string &relative) const { return path_ + relative; }
    // Writes bytes below the folder, making its folders.
    void Write(const std::string &relative, std::string_view bytes) const {
        const std::filesystem::path p = File(relative);
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        FUZZ_CHECK(WriteFileAtomic(p.string(), bytes));
    }
    void Remove(const std::string &relative) const {
        std::error_code ec;
        std::filesystem::remove(File(relative), ec);
    }
    // Removes the copies a save kept of the damaged file ("<name>.damaged", "<name>.damaged.<n>"): a
    // save refuses once a hundred are kept, so in a folder that lasts the run each input starts
    // without the copies of the ones before.
    void RemoveDamagedCopies(const std::string &relative) const {
        const std::filesystem::path file = File(relative);
        const std::string prefix = file.filename().string() + ".damaged";
        std::vector<std::filesystem::path> copies;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().filename().string().rfind(prefix, 0) == 0)
                copies.push_back(it->path());
        for (const auto &copy : copies)
            std::filesystem::remove(copy, ec);
    }

private:
    std::string path_;
};

// Splits fuzz input into parts at a separator line "\n--\n" (the rest after the last part is empty).
inline std::string_view NextFuzzPart(std::string_view &rest) {
    const size_t at = rest.find("\n--\n");
    std::string_view part = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 4);
    return part;
}
