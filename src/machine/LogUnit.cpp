#include "machine/LogUnit.h"

#include "machine/Global.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

std::mutex logMutex;
std::vector<std::string> eventLog;
constexpr size_t ArchiveAbove = 2000;
constexpr size_t ArchivesKept = 10;

std::string Stamp() {
    return DateTimeToStr(Now());
}

std::string InFolder(const std::string &folder, const std::string &relative) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += '/';
    return ResolvePath(base + relative);
}

void Append(std::string line) {
    std::lock_guard<std::mutex> lock(logMutex);
    eventLog.push_back(std::move(line));
}

// Archive names are "yyyymmdd.log" or "yyyymmdd_n.log" in the System folder; nothing else is
// ever deleted on behalf of the index.
bool IsArchiveName(const std::string &path, const std::string &systemFolder) {
    if (ExtractFilePath(path) != systemFolder)
        return false;
    std::string name = ExtractFileName(path);
    if (name.size() < 12 || !SameText(name.substr(name.size() - 4), ".log"))
        return false;
    std::string stem = name.substr(0, name.size() - 4);
    for (size_t i = 0; i < stem.size(); ++i) {
        char c = stem[i];
        bool digit = c >= '0' && c <= '9';
        if (i < 8 ? !digit : !(digit || (i == 8 && c == '_')))
            return false;
    }
    return stem.size() == 8 || (stem.size() > 9 && stem[8] == '_');
}

} // namespace

void WriteLog(const std::string &text) {
    Append(Format("%s [%s]", text, Stamp()));
}

void WriteLogRaw(const std::string &text) {
    Append(text);
}

void LogPowerOn(const std::string &folder) {
    const std::string logFile = InFolder(folder, "System\\jq.log");
    std::vector<std::string> loaded;
    bool exists = LoadTextLines(logFile, loaded);
    std::lock_guard<std::mutex> lock(logMutex);
    if (exists)
        eventLog = std::move(loaded);
    eventLog.push_back(Format("system : PowerOn  [%s]", Stamp()));
    ForceDirectories(ExtractFilePath(logFile));
    SaveTextLines(logFile, eventLog, true);
}

void LogShutDown(const std::string &folder) {
    Append(Format("system : Run = %d (hour) Cut = %d (hour) Spark = %d (hour)", GetRunHours(), GetCutHours(),
                  GetSparkHours()));
    Append(Format("system : ShutDown [%s]", Stamp()));
    Append("");

    const std::string logFile = InFolder(folder, "System\\jq.log");
    ForceDirectories(ExtractFilePath(logFile));
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        lines = eventLog;
    }
    const size_t archived = lines.size();
    if (lines.size() > ArchiveAbove) {
        TDateParts today = DecodeDateTime(Now());
        std::string archive =
            InFolder(folder, Format("System\\%.4d%.2d%.2d.log", today.Year, today.Month, today.Day));
        // A second archive of the same day goes after the first instead of replacing it.
        std::vector<std::string> earlier;
        if (LoadTextLines(archive, earlier))
            lines.insert(lines.begin(), earlier.begin(), earlier.end());
        if (SaveTextLines(archive, lines, true)) {
            AddLogArchive(folder, archive);
            // Only the archived lines go: other threads may have written more since the copy.
            std::lock_guard<std::mutex> lock(logMutex);
            eventLog.erase(eventLog.begin(),
                           eventLog.begin() + std::ptrdiff_t(std::min(archived, eventLog.size())));
        }
    }
    std::lock_guard<std::mutex> lock(logMutex);
    SaveTextLines(logFile, eventLog, true);
}

void LogCut(bool isStart, int cutMinutes, int sparkMinutes, double lengthMm) {
    if (isStart) {
        Append(Format("cut : Start [%s]", Stamp()));
        return;
    }
    Append("cut : Filename " + GetCutFile());
    if (lengthMm < 0) {
        Append(Format("cut : Power failed [%s]", Stamp()));
        return;
    }
    Append(Format("cut : Cut time : %d (min)", cutMinutes));
    Append(Format("cut : Spark time : %d (min)", sparkMinutes));
    Append(Format("cut : File length : %.1f (mm)", lengthMm));
    Append(Format("cut : End [%s]", Stamp()));
}

void LogZero(int axis, int value1, int value2) {
    const double v1 = value1 / 1000.0, v2 = value2 / 1000.0;
    switch (axis) {
    case 0:
        Append(Format("zero : Axis X %9.4f -> %9.4f %s", v1, v2, Stamp()));
        break;
    case 1:
        Append(Format("zero : Axis Y %9.4f -> %9.4f %s", v1, v2, Stamp()));
        break;
    case 2:
        Append(Format("zero : Axis U %9.4f %s", v1, Stamp()));
        break;
    case 3:
        Append(Format("zero : Axis V %9.4f %s", v2, Stamp()));
        break;
    case 4:
        Append(Format("zero : Axis Z %9.4f -> %9.4f %s", v1, v2, Stamp()));
        break;
    default:
        break;
    }
}

void AddLogArchive(const std::string &folder, const std::string &archiveName) {
    const std::string indexFile = InFolder(folder, "System\\jq_log.dat");
    const std::string systemFolder = ExtractFilePath(indexFile);
    std::vector<std::string> names;
    LoadTextLines(indexFile, names);
    for (const std::string &name : names)
        if (name == archiveName)
            return; // appended to an archive that is already listed
    names.push_back(archiveName);
    if (names.size() > ArchivesKept) {
        const std::string oldest = names.front();
        if (oldest != archiveName && IsArchiveName(oldest, systemFolder))
            std::remove(oldest.c_str());
        names.erase(names.begin());
    }
    SaveTextLines(indexFile, names, true);
}

std::vector<std::string> GetEventLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    return eventLog;
}

void ClearEventLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    eventLog.clear();
}
