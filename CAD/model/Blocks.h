#pragma once
// Blocks: named groups of entities with a base point, placed by inserts. A block knows its
// record in the BLOCK_RECORD table, which goes with it, and the inserts that use it.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/model/BlockLinks.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/GroupEntity.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFAttdef;
class TkwDXFViewport;
class TkwDXFXref;
struct TkwCADIterate;

class TkwDXFBlock : public TkwDXFGroupEntity, public IkwBlockBackLinks {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Block flags (group 70).
    static constexpr int32_t FlagAnonymous = 1;
    static constexpr int32_t FlagNonConstAttribs = 2;
    static constexpr int32_t FlagXref = 4;
    static constexpr int32_t FlagXrefOverlay = 8;
    static constexpr int32_t FlagXrefResolved = 32;
    // Internal flags: bit 0 loaded, bit 1 being loaded (so a block inserting itself stops).
    static constexpr uint8_t FlagLoaded = 1;
    static constexpr uint8_t FlagLoading = 2;

    // Made by its record (see MakeBlock), which passes itself.
    explicit TkwDXFBlock(TkwDXFBlockRecord* record = nullptr);

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    bool Complex() const override { return true; }
    std::string Name() const override;
    void SetName(std::string_view value) override;
    std::string Description() const override;
    void SetDescription(std::string_view value) override;
    std::string EntName() const override;
    TkwOwneredItem* GetOwneredItem() override { return &FOwneredItem; }
    TkwDXFEntity* Owner() const override { return FOwneredItem.Owner(); }
    void SetOwner(TkwDXFEntity* owner) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    // Attached to a database, the block hands the record it owns to the database's store.
    void AttachConverter(TkwDXFConverter* converter) override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void Clear(bool doFree) override;
    int32_t AddEntity(TkwDXFEntity* entity) override;
    // A loaded ordinary block takes no more entities; a layout's block always does.
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    void GroupLoaded() override;
    void ChildListNotify(TkwDXFEntity* entity, TListNotification action) override;

    // IkwBlockBackLinks
    TkwDXFEntity* BlockRecord() const override { return FBlockRecord; }
    void SetBlockRecord(TkwDXFEntity* record) override;
    void DropUsers() override;
    TkwDXFEntity* Layout() const override { return FLayout; }
    void SetLayout(TkwDXFEntity* layout) override { FLayout = layout; }
    void SetBox(const TFRect& box) override { FBox = box; }

    const TFPoint& Offset() const { return FOffset; }
    void SetOffset(const TFPoint& value) { FOffset = value; }
    // The inserts using this block, sorted, each once; made on first use.
    TkwList* References();
    bool HasReferences() const { return FReferences && FReferences->Count() > 0; }
    bool IsLoaded() const { return (FInternalFlags & FlagLoaded) != 0; }
    void SetIsLoaded(bool value);
    bool IsLoading() const { return (FInternalFlags & FlagLoading) != 0; }
    bool SpecPaperSpace() const { return FLayout != nullptr; }
    // The stored path, else the path of the block's external reference.
    std::string XrefPath() const;
    void SetXrefPath(std::string_view value) { FXrefPath = value; }
    TkwDXFXref* Xref() const { return FXref; }

    // Gives a viewport the next order index; the viewport of the smallest handle holds 0.
    void AddViewport(TkwDXFViewport* viewport);
    TkwDXFViewport* ViewPortWithMinIndex() const { return FViewPortWithMinIndex; }
    // Numbers the viewports from 0 in the order given (a layout's own order); the first holds 0.
    void SetViewportOrder(const std::vector<TkwDXFViewport*>& viewports);
    // Flag 2: the block has attribute definitions and none of them is constant.
    void UpdateAttribFlag();

    bool IsBlockIntetnal() const;
    bool IsBlockByXRef() const { return (Flags() & (FlagXref | FlagXrefResolved)) != 0; }
    bool IsBlockXrefOverlay() const { return (Flags() & FlagXrefOverlay) != 0; }
    bool IsAcadTableBlock() const;
    bool IsModalSpaceBlock() const;

    // Visits the children for an insert's expansion. False, with nothing visited and nothing
    // changed, when the block is already being expanded further up (a block inserting itself).
    // Attribute definitions are not visited but collected, for the insert to match them with
    // its attributes first.
    bool IterateEntities(TkwDXFConverter* converter, TkwCADIterate& params,
                         const TkwCADEntityProc& proc, const TkwCADEntityProc& finishProc,
                         std::vector<TkwDXFAttdef*>* attdefs);

    // The record while the block owns it, for the store the pair joins; null after.
    TkwOwned<> TakeOwnedRecord() { return std::move(FOwnedRecord); }

private:
    friend TkwOwned<TkwDXFBlock> MakeBlock();
    // Shares a reference to the same file that this load already has, else loads the file.
    void ResolveXref(TkwDXFConverter* converter);
    void LoadXref(TkwDXFConverter* converter);
    TkwDXFXref* AddXrefChild();

    TkwDXFBlockRecord* FBlockRecord = nullptr;
    // Set only while the block owns its record (MakeBlock): neither has joined a database yet.
    TkwOwned<TkwDXFBlockRecord> FOwnedRecord;
    TFPoint FOffset{};
    std::optional<TkwList> FReferences;  // made in place at the first user, no block of its own
    std::string FXrefPath;
    TkwDXFXref* FXref = nullptr;
    int32_t FViewPortOrdIndex = -1;
    TkwDXFViewport* FViewPortWithMinIndex = nullptr;
    TkwDXFEntity* FLayout = nullptr;
    TkwOwneredItem FOwneredItem;
};

// A new block with its record, which the block owns until either joins a database.
TkwOwned<TkwDXFBlock> MakeBlock();

// Lets new block records make their blocks.
void InstallBlockFactory();
// Registers blocks and inserts by class name and installs the block factory.
void RegisterBlockClasses();

}  // namespace ravlin
