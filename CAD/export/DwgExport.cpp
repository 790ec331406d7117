/*
 * Builds a DWG file of version R2000 or R2004 by filling one byte buffer for each section and then
 * handing the buffers to the file writer of that version. WriteFile drives the order: classes come
 * first because object types are looked up in them, objects next, and then the sections that need
 * the finished objects, their positions or the next free handle. An object is opened by
 * WriteCommonData, its references are gathered by AddObjectHandles or AddEntityHandles, and
 * FinishObject closes it and records its place in FObjectsMap. Handles given to the drawing's
 * entities on the way are taken back by ClearExportState.
 */
#include "CAD/export/DwgExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CAD/base/Checksums.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgCommonFields.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/model/Inserts.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

constexpr uint8_t kClassesBegin[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                       0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr uint8_t kFileHeaderSentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                             0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

// A section's end sentinel is its begin sentinel with every bit flipped.
struct TEndSentinel {
    uint8_t Bytes[16];
    explicit TEndSentinel(const uint8_t (&ABegin)[16]) {
        // The operator widens the byte to int, so the cast cuts the result back: 0x8D becomes
        // 0x72.
        for (int i = 0; i < 16; ++i) Bytes[i] = static_cast<uint8_t>(~ABegin[i]);
    }
};

// Stored with each class to tell whether its instances are entities or other objects.
constexpr uint16_t kEntityClass = 498, kObjectClass = 499;

// The condition under which a class row goes into the file, tested in WriteClassesSection.
enum TClassWhen : uint8_t { cwAlways, cwTableStyles, cwClipInserts };

struct TClassRow {
    const char* DXFName;
    const char* ClassName;
    const char* AppName;
    uint16_t ProxyFlags;
    uint16_t Kind;
    TClassWhen When;
};

constexpr const char* kWipeoutApp = "WipeOut|AutoCAD Express Tool|";
constexpr const char* kMPolygonApp =
    "AcMPolygonObj15|Version(1.0.0.0) Product Desc:     Object enabler for the AcDbMPolygon "
    "entity|Company:          Autodesk,Inc.|WEB Address:      ";
constexpr const char* kDbx = "ObjectDBX Classes";

// The order of the rows sets the class numbers, which run from 500, and a row left out takes no
// number. SCALE is 505 in a drawing without table styles and 509 in one with them, so numbers must
// be asked of ClassNumber and not assumed. DXF names have to be in upper case, because ClassNumber
// looks them up that way.
constexpr TClassRow kClassRows[] = {
    {"IMAGE", "AcDbRasterImage", "ISM", 127, kEntityClass, cwAlways},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, kObjectClass, cwAlways},
    {"WIPEOUT", "AcDbWipeout", kWipeoutApp, 127, kEntityClass, cwAlways},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", kWipeoutApp, 0, kObjectClass, cwAlways},
    {"MPOLYGON", "AcDbMPolygon", kMPolygonApp, 3071, kEntityClass, cwAlways},
    {"TABLESTYLE", "AcDbTableStyle", kDbx, 4095, kObjectClass, cwTableStyles},
    {"ACAD_TABLE", "AcDbTable", kDbx, 1025, kEntityClass, cwTableStyles},
    {"TABLEGEOMETRY", "AcDbTableGeometry", kDbx, 1152, kObjectClass, cwTableStyles},
    {"CELLSTYLEMAP", "AcDbCellStyleMap", kDbx, 1152, kObjectClass, cwTableStyles},
    {"SCALE", "AcDbScale", kDbx, 1153, kObjectClass, cwAlways},
    {"DICTIONARYVAR", "AcDbDictionaryVar", kDbx, 0, kObjectClass, cwAlways},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", kDbx, 0, kObjectClass, cwAlways},
    {"LAYOUT", "AcDbLayout", kDbx, 0, kObjectClass, cwAlways},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, kObjectClass, cwAlways},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", kDbx, 0, kObjectClass, cwClipInserts},
};

// Internal codes written through the class of a DXF name.
struct TCodeClass {
    uint16_t Code;
    const char* DXFName;
};
// Each name must also stand in kClassRows, otherwise MapObjectCode gets 0 for the code.
constexpr TCodeClass kCodeClasses[] = {
    {dwgCodeMPolygon, "MPOLYGON"}, {dwgCodeMPolygonAlt, "MPOLYGON"},
    {dwgCodeWipeout, "WIPEOUT"},   {dwgCodeImage, "IMAGE"},
    {dwgCodeImageDef, "IMAGEDEF"}, {dwgCodeRasterVariables, "RASTERVARIABLES"},
};
constexpr uint16_t kPointCode = DwgCode(DwgType::Point);

