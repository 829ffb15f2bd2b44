// dxf-import FILE: imports a DXF file as the drawing page does and prints one line per entity kind
// (its record letter and count), then the drawing's extents after RecalcExtents, then what was not
// imported when anything was left out. Exit 1 with the reason on standard error when the file
// cannot be imported.
#include <cstdio>
#include <map>
#include <string>

#include "drawing/DrawUnit.h"
#include "drawing/DxfFiles.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxf-import FILE\n");
        return 2;
    }
    const std::string file = argv[1];
    if (!FileExists(file)) {
        std::fprintf(stderr, "dxf-import: cannot read %s\n", file.c_str());
        return 1;
    }
    TDraw draw;
    TDxfImportReport report;
    if (!draw.ImportDxf(file, &report)) {
        std::fprintf(stderr, "dxf-import: %s has no ENTITIES section or is cut short or damaged (%d read)\n",
                     file.c_str(), draw.CountNodes());
        return 1;
    }
    draw.RecalcExtents();
    std::map<char, int> counts;
    for (int i = 0; i < draw.Graph.Count(); ++i)
        if (TGraphNode *node = draw.Graph.GetNode(i))
            ++counts[node->Tag];
    for (auto [tag, count] : counts)
        std::printf("%c %d\n", tag, count);
    const TViewInfo &v = draw.View;
    std::printf("%s\n", Format("extents %.6f %.6f %.6f %.6f", double(v.MinX), double(v.MinY), double(v.MaxX),
                               double(v.MaxY))
                            .c_str());
    if (report.Total() > 0)
        std::printf("%s\n", report.Text().c_str());
    return 0;
}
