#include "machine/LogUnit.h"

#include "machine/Global.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t ArchiveAbove = 2000;        // lines
constexpr off_t ArchiveAboveBytes = 1 << 20; // a file this large is archived at the start unread
constexpr size_t ArchivesKept = 10;
constexpr size_t MemoryLines = 10000; // the log page's lines; the file holds them all
constexpr auto SyncDelay = std::chrono::milliseconds(250);

// The log: the last lines in memory and, once a folder is known (power-on or shut-down), every
// line appended to "System\jq.log" as it is written. A thread flushes the file to disk shortly
// after each write, so that a crash or a power cut keeps the lines that would explain it.
struct TEventLog {
    std::mutex mutex;
    std::deque<std::string> lines;
    int fd = -1;           // the log file, opened for appending
    std::string path;      // its name
    size_t fileLines = 0;  // lines in the file
    bool unsynced = false; // written but maybe not on the disk yet

    std::condition_variable wake;
    std::thread syncer;
    bool stopping = false;

    ~TEventLog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (syncer.joinable())
            syncer.join();
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }

    void startSyncer() {
        if (!syncer.joinable())
            syncer = std::thread([this] { syncLoop(); });
    }

    void syncLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return unsynced || stopping; });
            if (stopping)
                return;
            // Writes coming soon after go with this one.
            wake.wait_for(lock, SyncDelay, [this] { return stopping; });
            if (stopping)
                return;
            syncLocked(lock);
        }
    }

    // Flushes the file without holding the lock over the disk write.
    void syncLocked(std::unique_lock<std::mutex> &lock) {
        unsynced = false;
        const int copy = fd >= 0 ? ::dup(fd) : -1;
        if (copy < 0)
            return;
        lock.unlock();
        ::fdatasync(copy);
        ::close(copy);
        lock.lock();
    }

    void appendLocked(std::string line) {
        if (fd >= 0) {
            writeToFile(line);
            ++fileLines;
            unsynced = true;
            wake.notify_all();
        }
        lines.push_back(std::move(line));
        if (lines.size() > MemoryLines)
            lines.pop_front();
    }

    void writeToFile(const std::string &line) {
        std::string bytes = line;
        bytes += "\r\n";
        const char *p = bytes.data();
        size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // a full disk: the line stays in memory
            p += n;
            left -= size_t(n);
        }
    }

    // Opens (or reopens) the file for appending; false when it cannot be opened.
    bool openLocked(const std::string &name) {
        closeLocked();
        fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        path = name;
        return fd >= 0;
    }

    void closeLocked() {
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        fd = -1;
        fileLines = 0;
        unsynced = false;
    }
};

TEventLog eventLog;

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
    std::lock_guard<std::mutex> lock(eventLog.mutex);
    eventLog.appendLocked(std::move(line));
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

// Adds the bytes of `from` to the end of `to`, a piece at a time (a neglected log may be large).
bool AppendFileTo(const std::string &from, const std::string &to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    if (out >= 0)
        ok = ::fsync(out) == 0 && ok;
    if (out >= 0)
        ::close(out);
    ::close(in);
    return ok;
}

// Moves the log file's lines to today's archive (after an earlier archive of the day), lists the
// archive and starts the log file empty. False when the archive could not be written: the log
// then stays as it is.
bool ArchiveLogFile(const std::string &folder, const std::string &logFile) {
    const TDateParts today = DecodeDateTime(Now());
    const std::string archive =
        InFolder(folder, Format("System\\%.4d%.2d%.2d.log", today.Year, today.Month, today.Day));
    if (FileExists(archive)) {
        if (!AppendFileTo(logFile, archive) || !WriteFileAtomic(logFile, ""))
            return false;
    } else if (::rename(logFile.c_str(), archive.c_str()) != 0) {
        return false;
    }
    AddLogArchive(folder, archive);
    return true;
}

std::string LogFileName(const std::string &folder) {
    return InFolder(folder, "System\\jq.log");
}

