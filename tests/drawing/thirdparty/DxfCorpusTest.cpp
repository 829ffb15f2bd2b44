// A corpus of another DXF writer's files, each beside what that program itself reads from it: every
// entity must come in equal to its reading (inserts exploded) or be named as not imported.
#include "drawing/DxfFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "common/TempFolder.h"
#include "drawing/DrawUnit.h"
#include "machine/Global.h"

namespace {

const std::string corpusDir = DXF_CORPUS_DIR;

// One entity as the other program reads it: its kind, its layer and its numbers in the order that
// valuesOf returns them.
struct Expected {
    std::string Kind;
    int Layer = 0;
    std::vector<double> Values;
};

// What a corpus file should give: the entities in file order, and how many of each named kind are
// not imported.
struct Expectation {
    std::vector<Expected> Entities;
    std::map<std::string, int> LeftOut;
};

// A line starting with X holds a count and a name, so "X 3 some name" sets LeftOut["some name"] to
// 3. Other lines hold a kind, a layer and values. A file that cannot be opened gives an empty
// result, which the caller has to check.
Expectation readExpectation(const std::string &path) {
    Expectation out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Expected e;
        words >> e.Kind;
        if (e.Kind == "X") {
            int n = 0;
            words >> n;
            std::string what;
            // Skips the blanks after the count and takes the rest of the line, so a name may
            // contain spaces.
            std::getline(words >> std::ws, what);
            out.LeftOut[what] = n;
            continue;
        }
        words >> e.Layer;
        for (double v; words >> v;)
            e.Values.push_back(v);
        out.Entities.push_back(e);
    }
    return out;
}

// The parameter t is in radians but the rotation Ra is in degrees. The point is found on the
// unrotated ellipse, turned, then moved to the centre: with R = 2, Ra = 90 and t = 0, (2,0)
// becomes (0,2) from the centre.
TDoublePoint ellipseAt(const TEllipseNode &e, double t) {
    double ra = e.Ra * M_PI / 180, c = std::cos(ra), s = std::sin(ra);
    double x = e.R * std::cos(t), y = e.R1 * std::sin(t);
    return {e.Cx + x * c - y * s, e.Cy + x * s + y * c};
}

// The entity's values in the order the corpus script writes them.
std::vector<double> valuesOf(TGraphNode &n, const std::string &kind, size_t samples) {
    if (auto *a = dynamic_cast<TArcNode *>(&n))
        return {a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R};
    if (auto *l = dynamic_cast<TLineNode *>(&n))
        return {l->Sx, l->Sy, l->Ex, l->Ey};
    if (auto *e = dynamic_cast<TEllipseNode *>(&n)) {
        std::vector<double> v = {e->Cx, e->Cy, e->R, e->R1};
        // Start, middle and end are compared as points on the curve, so the angles themselves need
        // not be expected. The middle one tells an arc from the rest of its ellipse.
        for (double t : {e->Sa, (e->Sa + e->Ea) / 2, e->Ea}) {
            TDoublePoint p = ellipseAt(*e, t);
            v.insert(v.end(), {p.X, p.Y});
        }
        return v;
    }
    if (auto *c = dynamic_cast<TCircleNode *>(&n))
        return {c->Cx, c->Cy, c->R};
    if (auto *p = dynamic_cast<TPointNode *>(&n))
        return {p->Cx, p->Cy};
    auto *s = dynamic_cast<TSplineNode *>(&n);
    std::vector<double> v;
    // A node of an unexpected class gives no values, which the caller's size check reports.
    if (!s)
        return v;
    if (kind == "F") { // count, then the fit points
        v.push_back(s->Count());
        for (int i = 0; i < s->Count(); ++i) {
            TDoublePoint p;
            s->GetPoint(i, p);
            v.insert(v.end(), {p.X, p.Y});
        }
        return v;
    }
    // Points along the whole curve at even steps of its parameter.
    int k = s->KnotCount();
    // Without two knots there is no parameter range, and a zero scale would divide by zero below.
    if (k < 2 || s->KnotScale == 0)
        return v;
    // Knots are held multiplied by KnotScale, while XAt and YAt take the plain parameter.
    double t0 = s->GetKnot(0) / s->KnotScale, t1 = s->GetKnot(k - 1) / s->KnotScale;
    for (size_t i = 0; i < samples; ++i) {
        // Dividing by samples - 1 puts the first point at t0 and the last at t1: five samples lie
        // at 0, 1/4, 1/2, 3/4 and 1 of the range. There must be at least two.
        double t = t0 + (t1 - t0) * double(i) / double(samples - 1);
        v.insert(v.end(), {s->XAt(t), s->YAt(t)});
    }
    return v;
}

// F and K are both splines, told apart by what is compared: fit points or points along the curve.
// For other kinds the first letter is the node's tag.
char tagOf(const std::string &kind) {
    return kind == "F" || kind == "K" ? 'S' : kind[0];
}

// The list has a file name and a unit for each drawing; reading ends at the first incomplete pair.
std::vector<std::pair<std::string, std::string>> corpusFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    std::ifstream in(corpusDir + "/corpus.txt");
    std::string name, unit;
    while (in >> name >> unit)
        files.emplace_back(name, unit);
    return files;
}

