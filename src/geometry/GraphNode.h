// The drawing model of the CAD module: the view record with its world/screen transforms and
// extents, the saved-view stack, and the entity family (line, arc, point, circle, ellipse,
// spline) that draws itself, answers the editor's hit tests, transforms, copies, writes and reads
// its drawing-file record and describes itself for the inquiry command.
// World coordinates are drawing units, Y up; screen coordinates are pixels, Y down; angles given
// to entities are degrees counter-clockwise. GUI thread only. Nothing here raises: bad geometry
// (NaN, degenerate curves, damaged records) draws nothing or answers a neutral value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/Canvas.h"
#include "geometry/DoubleList.h"
#include "platform/ByteStream.h"

// ---- View ----

struct TViewInfo {
    int MaxX = -99999, MaxY = -99999; // drawing extents, whole units; inverted until a point is added
    int MinX = 99999, MinY = 99999;
    double Scale = 8.0;         // pixels per drawing unit
    int OrgX = 100, OrgY = 400; // screen point at which the world point (OffX, OffY) is shown
    int OffX = 0, OffY = 0;
};

void InitViewInfo(TViewInfo &View);
// Screen values saturate far outside the 16-bit drawing range; NaN maps there too (off-screen).
void WorldToScreen(int &SX, int &SY, const TViewInfo &View, double X, double Y);
void ScreenToWorld(double &X, double &Y, int SX, int SY, const TViewInfo &View);
// A box of screen corners may be drawn as an ellipse or arc: the sums of its corners' x and of
// their y stay below 32767 (the device's 16-bit range).
bool ScreenBoxFits(int X1, int Y1, int X2, int Y2);
// Grows the extents by a point lying strictly outside them.
void ExtendBox(TViewInfo &View, double X, double Y);
// The quadrant code of the counter-clockwise arc from S to E about C.
int ArcBoxCode(double Sx, double Sy, double Ex, double Ey, double Cx, double Cy);
// Grows the extents by the counter-clockwise (elliptical) arc from S to E, semi-axes A and B.
void ExtendBoxArc(TViewInfo &View, double Sx, double Sy, double Ex, double Ey, double Cx, double Cy, double A,
                  double B);
void ExtendBoxCircle(TViewInfo &View, double CX, double CY, double R1, double R2);

// Drawing helpers shared by the entities. A segment is drawn only as far as its ends lie in the
// 16-bit drawing range (a far end leaves just the pen move); an arc, counter-clockwise about C from
// S to E (equal ends: the whole circle), only when its box fits that range.
void DrawWorldLine(TCanvas &Canvas, const TViewInfo &View, double X1, double Y1, double X2, double Y2);
void DrawWorldArc(TCanvas &Canvas, const TViewInfo &View, double CX, double CY, double R, double SX,
                  double SY, double EX, double EY);

// The exact extents of the counter-clockwise arc from S to E (its ends and the extreme points its
// sweep passes, as ExtendBoxArc finds them) lie in the rectangle. Unrounded: a window a fraction
// of a unit wide, as in an inch drawing, holds the arcs it holds.
bool ArcBoxInRect(double Sx, double Sy, double Ex, double Ey, double Cx, double Cy, double A, double B,
                  double X1, double Y1, double X2, double Y2);

// Saved views, last in first out.
class TZoomStack {
public:
    void Push(const TViewInfo &View) { items_.push_back(View); }
    // False (View unchanged) when the stack is empty.
    bool Pop(TViewInfo &View);
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<TViewInfo> items_;
};

// ---- Entities ----

// Tolerance of IsOnNode and of the line's span margin, in drawing units.
constexpr double NodeTolerance = 2.0;

class TGraphNode {
public:
    TGraphNode() = default;
    TGraphNode(const TGraphNode &) = delete;
    TGraphNode &operator=(const TGraphNode &) = delete;
    virtual ~TGraphNode() = default;

    char Tag = 'P'; // entity kind, the first byte of its file record; '*' is never written
    TColor Color = clLime;
    int LineWidth = 1;
    uint8_t PenStyle = psSolid;
    uint8_t Selected = 0; // run-time only
    uint8_t Layer = 0;

    void SetColor(TColor Value) { Color = Value; }
    void SetPenStyle(uint8_t Style) { PenStyle = Style; }
    void SetAttributes(TColor AColor, int AWidth, uint8_t AStyle);
    bool IsSelected() const { return Selected == 1; }
    void SetSelected(bool Value) { Selected = Value ? 1 : 0; }
    void SetLayer(uint8_t Value) { Layer = Value; }

