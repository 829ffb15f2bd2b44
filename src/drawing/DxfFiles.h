// DXF in text form: the ENTITIES section read into drawing entities, and written from them.
// Plain objects without shared state; any thread, one object per thread.
// The file is outside input, read as group-code/value pairs in a stream: a damaged or cut-off file
// ends the read with Stopped, entities that cannot be placed are left out and named in the report,
// never a crash and never a silent guess.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/GraphNode.h"

// The arc from P1 to P2 whose included angle is 4*atan(B), counter-clockwise for B above 0.
void BulgeToArc(double X1, double Y1, double X2, double Y2, double B, double &CX, double &CY, double &R);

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
    Complete,   // read to the end of the ENTITIES section (what was left out is in the report)
    Stopped,    // the file is cut short or damaged; the entities before the fault were delivered
    NoEntities, // missing file or no ENTITIES section: nothing delivered
};

// What an import did not bring into the drawing, by entity kind (and the reason when the kind
// itself can be read), so the operator knows when a drawing is not whole.
struct TDxfImportReport {
    std::map<std::string, int> LeftOut;

    void Add(const std::string &What, int Count = 1) { LeftOut[What] += Count; }
    int Total() const;
    // "Not imported: 2 TEXT, 1 LINE (number out of range)."; empty when nothing was left out.
    std::string Text() const;
};

class TDxfReader {
public:
    TDxfReader();
    ~TDxfReader();
    TDxfReader(const TDxfReader &) = delete;
    TDxfReader &operator=(const TDxfReader &) = delete;

    // Starts a read of the file (streamed, never held whole); false when it cannot be opened.
    bool Open(const std::string &FileName);
    // The same for bytes in memory.
    void OpenBytes(std::string Bytes);
    // The operator's unit: a drawing unit given by $INSUNITS is scaled into it. Without this call,
    // or for a unitless file, values are taken as written.
    void SetTargetUnit(bool Inch) { targetUnit_ = Inch ? 1 : 4; }
    // Reads header units, blocks and the ENTITIES section and hands every entity to Target.
    TDxfImportResult Read(TDxfTarget &Target, TDxfImportReport &Report);

    int LayerCounter = 0; // 1 for the file's first layer, wrapping from 9 to 0
    std::string LastLayer;

    struct TItem;  // one entity as read
    struct TXform; // a plane affine map

private:
    // Line source: a file read in blocks, or bytes.
    FILE *file_ = nullptr;
    std::string bytes_;
    size_t bytesPos_ = 0;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    bool eof_ = true;
    bool started_ = false;

    // The current pair.
    int code_ = -1;
    std::string_view value_;
    bool damaged_ = false;

    int targetUnit_ = 0;
    double unitScale_ = 1.0;
    bool ownLayers_ = false;
    TDxfTarget *target_ = nullptr;
    TDxfImportReport *report_ = nullptr;
    std::map<std::string, std::vector<TItem>, std::less<>> blocks_;
    std::map<std::string, TDoublePoint, std::less<>> blockBase_;
    std::vector<std::string> external_; // blocks that stand in other files
    std::vector<std::string_view> inserting_;
    int64_t inserted_ = 0;

    size_t fill(char *To, size_t Size);
    bool nextLine(std::string_view &Line);
    bool advance();
    bool at(std::string_view Name) const { return code_ == 0 && value_ == Name; }
    bool skipToZero();
    bool readItem(TItem &Item);
    bool readEntity(TItem &Item);
    void readHeader();
    bool readBlocks();
    bool readEntities();
    void place(const TItem &Item, const TXform &T, int Depth);
    void placeInsert(const TItem &Item, const TXform &T, int Depth);
    void layer(const std::string &Name);
    void leftOut(const TItem &Item, const char *Why);
};

// Reads Reader's file into Target; Report (when given) names what was left out.
TDxfImportResult ImportDxfEntities(TDxfReader &Reader, TDxfTarget &Target,
                                   TDxfImportReport *Report = nullptr);
// InchMode: the operator's unit, 1 inches or 0 millimetres (see SetTargetUnit); -1 takes the values
// as written.
TDxfImportResult ImportDxfFile(const std::string &FileName, TDxfTarget &Target,
                               TDxfImportReport *Report = nullptr, int InchMode = -1);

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

    // Our marker, a header with the version and, for an InchMode of 0 or 1, the unit; then the
    // start of the ENTITIES section.
    void BeginEntities(int InchMode = -1);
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
    int handle_ = 1; // readers refuse the handle 0

    void header(const char *Name, char Kind);
    void real(const char *Code, double Value);
    void put(const char *Code, std::string Value);
};

// Lines, arcs, circles, ellipses, points and splines in order; nullptr slots, traces and
// anything else are left out.
void WriteDxfEntities(TDxfWriter &Writer, const std::vector<TGraphNode *> &Nodes);
// InchMode 0 or 1 names the drawing's unit in the file; -1 leaves it unitless.
bool ExportDxfFile(const std::string &FileName, const std::vector<TGraphNode *> &Nodes, int InchMode = -1);
