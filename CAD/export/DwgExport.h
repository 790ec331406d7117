#pragma once
// The DWG writer: writes the drawing database of an image as an R2000 file ("AC1015") or as the
// paged R2004 file ("AC1018"), and no other version. Every section is built in its own buffer
// first: the R2000 layout needs each section's size before the first byte goes out, and the
// R2004 layout cuts each into pages.
//
// The writer's buffers, by index: 0 header variables, 1 classes, 2 object map, 3 object free
// space, 4 template, 5 auxiliary header, 6 the R2000 file header, 7 preview, 8 objects, 9 the
// R2000 second file header; R2004 adds 10 summary information, 11 application information and
// 12 the file dependency list (16 buffers in all).
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CAD/base/StringList.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/export/DirectExport.h"
#include "CAD/export/DwgCreatedElements.h"
#include "CAD/export/DwgObjectCodes.h"

namespace ravlin {

class TkwDWGBits;
class TkwDXFViewport;
struct TdwgDimField;
struct TdwgEEDValue;
struct TkwExtData;
struct TkwDimStyle;
enum TConvSection : uint8_t;

class EDWGExportError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The entry of that name in a table of the drawing (case ignored); null for none.
TkwDXFEntity* FindTableEntry(const TkwDXFConverter& AConverter, TConvSection ASection,
                             std::string_view AName);

// Buffer indexes.
enum TkwDWGSectionBuffer : uint8_t {
    dsbHeaderVars,
    dsbClasses,
    dsbObjectMap,
    dsbObjFreeSpace,
    dsbTemplate,
    dsbAuxHeader,
    dsbFileHeader,
    dsbPreview,
    dsbObjects,
    dsbSecondHeader,
    dsbSummaryInfo,
    dsbAppInfo,
    dsbFileDepList
};

class TkwCADtoDWG : public TkwCADDirectExport {
    // The family writers of the entities use the object framing.
    friend class TkwDWGEntityWriter;

public:
    static constexpr int32_t FileHeaderSectionIndex = dsbFileHeader;

    explicit TkwCADtoDWG(TkwConverterOwner* ACADImage);
    ~TkwCADtoDWG() override;

    TkwExceptClass GetExceptionClass() const override;
    // acR2000 and acR2004 only; another version raises and leaves the version as it was.
    void SetVersion(TkwDWGVersion AValue) override;
    // The base's, then the annotation scales and the dictionary variables every file lists.
    void ResetDrawingProperties() override;

