#include "platform/Paths.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(app.Path(), "/"); }
    TTempFolder app; // also the program folder while the test runs
};

TEST(PathsDefault, AppPathIsTheExecutableFolder) {
    const std::string saved = GetAppPath();
    SetAppPath(""); // back to the default
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(GetAppPath(), exe.parent_path().string() + "/");
    SetAppPath(saved);
}

TEST_F(PathsTest, SetAppPathNormalises) {
    SetAppPath(app.Path() + "sub\\..//x");
    EXPECT_EQ(GetAppPath(), app.Path() + "x/");
    SetAppPath(app.Path().substr(0, app.Path().size() - 1));
    EXPECT_EQ(GetAppPath(), app.Path());
}

TEST_F(PathsTest, ComponentsMatchWithoutCase) {
    app.Write("temp/Eparam.txt", "x");
    app.Write("Jobs/Part/A.ISO", "x");
    EXPECT_EQ(ResolvePath("Temp\\EParam.txt"), app.File("temp/Eparam.txt"));
    EXPECT_EQ(ResolvePath("TEMP/eparam.TXT"), app.File("temp/Eparam.txt"));
    EXPECT_EQ(ResolvePath("jobs\\part\\a.iso"), app.File("Jobs/Part/A.ISO"));
    // Missing parts keep their spelling, and so does everything after them.
    EXPECT_EQ(ResolvePath("temp\\New\\Eparam.txt"), app.File("temp/New/Eparam.txt"));
    EXPECT_EQ(ResolvePath("TEMP\\new.txt"), app.File("temp/new.txt"));
    // Duplicate separators collapse; a trailing one stays.
    EXPECT_EQ(ResolvePath("Temp\\\\EParam.txt"), app.File("temp/Eparam.txt"));
    EXPECT_EQ(ResolvePath("Temp\\"), app.File("temp/"));
}

TEST_F(PathsTest, ExactSpellingWinsOverOtherCases) {
    app.Write("data/a.txt", "lower");
    app.Write("data/A.txt", "upper");
    EXPECT_EQ(ResolvePath("data/A.txt"), app.File("data/A.txt"));
    EXPECT_EQ(ResolvePath("data/a.txt"), app.File("data/a.txt"));
}

TEST_F(PathsTest, AbsolutePathsStayAbsolute) {
    app.Write("Abs/File.txt", "x");
    EXPECT_EQ(ResolvePath(app.Path() + "abs/file.txt"), app.File("Abs/File.txt"));
    EXPECT_EQ(ResolvePath("/definitely-not-here-qmt/X"), "/definitely-not-here-qmt/X");
}

TEST_F(PathsTest, DrivesMapBelowTheProgramFolder) {
    app.Write("drives/D/Jobs/a.iso", "x");
    EXPECT_EQ(ResolvePath("D:\\Jobs\\A.ISO"), app.File("drives/D/Jobs/a.iso"));
    EXPECT_EQ(ResolvePath("d:/jobs/a.iso"), app.File("drives/D/Jobs/a.iso"));
    EXPECT_EQ(ResolvePath("E:\\x.iso"), app.File("drives/E/x.iso"));
}

TEST_F(PathsTest, DrivesMapThroughTheSettings) {
    TTempFolder usb;
    ASSERT_NE(usb.Path(), "/");
    SetAppPath(app.Path()); // the second folder made itself the program folder
    usb.Write("Parts/b.iso", "x");
    app.Write("jqvidu.ini", "[Drives]\r\nF=" + usb.Path() + "\r\ng=Media\\Stick\r\n");
    EXPECT_EQ(ResolvePath("F:\\parts\\B.iso"), usb.File("Parts/b.iso"));
    EXPECT_EQ(ResolvePath("G:\\c.iso"), app.File("Media/Stick/c.iso")); // relative to the program folder
    EXPECT_EQ(ResolvePath("H:\\c.iso"), app.File("drives/H/c.iso"));
}

