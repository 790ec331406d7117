#pragma once
// Inserts place a block moved, scaled, rotated and tilted; the clipped insert limits its box and
// the multiple insert repeats the block on a grid of cells.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CAD/base/Tolerance.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

struct TkwXmlField;

class TkwCADSpatialFilter;
class TkwDXFAttdef;
class TkwDXFBlock;
struct TkwCADIterate;

class TkwDXFInsert : public TkwDXFCustomVertex {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Internal flag: attributes copied in and not loaded yet.
    static constexpr uint8_t FlagAttribsToLoad = 1;

    TkwDXFInsert();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    TFRect Box() const override { return FBox; }
    // The children of an insert are its attributes.
    int32_t Count() const override { return FAttribs.Count(); }
    TkwDXFEntity* GetEntity(int32_t index) const override;
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    // Only attributes are taken.
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    void Clear(bool doFree) override;
    void ReleaseItems() override;
    TkwLooseObjects* LooseObjects(bool make) override;
    // The attributes move along.
    void SetPoint(const TFPoint& value) override;
    TkwCADEntities EntType() const override { return ceInsert; }
    TFPoint Extrusion() const override { return FExtrusion; }
    // All-zero becomes the Z axis.
    void SetExtrusion(const TFPoint& value) override;
    // What a by-block entity of the block draws with.
    double LineWeight() const override { return FLineWeight; }
    void SetLineWeight(double value) override { FLineWeight = value; }
    std::string Name() const override;
    std::string EntName() const override;
    bool IsInsert() const override { return true; }
    bool IsOnePixelOptimisationValid() const override { return false; }
    TkwDXFEntity* InsertBlock() const override;
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void BeforeFree() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    TkwDXFEntity* DropReference(TkwObject* object) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    virtual void AssignAttrib(TkwDXFEntity* dest, const TkwDXFEntity* source);
    // Copies of the source's attributes, of their own classes, appended in order.
    virtual void CopyAttribs(const TkwDXFInsert* source);
    virtual void LoadAttribs(TkwDXFConverter* converter);
    virtual float Angle() const { return FAngle; }
    // Whole turns are taken off keeping the sign; a size beyond the integer range is ignored.
    // The attributes turn about the insertion point by the change.
    virtual void SetAngle(float value);
    virtual const TFPoint& Scale() const { return FScale; }
    // The attributes' heights, width factors and offsets from the insertion point follow.
    virtual void SetScale(const TFPoint& value);
    virtual TFPoint GetBasePoint() const;
    virtual void ResetMatrix();
    // "Extrusion", "Angle" and "PScale".

    TkwDXFBlock* Block() const;
    // A block is kept as its record; any other entity as the record itself.
    void SetBlock(TkwDXFEntity* value);
    TkwDXFEntity* BlockRecord() const { return FBlockRecord; }
    void SetBlockRecord(TkwDXFEntity* value);
    // Stands for the record until references are resolved.
    void SetBlockLink(TkwLinkObject link);
    bool HasBlockLink() const { return FBlockLink.has_value(); }
    // The insert around this one in the walk under way (a walk of the calling thread's own keeps
    // its own).
    TkwDXFInsert* OwnerInsert() const;
    TListNotify* Attribs() const { return &FAttribs; }
    bool HasAttribs() const { return FAttribs.Count() > 0; }
    const TFMatrix& GetMatrix() const { return FMatrix; }
    void CalcMatrix();

    // The spatial filter kept in the insert's extension dictionary (ACAD_FILTER / SPATIAL).
    TkwCADSpatialFilter* FindInsertClip() const;
    // Resolves the link and loads the block; true when there is something to draw.
    bool PrepareBlock(TkwDXFConverter* converter);
    // What a block's box needs of a child insert: its block loaded and its own box made.
    virtual void LoadBlockForBox(TkwDXFConverter* converter);

protected:
    // The insert's expansion for the current iteration record; the multiple insert runs it
    // once per cell.
    int32_t IterateOnce(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                        const TkwCADEntityProc& finishProc);
    // The block's entities; answers the attribute definitions the block holds.
    std::vector<TkwDXFAttdef*> ExpandBlock(TkwDXFConverter* converter, TkwCADIterate& params,
                                           const TkwCADEntityProc& proc,
                                           const TkwCADEntityProc& finishProc);
    void IterateAttribs(TkwDXFConverter* converter, const std::vector<TkwDXFAttdef*>& attdefs,
                        const TkwCADEntityProc& proc, const TkwCADEntityProc& finishProc);
    // What an entity drawn inside this insert inherits: the insert itself and its line pattern.
    void SetIterateContext(TkwCADIterate& params, const TkwCADIterate& outer) const;

    TFRect FBox;
    TFMatrix FMatrix;

private:
    void ResolveBlockRecordLink(TkwDXFConverter* converter);
    // The box of the clip boundary; empty when it misses the block altogether.
    void ApplySpatialClip(const TkwCADSpatialFilter& filter, TkwDXFConverter* converter);
    void AttribsNotify(TkwDXFEntity* attrib, TListNotification action);

    mutable TListNotify FAttribs;  // handed out by the const Attribs(), as it always was
    std::unique_ptr<TkwLooseObjects> FLoose;
    TkwDXFEntity* FBlockRecord = nullptr;
    std::optional<TkwLinkObject> FBlockLink;
    TFPoint FExtrusion{0, 0, 1};
    double FLineWeight = fLineWeightByLayer;
    TkwDXFInsert* FOwnerInsert = nullptr;
    float FAngle = 0;
    TFPoint FScale{1, 1, 1};
};

class TkwCADClipInsert : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADClipInsert() = default;

    // The insert's box limited by the clip box in X and Y.
    TFRect Box() const override;
    void SetPoint(const TFPoint& value) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    const TFRect& ClipBox() const { return FClipBox; }
    void SetClipBox(const TFRect& value) { FClipBox = value; }

private:
    TFRect FClipBox = EmptyFRect();
};

class TkwCADMInsert : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    // The most cells one multiple insert draws: the counts come from the file, up to
    // 65535 x 65535, and a grid beyond this draws its first cells only.
    static constexpr int64_t MaxCellsDrawn = 1 << 16;

    TkwCADMInsert() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    TFRect Box() const override;
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    int32_t NumCols() const { return FNumCols; }
    int32_t NumRows() const { return FNumRows; }
    // Values outside 1..65535 are ignored.
    void SetNumCols(int32_t value);
    void SetNumRows(int32_t value);
    double ColSpacing() const { return FColSpacing; }
    double RowSpacing() const { return FRowSpacing; }
    void SetColSpacing(double value) { FColSpacing = value; }
    void SetRowSpacing(double value) { FRowSpacing = value; }

private:
    uint16_t FNumCols = 1;
    uint16_t FNumRows = 1;
    double FColSpacing = 0;
    double FRowSpacing = 0;
};

}  // namespace ravlin
