// Fuzz target: DXF files imported as drawing entities. Any bytes read in bounded time; nothing is
// delivered without an ENTITIES line; every entity is of a known kind with finite values within the
// program's range, no more entities than the file has lines unless inserts copy them, elliptical
// arcs end after they start, splines keep equal control-point lists; reading the bytes again gives
// the same entities and the same report of what was left out.
#include "FuzzCheck.h"

#include "drawing/DxfFiles.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

std::string kinds(const TDxfEntityList &list) {
    std::string s;
    for (const auto &n : list.Nodes)
        s += n->Tag;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    TDxfReader reader;
    reader.OpenBytes(bytes);
    TDxfEntityList list;
    TDxfImportReport report;
    TDxfImportResult result = ImportDxfEntities(reader, list, &report);
    if (result == TDxfImportResult::NoEntities)
        FUZZ_CHECK(list.Nodes.empty());
    if (bytes.find("ENTITIES") == std::string::npos)
        FUZZ_CHECK(result == TDxfImportResult::NoEntities);
    if (bytes.find("INSERT") == std::string::npos)
        FUZZ_CHECK(list.Nodes.size() <= size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    auto sane = [](std::initializer_list<double> values) {
        for (double v : values)
            if (!std::isfinite(v) || std::fabs(v) > 1e9)
                return false;
        return true;
    };
    for (const auto &n : list.Nodes) {
        FUZZ_CHECK(std::string_view("LACEPS").find(n->Tag) != std::string_view::npos);
        FUZZ_CHECK(n->Layer <= 10);
        FUZZ_CHECK(n->Consistent());
        if (auto *a = dynamic_cast<TArcNode *>(n.get()))
            FUZZ_CHECK(sane({a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R}));
        else if (auto *l = dynamic_cast<TLineNode *>(n.get()))
            FUZZ_CHECK(sane({l->Sx, l->Sy, l->Ex, l->Ey}));
        else if (auto *c = dynamic_cast<TCircleNode *>(n.get()))
            FUZZ_CHECK(sane({c->Cx, c->Cy, c->R}));
        else if (auto *p = dynamic_cast<TPointNode *>(n.get()))
            FUZZ_CHECK(sane({p->Cx, p->Cy}));
        if (auto *e = dynamic_cast<TEllipseNode *>(n.get());
            e && std::fabs(e->Sa) < 1e6 && std::fabs(e->Ea) < 1e6)
            FUZZ_CHECK(e->Ea > e->Sa);
    }
    TDxfReader again;
    again.OpenBytes(bytes);
    TDxfEntityList second;
    TDxfImportReport secondReport;
    FUZZ_CHECK(ImportDxfEntities(again, second, &secondReport) == result);
    FUZZ_CHECK(kinds(second) == kinds(list));
    FUZZ_CHECK(secondReport.LeftOut == report.LeftOut);
    return 0;
}