// The standard line weights in hundredths of a millimetre; a weight's index is its code.
constexpr int32_t kLineWeights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                    53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
// These lie above the indexes of kLineWeights, which end at 23.
constexpr int32_t kLineWeightByLayer = 29, kLineWeightByBlock = 30, kLineWeightDefault = 31;

// The largest standard weight not above a weight in hundredths (the first for less).
int32_t SnapLineWeight(int32_t AHundredths) {
    // Relies on the table being in ascending order. 27 passes 25 but not 30 and gives index 7;
    // anything from 211 up gives 23.
    int32_t index = 0;
    for (int32_t i = 0; i < int32_t(std::size(kLineWeights)); ++i)
        if (kLineWeights[i] <= AHundredths) index = i;
    return index;
}

// The line-type flags of an entity.
uint8_t LineTypeFlags(const TkwDXFEntity* AEntity) {
    // An insert is let through even if it has no pen line type.
    if (!AEntity || !(AEntity->HasPenLineType() || AEntity->EntType() == ceInsert))
        return dltByLayer;
    const TkwDXFEntity* lineType = AEntity->LineType();
    if (!lineType) return dltByLayer;
    const std::string name = UpperCaseAscii(lineType->Name());
    if (name == "BYBLOCK") return dltByBlock;
    if (name == "CONTINUOUS") return dltContinuous;
    if (name == "BYLAYER" || name.empty()) return dltByLayer;
    // Reached only with a line type at hand. AddEntityHandles asks this function again and adds
    // the line type's handle for exactly this answer, so the flag and the reference stay in step.
    return dltHandle;
}

TkwDXFEntity* FindTableEntry(const TkwDXFConverter& AConverter, TConvSection ASection,
                             uint64_t AHandle) {
    const TkwDXFGroup* table = AConverter.GetSection(ASection);
    // Handle 0 means none and must not match an entry that has no handle yet.
    if (!table || AHandle == 0) return nullptr;
    for (int32_t i = 0; i < table->Count(); ++i) {
        TkwDXFEntity* entry = table->GetEntity(i);
        if (entry && entry->Handle() == AHandle) return entry;
    }
    return nullptr;
}

}  // namespace

TkwDXFEntity* FindTableEntry(const TkwDXFConverter& AConverter, TConvSection ASection,
                             std::string_view AName) {
    const TkwDXFGroup* table = AConverter.GetSection(ASection);
    if (!table) return nullptr;
    for (int32_t i = 0; i < table->Count(); ++i) {
        TkwDXFEntity* entry = table->GetEntity(i);
        // Case is ignored for ASCII letters, and the first of several equal names wins.
        if (entry && SameTextAscii(entry->Name(), AName)) return entry;
    }
    return nullptr;
}

// Names that differ only in ASCII case are one key to a container ordered by this.
bool TkwCADtoDWG::TNoCaseLess::operator()(std::string_view A, std::string_view B) const {
    return CompareTextAscii(A, B) < 0;
}

TkwCADtoDWG::TkwCADtoDWG(TkwConverterOwner* ACADImage) : TkwCADDirectExport(ACADImage) {
    FMaintenanceVersion = 6;
    MakeSections();
    // The base's constructor reset the drawing properties before this writer existed.
    FillScaleLists();
    FObjectsMap.SetFindBeforeAdd(false);
    // The drawing's code page, or the one this library writes texts in when it names none; a
    // code page without a DWG number gets number 0.
    uint32_t codePage = 0;
    if (const TkwDXFConverter* converter = GetConverter())
        codePage = static_cast<uint32_t>(converter->HeadVarStruct().CodePage);
    FDWGCodePage =
        static_cast<uint16_t>(codePage == 0 ? CodePageToDWGCodePageIndex(0, true)
                                            : CodePageToDWGCodePageIndex(codePage, false));
    // Derived back from the DWG number and not taken from the drawing, so that texts are encoded
    // in the code page the file names.
    FCodePage = DWGCodePageIndexToCodePage(FDWGCodePage, 0);
}

// The clearing is done here because the overrides of this class no longer run once the base's
// destructor has begun.
TkwCADtoDWG::~TkwCADtoDWG() {
    bool clear = true;
    try {
        FreeExportData(clear);
    } catch (...) {
        // A destructor must not raise.
    }
}

TkwExceptClass TkwCADtoDWG::GetExceptionClass() const {
    return &MakeExportException<EDWGExportError>;
}

