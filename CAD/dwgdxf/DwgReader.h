#pragma once
// The reader of R13 to R2018 files: the file's structure and header variables first, then the
// drawing, object by object through the object map. A fault in one object drops that object
// only; the first such fault is kept, with the object's handle, for the caller to read.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/base/HeaderVars.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgHeaderVars.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgPropsContainer.h"
#include "CAD/dwgdxf/ReaderStore.h"

namespace ravlin {

class TkwDXFConverter;
class TkwSegmentedFile;

using TdwgProgressEvent = std::function<void(TProgressStage stage, int32_t done, int32_t count)>;

// Handles of the drawing's well-known objects, taken from the header and completed while the
// objects are read.
struct TdwgDrawingHandles {
    uint64_t NamedObjects = 0, LayoutsDict = 0, MLStylesDict = 0, ImageDefDict = 0,
             VariableDict = 0, Colors = 0, MaterialDict = 0, PlotSettingsDict = 0, VPortControl = 0,
             LTContinious = 0, AcDbAttrAppID = 0, ActiveViewport = 0;
};

// The entry point that reads every object of the map not read yet.
class TdwgDataBase : public TdwgObject {
public:
    void ReadData(TkwBitCursor&) override {}
    void ReadChildren(TdwgReader* reader) override;
};

class TdwgReader {
public:
    // The file must stay alive while the reader lives.
    TdwgReader(TkwDXFConverter* aConv, std::span<const uint8_t> file);
    virtual ~TdwgReader();
    TdwgReader(const TdwgReader&) = delete;
    TdwgReader& operator=(const TdwgReader&) = delete;

    // The structure and the header variables; structural faults raise EdwgError. With
    // ReadPreviewImage on, a file's stored preview is read first and, when there is one, the
    // rest is not.
    virtual void ReadStructure();
    virtual void BuildDrawing();
    // ReadStructure, then BuildDrawing unless a preview was read in place of the drawing.
    void ReadFile();
    // The preview read in place of the drawing, as a BMP file; empty when there is none.
    std::vector<uint8_t> TakePreview() { return std::move(FPreview); }

    TkwDXFConverter* Conv() const { return FConverter; }
    TkwDWGVersion Version() const { return FVersion; }
    void SetVersion(TkwDWGVersion v) { FVersion = v; }
    const TdwgFileStructure& Structure() const { return FStructure; }
    TkwObjectsMap& ObjMap() { return FStructure.ObjectMap(); }
    // The map's index of a handle (-1 when absent). Entities name the same few layers, line
    // types and owners again and again: where a handle was found last is tried first. Asked for
    // every handle followed: inline.
    int32_t IndexOfHandle(uint64_t handle) {
        int32_t& recent = FRecentIndexes[handle & (FRecentIndexes.size() - 1)];
        const int32_t index = ObjMap().IndexOfHandle(handle, recent);
        if (index >= 0) recent = index;
        return index;
    }
    // BYBLOCK, BYLAYER, CONTINUOUS for 0, 1, 2: the entry at that place of the line-type table
    // when it bears the name, else the entry of that name; nullptr when there is none. Nearly
    // every entity asks: an entry found is kept for the rest of the read while it is stored.
    TkwDXFEntity* StandardLineType(int32_t index);
    std::span<const uint8_t> Source() const { return FStructure.Source(); }
    uint16_t CodePage() const { return static_cast<uint16_t>(FStructure.CodePage()); }
    const TdwgHeaderVariables& Header() const { return FHeader; }
    const std::shared_ptr<IColorReader>& ColorReader() const { return FColorReader; }
    TdwgStringReader* GetStringReader(TkwBitCursor* cursor);
    TdwgObject& DataBase() { return *FDataBase; }
    // The blocks that model-space and paper-space entities join; until set, the blocks of the
    // drawing's first two layouts (null without a drawing).
    TkwDXFEntity* ModelBlock() const;
    TkwDXFEntity* PaperBlock() const;
    void SetModelBlock(TkwDXFEntity* block) { FModel = block; }
    void SetPaperBlock(TkwDXFEntity* block) { FPaper = block; }
    int32_t Units() const { return FHeader.Units; }