    uint16_t DWGCodePage() const { return FDWGCodePage; }
    uint8_t MaintenanceVersion() const { return FMaintenanceVersion; }
    int32_t SectionCount() const { return Version() == acR2004 ? 16 : FileHeaderSectionIndex + 4; }
    int32_t SectionBufferCount() const { return static_cast<int32_t>(FSections.size()); }
    const std::vector<uint8_t>& SectionBuffer(int32_t AIndex) const { return FSections.at(AIndex); }

protected:
    void FreeExportData(bool& AClearState) override;
    void ClearExportState() override;
    int32_t LineWeightToCode(bool AFlag, double AWeight) override;
    uint64_t GetNextEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) override;
    uint64_t GetPrevEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) override;
    void WriteFile(platform::TStream& S) override;
    // One entity as its DWG type with what belongs to it (DwgEntities.cpp); left out when it
    // stands on a REDLINE layer.
    void ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData& AData) override;

    // ----- what the object writers fill in
    // The objects the writer makes itself, before anything is written: the UCS, VIEW and
    // viewport-entity-header controls, the named dictionaries, "Layout1" for a drawing with
    // only the model, and a viewport entity header for each paper layout's overall viewport.
    virtual void RegisterCreatedObjects();
    // Every object into buffer 8: the tables, the block records, the dictionaries.
    virtual void WriteObjects();
    // The header variables into buffer 0.
    virtual void WriteHeaderVariables(double ACreated, double AModified, uint64_t AHandSeed);
    // The handles of the entities a block owns in the file and of the inserts that use it.
    virtual void ListBlockEntities(TkwDXFEntity* ABlock, std::vector<uint64_t>& AEntities,
                                   std::vector<uint64_t>& AInserts);
    // The preview as a BMP file of 180 x 85 pixels, 8 bits a pixel.
    virtual std::vector<uint8_t> PreviewBitmap();

    // Whether the drawing has table styles.
    virtual bool HasTableStyles() const;

    // ----- section buffers
    // Appends the whole bytes of the stream between the sentinels (each optional).
    void WriteSectionData(int32_t AIndex, const TkwDWGBits& ABits, bool AClear,
                          const uint8_t* ABeginSentinel = nullptr,
                          const uint8_t* AEndSentinel = nullptr);
    void AppendFill(int32_t AIndex, uint8_t AByte, size_t ACount);
    std::vector<uint8_t>& Buffer(int32_t AIndex);
    std::unique_ptr<TkwDWGBits> NewBits() const;

    // ----- classes, registry and object framing
    virtual void WriteClassesSection(uint32_t APadding);
    // 0 for a name not written.
    uint16_t ClassNumber(std::string_view ADXFName) const;
    // The code written for an internal code: a class number, POINT, or the code itself.
    uint16_t MapObjectCode(uint16_t ACode) const;
    uint32_t ObjectTypeBitSize(uint16_t ACode) const;
    uint64_t ResolveHandle(TkwDXFEntity* AEntity, bool AAddIfMissing, bool AFirstOfGroup,
                           bool ARaiseIfNone, std::string_view AName, uint16_t ADWGObjCode);
    // AEntMode 3 is a non-graphical object, 0 to 2 an entity owned by a block, in paper space,
    // in model space. Answers the bit position of the size placeholder.
    int64_t WriteCommonData(uint16_t ACode, TkwDWGBits& ABits, uint8_t AEntMode,
                            TkwDXFEntity* AEntity, const std::vector<uint64_t>* AReactors,
                            uint64_t AHandle);
    // The extended data of the object written under AHandle, ended by a size of 0: what the
    // entity (null for an object) makes itself of the applications the library writes, then
    // each block the drawing keeps under the handle.
    void WriteExtendedData(TkwDWGBits& ABits, TkwDXFEntity* AEntity, uint64_t AHandle);
    // The common handle references of an entity: owner, extension dictionary, neighbours,
    // layer and line type.
    void AddEntityHandles(TkwDWGHandleArray& AHandles, TkwDXFEntity* AEntity,
                          const TkwDirectExportData& AData);
    // The common handle references of a non-graphical object: owner, reactors and, in R2000,
    // the extension dictionary.
    void AddObjectHandles(TkwDWGHandleArray& AHandles, uint64_t AOwnerHandle,
                          const std::vector<uint64_t>* AReactors);
    void FinishObject(TkwDWGBits& ABits, const TkwDWGHandleArray& AHandles, uint16_t ACode,
                      uint64_t AHandle);
    uint64_t AddCreatedElement(std::string_view AName, uint64_t AOwnerHandle, uint64_t AHandle,
                               uint16_t ACode);
    // Application name -> handle of its APPID object; 0 for an application without one.
    void RegisterAppID(std::string_view AName, uint64_t AHandle);
    uint64_t AppIDHandle(std::string_view AName) const;
    uint64_t LayerHandle(std::string_view AName);

    // ----- tables (DwgTables.cpp)
    void WriteAppIdTable();
    void WriteCreatedControls();
    void WriteBlockRecords();
    void WriteBlockRecord(TkwDXFEntity* ABlock, const std::string& AName, uint8_t AEntMode,
                          uint64_t ALayoutHandle);
    // The ENDBLK made for the record of that handle; raises for a record not written.
    void WriteEndBlk(uint64_t ARecordHandle, const TkwDirectExportData& AData);
    void WriteStyles();
    void WriteLineTypes();
    void WriteLayers();
    void WriteViewportTable();
    void WriteDimStyles();
    // One control object listing AEntries (code 2) and then AExtra (code 3).
    void WriteControl(uint16_t ACode, const std::vector<uint64_t>& AEntries,
                      const std::vector<uint64_t>& AExtra = {});
    // The handle of a control object, made on first use.
    uint64_t ControlHandle(uint16_t ACode);
    // The entry's handle; one it lacks is given for this export only.
    uint64_t EntryHandle(TkwDXFEntity* AEntry);
    // The handle of the table entry of that name in the drawing, else of the one the writer
    // made for the file (layer "0", STANDARD, BYBLOCK, BYLAYER); 0 for none.
    uint64_t TableEntryHandle(TConvSection ASection, std::string_view AName);
    uint64_t BlockRecordHandle(const TkwDXFEntity* ABlock) const;
    // The record handle of the block of that name; 0 for none.
    uint64_t BlockRecordHandleByName(std::string_view AName) const;
    void WriteEntryHead(TkwDWGBits& ABits, std::string_view AName, bool A64Flag, bool AXref);
    // The fields of D's description (DwgObjectFields.h) into ABits, with what else the
    // description asks for.
    template <class TData, class... TMore>
    void WriteObjectFields(TkwDWGBits& ABits, TData& d, TMore&&... AMore) {
        TdwgFieldOut out(ABits, Version(), FCodePage);
        DwgFields(out, d, std::forward<TMore>(AMore)...);
    }
    // The dimension fields of a DIMSTYLE object or of the header, as the readers' field list
    // gives them; a field no style keeps takes the next of AFixed.
    void WriteDimFields(TdwgFieldOut& AOut, std::span<const TdwgDimField> AFields,
                        std::span<const double> AFixed, const TkwDimStyle& AProps, bool AHeader);
    // The text style or arrow block a header dimension variable names.
    uint64_t HeaderDimHandle(std::string_view AVar, const TkwDimStyle& AProps);

    // ----- entities (DwgEntities.cpp)
    // The entities of the model (mode 2) or of the sheet written (mode 1), in their order.
    void WriteSpaceEntities(TkwDXFEntity* ABlock, uint8_t AEntMode, uint64_t AOwner);
    static bool IsEntityWritten(const TkwDXFEntity* AEntity);
    // The handle the entity is written under: the first or last of its generated group when
    // it is written as one.
    uint64_t WrittenHandle(TkwDXFEntity* AEntity, bool AFirst);

    // ----- dictionaries and objects (DwgDictionaries.cpp)
    void WriteDictionaries();
    void WriteDictionary(const std::vector<std::pair<uint64_t, std::string>>& AEntries,
                         bool AHardOwner, uint64_t AOwner, uint64_t AHandle);
    // A dictionary of the named-objects dictionary, holding AEntries.
    void WriteNamedDictionary(const std::vector<std::pair<uint64_t, std::string>>& AEntries,
                              uint64_t AHandle);
    void WriteLayout(TkwDXFEntity* ALayout, int32_t ATabOrder, std::string_view AName,
                     uint64_t AOwner, uint64_t AHandle);
    void WritePlotSettings(TkwDWGBits& ABits, const TkwDXFEntity* ALayout, bool APaper);
    void WriteMLineStyles(uint64_t ADictionary);
    void WriteScales(uint64_t ADictionary);
    void WriteDictionaryVars(uint64_t ADictionary);
    void WriteDrawingPropertiesRecord(uint64_t AOwner, uint64_t AHandle);
    // The extension dictionaries of the clipped block references written, with their filters.
    void WriteSpatialFilters();
    // Handle of a named dictionary the writer made; 0 for none.
    uint64_t DictionaryHandle(std::string_view AName);
    // The handles of the elements the writer made with that code, ascending.
    std::vector<uint64_t> CreatedHandles(uint16_t ACode);
    // Whether an object of that handle is in the objects section.
    bool IsWritten(uint64_t AHandle);
    void FillScaleLists();

    // ----- R2000 layout
    void WriteObjectMap();
    void WriteSecondHeader(uint32_t ALocation, const std::vector<uint8_t>& ARecords,
                           uint64_t AHandSeed);
    void WriteR2000File(platform::TStream& S, uint64_t AHandSeed);
    uint32_t ObjectsFileOffset() const;

    // ----- auxiliary sections
    void WriteAuxHeader(uint64_t AHandSeed, double ACreated, double AModified);
    void WriteTemplate(bool AMetric);
    void WriteObjFreeSpace(uint32_t AObjectCount, uint32_t AObjectsOffset, double AModified);
    void WriteSummaryInfo(double ACreated, double AModified);
    void WriteAppInfo();
    void WriteFileDepList();
    // Where the header data and the bitmap begin, from the section's start.
    void WritePreview(uint32_t AFileOffset, uint32_t& AHeaderAt, uint32_t& ABitmapAt);

    // ----- R2004 layout
    void WriteR2004File(platform::TStream& S);

    TkwDWGCreatedElements& ObjectsMap() { return FObjectsMap; }
    TkwDWGCreatedElements& CreatedElements() { return FCreatedElements; }
    const std::map<std::string, uint16_t, std::less<>>& Classes() const { return FClasses; }
    const TkwStringList& ScalesDictionary() const { return FScalesDictionary; }
    const TkwStringList& VariableDictionary() const { return FVariableDictionary; }
    uint32_t CodePage() const { return FCodePage; }

