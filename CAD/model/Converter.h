#pragma once
// The drawing database: one per loaded or generated drawing. It owns the tree of sections
// (tables, blocks, objects), knows where each well-known table lives, gives out handles,
// keeps the header variables and the loading state, and offers the services entities call.
//
// It is reference counted: the creator holds the first reference; Release of the last one
// frees it (during a load, once the load has unwound). Hold it through TkwConverterRef.
//
// Who owns the model: the database. Every object attached to it (made through MakeObject,
// handed over through Adopt, or attached when it joins the database's tree) is in its store,
// and only DropObject frees a stored object. Groups, tables, sections, blocks, holders and
// readers name objects; their freeing calls (Clear(true), RemoveEntity, DeleteBlock, Free, the
// layout deletions) ask the database to drop the object. Dropping first detaches the object
// and its children from everything the database keeps that names them (its owner's list, the
// handle map, dictionary and extended-data records, the generated-handle queue, the external
// references and the well-known slots), then frees them; TkwDropBatch makes many drops share
// one sweep. An entry that holders still count when it is dropped stays in memory, dropped and
// seen by no look-up or walk, until a purge finds it counted by none; an entry no table owns
// whose last holder lets go is dropped by the next purge. Every batch of drops ends with a
// purge, and teardown frees every dropped entry, counted or not. An object made without a
// database belongs to the creator's TkwOwned; what a tree without a database is handed for its
// lists belongs to the loose store of the object that lists it (TkwLooseObjects), which frees it
// on that object's Clear(true) or teardown, and moves it into this store when the object is
// handed here (Adopt, Keep). Holds answers whether a pointer still names a stored object, so a
// reference to a dropped object resolves to nothing, never to freed memory. Reference counts
// are numbers the model reports; they decide what a purge may take, never free anything
// themselves, in a database or outside one.
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Enums.h"
#include "CAD/base/HeaderVars.h"
#include "CAD/base/LargeBlocks.h"
#include "CAD/base/ObjectRoot.h"
#include "CAD/base/StringList.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/ReferenceHolders.h"
#include "CAD/model/Sections.h"
#include "CAD/model/ThreadWalk.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace ravlin {

class TkwConverterExtented;
class TkwDropBatch;
class TkwDXFEntity;
class TkwDXFSectionEntities;
class TkwDXFSectionHeader;
class TkwMapEntities;
class TkwSHXFont;
class TkwSHXFontList;
struct TkwCADIterate;

enum TConvStatus : uint8_t { stDefault, stLoading, stEditing, stClearing, stDestroying, stReading };

struct TkwConverterParams {
    bool CheckHandles = false;
    std::string FileName;
};

// A container of the wrong class given for a well-known section.
class EInvalidCast : public platform::Exception {
public:
    explicit EInvalidCast(const std::string& AMessage = "Invalid class typecast")
        : platform::Exception(AMessage) {}
};

using TNotifyEvent = std::function<void(TkwObject* sender)>;
// Given a text whose font is missing: may change AFontName.
using TkwCADFindFont =
    std::function<void(TkwDXFEntity* AText, TkwDXFConverter* AConverter, bool ABigFont,
                       std::string& AFontName, std::string_view AFontNameNew)>;
// Given a style whose SHX font is missing: may change AFontName and set AIsResolve.
using TkwCADSHXResolver =
    std::function<void(TkwDXFEntity* AStyle, bool ABigFont, TkwSHXFontList* AFonts,
                       std::string& AFontName, bool& AIsResolve)>;

struct TkwConverterRelease {
    void operator()(TkwDXFConverter* converter) const noexcept;
};
// One counted reference to a database.
template <class T = TkwDXFConverter>
using TkwConverterRef = std::unique_ptr<T, TkwConverterRelease>;

class TkwDXFConverter : public TkwListObject {
public:
    static constexpr std::string_view AppID = "ZAVIVIDIRIRI";

    explicit TkwDXFConverter(const TkwConverterParams& params = {});
    // A database with nothing built but its file name (an empty name gives an empty one): no
    // sections, tables or layouts, for a reader that builds every part itself. Its
    // InitializeSectionsBegin makes the section tree first.
    static TkwConverterRef<> CreateFromFile(std::string_view fileName);
    TkwDXFConverter(const TkwDXFConverter&) = delete;
    TkwDXFConverter& operator=(const TkwDXFConverter&) = delete;
    // Runs the teardown when Free did not (then without the derived class's hooks).
    ~TkwDXFConverter() override;

