/*
 * Checks how parameter sets get into a TEparList and how they are found again. Sets come from a
 * text file, from a binary library file or from AddRecord, and they are appended to what the list
 * already holds. A failed load must leave the list unchanged. Values that a text file leaves out,
 * and lookups that find nothing, fall back to the global InitEpar, which the fixture replaces with
 * InitSet for the length of a test.
 */
#include "machine/EparList.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default set of "InitEpar.ini".
const TEparRecord InitSet{999, 4, 2, 12, 6, 100, 0, 7};

// Stores the low byte first: 137 (0x0089) becomes 0x89, 0x00. The string must already reach past
// offset + 1, since nothing is appended.
void PutWord(std::string &bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// One 72-byte library record; the bytes the reader ignores are filled with noise.
std::string LibRecord(const TEparRecord &r) {
    // Nonzero filler makes a reader that takes a field from a wrong offset show up as a wrong
    // value, where zeros could pass unnoticed.
    std::string bytes(EparLibRecordBytes, '\x5A');
    // A negative number is stored as its 16-bit two's complement, so -2 is written as 0xFFFE and
    // must be read back as -2.
    PutWord(bytes, 14, static_cast<uint16_t>(r.ENumber));
    PutWord(bytes, 16, r.W_Sp);
    PutWord(bytes, 18, r.I_Max);
    PutWord(bytes, 20, r.Pul_On);
    PutWord(bytes, 22, r.P_Ratio);
    PutWord(bytes, 24, r.Voltage);
    PutWord(bytes, 26, r.Auxiliary);
    PutWord(bytes, 28, r.Speed);
    return bytes;
}

class EparListTest : public ::testing::Test {
protected:
    // InitEpar is global and shared with other tests, so the old value is kept here and put back
    // in TearDown.
    void SetUp() override {
        saved_ = globaldata::AppInformation.InitEpar;
        globaldata::AppInformation.InitEpar = InitSet;
    }
    void TearDown() override { globaldata::AppInformation.InitEpar = saved_; }

    TTempFolder folder_;
    TEparList list_;

private:
    TEparRecord saved_;
};

TEST_F(EparListTest, TextFileReadsPairsOverTheInitialSet) {
    folder_.Write("Temp/EParam.txt", "E5\r\n4 2 12 6 100 0 7\r\nE7\r\n3 1\r\n");
    // The check writes "EParam.txt"; the list asks for "Eparam.txt".
    ASSERT_TRUE(list_.LoadTextFile("Temp\\Eparam.txt"));
    ASSERT_EQ(list_.Count(), 2);
    TEparRecord r;
    list_.GetRecord(0, r);
    EXPECT_EQ(r, (TEparRecord{5, 4, 2, 12, 6, 100, 0, 7}));
    list_.GetRecord(1, r);
    // The line "3 1" gives just the first two values; 12, 6, 100, 0 and 7 come from InitSet, not
    // from the E5 set before it.
    EXPECT_EQ(r, (TEparRecord{7, 3, 1, 12, 6, 100, 0, 7}));
}

TEST_F(EparListTest, TextFileLineCases) {
    // A value line before any E line, offset constants with their value lines, blank lines,
    // runs of blanks, tokens that are no number, surplus tokens, an E number out of range.
    folder_.Write("Temp/Eparam.txt", "1 2 3 4 5 6 7\n"
                                     "H1\n"
                                     "150\n"
                                     "\n"
                                     "E-3\n"
                                     "  2   x1\t5 70000 -1 9 10 11 12  \n"
                                     "E99999\n"
                                     "4\n");
    ASSERT_TRUE(list_.LoadTextFile("Temp\\Eparam.txt"));
    ASSERT_EQ(list_.Count(), 3);
    TEparRecord r;
    list_.GetRecord(0, r);
    // Values before the first E line form a set with number 0. The H1 line and its 150 add no set.
    EXPECT_EQ(r, (TEparRecord{0, 1, 2, 3, 4, 5, 6, 7}));
    list_.GetRecord(1, r);
    // From the line after E-3: 2 is taken, "x1" is no number and gives 0, 5 is taken, 70000 and -1
    // do not fit 16 unsigned bits and give 0, then 9 and 10 follow. The surplus 11 and 12 are
    // dropped.
    EXPECT_EQ(r, (TEparRecord{-3, 2, 0, 5, 0, 0, 9, 10}));
    list_.GetRecord(2, r);
    // E99999 is out of range, so its set gets number 0 but still takes the 4 from its value line.
    EXPECT_EQ(r, (TEparRecord{0, 4, 2, 12, 6, 100, 0, 7}));
}

TEST_F(EparListTest, LoadingAppendsAndFailuresLeaveTheListAsItWas) {
    list_.AddRecord(TEparRecord{1, 1, 1, 1, 1, 1, 1, 1});
    folder_.Write("Temp/Eparam.txt", "E2\n4 4\n");
    // The explicit length of 10 keeps the three zero bytes; built from the plain literal, the
    // string would end before them and be a valid text file.
    folder_.Write("Temp/Binary.txt", std::string("E3\n4 4\n\0\0\0", 10));
    // 72 + 3 bytes is not a whole number of records, so even the intact first record must not be
    // added.
    folder_.Write("System/Torn.jq", LibRecord(TEparRecord{4, 1, 1, 1, 1, 1, 1, 1}) + "abc");

    EXPECT_FALSE(list_.LoadTextFile("Temp\\Missing.txt"));
    EXPECT_FALSE(list_.LoadTextFile("Temp\\Binary.txt"));
    EXPECT_FALSE(list_.LoadLibraryFile("System\\Missing.jq", true));
    EXPECT_FALSE(list_.LoadLibraryFile("System\\Torn.jq", false));
    EXPECT_FALSE(list_.LoadLibraryFile("Temp", false)); // a folder
    EXPECT_EQ(list_.Count(), 1);

    ASSERT_TRUE(list_.LoadTextFile("Temp\\Eparam.txt"));
    ASSERT_EQ(list_.Count(), 2);
    TEparRecord r;
    list_.GetRecord(0, r);
    EXPECT_EQ(r.ENumber, 1);
    list_.GetRecord(1, r);
    EXPECT_EQ(r.ENumber, 2);

    list_.Clear();
    EXPECT_EQ(list_.Count(), 0);
}

TEST_F(EparListTest, LibraryFileFieldsAndFixedFlag) {
    folder_.Write("System/PVM1Epar.jq", LibRecord(TEparRecord{12, 1, 5, 137, 8, 80, 3, 10}) +
                                            LibRecord(TEparRecord{-2, 4, 0, 99, 300, 200, 65535, 0}));
    TEparList fixed;
    // With the flag set, Voltage becomes 100 and Auxiliary 0 whatever the file holds: 80 and 3 in
    // the first record, 200 and 65535 in the second. The differing case of the file name must not
    // matter.
    ASSERT_TRUE(fixed.LoadLibraryFile("System\\pvm1epar.JQ", true));
    ASSERT_EQ(fixed.Count(), 2);
    TEparRecord r;
    fixed.GetRecord(0, r);
    EXPECT_EQ(r, (TEparRecord{12, 1, 5, 137, 8, 100, 0, 10}));
    fixed.GetRecord(1, r);
    EXPECT_EQ(r, (TEparRecord{-2, 4, 0, 99, 300, 100, 0, 0}));

    // A full path works as well as one relative to the program folder, and without the flag 200
    // and 65535 come through unchanged.
    ASSERT_TRUE(list_.LoadLibraryFile(folder_.File("System/PVM1Epar.jq"), false));
    ASSERT_EQ(list_.Count(), 2);
    list_.GetRecord(1, r);
    EXPECT_EQ(r, (TEparRecord{-2, 4, 0, 99, 300, 200, 65535, 0}));

    folder_.Write("System/Empty.jq", "");
    // An empty file is a valid library of zero records, unlike a missing one: the load succeeds
    // and the count stays 2.
    EXPECT_TRUE(list_.LoadLibraryFile("System\\Empty.jq", true));
    EXPECT_EQ(list_.Count(), 2);
}

TEST_F(EparListTest, LookupsAnswerTheFirstMatchOrTheInitialSet) {
    list_.AddRecord(TEparRecord{5, 1, 0, 0, 0, 0, 0, 0});
    list_.AddRecord(TEparRecord{-1, 2, 0, 0, 0, 0, 0, 0});
    list_.AddRecord(TEparRecord{5, 3, 0, 0, 0, 0, 0, 0});
    TEparRecord r;
    EXPECT_TRUE(list_.FindNumber(5, r));
    EXPECT_EQ(r.W_Sp, 1);
    EXPECT_TRUE(list_.FindNumber(-1, r));
    EXPECT_EQ(r.W_Sp, 2);
    // 65535 is not -1: numbers outside 16 bits find nothing.
    EXPECT_FALSE(list_.FindNumber(65535, r));
    EXPECT_EQ(r, InitSet);
    EXPECT_FALSE(list_.FindNumber(6, r));
    EXPECT_EQ(r, InitSet);

    for (int index : {-1, 3, 1000}) {
        // Cleared before each lookup, so that a GetRecord which leaves r alone cannot pass with
        // the result of the round before. Index 3 is the first one past the end.
        r = TEparRecord{};
        list_.GetRecord(index, r);
        EXPECT_EQ(r, InitSet) << index;
    }
    list_.GetRecord(2, r);
    EXPECT_EQ(r.W_Sp, 3);
}

} // namespace