private:
    void MakeSections();
    void WriteExtendedDataOf(TkwDWGBits& ABits, const TkwCADExtendedData& AData);
    // AItem of AData as DWG keeps it; false for an item DWG keeps no value of.
    bool EEDValueOf(const TkwCADExtendedData& AData, const TkwExtData& AItem, TdwgEEDValue& AValue);

    std::vector<std::vector<uint8_t>> FSections;
    uint8_t FMaintenanceVersion = 6;
    uint8_t FOrigFileSavedVer = 0;
    uint8_t FOrigFileSavedReleaseVer = 0;
    std::map<std::string, uint16_t, std::less<>> FClasses;  // DXF name -> class number
    TkwDWGCreatedElements FObjectsMap;  // in writing order until the object map sorts it
    std::unordered_set<uint64_t> FWrittenHandles;
    TkwDWGCreatedElements FCreatedElements;
    uint16_t FDWGCodePage = 0;
    uint32_t FCodePage = 0;
    uint64_t FModelSpaceHandle = 0;
    uint64_t FPaperSpaceHandle = 0;
    TkwStringList FScalesDictionary;
    TkwStringList FVariableDictionary;
    // Entities given a handle by this export; each goes back to 0 when it ends.
    std::vector<TkwDXFEntity*> FEntitiesWithAddedHandles;
    struct TNoCaseLess {
        using is_transparent = void;
        bool operator()(std::string_view A, std::string_view B) const;
    };
    std::map<std::string, uint64_t, TNoCaseLess> FAppNameToID;
    // Block record handle -> its ENDBLK's handle.
    std::map<uint64_t, uint64_t> FCreatedEndBlk;
    // The handles of the blocks' records in the file, made for those without one.
    std::map<const TkwDXFEntity*, uint64_t> FBlockRecordHandles;
    TkwDXFEntity* FModelBlock = nullptr;
    TkwDXFEntity* FPaperBlock = nullptr;
    // Block -> the handles of the inserts of it, listed at the first block record.
    std::map<const TkwDXFEntity*, std::vector<uint64_t>> FInsertsOfBlocks;
    bool FInsertsListed = false;
    // Entity -> the SEQEND written for its attributes or vertices.
    std::map<const TkwDXFEntity*, uint64_t> FCreatedSeqEnd;
    // The overall viewport made for the current paper layout when it has none: the database's,
    // dropped with the export's temporaries.
    TkwDXFViewport* FAddedViewPort = nullptr;
    // Where the preview's header data and bitmap begin in its section.
    uint32_t FPreviewHeaderAt = 0, FPreviewBitmapAt = 0;
};

}  // namespace ravlin