TEST(DxfCorpus, EveryEntityAsTheWriterReadsItOrNamed) {
    auto files = corpusFiles();
    // A missing list reads as empty, and the loop would then pass without checking a file.
    ASSERT_GE(files.size(), 20u) << "no corpus in " << corpusDir;
    for (const auto &[name, unit] : files) {
        SCOPED_TRACE(name);
        // Cuts the four characters of the extension, so R2010-millimetres.dxf is compared with
        // R2010-millimetres.txt.
        std::string base = corpusDir + "/" + name.substr(0, name.size() - 4);
        Expectation want = readExpectation(base + ".txt");
        ASSERT_FALSE(want.Entities.empty());
        TDxfEntityList list;
        TDxfImportReport report;
        // The unit is handed over as 1 for inches, 0 for millimetres and -1 for any other word in
        // the list.
        int inch = unit == "inch" ? 1 : unit == "mm" ? 0 : -1;
        ASSERT_EQ(ImportDxfFile(corpusDir + "/" + name, list, &report, inch), TDxfImportResult::Complete);
        EXPECT_EQ(report.LeftOut, want.LeftOut);
        ASSERT_EQ(list.Nodes.size(), want.Entities.size());
        for (size_t i = 0; i < want.Entities.size(); ++i) {
            const Expected &e = want.Entities[i];
            TGraphNode &n = *list.Nodes[i];
            SCOPED_TRACE(testing::Message() << "entity " << i << " " << e.Kind);
            ASSERT_EQ(n.Tag, tagOf(e.Kind));
            EXPECT_EQ(n.Layer, e.Layer);
            // Each sampled point has an x and a y, so half the number of values is the number of
            // points wanted.
            std::vector<double> got = valuesOf(n, e.Kind, e.Values.size() / 2);
            ASSERT_EQ(got.size(), e.Values.size());
            // The tolerance grows with the value but does not shrink below 1e-6: at 0.5 it is
            // 1e-6, at 200 it is 2e-4.
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(got[k], e.Values[k], 1e-6 * std::max(1.0, std::fabs(e.Values[k])))
                    << "value " << k;
        }
    }
}

TEST(DxfCorpus, MetricPartOpenedInInchModeMeasuresRight) {
    bool old = GetInchMode();
    TDraw mm, inch;
    SetInchMode(false);
    ASSERT_TRUE(mm.ImportDxf(corpusDir + "/R2010-millimetres.dxf"));
    SetInchMode(true);
    ASSERT_TRUE(inch.ImportDxf(corpusDir + "/R2010-millimetres.dxf"));
    // The mode is shared by the whole program, so it goes back before the comparisons, which may
    // leave the test early.
    SetInchMode(old);
    ASSERT_EQ(mm.CountNodes(), inch.CountNodes());
    TLineNode *a = mm.Graph.GetLine(0), *b = inch.Graph.GetLine(0);
    ASSERT_TRUE(a && b);
    // The line from (11, 22) to (17.5, 16.75) millimetres.
    EXPECT_NEAR(a->Ex - a->Sx, 6.5, 1e-12);
    // The same 6.5 millimetres are about 0.2559 inches, so the import must convert lengths, and
    // the line below shows that it converts positions too.
    EXPECT_NEAR(b->Ex - b->Sx, 6.5 / 25.4, 1e-12);
    EXPECT_NEAR(b->Sy, 22 / 25.4, 1e-12);
}

// Our own files, with every kind the writer has, open in the other program without an error or a
// repair, and read back the same here.
TEST(DxfCorpus, WrittenFilesOpenInTheOtherProgram) {
    TTempFolder folder;
    TDxfEntityList drawing;
    // The layer holds for the entities added after it, until the next SetLayer.
    drawing.SetLayer(3);
    drawing.AddLine(1.25, -3.5, 7.125, 9.0625);
    drawing.AddArc(5, 0, 0, 5, 0, 0, 5);
    drawing.SetLayer(10);
    drawing.AddCircle(-4.5, 2.75, 1.125);
    drawing.AddPoint(12.5, -0.375);
    drawing.AddEllipse(3, 4, 10, 5, 30, 0.5, 2.5, 0.001);
    drawing.AddEllipse(-3, 1, 2, 6, 20, 0, 2 * M_PI, 0.001); // the minor radius is the longer
    drawing.SetLayer(0);
    drawing.AddSpline();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 3.0}, {5.0, 3.5}, {8.0, 1.0}})
        drawing.AddSplinePoint(x, y);
    // These pointers are borrowed; the list above owns the nodes and must outlive the exports.
    std::vector<TGraphNode *> nodes;
    for (auto &n : drawing.Nodes)
        nodes.push_back(n.get());
    // The same unit code is used for writing and reading, so sizes must come back unchanged for
    // each of them.
    for (int unit : {-1, 0, 1}) {
        std::string path = folder.File("ours" + std::to_string(unit) + ".dxf");
        ASSERT_TRUE(ExportDxfFile(path, nodes, unit));
        // The script reports through its exit status, and 0 means that the file was accepted.
        std::string command = std::string(DXF_PYTHON) + " " + DXF_CORPUS_SCRIPT + " --check " + path;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        TDxfEntityList back;
        ASSERT_EQ(ImportDxfFile(path, back, nullptr, unit), TDxfImportResult::Complete);
        ASSERT_EQ(back.Nodes.size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(back.Nodes[i]->Tag, nodes[i]->Tag);
            EXPECT_EQ(back.Nodes[i]->Layer, nodes[i]->Layer);
        }
        // Index 5 is the ellipse with radii 2 and 6. DXF describes an ellipse by its major axis
        // and a ratio, so the longer radius comes back first, as 6 and 2.
        auto *upright = dynamic_cast<TEllipseNode *>(back.Nodes[5].get());
        ASSERT_TRUE(upright);
        EXPECT_NEAR(upright->R, 6, 1e-7);
        EXPECT_NEAR(upright->R1, 2, 1e-7);
    }
}

} // namespace