    static const TkwObjectClass& ClassInfo();
    const TkwObjectClass& ClassType() const override { return ClassInfo(); }

    // Teardown with the virtual hooks, then the object goes. Release calls it.
    void Free() noexcept;
    void Reference() {
        ++FRefs;
        FFreePending = false;
    }
    // The last reference frees the database; during a load the load is stopped first and the
    // database goes once the load unwinds (SetLoading(false)).
    void Release();
    int32_t RefCount() const { return FRefs; }

    // Hooks for derived databases.
    virtual void BeforeDestroy() {}
    virtual void FreeOwnData() {}
    virtual uint8_t VersionFromString(std::string_view text) const;
    // Called once the database is built (see MakeConverter); the base does nothing.
    virtual void InitializeDrawing() {}
    virtual void StopLoading();
    virtual void BeginRead() {}
    virtual void EndRead() {}

    // ----- state
    TConvStatus Status() const { return FStatus; }
    void SetStatus(TConvStatus value) { FStatus = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string_view value) { FFileName = value; }
    // Progress: the source size while loading from a source, otherwise the objects loaded;
    // never 0.
    int64_t Count() const;
    int64_t Pos() const;
    int32_t LoadedCount() const { return FCount; }

    // ----- source bytes
    platform::TCustomMemoryStream* Source() const { return FSource; }
    // A source the caller keeps alive.
    void SetSource(platform::TCustomMemoryStream* value);
    void SetOwnedSource(std::unique_ptr<platform::TCustomMemoryStream> value);
    bool OwnSource() const { return FOwnedSource != nullptr; }
    // Copies the rest of the stream; CR LF and two zero bytes follow the copy.
    void SetSourceStream(platform::TStream& stream);
    void ReleaseSource();
    // The source byte at an offset, null outside the source.
    const uint8_t* SourceAt(int64_t offset) const;
    const uint8_t* Limit() const { return FLimit; }
    const uint8_t* HeadEnd() const { return FHeadEnd; }
    void SetHeadEnd(const uint8_t* value) { FHeadEnd = value; }

    // ----- clearing
    void Clear();
    void ClearBlocks();

    // ----- ownership (see the file comment)
    // Makes an object of class T, attached to this database and kept in its store.
    template <class T, class... Args>
    T* MakeObject(Args&&... args) {
        TkwOwned<T> made = MakeEntity<T>(std::forward<Args>(args)...);
        T* raw = made.get();
        Adopt(std::move(made));
        return raw;
    }
    // Takes the object into the store and attaches it; answers it (null for null). The
    // database frees it at teardown unless a freeing call dropped it before.
    TkwDXFEntity* Adopt(TkwOwned<> object);
    // Takes the object into the store without attaching it: a reader keeps what it makes here
    // until it places it in the drawing (which attaches it) or drops it.
    TkwDXFEntity* Keep(TkwOwned<> object);
    // Records an object that attached itself to this database; Disown forgets it unfreed
    // unless the store was handed it, and Forget forgets it as it is destroyed.
    void AdoptAttached(TkwDXFEntity* object);
    void Disown(TkwDXFEntity* object);
    void Forget(TkwDXFEntity* object) noexcept;
    // True while the pointer names an object in the store. It never reads the object, so any
    // pointer may be asked, but it looks through the whole store: code that asks often keeps a
    // TkwStoreRef instead.
    bool Holds(const TkwDXFEntity* object) const;
    // A checked reference to a stored object (empty for any other); the object must be alive.
    // Inline: the load's walks ask it for every object they reach.
    TkwStoreRef RefOf(const TkwDXFEntity* object) const {
        if (!object || object->FStoreOwner != this || object->FStoreDropped) return {};
        const TkwStoreSlot& slot = Slot(object->FStoreSlot);
        if (slot.Object != object) return {};
        return {object->FStoreSlot, slot.Serial};
    }
    // The object the reference names, null once it is dropped; never reads freed memory.
    TkwDXFEntity* Resolve(TkwStoreRef ref) const;
    int32_t ObjectsCount() const { return FStoreCount; }
    // Detaches the object and its children from everything that names them, then frees them.
    // An object the store does not hold is freed as its own TkwOwned would. An entry that
    // holders still count stays, dropped, until a purge finds it counted by none.
    void DropObject(TkwDXFEntity* object);
    // Frees the dropped entries nothing counts any more and drops the stored entries no table
    // owns whose last holder let go. Every batch of drops ends with it.
    void Purge();
    // Called as the last holder of a stored entry that no table owns lets go: the next purge
    // drops it unless something has taken it again by then.
    void PurgeLater(TkwDXFEntity* object);