// Flushes the log file now (on the calling thread).
void SyncNow() {
    std::unique_lock<std::mutex> lock(eventLog.mutex);
    eventLog.syncLocked(lock);
}

} // namespace

void WriteLog(const std::string &text) {
    Append(Format("%s [%s]", text, Stamp()));
}

void WriteLogRaw(const std::string &text) {
    Append(text);
}

void LogPowerOn(const std::string &folder) {
    const std::string logFile = LogFileName(folder);
    ForceDirectories(ExtractFilePath(logFile));
    std::vector<std::string> loaded;
    bool endsInBreak = true;
    size_t fileLines = 0;
    struct stat st {};
    if (::stat(logFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // A log that grew past the bound (sessions that ended without an orderly shut-down) is
        // archived without being read.
        bool archive = st.st_size > ArchiveAboveBytes;
        std::string bytes;
        if (!archive && ReadFileBytes(logFile, bytes)) {
            SplitTextLines(bytes, loaded);
            archive = loaded.size() > ArchiveAbove;
            endsInBreak = bytes.empty() || bytes.back() == '\n';
        }
        fileLines = archive && loaded.empty() ? ArchiveAbove + 1 : loaded.size();
        if (archive && ArchiveLogFile(folder, logFile)) {
            loaded.clear();
            fileLines = 0;
            endsInBreak = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(eventLog.mutex);
        const size_t skip = loaded.size() > MemoryLines ? loaded.size() - MemoryLines : 0;
        eventLog.lines.assign(std::make_move_iterator(loaded.begin() + std::ptrdiff_t(skip)),
                              std::make_move_iterator(loaded.end()));
        if (eventLog.openLocked(logFile)) {
            eventLog.fileLines = fileLines;
            if (!endsInBreak)
                eventLog.writeToFile(""); // the last line was cut short: the next starts on its own
        }
        eventLog.appendLocked(Format("system : PowerOn  [%s]", Stamp()));
        eventLog.startSyncer();
    }
    SyncNow();
}

void LogShutDown(const std::string &folder) {
    const std::string logFile = LogFileName(folder);
    ForceDirectories(ExtractFilePath(logFile));
    std::vector<std::string> unattached;
    bool attached;
    {
        std::lock_guard<std::mutex> lock(eventLog.mutex);
        attached = eventLog.fd >= 0 && eventLog.path == logFile;
        if (!attached)
            unattached.assign(eventLog.lines.begin(), eventLog.lines.end());
    }
    if (!attached) {
        // No power-on in this folder: the lines in memory are the whole log.
        SaveTextLines(logFile, unattached, true);
        std::lock_guard<std::mutex> lock(eventLog.mutex);
        if (eventLog.openLocked(logFile))
            eventLog.fileLines = unattached.size();
        eventLog.startSyncer();
    }
    Append(Format("system : Run = %d (hour) Cut = %d (hour) Spark = %d (hour)", GetRunHours(), GetCutHours(),
                  GetSparkHours()));
    Append(Format("system : ShutDown [%s]", Stamp()));
    Append("");
    SyncNow();

    bool archive;
    {
        std::lock_guard<std::mutex> lock(eventLog.mutex);
        archive = eventLog.fileLines > ArchiveAbove;
    }
    // Outside the lock: a failed save of the archive is itself logged.
    if (archive && ArchiveLogFile(folder, logFile)) {
        std::lock_guard<std::mutex> lock(eventLog.mutex);
        eventLog.lines.clear();
        eventLog.openLocked(logFile);
    }
}

void FlushEventLog() {
    SyncNow();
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
            DeleteFile(oldest);
        names.erase(names.begin());
    }
    SaveTextLines(indexFile, names, true);
}

std::vector<std::string> GetEventLog() {
    std::lock_guard<std::mutex> lock(eventLog.mutex);
    return std::vector<std::string>(eventLog.lines.begin(), eventLog.lines.end());
}

void ClearEventLog() {
    std::lock_guard<std::mutex> lock(eventLog.mutex);
    eventLog.lines.clear();
    eventLog.closeLocked();
    eventLog.path.clear();
}
