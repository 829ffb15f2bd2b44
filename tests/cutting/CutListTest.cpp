#include "cutting/CutList.h"

#include "cutting/IsoPath.h"
#include "cutting/Offset.h"
#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include "CompileFixture.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Guides at the program plane's two points: the X/Y axes follow the lower point, U/V the
// upper point relative to it, so increments can be read straight off the shapes.
TCutBuildSettings planeGuides() {
    TCutBuildSettings s;
    s.Geometry = {0.0, 50000.0, 0.0, 50000.0};
    return s;
}

std::vector<TCutItem> itemsOf(const TCutList &list) {
    std::vector<TCutItem> all;
    for (int i = 0; i < list.Count(); ++i)
        all.push_back(list.GetItem(i));
    return all;
}

// One element file line as numbers.
std::vector<std::vector<long>> parseElementFile(const std::string &text) {
    std::vector<std::vector<long>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<long> row;
        long v;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

std::string dataFile(const std::string &name) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CutList, FullCircleGivesItsChordsAndClosesExactly) {
    struct Case {
        Offset::TPoint start; // a start off the micrometre grid must not shrink the circle to a sliver
        uint16_t kind;
    };
    for (const Case &c :
         {Case{{10000, 0}, 2}, Case{{10000.3, 0.4}, 2}, Case{{10000.3, -0.4}, 3}, Case{{10000.4, 0.3}, 3}}) {
        TCodeList codes;
        codes.AddItem(block(CodeStart, 0, 0));
        codes.AddItem(block(1, c.start.X, c.start.Y));
        codes.AddItem(arc(c.kind, c.start.X, c.start.Y, c.start.X - 10000, c.start.Y));
        codes.AddItem(block(CodeM, 0, 0, CodeM02));
        TCutList cuts;
        ASSERT_TRUE(BuildCutList(codes, cuts, TCutBuildSettings{}));
        const std::vector<TCutItem> all = itemsOf(cuts);
        // Start, the lead line, 315 chords (step 0.02 rad), M02.
        ASSERT_EQ(all.size(), 318u) << c.start.X << " " << c.start.Y;
        int64_t x = 0, y = 0;
        const double px = all[0].D0 + all[1].D0, py = all[0].D1 + all[1].D1; // where the circle starts
        for (size_t i = 2; i < 317; ++i) {
            ASSERT_EQ(all[i].Kind, ckLine);
            x += all[i].D0;
            y += all[i].D1;
            // Every point reached lies on the circle within the rounding of its two axes.
            EXPECT_NEAR(std::hypot(px + x - (c.start.X - 10000), py + y - c.start.Y), 10000.0, 0.71) << i;
        }
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // The element file ends the circle where it began.
        const auto rows = parseElementFile(cuts.ElementFileText());
        ASSERT_EQ(rows.size(), 318u);
        EXPECT_EQ(rows[1][0], rows[316][0]);
        EXPECT_EQ(rows[1][1], rows[316][1]);
        EXPECT_EQ(rows[317][0], 202);
    }
}

TEST(CutList, RatioIsTheShareOfTheDominantAxis) {
    struct Case {
        uint8_t kind;
        int32_t d0, d1, d2, d3;
        int32_t ratio;
    };
    const Case cases[] = {
        {ckLine, 1000, 1000, 0, 0, 71},
        {ckLine, -500, 500, 0, 0, 71},
        {ckLine, 0, 0, 0, 0, 100},
        {ckLine, 0, -7, 0, 0, 100},
        {ckLine, 3, 4, 0, 0, 80},
        {ckLine, 2, 9, 0, 0, 98},
        {ckLineUV, 50000, 0, 30000, 30000, 100}, // the longer X/Y pair decides
        {ckLineUV, 10, 0, 3000, 3000, 71},       // the longer U/V pair decides
        {ckLineUV, 0, 0, 0, 0, 100},
        {ckLineUV, 2000000000, 2000000000, 0, 0, 71}, // no overflow on long moves
    };
    TCutList cuts;
    for (const Case &c : cases) {
        cuts.Clear();
        TCutItem item;
        item.Kind = c.kind;
        item.D0 = c.d0, item.D1 = c.d1, item.D2 = c.d2, item.D3 = c.d3;
        item.Ratio = 12345;
        cuts.AddItem(item);
        EXPECT_EQ(cuts.GetItem(0).Ratio, c.ratio) << c.d0 << " " << c.d1 << " " << c.d2 << " " << c.d3;
    }
    // Other kinds keep what they carry (kind 17: the work coordinate system).
    TCutItem work;
    work.Kind = ckWorkStart;
    work.Ratio = 55;
    cuts.AddItem(work);
    EXPECT_EQ(cuts.GetItem(1).Ratio, 55);
    EXPECT_EQ(cuts.GetItem(2), TCutItem{});
    EXPECT_EQ(cuts.GetItem(-1), TCutItem{});
}