    // ----- sections
    TkwDXFGroup* GetSection(TConvSection index) const;
    // Raises EInvalidCast for a container of the wrong class; null clears the slot.
    void SetSection(TConvSection index, TkwDXFGroup* value);
    int32_t GetCount(TConvSection index) const;
    TkwDXFSection* Main() const { return FMain; }
    TkwDXFEntity* GetEntity(int32_t index) const;
    TkwDXFEntity* GetBlock(int32_t index) const;
    TkwDXFEntity* GetLayer(int32_t index) const;
    TkwDXFEntity* GetLType(int32_t index) const;
    TkwDXFEntity* GetStyle(int32_t index) const;
    TkwDXFEntity* GetImageDef(int32_t index) const;

    // ----- loading protocol
    void InitializeSectionsBegin();
    TkwDXFTable* NewSectionTable(TConvSection index);
    TkwDXFTable* NewNamedTable(std::string_view name, std::string_view className = "TkwDXFTable");
    TkwDXFGroup* FindOrAddSection(TConvSection index);
    void FillMainSection();
    void SetLoading(bool value, const uint8_t* pos = nullptr);
    // The load hooks of a finished object, counted.
    void Loads(TkwDXFEntity* entity);
    // The children of a group filled in bulk: handles, then AfterLoad of each, counted.
    void LoadsGroup(TkwDXFEntity* group);
    void DoExtents();
    TkwDXFEntity* ExtractFromTable(TkwDXFEntity* table, TkwDXFEntity* entity);
    void InitializeSectionsEnd(bool finalizationLoading);
    // "STANDARD" in place of a name the section does not hold (when finalizing) or that is not
    // a valid table name; true when the name was replaced.
    bool ValidateStyleName(std::string& name, TConvSection index, bool finalizing);
    // Tells the database of every change of a list of its tree.
    void ChildListChanged(TkwDXFEntity* entity, TListNotification action);

    // ----- handles
    bool ProvideHandle(uint64_t& handle);
    virtual void RegisterHandle(TkwDXFEntity* entity);
    void RegisterChildHandles(TkwDXFEntity* entity);
    uint64_t MaxHandle() const { return FMaxHandle; }
    void SetMaxHandle(uint64_t value) { FMaxHandle = value; }
    void EnableGeneratedHandles();
    void AddToGeneratedList(TkwDXFEntity* entity);
    bool RemoveFromGeneratedList(TkwDXFEntity* entity);
    void ApplyGeneratedHandles();
    void ResetSectionHandles();
    TkwDXFEntity* FindBlockRecordByHandle(uint64_t handle) const;
    TkwMapEntities* MapEntities() const { return FMapEntities.get(); }
    // The services entities call.
    virtual void UnActivateRegister();
    virtual void QueueGeneratedHandle(TkwDXFEntity* entity);
    virtual void ForgetGeneratedHandle(TkwDXFEntity* entity);

    // ----- per-handle records
    // Sets or takes out the dictionary record of the entity's handle: 0, or a negative number
    // when there was no record to take out (or the entity has no handle).
    int32_t SetEntityDictionary(TkwDXFEntity* entity, TkwDXFEntity* dictionary);
    virtual TkwDXFEntity* GetDictionary(uint64_t handle) const;
    virtual void SetDictionary(uint64_t handle, TkwDXFEntity* dictionary);
    // Objects stored under a key for an entity; the database owns them.
    virtual TkwObject* GetEEDItem(uint64_t handle, uint64_t key) const;
    // A null object removes the record; answers 0 when nothing was stored, else 1.
    virtual int32_t SetEEDItem(uint64_t handle, uint64_t key, TkwObject* object);
    virtual void DropEEDItems(uint64_t handle);
    // The keys (APPID handles) of the objects stored for the handle, ascending.
    std::vector<uint64_t> EEDItemKeys(uint64_t handle) const;
    // Every entity's object under the key goes; entities left with none lose their record.
    void DropEEDItemsOfKey(uint64_t key);
    // Takes the object under the key of the entity's handle: 1 when stored, 0 for a null object
    // (the record goes), -1 and the object freed for an entity without a handle.
    int32_t SetEntityEEDItem(TkwDXFEntity* entity, std::unique_ptr<TkwObject> data, uint64_t key);
    void RemoveEntityEEDItems(TkwDXFEntity* entity);
    int32_t EEDItemsCount(uint64_t handle) const;

