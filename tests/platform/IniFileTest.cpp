/*
 * Exercises TIniFile against real files: a test writes chosen bytes into the fixture's folder,
 * opens an object on them, reads or edits through it, then checks its answers or the bytes left on
 * disk. Edits stay in memory until UpdateFile or the destructor writes them, so many tests close
 * an inner scope before they look at the file. A second object on the same name then proves what
 * was really saved, since it shares no memory with the first. Loading cost is measured apart from
 * correctness, by the growth of a child process and by the processor time of one thread.
 */
#include "platform/IniFile.h"

#include "common/DamagedBytes.h"
#include "common/TempFolder.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture object for each test, so one test's files are not seen through
// another's dir member.
class IniFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test goes on to write its files straight
    // under the root.
    void SetUp() override { ASSERT_NE(dir.Path(), "/"); }
    // As a member it outlives the TIniFile locals of a test body, whose destructors may still
    // write into the folder.
    TTempFolder dir;
};

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
    // Spaces go from both ends of key and value, but the one inside "wire edm" stays.
    dir.Write("a.ini", "[Machine]\r\n  Speed  =  12 \r\nName= wire edm \r\n");
    TIniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadInteger("MACHINE", "speed", 0), 12);
    EXPECT_EQ(ini.ReadString("machine", "NAME", ""), "wire edm");
    EXPECT_TRUE(ini.SectionExists("mAcHiNe"));
    EXPECT_TRUE(ini.ValueExists("Machine", "SPEED"));
    EXPECT_FALSE(ini.ValueExists("Machine", "Other"));
    // Reading alone leaves the object unmodified, so its destructor has nothing to write.
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, EveryReadGivesItsDefault) {
    // Each value fails for its own reason: text after the digits, nothing at all, blanks only, a
    // prefix without digits, one more than the largest 32-bit integer, and text after a fraction.
    dir.Write("a.ini", "[S]\nBad=12a\nEmpty=\nSpace= \nHexBad=0x\nBig=2147483648\nFloatBad=1.5x\n");
    TIniFile missing(dir.File("none.ini"));
    TIniFile ini(dir.File("a.ini"));
    // The two objects reach the default by different ways: one has no file behind it, the other
    // has section S but not the key.
    for (const TIniFile *f : {&missing, &ini}) {
        EXPECT_EQ(f->ReadString("S", "Missing", "def"), "def");
        EXPECT_EQ(f->ReadInteger("S", "Missing", 7), 7);
        EXPECT_TRUE(f->ReadBool("S", "Missing", true));
        EXPECT_FALSE(f->ReadBool("S", "Missing", false));
        EXPECT_DOUBLE_EQ(f->ReadFloat("S", "Missing", 2.5), 2.5);
        EXPECT_EQ(f->ReadInteger("Nosection", "Bad", 3), 3);
    }
    for (const char *key : {"Bad", "Empty", "Space", "HexBad", "Big", "FloatBad"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ini.ReadInteger("S", key, -4), -4);
        // A boolean is parsed as an integer, so text that is no integer gives the boolean default
        // too.
        EXPECT_TRUE(ini.ReadBool("S", key, true));
    }
    // Big is left out here: 2147483648 overflows an int but is an ordinary double.
    for (const char *key : {"Bad", "Empty", "Space", "HexBad", "FloatBad"}) {
        SCOPED_TRACE(key);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", key, 0.25), 0.25);
    }
    EXPECT_EQ(ini.ReadString("S", "Empty", "def"), ""); // present but empty is not missing
    EXPECT_FALSE(missing.Modified());
    // Having nothing to save counts as success, not as a failed write.
    EXPECT_TRUE(missing.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini"))); // nothing written when nothing changed
}

TEST_F(IniFileTest, IntegerForms) {
    struct Case {
        const char *text;
        // The smallest int is spelled -2147483647 - 1 in the table because 2147483648 does not fit
        // an int, so the plain negative literal would have a wider type.
        int expected;
    } cases[] = {{"42", 42},
                 {"-17", -17},
                 {"+5", 5},
                 {"0x1F", 31},
                 {"$ff", 255},
                 {"0X10", 16},
                 {"-$10", -16},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"2147483648", 99},
                 {"1 2", 99},
                 {"1.5", 99},
                 {"0xG", 99},
                 {"-", 99},
                 {"$", 99}};
    std::string text = "[N]\n";
    // Keys are numbered by table index, so k6 holds "-$10": the sign comes first, then the
    // hexadecimal prefix, giving -16.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    dir.Write("n.ini", text);
    TIniFile ini(dir.File("n.ini"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ini.ReadInteger("N", "k" + std::to_string(i), 99), cases[i].expected) << cases[i].text;
        // 99 stands for no integer: then the value is left as it was.
        int value = 99;
        // The same 99 serves twice, as the default of ReadInteger and as the mark of a refused
        // text, so no valid case in the table may expect 99.
        EXPECT_EQ(ini.TryReadInteger("N", "k" + std::to_string(i), value), cases[i].expected != 99)
            << cases[i].text;
        EXPECT_EQ(value, cases[i].expected) << cases[i].text;
    }
    // A missing key and a missing section both answer false and leave the caller's 7 alone.
    int value = 7;
    EXPECT_FALSE(ini.TryReadInteger("N", "missing", value));
    EXPECT_FALSE(ini.TryReadInteger("None", "k0", value));
    EXPECT_EQ(value, 7);
}

