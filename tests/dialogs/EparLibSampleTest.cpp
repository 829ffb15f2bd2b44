// The sample library tables that scripts/run puts into a new program folder: the library dialog
// opens on them with rows for its first condition, and every row belongs to a condition that the
// tables can select, with its number of cuts.
#include "dialogs/EparLibUnit.h"

#include "dialogs/DialogPrompt.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

const fs::path SampleFolder = fs::path(__FILE__).parent_path() / "../../scripts/program/System";

std::string ReadBytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EparLibSampleTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(SampleFolder)) << SampleFolder;
        for (const fs::directory_entry &entry : fs::directory_iterator(SampleFolder))
            folder.Write("System/" + entry.path().filename().string(), ReadBytes(entry.path()));
    }
    TTempFolder folder;
    TScriptedPrompt prompt;
};

TEST_F(EparLibSampleTest, TheDialogOpensWithRowsForItsFirstCondition) {
    TEparLib lib(prompt);
    std::string missing;
    ASSERT_TRUE(lib.Open(7, folder.Path(), 0, true, missing)) << missing;
    ASSERT_TRUE(lib.Found());
    EXPECT_EQ(lib.RowCount(), 1);
    EXPECT_EQ(lib.Cell(1, 0), "  E001");
    EXPECT_TRUE(lib.Enables().Confirm);
    lib.Confirm();
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), 1);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "(MATERIAL:Tool steel THICKNESS:0.394 inch WIRE:0.25 brass FLUSH:Water, flushing close "
                        "MODE:Core CUTNUM:1 cut)");
    // Three cuts of another condition.
    TEparLib three(prompt);
    ASSERT_TRUE(three.Open(7, folder.Path(), 0, true, missing)) << missing;
    three.Select(lbRoughness, 2);
    EXPECT_TRUE(three.Found());
    EXPECT_EQ(three.RowCount(), 3);
}

TEST_F(EparLibSampleTest, EveryRowBelongsToASelectableConditionWithItsCuts) {
    TEparLibTables tables;
    std::string missing;
    ASSERT_TRUE(LoadEparLibTables(folder.Path(), 7, true, tables, missing)) << missing;
    std::set<std::string> thicknessCodes;
    for (size_t i = 0; i < tables.Thickness.size(); ++i)
        thicknessCodes.insert(*ThicknessCodeText(ThicknessCode(int(i), tables.Thickness[i], true)));
    std::string roughnessCodes;
    for (size_t i = 0; i < tables.Roughness.size(); ++i)
        roughnessCodes += RoughnessCode(int(i));

    const std::string bytes = ReadBytes(SampleFolder / "PVM1Epar.JQ");
    ASSERT_EQ(bytes.size() % EparLibRecordSize, 0u);
    ASSERT_GT(bytes.size(), 0u);
    std::map<std::string, std::string> cutsOf; // key -> cut numbers in file order
    std::set<int> eNumbers;
    for (size_t at = 0; at < bytes.size(); at += EparLibRecordSize) {
        const TEparLibRecord r = DecodeEparLibRecord(std::string_view(bytes).substr(at, EparLibRecordSize));
        const std::string key(r.Key, 12);
        SCOPED_TRACE(key + r.CutNum);
        EXPECT_EQ(key.substr(0, 3), "000");
        EXPECT_LT(std::stoi(key.substr(3, 2)), int(tables.Material.size()));
        EXPECT_TRUE(thicknessCodes.count(key.substr(5, 3)));
        EXPECT_LT(key[8] - '0', int(tables.Wire.size()));
        EXPECT_LT(key[9] - '0', int(tables.Flush.size()));
        EXPECT_LT(key[10] - '0', 2); // cavity or core
        EXPECT_NE(roughnessCodes.find(key[11]), std::string::npos);
        cutsOf[key] += r.CutNum;
        // Below the numbers the dialog gives user rows (50 and up), each once.
        EXPECT_TRUE(r.ENo >= 1 && r.ENo < 50) << r.ENo;
        EXPECT_TRUE(eNumbers.insert(r.ENo).second) << r.ENo;
        // What the generator takes: wire speed 1-4, current 1-5, speed 0-10; P8-P12 unused.
        EXPECT_TRUE(r.P[0] >= 1 && r.P[0] <= 4);
        EXPECT_TRUE(r.P[1] >= 1 && r.P[1] <= 5);
        EXPECT_TRUE(r.P[2] > 0 && r.P[3] > 0);
        EXPECT_TRUE(r.P[6] >= 0 && r.P[6] <= 10);
        EXPECT_TRUE(std::all_of(r.P + 7, r.P + 12, [](int16_t p) { return p == 0; }));
        EXPECT_TRUE(r.Offset > 0 && r.Offset < 300) << r.Offset;
    }
    for (const auto &[key, cuts] : cutsOf)
        EXPECT_EQ(cuts, std::string("123456").substr(0, size_t(CutsOfCode(key[11])))) << key;
}

} // namespace
