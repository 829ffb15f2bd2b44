// The drawing document of the CAD/CAM module: the entities by slot, the view they are shown
// through, the pen and layer of new entities, the layer bits, the trace list, and the undo, redo
// and zoom history. It paints on a canvas its caller hands in and asks the operator only through
// its dialog service. Lengths are the operator's drawing unit; tolerances given in pixels are
// turned into drawing units with the view's scale, which is always positive.
// GUI thread only. Nothing here raises: an empty or out-of-range slot gives False, -1 or nothing.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/DrawDialogs.h"
#include "geometry/Canvas.h"
#include "geometry/DoubleList.h"
#include "geometry/GraphList.h"
#include "geometry/GraphNode.h"
#include "geometry/TraceNode.h"

// Every trace entity lies on it and is painted after all others.
constexpr uint8_t TraceLayer = 9;
constexpr int LayerCount = 11;

// Undo record kinds.
enum : uint8_t { daAdded = 0, daChanged = 1, daDeleted = 2 };

// Pick filters.
enum : uint8_t {
    pfAny = 0xFF,
    pfNoTrace = 0x02,
    pfTrace = 0x04,
    pfArc = 0x08,
    pfCircle = 0x20,
    pfLine = 0x40,
    pfPoint = 0x80,
};

// Grows the extents by a box that holds the ellipse (angles in radians, rotation Ra in degrees):
// a full one and a turned one by their enclosing circle, an unturned arc by its ends and the box
// of its sweep.
void ExtendBoxEllipse(TViewInfo &View, double CX, double CY, double R, double R1, double Ra, double Sa,
                      double Ea);

// The offset side of a trace: the wire runs left (41, G41) or right (42, G42) of the cut direction.
constexpr uint8_t OffsetLeft = 41, OffsetRight = 42;
// The side of the cut direction (DX, DY) at At on which Click lies, in world axes (Y up). A click
// on the direction line counts as right.
uint8_t OffsetSideOfClick(const TDoublePoint &At, double DX, double DY, const TDoublePoint &Click);
// The automatic traces' word on the closed contours a cut-in of CutInLength could not reach.
std::string UnreachedContoursText(int Count, double CutInLength);

struct TDxfImportReport;

class TDraw {
public:
    TDraw();
    TDraw(const TDraw &) = delete;
    TDraw &operator=(const TDraw &) = delete;
    virtual ~TDraw();

    TColor CurColor = clWhite;
    int LastIndex = -1;                   // the entity last added or picked
    std::bitset<LayerCount> LayerVisible; // layers beyond it count as shown
    uint8_t CurLayer = 0;
    int CurWidth = 1;
    uint8_t CurStyle = psSolid;
    TGraphList Graph;
    bool Modified = false; // undo and redo act only while it is set
    TZoomStack ZoomStack;
    TViewInfo View;
    TIntList TraceIndexes; // traces in the order added; a deleted trace's index stays

    // The dialog service (nullptr: the neutral one). Not owned.
    void SetDialogs(TDrawDialogs *Dialogs) { dialogs_ = Dialogs; }
    TDrawDialogs &Dialogs() const { return dialogs_ ? *dialogs_ : NeutralDrawDialogs(); }

    // ---- Life cycle and pen ----

    // Every field but the pen and the two lists back to its start value.
    void InitFields();
    // A new empty drawing; the pen stays.
    void Reset();
    void ClearStacks();
    void SetColor(TColor Color) { CurColor = Color; }
    void SetPenStyle(uint8_t Style) { CurStyle = Style; }
    // A width outside 0..7 gives 2.
    void SetPenWidth(int Width);
    void SetPen(TColor Color, int Width, uint8_t Style);
    void SetModified(bool Value) { Modified = Value; }
    int CountNodes() const;
    // Items on each stack: records and entity copies.
    int UndoCount() const { return int(undo_.size()); }
    int RedoCount() const { return int(redo_.size()); }

    // ---- Adding: the current pen and layer, one added record with the group count, the extents
    // grown, Modified set; the answer is the new graph index. ----