TEST(CutList, IncrementsCarryTheirRounding) {
    // Three thirds of a millimetre: 333, 334, 333 (never 333 three times).
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0));
    for (int k = 1; k <= 3; ++k)
        codes.AddItem(block(1, 1000.0 * k / 3, -1000.0 * k / 3));
    TCutList cuts;
    ASSERT_TRUE(BuildCutList(codes, cuts, TCutBuildSettings{}));
    const std::vector<TCutItem> all = itemsOf(cuts);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].D0 + all[2].D0 + all[3].D0, 1000);
    EXPECT_EQ(all[1].D1 + all[2].D1 + all[3].D1, -1000);
    EXPECT_EQ(all[2].D0, 334);
    EXPECT_EQ(all[2].D1, -334); // -666.67 from -333: Floor(-333.67 + 0.5)
    // Halves go up (Floor(v + 0.5)), while values from blocks are rounded halves to even.
    TCodeList halves;
    halves.AddItem(block(CodeStart, 2.5, -2.5));
    halves.AddItem(block(1, 5.0, -5.0));
    ASSERT_TRUE(BuildCutList(halves, cuts, TCutBuildSettings{}));
    EXPECT_EQ(cuts.GetItem(0).D0, 2);
    EXPECT_EQ(cuts.GetItem(0).D1, -2);
    EXPECT_EQ(cuts.GetItem(1).D0, 3);  // Floor(2.5 + 0.5)
    EXPECT_EQ(cuts.GetItem(1).D1, -2); // Floor(-2.5 + 0.5)
}

// An inch start point falls between two micrometres (G92 X0.07750 Y0.19750). The wire stands
// there, so the path is laid from it: every point reached lies within half a micrometre an axis of
// the programmed one, though the start element holds only the nearest whole micrometre.
TEST(CutList, MotionsCountFromTheProgrammedStartNotItsWholeMicrometre) {
    const Offset::TPoint start{1968.5, 5016.5}, entry{4999.99, 5010.15}, centre{9999.98, 4999.99};
    TCodeList codes;
    codes.AddItem(block(CodeStart, start.X, start.Y));
    codes.AddItem(block(1, entry.X, entry.Y));
    codes.AddItem(arc(2, entry.X, entry.Y, centre.X, centre.Y)); // a full circle
    TCutList cuts;
    ASSERT_TRUE(BuildCutList(codes, cuts, TCutBuildSettings{}));
    const std::vector<TCutItem> all = itemsOf(cuts);
    ASSERT_GT(all.size(), 100u);
    EXPECT_EQ(all[0].Kind, ckStart);
    EXPECT_NEAR(all[0].D0, start.X, 0.5);
    EXPECT_NEAR(all[0].D1, start.Y, 0.5);
    double x = start.X, y = start.Y;
    const double radius = std::hypot(entry.X - centre.X, entry.Y - centre.Y);
    for (size_t i = 1; i < all.size(); ++i) {
        ASSERT_EQ(all[i].Kind, ckLine);
        x += all[i].D0, y += all[i].D1;
        if (i == 1 || i + 1 == all.size()) {
            EXPECT_LE(std::fabs(x - entry.X), 0.5) << i;
            EXPECT_LE(std::fabs(y - entry.Y), 0.5) << i;
        } else {
            EXPECT_NEAR(std::hypot(x - centre.X, y - centre.Y), radius, 0.71) << i;
        }
    }
}