    // ----- named entries
    // The child of that name in owner, else a new object of the class (announced through
    // OnCreate, attached, named and added); null when the class is unknown or the owner
    // refuses it. The new object is not loaded.
    TkwDXFEntity* NewNamedEntity(TkwDXFEntity* owner, std::string_view className,
                                 std::string_view name);
    TkwDXFEntity* FindOrAddTableEntry(std::string_view name, TConvSection section,
                                      bool addIfMissing);
    virtual TkwDXFEntity* LayerByName(std::string_view name);
    TkwDXFEntity* DimensionStyleByName(std::string_view name);
    TkwDXFEntity* StyleByName(std::string_view name);
    TkwDXFEntity* StyleByPrimaryFont(std::string_view name) const;
    TkwDXFEntity* LTypeByName(std::string_view name) const;
    TkwDXFEntity* LayoutByName(std::string_view name) const;
    TkwDXFEntity* BlockByName(std::string_view name) const;
    TkwDXFEntity* AddStandardLineType(std::string_view name, bool uniform, int32_t highIndex,
                                      std::span<const double> parts);
    int32_t AddLayout(TkwDXFEntity* layout);
    TkwDXFEntity* GetLayout(int32_t index) const;
    int32_t LayoutsCount() const { return GetCount(csLayouts); }
    TkwDXFEntity* ModelLayout() const { return GetLayout(0); }
    TkwDXFEntity* ModelSpaceBlock() const;
    bool RemoveEntity(TkwDXFEntity* entity, bool doFree);
    bool DeleteBlock(TkwDXFEntity* block, bool doFree);
    void CleaningLayouts(bool deletePSpace);
    void DeleteModelLayout();
    void DeletePaperLayout();
    TkwDXFEntity* FieldList();

    // The services entities call for layers and line types.
    virtual TkwDXFEntity* LayersSection() const;
    // The line-types section (null when missing).
    virtual TkwDXFEntity* LineTypesSection() const;
    virtual TkwDXFEntity* LayerFromXMLValue(std::string_view value);
    virtual std::string CurrentLayerName() const;
    virtual TkwDXFEntity* LineTypeFromXMLValue(std::string_view value);
    virtual void SaveHandleAlias(std::string_view text, TkwDXFEntity* entity);

    // ----- header
    TkwHeadVarStruct* HeadVarStructPtr() { return &FHeadVarStruct; }
    const TkwHeadVarStruct& HeadVarStruct() const { return FHeadVarStruct; }
    void ResetHeadVars();

    // ----- post-read passes
    // Layers take the true or index colour of their round-trip records; records whose
    // dictionary is not among the objects go.
    void ApplyLayerColorRoundTrip();
    // Every block record's block in the order of its sort table; without block records, model
    // space by height.
    void SortEntities();
    bool SortEntitiesInZDepth();
    void SortEntitiesByHandle(TkwDXFEntity* ATable, TkwDXFEntity* ABlock);

    // ----- iteration
    virtual TkwImportMode ImportMode() const { return FImportMode; }
    void SetImportMode(TkwImportMode value) { FImportMode = value; }
    virtual bool GetViewportCut(TFRect& cutBox, TFMatrix& iterateMatrix) const;
    bool ViewPortCut() const { return FViewPortCut; }
    void SetViewPortCut(bool value) { FViewPortCut = value; }
    const TFRect& ViewPortRect() const { return FViewPortRect; }
    void SetViewPortRect(const TFRect& value) { FViewPortRect = value; }
    // The record of the pass walking the drawing: a walk of the calling thread's own has its own.
    TkwCADIterate* Params() const {
        const TkwThreadWalk* walk = ThreadWalkSlot();
        return walk && walk->Converter == this ? walk->Params : FParams;
    }
    void SetParams(TkwCADIterate* value) { FParams = value; }
    // The transform of the inserts and viewports the walk stands in.
    const TFMatrix& Transform3D() const {
        const TkwThreadWalk* walk = ThreadWalkSlot();
        return walk && walk->Converter == this ? walk->Transform3D : FTransform3D;
    }
    void SetTransform3D(const TFMatrix& value) {
        TkwThreadWalk* walk = ThreadWalkSlot();
        (walk && walk->Converter == this ? walk->Transform3D : FTransform3D) = value;
    }

