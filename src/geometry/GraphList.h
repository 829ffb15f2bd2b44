// The container of a drawing: an owning list of entities whose slot numbers (graph indexes) stay
// stable for the life of the drawing, with the stack of freed slots, and the drawing file (".VXA"
// drawings and the recovery file): entity records back to back, no header.
// GUI thread only. No exception leaves this unit: file operations answer a result.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/GraphNode.h"
#include "geometry/TraceNode.h"

// Last in, first out.
class TIntStack {
public:
    void Push(int Value) { items_.push_back(Value); }
    // False (Value unchanged) when the stack is empty.
    bool Pop(int &Value);
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<int> items_;
};

enum class TDrawingFileResult {
    Done,
    CannotOpen,  // the file could not be opened for reading
    CannotWrite, // the file could not be written; the previous file stays as it was
    Damaged,     // loaded, but stray bytes were skipped or a record was cut off or refused
};

class TGraphBaseList {
public:
    TGraphBaseList();
    TGraphBaseList(const TGraphBaseList &) = delete;
    TGraphBaseList &operator=(const TGraphBaseList &) = delete;
    virtual ~TGraphBaseList() = default;

    // Frees every entity and empties the list.
    virtual void Clear();
    int Count() const { return int(nodes_.size()); }
    // nullptr for an empty slot or an index outside the list.
    TGraphNode *GetNode(int Index) const;
    // Puts Node into the slot and hands back what the slot held (Node itself when the index lies
    // outside the list).
    std::unique_ptr<TGraphNode> PutNode(int Index, std::unique_ptr<TGraphNode> Node);
    // The entity's tag; '*' for an empty slot or an index outside the list.
    char GetKind(int Index) const;
    // Appends; answers the new slot number.
    virtual int AddNode(std::unique_ptr<TGraphNode> Node);
    // Every entity in slot order (not those tagged '*'), as the drawing file holds them.
    std::string SaveToBytes() const;
    // Writes SaveToBytes whole under a temporary name that replaces the old file only after a
    // complete write.
    TDrawingFileResult SaveToFile(const std::string &FileName) const;

protected:
    std::vector<std::unique_ptr<TGraphNode>> nodes_;
};

class TGraphList : public TGraphBaseList {
public:
    TIntStack FreeSlots; // every number on it is an empty slot

    void Clear() override;
    // Takes the most recently freed slot, else appends.
    int AddNode(std::unique_ptr<TGraphNode> Node) override;
    // Empties the slot and hands the entity to the caller (for its undo record); nullptr, and
    // nothing pushed, for an empty slot or an index outside the list.
    std::unique_ptr<TGraphNode> DeleteNode(int Index);
    // Adds the entities of a drawing file (the list is not cleared first). Entities read before a
    // fault stay in the list.
    TDrawingFileResult LoadFromFile(const std::string &FileName);
    // Adds the entities of drawing-file bytes; false when something was skipped, cut off or refused.
    bool LoadFromBytes(std::string_view Bytes);

    // The entity when it is of the class of Tag or a descendant ('L' also answers arcs, 'P' circles
    // and ellipses, 'C' ellipses); nullptr otherwise.
    TGraphNode *GetNodeAs(int Index, char Tag) const;
    TLineNode *GetLine(int Index) const;
    TCircleNode *GetCircle(int Index) const;
    TArcNode *GetArc(int Index) const;
    TEllipseNode *GetEllipse(int Index) const;
    TSplineNode *GetSpline(int Index) const;
    TTraceNode *GetTrace(int Index) const;
    TPointNode *GetPoint(int Index) const;

    // A new, empty entity of the class a tag names; nullptr for any other byte.
    static std::unique_ptr<TGraphNode> CreateNode(char Tag);
    // A copy of the entity (not added to the list); nullptr for a tag of no class.
    static std::unique_ptr<TGraphNode> CloneNode(const TGraphNode &Node);
};