TEST(CutList, CommandBlocksBecomeElements) {
    TCodeList codes;
    codes.AddItem(block(CodeStart, 100.5, 201.5)); // halves to even
    TCodeItem e = block(CodeEpar, 1, 60, 0);
    e.UpperKind = 7;
    codes.AddItem(e);
    codes.AddItem(block(CodeT, 0, 0, 84));
    codes.AddItem(block(CodeM, 0, 0, 200));
    codes.AddItem(block(CodeDwell, 0, 0, 5));
    codes.AddItem(block(14));
    codes.AddItem(block(29));
    codes.AddItem(block(CodeMachineMove, 1234.5, -7.5));
    TCodeItem work = block(CodeWorkStart, 10, 20, 55);
    work.U = 30, work.V = 40;
    codes.AddItem(work);
    codes.AddItem(block(CodeAxisA, 1.5));
    codes.AddItem(block(CodeOffsetMarker, 150.4, 0, 41));
    codes.AddItem(block(CodeTaperMarker, 1000, 0, 52));
    codes.AddItem(block(0, 5000, 5000)); // a rapid move gives no element
    codes.AddItem(block(33, 5, 5));      // nor does any other kind
    TCutList cuts;
    ASSERT_TRUE(BuildCutList(codes, cuts, TCutBuildSettings{}));
    struct Expected {
        uint8_t kind;
        int32_t d0, d1, d2, d3, ratio;
    };
    const std::vector<Expected> expected = {
        {ckStart, 100, 202, 0, 0, 0}, {ckEpar, 7, 1, 60, 0, 0},           {ckT, 84, 0, 0, 0, 0},
        {ckM, 200, 0, 0, 0, 0},       {ckDwell, 5, 0, 0, 0, 0},           {ckGCode, 14, 0, 0, 0, 0},
        {ckReturn, 0, 0, 0, 0, 0},    {ckMachineMove, 1234, -8, 0, 0, 0}, {ckWorkStart, 10, 20, 30, 40, 55},
        {ckAxisA, 5400, 0, 0, 0, 0},  {ckOffset, 41, 150, 0, 0, 0},       {ckTaper, 52, 1000, 0, 0, 0},
    };
    const std::vector<TCutItem> all = itemsOf(cuts);
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].Kind, expected[i].kind) << i;
        EXPECT_EQ(all[i].D0, expected[i].d0) << i;
        EXPECT_EQ(all[i].D1, expected[i].d1) << i;
        EXPECT_EQ(all[i].D2, expected[i].d2) << i;
        EXPECT_EQ(all[i].D3, expected[i].d3) << i;
        EXPECT_EQ(all[i].Ratio, expected[i].ratio) << i;
    }
}

TEST(CutList, UpperShapesMoveTheGuides) {
    // The last motion of a ':' program: a line of 1000 along X with an upper G02 arc of radius
    // 1000 around (1000, 1000) from (0, 1000) to (1000, 2000), so the wire starts tilted.
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0));
    TCodeItem tilt = block(1, 0, 0, 1); // tilts the wire to (0, 1000) on the spot
    tilt.U = 0, tilt.V = 1000;
    codes.AddItem(tilt);
    TCodeItem b = block(1, 1000, 0, 2);
    b.U = 1000, b.V = 2000;
    b.UI = 1000, b.UJ = 1000;
    codes.AddItem(b);
    TCutList cuts;
    ASSERT_TRUE(BuildCutList(codes, cuts, planeGuides()));
    const std::vector<TCutItem> all = itemsOf(cuts);
    const int n = Offset::ChordCount(1000, 2, {1000, 1000}, {0, 1000}, {1000, 2000});
    ASSERT_EQ(n, 25);
    ASSERT_EQ(all.size(), size_t(2 + n));
    EXPECT_EQ(all[1].Kind, ckLineUV);
    EXPECT_EQ(all[1].D0, 0);
    EXPECT_EQ(all[1].D3, 1000);
    int64_t x = 0, u = 0, v = all[1].D3;
    for (int k = 1; k <= n; ++k) {
        const TCutItem &e = all[size_t(1 + k)];
        ASSERT_EQ(e.Kind, ckLineUV);
        x += e.D0;
        u += e.D2;
        v += e.D3;
        EXPECT_EQ(e.D1, 0);
        // The lower end moves by 1/N of the line with every element (40 = 1000 / 25).
        EXPECT_EQ(e.D0, 40) << k;
        // The upper point lies on the upper arc: upper = lower + (U, V) span.
        const double ux = double(x + u), uy = double(v);
        EXPECT_NEAR(std::hypot(ux - 1000, uy - 1000), 1000.0, 1.5) << k;
    }
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 2000);
}

// Keeps every element it is told of.
class TRecordingObserver final : public TCutItemObserver {
public:
    void Added(const TCutItem &item) override { Items.push_back(item); }
    std::vector<TCutItem> Items;
};