    int AddPoint(int Count, double X, double Y);
    int AddLine(int Count, double X1, double Y1, double X2, double Y2);
    int AddCircle(double CX, double CY, double R);
    // Counter-clockwise from (X1, Y1) to (X2, Y2) about (CX, CY).
    int AddArc(double X1, double Y1, double X2, double Y2, double CX, double CY, double R);
    // Angles Sa, Ea and Step in radians, as the entity keeps them; Ra in degrees.
    int AddEllipse(double CX, double CY, double R, double R1, double Ra, double Sa, double Ea, double Step);
    // An empty spline, filled by SetSplineData.
    int AddSpline();
    // Trace colours (yellow inside, lime outside), layer 9, recorded in TraceIndexes. -1 for nullptr.
    int AddTrace(std::unique_ptr<TTraceNode> Trace, bool ToRedo, int Count);
    // Into the last freed slot, else a new one; the added record goes onto the redo stack when ToRedo
    // is set. -1 (nothing recorded) for nullptr.
    int AddNode(std::unique_ptr<TGraphNode> Node, bool ToRedo, int Count);
    // Appends a fit point and sets both end tangents; only for a slot holding a spline.
    void SetSplineData(int Index, double X, double Y, double SX, double SY, double EX, double EY);

    // ---- DXF (unit DxfFiles) ----

    // Replaces the drawing by the file's entities, each on the reader's layer number, scaled into
    // the operator's unit; CurLayer keeps the last one. False when the file is missing, has no
    // ENTITIES, or is cut short or damaged (the entities before the fault stay). Report, when
    // given, names the entities that were left out.
    bool ImportDxf(const std::string &FileName, TDxfImportReport *Report = nullptr);
    // Every entity but traces; false when the file cannot be written.
    bool ExportDxf(const std::string &FileName);
    // The view back to its start values, the extents grown by every entity, TraceIndexes rebuilt.
    void RecalcExtents();

    // ---- View ----

    // Centre of the paint box; with Fit the extents are fitted into it.
    void SetViewSize(int Width, int Height, bool Fit);
    void Pan(int DX, int DY);
    // Scale + N * 0.005, held within (0, 4000].
    void ZoomStep(int N);
    // Held within 0.0005..4000; a value that is no number changes nothing.
    void SetScale(double Scale);
    void PushZoom() { ZoomStack.Push(View); }
    // Origin marker, the geometry of the visible layers, then the traces. The canvas is not cleared.
    void Paint(TCanvas &Canvas);
    void DrawOrigin(TCanvas &Canvas, int PenMode);

    // ---- Pick and selection (X, Y world; Tol in pixels) ----

    // The first visible, unselected entity of the filter near the point, or -1.
    int PickNode(TCanvas &Canvas, uint8_t Filter, double X, double Y, double Tol, bool Select);
    // The first listed slot whose entity is near the point, whatever its layer or selection; -1 for none.
    int PickInList(const TIntList &List, double X, double Y, double Tol);
    // The window replaces the selection of the visible layers.
    void SelectByWindow(TCanvas &Canvas, bool TracesOnly, double X1, double Y1, double X2, double Y2);
    void UnselectAll();
    void GetSelected(TIntList &List) const;

    // ---- Snap ----

    void CollectIntersections(TDoubleList &List) const;
    // MX, MY the mouse in paint-box pixels, OffX, OffY the paint box's screen origin; a catch moves
    // the pointer through the dialog service and answers the world point.
    bool SnapPoint(int MX, int MY, double &X, double &Y, const TDoubleList &List, int OffX, int OffY,
                   uint8_t Mode, double Tol);

    // ---- Chaining a contour for a trace ----