// Drops whatever the section buffers hold. The base takes the new version before MakeSections asks
// for the section count again. The maintenance version set here is also written with each class of
// an R2004 file.
void TkwCADtoDWG::SetVersion(TkwDWGVersion AValue) {
    if (AValue == Version()) return;
    RaiseExportErrorFmt(AValue != acR2000 && AValue != acR2004, "Unsupported DWG version ID: %s",
                        GetDWGVersionName(AValue, false));
    TkwCADDirectExport::SetVersion(AValue);
    MakeSections();
    if (AValue == acR2000) {
        FMaintenanceVersion = 6;
    } else {
        FMaintenanceVersion = 0;
        FOrigFileSavedVer = 31;
        FOrigFileSavedReleaseVer = 8;
    }
}

void TkwCADtoDWG::MakeSections() {
    FSections.assign(static_cast<size_t>(SectionCount()), {});
}

void TkwCADtoDWG::FreeExportData(bool& AClearState) {
    if (AClearState) ClearExportState();
    // The base is told that the state is already cleared. FSections is emptied after
    // ClearExportState, which would otherwise leave a fresh set of buffers behind.
    AClearState = false;
    FSections.clear();
    TkwCADDirectExport::FreeExportData(AClearState);
}

void TkwCADtoDWG::ClearExportState() {
    // Handles this export gave go back before the base drops the groups that may hold them.
    for (TkwDXFEntity* entity : std::exchange(FEntitiesWithAddedHandles, {})) entity->SetHandle(0);
    TkwCADDirectExport::ClearExportState();
    MakeSections();
    FClasses.clear();
    FCreatedElements.Clear();
    FObjectsMap.Clear();
    FWrittenHandles.clear();
    FAppNameToID.clear();
    FModelSpaceHandle = 0;
    FPaperSpaceHandle = 0;
    FCreatedEndBlk.clear();
    FBlockRecordHandles.clear();
    FModelBlock = FPaperBlock = nullptr;
    FInsertsOfBlocks.clear();
    FInsertsListed = false;
    FCreatedSeqEnd.clear();
    // Dropped with the base's temporaries.
    FAddedViewPort = nullptr;
    FPreviewHeaderAt = FPreviewBitmapAt = 0;
}

// Takes millimetres. With AFlag the result is the index code of an entity, without it hundredths
// of a millimetre: 0.27 is rounded to 27, snapped to 25 and returned as 7 or as 25. Negative
// values pass through unchanged, apart from their fraction, when AFlag is off.
int32_t TkwCADtoDWG::LineWeightToCode(bool AFlag, double AWeight) {
    if (!AFlag) {
        if (AWeight < 0) return static_cast<int32_t>(AWeight);
        return kLineWeights[SnapLineWeight(static_cast<int32_t>(std::lround(AWeight * 100)))];
    }
    // -2 is ByBlock, -3 the default weight, and the rest, 0 included, ByLayer. Index 0 therefore
    // comes only from small positive weights such as 0.04.
    if (AWeight <= 0) {
        switch (std::abs(std::lround(AWeight))) {
            case 2:
                return kLineWeightByBlock;
            case 3:
                return kLineWeightDefault;
            default:
                return kLineWeightByLayer;
        }
    }
    return SnapLineWeight(static_cast<int32_t>(std::lround(AWeight * 100)));
}

std::unique_ptr<TkwDWGBits> TkwCADtoDWG::NewBits() const {
    return CreateDWGBitsForVersion(Version(), 0, true);
}

// The reference holds until MakeSections replaces the buffers, so it must not be kept across a
// change of version or a clearing of the state.
std::vector<uint8_t>& TkwCADtoDWG::Buffer(int32_t AIndex) {
    RaiseExportError(AIndex < 0 || AIndex >= SectionBufferCount(), "The section number is invalid");
    return FSections[static_cast<size_t>(AIndex)];
}

// Appends unless AClear is set. The sentinels are optional and must each point to 16 bytes.
void TkwCADtoDWG::WriteSectionData(int32_t AIndex, const TkwDWGBits& ABits, bool AClear,
                                   const uint8_t* ABeginSentinel, const uint8_t* AEndSentinel) {
    std::vector<uint8_t>& buffer = Buffer(AIndex);
    if (AClear) buffer.clear();
    if (ABeginSentinel) buffer.insert(buffer.end(), ABeginSentinel, ABeginSentinel + 16);
    const auto bytes = ABits.Bytes();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    if (AEndSentinel) buffer.insert(buffer.end(), AEndSentinel, AEndSentinel + 16);
}

void TkwCADtoDWG::AppendFill(int32_t AIndex, uint8_t AByte, size_t ACount) {
    std::vector<uint8_t>& buffer = Buffer(AIndex);
    buffer.insert(buffer.end(), ACount, AByte);
}