// On the workers, with no room made in advance, the list moves its elements many times while the
// second worker reads them; the elements (ratios included), what the observer is told and a fault
// are those of the one-thread build.
TEST(CutList, WorkerBuildEqualsTheOneThreadBuild) {
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0));
    TCodeItem work = block(CodeWorkStart, 1500, 20, 55);
    work.U = 250, work.V = -125;
    codes.AddItem(work);
    codes.AddItem(block(CodeEpar, 3, 7, 2));
    for (int k = 0; k < 3000; ++k) {
        const double x = (k % 50) * 2000.0, y = (k / 50) * 2000.0;
        codes.AddItem(block(1, x + 1000, y + 30));
        codes.AddItem(arc(3, x + 1000, y + 1000, x + 1000, y + 515)); // a half circle of chords
        TCodeItem tilted = block(1, x, y, 1); // back along the diagonal, tilting the wire
        tilted.U = x + 300 * (k % 3);
        codes.AddItem(tilted);
        codes.AddItem(block(CodeM, 0, 0, 201));
    }
    struct Case {
        int maxElements;
        bool built;
    };
    for (const Case c : {Case{MaxCompileElements, true}, Case{60000, false}}) {
        SCOPED_TRACE(c.maxElements);
        TCutBuildSettings settings = planeGuides();
        settings.MaxElements = c.maxElements;
        TCutList one, two;
        TRecordingObserver toldOne, toldTwo;
        TCompileFault faultOne, faultTwo;
        auto build = [&](bool onWorker, TCutList &cuts, TRecordingObserver &told, TCompileFault &fault) {
            TCutListBuilder builder(cuts, settings, 0, &told);
            if (onWorker)
                builder.BuildOnWorker();
            for (int i = 0; i < codes.Count(); ++i)
                builder.AddItem(codes.GetItem(i));
            EXPECT_EQ(builder.Finish(nullptr, &fault), c.built);
        };
        build(false, one, toldOne, faultOne);
        build(true, two, toldTwo, faultTwo);
        EXPECT_EQ(faultTwo.Line, faultOne.Line);
        EXPECT_EQ(faultTwo.Message, faultOne.Message);
        EXPECT_TRUE(itemsOf(two) == itemsOf(one));
        if (!c.built)
            continue;
        ASSERT_GT(one.Count(), 100000);
        EXPECT_TRUE(toldOne.Items == itemsOf(one));
        EXPECT_TRUE(toldTwo.Items == itemsOf(one));
        const auto ratios = std::count_if(toldTwo.Items.begin(), toldTwo.Items.end(), [](const TCutItem &e) {
            return e.Kind == ckLineUV && e.Ratio > 0 && e.Ratio < 100;
        });
        EXPECT_GT(ratios, 0);
    }
}

TEST(CutList, GuideConversionDoesNotDrift) {
    // A real guide geometry: HA 20000, HB 10000, HC 60000, HD 100000, HP 5000.
    TCutBuildSettings settings;
    settings.Geometry = CalcTaperGeometry({20000, 10000, 60000, 100000, 5000, 14});
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0));
    // A tilted wire stepping in thirds of a millimetre, 300 times.
    for (int k = 1; k <= 300; ++k) {
        TCodeItem b = block(1, 1000.0 * k / 3, 0, 1);
        b.U = b.X + 698.2, b.V = 17.0 / 3;
        codes.AddItem(b);
    }
    TCutList cuts;
    ASSERT_TRUE(BuildCutList(codes, cuts, settings));
    int64_t d[4] = {0, 0, 0, 0};
    for (const TCutItem &e : itemsOf(cuts)) {
        d[0] += e.D0, d[1] += e.D1, d[2] += e.D2, d[3] += e.D3;
    }
    // Exact guide positions of the last pair: lower guide L + (L - H) g0 / g1, span (H - L) g3 / g1.
    const TTaperGeometry &g = settings.Geometry;
    const double lx = 100000, hx = 100698.2, hy = 17.0 / 3;
    EXPECT_NEAR(double(d[0]), lx + (lx - hx) * g.G1 / g.G2, 0.5);
    EXPECT_NEAR(double(d[1]), (0 - hy) * g.G1 / g.G2, 0.5);
    EXPECT_NEAR(double(d[2]), (hx - lx) * g.G4 / g.G2, 0.5);
    EXPECT_NEAR(double(d[3]), hy * g.G4 / g.G2, 0.5);
}

