// The FOLDER argument of the tools: the program folder, taken as a path from the current folder
// whether it is given absolute or relative.
#pragma once

#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The folder as an absolute path with a trailing '/'; empty (after a message) when it is no folder.
inline std::string ToolFolder(const char *tool, const std::string &argument) {
    if (!DirectoryExists(argument)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", tool, argument.c_str());
        return {};
    }
    // The program's own names are resolved below the program folder: a relative folder given to
    // them would be taken twice (FOLDER/FOLDER/Temp).
    std::error_code ec;
    std::string folder = std::filesystem::absolute(argument, ec).lexically_normal().string();
    if (ec)
        folder = argument;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Why a compile failed, for the tools' message.
inline void ReportNotCompiled(const char *tool, const std::string &program, const std::string &folder,
                              bool folderNotWritable) {
    if (folderNotWritable)
        std::fprintf(stderr, "%s: %s not compiled; %sTemp cannot be written\n", tool, program.c_str(),
                     folder.c_str());
    else
        std::fprintf(stderr, "%s: %s not compiled; see %sTemp/iso.err\n", tool, program.c_str(),
                     folder.c_str());
}

// A field of this process's /proc/self/status in kB (VmRSS, VmHWM); -1 when it cannot be read.
// VmHWM counts this program's own memory only: a parent's resident size does not carry into it
// through the exec, as the rusage of a spawned child's maxrss does.
inline long ProcessStatusKb(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}
