/*
 * Tests the library of cutting parameters from the bytes up: encoding a record, loading and saving
 * lists, building the 12-character search key, and reading the selection tables and the stored
 * choice. A selection is turned into a key, and the key is what a record in a list is found by.
 * The expected bytes and codes are written out by hand, so a change in the file format shows here
 * first. User numbers are drawn from a range that depends on the parameter type, with the user
 * list telling which are taken.
 */
#include "dialogs/EparLibList.h"

#include "EparLibFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// char may be signed, in which case 0xFB would compare as -5 and not as 251.
uint8_t byteAt(const std::string &b, size_t i) {
    return uint8_t(b[i]);
}

} // namespace

// Numbers are little-endian: 101 is stored as 65 00 and -5 as FB FF. The bytes between fields must
// be zero, or two equal records could differ in the file.
TEST(EparLibRecord, WrittenFieldByField) {
    TEparLibRecord r = MakeEparLibRecord("000000100011", '1', 101, {1, 2, 3, 4, 5, 6, 7}, -5);
    r.TapOffset = 0.5f;
    std::memcpy(r.Speed, "12.3       ", 11);
    const std::string b = EncodeEparLibRecord(r);
    ASSERT_EQ(b.size(), 72u);
    EXPECT_EQ(b.substr(0, 13), "0000001000111");
    EXPECT_EQ(byteAt(b, 13), 0);
    EXPECT_EQ(byteAt(b, 14), 0x65);
    EXPECT_EQ(byteAt(b, 15), 0x00);
    // Checks the low bytes from offset 16 on, two bytes to a value.
    for (int p = 0; p < 7; ++p)
        EXPECT_EQ(byteAt(b, 16 + 2 * size_t(p)), p + 1);
    EXPECT_EQ(byteAt(b, 40), 0xFB);
    EXPECT_EQ(byteAt(b, 41), 0xFF);
    EXPECT_EQ(byteAt(b, 42), 0);
    EXPECT_EQ(byteAt(b, 43), 0);
    // The length is given because the text starts with zero bytes and would otherwise end at once.
    EXPECT_EQ(b.substr(44, 4), std::string("\x00\x00\x00\x3F", 4)); // 0.5f little-endian
    EXPECT_EQ(b.substr(58, 11), "12.3       ");
    EXPECT_EQ(b.substr(69, 3), std::string(3, '\0'));

    const TEparLibRecord back = DecodeEparLibRecord(b);
    EXPECT_EQ(EncodeEparLibRecord(back), b);
    EXPECT_EQ(EparLibSpeedText(back), "12.3       ");
}

TEST(EparLibList, FilesLoadWholeRecordsInOrder) {
    TTempFolder folder;
    std::vector<TEparLibRecord> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(MakeEparLibRecord("000000100011", char('1' + i), 101 + i));
    folder.Write("a.JQ", EncodeEparLibRecords(records));
    // 73 bytes: one whole record and a stray byte, which is ignored without failing the load.
    folder.Write("torn.JQ", EncodeEparLibRecord(records[0]) + "x");

    TEparLibList list;
    ASSERT_TRUE(list.LoadFromFile(folder.File("a.JQ")));
    ASSERT_EQ(list.Count(), 3);
    TEparLibRecord r;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(list.Get(i, r));
        EXPECT_EQ(r.ENo, 101 + i);
    }
    // Appends: the list is not cleared by a load.
    ASSERT_TRUE(list.LoadFromFile(folder.File("torn.JQ")));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_FALSE(list.LoadFromFile(folder.File("none.JQ")));

    // Saved whole and read back the same; the torn tail is gone.
    ASSERT_TRUE(list.SaveToFile(folder.File("b.JQ")));
    EXPECT_EQ(folder.Read("b.JQ").size(), 4 * 72u);
    EXPECT_EQ(folder.Read("b.JQ").substr(0, 3 * 72), folder.Read("a.JQ"));

    // Stands in the output record before the bad reads, to show that a failed Get leaves it
    // untouched.
    const TEparLibRecord marker = MakeEparLibRecord("ZZZZZZZZZZZZ", '9', 7);
    r = marker;
    // One below the first index and one past the last. Delete gives no result, so the count shows
    // that it did nothing.
    for (int bad : {-1, 4}) {
        EXPECT_FALSE(list.Get(bad, r));
        EXPECT_EQ(EncodeEparLibRecord(r), EncodeEparLibRecord(marker));
        EXPECT_FALSE(list.Put(bad, marker));
        list.Delete(bad);
        EXPECT_EQ(list.Count(), 4);
    }
    list.Delete(0);
    ASSERT_TRUE(list.Get(0, r));
    // The records after a deleted one move up, so indexes held from before are no longer valid.
    EXPECT_EQ(r.ENo, 102);
}