TEST(CutList, UpperShapesNeedAGuideGeometry) {
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0));
    TCodeItem b = block(1, 1000, 0, 1);
    b.U = 1100;
    codes.AddItem(b);
    struct Case {
        TTaperGeometry geometry;
        bool ok;
    };
    const Case cases[] = {
        {CalcTaperGeometry({20000, 10000, 10000, 100000, 5000, 14}), false}, // HC = HB
        {CalcTaperGeometry({20000, 10000, 10000.5, 100000, 5000, 14}), false},
        {CalcTaperGeometry({0, 0, 40000, 0, 0, 14}), false},               // HD + HP = 0
        {CalcTaperGeometry({20000, 10000, 9000, 100000, 5000, 14}), true}, // negative h is a taper too
        {CalcTaperGeometry({20000, 10000, 60000, 100000, 5000, 14}), true},
    };
    for (const Case &c : cases) {
        TCutBuildSettings settings;
        settings.Geometry = c.geometry;
        TCutList cuts;
        cuts.AddItem(TCutItem{});
        std::string error;
        EXPECT_EQ(BuildCutList(codes, cuts, settings, &error), c.ok) << c.geometry.G2;
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(cuts.Count(), 0);
        }
    }
    // A program without upper shapes does not need the guides.
    TCodeList flat;
    flat.AddItem(block(CodeStart, 0, 0));
    flat.AddItem(block(1, 1000, 0));
    TCutList cuts;
    EXPECT_TRUE(BuildCutList(flat, cuts, TCutBuildSettings{}));
    EXPECT_EQ(cuts.Count(), 2);
}

TEST(CutList, InclinedHeadStretchesY) {
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0));
    codes.AddItem(block(1, 1000, 1000));
    struct Case {
        int machineType;
        int32_t v, height;
        bool readable;
        int32_t d1;
    };
    const Case cases[] = {
        {3, 100000, 100000, true, 1414}, // 45 degrees: 1 / cos = sqrt 2
        {3, -100000, 100000, true, 1414}, {3, 0, 100000, true, 1000},      {3, 100000, 0, true, 1000},
        {3, 100000, 100000, false, 1000}, {1, 100000, 100000, true, 1000},
    };
    for (const Case &c : cases) {
        TCutBuildSettings settings;
        settings.MachineType = c.machineType;
        settings.KWCutHeight = c.height;
        int reads = 0;
        settings.Position = [&](TAxisCoor &p) {
            ++reads;
            p.V = c.v;
            return c.readable;
        };
        TCutList cuts;
        ASSERT_TRUE(BuildCutList(codes, cuts, settings));
        EXPECT_EQ(cuts.GetItem(1).D0, 1000);
        EXPECT_EQ(cuts.GetItem(1).D1, c.d1) << c.machineType << " " << c.v << " " << c.height;
        EXPECT_LE(reads, 1);
    }
}

TEST(CutList, CavitySelection) {
    TCutList cuts;
    EXPECT_FALSE(cuts.IsCavitySkipped(1));
    cuts.SetCavityMode(cmIgnore);
    cuts.SetCavity(1, 2);
    cuts.SetCavity(2, 4);
    cuts.SetCavity(4, 6); // after the first zero: not part of the list
    cuts.SetCavity(0, 1);
    cuts.SetCavity(201, 1);
    EXPECT_FALSE(cuts.IsCavitySkipped(1));
    EXPECT_TRUE(cuts.IsCavitySkipped(2));
    EXPECT_TRUE(cuts.IsCavitySkipped(4));
    EXPECT_FALSE(cuts.IsCavitySkipped(6));
    EXPECT_TRUE(cuts.IsCavitySkipped(258)); // compared as bytes
    cuts.SetCavityMode(cmSelect);
    EXPECT_TRUE(cuts.IsCavitySkipped(1));
    EXPECT_FALSE(cuts.IsCavitySkipped(2));
    cuts.Clear(); // the list survives
    EXPECT_FALSE(cuts.IsCavitySkipped(4));
    cuts.ClearCavities();
    EXPECT_FALSE(cuts.IsCavitySkipped(1));
}