    TdwgProgressEvent OnProgress;
    // A load that only shows the file: its preview stands for the drawing, which is not read.
    bool ReadPreviewImage = false;
    // Tested between objects; a stop ends the reading of child lists early.
    std::function<bool()> StopRequested;

    // Services of the decoders.
    TkwDXFEntity* FindObject(uint64_t handle);
    int32_t ResolveObjectType(int32_t type) const;
    // 498 and 499 of R2007: the class number of the object's class name, else Type.
    int32_t ResolveProxyType(const TkwBitCursor& dataStart, uint64_t handleStart, int32_t type);
    bool HasExtendedSizes() const;
    bool IsStopped() const;
    bool IsAnnotativeAppID(uint64_t handle) const {
        return handle != 0 && handle == FAnnotativeAppID;
    }
    void SetAnnotativeAppID(uint64_t handle) { FAnnotativeAppID = handle; }
    // The "ACAD" application, the library's own and the hyperlink one.
    bool IsACADAppID(uint64_t handle) const { return handle != 0 && handle == FACADAppID; }
    bool IsAppID(uint64_t handle) const { return handle != 0 && handle == FAppID; }
    bool IsURLAppID(uint64_t handle) const { return handle != 0 && handle == FURLAppID; }
    void SetACADAppID(uint64_t handle) { FACADAppID = handle; }
    void SetAppID(uint64_t handle) { FAppID = handle; }
    void SetURLAppID(uint64_t handle) { FURLAppID = handle; }
    // ----- tables, dictionaries and layouts
    TdwgDrawingHandles& Handles() { return FHandles; }
    uint64_t ModelRecordHandle() const { return FHeader.ModelSpaceBlockRecord; }
    uint64_t PaperRecordHandle() const { return FHeader.PaperSpaceBlockRecord; }
    // The decoder of the block-record control, which the reader reads itself.
    TdwgObject* BlockRecordControl() const { return FBlockRecords.get(); }
    // Named values for objects not read yet, applied once all objects are read.
    void SetProp(uint64_t handle, const std::string& name, const std::string& value);
    // False, Value untouched, when the handle has no text of that name.
    bool GetProp(uint64_t handle, const std::string& name, std::string& value) const;
    // The values kept for a handle; null when none.
    const TdwgPropsContainer* Props(uint64_t handle) const;
    // Text styles by font file or font name; the first style of a name is kept.
    void AddStyleByFont(const std::string& font, TkwDXFEntity* style);
    TkwDXFEntity* StyleByFont(const std::string& font) const;
    // The viewports a layout lists, by the handle of its paper-space block record.
    void SetLayoutViewports(uint64_t paperRecord, std::vector<uint64_t> viewports);
    const std::vector<uint64_t>* LayoutViewports(uint64_t paperRecord) const;
    // The dictionary of that name in OBJECTS, made when missing; null without a drawing.
    TkwDXFEntity* GetDictionary(const std::string& name);

    // Runs the decoder's ReadData; a fault is remembered (the first one only) and answers false.
    bool ReadObjectData(TdwgObject& object, TkwBitCursor& c);
    // A fault of an object outside its decoder (its place or head).
    void RecordObjectError(const char* className, uint64_t handle);
    void DoProgress(TProgressStage stage);

    // The data-storage section of R2013 and later, read on first use; null when the file has
    // none.
    const TkwSegmentedFile* DataStorage();

    // Extended data of a finished object, held until the load has settled which objects stay;
    // then the drawing takes it under each object's handle and application.
    void StoreExtendedData(TkwDXFEntity* entity, uint64_t handle, std::vector<TdwgEEDItem>&& items);
    // What is still held for the handle (a read without a drawing keeps it all).
    const std::vector<TdwgEEDItem>* ExtendedData(uint64_t handle) const;
    // Drawing objects no owner took; dropped when the reader ends.
    void KeepOrphan(TkwDXFEntity* entity);
    TkwReaderStore& Store() { return FStore; }
    // Nesting of on-demand reads, bounded so that a chain of owners cannot exhaust the stack.
    bool EnterNestedRead();
    void LeaveNestedRead() { --FNestedReads; }