    // Marks the picked entity at the point nearest the click with a lime bar along its direction.
    // NearPoint is that point, DirPoint a second point of the direction line. Kinds other than
    // line, arc, circle and ellipse paint nothing and leave both points.
    void DrawTraceMarker(int Index, const TDoublePoint &PickPoint, TCanvas &Canvas, TDoublePoint &DirPoint,
                         TDoublePoint &NearPoint);
    // Fills Chain in cutting order from the picked entity, which goes first; Direction 0 cuts along
    // the entity's own direction, 1 against it. Answers 1 for an open chain, 2 for a closed contour
    // and 0 (empty chain) when the picked slot is not a line, arc, circle or ellipse. ContourStart
    // comes in as the direction click, ContourEnd as the mark; a walked chain gives back its first
    // and last point. Chained entities stay selected.
    int ChainContour(int Index, TDoublePoint &ContourStart, double ClickX, double ClickY, double MarkX,
                     double MarkY, TDoublePoint &ContourEnd, TIntList &Chain, int &Direction);
    // The cut direction (DX, DY) at the marker point Mark of the picked entity, Direction as
    // ChainContour answered it: along a line toward its end (0) or start (1); along the tangent of
    // an arc, circle or ellipse counter-clockwise (0) or clockwise (1), the tangent taken through
    // the marker's DirPoint. False for other kinds and empty slots.
    bool CutDirectionAt(int Index, int Direction, const TDoublePoint &Mark, const TDoublePoint &DirPoint,
                        double &DX, double &DY) const;
    // The closed contour of a chain as a polygon that follows arcs, circles, ellipses and splines
    // closely: the first entity from its start to its end (FirstPoints points), then the others as
    // they join, back to the start. False when the chain does not close.
    bool ContourOutline(const TIntList &Chain, std::vector<TDoublePoint> &Poly, int &FirstPoints) const;
    // For a closed contour whose cut runs (DX, DY) at the marker At on the first entity: whether
    // Click lies inside the contour, and the side that puts the wire there (inside) or outside it.
    // False when the chain gives no outline.
    bool ClosedContourSide(const TIntList &Chain, const TDoublePoint &At, double DX, double DY,
                           const TDoublePoint &Click, uint8_t &Side, bool &Inside) const;
    // A line's or arc's start (AtStart) or end, a circle's 0 degree point, an ellipse's start
    // point; (0, 0) for other kinds and empty slots.
    void NodeEndPoint(int Index, bool AtStart, double &X, double &Y) const;
    // The point of the entity nearest P (Param: an ellipse's parameter angle, else 0). With Clamp a
    // point off a line's or arc's extent moves to the nearer end. An empty slot gives P back.
    void NearestPointOnNode(int Index, double &X, double PX, double PY, double &Y, double &Param, bool Clamp);
    // The cut-in point (on Chain[0] only) or, with Partition, the partition point on any chain
    // entity under the cursor, whose chain position goes to TracePartitionIndex. False, outputs
    // untouched, when no fitting entity lies within Aperture pixels. The selection is cleared.
    bool PickTraceStart(const TIntList &Chain, TCanvas &Canvas, double &Param, double &PY, double &PX,
                        bool Partition, double Aperture, double X, double Y);
    // The cut arrow: a lime bar through P1 across the direction from P1 to P2.
    void DrawArrow(const TDoublePoint &P1, const TDoublePoint &P2, TCanvas &Canvas);

    // ---- Delete and undo ----

    // The entity goes onto the stack with a deleted record; False for an empty or out-of-range slot.
    bool DeleteNode(int Index, bool ToRedo, int Count);
    // Every selected entity, erased on the canvas, as one undo step.
    bool DeleteSelected(TCanvas &Canvas);
    // A copy of the entity with a changed record; False for an empty or out-of-range slot.
    bool SaveForUndo(int Index, int Count);
    // The slot's entity goes onto the stack with a changed record and Node takes its place; False
    // (Node dropped) for an empty or out-of-range slot.
    bool ReplaceNode(int Index, std::unique_ptr<TGraphNode> Node, int Count, bool ToRedo);
    // Pushes a record as the operations above do. False, nothing pushed, for a changed or deleted
    // record without an entity or an unknown kind; an entity given with an added record is dropped.
    bool PushAction(int Index, std::unique_ptr<TGraphNode> Node, int Count, bool ToRedo, uint8_t Kind);
    bool Undo();
    bool Redo();
    // Replays one step from the undo (or redo) stack onto the other; answers whether the source
    // stack still holds items.
    bool UndoRedo(bool IsUndo);

    // ---- Trace options and code output (units OptionFile, CodeGen) ----