TEST(CutList, ElementFileSkipsCavitiesAndAlwaysEndsWithM02) {
    auto item = [](uint8_t kind, int32_t d0, int32_t d1 = 0, uint16_t line = 0) {
        TCutItem e;
        e.Kind = kind;
        e.D0 = d0;
        e.D1 = d1;
        e.Line = line;
        return e;
    };
    TCutList cuts;
    cuts.AddItem(item(ckStart, 500, 0, 0));
    cuts.AddItem(item(ckLine, 1000, 0, 1));
    cuts.AddItem(item(ckLine, 1000, 0, 2));
    cuts.AddItem(item(ckM, CodeM03, 0, 3)); // to cavity 2
    cuts.AddItem(item(ckLine, 0, 7000, 4));
    cuts.AddItem(item(ckM, CodeM03, 0, 5));
    cuts.AddItem(item(ckLine, 100, 100, 6));
    cuts.AddItem(item(ckReturn, 0, 0, 7));
    cuts.AddItem(item(ckM, CodeM03, 0, 8)); // to cavity 3
    cuts.AddItem(item(ckLine, 0, 1000, 9));
    cuts.AddItem(item(ckM, CodeM03, 0, 10));
    cuts.AddItem(item(ckReturn, 0, 0, 11));
    TCutItem last = item(ckT, 84, 0, 12);
    last.D2 = 3;
    cuts.AddItem(last);

    // Without a list: everything, motions as absolute positions, and a closing M02.
    auto rows = parseElementFile(cuts.ElementFileText());
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[1], (std::vector<long>{1500, 0, 0, 0, 10, 100, 1}));
    EXPECT_EQ(rows[2], (std::vector<long>{2500, 0, 0, 0, 10, 100, 2}));
    EXPECT_EQ(rows[7], (std::vector<long>{2600, 7100, 0, 0, 13, 0, 7}));
    EXPECT_EQ(rows[13], (std::vector<long>{202, 0, 3, 0, 5, 0, 12}));

    // Ignore list [2]: from the M03 that moves to cavity 2 up to the one that moves to 3.
    cuts.SetCavityMode(cmIgnore);
    cuts.SetCavity(1, 2);
    rows = parseElementFile(cuts.ElementFileText());
    std::vector<long> lines;
    for (const auto &r : rows)
        lines.push_back(r[6]);
    EXPECT_EQ(lines, (std::vector<long>{0, 1, 2, 8, 9, 10, 11, 12, 12}));
    // The next written motion reaches the start of cavity 3 directly.
    EXPECT_EQ(rows[4], (std::vector<long>{2600, 8100, 0, 0, 10, 100, 9}));

    // Select list {2}: only cavity 2 (and the M02), after the start element, which the cut
    // measures every position from even when its cavity is left out.
    cuts.SetCavityMode(cmSelect);
    rows = parseElementFile(cuts.ElementFileText());
    lines.clear();
    for (const auto &r : rows)
        lines.push_back(r[6]);
    EXPECT_EQ(lines, (std::vector<long>{0, 3, 4, 5, 6, 7, 12}));
    EXPECT_EQ(rows[0], (std::vector<long>{500, 0, 0, 0, 0, 0, 0}));

    // An M02 in the list clears the skip flag and is not repeated.
    cuts.AddItem(item(ckM, CodeM02, 0, 13));
    rows = parseElementFile(cuts.ElementFileText());
    EXPECT_EQ(rows.back(), (std::vector<long>{202, 0, 0, 0, 5, 0, 13}));
    EXPECT_EQ(rows[rows.size() - 2][6], 7);

    // An empty list still gives its M02 line.
    TCutList empty;
    EXPECT_EQ(empty.ElementFileText(),
              "       202         0         0         0         5         0         0\r\n");
}

// A long file is written in pieces; every line must read as "%10d" seven times would write it,
// also for values that need more than ten characters.
TEST(CutList, LongElementFileIsWrittenAsFormattedLines) {
    TCutList cuts;
    std::string expected;
    auto line = [&](long d0, long d1, long d2, long d3, long kind, long ratio, long lineNumber) {
        expected += Format("%10d%10d%10d%10d%10d%10d%10d\r\n", d0, d1, d2, d3, kind, ratio, lineNumber);
    };
    TCutItem start;
    start.Kind = ckStart;
    start.D0 = -123456789;
    start.D1 = 987654321;
    cuts.AddItem(start);
    line(-123456789, 987654321, 0, 0, ckStart, 0, 0);
    long x = -123456789, y = 987654321;
    for (int i = 1; i <= 20000; ++i) {
        TCutItem e;
        e.Kind = ckLine;
        e.D0 = (i % 7 == 0 ? -1 : 1) * i * 37;
        e.D1 = -(i % 13) * 1009;
        e.Line = 70000 + i;
        cuts.AddItem(e);
        x += e.D0, y += e.D1;
        line(x, y, 0, 0, ckLine, cuts.GetItem(i).Ratio, 70000 + i);
    }
    TCutItem wide; // a command element whose values need eleven characters
    wide.Kind = ckT;
    wide.D0 = std::numeric_limits<int32_t>::min();
    wide.D1 = -1000000000;
    wide.Line = 2147483647;
    cuts.AddItem(wide);
    line(std::numeric_limits<int32_t>::min(), -1000000000, 0, 0, ckT, 0, 2147483647);
    line(202, -1000000000, 0, 0, ckM, 0, 2147483647); // the M02 closing a file without one

    TTempFolder folder;
    ASSERT_GT(expected.size(), size_t(1) << 20); // more than one piece
    ASSERT_TRUE(cuts.SaveToFile(folder.File("Temp/inter.txt")));
    EXPECT_EQ(folder.Read("Temp/inter.txt"), expected);
    EXPECT_EQ(cuts.ElementFileText(), expected);
}