TEST_F(IniFileTest, BooleansAreIntegers) {
    dir.Write("b.ini", "[B]\nTwo=2\nZero=0\nMinus=-1\nWord=true\n");
    TIniFile ini(dir.File("b.ini"));
    EXPECT_TRUE(ini.ReadBool("B", "Two", false));
    EXPECT_FALSE(ini.ReadBool("B", "Zero", true));
    // With 2 and -1 both true, the rule is "not zero" rather than "equal to 1".
    EXPECT_TRUE(ini.ReadBool("B", "Minus", false));
    EXPECT_FALSE(ini.ReadBool("B", "Word", false)); // no integer: the default
    ini.WriteBool("B", "On", true);
    ini.WriteBool("B", "Off", false);
    // The text is read before any save: a write is visible at once through the same object, and
    // booleans are stored as 1 and 0.
    EXPECT_EQ(ini.ReadString("B", "On", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "Off", ""), "0");
}

TEST_F(IniFileTest, FloatsAreLocaleFreeAndRoundTrip) {
    dir.Write("f.ini", "[F]\nA=0.125\nB=-1.5E3\nComma=1,5\n");
    TIniFile ini(dir.File("f.ini"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "A", 0), 0.125);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "B", 0), -1500);
    // "1,5" is refused as a whole and gives 9; stopping at the comma would have given 1.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "Comma", 9), 9);
    ini.WriteFloat("F", "C", 0.1);
    // The text is the short form that still reads back as the same double, not a long run of
    // digits such as 0.10000000000000001.
    EXPECT_EQ(ini.ReadString("F", "C", ""), "0.1");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "C", 0), 0.1);
}

TEST_F(IniFileTest, RewriteKeepsCommentsOrderAndUnknownKeys) {
    dir.Write("k.ini", "; head comment\n"
                       "\n"
                       "[One]\n"
                       "# note\n"
                       "B=2\n"
                       "a=1\n"
                       "\n"
                       "; belongs to Two\n"
                       "[Two]\n"
                       "X=9\n"
                       "\n");
    {
        // UpdateFile clears the modified state inside this scope, so the destructor at its end has
        // no change left to write.
        TIniFile ini(dir.File("k.ini"));
        ini.WriteInteger("one", "A", 5);    // existing key: changed in place, spelling of the file kept
        ini.WriteString("One", "New", "n"); // new key: after the last key of its section
        ini.WriteString("Two", "Y", "y");   // before the section's trailing blank line
        ini.WriteString("Three", "Z", "z"); // new section at the end
        EXPECT_TRUE(ini.Modified());
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_FALSE(ini.Modified());
    }
    // The input had bare line feeds, and the save ends every line with CR LF, untouched ones
    // included. "New=n" goes above the blank line and the comment for Two, although both still lie
    // within One by position.
    EXPECT_EQ(dir.Read("k.ini"), "; head comment\r\n"
                                 "\r\n"
                                 "[One]\r\n"
                                 "# note\r\n"
                                 "B=2\r\n"
                                 "a=5\r\n"
                                 "New=n\r\n"
                                 "\r\n"
                                 "; belongs to Two\r\n"
                                 "[Two]\r\n"
                                 "X=9\r\n"
                                 "Y=y\r\n"
                                 "\r\n"
                                 "[Three]\r\n"
                                 "Z=z\r\n");
    TIniFile again(dir.File("k.ini"));
    // Names come back in file order and in the file's spelling: the write to "A" left the key
    // listed as "a".
    EXPECT_EQ(again.ReadSection("One"), (std::vector<std::string>{"B", "a", "New"}));
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(IniFileTest, DestructorWritesPendingChangesAndCreatesFolders) {
    const std::string name = dir.File("sub/deeper/new.ini");
    {
        TIniFile ini(name);
        // Neither folder of the path exists yet, and UpdateFile is not called: closing the scope
        // has to create both and write the file.
        ini.WriteInteger("S", "K", 3);
    }
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 3);
}

