// Files written by another DXF writer, each beside the entities its script says an import gives.
#include "drawing/DxfFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Expected {
    std::string Kind;
    int Layer = 0;
    std::vector<double> Values;
};

// A line is a kind, a layer and then numbers until one fails to parse, so kinds may carry
// different value counts. A line adds an entry even when it is blank, and a file that cannot be
// opened gives an empty list, which the test treats as a missing fixture.
std::vector<Expected> readExpected(const std::string &path) {
    std::vector<Expected> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Expected e;
        words >> e.Kind >> e.Layer;
        for (double v; words >> v;)
            e.Values.push_back(v);
        out.push_back(e);
    }
    return out;
}

// The entity's values in the order the script writes them.
std::vector<double> valuesOf(TGraphNode &n, const std::string &kind) {
    if (auto *a = dynamic_cast<TArcNode *>(&n))
        return {a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R};
    if (auto *l = dynamic_cast<TLineNode *>(&n))
        return {l->Sx, l->Sy, l->Ex, l->Ey};
    if (auto *e = dynamic_cast<TEllipseNode *>(&n))
        return {e->Cx, e->Cy, e->R, e->R1, e->Ra, e->Sa, e->Ea};
    if (auto *c = dynamic_cast<TCircleNode *>(&n))
        return {c->Cx, c->Cy, c->R};
    if (auto *p = dynamic_cast<TPointNode *>(&n))
        return {p->Cx, p->Cy};
    auto *s = dynamic_cast<TSplineNode *>(&n);
    std::vector<double> v;
    if (!s)
        return v;
    // Both spline forms arrive as the same node class, so the script's kind, not the node, chooses
    // the layout.
    if (kind == "F") { // count, then the fit points
        v.push_back(s->Count());
        for (int i = 0; i < s->Count(); ++i) {
            TDoublePoint p;
            s->GetPoint(i, p);
            v.insert(v.end(), {p.X, p.Y});
        }
    } else { // knot count, control-point count, knots, control points
        // The two counts come first, so a changed split between knots and control points shows up:
        // 8 knots and 4 control points give 2 + 8 + 8 = 18 values.
        int k = s->KnotCount(), c = s->CtrlCount();
        v = {double(k), double(c)};
        for (int i = 0; i < k; ++i)
            v.push_back(s->GetKnot(i));
        for (int i = 0; i < c; ++i)
            v.insert(v.end(), {s->GetCtrlX(i), s->GetCtrlY(i)});
    }
    return v;
}

// The two spline kinds share one tag; another kind's tag is its own first letter.
char tagOf(const std::string &kind) {
    return kind == "F" || kind == "K" ? 'S' : kind[0];
}

class ThirdPartyDxf : public ::testing::TestWithParam<const char *> {};

TEST_P(ThirdPartyDxf, ImportGivesTheWrittenEntities) {
    std::string base = std::string(DXF_FIXTURE_DIR) + "/" + GetParam();
    std::vector<Expected> expected = readExpected(base + ".txt");
    ASSERT_FALSE(expected.empty()) << "no fixture " << base << ".txt";
    TDxfEntityList list;
    ASSERT_EQ(ImportDxfFile(base + ".dxf", list), TDxfImportResult::Complete);
    // A mismatch has to stop the test here, since the loop indexes the nodes by position in the
    // script.
    ASSERT_EQ(list.Nodes.size(), expected.size());
    std::map<char, int> kinds;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected &e = expected[i];
        TGraphNode &n = *list.Nodes[i];
        SCOPED_TRACE(testing::Message() << "entity " << i << " " << e.Kind);
        ASSERT_EQ(n.Tag, tagOf(e.Kind));
        EXPECT_EQ(n.Layer, e.Layer);
        std::vector<double> got = valuesOf(n, e.Kind);
        ASSERT_EQ(got.size(), e.Values.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], e.Values[k], 1e-9) << "value " << k;
        ++kinds[n.Tag];
    }
    // Every kind the version has is present.
    std::string want = std::string(GetParam()) == "R12" ? "ACLP" : "ACELPS";
    // The map iterates its keys in ascending order, so the tags join alphabetically whatever order
    // the file has them in, and the wanted strings must be sorted too.
    std::string have;
    for (auto [tag, count] : kinds)
        have += tag;
    EXPECT_EQ(have, want);
}

INSTANTIATE_TEST_SUITE_P(Dxf, ThirdPartyDxf, ::testing::Values("R12", "R2010"));

} // namespace