    // Writes the options file whole as the drawing's ".OPT" companion (the drawing's name with that
    // extension); a DrawingStamp (the ContentStamp of the drawing file) is added as the section
    // "Drawing". False when the options file cannot be read or the companion not written.
    bool SaveOptCopy(const std::string &DrawingFile, std::string_view DrawingStamp = {}) const;
    // Each trace's section "Trace_<stored OptionIndex>" of the companion replaces the options file's
    // "Trace_<slot>", and OptionIndex becomes the slot; a trace whose section the companion lacks
    // has its slot's section erased (it reads "Trace_Last"). False, nothing changed, when the
    // companion is missing or unreadable; false also when the options file could not be written.
    bool LoadOptSections(const std::string &OptFile);
    // Writes the listed traces (other slots are passed over) as one ISO program; each trace reads
    // its options from "Trace_<slot>" of AppPath + "System\Option.ini". Several traces none of
    // which has a remain width: the operator chooses between cutting each trace whole in turn and
    // cutting the first cuts of all, then the others. The file is written whole once the program is
    // made (without a trace it holds only the program end); False when no trace was listed or the
    // file could not be written (an existing file then stays as it was).
    bool MakeCode(const TIntList &Traces, const std::string &FileName, const std::string &AppPath);

    // ---- Drawing files by extension (unit DrawFiles) ----

    // The extension, whatever its case, picks the format: ".VXA" and ".TMP" the drawing file with
    // its ".OPT" companion (CannotWrite when either fails), ".DXF" every entity but traces. Any other
    // writes nothing and answers CannotWrite, so a caller never takes it for a save. The undo, redo
    // and zoom history is empty afterwards; Modified stays.
    TDrawingFileResult SaveFile(const std::string &FileName);
    // Empties the document and its history first, then reads by the extension: ".VXA"/".TMP" the
    // drawing file, whose traces take their options back from the ".OPT" companion (a ".VXA" with
    // traces and no companion is warned about; a companion saved with another drawing file is
    // warned about and not taken), ".DXF" with the offer to move a far drawing to the
    // origin, ".ISO" the program's lines and arcs; any other reads nothing (CannotOpen). Damaged:
    // what could be read is open (also: the companion's options could not be taken back). The
    // history is empty afterwards, whatever happened; Modified is not cleared.
    TDrawingFileResult OpenFile(const std::string &FileName);
    // By the X extents alone: reaching Limit and wholly right of the Y axis, or wholly left of it.
    // An empty drawing is never far.
    bool IsFarFromOrigin(int Limit) const;
    // Every entity by (-MinX, -MinY) of the whole-unit extents, the view centred on the result; no
    // undo record. Nothing for an empty drawing.
    void MoveToOrigin();
    // Adds the lines and arcs an ISO program draws (a clockwise arc stored counter-clockwise from
    // its end). CannotOpen when the file cannot be read, Damaged when reading stopped at a bound.
    TDrawingFileResult ImportIso(const std::string &FileName);

    // ---- Trim, break, stretch, transforms, arrays, divide and inquiries (unit DrawEdit) ----
    // Lists name graph indexes; empty slots in them are passed over. Angles are degrees. Every
    // trim, break, stretch and transform call is one undo step; new pieces take the split entity's
    // pen and the current layer.