TEST_F(IniFileTest, WriteReplacesWholeFileAndLeavesNoTemporaryFiles) {
    std::string big = "[S]\n";
    // The old text must be far longer than the new. It takes more than 30000 bytes and the result
    // 15, so writing over the start without cutting the rest would leave old keys behind.
    for (int i = 0; i < 2000; ++i)
        big += "Key" + std::to_string(i) + "=old value " + std::to_string(i) + "\n";
    dir.Write("w.ini", big);
    {
        TIniFile ini(dir.File("w.ini"));
        // Erasing takes the header along with the keys, which is why the saved file begins with
        // [T].
        ini.EraseSection("S");
        ini.WriteString("T", "Only", "new");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(dir.Read("w.ini"), "[T]\r\nOnly=new\r\n");
    // The folder listing would show a helper file left over from the save.
    EXPECT_EQ(EntryNames(dir.Path()), (std::vector<std::string>{"w.ini"}));
}

TEST_F(IniFileTest, FailedWriteReportsFalseAndKeepsState) {
    // The name is taken by a folder: the rename cannot replace it.
    std::filesystem::create_directories(dir.File("taken.ini/x"));
    // Opening a name that belongs to a folder does not stop the object from taking edits; the
    // trouble shows only when they are saved.
    TIniFile ini(dir.File("taken.ini"));
    ini.WriteString("S", "K", "v");
    EXPECT_FALSE(ini.UpdateFile());
    // The change stays pending after a failed save, so it is not lost and a later UpdateFile can
    // try again.
    EXPECT_TRUE(ini.Modified());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.ini/x")));
    // The failed save has to clean up as well: no temporary file may stay beside the folder.
    EXPECT_EQ(EntryNames(dir.Path()), (std::vector<std::string>{"taken.ini"}));
}

TEST_F(IniFileTest, GbkFileIsDecoded) {
    // "电流" and "速度" in GBK, values with a GBK word "高" too.
    dir.Write("g.ini", "[\xB2\xCE\xCA\xFD]\r\n\xB5\xE7\xC1\xF7=5\r\n\xCB\xD9\xB6\xC8=\xB8\xDF\r\n");
    {
        TIniFile ini(dir.File("g.ini"));
        // Names and values are converted on loading, so callers ask in UTF-8 whatever encoding the
        // file had.
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"参数"}));
        EXPECT_EQ(ini.ReadInteger("参数", "电流", 0), 5);
        EXPECT_EQ(ini.ReadString("参数", "速度", ""), "高");
        // One changed number is enough to convert the whole file on saving, including the line for
        // 速度, which was not touched.
        ini.WriteInteger("参数", "电流", 6);
    }
    // Written back as UTF-8.
    EXPECT_EQ(dir.Read("g.ini"), "[参数]\r\n电流=6\r\n速度=高\r\n");
}

