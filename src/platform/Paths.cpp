#include "platform/Paths.h"

#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex appPathMutex;
std::string appPath; // empty until first asked for or set

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool hasDrive(std::string_view name) {
    return name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':';
}

std::string withSlashes(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string withTrailingSlash(std::string s) {
    if (s.empty() || s.back() != '/')
        s.push_back('/');
    return s;
}

std::string normalisedFolder(std::string_view folder) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(withSlashes(folder)), ec);
    if (ec)
        p = fs::path(withSlashes(folder));
    return withTrailingSlash(p.lexically_normal().string());
}

std::string exeFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path())
        return withTrailingSlash(exe.parent_path().string());
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string("/") : withTrailingSlash(cwd.string());
}

bool entryExists(const std::string &path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Walks an absolute path ('/' only) and swaps each component for the spelling found on disk.
std::string matchCase(const std::string &path) {
    const bool trailing = !path.empty() && path.back() == '/';
    std::string out = "/";
    bool searching = true;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string_view comp(path.data() + pos, end - pos);
        pos = end + 1;
        if (comp.empty())
            continue;
        if (out.back() != '/')
            out.push_back('/');
        std::string use(comp);
        if (searching && !entryExists(out + use)) {
            std::error_code ec;
            std::string best;
            for (fs::directory_iterator it(out, ec), last; !ec && it != last; it.increment(ec)) {
                std::string entry = it->path().filename().string();
                // The smallest matching name, so that the choice does not depend on directory order.
                if (sameAscii(entry, comp) && (best.empty() || entry < best))
                    best = std::move(entry);
            }
            if (best.empty())
                searching = false; // nothing below a missing component can exist
            else
                use = std::move(best);
        }
        out += use;
    }
    if (trailing && out.back() != '/')
        out.push_back('/');
    return out;
}

// Folder that stands for drive `letter`, with a trailing '/'.
std::string driveFolder(char letter, const std::string &app) {
    const char upper = char(letter & ~0x20);
    TIniFile ini(matchCase(app + "JQVidu.ini"));
    std::string mapped = withSlashes(ini.ReadString("Drives", std::string(1, upper), ""));
    if (!mapped.empty() && !hasDrive(mapped)) {
        if (mapped.front() != '/')
            mapped = app + mapped;
        return withTrailingSlash(mapped);
    }
    return app + "drives/" + upper + "/";
}

std::atomic<unsigned> tempCounter{0};
std::atomic<TSaveFailureHandler> saveFailureHandler{nullptr};
std::atomic<TSaveFaultHook> saveFaultHook{nullptr};

// The errno the test hook answers for this step; 0 without a hook.
int injectedFault(size_t bytes) {
    const TSaveFaultHook hook = saveFaultHook.load();
    return hook ? hook(bytes) : 0;
}

// Temporary names end in ".tmp." and 16 hex digits: random, so that a name left by a killed writer
// (or another process, or a boot before) cannot make a later save fail.
constexpr std::string_view tempMark = ".tmp.";
constexpr size_t tempDigits = 16;
// A replaced copy that saves of earlier releases kept beside a large file; gone at start-up.
constexpr std::string_view spareMark = ".tmp.spare";

std::string randomSuffix() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value)) {
        // Without entropy: time, process and a counter still differ between tries.
        value =
            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull ^
            (uint64_t(::getpid()) << 32) ^ tempCounter.fetch_add(1);
    }
    char digits[tempDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return std::string(tempMark) + digits;
}