void TkwCADtoDWG::WriteFile(platform::TStream& S) {
    DoProgress(psStarting, 0);
    RegisterCreatedObjects();
    const TkwDXFConverter* converter = GetConverter();
    const double created = converter->DrwPropCreatedDateTime;
    const double modified = converter->DrwPropModifiedDateTime;
    const bool r2000 = Version() == acR2000;
    // Must precede WriteObjects: it fills FClasses, from which MapObjectCode takes the type number
    // of classed objects.
    WriteClassesSection(r2000 ? 512 : 8);
    DoProgress(psRunning, 10);
    Buffer(dsbObjects).clear();
    // Room for about an object a handle and an entity, so that neither grows copy by copy
    // (room not written to takes no memory).
    size_t objects = size_t(std::min<uint64_t>(converter->MaxHandle(), 1u << 24)) + 1024;
    for (int32_t i = 0; i < converter->LayoutsCount(); ++i)
        if (const TkwDXFEntity* layout = converter->GetLayout(i))
            objects += size_t(layout->Count());
    for (int32_t i = 0; i < converter->GetCount(csBlocks); ++i)
        if (const TkwDXFEntity* block = converter->GetBlock(i)) objects += size_t(block->Count());
    FObjectsMap.Reserve(objects);
    FWrittenHandles.reserve(objects);
    // 48 bytes are allowed for an object. A highest handle of 1000 and 500 entities give 2524
    // objects and 121152 bytes. The cap of 2^24 on the handle keeps a drawing with a few huge
    // handles from asking for an absurd amount.
    Buffer(dsbObjects).reserve(objects * 48);
    if (!r2000) {
        // The objects section of a paged file starts with this word; its first object lies at 4.
        auto bits = NewBits();
        bits->WriteRL(0x0DCA);
        WriteSectionData(dsbObjects, *bits, true);
    }
    WriteObjects();
    // Taken once the objects are written, so that it lies beyond the handles given to them; the
    // header data below stores it as the next free handle.
    const uint64_t handSeed = NewHandle();
    DoProgress(psRunning, 70);
    Buffer(dsbFileHeader).clear();
    // The zeros hold the place of the header's fields. With the sentinel the buffer comes to 97
    // bytes, a length the preview's position below depends on.
    AppendFill(dsbFileHeader, 0, 81);
    Buffer(dsbFileHeader)
        .insert(Buffer(dsbFileHeader).end(), std::begin(kFileHeaderSentinel),
                std::end(kFileHeaderSentinel));
    DoProgress(psRunning, 80);
    WriteAuxHeader(handSeed, created, modified);
    // The preview follows these two buffers, so both must have their final length here.
    WritePreview(static_cast<uint32_t>(Buffer(dsbFileHeader).size() + Buffer(dsbAuxHeader).size()),
                 FPreviewHeaderAt, FPreviewBitmapAt);
    WriteHeaderVariables(created, modified, handSeed);
    // FinishObject has filled FObjectsMap during WriteObjects; an object finished after this point
    // would not be in the map.
    WriteObjectMap();
    WriteObjFreeSpace(static_cast<uint32_t>(FObjectsMap.Count() + 4),
                      r2000 ? ObjectsFileOffset() : 0, modified);
    WriteTemplate(converter->HeadVarStruct().Measurement);
    DoProgress(psRunning, 90);
    // R2004 has three more sections, which must be in their buffers before the file is put
    // together.
    if (r2000) {
        WriteR2000File(S, handSeed);
    } else {
        WriteSummaryInfo(created, modified);
        WriteAppInfo();
        WriteFileDepList();
        DoProgress(psRunning, 95);
        WriteR2004File(S);
    }
    DoProgress(psEnding, 100);
}

// ----- classes

bool TkwCADtoDWG::HasTableStyles() const {
    const TkwDXFConverter* converter = GetConverter();
    return converter && converter->GetCount(csTableStyles) > 0;
}