// A value may hold bytes that are not UTF-8, such as a file name from a disk. It must come back as
// those bytes, not as the text they would mean in GBK.
TEST_F(IniFileTest, EveryValueReadsBackByteForByteWhateverTheOthersHold) {
    const std::string gbkName = "\xB2\xE2\xCA\xD4.iso"; // "测试.iso" as an older machine wrote it
    struct Case {
        const char *name;
        std::string before;
    } cases[] = {
        {"UTF-8 text beside it", "[RecentFile]\r\nFile1=测试.iso\r\n"},
        {"plain ASCII beside it", "[RecentFile]\r\nFile1=a.iso\r\n"},
        {"nothing beside it", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("v.ini", c.before);
        std::string other;
        {
            TIniFile ini(dir.File("v.ini"));
            // Empty in the third case, where there is no such key; the later reads must then still
            // find nothing.
            other = ini.ReadString("RecentFile", "File1", "");
            ini.WriteString("PowerFailed", "FileName", gbkName);
        }
        // Writing 0 and then 1 makes a real change in both passes, so the file is saved after each
        // reload and the second pass reads a twice-saved file.
        for (int reload = 0; reload < 2; ++reload) {
            TIniFile again(dir.File("v.ini"));
            // Decoding this line as GBK would give the UTF-8 bytes of 测试.iso, which are not the
            // bytes that were stored.
            EXPECT_EQ(again.ReadString("PowerFailed", "FileName", ""), gbkName);
            EXPECT_EQ(again.ReadString("RecentFile", "File1", ""), other);
            again.WriteInteger("System", "NormalClose", reload); // saved again: still the same
        }
    }
    // The first line, nine bytes with its line end, marks the file as already UTF-8. It tells the
    // next load not to take a line with other bytes for GBK.
    EXPECT_EQ(dir.Read("v.ini").substr(0, 9), "; UTF-8\r\n");

    // Without the marker a line that is no UTF-8 is GBK text; the UTF-8 lines beside it stay.
    dir.Write("m.ini", "[S]\r\nA=测试.iso\r\nB=" + gbkName + "\r\n");
    // The encoding is chosen line by line here: A is valid UTF-8 and stays, B is not and is
    // converted, so both give the same name.
    TIniFile mixed(dir.File("m.ini"));
    EXPECT_EQ(mixed.ReadString("S", "A", ""), "测试.iso");
    EXPECT_EQ(mixed.ReadString("S", "B", ""), "测试.iso");
}

// Processor seconds the calling thread has used.
double threadSeconds() {
    // Zeroed first, so a failed clock call gives 0 instead of a random time.
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are joined into one number: 2 s and 500000000 ns give 2.5.
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Memory that loading a file takes, measured in a child process: the peak resident size grows by
// less than `bound` bytes. Answers the growth, or -1 when the child failed.
long loadGrowth(const std::string &file) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    // The peak resident size does not go down again when memory is freed, so in a process that had
    // already peaked higher the load could show no growth. The child has usage figures of its own.
    const pid_t child = ::fork();
    if (child == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        // Stays -1 unless the file loads and its key reads as 1, so a failed load is not taken for
        // a cheap one.
        long growth = -1;
        {
            TIniFile ini(file);
            // The key is looked up before the second sample, so memory used by the first lookup
            // counts as well.
            if (!ini.Unreadable() && ini.ReadInteger("S", "K", 0) == 1) {
                ::getrusage(RUSAGE_SELF, &after);
                // Linux gives ru_maxrss in kilobytes; a growth of 2048 becomes 2097152 bytes.
                growth = (after.ru_maxrss - before.ru_maxrss) * 1024;
            }
        }
        // _exit leaves without unwinding or exit handlers, so the child neither runs the fixture's
        // destructor nor flushes output buffers copied from the parent.
        const bool sent = ::write(pipeFds[1], &growth, sizeof growth) == ssize_t(sizeof growth);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end, so if the child dies early, or fork failed, the
    // read meets end of file instead of waiting, and the answer is -1.
    long growth = -1;
    if (::read(pipeFds[0], &growth, sizeof growth) != ssize_t(sizeof growth))
        growth = -1;
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return growth;
}

TEST_F(IniFileTest, FileOfLineBreaksLoadsLeanAndSavesWhole) {
    std::string bytes = "[S]\r\nK=1\r\n";
    // The ten bytes of real content are followed by line feeds up to 4 MiB, which makes about 4.2
    // million empty lines.
    bytes.resize(4u << 20, '\n');
    dir.Write("lines.ini", bytes);
    // One string per line took more than 32 bytes for each one-byte line.
    const long growth = loadGrowth(dir.File("lines.ini"));
    // Checked on its own because the -1 of a failed child would pass the upper bound.
    EXPECT_GE(growth, 0);
    // The bound is 64 MiB for this file; 32 bytes for each line would take about twice that.
    EXPECT_LT(growth, 16 * long(bytes.size()));

    // Empty lines and bare comment lines are both tried, since either kind has to survive a save
    // though it holds no key.
    for (const std::string &line : {std::string("\n"), std::string(";\r\n")}) {
        std::string small = "[S]\r\nK=1\r\n";
        while (small.size() < 65536)
            small += line;
        dir.Write("small.ini", small);
        {
            TIniFile ini(dir.File("small.ini"));
            ini.WriteInteger("S", "K", 2);
        }
        const std::string saved = dir.Read("small.ini");
        // Sixteen bytes cover the ten of the section and key plus three empty lines, or plus two
        // comment lines of three bytes.
        EXPECT_EQ(saved.substr(0, 16),
                  line == "\n" ? "[S]\r\nK=2\r\n\r\n\r\n\r\n" : "[S]\r\nK=2\r\n;\r\n;\r\n");
        // Equal counts of line feeds show that no line was dropped, merged or added.
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), std::count(small.begin(), small.end(), '\n'));
    }
}

