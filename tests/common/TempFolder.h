// A temporary program folder for a test: made empty, set as the program folder, removed after.
#pragma once

#include "platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmtXXXXXX").string();
        if (char *made = mkdtemp(pattern.data()))
            path_ = made;
        previous_ = GetAppPath();
        SetAppPath(path_);
    }
    ~TTempFolder() {
        SetAppPath(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;

    // The folder with a trailing '/'.
    std::string Path() const { return path_ + "/"; }
    std::string File(const std::string &relative) const { return Path() + relative; }

    // Writes bytes to a file below the folder, making its folders.
    void Write(const std::string &relative, const std::string &bytes) const {
        std::filesystem::path p = File(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string &relative) const {
        std::ifstream in(File(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string &relative) const { return std::filesystem::exists(File(relative)); }

private:
    std::string path_;
    std::string previous_;
};

// Names of the entries directly in a folder, sorted.
inline std::vector<std::string> EntryNames(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
