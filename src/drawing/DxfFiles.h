// DXF in text form: the ENTITIES section read into drawing entities, and written from them.
// Plain objects without shared state; any thread, one object per thread.
// The file is outside input: every count it claims is bounded by the lines it actually holds, and
// a damaged file ends the read with '*' (and Failed()), never with a crash.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/GraphNode.h"

// First-in first-out queue of polyline segments and spline data.
struct TDxfRecord {
    char Type = 0;
    double X = 0, Y = 0;
};

class TDxfQueue {
public:
    void Push(char Type, double X, double Y) { items_.push_back({Type, X, Y}); }
    bool Pop(TDxfRecord &Record);
    // The type of the next record; 0 when empty.
    char PeekType() const { return items_.empty() ? char(0) : items_.front().Type; }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::deque<TDxfRecord> items_;
};

// The arc from P1 to P2 whose included angle is 4*atan(B), counter-clockwise for B above 0.
void BulgeToArc(double X1, double Y1, double X2, double Y2, double B, double &CX, double &CY, double &R);

class TDxfReader {
public:
    // Empties everything; false when the file cannot be read.
    bool Open(const std::string &FileName);
    // The same for the file's bytes.
    void OpenBytes(std::string Bytes);
    // Moves to the first line "ENTITIES"; false when there is none.
    bool FindEntities();
    // 'L', 'A', 'C', 'E', 'P', 'S' or '*' (no further entity, or one that failed).
    char NextEntity();
    double Value(int Index) const { return (Index >= 0 && Index < 11) ? v_[Index] : 0.0; }
    bool PopQueued();
    // Drops the fit points of the last spline still queued.
    void SkipQueued();
    // True once an entity could not be read; NextEntity then answers '*' for good.
    bool Failed() const { return failed_; }

    // The value line after the first line equal to Code from the line at From on, within 23 lines
    // and before the next entity name; -1 otherwise. Positions are byte offsets of line starts.
    int64_t FindGroup(std::string_view Code, int64_t From) const;
    // Queues a straight or curved segment; arcs always run counter-clockwise.
    void AddBulgeSegment(double X1, double Y1, double X2, double Y2, double Bulge);

    int LayerCounter = 0; // 1 for the file's first layer, wrapping from 9 to 0
    std::string LastLayer;
    // The spline's counts as found in the file (closed splines: one control point more).
    int CtrlCount = 0, FitCount = 0, KnotCount = 0;

private:
    std::string text_;
    int64_t cursor_ = 0;
    int64_t chain_ = 0; // where the entity's own groups start: after its layer value, else its name
    double v_[11] = {};
    TDxfQueue queue_;
    bool failed_ = false;

    std::string_view lineAt(int64_t pos, int64_t &next) const;
    std::string_view lineAt(int64_t pos) const;
    int64_t nextLine(int64_t pos) const;
    // The code line at pos and its value line; pos moves past both. False when either is missing.
    bool nextPair(int64_t &pos, std::string_view &code, int64_t &valuePos) const;
    double number(int64_t pos, double def) const;
    int integer(int64_t pos) const;
    bool groups(int64_t &pos, std::initializer_list<std::pair<const char *, int>> codes);
    void readLayer();
    char popEntity();
    bool readLine();
    bool readPoint();
    bool readCircle(bool arc);
    bool readEllipse();
    bool readPolyline();
    bool readLwPolyline();
    bool readSpline();
};

// Receives the entities of an import in file order, each after the layer it lies on.
class TDxfTarget {
public:
    virtual ~TDxfTarget() = default;
    virtual void SetLayer(uint8_t Layer) = 0;
    virtual void AddLine(double X1, double Y1, double X2, double Y2) = 0;
    // Counter-clockwise from (X1, Y1) to (X2, Y2).
    virtual void AddArc(double X1, double Y1, double X2, double Y2, double CX, double CY, double R) = 0;
    virtual void AddCircle(double CX, double CY, double R) = 0;
    // Sa, Ea and Step in radians, Ra in degrees.
    virtual void AddEllipse(double CX, double CY, double R, double R1, double Ra, double Sa, double Ea,
                            double Step) = 0;
    virtual void AddPoint(double X, double Y) = 0;
    // A new empty spline; the import sets its knots and control points directly.
    virtual TSplineNode *AddSpline() = 0;
    // Appends a fit point to the spline AddSpline gave last.
    virtual void AddSplinePoint(double X, double Y) = 0;
};

enum class TDxfImportResult {
    Complete,   // read to the end
    Stopped,    // an entity failed; the ones before it were delivered
    NoEntities, // missing file or no ENTITIES section: nothing delivered
};

TDxfImportResult ImportDxfEntities(TDxfReader &Reader, TDxfTarget &Target);
TDxfImportResult ImportDxfFile(const std::string &FileName, TDxfTarget &Target);

// A target that keeps the entities itself (tools and tests without a drawing document).
class TDxfEntityList : public TDxfTarget {
public:
    std::vector<std::unique_ptr<TGraphNode>> Nodes;

    void SetLayer(uint8_t Layer) override { layer_ = Layer; }
    void AddLine(double X1, double Y1, double X2, double Y2) override;
    void AddArc(double X1, double Y1, double X2, double Y2, double CX, double CY, double R) override;
    void AddCircle(double CX, double CY, double R) override;
    void AddEllipse(double CX, double CY, double R, double R1, double Ra, double Sa, double Ea,
                    double Step) override;
    void AddPoint(double X, double Y) override;
    TSplineNode *AddSpline() override;
    void AddSplinePoint(double X, double Y) override;

private:
    uint8_t layer_ = 0;
    TSplineNode *spline_ = nullptr;
    template <class T> T *add();
};

class TDxfWriter {
public:
    std::vector<std::string> Lines;

    void BeginEntities();
    // Layers 11 and above are written as 0.
    void SetLayer(uint8_t Layer) { layer_ = Layer >= 11 ? 0 : Layer; }
    void SetValue(int Index, double Value);
    void WriteLine();
    void WriteArc();
    void WriteCircle();
    void WriteEllipse();
    void WritePoint();
    void WriteSplineHeader(int Knots, int Ctrls, int Fits);
    void WriteKnot(double K);
    void WriteCtrlPoint(double X, double Y);
    void WriteFitPoint(double X, double Y);
    void EndFile();
    // CR LF line ends; false when the file cannot be written.
    bool SaveToFile(const std::string &FileName) const;

private:
    double v_[11] = {};
    uint8_t layer_ = 0;
    int handle_ = 0;

    void header(const char *Name, char Kind);
    void real(const char *Code, double Value);
    void put(const char *Code, std::string Value);
};

// Lines, arcs, circles, ellipses, points and splines in order; nullptr slots, traces and
// anything else are left out.
void WriteDxfEntities(TDxfWriter &Writer, const std::vector<TGraphNode *> &Nodes);
bool ExportDxfFile(const std::string &FileName, const std::vector<TGraphNode *> &Nodes);