TEST_F(IniFileTest, Utf8BomAndLfEndings) {
    // The last line has no line end and must still count as a key.
    dir.Write("u.ini", "\xEF\xBB\xBF[Sec]\nKey=值\nLast=x");
    TIniFile ini(dir.File("u.ini"));
    EXPECT_TRUE(ini.SectionExists("Sec"));
    EXPECT_EQ(ini.ReadString("Sec", "Key", ""), "值");
    EXPECT_EQ(ini.ReadString("Sec", "Last", ""), "x");

    // A second mark is text of the first line, and stays so through a save.
    dir.Write("b.ini", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk=v\n[T]\nx=1\n");
    {
        TIniFile twice(dir.File("b.ini"));
        // The mark left in front of [S] keeps that line from being a header, so k=v belongs to no
        // section and only T is listed.
        EXPECT_EQ(twice.ReadSections(), std::vector<std::string>{"T"});
        twice.WriteInteger("T", "y", 2);
    }
    // If the leftover mark stood first in the saved file, this load would strip it as the file's
    // own mark and S would turn into a section.
    TIniFile again(dir.File("b.ini"));
    EXPECT_EQ(again.ReadSections(), std::vector<std::string>{"T"});
    EXPECT_FALSE(again.ValueExists("S", "k"));
}

TEST_F(IniFileTest, DuplicatesFirstWins) {
    dir.Write("d.ini", "[S]\nK=1\nK=2\n[s]\nK=3\nL=4\n");
    TIniFile ini(dir.File("d.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    // [S] and [s] act as one section: L is found in the second part, while the K there stays
    // hidden behind the first.
    EXPECT_EQ(ini.ReadInteger("S", "L", 0), 4);
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"K", "L"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S"}));
    ini.DeleteKey("S", "k"); // all copies, so that no older value comes back
    EXPECT_FALSE(ini.ValueExists("S", "K"));
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 0);
}

TEST_F(IniFileTest, SectionReadingAndErasing) {
    dir.Write("s.ini", "[A]\nx=1\n; c\ny = two\n[B]\nz=3\n");
    TIniFile ini(dir.File("s.ini"));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "y"}));
    // Values are listed as key=value without the spaces around the sign, and the comment between
    // the two keys is left out.
    EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"x=1", "y=two"}));
    EXPECT_TRUE(ini.ReadSection("Missing").empty());

    ini.DeleteKey("A", "X");
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"y"}));
    EXPECT_TRUE(ini.Modified());

    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadInteger("B", "z", -1), -1);
    ASSERT_TRUE(ini.UpdateFile());
    // The comment keeps its place after the key above it is gone, and "y = two" is saved without
    // its spaces though it was not edited.
    EXPECT_EQ(dir.Read("s.ini"), "[A]\r\n; c\r\ny=two\r\n");
}

TEST_F(IniFileTest, WritesThatWouldBreakTheFileAreRefused) {
    TIniFile ini(dir.File("r.ini"));
    ini.WriteString("S", "a=b", "1");
    ini.WriteString("S", "", "1");
    ini.WriteString("S", ";c", "1");
    // Written as it is, this value would end its line and start a section named Other.
    ini.WriteString("S", "K", "line\r\n[Other]");
    ini.WriteString("S]", "K", "1");
    ini.WriteString("", "K", "1");
    // All six writes are dropped without a trace: no pending change, and no empty section S left
    // from a refused key.
    EXPECT_FALSE(ini.Modified());
    EXPECT_TRUE(ini.ReadSections().empty());
    // Outer spaces are no reason to refuse; they are trimmed just as they are on loading.
    ini.WriteString(" S ", " K ", " v ");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
}

TEST_F(IniFileTest, UnchangedWriteDoesNotMarkModified) {
    dir.Write("m.ini", "[S]\nK=1\n");
    TIniFile ini(dir.File("m.ini"));
    // The new text "1" equals the stored one, so the file is not rewritten merely to change its
    // line endings.
    ini.WriteInteger("S", "K", 1);
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, DamagedBytesReadAndSurviveASave) {
    // GBK section and value, a byte that is neither UTF-8 nor GBK, a NUL inside a value, a 1 MB line.
    const std::string longValue(1 << 20, 'x');
    // The NUL is added as a single char, because text given as a C string would end there.
    dir.Write("bad.ini", std::string("[\xB2\xCE\xCA\xFD]\r\nName=\xB8\xDF\xFF\r\nNul=a") + '\0' +
                             "b\r\nLong=" + longValue + "\r\n");
    {
        TIniFile ini(dir.File("bad.ini"));
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"参数"}));
        // The valid pair before it is decoded, and only the stray byte becomes U+FFFD. That
        // replacement is valid UTF-8 itself, so later loads leave it alone.
        EXPECT_EQ(ini.ReadString("参数", "Name", ""), "高\uFFFD");
        EXPECT_EQ(ini.ReadString("参数", "Nul", ""), std::string("a\0b", 3));
        EXPECT_EQ(ini.ReadString("参数", "Long", ""), longValue);
        ini.WriteInteger("参数", "Extra", 1);
    }
    // Saved as UTF-8 and read back the same, not decoded as GBK a second time.
    EXPECT_TRUE(IsValidUtf8(dir.Read("bad.ini")));
    TIniFile again(dir.File("bad.ini"));
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"参数"}));
    EXPECT_EQ(again.ReadString("参数", "Name", ""), "高\uFFFD");
    EXPECT_EQ(again.ReadInteger("参数", "Extra", 0), 1);
    EXPECT_EQ(again.ReadString("参数", "Long", "").size(), longValue.size());
}

