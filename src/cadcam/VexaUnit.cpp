// The controller's life cycle, its document operations and files.
#include "cadcam/VexaUnit.h"

#include <fstream>

#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

namespace {

constexpr double InchFilletRadius = 0.4;

const char *const TitlePrefix = "VEXA  -  ";
const char *const NewTitle = "VEXA  -  noname file";

// Draws nothing: the controller's canvas until the owner sets one.
class TNullCanvas : public TCanvas {
public:
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void FillRect(int, int, int, int) override {}
    void TextOut(int, int, const std::string &) override {}
    void Polyline(const std::vector<TCanvasPoint> &) override {}
    void Rectangle(int, int, int, int) override {}
};

// The file's extension is put in capitals before the comparison, so the entries in exts must be
// capitals with their dot: "part.dxf" gives ".DXF" and matches, while an entry ".dxf" never would.
bool readsAs(const std::string &file, std::initializer_list<const char *> exts) {
    const std::string ext = UpperCase(ExtractFileExt(file));
    for (const char *e : exts)
        if (ext == e)
            return true;
    return false;
}

// Opens the file for real, as existence alone does not prove it can be read. Callers ask this
// before they reset the document, so a bad path costs no drawing.
bool readable(const std::string &file) {
    const std::string path = ResolvePath(file);
    if (!FileExists(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    return bool(in);
}

} // namespace

TVexa::TVexa() : Draw(std::make_unique<TDraw>()) {}

TVexa::~TVexa() = default;

TCanvas &TVexa::canvas() {
    // One canvas without state serves every controller that has none, so painting code needs no
    // null test.
    static TNullCanvas none;
    return Canvas ? *Canvas : none;
}

TDoublePoint TVexa::worldOf(int x, int y) const {
    TDoublePoint w;
    ScreenToWorld(w.X, w.Y, x, y, Draw->View);
    return w;
}

void TVexa::SetDialogs(TDrawDialogs *Dialogs) {
    Draw->SetDialogs(Dialogs);
}

void TVexa::SetAppPath(const std::string &Path) {
    VexaAppPath = Path;
}

// Static, like the three setters below: the value is shared by all controllers, and Init puts it
// back to 0, so it has to be set after Init.
void TVexa::SetRemainHeight(double V) {
    TraceRemainHeight = V;
}

void TVexa::SetRemainWidth(double V) {
    TraceRemainWidth = V;
}

void TVexa::SetOverCutPause(double V) {
    TraceOverCutPause = V;
}

void TVexa::SetCutPause(double V) {
    TraceCutPause = V;
}

void TVexa::Init(int Height, int Width) {
    TCanvas *owned = Canvas;
    // Only the base part is assigned: options set earlier are lost, but the lists, the document
    // and the hook belong to TVexa and are untouched. Canvas is one of the base fields, hence the
    // copy kept around this line.
    static_cast<TVexaFields &>(*this) = TVexaFields{};
    Canvas = owned;
    // The corner radius until the option page is applied: 10 mm, or 0.4 inch in an inch drawing.
    if (GetInchMode())
        FilletRadius = InchFilletRadius;
    // Must follow the field reset, which zeroes both sizes; ViewAll, NewFile and OpenFile read
    // them later.
    ViewWidth = Width;
    ViewHeight = Height;
    Selection.Clear();
    Clipboard.Clear();
    NewTrace.reset();
    Draw->SetColor(clWhite);
    Draw->SetPenStyle(psSolid);
    Draw->SetPenWidth(1);
    Draw->SetModified(false);
    Draw->SetViewSize(Width, Height, false);
    Draw->CollectIntersections(Intersections);
    TracePartitionIndex = -1;
    TraceRemainHeight = 0;
    TraceRemainWidth = 0;
    TraceOverCutPause = 0;
    TraceCutPause = 0;
    ClearPicks();
}

void TVexa::ClearPicks() {
    Pick1 = Pick2 = Pick3 = -1;
}

void TVexa::dropStaleClipboard() {
    for (int i = 0; i < Clipboard.Count(); ++i)
        if (!Draw->Graph.GetNode(Clipboard.Get(i))) {
            Clipboard.Clear();
            return;
        }
}

bool TVexa::Undo() {
    const bool more = Draw->Undo();
    // Checked after the step, because the step itself may have removed copied entities. Painting
    // is only requested here, through RepaintRequest.
    dropStaleClipboard();
    RepaintRequest = 1;
    return more;
}

bool TVexa::Redo() {
    const bool more = Draw->Redo();
    dropStaleClipboard();
    RepaintRequest = 1;
    return more;
}

void TVexa::Redraw() {
    MarkShown = 0;
    EraseSkip = 0;
    // The selection survives a repaint when no command runs and during the trace command; any
    // other command loses it.
    if (Command != cmNone && Command != cmTrace)
        Draw->UnselectAll();
    LastPoint = {NoPoint, NoPoint};
    // The snap goes with its mark: a click must not take the point it no longer shows.
    SnapPoint = {NoPoint, NoPoint};
    Snapped = 0;
    Draw->Paint(canvas());
    PasteReady = Clipboard.Count() > 0 ? 1 : 0;
}

void TVexa::ViewAll() {
    if (Draw->CountNodes() == 0)
        return;
    // The old view is saved before it changes, and the extents are renewed before the view is set
    // from them. An empty drawing has returned above, so it adds no zoom step.
    Draw->PushZoom();
    Draw->RecalcExtents();
    Draw->SetViewSize(ViewWidth, ViewHeight, true);
}

void TVexa::NewFile() {
    Draw->Reset();
    // Clipboard entries are slot numbers of the drawing just emptied and would name other entities
    // in the next one.
    Clipboard.Clear();
    Intersections.Clear();
    Draw->SetViewSize(ViewWidth, ViewHeight, false);
    Title = NewTitle;
    FileName.clear();
}

bool TVexa::OpenFile(const std::string &File) {
    // This refusal is silent, unlike the one for an unknown kind; both leave the current drawing
    // as it was.
    if (!readable(File))
        return false;
    if (!readsAs(File, {".VXA", ".TMP", ".DXF", ".ISO"})) {
        Dialogs().ShowWarning("Cannot open " + File + ": unknown kind of file.");
        return false;
    }
    Draw->Reset();
    Clipboard.Clear();
    const TDrawingFileResult result = Draw->OpenFile(File);
    // Collected before the result is examined, so the list matches the document even after a
    // failed load.
    Draw->CollectIntersections(Intersections);
    if (result == TDrawingFileResult::CannotOpen) {
        // The document was emptied before it found the file unreadable.
        Draw->SetViewSize(ViewWidth, ViewHeight, false);
        Title = NewTitle;
        FileName.clear();
        Draw->SetModified(false);
        Dialogs().ShowWarning("Cannot open " + File + ".");
        return false;
    }
    if (result == TDrawingFileResult::Damaged)
        Dialogs().ShowWarning(File + " is damaged: only what could be read is shown.");
    ViewAll();
    Title = TitlePrefix + File;
    FileName = File;
    Draw->SetModified(false);
    return true;
}

bool TVexa::SaveFile(const std::string &File) {
    // An unsupported kind never reaches the document. A drawing opened from ".ISO" therefore needs
    // another extension to be saved.
    if (!readsAs(File, {".VXA", ".TMP", ".DXF"}) || Draw->SaveFile(File) != TDrawingFileResult::Done) {
        Dialogs().ShowWarning("Cannot save " + File + ".");
        return false;
    }
    Title = TitlePrefix + File;
    FileName = File;
    Draw->SetModified(false);
    return true;
}

bool TVexa::LoadRecovery(const std::string &File) {
    // No test of the extension and no warnings here; the caller learns of failure from the answer
    // alone.
    if (!readable(File))
        return false;
    Draw->Reset();
    Clipboard.Clear();
    const TDrawingFileResult result = Draw->OpenFile(File);
    Draw->CollectIntersections(Intersections);
    ViewAll();
    // Set last, after loading. A damaged file still answers true, since part of the drawing may
    // have been recovered.
    Draw->SetModified(true);
    return result != TDrawingFileResult::CannotOpen;
}