    // The point lies within the entity's extent widened by its margin.
    virtual bool InSpan(double X, double Y);
    // Pen and brush for drawing this entity (red dotted when selected; black and wide to erase).
    void SetPen(TCanvas &Canvas, bool Erase) const;
    virtual void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase);
    // The entity lies wholly outside the world box X1 <= X2, Y1 <= Y2 by its extents, so that
    // painting may skip it without working out its screen shape. False when not known.
    virtual bool OutsideBox(double X1, double Y1, double X2, double Y2) const;
    // Reads the record after its tag byte; answers the bytes delivered by the last read.
    virtual int LoadFromStream(TByteReader &Stream);
    // Writes the whole record, tag byte first.
    virtual void SaveToStream(TByteWriter &Stream);
    // False when a record just read cannot stand as an entity (it is then not added).
    virtual bool Consistent() const { return true; }
    // Passes through the square of half-size Tol about the point.
    virtual bool IsNear(double X, double Y, double Tol);
    // On the entity within NodeTolerance.
    virtual bool IsOnNode(double X, double Y);
    // Rectangle selection: X1 <= X2 wholly inside; X1 > X2 inside or crossing an edge.
    virtual bool InRect(double X1, double Y1, double X2, double Y2);
    // Copies the pen fields and Layer, and the geometry when Source is of this class or below.
    // Tag and Selected stay.
    virtual void Assign(const TGraphNode &Source);
    virtual void Rotate(double Angle, double CX, double CY);
    virtual void Move(double DX, double DY);
    virtual void Mirror(double X1, double Y1, double X2, double Y2);
    // Appends property lines.
    virtual void GetInfo(std::vector<std::string> &Strings, bool WithName);

protected:
    void saveCommon(TByteWriter &Stream) const;
};

class TLineNode : public TGraphNode {
public:
    TLineNode() { Tag = 'L'; }
    double Sx = 0, Sy = 0, Ex = 0, Ey = 0;

    // 0 Sx, 1 Sy, 2 Ex, 3 Ey; other indexes read 0 and write nothing.
    double GetCoord(int Index) const;
    void SetCoord(int Index, double Value);

    bool InSpan(double X, double Y) override;
    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    bool OutsideBox(double X1, double Y1, double X2, double Y2) const override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void Rotate(double Angle, double CX, double CY) override;
    void Move(double DX, double DY) override;
    void Mirror(double X1, double Y1, double X2, double Y2) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;

protected:
    int loadLine(TByteReader &Stream);
    void saveLine(TByteWriter &Stream) const;
};

// Counter-clockwise from (Sx, Sy) to (Ex, Ey) about (Cx, Cy).
class TArcNode : public TLineNode {
public:
    TArcNode() { Tag = 'A'; }
    double Cx = 0, Cy = 0, R = 0;

    // 0 Cx, 1 Cy, 2 R.
    double GetArcData(int Index) const;
    void SetArcData(int Index, double Value);

    bool InSpan(double X, double Y) override;
    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    bool OutsideBox(double X1, double Y1, double X2, double Y2) const override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void Rotate(double Angle, double CX, double CY) override;
    void Move(double DX, double DY) override;
    void Mirror(double X1, double Y1, double X2, double Y2) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;
};

class TPointNode : public TGraphNode {
public:
    TPointNode() { Tag = 'P'; }
    double Cx = 0, Cy = 0;

    // 0 Cx, 1 Cy.
    double GetCoord(int Index) const;
    void SetCoord(int Index, double Value);

    bool InSpan(double X, double Y) override;
    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    bool OutsideBox(double X1, double Y1, double X2, double Y2) const override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void Rotate(double Angle, double CX, double CY) override;
    void Move(double DX, double DY) override;
    void Mirror(double X1, double Y1, double X2, double Y2) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;

protected:
    int loadPoint(TByteReader &Stream);
    void savePoint(TByteWriter &Stream) const;
};

class TCircleNode : public TPointNode {
public:
    TCircleNode() { Tag = 'C'; }
    double R = 0;

    double GetRadius() const { return R; }
    void SetRadius(double Value) { R = Value; }

    bool InSpan(double X, double Y) override;
    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    bool OutsideBox(double X1, double Y1, double X2, double Y2) const override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;

protected:
    int loadCircle(TByteReader &Stream);
    void saveCircle(TByteWriter &Stream) const;
};

// Elliptical arc: semi-axes R (own X) and R1 (own Y), parameter angles Sa up to Ea in radians,
// turned by Ra degrees about the centre. Step is the parameter step of ToPolyline.
// A Step that is not a positive number counts as 0.1, Ea below Sa as Ea + 2*pi, and a sweep above
// 2*pi as 2*pi, so drawing and polylines stay bounded.
class TEllipseNode : public TCircleNode {
public:
    TEllipseNode() { Tag = 'E'; }
    double R1 = 0, Step = 0, Sa = 0, Ea = 0, Ra = 0;

