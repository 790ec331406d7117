#include "CAD/dwgdxf/DwgReader.h"

#include <cstdio>

#include "CAD/base/Constants.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Sections.h"

namespace ravlin {

namespace {

// How deep on-demand reads of owners may nest.
constexpr int32_t kMaxNestedReads = 64;

}  // namespace

void TdwgDataBase::ReadChildren(TdwgReader* reader) {
    TkwObjectsMap& map = reader->ObjMap();
    for (int32_t i = 0; i <= map.Count() && !reader->IsStopped(); ++i)
        if (!map.GetObjectLoaded(i)) GetObjectByIndex(i);
}

TdwgReader::TdwgReader(TkwDXFConverter* aConv, std::span<const uint8_t> file)
    : FConverter(aConv), FFile(file), FDataBase(std::make_unique<TdwgDataBase>()) {}

TdwgReader::~TdwgReader() = default;

void TdwgReader::ReadStructure() {
    FStructure.Read(FFile);
    FVersion = FStructure.Version();
    FColorReader = MakeDwgColorReader(FVersion);
    FDataBase->SetReader(this);
    ReadDwgHeaderVariables(*this, FStructure.Section(dsiHeader), FHeader);
}

void TdwgReader::BuildDrawing() {
    DoProgress(psStarting);
    if (FConverter) {
        FConverter->Clear();
        FConverter->FillMainSection();
    }
    const TdwgHeaderVariables& h = FHeader;
    for (uint64_t control : {h.AppIDControl, h.StyleControl, h.LTypeControl, h.LayerControl,
                             h.BlockRecordControl, h.DimStyleControl, h.NamedObjects})
        if (control != 0 && !IsStopped()) FindObject(control);
    if (!IsStopped()) FDataBase->ReadChildren(this);
    if (FConverter) ApplyHeaderHandles();
    DoProgress(psEnding);
}

void TdwgReader::ReadFile() {
    ReadStructure();
    BuildDrawing();
}

TdwgStringReader* TdwgReader::GetStringReader(TkwBitCursor* cursor) {
    if (!FStringReader)
        FStringReader = MakeDwgStringReader(FVersion, cursor, CodePage(), false);
    else
        FStringReader->Create(cursor, CodePage());
    return FStringReader.get();
}

TkwDXFEntity* TdwgReader::ModelBlock() const {
    if (FModel || !FConverter) return FModel;
    return FConverter->ModelSpaceBlock();
}

TkwDXFEntity* TdwgReader::PaperBlock() const {
    if (FPaper || !FConverter) return FPaper;
    auto* layout = dynamic_cast<IkwLayoutLink*>(FConverter->GetLayout(1));
    return layout ? layout->PaperSpaceBlock() : nullptr;
}

TkwDXFEntity* TdwgReader::FindObject(uint64_t handle) {
    return FDataBase->FindObjectByHandle(handle);
}

int32_t TdwgReader::ResolveObjectType(int32_t type) const {
    if (type < 500) return type;
    const auto& classes = FStructure.Classes().Classes;
    const size_t i = static_cast<size_t>(type - 500);
    return i < classes.size() && classes[i] != 0 ? classes[i] : type;
}

int32_t TdwgReader::ResolveProxyType(const TkwBitCursor& dataStart, uint64_t start, int32_t type) {
    if (type != 498 && type != 499) return type;
    TkwBitCursor c = dataStart;
    const uint64_t handleStart = start + static_cast<uint32_t>(DwgReadRL(c));
    if (handleStart > c.End || handleStart < c.Pos) return type;
    TkwBitCursor strings = DwgLocateStrings(c, start, handleStart);
    std::string appName, className;
    DwgReadTU(strings, appName);
    DwgReadTU(strings, className);
    int index = -1;
    const TkwStringList& names = FStructure.Classes().AcDbClasses;
    if (!names.Find(className, index)) return type;
    return static_cast<int32_t>(TkwStringList::ObjectToInt(names.Objects(index)));
}

bool TdwgReader::HasExtendedSizes() const {
    return (FVersion == acR2010 && FStructure.Metadata().ReleaseVersion > 3) || FVersion >= acR2013;
}

bool TdwgReader::IsStopped() const {
    return StopRequested && StopRequested();
}

bool TdwgReader::ReadObjectData(TdwgObject& object, TkwBitCursor& c) {
    try {
        object.ReadData(c);
        return object.CorrectData();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EdwgError&) {
        RecordObjectError("EdwgError", object.Handle());
    } catch (const std::exception&) {
        RecordObjectError("Exception", object.Handle());
    }
    return false;
}

void TdwgReader::RecordObjectError(const char* className, uint64_t handle) {
    ++FObjectsFailed;
    if (!FStoredError.empty()) return;
    FExceptionEntityHandle = handle;
    FStoredError = std::string(className) + ": Entity handle = $";
    if (handle != 0) {
        char hex[20];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(handle));
        FStoredError += hex;
    }
    FStoredError += ".";
}

void TdwgReader::RaiseStoredError() const {
    if (!FStoredError.empty()) throw EdwgError(FStoredError);
}

void TdwgReader::DoProgress(TProgressStage stage) {
    if (OnProgress) OnProgress(stage, ObjMap().ObjectsLoaded(), ObjMap().Count() + 1);
}

