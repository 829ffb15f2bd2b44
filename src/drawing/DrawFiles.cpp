// Opening and saving drawings by file extension, the move of a far drawing to the origin, and ISO
// programs read as lines and arcs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "drawing/DrawUnit.h"
#include "drawing/DxfFiles.h"
#include "drawing/IsoReader.h"
#include "drawing/OptionFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

namespace {

// A drawing this far (whole units) along X is offered the move to the origin after a DXF import.
constexpr int FarLimit = 2000;

const char *const OptMissingWarning = "OPT file not found，please make trance again!";
const char *const OptMixedWarning = "OPT file is of another save of this drawing, please make trace again!";
const char *const FarQuestion = "Graphic coordinates is bigger, need to move it to coordinate near zero?";

bool isDrawingFile(const std::string &ext) {
    return ext == ".VXA" || ext == ".TMP";
}

bool canRead(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return FileExists(path) && bool(in);
}

int clampInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

TDrawingFileResult TDraw::SaveFile(const std::string &FileName) {
    const std::string ext = UpperCase(ExtractFileExt(FileName));
    const std::string path = ResolvePath(FileName);
    TDrawingFileResult result = TDrawingFileResult::CannotWrite;
    if (isDrawingFile(ext)) {
        // The drawing goes first; its companion names it by a stamp, so that a companion left from
        // another save (a save killed between the two) is told apart when the pair is read.
        const std::string bytes = Graph.SaveToBytes();
        result = WriteFileAtomic(path, bytes) ? TDrawingFileResult::Done : TDrawingFileResult::CannotWrite;
        // A drawing whose options could not travel with it is not saved as a whole.
        if (result == TDrawingFileResult::Done && !SaveOptCopy(path, ContentStamp(bytes)))
            result = TDrawingFileResult::CannotWrite;
    } else if (ext == ".DXF")
        result = ExportDxf(path) ? TDrawingFileResult::Done : TDrawingFileResult::CannotWrite;
    ClearStacks();
    return result;
}

TDrawingFileResult TDraw::OpenFile(const std::string &FileName) {
    // No undo record may outlive the slots it names, even when reading fails.
    ClearStacks();
    Graph.Clear();
    TraceIndexes.Clear();
    InitViewInfo(View);

    const std::string ext = UpperCase(ExtractFileExt(FileName));
    const std::string path = ResolvePath(FileName);
    TDrawingFileResult result = TDrawingFileResult::CannotOpen;
    if (isDrawingFile(ext)) {
        std::string bytes;
        if (ReadFileBytes(path, bytes))
            result = Graph.LoadFromBytes(bytes) ? TDrawingFileResult::Done : TDrawingFileResult::Damaged;
        RecalcExtents();
        if (TraceIndexes.Count() > 0) {
            const std::string companion = ResolvePath(ChangeFileExt(path, ".OPT"));
            if (FileExists(companion) && !OptCopySavedWith(companion, ContentStamp(bytes))) {
                // Options of another save would give the traces settings they were never made
                // with: the drawing opens, its traces keep the options file as it is.
                Dialogs().ShowWarning(OptMixedWarning);
            } else if (FileExists(companion)) {
                if (!LoadOptSections(companion) && result == TDrawingFileResult::Done)
                    result = TDrawingFileResult::Damaged;
            } else if (ext == ".VXA") {
                Dialogs().ShowWarning(OptMissingWarning);
            }
        }
    } else if (ext == ".DXF") {
        if (canRead(path)) {
            TDxfImportReport report;
            result = ImportDxf(path, &report) ? TDrawingFileResult::Done : TDrawingFileResult::Damaged;
            // The operator learns that the drawing is not whole.
            if (report.Total() > 0)
                Dialogs().ShowWarning(report.Text());
            if (IsFarFromOrigin(FarLimit) &&
                Dialogs().AskYesNo(FarQuestion, TDrawDialogs::TIcon::Information))
                MoveToOrigin();
        }
    } else if (ext == ".ISO") {
        result = ImportIso(path);
    }
    ClearStacks();
    return result;
}

bool TDraw::IsFarFromOrigin(int Limit) const {
    if (View.MinX > View.MaxX)
        return false;
    if (View.MaxX >= Limit)
        return View.MinX > 0;
    return View.MaxX < 0;
}

void TDraw::MoveToOrigin() {
    if (View.MinX > View.MaxX || View.MinY > View.MaxY)
        return;
    const double dx = -double(View.MinX), dy = -double(View.MinY);
    for (int i = 0; i < Graph.Count(); ++i)
        if (TGraphNode *node = Graph.GetNode(i))
            node->Move(dx, dy);
    View.MaxX = clampInt(int64_t(View.MaxX) - View.MinX);
    View.MaxY = clampInt(int64_t(View.MaxY) - View.MinY);
    View.MinX = 0;
    View.MinY = 0;
    View.OffX = View.MaxX / 2;
    View.OffY = View.MaxY / 2;
}

TDrawingFileResult TDraw::ImportIso(const std::string &FileName) {
    TIsoReader reader;
    if (!reader.ReadIsoFile(FileName))
        return TDrawingFileResult::CannotOpen;
    for (int i = 0; i < reader.Count(); ++i) {
        const TPoltLine p = reader.Item(i);
        const double r = std::hypot(p.X1 - p.CX, p.Y1 - p.CY);
        switch (p.Kind) {
        case 'L':
            AddLine(0, p.X1, p.Y1, p.X2, p.Y2);
            break;
        case 'A':
            AddArc(p.X1, p.Y1, p.X2, p.Y2, p.CX, p.CY, r);
            break;
        case 'a':
            AddArc(p.X2, p.Y2, p.X1, p.Y1, p.CX, p.CY, r);
            break;
        default:
            break;
        }
    }
    return reader.Stopped() ? TDrawingFileResult::Damaged : TDrawingFileResult::Done;
}