    TkwConverterExtented* ConvExtended();

    // ----- XML form
    // A section of the XML form; one written OnRequest only when the mode holds
    // xmAddSectionEntities.
    struct TkwXmlSection {
        TkwDXFEntity* Section;
        bool OnRequest;
    };
    // HEADER, TABLES, BLOCKS, ENTITIES (on request) and OBJECTS, in this order; the HEADER and
    // ENTITIES objects exist only for the XML form and are made on first use.
    std::array<TkwXmlSection, 5> XmlSections();
    // The sections of XmlSections appended to the list.
    void GetSubEntities(std::vector<TkwDXFEntity*>* list);
    TkwDXFSectionHeader* HeaderSection();
    TkwDXFSectionEntities* EntitiesSection();
    // The database's element under parent: HEADER, TABLES, BLOCKS and OBJECTS, and ENTITIES
    // between BLOCKS and OBJECTS when the mode holds xmAddSectionEntities.
    TkwNode* ToXML(TkwNode* parent, TkwXMLModes mode);
    // Reads the database's own element, or a loose container of section and entity elements
    // whose entities go into model space (the container is rearranged for it).
    int32_t FromXML(TkwNodeSample* node, IkwResultNode* result);
    // A section element, chosen by its "Name" or its "Handle"; raises "Error section!" when it
    // names none of the sections.
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    // An alias "@N" gives the handle kept in slot N, any other text its own number.
    uint64_t RestoreHandle(std::string_view extendHandle) const;
    // The handle an attribute names; 0 without one.
    uint64_t HandleFromXMLNode(TkwNodeSample* node) const;

    // ----- fonts and external references
    TkwSHXFontList* SHXFonts() const { return FSHXFonts.get(); }
    bool UseSHXFonts() const { return FUseSHXFonts; }
    void SetUseSHXFonts(bool value) { FUseSHXFonts = value; }
    // While an external drawing is drawn through this one, its texts take their fonts from
    // this database: the two exchange their font lists and exchange them back afterwards.
    void SwapSHXFonts(TkwDXFConverter& other) { FSHXFonts.swap(other.FSHXFonts); }
    // Folders searched for external references, created on first use.
    TkwStringList& XRefSearchPaths();
    // The external references of this drawing; the blocks holding them keep the list.
    std::vector<TkwDXFEntity*>& XRefs() { return FXRefs; }
    // Offers a file not found to the first database up the owner chain that has a resolver.
    void DoXRefResolve(TkwDXFEntity* xref, std::string& fileName, bool& isResolve);
    // Chains a drawing loaded as an external reference to this one.
    void SetContainerXref(TkwDXFConverter* nested, TkwDXFEntity* xref);
    // The folders joined by ";" without a final one; writing splits at ";" and keeps each
    // folder once, sorted.
    std::string XRefSearchPath() const;
    void SetXRefSearchPath(std::string_view value);
    // "Arial" ("Arial Unicode MS" for a big font) for a text whose font is missing, unless the
    // OnFindFont handler names another.
    void DoFindFont(TkwDXFEntity* AText, bool ABigFont, std::string& AFontName,
                    std::string_view AFontNameNew);
    // The SHX font of a style for the name; the OnSHXResolve handler up the owner chain may
    // name another when the one found does not match.
    TkwSHXFont* FindSHXFont(TkwDXFEntity* AStyle, bool ABigFont, std::string_view AFontName);
    // The first handler up the owner chain is asked; none asked when none is set.
    void DoSHXResolve(TkwDXFEntity* AStyle, bool ABigFont, bool& AIsResolve, std::string& AFontName,
                      TkwSHXFontList* AFonts);
    TkwCADFindFont OnFindFont;
    TkwCADSHXResolver OnSHXResolve;