// Whether the list closed itself with an M02 is known only after its last element, wherever the
// pieces end: one M02 line for a list ending in one, one added for a list without.
TEST(CutList, ClosingM02AtPieceBoundaries) {
    for (const int count : {1, 8191, 8192, 8193, 16384}) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << (closed ? " closed" : " open"));
            TCutList cuts;
            cuts.AddItem(TCutItem{}); // the start
            for (int i = 1; i < count; ++i) {
                TCutItem e;
                e.Kind = i + 1 == count && closed ? ckM : ckLine;
                e.D0 = i + 1 == count && closed ? CodeM02 : 1;
                e.Line = i;
                cuts.AddItem(e);
            }
            const auto rows = parseElementFile(cuts.ElementFileText());
            ASSERT_EQ(rows.size(), size_t(count) + (closed && count > 1 ? 0 : 1));
            EXPECT_EQ(rows.back()[0], CodeM02);
            EXPECT_EQ(rows.back()[6], count - 1);
            EXPECT_NE(rows[rows.size() - 2][0], CodeM02);
        }
    }
}

// The file of a long list is made in pieces side by side: the position and the cavity a piece
// starts in must carry over from the pieces before it.
TEST(CutList, LongElementFileCarriesPositionAndCavitiesAcrossPieces) {
    constexpr int count = 30000;
    // Cavity 2 from 8000 (its pair closing at 8400), 3 from 16300, 4 from 24570 to the end.
    const std::vector<int> m03 = {8000, 8400, 16300, 16500, 24570, 24600};
    TCutList cuts;
    TCutItem start;
    start.Kind = ckStart;
    cuts.AddItem(start);
    for (int i = 1; i <= count; ++i) {
        TCutItem e;
        e.Line = i;
        if (std::find(m03.begin(), m03.end(), i) != m03.end()) {
            e.Kind = ckM;
            e.D0 = CodeM03;
        } else {
            e.Kind = ckLine;
            e.D0 = 1;
        }
        cuts.AddItem(e);
    }
    cuts.SetCavityMode(cmIgnore);
    cuts.SetCavity(1, 2);
    cuts.SetCavity(2, 4);

    std::string expected = Format("%10d%10d%10d%10d%10d%10d%10d\r\n", 0, 0, 0, 0, ckStart, 0, 0);
    int x = 0;
    for (int i = 1; i <= count; ++i) {
        const bool isM03 = std::find(m03.begin(), m03.end(), i) != m03.end();
        if (!isM03)
            ++x;
        if ((i >= 8000 && i < 16300) || i >= 24570)
            continue; // cavities 2 and 4 are left out
        expected += isM03 ? Format("%10d%10d%10d%10d%10d%10d%10d\r\n", CodeM03, 0, 0, 0, ckM, 0, i)
                          : Format("%10d%10d%10d%10d%10d%10d%10d\r\n", x, 0, 0, 0, ckLine, 100, i);
    }
    expected += Format("%10d%10d%10d%10d%10d%10d%10d\r\n", CodeM02, 0, 0, 0, ckM, 100, count);
    EXPECT_TRUE(cuts.ElementFileText() == expected);
}

class ElementFileGolden : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        path.SetLibraryLookup([](int) { return true; });
    }

    TCompileOptionsGuard options;
    TTempFolder folder;
    TIsoPath path;
};