void TkwCADtoDWG::WriteClassesSection(uint32_t APadding) {
    FClasses.clear();
    const bool r2004 = Version() == acR2004;
    const bool tableStyles = HasTableStyles();
    const bool clipInserts = CountClipInserts() > 0;
    // Used for the count and for the loop, so that the highest class number announced for R2004
    // matches the rows written.
    auto written = [&](const TClassRow& ARow) {
        return ARow.When == cwAlways || (ARow.When == cwTableStyles && tableStyles) ||
               (ARow.When == cwClipInserts && clipInserts);
    };
    auto bits = NewBits();
    // Holds the place of the section size, which is filled in when the rows are done.
    bits->WriteRL(0xFFFFFFFF);
    if (r2004) {
        const auto count = std::count_if(std::begin(kClassRows), std::end(kClassRows), written);
        // The highest class number in use: the ten rows that are always written give 509.
        bits->WriteBS(static_cast<int32_t>(500 + count - 1));
        bits->WriteRC(uint8_t(0));
        bits->WriteRC(uint8_t(0));
        bits->WriteBit(true);
    }
    uint16_t number = 500;
    for (const TClassRow& row : kClassRows) {
        if (!written(row)) continue;
        bits->WriteBS(number);
        bits->WriteBS(row.ProxyFlags);
        bits->WriteTV(row.AppName, FCodePage, true);
        bits->WriteTV(row.ClassName, FCodePage, true);
        bits->WriteTV(row.DXFName, FCodePage, true);
        bits->WriteBit(false);
        bits->WriteBS(row.Kind);
        if (r2004) {
            bits->WriteBL(1);
            bits->WriteBS(25);
            bits->WriteBS(FMaintenanceVersion);
            bits->WriteBL(0);
            bits->WriteBL(0);
        }
        FClasses.emplace(row.DXFName, number++);
    }
    bits->SeekInBits(bits->BitSize(), soBeginning);
    // The size leaves out its own four bytes: 900 bytes of data are stored as 896. It has to be
    // filled in before the check value is written, which would otherwise be that of the
    // placeholder. The sentinels and the padding are not counted.
    const uint32_t dataBytes = bits->Size();
    bits->UpdateRL(0, dataBytes - 4);
    bits->WriteCRC8(0xC0C1, false);
    const TEndSentinel end(kClassesBegin);
    WriteSectionData(dsbClasses, *bits, true, kClassesBegin, end.Bytes);
    AppendFill(dsbClasses, 0, APadding);
    // Done here and not with the other created objects because the class numbers exist only now.
    for (int i = 0; i < FScalesDictionary.Count(); ++i)
        AddCreatedElement(FScalesDictionary.ValueFromIndex(i), 0, 0, ClassNumber("SCALE"));
    for (int i = 0; i < FVariableDictionary.Count(); ++i)
        AddCreatedElement(FVariableDictionary.ValueFromIndex(i), 0, 0,
                          ClassNumber("DICTIONARYVAR"));
}

uint16_t TkwCADtoDWG::ClassNumber(std::string_view ADXFName) const {
    const auto it = FClasses.find(UpperCaseAscii(std::string(ADXFName)));
    // 0 stands for a class that this file does not contain.
    return it == FClasses.end() ? 0 : it->second;
}

// Internal codes become the class number of this file; fixed DWG types pass through unchanged.
uint16_t TkwCADtoDWG::MapObjectCode(uint16_t ACode) const {
    if (ACode == dwgCodePointAlt) return kPointCode;
    for (const TCodeClass& row : kCodeClasses)
        if (row.Code == ACode) return ClassNumber(row.DXFName);
    return ACode;
}

uint32_t TkwCADtoDWG::ObjectTypeBitSize(uint16_t ACode) const {
    // Writes the type to a scratch stream to learn its length, which is where the size field of an
    // object begins. A point, type 27, takes 10 bits and a class number such as 500 takes 18.
    TkwDWGBits probe;
    return probe.WriteBS(MapObjectCode(ACode));
}

// ----- registry and handles

uint64_t TkwCADtoDWG::AddCreatedElement(std::string_view AName, uint64_t AOwnerHandle,
                                        uint64_t AHandle, uint16_t ACode) {
    // A handle of 0 asks for a new one; the caller gets back the handle in use either way.
    if (AHandle == 0) AHandle = NewHandle();
    FCreatedElements.AddElement(AHandle, -1, ACode, AName, AOwnerHandle, nullptr, 0);
    return AHandle;
}

void TkwCADtoDWG::RegisterAppID(std::string_view AName, uint64_t AHandle) {
    // A later registration under the same name replaces the earlier handle.
    FAppNameToID.insert_or_assign(std::string(AName), AHandle);
}

uint64_t TkwCADtoDWG::AppIDHandle(std::string_view AName) const {
    const auto it = FAppNameToID.find(AName);
    return it == FAppNameToID.end() ? 0 : it->second;
}

uint64_t TkwCADtoDWG::LayerHandle(std::string_view AName) {
    return TableEntryHandle(csLayers, AName);
}