    // ----- summary properties: lines of a number or key, "=" and the value
    TkwStringList& DrwPropInfo();
    TkwStringList& DrwPropCustomSummaryInfo();
    double DrwPropCreatedDateTime = 0;
    double DrwPropModifiedDateTime = 0;
    double DrwPropTotalEditingTime = 0;

    // ----- events
    TNotifyEvent OnCreate;
    TNotifyEvent OnLayoutAdd;
    TNotifyEvent OnLayoutRemove;
    TNotifyEvent OnBeforeRead;
    TNotifyEvent OnAfterRead;
    TNotifyEvent OnRead;
    TkwCADEntityProc OnLoad;
    // Asked for an external reference's file that was not found: may give another name.
    std::function<void(TkwDXFEntity* xref, std::string& fileName, bool& isResolve)> OnXRefResolve;
    // Announces an object the database or the model made on its own.
    virtual void DoCreate(TkwDXFEntity* entity) {
        if (OnCreate) OnCreate(entity);
    }

    // What curves are built with: segments of a full circle and of a spline span, the global
    // line-type scale and the point display mode and size of the header.
    // 255 while curves are simplified by angle.
    virtual int32_t NumberOfPartsInCircle() const {
        return IsSimplifyAngleSet() ? 255 : FNumberOfPartsInCircle;
    }
    // A new count (1 or less: the default) rebuilds the curves.
    void SetNumberOfPartsInCircle(int32_t value);
    virtual int32_t NumberOfPartsInSpline() const {
        return IsSimplifyAngleSet() ? 255 : FNumberOfPartsInSpline;
    }
    void SetNumberOfPartsInSpline(int32_t value);
    virtual double LTScale() const { return FHeadVarStruct.LTScale; }
    virtual int32_t PointDisplayMode() const { return FHeadVarStruct.PointDisplayMode; }
    virtual double PointDisplaySize() const { return FHeadVarStruct.PointDisplaySize; }
    // False when polylines also stand as the lines and arcs they are made of.
    virtual bool AllArcsAsCurves() const { return FAllArcsAsCurves; }
    void SetAllArcsAsCurves(bool value) { FAllArcsAsCurves = value; }

    // ----- plain settings the other units read and write
    bool AutoInsert = false;
    bool IsCrossoverMatrix = true;
    bool IsHaveActiveVPort = false;
    int32_t MaxEntities = 0;
    int32_t AddedDimensionsCount = 0;
    int32_t AddedTablesCount = 0;
    int32_t DefaultLayoutIndex = -1;
    uint32_t TotalACISLoading = 0;
    double MeshQuality = 0.01;
    TFRect Extents = EmptyFRect();
    TFMatrix ViewTwistMatrix = IdentityMatrix();
    TkwDXFEntity* ActiveVPort = nullptr;
    TkwDXFEntity* ContainerXref = nullptr;
    TkwDXFConverter* OwnerConverter = nullptr;

protected:
    struct TkwFileNameOnly {};
    // What CreateFromFile makes: the handle map and the file name, nothing of the drawing.
    TkwDXFConverter(TkwFileNameOnly, std::string_view fileName);

private:
    friend class TkwDropBatch;
    void Teardown() noexcept;
    // Everything in the tree and the store goes; the batch's sweep and purge close it.
    void TeardownTree() noexcept;
    void BeginDropBatch() { ++FDropDepth; }
    // Most batches are nested in another (each drop opens one): only the outermost sweeps.
    void EndDropBatch() {
        if (--FDropDepth <= 0) CloseDropBatch();
    }
    void CloseDropBatch();
    // Removes every pending dropped object from the records, then frees them.
    void SweepDropped();
    // One round of the purge; true when it dropped or freed something.
    bool PurgeStep();
    void FreeDropped(TkwOwned<> object);
    // At teardown: every dropped entry goes, counted or not.
    void FreeHeldDropped() noexcept;
    void DetachDropped(TkwDXFEntity* object);
    // Empties the well-known slots that name the object; the slots of tables and sections only
    // when it is named: has a named item (GetOwneredItem), as every table and section has.
    void ForgetWellKnown(const TkwDXFEntity* object, bool named);
    // Drops what was handed to the database and is still in the store; detaches the rest.
    void DropAdopted();
    void PlaceInStore(TkwDXFEntity* object, TkwOwned<> owned);
    // Empties the object's place; answers what the place owned.
    TkwOwned<> TakeFromStore(TkwDXFEntity* object);
    void BuildTree();
    // The root and the TABLES, OBJECTS and BLOCKS sections with the dictionaries OBJECTS holds.
    void BuildSections();
    void BindMain(TkwDXFSection* main);
    void OnSectionsNotify(TkwDXFEntity* entity, TListNotification action);
    void OnTablesNotify(TkwDXFEntity* entity, TListNotification action);
    void OnObjectsNotify(TkwDXFEntity* entity, TListNotification action);
    void OnLayoutsNotify(TkwDXFEntity* entity, TListNotification action);
    TkwDXFTable*& TableSlot(TConvSection index);
    void ClearPerHandleRecords();
    int32_t SetDictionaryRecord(uint64_t handle, TkwDXFEntity* entity, TkwDXFEntity* dictionary);
    int32_t PutEEDItem(uint64_t handle, uint64_t key, std::unique_ptr<TkwObject> object);
    void FreeLayoutsAbove(int32_t keep);
    // True while the store was handed the object and has not dropped it.
    bool StoreOwns(const TkwDXFEntity* object) const;
    void FinishLoad();

