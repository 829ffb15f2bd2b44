// The drawing entity that holds one cutting path: chained from lines, arcs, ellipses and splines,
// walked element by element by drawing, hit tests and the code generators, carrying special points
// and, for taper parts, the upper contour merged with the lower one. GUI thread only.
#pragma once

#include "geometry/GraphNode.h"
#include "geometry/TraceList.h"

class TTraceNode : public TGraphNode {
public:
    TTraceNode() { Tag = 'T'; }

    TTraceList MainList;   // the path (the lower contour of a four-axis path)
    TTraceList SecondList; // a second path, walked after the main one
    double ChainEndX = 0, ChainEndY = 0;
    uint8_t Offset = 0; // 41 left, 42 right, 0 none
    int OptionIndex = 0;
    uint8_t Partitioned = 0;
    int MinX = 999, MinY = 999, MaxX = -999, MaxY = -999;
    double TraceParam = 0;
    uint8_t OffType = 0; // 0 out, otherwise in

    void Clear();

    // Building.
    void BeginChain(bool Second, double X, double Y);
    // Appends the entity as pieces continuing the chain; False (nothing added) otherwise.
    bool AddGraphNode(TGraphNode *Node, uint8_t CutKind, uint8_t Flag, bool Second);
    bool AddElement(const TTraceElement &Elem, bool Second);
    // Merges Other's paths in as the upper contour; False (this trace unchanged) when a merge fails.
    bool CombineTraces(TTraceNode *Other);
    void GetStartPoint(double &X, double &Y);
    void GetChainEnd(double &X, double &Y) const;
    void SetTraceParam(double Value) { TraceParam = Value; }

    // Walking: First; InSecond := False; while NextElement(InSecond): GetElement(InSecond, True, ...).
    bool First();
    bool Last();
    bool NextElement(bool &InSecond);
    bool PriorElement(bool InSecond);
    bool GetElement(bool InSecond, bool Advance, TTraceElement &Elem);

    // Special points at the element start (X, Y), first in the main list, then in the second.
    bool SetSpecialPoint(TTraceRecord Rec, uint8_t Flag, double X, double Y);
    bool SetPausePoint(uint8_t Flag, double Value, double X, double Y);
    bool SetTaperPoint(uint8_t Kind, bool HasRadius, uint8_t Flag, double Radius, double Angle, double X,
                       double Y);
    bool SetEparPoint(int Number, uint8_t Flag, double X, double Y);
    bool SetCorrespondingPoint(uint8_t Flag, double X, double Y);
    bool SetClearAnglePoint(uint8_t Value, uint8_t Flag, double X, double Y);
    bool DeleteSpecialPoint(uint8_t Flag, double X, double Y);
    // The main list's corner operation; false when nothing changed.
    bool RoundCorner(uint8_t Mode, double X1, double Y1, double X2, double Y2, double R, double R2,
                     double Depth, double Width);

    // A 3-pixel circle about the point in black, the pen's colour and mode restored afterwards.
    void DrawPointMark(TCanvas &Canvas, const TViewInfo &View, double X, double Y);

    void Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) override;
    int LoadFromStream(TByteReader &Stream) override;
    void SaveToStream(TByteWriter &Stream) override;
    bool IsNear(double X, double Y, double Tol) override;
    bool IsOnNode(double X, double Y) override;
    // Window (X1 <= X2): every element inside; crossing: one element inside or crossing an edge.
    bool InRect(double X1, double Y1, double X2, double Y2) override;
    void Assign(const TGraphNode &Source) override;
    void Rotate(double Angle, double CX, double CY) override;
    void Move(double DX, double DY) override;
    void Mirror(double X1, double Y1, double X2, double Y2) override;
    void GetInfo(std::vector<std::string> &Strings, bool WithName) override;

private:
    TTraceList &list(bool second) { return second ? SecondList : MainList; }
    // Continues the chain with e from the chain end to the piece's far end: forwards when its start
    // S matches the chain end, backwards (kind backKind) when its end E does.
    bool addChainPiece(TTraceList &l, TTraceElement e, uint8_t backKind, double sx, double sy, double ex,
                       double ey);
    bool addPolylinePiece(TTraceList &l, const TDoubleList &points, uint8_t cutKind, uint8_t flag);
    // Calls visit for each element of the forward walk until it answers false.
    template <class Visit> void walk(Visit visit);
    // The whole-unit box of the box's corners after a point map.
    template <class Map> void remapBox(Map map);
};