// Finds the handle that stands for an entity or, when there is no entity, for a created object of
// the given code. Depending on the flags a missing handle is given out, raises an exception or is
// returned as 0.
uint64_t TkwCADtoDWG::ResolveHandle(TkwDXFEntity* AEntity, bool AAddIfMissing, bool AFirstOfGroup,
                                    bool ARaiseIfNone, std::string_view AName,
                                    uint16_t ADWGObjCode) {
    uint64_t handle = 0;
    TkwDXFEntity* holder = AEntity;
    int32_t existing = 0;
    if (AEntity) {
        // An entity that is written as a group of polylines has no single record, so the first or
        // the last polyline of the group stands for it, as the caller chooses.
        if (PrepareGroupPolylines(AEntity)) {
            TkwDXFEntity* group = GroupOf(AEntity);
            holder = group->GetEntity(AFirstOfGroup ? 0 : group->Count() - 1);
        }
        handle = holder ? holder->Handle() : 0;
    } else if (ADWGObjCode != 0) {
        int32_t first = -1;
        // Relies on elements of one code lying side by side. A single one is taken whatever its
        // name; with several the name decides.
        existing = FCreatedElements.CountOf(ADWGObjCode, first);
        if (existing == 1) {
            handle = FCreatedElements.GetElement(first).Handle;
        } else {
            for (int32_t i = first; existing > 1 && i < first + existing; ++i)
                if (SameTextAscii(FCreatedElements.GetElement(i).Name, AName)) {
                    handle = FCreatedElements.GetElement(i).Handle;
                    break;
                }
        }
    }
    if (handle == 0 && AAddIfMissing) {
        handle = NewHandle();
        if (holder) {
            // Handed out for this export only: recorded, and taken back when it ends.
            holder->SetHandle(handle);
            FEntitiesWithAddedHandles.push_back(holder);
        } else if (ADWGObjCode != 0 && existing == 0) {
            FCreatedElements.AddElement(handle, 0, ADWGObjCode, "", 0, nullptr, 0);
        }
    }
    if (handle == 0 && ARaiseIfNone) throw platform::Exception("Handle is invalid");
    return handle;
}

// ----- object framing

int64_t TkwCADtoDWG::WriteCommonData(uint16_t ACode, TkwDWGBits& ABits, uint8_t AEntMode,
                                     TkwDXFEntity* AEntity, const std::vector<uint64_t>* AReactors,
                                     uint64_t AHandle) {
    ABits.WriteOT(MapObjectCode(ACode));
    // Where the size placeholder starts. FinishObject finds the same place again through
    // ObjectTypeBitSize, so it must be given the same code.
    const int64_t sizeAt = ABits.Position();
    TdwgObjectHead head{-1, AHandle};  // all bits set until the object is done
    WriteObjectFields(ABits, head);
    WriteExtendedData(ABits, AEntity, AHandle);
    const int32_t reactors = AReactors ? static_cast<int32_t>(AReactors->size()) : 0;
    // No extension dictionary from R2004; R2000 lists a null one with the handles.
    if (AEntMode == 3) {
        // Mode 3 is an object that is no entity: it has no colour, line type or weight, and the
        // common data ends here.
        TdwgObjectCommon d;
        d.ReactorCount = reactors;
        d.NoXDict = true;
        WriteObjectFields(ABits, d);
        return sizeAt;
    }
    TdwgEntityCommon d;
    d.Mode = AEntMode;
    d.ReactorCount = reactors;
    d.NoXDict = true;
    // Says that references to the previous and next entity follow. AddEntityHandles has to set the
    // same value, or the reader would count the handles wrongly.
    d.NoLinks = false;
    d.Color = AEntity ? AEntity->ColorCAD() : ByLayerColorCAD();
    d.LineTypeScale = AEntity ? AEntity->LineTypeScale() : 1.0;
    d.LTypeFlags = LineTypeFlags(AEntity);
    d.Invisibility = AEntity && !AEntity->Visibility() ? 1 : 0;
    d.LineWeight = static_cast<uint8_t>(AEntity ? LineWeightToCode(true, AEntity->LineWeight())
                                                : kLineWeightByLayer);
    WriteObjectFields(ABits, d, [] {});  // no graphics
    return sizeAt;
}

namespace {

// A viewport's own data is its view, written with its fields; an SVG insert makes none.
bool MakesOwnExtendedData(const TkwDXFEntity* AEntity) {
    return AEntity && AEntity->EntType() != ceViewport && (AEntity->EntClass() & 0xFF) != gtSVG;
}

}  // namespace

