// Cutting paths as flat lists of 48-byte records: packing elements into records and back, the
// record cursor, special points (pauses, taper and parameter changes, corresponding points),
// whole-path transforms, element lengths, merging a lower and an upper contour into one four-axis
// path, the contour test and corner reshaping. GUI thread only; nothing here raises.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ByteStream.h"

// Record kinds.
enum : uint8_t {
    tkLine = 1,           // head: XY line
    tkArcCW = 2,          // head: XY arc, clockwise
    tkArcCCW = 3,         // head: XY arc, counter-clockwise
    tkLineLine = 4,       // head: XY line with UV line
    tkLineArc = 5,        // head: XY line with UV arc
    tkArcLine = 6,        // head: XY arc with UV line
    tkArcArc = 7,         // head: XY arc with UV arc
    tkArcData = 9,        // follower: centre, radius twice
    tkUVLine = 11,        // follower: UV line part
    tkCW = 12,            // follower: UV arc clockwise, or the XY arc data of a clockwise 6/7 head
    tkCCW = 13,           // the same counter-clockwise
    tkEparPoint = 21,     // special point: E-parameter change
    tkClearAngle = 22,    // special point: clear angle
    tkPausePoint = 23,    // special point: pause
    tkCorresponding = 24, // special point: corresponding point of lower and upper contour
    tkDeletePoint = 26,   // request only: delete the special point at the position
    tkTaperOff = 50,      // special points: taper off, left, right
    tkTaperLeft = 51,
    tkTaperRight = 52,
};

bool IsHeadKind(uint8_t Kind);
bool IsSpecialKind(uint8_t Kind);

struct TTraceRecord {
    uint8_t Kind = 0;
    double A = 0, B = 0, C = 0, D = 0;
    uint8_t CutKind = 0; // 0 cut-in line, 1 ordinary element and every special point, 2 cut-out, 3 cut line
    uint8_t Flag = 0;    // stored by the trace maker, carried unchanged
    bool operator==(const TTraceRecord &) const = default;
};

constexpr int TraceRecordBytes = 48;
void WriteTraceRecord(TByteWriter &Stream, const TTraceRecord &Rec);
// False when the data ends inside the record (Rec then unchanged).
bool ReadTraceRecord(TByteReader &Stream, TTraceRecord &Rec);

struct TTraceElement {
    uint8_t Kind = 0;      // head kind 1..7, a special-point kind, or 0 (no element)
    uint8_t XYSense = 0;   // 1 line, 2 clockwise, 3 counter-clockwise; taper point: 1 with a radius
    uint8_t UVKind = 0;    // 1 line, 2 clockwise, 3 counter-clockwise; 0 no UV part
    double Sx = 0, Sy = 0; // special point: Sx its value, Sy a taper point's radius
    double Ex = 0, Ey = 0; // special point: its position
    double Cx = 0, Cy = 0, R = 0;
    double Su = 0, Sv = 0, Eu = 0, Ev = 0;
    double Cu = 0, Cv = 0, Ruv = 0;
    uint8_t CutKind = 0;
    uint8_t Flag = 0;
};

void MakeTraceRecord(uint8_t Kind, uint8_t CutKind, uint8_t Flag, double A, double B, double C, double D,
                     TTraceRecord &Rec);
// The element run the other way.
void ReverseTraceElement(const TTraceElement &Src, TTraceElement &Dst);
// XY length; 0 for special points.
double TraceElementLength(const TTraceElement &Elem);

// Owning list of records with a cursor. Reading outside the list gives the empty record (Kind 0,
// CutKind 1), which ends every walk.
class TNodeList {
public:
    virtual ~TNodeList() = default;

    virtual void Clear();
    void Assign(const TNodeList &Source);
    int AddRecord(const TTraceRecord &Rec);
    int Count() const { return int(records_.size()); }

    void GetCurrent(TTraceRecord &Rec) const;
    bool Next();
    bool Prior();
    void GetAt(int Index, TTraceRecord &Rec);
    bool First();
    bool Last();
    int Cursor() const { return cursor_; }
    void SetCursor(int Index) { cursor_ = Index; }

    // Direct access without the cursor; out of range reads the empty record and writes nothing.
    TTraceRecord Record(int Index) const;
    void PutRecord(int Index, const TTraceRecord &Rec);
    void InsertRecord(int Index, const TTraceRecord &Rec);
    void DeleteRecord(int Index);

protected:
    std::vector<TTraceRecord> records_;
    int cursor_ = 0;
    // Walks started by First (or an advancing read) go forwards, walks started by Last backwards.
    bool forward_ = true;
};

class TTraceList : public TNodeList {
public:
    // End of the last element read: the UV start of plain XY elements.
    double CarryX = 0, CarryY = 0;

    void Clear() override;
    // Packs an element. Heads answer True; a special point is stored and answers False; any other
    // kind stores nothing and answers False.
    bool AddElement(const TTraceElement &Elem);
    // Unpacks the element at the cursor (a head or special point) and moves past it; with Advance
    // False the cursor ends one before where it started, ready for a backward walk.
    bool GetElement(bool Advance, TTraceElement &Elem);
    // Brings the cursor onto an element: forwards over stray records in a forward walk, backwards
    // to the element's head in a backward walk. False at either end.
    bool SeekElementBack();
    void GetStartPoint(double &X, double &Y);
    // Places (or with kind 26 deletes) a special point at the element start (X, Y).
    bool SetMarkerAt(const TTraceRecord &Rec, double X, double Y);
    void MoveBy(double DX, double DY);
    void RotateBy(double Angle, double CX, double CY);
    void MirrorBy(double X1, double Y1, double X2, double Y2);
    // Length of the section from the element at the cursor (up to a corresponding point or a
    // change of cut kind); the caller keeps the cursor.
    double TraceLength();
    // Cuts an XY element at Dist from its start: First gets the first part, Elem keeps the rest.
    static void SplitElementAt(TTraceElement &Elem, TTraceElement &First, double Dist);
    static void CombineElements(const TTraceElement &XY, const TTraceElement &UV, TTraceElement &Out,
                                double DX, double DY);
    static void StartOffset(double &DX, double &DY, TTraceList &L1, TTraceList &L2);
    // Appends the merged four-axis path of XY and UV (UV shifted by -(DX, DY)); True when both were
    // consumed to their ends. Special points are dropped.
    bool SyncLists(TTraceList &XY, TTraceList &UV, double DX, double DY);
    bool PointInside(double X, double Y) const;
    // Reshapes the line corner picked in the rectangle: Mode 1 rounds, 2 cuts a relief arc, 0 a slot
    // (when the corner's inside lies inside the path; otherwise it is rounded with R). The new
    // pieces are contour in every pass. False when nothing changed: no line corner in the
    // rectangle, a corner next to an arc, or sizes that do not fit the legs.
    bool RoundCorner(uint8_t Mode, double X1, double Y1, double X2, double Y2, double R, double R2,
                     double Depth, double Width);

    // Keeps only records that form whole elements; false when something was dropped.
    bool DropBrokenElements();

private:
    // Index of the head of the element before the one whose head is at index, skipping special
    // points; -1 when there is none.
    int previousHead(int index) const;
};