    // Cuts away the piece of the first visible entity near the click (Tol pixels) that lies between
    // the crossings with all other entities nearest the click. False when nothing was cut.
    bool Trim(TCanvas &Canvas, double X, double Y, double Tol);
    // Mode 0 splits a line, arc or circle at the point nearest (X, Y); mode 1 at every point of
    // List lying on it. False when the entity was not split.
    bool BreakNode(int Index, const TDoubleList &List, double X, double Y, int Mode);
    // The handle the second stretch click moves: -1/1 a line's start/end, -2/2 an arc's start/end,
    // 3 a circle's radius, 0 nothing. CX, CY, R and Fixed as the handle needs them; others untouched.
    int StretchPick(int Index, double &CX, double &CY, double &R, TDoublePoint &Fixed, double X, double Y);
    // Moves the handle to (X, Y) and draws the entity unselected. False for a handle that does not
    // fit the entity.
    bool StretchEndpoint(int Index, int Handle, TCanvas &Canvas, double X, double Y);
    // Mode 0 changes the listed entities, mode 1 adds changed copies (copied traces get their
    // option section copied). The extents stay. False when nothing was changed or added.
    bool MoveNodes(const TIntList &List, int Mode, double DX, double DY);
    bool RotateNodes(const TIntList &List, int Mode, double CX, double CY, double Angle);
    // About the line at AxisIndex; any other axis does nothing.
    bool MirrorNodes(const TIntList &List, int AxisIndex, int Mode);
    // Copies at every (column, row) but (0, 0), the offsets turned by Angle; one undo step each.
    void RectArray(const TIntList &List, int Rows, int Columns, double RowSpacing, double ColumnSpacing,
                   double Angle);
    // Mode 0: Count items evenly round the full turn; mode 1: copies every StepAngle up to
    // TotalAngle. Copies turn about C, or with KeepOrientation move as R turned about C does.
    // One undo step each; nothing for a count below 2, a step not above 0 or another mode.
    void PolarArray(const TIntList &List, bool KeepOrientation, int Mode, int Count, double RX, double RY,
                    double CX, double CY, double StepAngle, double TotalAngle);
    // The N - 1 inner points dividing a line or arc into N equal parts; empty for other kinds and N <= 1.
    void DivideNode(int Index, int N, TDoubleList &List) const;
    // Each listed entity's property lines, "Index = <graph index>" and an empty line.
    void ListProperties(const TIntList &List, std::vector<std::string> &Lines);
    // Counter-clockwise sweep of an arc, 360 for equal end directions; -1 for other kinds.
    double ArcCentralAngle(int Index) const;
    // Angle between two lines at their crossing, between the sides holding the picks; -1 unless
    // both are lines.
    double AngleOfTwoLines(int Index1, int Index2, const TDoublePoint &Pick1,
                           const TDoublePoint &Pick2) const;

    // ---- Making a trace ----

    // Fills the empty Trace with the cutting path of the chain: the lead-in from WireStart to the
    // entry point (by CutInMode 0 line end, 1 perpendicular, 2 CutInPoint), the contour in cutting
    // order and the lead-out; an open chain (ChainKind 1) runs from ContourStart to ContourEnd and
    // out to WireEnd; WithEndPoint splits a closed contour at PartitionPoint (on the chain entity
    // at TracePartitionIndex) with a trip to WireEnd; otherwise the contour is closed with the
    // remain, over-cut and pauses of the trace parameters. False when the chain is empty, the trace
    // refuses a piece or the contour has a form that cannot be closed; the trace is then unusable.
    // Every entity is unselected afterwards.
    bool MakeTrace(const TDoublePoint &WireStart, const TDoublePoint &CutInPoint,
                   const TDoublePoint &PartitionPoint, const TDoublePoint &WireEnd,
                   const TDoublePoint &ContourStart, const TDoublePoint &ContourEnd, int ChainKind,
                   int Direction, const TIntList &Chain, bool WithEndPoint, int CutInMode, uint8_t Side,
                   TTraceNode &Trace);
    // Trace pieces; List 0 is the main list, any other the second list. False when the trace does
    // not take the piece.
    bool TraceAddLine(uint8_t CutKind, uint8_t Flag, double Sx, double Sy, double Ex, double Ey,
                      TTraceNode &Trace, int List);
    // Counter-clockwise from S to E; taken backwards when E meets the chain end. Ends that coincide
    // give a line piece, never a full circle.
    bool TraceAddArc(uint8_t CutKind, uint8_t Flag, double Sx, double Sy, double Ex, double Ey, double Cx,
                     double Cy, double R, TTraceNode &Trace, int List);
    // The ellipse's polyline as line pieces, from its last point back to its first with Reverse.
    bool TraceAddPolyline(const TEllipseNode &Ellipse, bool Reverse, uint8_t CutKind, uint8_t Flag,
                          TTraceNode &Trace, int List);

    // ---- Constructions on picked entities, and corners (unit DrawConstruct) ----
    // The queries change nothing in the drawing: they answer False, outputs as they were, when the
    // kinds do not fit or there is no solution. Arcs run counter-clockwise; angles are degrees.