TEST(PathsNames, SafeFileName) {
    struct Case {
        const char *name;
        const char *expected;
    } cases[] = {{"..\\..\\etc\\passwd", "passwd"},
                 {"../../etc/passwd", "passwd"},
                 {"C:\\a\\b.iso", "b.iso"},
                 {"C:b.iso", "b.iso"},
                 {"a/b\\c.txt", "c.txt"},
                 {"plain.iso", "plain.iso"},
                 {"..", ""},
                 {".", ""},
                 {"", ""},
                 {"dir/", ""},
                 {"dir\\..", ""},
                 {"C:", ""},
                 {"..iso", "..iso"}};
    for (const Case &c : cases)
        EXPECT_EQ(SafeFileName(c.name), c.expected) << c.name;
    EXPECT_EQ(SafeFileName(std::string_view("a\0/../b", 7)), "b");
    EXPECT_EQ(SafeFileName(std::string_view("x\0y", 3)), "");
}

TEST(PathsNames, ExtractParts) {
    struct Case {
        const char *name, *file, *ext, *path, *noExt;
    } cases[] = {
        {"C:\\A\\b.iso", "b.iso", ".iso", "C:\\A\\", "C:\\A\\b"},
        {"/home/x/b.tar.gz", "b.tar.gz", ".gz", "/home/x/", "/home/x/b.tar"},
        {"a.b/c", "c", "", "a.b/", "a.b/c"},
        {"a.b\\c", "c", "", "a.b\\", "a.b\\c"},
        {"noext", "noext", "", "", "noext"},
        {"dir/", "", "", "dir/", "dir/"},
        {"C:file.txt", "file.txt", ".txt", "C:", "C:file"},
        {"", "", "", "", ""},
        {"end.", "end.", ".", "", "end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ChangeFileExt(c.name, ""), c.noExt);
    }
    EXPECT_EQ(ChangeFileExt("Temp\\a.iso", ".bak"), "Temp\\a.bak");
    EXPECT_EQ(ChangeFileExt("Temp\\a", ".bak"), "Temp\\a.bak");
    EXPECT_EQ(ChangeFileExt("v1.0/a", ".txt"), "v1.0/a.txt");
}

TEST_F(PathsTest, ExistenceAndFolders) {
    app.Write("f.txt", "x");
    EXPECT_TRUE(FileExists(app.File("f.txt")));
    EXPECT_FALSE(FileExists(app.Path()));
    EXPECT_FALSE(FileExists(app.File("none")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(app.Path()));
    EXPECT_FALSE(DirectoryExists(app.File("f.txt")));

    EXPECT_TRUE(ForceDirectories(app.File("a/b/c")));
    EXPECT_TRUE(DirectoryExists(app.File("a/b/c")));
    EXPECT_TRUE(ForceDirectories(app.File("a/b/c")));      // already there
    EXPECT_FALSE(ForceDirectories(app.File("f.txt/sub"))); // a file is in the way
    EXPECT_FALSE(ForceDirectories(""));
}

// A large replaced file is let go of after the rename: the new content is in place at once.
TEST_F(PathsTest, AtomicWriteReplacesALargeFile) {
    const std::string name = app.File("large.bin");
    for (char c : {'a', 'b', 'c'}) {
        const std::string bytes(size_t(5) << 20, c);
        ASSERT_TRUE(WriteFileAtomic(name, bytes));
        std::string read;
        ASSERT_TRUE(ReadFileBytes(name, read));
        EXPECT_TRUE(read == bytes) << c;
    }
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"large.bin"}));
}

std::vector<std::pair<std::string, int>> failedSaves;
void recordFailedSave(const char *path, int error) {
    failedSaves.emplace_back(path, error);
}

// A save is always a new file: a reader that holds the old file open keeps reading it whole, small
// or large (a large one is let go of on a worker), through any number of later saves.
TEST_F(PathsTest, HeldFileStaysAsItWasThroughLaterSaves) {
    for (size_t size : {size_t(100), size_t(5) << 20}) {
        SCOPED_TRACE(size);
        const std::string name = app.File("inter.txt");
        const std::string first(size, 'a');
        ASSERT_TRUE(WriteFileAtomic(name, first));
        const int held = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        for (char c : {'b', 'c', 'd'}) {
            TAtomicFileWriter writer(name);
            ASSERT_TRUE(writer.Write(std::string(size, c)));
            ASSERT_TRUE(writer.Commit());
        }
        std::string read(size + 1, '\0');
        const ssize_t n = ::pread(held, read.data(), read.size(), 0);
        ::close(held);
        ASSERT_EQ(n, ssize_t(size));
        read.resize(size);
        EXPECT_TRUE(read == first);
        EXPECT_TRUE(app.Read("inter.txt") == std::string(size, 'd'));
        EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"inter.txt"}));
    }
}