// What is saved reads back the same, whatever bytes the file held.
TEST_F(IniFileTest, RandomDamagedFilesRoundTrip) {
    // Whole and half characters are mixed on purpose: \xB8\xDF is a GBK word, \xC3 followed by
    // \xA4 happens to form valid UTF-8, and each half alone is damaged.
    const std::vector<std::string> pieces = {
        "[",     "]",        "=",    "\r", "\n",       std::string(1, '\0'),
        ";",     " ",        "a",    "K",  "\xB8\xDF", "\xFF",
        "\xB8",  "\xC3",     "\xA4", "é",  "[S]\n",    "[s]\r\n",
        "k=v\n", "K = 12\n", "\t",   "#"};
    // The fixed seed gives the same files on each run, so a failing round can be repeated.
    std::mt19937 random(20260705);
    for (int round = 0; round < 150; ++round) {
        std::string bytes;
        // Between 0 and 59 pieces; 0 tests an empty file.
        const int count = int(random() % 60);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        dir.Write("r.ini", bytes);
        TIniFile ini(dir.File("r.ini"));
        // No piece contains a Z, so this adds a new section in each round and the save has
        // something to write.
        ini.WriteString("Zz", "key", "value");
        ASSERT_TRUE(ini.UpdateFile());
        const std::string saved = dir.Read("r.ini");
        ASSERT_TRUE(IsValidUtf8(saved)) << ::testing::PrintToString(bytes);
        TIniFile again(dir.File("r.ini"));
        // The reloaded file is compared with the object that wrote it, not with the input, whose
        // damaged bytes may have been replaced on loading.
        ASSERT_EQ(again.ReadSections(), ini.ReadSections()) << ::testing::PrintToString(bytes);
        for (const std::string &section : ini.ReadSections())
            ASSERT_EQ(again.ReadSectionValues(section), ini.ReadSectionValues(section))
                << ::testing::PrintToString(bytes);
    }
}

TEST_F(IniFileTest, ManySectionsAreListedInLinearTime) {
    // A damaged file of tens of thousands of sections must not stall the program.
    std::string bytes;
    constexpr int sections = 60000;
    for (int i = 0; i < sections; ++i)
        bytes += "[S" + std::to_string(i) + "]\n";
    // Repeats S0 in another case: 60001 headers must give 60000 names, with the last one still
    // S59999.
    bytes += "[s0]\n";
    dir.Write("many.ini", bytes);
    // The processor time of this thread, not the clock on the wall: a loaded machine stretches the
    // one but not the other. A search per section takes minutes here; the set well under a second.
    const double start = threadSeconds();
    TIniFile ini(dir.File("many.ini"));
    const std::vector<std::string> names = ini.ReadSections();
    EXPECT_LT(threadSeconds() - start, 10.0);
    ASSERT_EQ(names.size(), size_t(sections));
    EXPECT_EQ(names.back(), "S" + std::to_string(sections - 1));
}

