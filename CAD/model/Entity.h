#pragma once
// The root of every element of the drawing model. It holds no data but the database whose store
// keeps it; its virtual operations, each with a default here, are what readers, the renderer and
// the writers rely on.
//
// Teardown runs in two phases while the object is still whole: Clear(true), then BeforeFree
// (contents and registrations), then ReleaseItems (auxiliary lists and holders), then the
// destructors. TkwEntityFree does this; own entities through TkwOwned.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/ObjectLists.h"
#include "CAD/base/ObjectRoot.h"
#include "CAD/model/ObjectHeap.h"

namespace ravlin {

class TkwDXFConverter;
struct TkwXmlField;
class TkwDXFEntity;
class TkwLines;
class TkwLooseObjects;
class TkwOwneredItem;

struct TkwEntityFree {
    void operator()(TkwDXFEntity* entity) const noexcept;
};

template <class T = TkwDXFEntity>
using TkwOwned = std::unique_ptr<T, TkwEntityFree>;

template <class T, class... Args>
TkwOwned<T> MakeEntity(Args&&... args) {
    return TkwOwned<T>(new T(std::forward<Args>(args)...));
}

// Names a stored object by its place in the store and the use of that place, so it resolves to
// nothing once the object is dropped, whatever reuses the memory or the place.
struct TkwStoreRef {
    uint32_t Slot = 0;
    uint32_t Serial = 0;  // 0: names nothing
};

// A new entity of the class; null when the class makes none or makes no entity.
TkwOwned<> MakeEntityOfClass(const TkwObjectClass& cls);

// Empties one of owner's lists of entities. With doFree each one that no holder counts is then
// freed by its owner: owner's loose store, or its database; the list only names them.
void ClearEntityList(TkwDXFEntity& owner, TList* list, bool doFree);

// Takes the entry at index out of one of an owner's lists of entities and answers it (null when
// there is none); it stays alive and its owner's (see FreeChild).
TkwDXFEntity* DeleteListedEntity(TList* list, int32_t index);

// Frees a child that owner no longer lists through its owner: owner's loose store when that
// holds it, else its database. A child neither holds is left to whoever owns it.
void FreeChild(TkwDXFEntity& owner, TkwDXFEntity* child);

// Adds a new object to owner's children: the store keeping the owner's children takes it first
// (see ChildStoreOf), else the owner's loose store does until the owner joins a database.
// Answers its index; a refused object is freed and -1 answered.
int32_t AddOwnedEntity(TkwDXFEntity* owner, TkwOwned<> object);

using TkwCADEntityProc = std::function<int32_t(TkwDXFEntity*)>;
using TFPointProc = std::function<void(const TFPoint&)>;

// Line weights of the model in millimetres; the negative values are the special ones.
inline constexpr double fLineWeightByLayer = -1.0;
inline constexpr double fLineWeightByBlock = -2.0;
inline constexpr double fLineWeightDefault = -3.0;

// The continuous line pattern shared by entities without a line type; installing null gives
// back the library's own.
TkwLines* DefaultContinuousLines();
void SetDefaultContinuousLines(TkwLines* lines);

const TkwColorCAD& ByLayerColorCAD();

// The two opposite corners of a box, then (when full) its six other corners.
void EmitBoxCorners(const TFRect& box, const TFPointProc& proc, bool full);

class TkwDXFEntity : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFEntity() = default;
    TkwDXFEntity(const TkwDXFEntity&) = delete;
    TkwDXFEntity& operator=(const TkwDXFEntity&) = delete;
    // An object destroyed outside DropObject still leaves its database's store.
    ~TkwDXFEntity() override;

    // Drawings hold entities by the hundred thousand: they come from the model's object heap.
    static void* operator new(size_t size) { return AllocateModelObject(size); }
    static void operator delete(void* object, size_t size) noexcept {
        FreeModelObject(object, size);
    }

    // XML
    void Reload() override;
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    int32_t LoadXMLChildren(TkwNodeSample* node, IkwResultNode* result) override;
    std::array<TkwXmlField, 5> XmlFields();
    // The object's own element, then its children.
    TkwNode* ToXML(TkwNode* parent, TkwXMLModes mode);
    virtual void SubEntitiesToXML(TkwNode* node, TkwXMLModes mode);