// Names a save might once have written through are never taken: a planted file at a temporary or
// spare name (another user's, when the test may give it one, with set-ID bits), a folder there
// with the operator's files, and another user's file at the name itself. The saved file is the
// process's own, with the mode of the umask.
TEST_F(PathsTest, SavedFileIsTheProcesssOwnWhateverWasPlanted) {
    const uid_t other = ::geteuid() == 0 ? 4321 : ::geteuid(); // only root may give a file away
    const std::string spare = app.File(".inter.txt.tmp.spare");
    app.Write(".inter.txt.tmp.spare", "planted");
    ASSERT_EQ(::chown(spare.c_str(), other, other), 0);
    ASSERT_EQ(::chmod(spare.c_str(), 04777), 0);
    app.Write(".other.txt.tmp.spare/operator.txt", "keep");
    app.Write("inter.txt", "someone else's");
    ASSERT_EQ(::chown(app.File("inter.txt").c_str(), other, other), 0);
    ASSERT_EQ(::chmod(app.File("inter.txt").c_str(), 04777), 0);
    const mode_t mask = ::umask(022);
    ::umask(mask);

    for (const char *name : {"inter.txt", "other.txt"})
        for (char c : {'x', 'y'}) {
            TAtomicFileWriter writer(app.File(name));
            ASSERT_TRUE(writer.Write(std::string(1000, c)));
            ASSERT_TRUE(writer.Commit());
        }
    struct stat st {};
    for (const char *name : {"inter.txt", "other.txt"}) {
        ASSERT_EQ(::lstat(app.File(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid()) << name;
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name;
        EXPECT_EQ(app.Read(name), std::string(1000, 'y'));
    }
    ASSERT_EQ(::lstat(spare.c_str(), &st), 0);
    EXPECT_EQ(app.Read(".inter.txt.tmp.spare"), "planted");
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(st.st_mode & 07777, 04777u);
    EXPECT_EQ(app.Read(".other.txt.tmp.spare/operator.txt"), "keep");
    // Start-up removes only what saves of this user left.
    EXPECT_EQ(RemoveStaleTempFiles(app.Path()), other == ::geteuid() ? 1 : 0);
    EXPECT_EQ(app.Read(".other.txt.tmp.spare/operator.txt"), "keep");
}

// A link at the saved name is followed only within the program folder or the link's own folder:
// one to a file elsewhere is replaced by the saved file, and the file it pointed at stays as it was,
// with nothing left beside it.
TEST_F(PathsTest, LinkOutOfTheFolderIsReplacedNotWrittenThrough) {
    TTempFolder elsewhere;
    SetAppPath(app.Path()); // the program folder again, which `elsewhere` took over
    elsewhere.Write("target.txt", "outside");
    app.Write("Temp/keep.txt", "kept");
    std::filesystem::create_symlink(elsewhere.File("target.txt"), app.File("Temp/inter.txt"));
    std::filesystem::create_symlink(app.File("Temp/keep.txt"), app.File("Temp/inside.txt"));
    std::filesystem::create_symlink(app.File("top.txt"), app.File("Temp/up.txt"));
    app.Write("top.txt", "top");
    for (const char *name : {"Temp/inter.txt", "Temp/inside.txt", "Temp/up.txt"}) {
        TAtomicFileWriter writer(app.File(name));
        ASSERT_TRUE(writer.Write(std::string("saved ") + name));
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_FALSE(std::filesystem::is_symlink(app.File("Temp/inter.txt")));
    EXPECT_EQ(app.Read("Temp/inter.txt"), "saved Temp/inter.txt");
    EXPECT_EQ(elsewhere.Read("target.txt"), "outside");
    EXPECT_EQ(EntryNames(elsewhere.Path()), (std::vector<std::string>{"target.txt"}));
    // Within the folder, or up to the program folder: written through, the links kept.
    EXPECT_TRUE(std::filesystem::is_symlink(app.File("Temp/inside.txt")));
    EXPECT_EQ(app.Read("Temp/keep.txt"), "saved Temp/inside.txt");
    EXPECT_TRUE(std::filesystem::is_symlink(app.File("Temp/up.txt")));
    EXPECT_EQ(app.Read("top.txt"), "saved Temp/up.txt");
}

// A full disk at any step of a save (a write, the flush while writing, the last flush) fails the
// save and leaves the old file byte for byte, with nothing beside it.
int writesBeforeFull = 0;
int flushesBeforeFull = 0;
int fullDisk(size_t bytes) {
    int &left = bytes > 0 ? writesBeforeFull : flushesBeforeFull;
    return left-- > 0 ? 0 : ENOSPC;
}

TEST_F(PathsTest, FullDiskKeepsTheOldFileByteForByte) {
    std::string old(1u << 20, '\0');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = char(i * 7919 % 251);
    app.Write("inter.txt", old);
    failedSaves.clear();
    SetSaveFailureHandler(recordFailedSave);
    SetSaveFaultHook(fullDisk);
    const std::string piece(1u << 20, 'n');
    // Nine pieces: a flush while writing (after eight, unless Flush comes first), then Flush.
    struct Case {
        int writes, flushes;
    } cases[] = {{0, 9}, {3, 9}, {8, 9}, {9, 0}, {9, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.writes) + " writes, " + std::to_string(c.flushes) + " flushes");
        writesBeforeFull = c.writes;
        flushesBeforeFull = c.flushes;
        bool saved = true;
        {
            TAtomicFileWriter writer(app.File("inter.txt"));
            for (int k = 0; k < 9 && saved; ++k)
                saved = writer.Write(piece);
            saved = saved && writer.Flush() && writer.Commit();
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(app.Read("inter.txt") == old);
        EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"inter.txt"}));
    }
    // A whole file: its write, or Commit's flush.
    for (int writes : {0, 1}) {
        writesBeforeFull = writes;
        flushesBeforeFull = 0;
        EXPECT_FALSE(WriteFileAtomic(app.File("inter.txt"), "small"));
    }
    SetSaveFaultHook(nullptr);
    SetSaveFailureHandler(nullptr);
    EXPECT_TRUE(app.Read("inter.txt") == old);
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"inter.txt"}));
    ASSERT_EQ(failedSaves.size(), std::size(cases) + 2);
    for (const auto &failed : failedSaves)
        EXPECT_EQ(failed, std::make_pair(app.File("inter.txt"), ENOSPC));
}