TEST_F(IniFileTest, OversizedFileIsTakenAsDamagedAndKeptBeforeItIsWrittenOver) {
    // Well-formed text, 13 bytes over 16 MiB, so only its size can make it unreadable.
    const std::string bytes = "[S]\r\nK=1\r\n;" + std::string(16 << 20, 'x') + "\r\n";
    dir.Write("huge.ini", bytes);
    {
        TIniFile ini(dir.File("huge.ini"));
        EXPECT_TRUE(ini.Unreadable());
        // Nothing of the file is used, not even the valid key at its start, so the default comes
        // back.
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
        EXPECT_FALSE(ini.SectionExists("S"));
        ini.WriteInteger("S", "K", 2);
        EXPECT_TRUE(ini.UpdateFile());
        // The copy is made by the save itself, before the new text takes the old file's place.
        EXPECT_EQ(ini.DamagedCopy(), dir.File("huge.ini.damaged"));
        ini.WriteInteger("S", "K", 3); // later saves keep no second copy
        EXPECT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(dir.Read("huge.ini"), "[S]\r\nK=3\r\n");
    // The full length shows that the whole file was kept, not just a part that could be read.
    EXPECT_EQ(std::filesystem::file_size(dir.File("huge.ini.damaged")), bytes.size());

    // A second damaged file does not replace the first copy.
    dir.Write("huge.ini", bytes);
    TIniFile again(dir.File("huge.ini"));
    again.WriteInteger("S", "K", 4);
    EXPECT_TRUE(again.UpdateFile());
    // The plain name is taken by the first copy, so a number is added to it.
    EXPECT_EQ(again.DamagedCopy(), dir.File("huge.ini.damaged.1"));
    EXPECT_EQ(std::filesystem::file_size(dir.File("huge.ini.damaged")), bytes.size());
}

TEST_F(IniFileTest, AFilteredReadKeepsOnlyItsKeysAndWritesNothing) {
    std::string bytes = "; note\r\n[Pitch]\r\nX1=5\r\n";
    for (int i = 0; i < 20000; ++i)
        bytes += "[Other" + std::to_string(i) + "]\r\nZ" + std::to_string(i) + "=1\r\n";
    bytes += "[PITCH]\r\nX2=6\r\nY1=7\r\n";
    dir.Write("Pitch.ini", bytes);
    // The filter sees section and key and answers whether to keep the key; it looks at the first
    // character, so it needs a key that is not empty.
    TIniFile ini(dir.File("Pitch.ini"), [](std::string_view, std::string_view key) { return key[0] == 'X'; });
    // A section with no kept key is not listed, so the 20000 others vanish, and the two Pitch
    // parts appear once in the first spelling.
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Pitch"});
    EXPECT_EQ(ini.ReadInteger("pitch", "X1", 0), 5);
    EXPECT_EQ(ini.ReadInteger("PITCH", "X2", 0), 6); // a later section of the same name
    EXPECT_FALSE(ini.ValueExists("PITCH", "Y1"));
    // Keys turned down by the filter are no stray lines.
    EXPECT_FALSE(ini.StrayLines());
    ini.WriteInteger("Pitch", "X1", 9);
    ini.EraseSection("Pitch");
    // The object holds only part of the file, so saving it would lose the rest. UpdateFile
    // therefore answers true and leaves the disk as it was, despite the two edits.
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(dir.Read("Pitch.ini") == bytes);

    // Without a filter: the whole file, written as any other.
    TIniFile whole(dir.File("Pitch.ini"), TIniFile::TKeyFilter{});
    EXPECT_EQ(whole.ReadInteger("PITCH", "Y1", 0), 7);
    EXPECT_EQ(whole.ReadInteger("Other5", "Z5", 0), 1);
    whole.WriteInteger("Pitch", "X1", 9);
    EXPECT_TRUE(whole.UpdateFile());
    // The temporary object reads the saved file and is gone by the end of the statement.
    EXPECT_EQ(TIniFile(dir.File("Pitch.ini")).ReadInteger("Pitch", "X1", 0), 9);
}

TEST_F(IniFileTest, StrayLinesAndADamagedCopyMadeOnce) {
    struct Case {
        std::string bytes;
        bool stray;
    } cases[] = {
        {"[S]\r\nK=1\r\n; note\r\n# note\r\n\r\n", false},
        {"K=1\r\n[S]\r\n", true},                  // a key before any section
        {"[S]\r\nno key here\r\n", true},          // text that is no key
        {std::string("[S]\r\nK=a\tb\r\n"), false}, // a tab is text
        {Utf16Le("[S]\r\nK=1\r\n"), true},         // UTF-16 without a mark
        {std::string(300, '\0'), true},            // NUL bytes
        {std::string("[S]\r\nK=1\x1B\r\n"), true}, // a control character
        {std::string("[S]\r\nK=1\x7F\r\n"), true},
        {"\xFF\xFE[\0S\0]\0\r\0\n\0", true}, // UTF-16
    };
    // The last case stays in t.ini after the loop, and the copy checks further down work on it.
    for (const Case &c : cases) {
        dir.Write("t.ini", c.bytes);
        EXPECT_EQ(TIniFile(dir.File("t.ini")).StrayLines(), c.stray) << ::testing::PrintToString(c.bytes);
        // The same with a filter that keeps none of the keys (the start-up check of a table).
        EXPECT_EQ(TIniFile(dir.File("t.ini"), [](std::string_view, std::string_view) { return false; })
                      .StrayLines(),
                  c.stray)
            << ::testing::PrintToString(c.bytes);
    }
    // What is written never reads as damaged: a control character is refused as a line break is.
    {
        TIniFile ini(dir.File("w.ini"));
        ini.WriteString("S", "K", "kept");
        // Each bad text is tried as a value, inside a key and inside a section name, so all three
        // places have to refuse it.
        for (const std::string &bad : {std::string("a\0b", 3), std::string("a\x01"), std::string("\x7F")}) {
            ini.WriteString("S", "K", bad);
            ini.WriteString("S", "New" + bad + "Key", "1");
            ini.WriteString("S" + bad + "S", "K", "1");
        }
        ini.WriteString("S", "Tab", "a\tb");
        EXPECT_TRUE(ini.UpdateFile());
    }
    TIniFile written(dir.File("w.ini"));
    EXPECT_FALSE(written.StrayLines());
    // The refused values did not overwrite "kept", and no key or section with a control character
    // was added.
    EXPECT_EQ(written.ReadSectionValues("S"), (std::vector<std::string>{"K=kept", "Tab=a\tb"}));
    EXPECT_EQ(written.ReadSections(), std::vector<std::string>{"S"});
    // Kept in place, once however often it is found; refused, it reads as empty and is written anew.
    for (int i = 0; i < 2; ++i) {
        TIniFile ini(dir.File("t.ini"));
        // Unlike a save, this keeps the copy without touching the original, so the second pass
        // meets the same bytes and comes back to the same copy.
        ASSERT_TRUE(ini.KeepDamagedCopy());
        EXPECT_EQ(ini.DamagedCopy(), dir.File("t.ini.damaged"));
        EXPECT_TRUE(dir.Read("t.ini") == std::end(cases)[-1].bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("t.ini.damaged.1")));
    TIniFile ini(dir.File("t.ini"));
    // Refusing drops what was loaded, so the save holds only the new key. The old bytes remain in
    // the copy made above, and no further one is added.
    ini.Refuse();
    EXPECT_FALSE(ini.SectionExists("S"));
    ini.WriteInteger("S", "K", 2);
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(dir.Read("t.ini"), "[S]\r\nK=2\r\n");
    EXPECT_TRUE(dir.Read("t.ini.damaged") == std::end(cases)[-1].bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.File("t.ini.damaged.1")));
}

} // namespace