// The code has three digits: whole millimetres for a single thickness, 500 + 10 * index for a
// range, and 040 for text that cannot be read. 0.197 inch is 5.004 mm and gives 005, while
// "100-200 mm" at index 1 gives 510. Indexes 37 and 38 count as ranges whatever their text.
// Negative values and those with four digits give no code.
TEST(EparLibKey, ThicknessAndRoughnessCodes) {
    struct Case {
        int index;
        const char *text;
        bool inch;
        const char *code;
    } cases[] = {
        {0, "0.197 inch", true, "005"}, {1, "100-200 mm", false, "510"}, {0, "5 mm", false, "005"},
        {0, "abc mm", false, "040"},    {0, "0-100 mm", false, "500"},   {2, "200- mm", false, "520"},
        {37, "x", false, "510"},        {38, "x", true, "520"},          {-1, "", false, "040"},
        {0, "-5 mm", false, ""},        {0, "1000 mm", false, ""},       {0, "x inch", true, "040"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThicknessCodeText(ThicknessCode(c.index, c.text, c.inch)).value_or(""), c.code) << c.text;

    EXPECT_EQ(RoughnessCode(0), '1');
    EXPECT_EQ(RoughnessCode(8), '9');
    EXPECT_EQ(RoughnessCode(9), 'A');
    // Codes 1 to 6 are the number of cuts itself. 7 to 9 stand for two to four cuts, and others
    // count as one.
    const std::pair<char, int> cuts[] = {{'1', 1}, {'6', 6}, {'7', 2}, {'8', 3},
                                         {'9', 4}, {'A', 1}, {'0', 1}};
    for (auto [code, n] : cuts)
        EXPECT_EQ(CutsOfCode(code), n) << code;

    TEparLibSelection s;
    s.Mate = 12;
    s.Thick = 0;
    s.Wire = 3;
    s.Flush = 4;
    s.Con = 1;
    s.Rou = 9;
    // Made up of 000, material 12, thickness 020, wire 3, flushing 4, mode 1 and roughness A.
    EXPECT_EQ(BuildEparLibKey(s, "20 mm", false).value_or(""), "00012020341A");
    EXPECT_FALSE(BuildEparLibKey(s, "1000 mm", false)); // the key would overflow: no record matches
    // The wire has one digit in the key, so 10 does not fit and no key is built.
    s.Wire = 10;
    EXPECT_FALSE(BuildEparLibKey(s, "20 mm", false));
}

// Round brackets enclose comments in NC code, so a ")" in a table text would end the comment early
// and leave G00X50 to be run as a command. Control characters are dropped, and UTF-8 text passes
// unchanged.
TEST(EparLibKey, CommentTextCleaned) {
    EXPECT_EQ(CleanCommentText("Cu)G00X50(\x01\t"), "Cu]G00X50[");
    EXPECT_EQ(CleanCommentText("黄铜"), "黄铜");
}

TEST(EparLibFiles, ChoiceAndUserNumbers) {
    TEparLibFolder folder;
    const TEparLibChoice defaults = ReadEparLibChoice(folder.Path(), 0);
    // Without an ini file the second thickness and mode 1 are chosen, and the first user number
    // depends on the type.
    EXPECT_EQ(defaults.Selection.Thick, 1);
    EXPECT_EQ(defaults.Selection.Con, 1);
    EXPECT_EQ(defaults.UserDef, 100);
    EXPECT_EQ(ReadEparLibChoice(folder.Path(), 7).UserDef, 50);

    TEparLibChoice c;
    c.Selection.Rou = 3;
    c.UserDef = 200;
    ASSERT_TRUE(WriteEparLibChoice(folder.Path(), c));
    EXPECT_EQ(folder.Read("system/EparLib.ini"),
              "[EparLib]\r\nMate=0\r\nThick=1\r\nWire=0\r\nFlush=0\r\nRou=3\r\nCon=1\r\nUserDef=200\r\n");

    TEparLibList user;
    for (int type : {0, 5, 7}) {
        // The stored 200 is the top of the range for type 0 and wraps to 100; for types 5 and 7 it
        // lies outside and gives 50. The call also advances userDef, hence 101 and 51 the second
        // time.
        int userDef = ReadEparLibChoice(folder.Path(), type).UserDef;
        EXPECT_EQ(NextUserENumber(userDef, type, user), type == 0 ? 100 : 50) << type;
        EXPECT_EQ(NextUserENumber(userDef, type, user), type == 0 ? 101 : 51) << type;
    }

    // Numbers the user list holds are skipped; a full range gives none.
    user.Add(MakeEparLibRecord("000000100011", '1', 101));
    int userDef = 100;
    // Counting goes on from the number after userDef: 101 is taken, so 102 is given.
    EXPECT_EQ(NextUserENumber(userDef, 0, user), 102);
    for (int n = 100; n <= 200; ++n)
        user.Add(MakeEparLibRecord("000000100011", '1', n));
    userDef = 150;
    // 0 means that no number is free, and userDef then stays as it was.
    EXPECT_EQ(NextUserENumber(userDef, 0, user), 0);
    EXPECT_EQ(userDef, 150);
    // Adding one to this value would overflow, so it has to be recognised as out of range first.
    userDef = INT32_MAX;
    EXPECT_EQ(NextUserENumber(userDef, 7, TEparLibList()), 50);
}

TEST(EparLibFiles, TablesOfATypeAndMissingTable) {
    TEparLibFolder folder;
    TEparLibTables tables;
    std::string missing;
    ASSERT_TRUE(LoadEparLibTables(folder.Path(), 7, true, tables, missing));
    EXPECT_EQ(tables.Material.size(), 3u);
    EXPECT_EQ(tables.Wire, (std::vector<std::string>{"0.18 Mo", "Cu 0.25"}));
    EXPECT_EQ(tables.Thickness.size(), 3u);
    EXPECT_EQ(tables.Mode, (std::vector<std::string>{"Cavity", "Core", ""}));

    // Millimetre mode and built-in lists for a C-set type whose tables are there.
    folder.Write("system/mat.txt", "A\n");
    folder.Write("system/RouCon.txt", "1\n");
    // The same `tables` object is loaded again and holds 36 thicknesses, not 39, so a load
    // replaces the earlier lists. The wire file has two lines, yet nine wires come back, as this
    // type uses its built-in list.
    ASSERT_TRUE(LoadEparLibTables(folder.Path(), 0, false, tables, missing));
    ASSERT_EQ(tables.Thickness.size(), 36u);
    EXPECT_EQ(tables.Thickness.front(), "5 mm");
    EXPECT_EQ(tables.Thickness.back(), "350 mm");
    EXPECT_EQ(tables.Wire.size(), 9u);
    EXPECT_EQ(tables.Flush.size(), 8u);

    // Long tables are cut so that the key keeps its size.
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "m" + std::to_string(i) + "\n";
    folder.Write("system/mat.txt", many);
    ASSERT_TRUE(LoadEparLibTables(folder.Path(), 0, false, tables, missing));
    EXPECT_EQ(tables.Material.size(), MaxMaterialItems);

    EXPECT_FALSE(LoadEparLibTables(folder.Path(), 1, false, tables, missing));
    // The caller gets the name of the absent table to show, written with a backslash.
    EXPECT_EQ(missing, "system\\matvq.txt");
}

// A record has 20 bytes: 11 key characters, the cut number and four 16-bit values, low byte first,
// so FF FF reads as -1. The five bytes left over are no whole record and are skipped.
TEST(EparLibFiles, ConcaveClearanceRecords) {
    TTempFolder folder;
    std::string bytes = std::string("00000010001") + '2' + std::string("\x01\x00\xFF\xFF\x03\x00\x04\x00", 8);
    folder.Write("system/VqCpar.JQ", bytes + "short");
    const auto records = LoadVqCparFile("System\\VqCpar.JQ");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CutNum, '2');
    EXPECT_EQ(records[0].Values[1], -1);
    EXPECT_EQ(records[0].Values[3], 4);
    EXPECT_TRUE(LoadVqCparFile("System\\none.JQ").empty());
}