// Writes one block for each application and ends the list with a size of 0. The entity's own data
// wins over what the drawing keeps under AHandle for the same application, so that none is written
// twice.
void TkwCADtoDWG::WriteExtendedData(TkwDWGBits& ABits, TkwDXFEntity* AEntity, uint64_t AHandle) {
    TkwDXFConverter* converter = GetConverter();
    TkwDXFEntity* own = MakesOwnExtendedData(AEntity) ? AEntity : nullptr;
    const std::vector<uint64_t> keys =
        converter && AHandle != 0 ? converter->EEDItemKeys(AHandle) : std::vector<uint64_t>{};
    if (!own && keys.empty()) {
        ABits.WriteBS(0);
        return;
    }
    // These three are always asked of the entity; the others come from the drawing's keys and are
    // added once, whatever their case.
    std::vector<std::string> apps = {"ACAD", "AcDbAttr", "PE_URL"};
    for (const uint64_t key : keys)
        if (const TkwDXFEntity* app = FindTableEntry(*converter, csAppID, key)) {
            const std::string name = app->Name();
            if (std::none_of(apps.begin(), apps.end(),
                             [&](const std::string& A) { return SameTextAscii(A, name); }))
                apps.push_back(name);
        }
    for (const std::string& app : apps) {
        TkwCADExtendedData data;
        if (own && own->GetExtData(data, app)) {
            WriteExtendedDataOf(ABits, data);
            continue;
        }
        // The drawing keeps nothing under the handle: no application to look up.
        if (keys.empty()) continue;
        // Keys are found only with a converter, so it cannot be null here.
        const TkwDXFEntity* appID = FindTableEntry(*converter, csAppID, app);
        if (!appID || appID->Handle() == 0) continue;
        if (const auto* item = dynamic_cast<const TkwExtendedDataItem*>(
                converter->GetEEDItem(AHandle, appID->Handle())))
            WriteExtendedDataOf(ABits, item->Data());
    }
    ABits.WriteBS(0);
}

// The answer is true only if the item's type fits its code. On false AValue may already be partly
// changed, so the caller must not write it.
bool TkwCADtoDWG::EEDValueOf(const TkwCADExtendedData& AData, const TkwExtData& AItem,
                             TdwgEEDValue& AValue) {
    // Extended data codes start at 1000 in DXF and at 0 in DWG: 1070 becomes 70. Codes already
    // below 1000 are taken as they are.
    const int32_t code = AItem.ECode > 999 ? AItem.ECode - 1000 : AItem.ECode;
    if (code < 0 || code > 255) return false;
    AValue.Code = static_cast<uint8_t>(code);
    const bool text = AItem.EType == edtString;
    switch (DwgEEDKind(AValue.Code)) {
        case deeText:
            AValue.Text = AItem.Bytes;
            return text;
        case deeByte:  // a brace
            // A closing brace is 1, any other text 0.
            AValue.Byte = text ? static_cast<uint8_t>(AItem.Bytes == "}") : AItem.Byte;
            return text || AItem.EType == edtByte;
        case deeHandle:  // a layer by its name
            AValue.Handle = text ? LayerHandle(AItem.Bytes) : static_cast<uint64_t>(AItem.Int64);
            // A name can stand for a handle only under code 3, the layer; other codes need the
            // number itself.
            return text ? AValue.Code == 3 : AItem.EType == edtInt64;
        case deeBinary: {
            // Kept behind its length byte.
            const std::span<const uint8_t> block = AData.BinaryOf(AItem);
            if (block.empty()) return false;
            AValue.Text.assign(block.begin() + 1, block.end());
            return true;
        }
        case deePoint:
            // Points of extended data are always three coordinates.
            AValue.Point = AItem.EType == edtF2DPoint ? TFPoint{AItem.Point2D.X, AItem.Point2D.Y, 0}
                                                      : AItem.Point;
            return AItem.EType == edtF2DPoint || AItem.EType == edtF3DPoint;
        case deeReal:
            AValue.Real = AItem.EType == edtSingle ? AItem.Single : AItem.Double;
            return AItem.EType == edtSingle || AItem.EType == edtDouble;
        case deeShort:
            AValue.Short = AItem.Int16;
            return AItem.EType == edtInt16;
        case deeLong:
            AValue.Long = AItem.Int;
            return AItem.EType == edtInt;
        case deeNone:
            break;
    }
    return false;
}

void TkwCADtoDWG::WriteExtendedDataOf(TkwDWGBits& ABits, const TkwCADExtendedData& AData) {
    uint64_t appHandle = 0;
    // The items go to a stream of their own, because their size in bytes has to be written ahead
    // of them.
    auto items = NewBits();
    TdwgFieldOut out(*items, Version(), FCodePage);
    TdwgEEDValue value;
    for (int32_t i = 0; i < AData.DataCount(); ++i) {
        const TkwExtData& item = AData.Item(i);
        // The first item names the application.
        if (i == 0) {
            if (item.EType == edtString)
                appHandle = AppIDHandle(item.Bytes);
            else if (item.EType == edtInt64)
                appHandle = static_cast<uint64_t>(item.Int64);
            continue;
        }
        // An item DWG keeps no value of is left out.
        if (EEDValueOf(AData, item, value)) DwgFields(out, value);
    }
    // A size of 0 would end the entity's extended data: an application without items is left
    // out.
    if (items->Size() == 0) return;
    // Counts the items only, not the application's handle that follows.
    ABits.WriteBS(static_cast<int32_t>(items->Size()));
    ABits.WriteHandle(appHandle, 5);
    ABits.WriteBytes(items->Bytes().data(), items->Size());
}