    // "EdwgError: Entity handle = $2F." for the first object that failed; empty without one.
    const std::string& StoredError() const { return FStoredError; }
    uint64_t ExceptionEntityHandle() const { return FExceptionEntityHandle; }
    int32_t ObjectsFailed() const { return FObjectsFailed; }
    // Raises the stored error as EdwgError (nothing without one).
    void RaiseStoredError() const;

    // The plot settings that LAYOUT and PLOTSETTINGS objects share; texts through the decoder.
    void ReadPlotSettingsData(TdwgObject& decoder, TkwPlotSettingsData& data, TkwBitCursor& c);

    // The name of the object of a handle when it is an entry of the table of that section (the
    // drawing's section number); empty otherwise.
    std::string GetNameByHandle(uint8_t section, uint64_t handle);
    // The arrow kind of a block record's name; 0 for handle 0.
    uint8_t GetArrowTypeByBlockHandle(uint64_t handle);
    // The kept header variables into the drawing, with the names of the current layer, line
    // type, text and dimension style and the arrow kinds from their handles.
    void ApplyHeaderHandles();
    // Each paper-space block numbers its viewports in the order its layout lists them; run once
    // the drawing's entities are sorted.
    void SetViewportOrder();

protected:
    // The drawing emptied, with fresh model-space and paper-space blocks.
    void PrepareDrawing();
    void ReadBlockRecords();
    // The steps after all objects are read: names, layouts, the active viewport, references.
    void FinishDrawing();
    void ApplyPendingNames();
    // R13 and R14 name no layouts dictionary: the one holding the model layout (else the paper
    // layout) is named as the drawing's layouts dictionary.
    void NameOldLayoutsDictionary();
    // The file's layouts dictionary becomes the drawing's layouts (a new one without it).
    void AdoptLayoutsDictionary();
    void PutStandardEntriesFirst();
    void SetupLayouts(TkwDXFEntity* model, TkwDXFEntity* paper);
    void SetActiveVPort();
    // The held extended data to the drawing, but for objects dropped since.
    void DistributeExtendedData();
    // The preview at the image seeker; false when the file has none to show.
    bool ReadPreview();

    // First, so that it goes last: every decoder's object lives in its store.
    TkwReaderStore FStore;
    TkwDXFConverter* FConverter = nullptr;
    std::span<const uint8_t> FFile;
    TdwgFileStructure FStructure;
    TkwDWGVersion FVersion = acR2000;
    TdwgHeaderVariables FHeader;
    std::shared_ptr<IColorReader> FColorReader;
    std::unique_ptr<TdwgStringReader> FStringReader;
    std::unique_ptr<TdwgDataBase> FDataBase;
    struct TdwgHeldEED {
        uint64_t Handle;
        TkwDXFEntity* Entity;
        TkwStoreRef Ref;
        std::vector<TdwgEEDItem> Items;
    };
    std::vector<TdwgHeldEED> FHeldEED;
    std::vector<TkwStoreRef> FOrphans;
    uint64_t FAnnotativeAppID = 0;
    uint64_t FACADAppID = 0;
    uint64_t FAppID = 0;
    uint64_t FURLAppID = 0;
    TkwDXFEntity* FModel = nullptr;
    TkwDXFEntity* FPaper = nullptr;
    TdwgDrawingHandles FHandles;
    std::unique_ptr<TdwgObject> FBlockRecords;
    std::vector<uint8_t> FPreview;
    std::unique_ptr<TkwSegmentedFile> FDataStorage;
    bool FDataStorageRead = false;
    std::map<uint64_t, TdwgPropsContainer> FProps;
    std::map<std::string, TkwDXFEntity*> FStylesByFont;
    std::map<uint64_t, std::vector<uint64_t>> FViewports;
    std::string FStoredError;
    uint64_t FExceptionEntityHandle = 0;
    int32_t FObjectsFailed = 0;
    int32_t FNestedReads = 0;
    // Where handles were found last, by the low bits of the handle.
    std::array<int32_t, 256> FRecentIndexes{};
    std::array<TkwStoreRef, 3> FStandardLineTypes{};
};

}  // namespace ravlin