    // The ends of a line; anything else leaves both points.
    bool LineEndpoints(int Index, TDoublePoint &Start, TDoublePoint &End) const;
    // The crossing of the line entity's infinite line with the line through (X1, Y1)-(X2, Y2).
    bool LineLineIntersection(int Index, double &X, double &Y, double X1, double Y1, double X2,
                              double Y2) const;
    // E := the foot of M on the line through B parallel (Mode 0) or perpendicular (Mode 1) to a
    // line entity, tangent (0) or normal (1) to an arc or circle at its point B; with Mirror,
    // E := 2E - Q.
    bool LineParallelPerpendicular(int Index, const TDoublePoint &B, const TDoublePoint &M, int Mode,
                                   bool Mirror, TDoublePoint &E, const TDoublePoint &Q) const;
    // T: where the tangent from P touches an arc's circle or a circle, on S's side of the line
    // P-C; for an ellipse the second tangent point (S not used).
    bool TangentLineFromPoint(int Index, TDoublePoint &T, const TDoublePoint &P, const TDoublePoint &S) const;
    // A common tangent of two arcs or circles chosen by the sides of the picks on the line of centres.
    bool CommonTangents(int Index1, int Index2, TDoublePoint &T1, TDoublePoint &T2, const TDoublePoint &Pick1,
                        const TDoublePoint &Pick2) const;
    // The shortest link from a line (first) to an arc's circle (second): F on the line, A on the circle.
    bool LineArcTangentPoint(int LineIndex, int ArcIndex, TDoublePoint &F, TDoublePoint &A) const;
    // The arc of radius R about the crossing V of two lines between their picked halves: it runs
    // counter-clockwise from Start by Angle.
    bool TangentArcTwoLines(int Index1, int Index2, const TDoublePoint &Pick1, const TDoublePoint &Pick2,
                            double R, TDoublePoint &Start, TDoublePoint &Centre, double &Angle) const;
    // Circles touching picked entities. P1 is the point the circle passes through (or the guide
    // point of the given-radius solvers), P2 the second or reference point; Sel1 and Sel2 choose
    // among the solutions. R is the given radius in and the result out. TopLeft and BottomRight
    // are the circle's box (Y up).
    bool CircleTangentTo1(int Index, int Mode, bool RadiusGiven, const TDoublePoint &P1,
                          const TDoublePoint &P2, uint8_t Sel1, uint8_t Sel2, double &R, TDoublePoint &Centre,
                          TDoublePoint &TopLeft, TDoublePoint &BottomRight) const;
    bool CircleTangentTo2(int Index1, int Index2, int Mode, bool RadiusGiven, const TDoublePoint &P1,
                          const TDoublePoint &P2, uint8_t Sel1, uint8_t Sel2, double &R, TDoublePoint &Centre,
                          TDoublePoint &TopLeft, TDoublePoint &BottomRight) const;
    // P1..P3 are the picks on the three entities; the circle through them is the hint that tells
    // which touching circle is meant. Sel1 chooses the smaller (0) or larger root, Sel2 touching
    // two circles the same (0) or opposite ways.
    bool CircleTangentTo3(int Index1, int Index2, int Index3, const TDoublePoint &P1, const TDoublePoint &P2,
                          const TDoublePoint &P3, uint8_t Sel1, uint8_t Sel2, TDoublePoint &Centre,
                          double &R) const;
    // Mode 0 round (Size1 the radius), 2 chamfer (Size1 the length, Size2 the angle), 4 pointed;
    // TrimMode 0 trims both, 1 the first only, 2 none. One undo step; a corner that has no proper
    // shape changes nothing.
    void Corner(int Index1, int Index2, int Mode, int TrimMode, const TDoublePoint &Pick1,
                const TDoublePoint &Pick2, double Size1, double Size2);
    // The lines joined end to end through the picked one: 1 closed (the picked line first and
    // again last), 2 open with more than one line, 0 otherwise. No line is taken twice.
    int CollectLineChain(int Index, TIntList &List);
    // Rounds (Mode 1, Size1 the radius) or chamfers (Mode 3) the corner of every two consecutive
    // lines of the list as one undo step; a pair without a proper corner stays as it is.
    void CornerChain(const TIntList &List, int Mode, double Size1, double Size2);

    // ---- Automatic traces, contour tests and trace edits (unit DrawAutoTrace) ----
    // Contours are matched end to end to 3 decimals and tested against a polygon of two chords
    // per line or arc. Side 41 is left, 42 right.

