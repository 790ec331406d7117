#pragma once
// Multilines: a style of parallel elements (offset, colour, line type) and the MLINE entity, a
// run of vertices each carrying one parameter list per element. The readers store the vertices
// as the file gives them; loading turns them into polylines, and a fill outline when the style
// asks for one, inside the multiline's own block, which is drawn as an insert's block.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "CAD/model/ChildList.h"
#include "CAD/model/ColorTableEntries.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/OwnPart.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFBlock;

// One element of a style: a line at an offset from the multiline's centre line.
class TkwMLineEntry : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwMLineEntry() = default;

    TkwColorCAD ColorCAD() const override { return FColor; }
    void SetColorCAD(const TkwColorCAD& value) override { FColor = value; }
    TkwDXFEntity* LineType() const override { return FLineTypeItem.Item(); }
    // Only a line-type entry is taken: anything else a damaged table names is refused.
    void SetLineType(TkwDXFEntity* value) override;
    void BeforeFree() override;
    // A line type given by name is looked up in the line-type table (none when missing).
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    double Offset() const { return FOffset; }
    void SetOffset(double value) { FOffset = value; }
    TkwTableItem& LineTypeItem() { return FLineTypeItem; }

private:
    TkwColorCAD FColor{acIndexColor, 256, {}};
    TkwTableItem FLineTypeItem;
    double FOffset = 0;
};

// The style: its colour fills the multiline when bit 0 of its flags is set.
class TkwMLineStyle : public TkwDXFCustomColor {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagFill = 1;

    TkwMLineStyle() = default;

    int32_t Count() const override { return FEntries.Count(); }
    TkwDXFEntity* GetEntity(int32_t index) const override { return GetEntry(index); }
    void ReleaseItems() override;
    TkwLooseObjects* LooseObjects(bool make) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void AttachConverter(TkwDXFConverter* converter) override;
    void Clear(bool doFree) override;
    int32_t AddEntity(TkwDXFEntity* entity) override;
    // Takes the element out, still alive and still its owner's (see FreeChild).
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    // Only an element listed nowhere else is taken.
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    void ResolveReferences(TkwDXFConverter* converter) override;

    // Null outside the elements.
    TkwMLineEntry* GetEntry(int32_t index) const;
    // Appends an element.
    TkwMLineEntry* NewEntry(double offset, const TkwColorCAD& color, TkwDXFEntity* lineType);
    bool Filled() const { return (FFlags & FlagFill) != 0; }

private:
    TkwChildList<TkwMLineEntry> FEntries;
    std::unique_ptr<TkwLooseObjects> FLoose;
};

// A vertex: its point, the direction of the segment that starts there, the miter direction,
// and per style element a list: the distance from the vertex along the miter, then distances
// along the segment that alternately start and end the element's pieces.
class TkwMVertex : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwMVertex() = default;

    void BeforeFree() override { FParams.clear(); }
    void AssignEntity(const TkwDXFEntity* source) override;

    const TFPoint& Point() const { return FPoint; }
    void SetPoint(const TFPoint& value) { FPoint = value; }
    const TFPoint& Direction() const { return FDirection; }
    void SetDirection(const TFPoint& value) { FDirection = value; }
    const TFPoint& Miter() const { return FMiter; }
    void SetMiter(const TFPoint& value) { FMiter = value; }

    int32_t ParamsCount() const { return int32_t(FParams.size()); }
    // Appends to the last list; without a list there is nothing to append to.
    void Add(float value);
    // Completes the last list and starts a new, empty one.
    void NewList();
    // Pads the last list with zeros to at least two values.
    void Complete();
    // 0 outside the lists.
    int32_t GetPCount(int32_t index) const;
    // 0 outside the lists and their values.
    float GetParam(int32_t list, int32_t index) const;

private:
    TFPoint FPoint{};
    TFPoint FDirection{};
    TFPoint FMiter{};
    std::vector<std::vector<float>> FParams;
};

class TkwCADMLine : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagClosed = 2;

    TkwCADMLine();
    ~TkwCADMLine() override;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    // The children of a multiline are its vertices.
    int32_t Count() const override { return ItemsCount(); }
    TkwDXFEntity* GetEntity(int32_t index) const override { return GetItem(index); }
    // Only moves a vertex already listed: anything else is ignored.
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    void ExchangeEntity(int32_t index1, int32_t index2) override;
    TkwCADEntities EntType() const override { return ceMLine; }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    // The point of a multiline is its vertices'.
    void SetPoint(const TFPoint&) override {}
    void BeforeFree() override;
    void ReleaseItems() override;
    void AttachConverter(TkwDXFConverter* converter) override;
    // Builds the block: one polyline per element piece, and the fill outline first.
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    TkwDXFEntity* DropReference(TkwObject* object) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void Clear(bool doFree) override;
    int32_t AddEntity(TkwDXFEntity* entity) override;
    // Takes the vertex out, still alive and still its owner's (see FreeChild).
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    // Only a vertex listed nowhere else is taken.
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    // Copies of the source's vertices; a multiline has no attributes.
    void CopyAttribs(const TkwDXFInsert* source) override;

    int32_t ItemsCount() const { return FItems.Count(); }
    // Null outside the vertices.
    TkwMVertex* GetItem(int32_t index) const;
    TkwMLineStyle* Style() const;
    void SetStyle(TkwDXFEntity* value) { FStyleItem.SetItem(value); }
    // Stands for the style until references are resolved.
    void SetStyleLink(std::unique_ptr<TkwLinkObject> link) { FStyleItem.SetLink(std::move(link)); }
    uint8_t Justify() const { return FJustify; }
    void SetJustify(uint8_t value) { FJustify = value; }
    double ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(double value) { FScaleFactor = value; }
    const TFPoint& StartPoint() const { return FStartPoint; }
    void SetStartPoint(const TFPoint& value) { FStartPoint = value; }
    // The block of generated polylines; null before the first build.
    TkwDXFBlock* OwnBlock() const { return FOwnBlock.Get(); }

private:
    TkwDXFBlock* EnsureBlock(TkwDXFConverter* converter);
    void BuildElement(TkwDXFConverter* converter, TkwDXFBlock* block, int32_t element,
                      const TkwMLineEntry& entry);
    void BuildFill(TkwDXFConverter* converter, TkwDXFBlock* block, const TkwMLineStyle& style);

    int32_t FFlags = 0;
    uint8_t FJustify = 0;
    TkwChildList<TkwMVertex> FItems;
    TkwTableItem FStyleItem;
    double FScaleFactor = 1.0;
    TFPoint FStartPoint{};
    TkwOwnPart<TkwDXFBlock> FOwnBlock;
};

void RegisterMLineClasses();

}  // namespace ravlin