// The order is part of the format: owner, reactors and, for R2000, the null extension dictionary.
// The number of reactors must be the one WriteCommonData wrote.
void TkwCADtoDWG::AddObjectHandles(TkwDWGHandleArray& AHandles, uint64_t AOwnerHandle,
                                   const std::vector<uint64_t>* AReactors) {
    AHandles.push_back({AOwnerHandle, 4});
    if (AReactors)
        for (const uint64_t reactor : *AReactors) AHandles.push_back({reactor, 4});
    if (Version() == acR2000) AHandles.push_back({0, 3});
}

void TkwCADtoDWG::AddEntityHandles(TkwDWGHandleArray& AHandles, TkwDXFEntity* AEntity,
                                   const TkwDirectExportData& AData) {
    // In the other modes the mode itself names the owner, so no reference is written.
    if (AData.EntMode == 0) AHandles.push_back({AData.OwnerHandle, 4});
    if (Version() == acR2000) AHandles.push_back({0, 3});
    TdwgEntityCommon common;  // the flags WriteCommonData wrote
    common.NoLinks = false;
    common.LTypeFlags = LineTypeFlags(AEntity);
    TdwgEntityHandles d;
    d.Prev = AData.PrevEntHandle;
    d.Next = AData.NextEntHandle;
    // The layer comes from the entity, else from its owner, else it is layer 0 and, if the file
    // has none, the drawing's current layer. A SEQEND has no entity and so takes the layer of its
    // owner.
    const TkwDXFEntity* layer = AEntity ? AEntity->Layer() : nullptr;
    if (!layer && AData.Owner) layer = AData.Owner->Layer();
    d.Layer = layer ? layer->Handle() : 0;
    if (!layer) {
        d.Layer = LayerHandle("0");
        if (d.Layer == 0 && GetConverter())
            d.Layer = LayerHandle(GetConverter()->HeadVarStruct().CLayer);
    }
    // This flag is never given for a null entity, so AEntity can be used here.
    if (common.LTypeFlags == dltHandle) {
        const TkwDXFEntity* lineType = AEntity->LineType();
        RaiseExportError(lineType == nullptr, "LType is nil");
        d.LType = lineType->Handle();
    }
    TdwgHandleOut out(AHandles, Version());
    DwgFields(out, d, common);
}

// Closes an object begun by WriteCommonData and appends it to the objects section. ABits must hold
// all its fields by now, since what follows the position stored as the size is read as handles.
void TkwCADtoDWG::FinishObject(TkwDWGBits& ABits, const TkwDWGHandleArray& AHandles, uint16_t ACode,
                               uint64_t AHandle) {
    RaiseExportError(AHandle == 0, "Handle is invalid");
    ABits.SeekInBits(ABits.BitSize(), soBeginning);
    // Replaces the placeholder, just behind the type, with the length in bits of everything before
    // the handles.
    ABits.UpdateRL(ObjectTypeBitSize(ACode), static_cast<uint32_t>(ABits.Position()));
    for (const TkwDWGHandle& h : AHandles) ABits.WriteHandle(h.Handle, h.Code);
    // The record goes straight into the section: its size as a modular short, its bytes and
    // the check value of both.
    const auto bytes = ABits.Bytes();
    std::vector<uint8_t>& objects = Buffer(dsbObjects);
    const size_t start = objects.size();
    uint32_t size = static_cast<uint32_t>(bytes.size());
    // Each word carries 15 bits, lowest first, and its top bit says that another follows. A size
    // of 100 is one word, 0x0064; 40000 becomes 0x9C40 and 0x0001.
    do {
        uint16_t word = size & 0x7FFF;
        size >>= 15;
        if (size) word |= 0x8000;
        objects.push_back(static_cast<uint8_t>(word));
        objects.push_back(static_cast<uint8_t>(word >> 8));
    } while (size);
    objects.insert(objects.end(), bytes.begin(), bytes.end());
    // The pointer is taken after the record has been inserted, because growing the buffer may move
    // it.
    const uint16_t crc = UpdateCRC16(objects.data() + start, 0xC0C1, objects.size() - start);
    objects.push_back(static_cast<uint8_t>(crc));
    objects.push_back(static_cast<uint8_t>(crc >> 8));
    TkwDWGCreatedElement element;
    element.Handle = AHandle;
    // Counted from the start of the section buffer and not of the file.
    element.Location = static_cast<int32_t>(start);
    element.DWGObjCode = ACode;
    // Includes the size words and the check value: a record of 100 bytes counts 104.
    element.Size = static_cast<int32_t>(objects.size() - start);
    FObjectsMap.Append(std::move(element));
    FWrittenHandles.insert(AHandle);
}

}  // namespace ravlin