    // 0 R1, 1 Sa, 2 Ea, 3 Ra, 4 Step; other indexes read 0 and write nothing.
    double GetEllipseData(int Index) const;
    void SetEllipseData(int Index, double Value);
    // The point at the parameter Angle (degrees).
    void PointAt(double &X, double &Y, double Angle) const;
    // Start, points every Step, end; the list is left untouched for a degenerate ellipse.
    void ToPolyline(TDoubleList *List) const;

    bool InSpan(double X, double Y) override;
    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    bool OutsideBox(double X1, double Y1, double X2, double Y2) const override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void Rotate(double Angle, double CX, double CY) override;
    void Mirror(double X1, double Y1, double X2, double Y2) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;

private:
    bool drawable() const;
    double endParam() const;
    // The exact extents of the turned elliptical arc.
    void extents(double &MinX, double &MinY, double &MaxX, double &MaxY) const;
    double step() const;
    // The point at parameter t, turned by Ra.
    TDoublePoint at(double t) const;
};

// Cubic B-spline through the fit points (chord-length knots, clamped ends with the given end
// tangents), or given by knots and control points alone (DXF, drawing file). The knots and
// control points are recomputed from the fit points, when there are any, before every
// evaluation, count and save while Dirty is set. A spline is evaluated only with at least four
// control points and exactly four more knots; any other is not drawn and has no polyline.
class TSplineNode : public TGraphNode {
public:
    TSplineNode() { Tag = 'S'; }

    TDoublePoint StartTangent, EndTangent;
    int MinX = 999, MinY = 999, MaxX = -999, MaxY = -999; // whole-unit box of the fit points
    uint8_t Dirty = 1;
    double KnotScale = 0; // last knot before normalisation
    TDoublePoint FirstCtrl, LastCtrl;

    int Count() const { return int(points_.size()); }
    // Fit points, knots and control points go.
    void Clear();
    void AddPoint(double X, double Y);
    // (0, 0) outside 0..Count-1.
    void GetPoint(int Index, TDoublePoint &P) const;
    void SetPoint(int Index, double X, double Y);
    void DeletePoint(int Index);
    void SetStartPoint(double X, double Y) { StartTangent = {X, Y}; }
    void SetEndPoint(double X, double Y) { EndTangent = {X, Y}; }
    void ExtendBox(double X, double Y);

    void SetKnotCount(int N);
    // Number of knots (recomputed first when dirty); 0 for a single knot, -1 for none.
    int KnotCount();
    void SetKnot(int Index, double Value);
    // Stored knot times KnotScale; 0 outside.
    double GetKnot(int Index) const;
    void NormalizeKnots();
    void SetCtrlCount(int N);
    int CtrlCount();
    void SetCtrlX(int Index, double Value);
    void SetCtrlY(int Index, double Value);
    double GetCtrlX(int Index) const;
    double GetCtrlY(int Index) const;

    // Chord-length knots from the fit points (nothing with fewer than two distinct points).
    void ComputeKnots();
    // Control points from the fit points and the chord-length knots.
    bool ComputeControlPoints();
    // Cox-de Boor basis over half-open knot intervals (the last non-empty one closed).
    double SplineBasis(int i, int k, double t) const;
    double XAt(double t);
    double YAt(double t);
    // Rubber band while the user clicks points; Mode is the pen mode (pmXor from the front end).
    void DrawPreview(TCanvas &Canvas, const TViewInfo &View, int Mode);
    // 2001 points from the first to the last control point; empty when not evaluable.
    void ToPolyline(TDoubleList *List);

    bool InSpan(double X, double Y) override;
    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool Consistent() const override { return ctrlX_.size() == ctrlY_.size(); }
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void Rotate(double Angle, double CX, double CY) override;
    void Move(double DX, double DY) override;
    void Mirror(double X1, double Y1, double X2, double Y2) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;

private:
    // The fit points with consecutive repeats left out.
    std::vector<TDoublePoint> distinctPoints() const;
    void recompute();
    void ensureComputed();
    bool evaluable() const;
    double evaluate(const std::vector<double> &ctrl, double t) const;
    // Draws the curve from the current control points.
    void drawCurve(TCanvas &Canvas, const TViewInfo &View);
    void sample(int i, double &x, double &y) const; // the i-th of the 100 hit-test samples
    // Applies a point map to the fit points and control points, and its linear part to the
    // tangents; the box follows the fit points.
    void transformGeometry(const std::function<void(double &, double &)> &pointFn);
    void reboxFromPoints();

    std::vector<TDoublePoint> points_;
    std::vector<double> knots_, ctrlX_, ctrlY_;
};

// One change of the drawing list kept by the undo and redo stacks.
struct TDrawAction {
    TDrawAction(uint8_t AKind, int AIndex, int ACount) : Kind(AKind), Index(AIndex), Count(ACount) {}
    uint8_t Kind; // 0 added, 1 changed (a copy of the former state goes with it), 2 deleted
    int Index;    // slot in the drawing list
    int Count;    // records of the user's step
};