    // One inside trace (OffType 1, each added as its own undo step) for every closed contour among
    // the selected entities, with the lead-in length the operator types ("abc", 0, a negative or a
    // non-finite length count as 1). Selection receives the selected indexes and is used up. The new
    // traces' option sections are erased, so they read the last trace parameters; an options file
    // that cannot be written is said so. Closed contours that the lead-in cannot reach inside get
    // no trace; they are said in one message with their number and are left selected.
    void AutoTraces(TIntList &Selection);
    // Takes the first listed entity and the lines and arcs that close a contour with it out of
    // Selection (those are unselected) into Chain, first entity first. The cut-in point is the middle
    // of a line or arc, the wire start CutInLength from it on the side inside the contour; a circle
    // is cut from its centre to its 45 degree point on the right. False, Chain empty, for an open
    // contour, a first entity of another kind, or when neither wire start candidate lies inside;
    // what was taken stays out of Selection. LeftOut, when given, receives the entities of a closed
    // contour refused for its wire start (cleared otherwise).
    bool NextClosedContour(TIntList &Selection, TIntList &Chain, double CutInLength, TDoublePoint &WireStart,
                           TDoublePoint &CutInPoint, uint8_t &Side, TIntList *LeftOut = nullptr);
    // The point strictly inside a chained circle, or inside (or on) the closed contour of a chain
    // (ContourOutline); False for an open chain.
    bool ContourInsideTest(const TIntList &Chain, double X, double Y) const;
    // When Chain[0] is a circle: a copy of the trace, with a copy of its option section, on every
    // other circle of the same radius (within 0.00001), each on the undo stack. False when an option
    // section could not be written (the caller says so).
    bool CopyTraceToSameRadius(const TIntList &Chain, int TraceIndex);
    // Mode 0 pause (Amount seconds), 1 taper (Value 0 left, 1 off, 2 right; Amount the angle;
    // RadiusMode 0 and 1 keep Radius, 2 none), 2 E-parameter number Value, 3 corresponding point,
    // 4 clear angle (Value 0 off, 1 on), 5 delete: the special point at the trace point (X, Y),
    // Flag 0. The trace is painted afterwards. True when a point was placed, replaced or removed;
    // that sets Modified (no undo record). False for a slot without a trace.
    bool EditTrace(int Index, int Value, double X, double Y, int RadiusMode, double Amount, double Radius,
                   TCanvas &Canvas, uint8_t Mode);
    // The first trace becomes the lower and upper contour of both; the second stays. False, both
    // unchanged, unless both slots hold different traces and the merge worked.
    bool CombineTraces(int Index1, int Index2);
    // The corner edit of every trace (the pick box X1..Y2 and the sizes handed on); Modified when a
    // corner changed. No undo record.
    void SetAllTraces(uint8_t Mode, double X1, double Y1, double X2, double Y2, double R, double R2,
                      double Depth, double Width);
    // The point where a line entity touches the circle, on the segment or off it; False (P
    // unchanged) when it crosses twice, misses, or the slot holds no line.
    bool PickedLineIntersection(int Index, TDoublePoint &P, double CX, double CY, double R) const;

private:
    struct TStackItem {
        std::optional<TDrawAction> Action; // a record, or else
        std::unique_ptr<TGraphNode> Node;  // the entity the record above it names
    };
    using TStack = std::vector<TStackItem>;

    bool layerShown(uint8_t layer) const;
    // The 60-pixel bar along A-B centred on F with an arrow head at each end.
    void paintMarker(TCanvas &canvas, const TDoublePoint &f, const TDoublePoint &a, const TDoublePoint &b);
    double worldTolerance(double tol) const;
    // Draws the entity once in black (and PenStyle, when given), its attributes restored.
    void paintOver(TCanvas &canvas, TGraphNode &node, std::optional<uint8_t> penStyle = std::nullopt);
    void push(bool toRedo, TStackItem item);
    void pushRecord(bool toRedo, uint8_t kind, int index, int count, std::unique_ptr<TGraphNode> node);
    int addWithPen(std::unique_ptr<TGraphNode> node, int count);
    // Puts a deleted entity back into its own slot; False (the entity then added the ordinary way)
    // when that slot is no longer empty.
    bool restoreNode(int index, std::unique_ptr<TGraphNode> node, bool toRedo, int count);

    TStack undo_, redo_;
    bool replaying_ = false; // inside UndoRedo
    TDrawDialogs *dialogs_ = nullptr;
};