    // Extended data and name indexes
    virtual int32_t ExtractEEDType(const TkwCADExtendedData* data, std::string& name,
                                   int32_t maxDataIndex, int32_t& entTypeNum) const;
    virtual int32_t AddToNameIndex(TkwDXFEntity* entity);
    virtual int32_t AddToNameIndexAlt();
    virtual bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID);
    virtual bool IsGeometric() const { return false; }
    virtual bool NeedsHandle() const { return false; }
    virtual int32_t RemoveFromNameIndex(TkwDXFEntity* entity);
    virtual int32_t RemoveFromNameIndexAlt();
    virtual void WriteExtDataFooter(TkwCADExtendedData& data);

    // Common properties (the setters of the root ignore their values)
    virtual TFRect Box() const;
    virtual TkwColorCAD ColorCAD() const;
    virtual void SetColorCAD(const TkwColorCAD& value);
    virtual bool Complex() const { return false; }
    virtual TkwDXFConverter* Converter() const;
    virtual int32_t Count() const { return 0; }
    virtual TkwObject* GetEEDItem(uint64_t key) const;
    virtual int32_t SetEEDItem(TkwObject* object, uint64_t key);
    virtual TkwDXFEntity* GetEntity(int32_t index) const;
    virtual void SetEntity(int32_t index, TkwDXFEntity* entity);
    virtual TkwCADEntities EntType() const { return ceEntity; }
    virtual int32_t GetEntTypeAlt() const { return -1; }
    virtual uint16_t EntClass() const { return static_cast<uint16_t>(EntType() * 256); }
    virtual TFPoint Extrusion() const;
    virtual void SetExtrusion(const TFPoint& value);
    virtual std::string Description() const;
    virtual void SetDescription(std::string_view value);
    virtual TkwDXFEntity* Dictionary() const;
    virtual void SetDictionary(TkwDXFEntity* value);
    virtual TkwDXFEntity* GetDimStyle() const { return nullptr; }
    virtual TkwDXFEntity* GetTextStyle() const { return nullptr; }
    virtual void FreeGeneratedGroup() {}
    virtual TkwOwneredItem* GetOwneredItem() { return nullptr; }
    virtual int32_t BuildGeneratedGroup() { return 0; }
    virtual bool UsesGeneratedGroup() const { return false; }
    virtual bool OwnsGeneratedEntities() const { return false; }
    virtual TkwDXFEntity* GeneratedGroup() const { return nullptr; }
    virtual uint8_t GetInternalFlags() const { return 0; }
    virtual void SetInternalFlags(uint8_t value);
    virtual uint64_t Handle() const { return 0; }
    virtual void SetHandle(uint64_t value);
    virtual std::string GetHyperLinkValue() const;
    virtual void SetHyperLinkValue(std::string_view value);
    virtual TkwLines* Lines() const;
    virtual TkwDXFEntity* Layer() const { return nullptr; }
    virtual void SetLayer(TkwDXFEntity* value);
    virtual int32_t GetEndCapStyle() const { return 0; }
    virtual void SetEndCapStyle(int32_t value);
    virtual int32_t GetJoinStyle() const { return 0; }
    virtual void SetJoinStyle(int32_t value);
    virtual TkwDXFEntity* LineType() const { return nullptr; }
    virtual void SetLineType(TkwDXFEntity* value);
    virtual double LineTypeScale() const { return 1.0; }
    virtual void SetLineTypeScale(double value);
    virtual double LineWeight() const { return fLineWeightByLayer; }
    virtual void SetLineWeight(double value);
    virtual bool GetAuxFlag() const { return false; }
    virtual void SetAuxFlag(bool value);
    virtual std::string Name() const { return EntName(); }
    virtual void SetName(std::string_view value);
    virtual TkwDXFEntity* Owner() const { return nullptr; }
    virtual void SetOwner(TkwDXFEntity* owner);
    virtual int32_t PaperSpace() const { return 0; }
    virtual void SetPaperSpace(int32_t value);
    virtual int32_t Flags() const { return 0; }
    virtual void SetFlags(int32_t value);
    // What the renderer asks: the entity's own flag, unless its layer is frozen or off.
    virtual bool Visible() const;
    virtual void SetVisible(bool value);
    virtual bool Visibility() const { return true; }
    virtual void SetVisibility(bool value);

    // Load hooks and the passes after reading
    virtual void RegisterInConverter(TkwDXFConverter* converter);
    virtual void AttachConverter(TkwDXFConverter* converter);
    virtual void AfterLoad(TkwDXFConverter* converter);
    virtual void ResolveReferences(TkwDXFConverter* converter);
    void LoadHooks(TkwDXFConverter* converter);

    virtual int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                    const TkwCADEntityProc& finishProc);
    virtual bool IsInIterateBox(TkwDXFConverter* converter) const;
    virtual bool IsThinLine() const { return true; }
    // A pen entity with a line type and weight of its own; asked of every entity a drawing pass
    // draws, where a cast down the class tree would cost more than the rest of the judging.
    virtual bool HasPenLineType() const { return false; }

    // Teardown, see the file comment.
    virtual void BeforeFree();
    virtual void ReleaseItems() {}

    // The change handler of every child list.
    virtual void ChildListNotify(TkwDXFEntity* entity, TListNotification action);
    virtual TkwDXFEntity* DropReference(TkwObject* object);

    // Children (none in the root)
    virtual void AssignEntity(const TkwDXFEntity* source);
    // With doFree the children are freed (when the class owns them).
    virtual void Clear(bool doFree);
    virtual int32_t AddEntity(TkwDXFEntity* entity);
    virtual TkwDXFEntity* DeleteEntity(int32_t index);
    virtual void ExchangeEntity(int32_t index1, int32_t index2);
    // The highest index holding the entity, -1 when absent.
    virtual int32_t IndexOfEntity(const TkwDXFEntity* entity) const;
    virtual int32_t IndexOfName(std::string_view name) const;
    virtual bool InsertEntity(int32_t index, TkwDXFEntity* entity);
    // Removes every occurrence without freeing it; true when one was removed.
    virtual bool RemoveEntity(const TkwDXFEntity* entity);
    // What the object owns for its lists while it is in no database (see LooseObjects.h); made
    // when make is set. Null for a class that lists nothing.
    virtual TkwLooseObjects* LooseObjects(bool make);
    virtual TkwDXFEntity* FindEntByName(std::string_view name) const;
    // The class name upper-cased without its prefix: TkwDXFLine gives LINE, TkwBody BODY.
    virtual std::string EntName() const;
    virtual bool GetExtData(TkwCADExtendedData& data, std::string_view appID);
    virtual bool GetBoxPoints(const TFPointProc& proc, bool full) const;
    virtual double GetThickness() const { return 0.0; }
    virtual bool IsInsert() const { return false; }
    // The block an insert shows; null for everything else.
    virtual TkwDXFEntity* InsertBlock() const { return nullptr; }
    virtual bool IsOnePixelOptimisationValid() const { return true; }
    virtual void SetExtData(const TkwCADExtendedData& data);
    virtual void SetLWeight(int32_t value);

    // Non-virtual services
    void Clone(const TkwDXFEntity* source);
    int32_t IndexOfHandle(uint64_t handle) const;
    // Inserted blocks are searched once each, so a block that inserts itself ends the search.
    TkwDXFEntity* FindEntByHandle(uint64_t handle, bool iterateChildren, bool iterateInsert) const;
    // The RGB value of ColorCAD(); a class that holds its colour answers without copying the
    // colour-book name (a drawing pass asks each entity and its layer).
    virtual uint32_t Color() const;
    void SetColor(uint32_t value);
    std::string HyperLink() const { return GetHyperLinkValue(); }
    void SetHyperLink(std::string_view value) { SetHyperLinkValue(value); }
    void SetLType(TkwDXFEntity* value);
    bool GetExtDataHyperLink(TkwCADExtendedData& data);
    void SetExtDataHyperLink(const TkwCADExtendedData& data);
    int32_t SrcStart() const { return 0; }
    int32_t SrcEnd() const { return 0; }
    void SetSrcStart(int32_t) {}
    void SetSrcEnd(int32_t) {}

    // Frees the object as TkwEntityFree does: a stored or attached object through its database.
    void Free() noexcept;
    // The database whose store keeps the object; null for an object its creator owns.
    TkwDXFConverter* StoreOwner() const { return FStoreOwner; }
    // Dropped by its database and waiting for the sweep that frees it.
    bool StoreDropped() const { return FStoreDropped; }

private:
    friend class TkwChildLinks;
    friend class TkwDXFConverter;
    friend class TkwDXFGroup;
    TkwDXFConverter* FStoreOwner = nullptr;
    // The first group or child list that lists the object, so that dropping it takes it out.
    TkwDXFEntity* FListOwner = nullptr;
    // Where the store keeps it, so that finding it there needs no look-up. Both share one word,
    // leaving the rest of the last word to the first field of a descendant; no store reaches
    // 2^31 objects before memory runs out.
    uint32_t FStoreSlot : 31 = 0;
    // Dropped: detached and torn down, freed when the store's sweep lets go of it.
    bool FStoreDropped : 1 = false;
};

// True when the entity is a line-type table entry.
bool IsLineTypeEntity(const TkwDXFEntity* entity);

}  // namespace ravlin