TEST_F(PathsTest, AtomicWriteReplacesWholeAndCleansUp) {
    const std::string name = app.File("data.bin");
    const std::string bytes("a\0b\r\nc", 6);
    ASSERT_TRUE(WriteFileAtomic(name, std::string(100000, 'o')));
    ::chmod(name.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomic(name, bytes));
    std::string read;
    ASSERT_TRUE(ReadFileBytes(name, read));
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"data.bin"}));
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // permissions of the replaced file are kept
}

TEST_F(PathsTest, ConcurrentAtomicWritesNeverTearTheFile) {
    const std::string name = app.File("shared.txt");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (char c : {'a', 'b', 'c', 'd'})
        threads.emplace_back([&, c] {
            for (int i = 0; i < 25; ++i)
                if (!WriteFileAtomic(name, std::string(20000, c)))
                    ++failures;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    const std::string bytes = app.Read("shared.txt");
    ASSERT_EQ(bytes.size(), 20000u);
    EXPECT_EQ(bytes, std::string(20000, bytes[0]));
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"shared.txt"}));
}

TEST_F(PathsTest, AtomicWriteFailureLeavesNoTrace) {
    // No folder to write into.
    EXPECT_FALSE(WriteFileAtomic(app.File("missing/x.bin"), "data"));
    EXPECT_FALSE(std::filesystem::exists(app.File("missing")));
    // Target is a folder: the rename fails, the folder and its content stay.
    app.Write("busy/inner.txt", "keep");
    EXPECT_FALSE(WriteFileAtomic(app.File("busy"), "data"));
    EXPECT_EQ(app.Read("busy/inner.txt"), "keep");
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"busy"}));
}

