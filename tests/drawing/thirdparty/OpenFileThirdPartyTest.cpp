// Files of another DXF writer opened as drawings, the way the operator opens them.
#include "drawing/DrawUnit.h"

#include "drawing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class ThirdPartyOpen : public ::testing::TestWithParam<const char *> {};

TEST_P(ThirdPartyOpen, OpenFileGivesEveryWrittenEntity) {
    std::string base = std::string(DXF_FIXTURE_DIR) + "/" + GetParam();
    std::ifstream in(base + ".txt");
    std::string tags, line;
    while (std::getline(in, line)) {
        std::string kind = line.substr(0, line.find(' '));
        tags += kind == "F" || kind == "K" ? 'S' : kind[0];
    }
    ASSERT_FALSE(tags.empty()) << "no fixture " << base << ".txt";

    TDraw draw;
    TScriptedDialogs dialogs;
    draw.SetDialogs(&dialogs);
    draw.AddLine(0, 1, 2, 3, 4);                                       // replaced by the file
    EXPECT_EQ(draw.OpenFile(base + ".DXF"), TDrawingFileResult::Done); // the name's case need not match
    std::string got;
    for (int i = 0; i < draw.Graph.Count(); ++i)
        got += draw.Graph.GetKind(i);
    EXPECT_EQ(got, tags);
    EXPECT_LE(draw.View.MinX, draw.View.MaxX);
    EXPECT_EQ(draw.UndoCount(), 0);
    EXPECT_EQ(dialogs.Texts.empty(), !draw.IsFarFromOrigin(2000));
}

INSTANTIATE_TEST_SUITE_P(Dxf, ThirdPartyOpen, ::testing::Values("R12", "R2010"));

} // namespace