TEST_F(IniFileTest, LookupsStayRightThroughEdits) {
    // Two parts of A with B between them, and B has no key yet: an insertion, a deletion or an
    // erased section each moves the lines that follow.
    dir.Write("e.ini", "[A]\nx=1\n; trailing note\n\n[B]\n; only a note\n[a]\nx=9\nw=5\n");
    TIniFile ini(dir.File("e.ini"));
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1); // the look-up index is built here
    ini.WriteInteger("A", "new", 2);            // goes before the note
    ini.WriteInteger("B", "b1", 3);
    ini.WriteInteger("C", "c1", 4); // a new section
    EXPECT_EQ(ini.ReadInteger("A", "NEW", 0), 2);
    EXPECT_EQ(ini.ReadInteger("b", "B1", 0), 3);
    EXPECT_EQ(ini.ReadInteger("c", "c1", 0), 4);
    EXPECT_EQ(ini.ReadInteger("A", "w", 0), 5); // from the second copy of the section
    // Both copies of x have to go; removing only x=1 would bring up the 9 from the second part.
    ini.DeleteKey("A", "x");
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 0);
    ini.WriteInteger("A", "x", 7);
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 7);
    // This takes lines out of the middle, so c1 and the second part of A, which lie after them,
    // must still be found.
    ini.EraseSection("B");
    EXPECT_EQ(ini.ReadInteger("C", "c1", 0), 4);
    EXPECT_EQ(ini.ReadInteger("A", "new", 0), 2);
    ASSERT_TRUE(ini.UpdateFile());

    TIniFile again(dir.File("e.ini"));
    // The two defaults differ, so a key missing from both objects fails here instead of matching.
    for (const char *key : {"x", "new", "w"})
        EXPECT_EQ(again.ReadInteger("A", key, -1), ini.ReadInteger("A", key, -2)) << key;
    EXPECT_EQ(again.ReadInteger("C", "c1", -1), 4);
    EXPECT_FALSE(again.SectionExists("B"));
    // The parts of A are not merged: new and x stand in the first, above its note, and [a] keeps
    // w. The note inside B went with its section.
    EXPECT_EQ(dir.Read("e.ini"),
              "[A]\r\nnew=2\r\nx=7\r\n; trailing note\r\n\r\n[a]\r\nw=5\r\n[C]\r\nc1=4\r\n");
}