// Each golden file was worked out by hand from its program (data/README.md says how).
TEST_P(ElementFileGolden, MatchesTheHandCheckedFile) {
    const std::string name = GetParam();
    const std::string program = dataFile(name + ".iso");
    ASSERT_FALSE(program.empty()) << name;
    folder.Write("Jobs/" + name + ".iso", program);
    ASSERT_TRUE(path.LoadIso(folder.File("Jobs/" + name + ".iso")));
    ASSERT_TRUE(path.BuildCutList(path.GetCodeList()));
    ASSERT_TRUE(path.WriteElementFile(folder.Path()));
    EXPECT_EQ(folder.Read("Temp/inter.txt"), dataFile(name + ".inter.txt")) << name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ElementFileGolden,
                         ::testing::Values("lines", "arc", "cavities", "commands"));

TEST_F(ElementFileGolden, WriteElementFileNeverLeavesAnEarlierProgramsFile) {
    folder.Write("Jobs/a.iso", "G92X0Y0\nG01X.1\nM02\n");
    ASSERT_TRUE(path.LoadIso(folder.File("Jobs/a.iso")));
    ASSERT_TRUE(path.BuildCutList(path.GetCodeList()));
    ASSERT_TRUE(path.WriteElementFile(folder.Path()));
    const std::string first = folder.Read("Temp/inter.txt");
    EXPECT_NE(first.find("      2540"), std::string::npos);
    // No temporary file is left beside it.
    for (const std::string &entry : EntryNames(folder.File("Temp")))
        EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;

    // A build that fails leaves an empty cut list: the file of the earlier program goes away.
    SetTaperPar({0, 0, 0, 0, 0, 0});
    folder.Write("Jobs/b.iso", "G92X0Y0\nG01X.1U.01\nM02\n");
    ASSERT_TRUE(path.LoadIso(folder.File("Jobs/b.iso")));
    EXPECT_FALSE(path.BuildCutList(path.GetCodeList()));
    EXPECT_FALSE(path.WriteElementFile(folder.Path()));
    EXPECT_FALSE(folder.Exists("Temp/inter.txt"));

    // A file that cannot be written answers false.
    ASSERT_TRUE(path.LoadIso(folder.File("Jobs/a.iso")));
    ASSERT_TRUE(path.BuildCutList(path.GetCodeList()));
    std::filesystem::create_directories(folder.File("Temp/inter.txt/x"));
    EXPECT_FALSE(path.WriteElementFile(folder.Path()));
}

// The element file written while another thread fills the list, which outgrows its room several
// times meanwhile: the same bytes as the file made from the whole list. A file that cannot be
// written fails its End and Commit and leaves nothing behind.
TEST(CutList, ElementFileWrittenWhileTheListGrows) {
    TTempFolder folder;
    auto fill = [](TCutList &cuts, TElementFileStream &stream) {
        TCutItem start;
        start.Kind = ckStart;
        cuts.AddItem(start);
        for (int i = 1; i <= 140000; ++i) {
            TCutItem e;
            e.Line = i;
            if (i % 7000 == 0) {
                e.Kind = ckM;
                e.D0 = CodeM03;
            } else {
                e.Kind = ckLine;
                e.D0 = i % 13 - 6;
                e.D1 = i % 5;
            }
            // Both ways of appending grow the list: element 100, 1024, 4096, 16384 and 65536 by
            // AddItem, 2048, 8192, 32768 and 131072 by AppendItem.
            if (i % 3 == 1)
                cuts.AddItem(e);
            else
                cuts.AppendItem(e);
            if (i % 100 == 0)
                stream.Final(cuts.Count());
        }
        return stream.End(cuts.Count());
    };
    {
        folder.Write("Blocked", "a file where the folder should be");
        TCutList cuts;
        TElementFileStream stream(cuts, "Blocked\\Temp\\inter.txt");
        EXPECT_FALSE(fill(cuts, stream));
        EXPECT_FALSE(stream.Commit());
        EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"Blocked"});
    }
    {
        TCutList cuts;
        cuts.SetCavityMode(cmIgnore);
        cuts.SetCavity(1, 3); // left out across several pieces
        cuts.Reserve(100);
        TElementFileStream stream(cuts, "Temp\\inter.txt");
        bool ended = false;
        std::thread builder([&] { ended = fill(cuts, stream); });
        builder.join();
        EXPECT_TRUE(ended);
        ASSERT_TRUE(stream.Commit());
        std::string written;
        ASSERT_TRUE(ReadFileBytes(folder.File("Temp/inter.txt"), written));
        EXPECT_TRUE(written == cuts.ElementFileText());
        EXPECT_LT(std::count(written.begin(), written.end(), '\n'), 140000 - 6000);
    }
}

} // namespace
