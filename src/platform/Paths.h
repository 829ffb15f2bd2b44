// The program folder and the one resolver of file names.
// Names as the program writes them ("Temp\inter.txt", "X:\Jobs\a.iso") become real paths: '\' is
// '/', relative names lie below the program folder, each component is matched without regard to
// case against what exists, and a drive "X:" maps to <program folder>/drives/X or to the folder
// that `[Drives] X` of "JQVidu.ini" names.
// SetAppPath runs at start-up (tests set it) before any other thread; the rest is thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The program folder with a trailing '/'. Defaults to the executable's folder.
std::string GetAppPath();
void SetAppPath(std::string_view folder);

// Real path of a program name; a component that does not exist yet keeps its spelling.
std::string ResolvePath(std::string_view name);

// The last component of a name, whatever separators it uses ('\', '/', a drive "X:"), so that a
// program name taken from a file or from the operator cannot leave the folder it is meant for.
// ".", ".." and an empty name give an empty result.
std::string SafeFileName(std::string_view name);

// Name parts with either separator: "C:\A\b.iso" -> "b.iso", ".iso", "C:\A\", "b".
std::string ExtractFileName(std::string_view name);
std::string ExtractFileExt(std::string_view name);
std::string ExtractFilePath(std::string_view name);
std::string ChangeFileExt(std::string_view name, std::string_view ext);

// The file routines below refuse a path with a NUL byte (false), as the C library would cut it there.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Creates the folder and its parents; true when it exists afterwards.
bool ForceDirectories(std::string_view path);

// Writes the bytes to a temporary file beside `path` (".<name>.tmp.<16 random hex digits>"),
// flushes it and renames it over `path`. A failure is false and goes to the save-failure handler.
// The saved file is always a new file of this process: its owner, and the mode of the umask (the
// permission bits of a replaced file of its own are kept, never set-ID bits). A link at `path` is
// followed only to a file within the program folder or the link's own folder; any other link is
// replaced by the saved file. A failed save leaves the file at `path` as it was.
bool WriteFileAtomic(std::string_view path, std::string_view bytes);

// How a save reaches the disk; the defaults are those of every file that matters after a crash.
struct TSaveOptions {
    // Flushed before the rename, and the rename after it: a power cut leaves the old file or the
    // new one whole. Off for a file written again soon, where a flush would only hold the caller up.
    bool Flush = true;
    // A link at the path is followed as above; off: any link there is replaced by the saved file.
    bool FollowLink = true;
    // The saved file's permission bits; negative: the umask's (a replaced own file's kept).
    int Mode = -1;
};
bool WriteFileAtomic(std::string_view path, std::string_view bytes, const TSaveOptions &options);

// The same for a file written in pieces: the pieces go to a temporary file beside the path, and
// Commit flushes it and renames it over the path. Without a successful Commit the temporary file
// is removed and the file at the path stays as it was; failures go to the save-failure handler.
// One writer belongs to one thread.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(std::string_view path, const TSaveOptions &options = {});
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter &) = delete;
    TAtomicFileWriter &operator=(const TAtomicFileWriter &) = delete;

    // False once the temporary file could not be made or a write failed.
    bool Ok() const { return fd_ >= 0 && error_ == 0; }
    bool Write(std::string_view bytes);
    // Puts what is written on the disk now, so that a later Commit (on another thread, say) has
    // little left to wait for; a failure fails the writer.
    bool Flush();
    bool Commit();

private:
    class TBackgroundFlush;
    void fail(int error);
    bool stopFlushing();
    void removeTemp();

    TSaveOptions options_;
    std::string target_; // the path saved to, for the failure handler
    std::string name_;   // its name in the folder
    std::string temp_;   // the temporary file's name in the folder
    int folderFd_ = -1;
    int fd_ = -1;
    int error_ = 0;
    long long written_ = 0;
    std::unique_ptr<TBackgroundFlush> flusher_;
};
// For tests: a disk that fails. Called before each write to a save's temporary file with its size,
// and with 0 before each flush of it; an errno answered (ENOSPC: the disk is full) fails that
// step as the system would. None by default.
using TSaveFaultHook = int (*)(size_t bytes);
void SetSaveFaultHook(TSaveFaultHook hook);
// Called with the path and errno of every save that failed; set once at start-up (none by default).
using TSaveFailureHandler = void (*)(const char *path, int error);
void SetSaveFailureHandler(TSaveFailureHandler handler);
// For writers that fail before they reach WriteFileAtomic.
void ReportSaveFailure(std::string_view path, int error);
// The operator's message for a file that could not be written: Cannot write file "path".
std::string CannotWriteFileText(std::string_view path);
// Removes the temporary files that writers killed in the middle of a save left in the folder, not
// below it (only files of this process's user with names of the form above); answers how many. Run
// at start-up, before any save, on the folders the program itself writes to: other folders hold the
// operator's files.
// With `earlierTempsOf`, also the names ".<earlierTempsOf>.XXXXXX" (six letters or digits) that an
// earlier writer of that file left there.
int RemoveStaleTempFiles(std::string_view folder, std::string_view earlierTempsOf = {});
// Deletes a file and flushes its folder, so that a power cut cannot bring it back. True when the
// file is gone (also when it was not there).
bool DeleteFile(std::string_view path);
// Reads a whole file; false when it cannot be opened.
bool ReadFileBytes(std::string_view path, std::string &bytes);