bool isTempName(std::string_view name) {
    if (name.size() > spareMark.size() && name.front() == '.' &&
        name.substr(name.size() - spareMark.size()) == spareMark)
        return true;
    if (name.size() < 1 + tempMark.size() + tempDigits || name.front() != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - tempDigits);
    if (name.substr(name.size() - tempDigits - tempMark.size(), tempMark.size()) != tempMark)
        return false;
    return std::all_of(tail.begin(), tail.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The name mkstemp gave the temporary files of `of`: ".<of>.XXXXXX", in any letter case.
bool isEarlierTempName(std::string_view name, std::string_view of) {
    constexpr size_t randomChars = 6;
    if (of.empty() || name.size() != of.size() + 2 + randomChars || name.front() != '.' ||
        name[1 + of.size()] != '.' || !SameText(name.substr(1, of.size()), of))
        return false;
    const std::string_view tail = name.substr(name.size() - randomChars);
    return std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

bool writeAll(int fd, std::string_view bytes) {
    if (const int fault = injectedFault(bytes.size())) {
        errno = fault;
        return false;
    }
    const char *p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// The C library stops a name at a NUL: "a.ini\0x" would reach "a.ini". Such a name is refused.
void syncFolder(const fs::path &folder) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// Replacing a large file frees its blocks, which on some disks (online discard) takes tens of
// milliseconds. The replaced file is held open over the rename and let go on a worker, so the
// writer does not wait for that.
constexpr off_t releaseLaterBytes = off_t(4) << 20;

int holdReplaced(int folderFd, const std::string &name) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < releaseLaterBytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void releaseLater(int fd) {
    if (fd < 0)
        return;
    // Lives as long as the process: a save made while other statics are torn down still finds it.
    static TWorkQueue *const releaser = new TWorkQueue;
    releaser->Post([fd] { ::close(fd); });
}

bool hasNul(std::string_view path) {
    return path.find('\0') != std::string_view::npos;
}

// Longest file name the usual Linux file systems take.
constexpr size_t maxNameBytes = 255;

// fsync, or fdatasync for the data alone; false with errno set.
bool flushFile(int fd, bool dataOnly) {
    if (const int fault = injectedFault(0)) {
        errno = fault;
        return false;
    }
    return (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
}

// Whether `path` lies in `folder` or below it; both without links.
bool inFolder(const fs::path &path, const fs::path &folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Where a save of `path` goes: a link is followed only to a file within the program folder or the
// link's own folder, so that a link planted in the folder cannot send the save elsewhere; any other
// link is replaced by the saved file itself.
fs::path saveTarget(const fs::path &path, std::error_code &ec) {
    const bool link = fs::is_symlink(fs::symlink_status(path, ec));
    ec.clear(); // a name that is not there yet is no link
    if (!link)
        return path;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec)
        return {};
    std::error_code ignored;
    const fs::path own =
        fs::weakly_canonical(path.has_parent_path() ? path.parent_path() : fs::path("."), ignored);
    const fs::path app = fs::weakly_canonical(fs::path(GetAppPath()), ignored);
    return inFolder(real, own) || inFolder(real, app) ? real : path;
}

size_t lastDelimiter(std::string_view name, std::string_view delims) {
    return name.find_last_of(delims);
}

} // namespace

std::string GetAppPath() {
    std::lock_guard<std::mutex> lock(appPathMutex);
    if (appPath.empty())
        appPath = exeFolder();
    return appPath;
}

void SetAppPath(std::string_view folder) {
    std::string value = folder.empty() ? exeFolder() : normalisedFolder(folder);
    std::lock_guard<std::mutex> lock(appPathMutex);
    appPath = std::move(value);
}

std::string ResolvePath(std::string_view name) {
    std::string s = withSlashes(name);
    const std::string app = GetAppPath();
    std::string full;
    if (hasDrive(s)) {
        std::string_view rest = std::string_view(s).substr(2);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        full = driveFolder(s[0], app) + std::string(rest);
    } else if (!s.empty() && s.front() == '/') {
        full = s;
    } else {
        full = app + s;
    }
    return matchCase(full);
}

std::string SafeFileName(std::string_view name) {
    const size_t sep = name.find_last_of("\\/");
    if (sep != std::string_view::npos)
        name.remove_prefix(sep + 1);
    if (hasDrive(name))
        name.remove_prefix(2);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
        return {};
    return std::string(name);
}

std::string ExtractFileName(std::string_view name) {
    const size_t i = lastDelimiter(name, "\\/:");
    return std::string(i == std::string_view::npos ? name : name.substr(i + 1));
}

std::string ExtractFileExt(std::string_view name) {
    const size_t i = lastDelimiter(name, ".\\/:");
    if (i == std::string_view::npos || name[i] != '.')
        return {};
    return std::string(name.substr(i));
}

std::string ExtractFilePath(std::string_view name) {
    const size_t i = lastDelimiter(name, "\\/:");
    return i == std::string_view::npos ? std::string() : std::string(name.substr(0, i + 1));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
    const size_t i = lastDelimiter(name, ".\\/:");
    std::string out(i != std::string_view::npos && name[i] == '.' ? name.substr(0, i) : name);
    out += ext;
    return out;
}

bool FileExists(std::string_view path) {
    std::error_code ec;
    return !path.empty() && !hasNul(path) && fs::is_regular_file(fs::path(path), ec);
}

bool DirectoryExists(std::string_view path) {
    std::error_code ec;
    return !path.empty() && !hasNul(path) && fs::is_directory(fs::path(path), ec);
}

bool ForceDirectories(std::string_view path) {
    if (path.empty() || hasNul(path))
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    return DirectoryExists(path);
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
    return WriteFileAtomic(path, bytes, TSaveOptions{});
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes, const TSaveOptions &options) {
    TAtomicFileWriter writer(path, options);
    return writer.Write(bytes) && writer.Commit();
}

TAtomicFileWriter::TAtomicFileWriter(std::string_view path, const TSaveOptions &options)
    : options_(options), target_(path) {
    if (path.empty() || path.back() == '/' || hasNul(path)) {
        fail(EINVAL);
        return;
    }
    std::error_code ec;
    const fs::path target = options.FollowLink ? saveTarget(fs::path(path), ec) : fs::path(path);
    if (ec) {
        fail(ec.value());
        return;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    name_ = target.filename().string();
    // The temporary file and the rename stay in this folder whatever happens to its path meanwhile.
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        fail(errno);
        return;
    }
    // A long file name is shortened so that its temporary name is still a valid name.
    std::string base = "." + name_;
    const size_t suffixBytes = tempMark.size() + tempDigits;
    if (base.size() + suffixBytes > maxNameBytes)
        base.resize(maxNameBytes - suffixBytes);
    // Always a new file: never one that another process holds open or planted, nor a link.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        temp_ = base + randomSuffix();
        fd_ = ::openat(folderFd_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    if (options.Mode >= 0) {
        if (::fchmod(fd_, mode_t(options.Mode) & 0777) != 0)
            fail(errno);
        return;
    }
    // A file of our own that is replaced keeps its permissions (a private file stays private);
    // set-ID bits and another user's choices are not taken over.
    struct stat old {};
    if (::fstatat(folderFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        old.st_uid == ::geteuid())
        ::fchmod(fd_, old.st_mode & 0777);
}

void TAtomicFileWriter::removeTemp() {
    if (folderFd_ >= 0 && !temp_.empty())
        ::unlinkat(folderFd_, temp_.c_str(), 0);
}

// A large file goes to the disk in steps while it is still being written. A flush waits for all
// the data written since the one before it (on a virtual machine the host writes its cache out at
// each one), so a single flush at the end would wait for the whole file after the last piece.
class TAtomicFileWriter::TBackgroundFlush {
public:
    static constexpr long long Step = 8ll << 20;

    explicit TBackgroundFlush(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~TBackgroundFlush() { Stop(); }

    void Written(long long total) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            written_ = total;
            if (written_ - flushed_ < Step)
                return;
        }
        wake_.notify_one();
    }
    // Waits for a flush under way; the errno of a failed flush, 0 when none failed.
    int Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return error_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || written_ - flushed_ >= Step; });
            if (stop_)
                return;
            const long long target = written_;
            lock.unlock();
            const int error = flushFile(fd_, true) ? 0 : errno;
            lock.lock();
            if (error != 0) {
                error_ = error;
                return;
            }
            flushed_ = target;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    long long written_ = 0, flushed_ = 0;
    bool stop_ = false;
    int error_ = 0;
    std::thread thread_;
};

bool TAtomicFileWriter::stopFlushing() {
    if (!flusher_)
        return true;
    const int error = flusher_->Stop();
    flusher_.reset();
    if (error != 0) {
        fail(error);
        return false;
    }
    return true;
}

TAtomicFileWriter::~TAtomicFileWriter() {
    flusher_.reset(); // before the file is closed under it
    if (fd_ >= 0) {
        // The name goes at once; a large file's blocks are freed on a worker, as a replaced
        // file's are (a file left unsaved may be dropped by the window's thread).
        removeTemp();
        if (written_ >= releaseLaterBytes)
            releaseLater(fd_);
        else
            ::close(fd_);
    }
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

void TAtomicFileWriter::fail(int error) {
    if (error_ != 0)
        return;
    error_ = error != 0 ? error : EIO;
    flusher_.reset(); // its end waits for a flush under way
    if (fd_ >= 0) {
        ::close(fd_);
        removeTemp();
        fd_ = -1;
    }
    ReportSaveFailure(target_, error_);
}

bool TAtomicFileWriter::Write(std::string_view bytes) {
    if (!Ok())
        return false;
    if (!writeAll(fd_, bytes)) {
        fail(errno);
        return false;
    }
    // The disk starts on this piece while the next one is made, so Commit's flush waits less;
    // once the flushes in steps run, starting ranges as well would only wait on them.
    if (options_.Flush && bytes.size() >= (64u << 10) && !flusher_)
        ::sync_file_range(fd_, written_, off_t(bytes.size()), SYNC_FILE_RANGE_WRITE);
    written_ += off_t(bytes.size());
    if (options_.Flush && !flusher_ && written_ >= TBackgroundFlush::Step)
        flusher_ = std::make_unique<TBackgroundFlush>(fd_);
    if (flusher_)
        flusher_->Written(written_);
    return true;
}

bool TAtomicFileWriter::Flush() {
    if (!Ok() || !stopFlushing())
        return false;
    if (!flushFile(fd_, true)) {
        fail(errno);
        return false;
    }
    return true;
}

bool TAtomicFileWriter::Commit() {
    if (!Ok() || !stopFlushing())
        return false;
    if (options_.Flush && !flushFile(fd_, false)) {
        fail(errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    const int replaced = holdReplaced(folderFd_, name_);
    if (::close(fd) != 0 || ::renameat(folderFd_, temp_.c_str(), folderFd_, name_.c_str()) != 0) {
        const int error = errno;
        removeTemp();
        if (replaced >= 0)
            ::close(replaced);
        fail(error);
        return false;
    }
    if (options_.Flush)
        ::fsync(folderFd_); // the rename itself must reach the disk too
    releaseLater(replaced);
    error_ = EALREADY; // committed once; a second Commit is refused
    return true;
}

void SetSaveFailureHandler(TSaveFailureHandler handler) {
    saveFailureHandler.store(handler);
}

void SetSaveFaultHook(TSaveFaultHook hook) {
    saveFaultHook.store(hook);
}

std::string CannotWriteFileText(std::string_view path) {
    return "Cannot write file \"" + std::string(path) + "\".";
}

void ReportSaveFailure(std::string_view path, int error) {
    if (TSaveFailureHandler handler = saveFailureHandler.load())
        handler(std::string(path.substr(0, path.find('\0'))).c_str(), error);
}

int RemoveStaleTempFiles(std::string_view folder, std::string_view earlierTempsOf) {
    if (folder.empty() || hasNul(folder))
        return 0;
    int removed = 0;
    std::error_code ec;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::directory_iterator it(fs::path(folder), options, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        if (!it->is_regular_file(statError) || it->is_symlink(statError) ||
            !(isTempName(name) || isEarlierTempName(name, earlierTempsOf)))
            continue;
        // Only what a save of this user left: another user's file is no leftover of ours.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
            fs::remove(it->path(), statError))
            ++removed;
    }
    return removed;
}

bool DeleteFile(std::string_view path) {
    if (path.empty() || hasNul(path))
        return false;
    const fs::path p(path);
    if (::unlink(p.c_str()) != 0)
        return errno == ENOENT;
    // A power cut must not bring the file back.
    syncFolder(p.has_parent_path() ? p.parent_path() : fs::path("."));
    return true;
}

bool ReadFileBytes(std::string_view path, std::string &bytes) {
    bytes.clear();
    if (hasNul(path))
        return false;
    // O_NONBLOCK: a FIFO must not block the open; it is refused below like any non-regular file.
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (st.st_size > 0)
        bytes.reserve(size_t(st.st_size)); // read without growing, also when it grows meanwhile
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}