    std::unique_ptr<TkwConverterExtented> FConvExtended;
    // The two sections of the XML form, in the store.
    TkwStoreRef FXMLHeader, FXMLEntities;
    std::unique_ptr<TkwMapEntities> FMapEntities;
    // The root and the well-known sections, all in the store. Clear detaches the sections and
    // the layouts table but keeps them here until FillMainSection lists them again.
    TkwDXFSection* FMain = nullptr;
    TkwDXFSection* FTablesSection = nullptr;
    TkwDXFSection* FBlocksSection = nullptr;
    TkwDXFSection* FObjectsSection = nullptr;
    TkwDXFTable* FAppIDs = nullptr;
    TkwDXFTable* FLTypes = nullptr;
    TkwDXFTable* FLayers = nullptr;
    TkwDXFTable* FStyles = nullptr;
    TkwDXFTable* FDimStyles = nullptr;
    TkwDXFTable* FBlockRecords = nullptr;
    TkwDXFTable* FVPorts = nullptr;
    TkwDXFTable* FMStyles = nullptr;
    TkwDXFTable* FImageDefs = nullptr;
    TkwDXFTable* FLayouts = nullptr;
    TkwDXFTable* FTableStyles = nullptr;
    TkwDXFEntity* FFieldList = nullptr;
    bool FAllArcsAsCurves = true;
    int32_t FNumberOfPartsInSpline = DefaultSplinePartsCount();
    int32_t FNumberOfPartsInCircle = DefaultCirclePartsCount();
    TkwHeadVarStruct FHeadVarStruct;
    std::string FFileName;
    TConvStatus FStatus = stDefault;
    TkwImportMode FImportMode = imView;
    int32_t FRefs = 1;
    // The last reference went during a load: free once the load has unwound.
    bool FFreePending = false;
    bool FTornDown = false;
    int32_t FCount = 0;
    uint64_t FMaxHandle = 0;
    platform::TCustomMemoryStream* FSource = nullptr;
    std::unique_ptr<platform::TCustomMemoryStream> FOwnedSource;
    // The bytes of a copied source, with the four bytes after them.
    std::vector<uint8_t> FSourceBytes;
    const uint8_t* FPos = nullptr;
    const uint8_t* FLimit = nullptr;
    const uint8_t* FHeadEnd = nullptr;
    TkwCADIterate* FParams = nullptr;
    TFMatrix FTransform3D = IdentityMatrix();
    TFRect FViewPortRect = EmptyFRect();
    bool FViewPortCut = false;
    std::unique_ptr<TkwSHXFontList> FSHXFonts;
    bool FUseSHXFonts = true;
    std::unique_ptr<TkwStringList> FXRefSearchPaths;
    std::vector<TkwDXFEntity*> FXRefs;
    std::unique_ptr<TkwStringList> FDrwPropInfo;
    std::unique_ptr<TkwStringList> FDrwPropCustomSummaryInfo;
    std::map<uint64_t, TkwDictionaryItem> FEntityDictionaries;
    // Under the entity's handle and the application's: most entities hold one application's.
    using TkwEEDKey = std::pair<uint64_t, uint64_t>;
    std::map<TkwEEDKey, std::unique_ptr<TkwObject>> FEntityEEDItems;
    // The store: a place per object attached to this database. Owned is set for those handed to
    // it (MakeObject, Adopt, Keep), which it frees at teardown when nothing dropped them before;
    // each object knows its place. A place freed goes to FFreeSlots with its serial advanced.
    // Two words a place: a drawing has one for every object.
    struct TkwStoreSlot {
        TkwDXFEntity* Object = nullptr;
        uint32_t Serial = 1;
        // Handed to the store: only a drop frees it (DropAdopted drops every one before the
        // places go).
        bool Owned = false;
    };
    // In chunks, so that growing never moves a place. Each chunk after the first two is twice
    // the one before: a small drawing keeps small ones (an empty database fills a part of the
    // first), a large drawing's last few are large blocks and fault in by huge pages.
    static constexpr uint32_t kStoreChunkBits = 8;
    static constexpr uint32_t kStoreChunk = 1u << kStoreChunkBits;
    // Chunk 0 holds the first kStoreChunk places, chunk k >= 1 those from kStoreChunk << (k - 1).
    static uint32_t ChunkOfSlot(uint32_t index) {
        return uint32_t(std::bit_width(index >> kStoreChunkBits));
    }
    static uint32_t ChunkStart(uint32_t chunk) {
        return chunk == 0 ? 0 : kStoreChunk << (chunk - 1);
    }
    TkwStoreSlot& Slot(uint32_t index) const {
        const uint32_t chunk = ChunkOfSlot(index);
        return FSlotChunks[chunk][index - ChunkStart(chunk)];
    }
    using TkwSlotChunk = std::vector<TkwStoreSlot, TkwLargeBlockAllocator<TkwStoreSlot>>;
    mutable std::vector<TkwSlotChunk> FSlotChunks;
    uint32_t FSlotCount = 0;
    std::vector<uint32_t> FFreeSlots;
    int32_t FStoreCount = 0;
    // The places whose object the store owns: the teardown walks the store while any are left.
    uint32_t FOwnedCount = 0;
    // Dropped in the open batch: detached, freed when the batch closes. Clearing a drawing
    // drops all of it in one batch: room for that is made at once, in one large block.
    std::vector<TkwOwned<>, TkwLargeBlockAllocator<TkwOwned<>>> FDropped;
    // Dropped while holders counted them: out of the store's places, freed by a purge.
    std::vector<TkwOwned<>> FHeldDropped;
    // Stored entries whose last holder let go while no table owned them.
    std::vector<TkwStoreRef> FPurgeCandidates;
    // Everything the open batch dropped, for the records that name objects of any kind.
    std::vector<const TkwDXFEntity*, TkwLargeBlockAllocator<const TkwDXFEntity*>> FGone;
    int32_t FDropDepth = 0;
    bool FSweepHolders = false;
};

// Groups the drops made while it lives into one sweep of the database's records, so clearing
// a large drawing stays linear. Objects dropped inside the batch are freed when it ends.
class TkwDropBatch {
public:
    explicit TkwDropBatch(TkwDXFConverter* converter) : FConverter(converter) {
        if (FConverter) FConverter->BeginDropBatch();
    }
    TkwDropBatch(const TkwDropBatch&) = delete;
    TkwDropBatch& operator=(const TkwDropBatch&) = delete;
    ~TkwDropBatch() {
        if (FConverter) FConverter->EndDropBatch();
    }

private:
    TkwDXFConverter* FConverter;
};

inline void TkwConverterRelease::operator()(TkwDXFConverter* converter) const noexcept {
    if (converter) converter->Release();
}

// Builds a database of class T and runs its InitializeDrawing.
template <class T = TkwDXFConverter, class... Args>
TkwConverterRef<T> MakeConverter(Args&&... args) {
    TkwConverterRef<T> converter(new T(std::forward<Args>(args)...));
    converter->InitializeDrawing();
    return converter;
}

// Replaces a name that spells BYLAYER, CONTINUOUS or BYBLOCK in any case by that spelling.
bool NormalizeLineTypeName(std::string& name);

}  // namespace ravlin