TEST_F(PathsTest, FailedSavesAreReported) {
    failedSaves.clear();
    SetSaveFailureHandler(recordFailedSave);
    EXPECT_TRUE(WriteFileAtomic(app.File("fine.txt"), "data"));
    EXPECT_FALSE(WriteFileAtomic(app.File("missing/x.bin"), "data"));
    app.Write("busy/inner.txt", "keep");
    EXPECT_FALSE(WriteFileAtomic(app.File("busy"), "data"));
    SetSaveFailureHandler(nullptr);
    EXPECT_FALSE(WriteFileAtomic(app.File("missing/y.bin"), "data")); // no handler: nothing recorded
    EXPECT_EQ(failedSaves, (std::vector<std::pair<std::string, int>>{{app.File("missing/x.bin"), ENOENT},
                                                                     {app.File("busy"), EISDIR}}));
}

// Writers killed in the middle of saves leave temporary files; the start-up removes exactly those.
TEST_F(PathsTest, LeftoversOfKilledWritersAreRemovedAtStartUp) {
    const std::string name = app.File("data.bin");
    const std::string a(200000, 'a'), b(200000, 'b');
    ASSERT_TRUE(WriteFileAtomic(name, a));
    for (int kill = 0; kill < 20; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            for (;;)
                WriteFileAtomic(name, b);
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(useconds_t(200 * kill)); // kill it at different points of a save
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    const std::string bytes = app.Read("data.bin");
    EXPECT_TRUE(bytes == a || bytes == b);

    // Names of other programs and near misses stay.
    const std::vector<std::string> kept = {".data.bin.tmp.0123456789ABCDEF", "data.bin.tmp.0123456789abcdef",
                                           ".x.tmp.0123456789abcde", ".x.tmp.123.456.7", "notes.tmp"};
    for (const std::string &k : kept)
        app.Write(k, "user");
    app.Write("System/.jq.log.tmp.fedcba9876543210", "left");
    app.Write(".JQVidu.ini.tmp.0123456789abcdef", "left");
    EXPECT_GE(RemoveStaleTempFiles(app.Path()), 1);
    std::vector<std::string> expected = kept;
    expected.push_back("System");
    expected.push_back("data.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntryNames(app.Path()), expected);
    // Only the folder named: what lies below it is left to a sweep of that folder.
    EXPECT_EQ(EntryNames(app.File("System")), std::vector<std::string>{".jq.log.tmp.fedcba9876543210"});
    EXPECT_EQ(RemoveStaleTempFiles(app.File("System")), 1);
    EXPECT_TRUE(EntryNames(app.File("System")).empty());
    EXPECT_EQ(RemoveStaleTempFiles(app.Path()), 0);
    EXPECT_TRUE(WriteFileAtomic(name, a));
}

// A writer of earlier releases named the temporary files of one file ".<name>.XXXXXX": a sweep told
// that name removes those too, in any letter case, and nothing that only looks like them.
TEST_F(PathsTest, SweepToldAnEarlierWritersNameRemovesItsLeftoversToo) {
    const std::vector<std::string> removed = {".JQ_Input.txt.a1B2c3", ".jq_input.TXT.ZZZZZZ",
                                              ".JQ_Input.txt.tmp.0123456789abcdef"};
    const std::vector<std::string> kept = {
        "JQ_Input.txt",         "JQ_Input.txt.a1B2c3",  ".JQ_Input.txt.a1B2c", ".JQ_Input.txt.a1B2c34",
        ".JQ_Input.txt.a1-2c3", ".JQ_Input.txtXa1B2c3", ".Other.txt.a1B2c3",   ".JQ_Input.txt.a1B2c3.bak"};
    for (const std::string &name : removed)
        app.Write(name, "left");
    for (const std::string &name : kept)
        app.Write(name, "keep");
    EXPECT_EQ(RemoveStaleTempFiles(app.Path(), "JQ_Input.txt"), int(removed.size()));
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntryNames(app.Path()), expected);
}

TEST_F(PathsTest, DeleteFileTellsWhetherTheFileIsGone) {
    app.Write("gone.txt", "x");
    app.Write("folder/inner.txt", "x");
    EXPECT_TRUE(DeleteFile(app.File("gone.txt")));
    EXPECT_FALSE(app.Exists("gone.txt"));
    EXPECT_TRUE(DeleteFile(app.File("gone.txt"))); // not there: gone all the same
    EXPECT_FALSE(DeleteFile(app.File("folder")));  // a folder is no file
    EXPECT_TRUE(app.Exists("folder/inner.txt"));
    EXPECT_FALSE(DeleteFile(""));
}

// A write that fails half-way (a full disk; here a file size limit) leaves the old file whole.
TEST_F(PathsTest, AtomicWriteCutShortKeepsTheOldFile) {
    const std::string old(1000, 'o');
    app.Write("keep.bin", old);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto *previousHandler = std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileAtomic(app.File("keep.bin"), std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(app.Read("keep.bin"), old);
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"keep.bin"}));
}

