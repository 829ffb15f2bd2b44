// gui-load [CONTOURS]: the time and memory of loading a large program through the Run page of the
// real window (offscreen, simulated card, temporary program folder), printed beside the figures of
// iso-compile on the same program with its element file. The program is the compile benchmark's
// contour program (25,000 contours, 200,004 lines, by default).
// Prints
//   iso-compile: N ms, peak N MB above its idle      (the shortest of 5 runs; its own peaks)
//   window load: N ms (Nx), peak N MB and held N MB above idle (Nx)   (the shortest of 11 loads)
//   small program after it: N MB above idle
//   20 alternating loads: held with the small program N .. N MB above idle (first N, last N)
//   goals: time <= 1.5x yes|no, memory <= 1.5x yes|no, back within 10 MB yes|no, no growth yes|no
// Exit 0 when the runs were measured, 1 when a step failed (the goals are reported, not asserted).
#include "../ContourProgram.h"
#include "ToolFolder.h"

#include "cutting/IsoPath.h"
#include "machine/MachineObjects.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/ProgramEntry.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

double mb(long kb) {
    return double(kb) / 1024.0;
}

// The peak resident size starts again from the present one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs iso-compile on the program; its wall time in ms and its peak resident size in kB.
double cpuMs(const rusage &u) {
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

// The processor time this process used so far, in ms.
double selfCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuMs(u);
}

double lastChildCpuMs = 0;

bool runIsoCompile(const std::string &tool, const std::string &folder, const std::string &program, double &ms,
                   long &peakKb) {
    std::vector<std::string> args{tool, folder, program};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its output names its own peak: the rusage of a spawned child counts this process's resident
    // size too (the child starts in this process's memory), which hid the compile's idle.
    int output[2];
    if (pipe(output) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(output[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    ms = double(clock.nsecsElapsed()) / 1e6;
    lastChildCpuMs = cpuMs(usage);
    const size_t at = text.find("peak resident ");
    peakKb = at == std::string::npos ? -1 : std::atol(text.c_str() + at + 14);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && peakKb > 0;
}

void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

constexpr int Runs = 5;

const char *yesNo(bool b) {
    return b ? "yes" : "no";
}

} // namespace

int main(int argc, char **argv) {
    const int contours = argc > 1 ? std::atoi(argv[1]) : 25'000;
    if (contours < 1 || contours > 1'000'000) {
        std::fprintf(stderr, "usage: gui-load [CONTOURS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string tool = (std::filesystem::absolute(argv[0]).parent_path() / "iso-compile").string();

    char pattern[] = "/tmp/gui-load-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("gui-load: temporary folder");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    writeFile(folder / "JQVidu.ini",
              "[Device]\r\nSimulated=1\r\n[AbsCoor]\r\nX=100000\r\nY=100000\r\nU=0\r\nV=0\r\nZ=0\r\n");
    const std::string large = (folder / "Jobs" / "contours.iso").string();
    const std::string small = (folder / "Jobs" / "small.iso").string();
    writeFile(large, ContourProgram(contours));
    writeFile(small, "G92X0Y0\r\nG01X.1\r\nG01Y.1\r\nG01X0\r\nG01Y0\r\nM02\r\n");

    // iso-compile: its idle is its run on the small program.
    double compileMs = 0, idleMs = 0;
    long compilePeak = 0, compileIdle = 0;
    // The shortest of a few runs: on a busy machine the others wait for the processor.
    compileMs = 1e9;
    double compileCpu = 1e9;
    for (int run = 0; run < Runs; ++run) {
        double ms = 0;
        if (!runIsoCompile(tool, folder.string(), small, idleMs, compileIdle) ||
            !runIsoCompile(tool, folder.string(), large, ms, compilePeak)) {
            std::fprintf(stderr, "gui-load: %s did not compile the programs\n", tool.c_str());
            return 1;
        }
        compileMs = std::min(compileMs, ms);
        compileCpu = std::min(compileCpu, lastChildCpuMs);
    }
    const double compileAbove = mb(compilePeak - compileIdle);
    std::printf("iso-compile: %.0f ms (processor %.0f ms), peak %.1f MB above its idle\n", compileMs,
                compileCpu, compileAbove);

    QApplication app(argc, argv);
    RestoreNumericLocale();
    SetAppPath(folder.string());
    CreateMachineObjects();
    int result = 0;
    {
        auto frm = std::make_unique<TMainFrm>();
        frm->WarningBox = [](const std::string &) {};
        std::string next;
        frm->RunHooks.RunFileOpenDialog = [&next](std::string &name) {
            name = next;
            return true;
        };
        frm->FormCreate();
        frm->ShowMainWindow();
        frm->RunButton->click();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const long idle = ProcessStatusKb("VmRSS");

        // Open through the page's button, until the page shows the program.
        double loadCpu = 1e9;
        const auto open = [&](const std::string &file) {
            next = file;
            const double cpuBefore = selfCpuMs();
            QElapsedTimer clock;
            clock.start();
            frm->RunCutFileNameButton->click();
            while (frm->IsRunFileLoading())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            QCoreApplication::processEvents();
            if (file == large)
                loadCpu = std::min(loadCpu, selfCpuMs() - cpuBefore);
            return double(clock.nsecsElapsed()) / 1e6;
        };
        resetPeak();
        double loadMs = open(large);
        const long peak = ProcessStatusKb("VmHWM"), held = ProcessStatusKb("VmRSS");
        if (frm->RunPath->IsEmpty()) {
            std::fprintf(stderr, "gui-load: the window did not load the program\n");
            result = 1;
        }
        const double peakAbove = mb(peak - idle), heldAbove = mb(held - idle);
        open(small);
        const double smallAbove = mb(ProcessStatusKb("VmRSS") - idle);

        // Alternating loads: the shortest large load, and what the small program holds after each.
        // Growth is counted from the first alternating pair: the first small load still fills the
        // window's caches (fonts, list layout) once, which is no growth over the loads.
        double lowest = smallAbove, highest = smallAbove, last = smallAbove, first = -1;
        for (int i = 0; i < 10; ++i) {
            loadMs = std::min(loadMs, open(large));
            open(small);
            last = mb(ProcessStatusKb("VmRSS") - idle);
            if (first < 0)
                first = last;
            lowest = std::min(lowest, last);
            highest = std::max(highest, last);
        }
        std::printf(
            "window load: %.0f ms (%.2fx; processor %.0f ms, %.2fx), peak %.1f MB and held %.1f MB above "
            "idle (%.2fx, %.2fx)\n",
            loadMs, loadMs / compileMs, loadCpu, loadCpu / compileCpu, peakAbove, heldAbove,
            peakAbove / compileAbove, heldAbove / compileAbove);
        std::printf("small program after it: %.1f MB above idle\n", smallAbove);
        std::printf(
            "20 alternating loads: held with the small program %.1f .. %.1f MB above idle (first %.1f, last "
            "%.1f)\n",
            lowest, highest, first, last);
        std::printf("goals: time <= 1.5x %s, memory <= 1.5x %s, back within 10 MB %s, no growth %s\n",
                    yesNo(loadMs <= 1.5 * compileMs),
                    yesNo(std::max(peakAbove, heldAbove) <= 1.5 * compileAbove), yesNo(smallAbove <= 10),
                    yesNo(last - first < 1.0));
        frm.reset();
    }
    FreeMachineObjects();
    std::filesystem::remove_all(folder);
    return result;
}
