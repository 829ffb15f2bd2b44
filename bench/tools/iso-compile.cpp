// iso-compile FOLDER PROGRAM: compiles an ISO program with FOLDER as the program folder (its
// settings files and "Temp" folder) and writes the element file "Temp/inter.txt", for measuring
// the compiler outside the operator program.
// Exit codes: 0 compiled, 1 the check or the compile failed (the check's faults are in
// FOLDER/Temp/iso.err), 2 usage error.

#include "ToolFolder.h"
#include "cutting/IsoPath.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: iso-compile FOLDER PROGRAM\n");
        return 2;
    }
    const std::string folder = ToolFolder("iso-compile", argv[1]);
    if (folder.empty())
        return 2;
    LoadCompileSettings(folder);

    TEparPort port;
    port.LoadLibrariesOnly(folder);
    TIsoPath path;
    path.SetLibraryLookup([&port](int number) { return port.InLibrary(number); });

    const auto begin = std::chrono::steady_clock::now();
    // As the Run page does it: the element file is written while the program compiles.
    if (!path.Compile(argv[2], folder)) {
        ReportNotCompiled("iso-compile", argv[2], folder, path.FolderNotWritable());
        return 1;
    }
    const auto compiled = std::chrono::steady_clock::now();
    if (!path.WriteElementFile(folder)) {
        std::fprintf(stderr, "iso-compile: %sTemp/inter.txt cannot be written\n", folder.c_str());
        return 1;
    }
    const auto written = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    std::printf("%d elements, cut length %.0f um, compile %.1f ms, element file %.1f ms\n",
                path.GetCutList().Count(), path.GetCutLength(), ms(compiled - begin).count(),
                ms(written - compiled).count());
    std::printf("peak resident %ld kB\n", ProcessStatusKb("VmHWM"));
    return 0;
}