void TdwgReader::StoreExtendedData(uint64_t handle, std::vector<TdwgEEDItem>&& items) {
    auto& list = FEntityEED[handle];
    for (auto& item : items) list.push_back(std::move(item));
}

const std::vector<TdwgEEDItem>* TdwgReader::ExtendedData(uint64_t handle) const {
    const auto it = FEntityEED.find(handle);
    return it == FEntityEED.end() ? nullptr : &it->second;
}

void TdwgReader::KeepOrphan(TkwOwned<> entity) {
    if (entity) FOrphans.push_back(std::move(entity));
}

void TdwgReader::ReadPlotSettingsData(TdwgObject& decoder, TkwPlotSettingsData& d,
                                      TkwBitCursor& c) {
    auto point = [&c](TF2DPoint& p) {
        p.X = DwgReadBD(c);
        p.Y = DwgReadBD(c);
    };
    // Values outside an enumeration read as its first member.
    auto member = [&c](int32_t last) {
        const int32_t v = DwgReadBS(c);
        return static_cast<uint8_t>(v >= 0 && v <= last ? v : 0);
    };
    decoder.ReadText(d.PageSetupName);
    decoder.ReadText(d.PrintOrConfigName);
    d.PlotLayoutFlags =
        TkwPlotLayoutFlags::FromBits(MaskFlags15(static_cast<uint16_t>(DwgReadBS(c))));
    d.UnprintableMargin.Left = DwgReadBD(c);
    d.UnprintableMargin.Bottom = DwgReadBD(c);
    d.UnprintableMargin.Right = DwgReadBD(c);
    d.UnprintableMargin.Top = DwgReadBD(c);
    point(d.PlotPaperSize);
    decoder.ReadText(d.PaperSize);
    point(d.PlotOrigin);
    d.PlotPaperUnits = static_cast<TkwPlotPaperUnits>(member(ppuPixels));
    d.PlotRotation = static_cast<TkwPlotRotation>(member(pr90DegreesCW));
    d.PlotType = static_cast<TkwPlotType>(member(ptLayoutInformation));
    point(d.PlotWindowAreaMin);
    point(d.PlotWindowAreaMax);
    if (FVersion < acR2004) decoder.ReadText(d.PlotViewName);
    d.NumeratorOfCustomPrintScale = DwgReadBD(c);
    d.DenominatorOfCustomPrintScale = DwgReadBD(c);
    decoder.ReadText(d.CurrentStyleSheet);
    d.StandardScaleType = static_cast<uint8_t>(DwgReadBS(c));
    d.FloatingPointScaleFactor = DwgReadBD(c);
    point(d.PaperImageOrigin);
    if (FVersion < acR2004) return;
    d.ShadePlotMode = DwgReadBS(c);
    d.ShadePlotResolutionLevel = DwgReadBS(c);
    d.ShadePlotCustomDPI = DwgReadBS(c);
}

std::string TdwgReader::GetNameByHandle(uint8_t section, uint64_t handle) {
    if (!FConverter || handle == 0) return {};
    TkwDXFEntity* entity = FindObject(handle);
    TkwDXFEntity* table = FConverter->GetSection(static_cast<TConvSection>(section));
    if (!entity || !table || table->IndexOfEntity(entity) < 0) return {};
    return entity->Name();
}

uint8_t TdwgReader::GetArrowTypeByBlockHandle(uint64_t handle) {
    if (handle == 0) return 0;
    return GetArrowTypeByName(GetNameByHandle(csBlockRecords, handle), 255);
}

void TdwgReader::ApplyHeaderHandles() {
    if (!FHeader.Read) return;
    const TdwgHeaderVariables& h = FHeader;
    TkwHeadVarStruct& v = *FConverter->HeadVarStructPtr();
    v = h.Vars;
    v.Version = static_cast<uint8_t>(FVersion);
    v.CodePage = static_cast<int32_t>(FStructure.CodePage());
    v.Measurement = FStructure.Measurement() == 1;
    FConverter->DefaultLayoutIndex = h.DefaultLayoutIndex;
    FConverter->Extents = {h.Vars.ExtMim.X, h.Vars.ExtMax.Y, h.Vars.ExtMim.Z,
                           h.Vars.ExtMax.X, h.Vars.ExtMim.Y, h.Vars.ExtMax.Z};
    FConverter->SetMaxHandle(h.MaxHandle);
    v.CLayer = GetNameByHandle(csLayers, h.Handles.CLAYER);
    v.CELType = GetNameByHandle(csLTypes, h.Handles.CELTYPE);
    v.TextStyle = GetNameByHandle(csStyles, h.Handles.TEXTSTYLE);
    v.DimStyle = GetNameByHandle(csDimStyles, h.Handles.DIMSTYLE);
    if (FVersion < acR2000) return;
    TkwArrows& a = v.DimProps.Arrows;
    a.Blk = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMBLK));
    a.Blk1 = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMBLK1));
    a.Blk2 = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMBLK2));
    a.LrBlk = CheckArrowTypeValue(GetArrowTypeByBlockHandle(h.Handles.DIMLDRBLK));
}

bool TdwgReader::EnterNestedRead() {
    if (FNestedReads >= kMaxNestedReads) return false;
    ++FNestedReads;
    return true;
}

}  // namespace ravlin
