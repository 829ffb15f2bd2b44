// Fuzz target: DXF files imported as drawing entities. Any bytes read in bounded time; nothing is
// delivered without an ENTITIES line; every entity is of a known kind, no more entities than the
// file has lines, elliptical arcs end after they start, splines keep equal control-point lists;
// reading the bytes again gives the same entities.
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
    TDxfImportResult result = ImportDxfEntities(reader, list);
    if (result == TDxfImportResult::NoEntities)
        FUZZ_CHECK(list.Nodes.empty());
    if (bytes.find("ENTITIES") == std::string::npos)
        FUZZ_CHECK(result == TDxfImportResult::NoEntities);
    FUZZ_CHECK(list.Nodes.size() <= size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    for (const auto &n : list.Nodes) {
        FUZZ_CHECK(std::string_view("LACEPS").find(n->Tag) != std::string_view::npos);
        FUZZ_CHECK(n->Layer <= 9);
        FUZZ_CHECK(n->Consistent());
        if (auto *e = dynamic_cast<TEllipseNode *>(n.get());
            e && std::fabs(e->Sa) < 1e6 && std::fabs(e->Ea) < 1e6)
            FUZZ_CHECK(e->Ea > e->Sa);
    }
    TDxfReader again;
    again.OpenBytes(bytes);
    TDxfEntityList second;
    FUZZ_CHECK(ImportDxfEntities(again, second) == result);
    FUZZ_CHECK(kinds(second) == kinds(list));
    return 0;
}
