/*
 * Keeps the entities of a drawing in numbered slots and turns them into file bytes and back.
 * Deleting leaves a null slot and pushes its number on FreeSlots; adding pops numbers until one is
 * still empty and appends when none is. Saving lets each entity write its own record, tag first,
 * and loading reads a tag, creates the matching class and lets it read the rest. The typed getters
 * all go through GetNodeAs.
 */
#include "geometry/GraphList.h"

#include "platform/ByteStream.h"
#include "platform/Paths.h"

namespace {

// Room reserved at the start, not a limit; the list grows past it.
constexpr int InitialCapacity = 200;

} // namespace

bool TIntStack::Pop(int &Value) {
    if (items_.empty())
        return false;
    Value = items_.back();
    items_.pop_back();
    return true;
}

// ---- TGraphBaseList ----

TGraphBaseList::TGraphBaseList() {
    nodes_.reserve(InitialCapacity);
}

void TGraphBaseList::Clear() {
    nodes_.clear();
}

TGraphNode *TGraphBaseList::GetNode(int Index) const {
    return Index >= 0 && Index < Count() ? nodes_[size_t(Index)].get() : nullptr;
}

// An index outside the list gives Node back, so the entity is not lost. FreeSlots is not touched
// here, so a slot refilled this way can still have its number on the stack.
std::unique_ptr<TGraphNode> TGraphBaseList::PutNode(int Index, std::unique_ptr<TGraphNode> Node) {
    if (Index < 0 || Index >= Count())
        return Node;
    std::swap(nodes_[size_t(Index)], Node);
    return Node;
}

char TGraphBaseList::GetKind(int Index) const {
    const TGraphNode *node = GetNode(Index);
    return node ? node->Tag : '*';
}

int TGraphBaseList::AddNode(std::unique_ptr<TGraphNode> Node) {
    nodes_.push_back(std::move(Node));
    return Count() - 1;
}

std::string TGraphBaseList::SaveToBytes() const {
    TByteWriter w;
    // Empty slots leave no record, so loading closes the gaps: entities in slots 0 and 2 come back
    // into an empty list as 0 and 1.
    for (const auto &node : nodes_)
        if (node && node->Tag != '*')
            node->SaveToStream(w);
    return w.Bytes();
}

TDrawingFileResult TGraphBaseList::SaveToFile(const std::string &FileName) const {
    return WriteFileAtomic(FileName, SaveToBytes()) ? TDrawingFileResult::Done
                                                    : TDrawingFileResult::CannotWrite;
}

// ---- TGraphList ----

void TGraphList::Clear() {
    FreeSlots.Clear();
    TGraphBaseList::Clear();
}

int TGraphList::AddNode(std::unique_ptr<TGraphNode> Node) {
    // A freed slot that an undo has filled again (PutNode) is passed over, never overwritten.
    int slot = 0;
    // Deleting slot 3, putting the entity back and deleting it again leaves 3 on the stack twice.
    // The first add fills slot 3; a later one pops the second 3, finds the slot taken and goes on
    // to the next number.
    while (FreeSlots.Pop(slot)) {
        if (slot >= 0 && slot < Count() && !nodes_[size_t(slot)]) {
            nodes_[size_t(slot)] = std::move(Node);
            return slot;
        }
    }
    return TGraphBaseList::AddNode(std::move(Node));
}

std::unique_ptr<TGraphNode> TGraphList::DeleteNode(int Index) {
    if (!GetNode(Index))
        return nullptr;
    // The slot stays in the vector as a null pointer, so the indexes of the other entities do not
    // shift.
    FreeSlots.Push(Index);
    return std::move(nodes_[size_t(Index)]);
}

std::unique_ptr<TGraphNode> TGraphList::CreateNode(char Tag) {
    switch (Tag) {
    case 'L':
        return std::make_unique<TLineNode>();
    case 'A':
        return std::make_unique<TArcNode>();
    case 'P':
        return std::make_unique<TPointNode>();
    case 'C':
        return std::make_unique<TCircleNode>();
    case 'E':
        return std::make_unique<TEllipseNode>();
    case 'S':
        return std::make_unique<TSplineNode>();
    case 'T':
        return std::make_unique<TTraceNode>();
    default:
        return nullptr;
    }
}

std::unique_ptr<TGraphNode> TGraphList::CloneNode(const TGraphNode &Node) {
    // The class follows Tag and the data comes from Assign, which leaves the selection state out
    // of the copy.
    std::unique_ptr<TGraphNode> copy = CreateNode(Node.Tag);
    if (copy)
        copy->Assign(Node);
    return copy;
}

bool TGraphList::LoadFromBytes(std::string_view Bytes) {
    TByteReader r(Bytes);
    bool whole = true;
    uint8_t tag = 0;
    // Every pass takes at least one byte, so any file ends.
    while (!r.AtEnd() && r.ReadByte(tag)) {
        // Records carry no length, so after an unknown tag reading resumes at the very next byte,
        // which may itself be taken for a tag.
        std::unique_ptr<TGraphNode> node = CreateNode(char(tag));
        if (!node) {
            whole = false; // a stray byte
            continue;
        }
        node->LoadFromStream(r);
        // Accepted entities go through AddNode and so fill freed slots before the list grows.
        if (node->Consistent())
            AddNode(std::move(node));
        else
            whole = false;
    }
    return whole && !r.Damaged();
}

TDrawingFileResult TGraphList::LoadFromFile(const std::string &FileName) {
    std::string bytes;
    if (!ReadFileBytes(FileName, bytes))
        return TDrawingFileResult::CannotOpen;
    return LoadFromBytes(bytes) ? TDrawingFileResult::Done : TDrawingFileResult::Damaged;
}

TGraphNode *TGraphList::GetNodeAs(int Index, char Tag) const {
    TGraphNode *node = GetNode(Index);
    if (!node)
        return nullptr;
    // The cast tests the entity's real class, which is why a descendant also answers to its base's
    // letter.
    switch (Tag) {
    case 'L':
        return dynamic_cast<TLineNode *>(node);
    case 'A':
        return dynamic_cast<TArcNode *>(node);
    case 'P':
        return dynamic_cast<TPointNode *>(node);
    case 'C':
        return dynamic_cast<TCircleNode *>(node);
    case 'E':
        return dynamic_cast<TEllipseNode *>(node);
    case 'S':
        return dynamic_cast<TSplineNode *>(node);
    case 'T':
        return dynamic_cast<TTraceNode *>(node);
    default:
        return nullptr;
    }
}

// The static casts in these getters rest on GetNodeAs having checked the class for the same
// letter.
TLineNode *TGraphList::GetLine(int Index) const {
    return static_cast<TLineNode *>(GetNodeAs(Index, 'L'));
}
TCircleNode *TGraphList::GetCircle(int Index) const {
    return static_cast<TCircleNode *>(GetNodeAs(Index, 'C'));
}
TArcNode *TGraphList::GetArc(int Index) const {
    return static_cast<TArcNode *>(GetNodeAs(Index, 'A'));
}
TEllipseNode *TGraphList::GetEllipse(int Index) const {
    return static_cast<TEllipseNode *>(GetNodeAs(Index, 'E'));
}
TSplineNode *TGraphList::GetSpline(int Index) const {
    return static_cast<TSplineNode *>(GetNodeAs(Index, 'S'));
}
TTraceNode *TGraphList::GetTrace(int Index) const {
    return static_cast<TTraceNode *>(GetNodeAs(Index, 'T'));
}
TPointNode *TGraphList::GetPoint(int Index) const {
    return static_cast<TPointNode *>(GetNodeAs(Index, 'P'));
}