// A file written in pieces appears whole at Commit, and not at all without it.
TEST_F(PathsTest, PiecewiseAtomicWriteAppearsOnlyAtCommit) {
    app.Write("out.txt", "old");
    const std::string piece(100000, 'p'); // large enough to start the disk on it
    // Without Commit the temporary file goes at once, also a large one that is let go on a worker.
    for (size_t pieces : {size_t(1), size_t(60)}) {
        {
            TAtomicFileWriter writer(app.File("out.txt"));
            ASSERT_TRUE(writer.Ok());
            for (size_t k = 0; k < pieces; ++k)
                EXPECT_TRUE(writer.Write(piece));
            EXPECT_TRUE(writer.Write("end"));
            EXPECT_EQ(app.Read("out.txt"), "old");
            EXPECT_EQ(EntryNames(app.Path()).size(), 2u); // the temporary file beside it
        }
        EXPECT_EQ(app.Read("out.txt"), "old");
        EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"out.txt"})) << pieces;
    }

    TAtomicFileWriter writer(app.File("out.txt"));
    EXPECT_TRUE(writer.Write(piece));
    EXPECT_TRUE(writer.Flush()); // on the disk, still under its temporary name
    EXPECT_EQ(app.Read("out.txt"), "old");
    EXPECT_TRUE(writer.Write("end"));
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(app.Read("out.txt"), piece + "end");
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"out.txt"}));
    EXPECT_FALSE(writer.Commit()); // once

    TAtomicFileWriter nowhere(app.File("missing/x.bin"));
    EXPECT_FALSE(nowhere.Ok());
    EXPECT_FALSE(nowhere.Write("data"));
    EXPECT_FALSE(nowhere.Flush());
    EXPECT_FALSE(nowhere.Commit());
}

// A file of many megabytes goes to the disk in steps while it is written; what is written is
// still whole at Commit, and a failed write in the middle still removes the temporary file.
TEST_F(PathsTest, LargeFileFlushedWhileWrittenStaysWhole) {
    app.Write("big.bin", "old");
    std::string piece(1u << 20, ' ');
    std::string expected;
    {
        TAtomicFileWriter writer(app.File("big.bin"));
        for (int k = 0; k < 20; ++k) {
            std::fill(piece.begin(), piece.end(), char('a' + k));
            ASSERT_TRUE(writer.Write(piece));
            expected += piece;
        }
        EXPECT_EQ(app.Read("big.bin"), "old");
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_TRUE(app.Read("big.bin") == expected); // not EXPECT_EQ: 20 MB in a failure message
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"big.bin"}));

    // Past the size limit the write fails, with flushes under way: nothing of it stays.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 12u << 20;
    auto *previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    {
        TAtomicFileWriter writer(app.File("big.bin"));
        for (int k = 0; k < 20 && !failed; ++k)
            failed = !writer.Write(piece);
        EXPECT_FALSE(writer.Ok());
        EXPECT_FALSE(writer.Commit());
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(app.Read("big.bin") == expected);
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"big.bin"}));
}

TEST_F(PathsTest, NamesWithANulAreRefused) {
    // The C library would stop at the NUL and reach "real.txt".
    app.Write("real.txt", "old");
    const std::string withNul = app.File("real.txt") + std::string(1, '\0') + "x";
    std::string bytes;
    EXPECT_FALSE(WriteFileAtomic(withNul, "new"));
    EXPECT_FALSE(ReadFileBytes(withNul, bytes));
    EXPECT_FALSE(FileExists(withNul));
    EXPECT_FALSE(DirectoryExists(app.Path() + std::string(1, '\0')));
    EXPECT_FALSE(ForceDirectories(app.File("made") + std::string(1, '\0') + "x"));
    EXPECT_EQ(app.Read("real.txt"), "old");
    EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{"real.txt"}));
    // A resolved name keeps the NUL, so the file routines still refuse it.
    EXPECT_FALSE(ReadFileBytes(ResolvePath(std::string("REAL.TXT") + '\0' + "x"), bytes));
}

TEST_F(PathsTest, LongestFileNamesCanBeWrittenAtomically) {
    for (size_t length : {200u, 240u, 255u}) {
        const std::string name(length, 'L');
        ASSERT_TRUE(WriteFileAtomic(app.File(name), "data")) << length;
        EXPECT_EQ(app.Read(name), "data");
        ASSERT_TRUE(WriteFileAtomic(app.File(name), "again")) << length; // replaces it
        EXPECT_EQ(app.Read(name), "again");
        EXPECT_EQ(EntryNames(app.Path()), (std::vector<std::string>{name}));
        std::filesystem::remove(app.File(name));
    }
    EXPECT_FALSE(WriteFileAtomic(app.File(std::string(256, 'L')), "data")); // no such name on disk
    EXPECT_TRUE(EntryNames(app.Path()).empty());
}

TEST_F(PathsTest, HostileNamesResolveWithoutHarm) {
    app.Write("Temp/EParam.txt", "e");
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"Temp\\\\eparam.TXT", app.File("Temp/EParam.txt")}, // empty components
        {"temp/./EPARAM.txt", app.File("Temp/./EParam.txt")},
        {"Temp/../TEMP/eparam.txt", app.File("Temp/../Temp/EParam.txt")},
        {"missing/../Temp", app.File("missing/../Temp")}, // nothing below a missing folder is searched
        {"", app.Path()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolvePath(c.name), c.expected) << c.name;
    // Too long for the file system: kept as spelled, and simply not found.
    const std::string longName(5000, 'x');
    EXPECT_EQ(ResolvePath(longName + "\\a"), app.File(longName + "/a"));
    EXPECT_FALSE(FileExists(ResolvePath(longName)));
    // Thousands of components, past the longest path the system takes.
    std::string deep, expected = app.Path();
    for (int i = 0; i < 3000; ++i) {
        deep += "Temp\\..\\";
        expected += "Temp/../";
    }
    EXPECT_EQ(ResolvePath(deep + "x"), expected + "x");
}

TEST_F(PathsTest, AtomicWriteThroughALinkKeepsTheLink) {
    app.Write("real.txt", "old");
    std::filesystem::create_symlink(app.File("real.txt"), app.File("link.txt"));
    ASSERT_TRUE(WriteFileAtomic(app.File("link.txt"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(app.File("link.txt")));
    EXPECT_EQ(app.Read("real.txt"), "new");
}

TEST_F(PathsTest, ReadFileBytesRefusesWhatIsNoFile) {
    std::string bytes = "stale";
    EXPECT_FALSE(ReadFileBytes(app.File("none"), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadFileBytes(app.Path(), bytes));
    ASSERT_EQ(::mkfifo((app.File("fifo")).c_str(), 0600), 0);
    EXPECT_FALSE(ReadFileBytes(app.File("fifo"), bytes)); // must not block
    app.Write("empty", "");
    EXPECT_TRUE(ReadFileBytes(app.File("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
}

} // namespace
