// The DWG writer's objects pass up to the entities: application ids, block records with their
// BLOCK and ENDBLK entities, text styles, line types, layers, the active viewport record,
// dimension styles and the control object of every table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/Viewport.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Answers the object code that entries of a table section carry. The 0 for any other section makes
// TableEntryHandle skip the writer's own elements and look in the drawing alone.
uint16_t EntryCodeOf(TConvSection ASection) {
    switch (ASection) {
        case csLayers:
            return dwgLayer;
        case csStyles:
            return dwgStyle;
        case csLTypes:
            return dwgLType;
        case csDimStyles:
            return dwgDimStyle;
        case csAppID:
            return dwgAppId;
        default:
            return 0;
    }
}

// A bar joins the name of an external drawing to the name inside it, so "SITE|WALLS" counts and
// "WALLS" does not. The result sets the xref bit of an entry head.
bool IsXrefName(std::string_view AName) {
    return AName.find('|') != std::string_view::npos;
}

// A prefix test on the upper-case name, so numbered spaces such as "*Paper_Space0" match as well
// as the bare name.
bool IsPaperSpaceName(std::string_view AName) {
    const std::string upper = UpperCaseAscii(AName);
    return upper.starts_with("*PAPER_SPACE") || upper.starts_with("$PAPER_SPACE");
}

// "*" and the letter of an anonymous block's name ("A" when it has none).
std::string AnonymousPrefix(std::string_view AName) {
    // Both "*u12" and "u12" give "*U", and a lone "*" gives "*A". The cast to uint8_t below keeps
    // toupper defined for bytes above 127, which may be negative as char.
    const std::string_view rest = AName.starts_with('*') ? AName.substr(1) : AName;
    std::string prefix = "*";
    prefix += rest.empty() ? 'A' : static_cast<char>(std::toupper(uint8_t(rest[0])));
    return prefix;
}

// The block may be null; the name alone then decides. A leading star is enough even when the block
// lacks the flag.
bool IsAnonymousBlock(const TkwDXFEntity* ABlock, std::string_view AName) {
    return (ABlock && (ABlock->Flags() & TkwDXFBlock::FlagAnonymous) != 0) ||
           AName.starts_with('*');
}

// Gives the blocks their names for the pass and takes them back when it ends, also when it
// ends by an exception.
class TBlockNamesGuard {
public:
    // The old name is saved before the new one is set. The guard holds plain pointers, so the
    // blocks must outlive it.
    void Rename(TkwDXFEntity* ABlock, const std::string& AName) {
        FSaved.emplace_back(ABlock, ABlock->Name());
        ABlock->SetName(AName);
    }
    ~TBlockNamesGuard() {
        // Undone from the last to the first, so a block renamed twice ends with the name it had
        // before the first change.
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) it->first->SetName(it->second);
    }

private:
    std::vector<std::pair<TkwDXFEntity*, std::string>> FSaved;
};

// The values of the DIMSTYLE fields no style keeps, in field order (R2000 and R2004): the
// dimension-line increment, rounding and tolerances, the zero suppressions, the alternate
// units, the decimal separator, the fit.
// clang-format off
constexpr double kDimStyleFixed[] = {
    0.38,              // DIMDLI
    0, 0, 0, 0,        // DIMRND DIMDLE DIMTP DIMTM
    0,                 // DIMTOL DIMLIM
    0, 0,              // DIMZIN DIMAZIN
    0, 24.4,           // DIMTSZ DIMALTF
    0, 1.0,            // DIMTVP DIMTFAC
    0, 0, 2, 0,        // DIMALTRND DIMALT DIMALTD DIMTOFL
    0,                 // DIMSOXD
    0,                 // DIMADEC
    4, 2, 2,           // DIMTDEC DIMALTU DIMALTTD
    0, 0, 2, 46, 0, 0, // DIMAUNIT DIMFRAC DIMLUNIT DIMDSEP DIMTMOVE DIMJUST
    1, 0, 0, 0, 0, 3,  // DIMTOLJ DIMTZIN DIMALTZ DIMALTTZ DIMUPT DIMATFIT
};
// clang-format on

}  // namespace

// ----- writer-made objects

void TkwCADtoDWG::RegisterCreatedObjects() {
    TkwDXFConverter* converter = GetConverter();
    // These controls need a handle here because WriteCreatedControls writes them even when they
    // have no entries, and WriteControl raises an error when a control's handle is 0.
    AddCreatedElement("UCS", 0, 0, dwgUcsControl);
    AddCreatedElement("VIEW", 0, 0, dwgViewControl);
    const uint64_t vpControl =
        AddCreatedElement("VIEWPORT ENTITY CONTROL", 0, 0, dwgVpEntHdrControl);
    // The named objects dictionary has no owner itself; its handle is passed as the owner of the
    // dictionaries made below, so it has to be created first.
    const uint64_t root = AddCreatedElement("DICTIONARY (NAMED OBJECTS)", 0, 0, dwgDictionary);
    for (const char* name : {"ACAD_GROUP", "ACAD_MATERIAL", "ACAD_MLINESTYLE", "ACAD_LAYOUT",
                             "ACAD_SCALELIST", "AcDbVariableDictionary", "ACAD_MLEADERSTYLE",
                             "ACAD_WIPEOUT_VARS", "DWGPROPS", "ACAD_IMAGE_DICT"}) {
        // The drawing properties go into the summary information of a paged file: no record,
        // so no entry naming one.
        if (std::string_view(name) == "DWGPROPS" && Version() != acR2000) continue;
        AddCreatedElement(name, root, 0, dwgDictionary);
    }
    const TkwDXFGroup* objects = converter->GetSection(csObjects);
    // Made only when the drawing holds the raster variables object. EntryHandle gives that object
    // a handle first if it has none, so the element never carries a 0 for it.
    if (TkwDXFEntity* raster = objects ? objects->FindEntByName("RASTERVARIABLES") : nullptr)
        AddCreatedElement("ACAD_IMAGE_VARS", root, EntryHandle(raster), dwgDictionary);
    TkwDXFEntity* paper = GetPaperLayout();
    // WriteBlockRecords finds this element again by the same name and object code, to give the
    // paper space a layout when the drawing has none.
    if (!paper) AddCreatedElement("Layout1", 0, 0, dwgLayoutElement);
    // Counting starts at 1 because layout 0 is the model, which gets no viewport header here.
    for (int32_t i = 1; i < converter->LayoutsCount(); ++i) {
        auto* layout = dynamic_cast<TkwDXFLayout*>(converter->GetLayout(i));
        TkwDXFEntity* block = layout ? layout->AssignedPaperSpaceBlock() : nullptr;
        TkwDXFViewport* first = nullptr;
        // Stops at the first viewport in the block's order. A null layout or a layout without a
        // block leaves the result null, and the layout is passed over.
        for (int32_t k = 0; block && !first && k < block->Count(); ++k)
            first = dynamic_cast<TkwDXFViewport*>(block->GetEntity(k));
        if (!first) continue;
        // A first viewport with id 1 is used as it stands. With another id, the chosen paper
        // layout gets a viewport made for it, and other layouts go without a header.
        if (first->ThisID() != 1) {
            if (layout != paper) continue;
            // Drawn by the entity writer with the paper space; the drawing's block stays as it
            // was.
            FAddedViewPort = CreateLayoutViewport(layout, NewHandle());
            first = FAddedViewPort;
        }
        TkwDWGCreatedElement header;
        header.Handle = NewHandle();
        // Taken through EntryHandle so that a viewport that came without a handle gets one now;
        // the same value goes into the reference list below.
        header.OwnerHandle = EntryHandle(first);
        // WriteCreatedControls reads this to decide the entry's name: 1 gives "1", anything else
        // an empty name.
        header.Location = 1;
        header.DWGObjCode = dwgVpEntHdr;
        header.Name.assign(1, '1');
        // The second number is the DWG reference kind: 2 soft owner, 3 hard owner, 4 soft pointer,
        // 5 hard pointer. The list reaches FinishObject as it is, so the order here is the order
        // in the file: five references for R2000, four for later versions.
        header.Handles.push_back({vpControl, 4});
        if (Version() == acR2000) header.Handles.push_back({0, 3});
        header.Handles.push_back({0, 5});
        header.Handles.push_back({header.OwnerHandle, 4});
        header.Handles.push_back({0, 5});
        CreatedElements().AddElement(header);
    }
}

// ----- handles

uint64_t TkwCADtoDWG::EntryHandle(TkwDXFEntity* AEntry) {
    // Null gives 0, which callers write as an empty reference. An entity without a handle is given
    // one in the drawing itself and noted in FEntitiesWithAddedHandles, so a second call answers
    // the same value.
    if (!AEntry) return 0;
    if (AEntry->Handle() == 0) {
        AEntry->SetHandle(NewHandle());
        FEntitiesWithAddedHandles.push_back(AEntry);
    }
    return AEntry->Handle();
}

// Looks a control up by its object code alone, with no entity or name. WriteControl treats an
// answer of 0 as an error.
uint64_t TkwCADtoDWG::ControlHandle(uint16_t ACode) {
    return ResolveHandle(nullptr, true, false, false, "", ACode);
}

// Answers 0 for an empty name and for one found neither among the writer's elements nor in the
// drawing. A drawing entry found without a handle gets one on the way.
uint64_t TkwCADtoDWG::TableEntryHandle(TConvSection ASection, std::string_view AName) {
    if (AName.empty()) return 0;
    // What the writer made stands for a name the drawing lacked, also when a temporary entry of
    // that name has since been added to the drawing.
    const uint16_t code = EntryCodeOf(ASection);
    // CountOf sets first to the start of a run of elements with this code, which the loop reads as
    // contiguous: first 4 and count 3 visit 4, 5 and 6. If first stays -1 the loop does not run.
    int32_t first = -1;
    const int32_t count = code ? FCreatedElements.CountOf(code, first) : 0;
    for (int32_t i = first; i >= 0 && i < first + count; ++i)
        if (SameTextAscii(FCreatedElements.GetElement(i).Name, AName))
            return FCreatedElements.GetElement(i).Handle;
    const TkwDXFConverter* converter = GetConverter();
    return converter ? EntryHandle(FindTableEntry(*converter, ASection, AName)) : 0;
}

// The map is filled by WriteBlockRecords before it writes its first record. Earlier calls, and
// blocks without a record, get 0.
uint64_t TkwCADtoDWG::BlockRecordHandle(const TkwDXFEntity* ABlock) const {
    const auto it = FBlockRecordHandles.find(ABlock);
    return it == FBlockRecordHandles.end() ? 0 : it->second;
}

// Compares without regard to ASCII case against the name the block has now, which during
// WriteObjects is the one given for the pass and not the drawing's own.
uint64_t TkwCADtoDWG::BlockRecordHandleByName(std::string_view AName) const {
    if (AName.empty()) return 0;
    for (const auto& [block, handle] : FBlockRecordHandles)
        if (block && SameTextAscii(block->Name(), AName)) return handle;
    return 0;
}

// ----- objects pass

void TkwCADtoDWG::WriteObjects() {
    // Declared first so that it lives until the method returns: all the writers below see the
    // names of the pass, and the drawing gets its own back afterwards.
    TBlockNamesGuard names;
    // Counts the blocks visited, not just the anonymous ones, so the numbers differ but may have
    // gaps: DOOR, *U7, *D9 become DOOR, *U1, *D2.
    int32_t position = 0;
    ForEachBlock([&](TkwDXFEntity* ABlock, const std::string& AName, int32_t) {
        std::string name = AName;
        if (IsAnonymousBlock(ABlock, AName))
            name = AnonymousPrefix(AName) + std::to_string(position);
        else if (IsPaperSpaceName(AName))
            name = UpperCaseAscii(GetPaperSpaceName());
        ++position;
        // A null block has no name to change, and one that already has the right name is left out
        // of the list to restore.
        if (ABlock && ABlock->Name() != name) names.Rename(ABlock, name);
    });
    // Every entry has its handle before the first object refers to one.
    TkwDXFConverter* converter = GetConverter();
    for (TConvSection section : {csAppID, csLTypes, csLayers, csStyles, csDimStyles}) {
        TkwDXFGroup* table = converter->GetSection(section);
        for (int32_t i = 0; table && i < table->Count(); ++i) EntryHandle(table->GetEntity(i));
    }
    // The default entries a drawing may lack are made before any table is written, because the
    // table writers fetch their handles through TableEntryHandle. The STANDARD dimension style is
    // not among them; WriteDimStyles makes it.
    if (!FindTableEntry(*converter, csLayers, "0")) AddCreatedElement("0", 0, 0, dwgLayer);
    if (!FindTableEntry(*converter, csStyles, "STANDARD"))
        AddCreatedElement("STANDARD", 0, 0, dwgStyle);
    for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
        if (!FindTableEntry(*converter, csLTypes, name)) AddCreatedElement(name, 0, 0, dwgLType);
    // The order matters. Application ids are registered before objects whose extended data may
    // name them. Block records come before the space entities, which use the blocks and handles
    // set there, and before the dimension styles, which look arrow blocks up by record.
    WriteAppIdTable();
    WriteCreatedControls();
    WriteBlockRecords();
    // The modes are those of WriteBlockRecord: 2 for the model space, 1 for the paper space. The
    // entities of these two are left to these calls, while those of other blocks follow their
    // BLOCK entity at once.
    WriteSpaceEntities(FModelBlock, 2, FModelSpaceHandle);
    WriteSpaceEntities(FPaperBlock, 1, FPaperSpaceHandle);
    WriteStyles();
    WriteLineTypes();
    WriteLayers();
    WriteViewportTable();
    WriteDimStyles();
    WriteDictionaries();
}

// Packs the two flags into one value, 64 and 16, so an entry with both set carries 80.
void TkwCADtoDWG::WriteEntryHead(TkwDWGBits& ABits, std::string_view AName, bool A64Flag,
                                 bool AXref) {
    TdwgEntryHead head{std::string(AName), (A64Flag ? 64 : 0) | (AXref ? 16 : 0)};
    WriteObjectFields(ABits, head);
}

// Writes the object that lists a table's entries. AEntries are counted and soft owned; AExtra
// follow them as hard owned references that the count leaves out.
void TkwCADtoDWG::WriteControl(uint16_t ACode, const std::vector<uint64_t>& AEntries,
                               const std::vector<uint64_t>& AExtra) {
    const uint64_t handle = ControlHandle(ACode);
    RaiseExportErrorFmt(handle == 0, "Table (%d) cannot be found", int(ACode));
    auto bits = NewBits();
    WriteCommonData(ACode, *bits, 3, nullptr, nullptr, handle);
    // Counts AEntries alone. Three line types with BYBLOCK and BYLAYER as extras give a count of 3
    // followed by five handles.
    TdwgControlData d{static_cast<int32_t>(AEntries.size())};
    WriteObjectFields(*bits, d, ACode == dwgDimStyleControl);
    TkwDWGHandleArray handles;
    // The owner is 0: a control stands at the top, while the entries of a table name their control
    // here.
    AddObjectHandles(handles, 0, nullptr);
    for (const uint64_t entry : AEntries) handles.push_back({entry, 2});
    for (const uint64_t entry : AExtra) handles.push_back({entry, 3});
    FinishObject(*bits, handles, ACode, handle);
}

// Works in two passes: the first gives each application a handle and registers it, the second
// writes the records. The control comes last, with the handles in the order the names were first
// met.
void TkwCADtoDWG::WriteAppIdTable() {
    TkwDXFConverter* converter = GetConverter();
    // The fixed names come before the drawing's own, so they lead the control and a drawing entry
    // that repeats one of them is dropped as a duplicate.
    std::vector<std::string> names = {"ACAD", "AcDbAttr"};
    if (!XDataAppName().empty()) names.push_back(XDataAppName());
    names.push_back("PE_URL");
    const TkwDXFGroup* table = converter->GetSection(csAppID);
    for (int32_t i = 0; table && i < table->Count(); ++i)
        if (const TkwDXFEntity* app = table->GetEntity(i)) names.push_back(app->Name());
    const uint64_t control = ControlHandle(dwgAppIdControl);
    // Every application is known before the first entry is written: an entry's own extended
    // data may name one that comes after it.
    std::vector<std::pair<std::string, uint64_t>> apps;
    std::vector<uint64_t> entries;
    for (const std::string& name : names) {
        // RegisterAppID below makes AppIDHandle answer for a name already taken, which is how
        // duplicates are skipped.
        if (name.empty() || AppIDHandle(name) != 0) continue;
        // An application the drawing knows keeps its handle. For any other the lookup gives null,
        // EntryHandle answers 0, and the writer makes an element owned by the control.
        uint64_t handle = EntryHandle(FindTableEntry(*converter, csAppID, name));
        if (handle == 0) handle = AddCreatedElement(name, control, 0, dwgAppId);
        RegisterAppID(name, handle);
        apps.emplace_back(name, handle);
        entries.push_back(handle);
    }
    for (const auto& [name, handle] : apps) {
        auto bits = NewBits();
        WriteCommonData(dwgAppId, *bits, 3, nullptr, nullptr, handle);
        WriteEntryHead(*bits, name, true, IsXrefName(name));
        TdwgAppIdData d;
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, control, nullptr);
        // An empty reference still takes its place after the owner, because references are told
        // apart by position. The other table entries keep it for the same reason.
        handles.push_back({0, 5});
        FinishObject(*bits, handles, dwgAppId, handle);
    }
    WriteControl(dwgAppIdControl, entries);
}

// Writes the controls of the tables whose entries come only from the writer's elements, then the
// viewport headers gathered on the way. A table without elements still gets a control, with a
// count of 0.
void TkwCADtoDWG::WriteCreatedControls() {
    const std::pair<uint16_t, uint16_t> controls[] = {
        {dwgUcsControl, dwgUcs}, {dwgViewControl, dwgView}, {dwgVpEntHdrControl, dwgVpEntHdr}};
    // Holds copies, so the header records can be written after all three controls without going
    // back to the element list.
    std::vector<TkwDWGCreatedElement> headers;
    for (const auto& [control, entry] : controls) {
        std::vector<uint64_t> entries;
        int32_t first = -1;
        const int32_t count = FCreatedElements.CountOf(entry, first);
        for (int32_t i = first; i >= 0 && i < first + count; ++i) {
            entries.push_back(FCreatedElements.GetElement(i).Handle);
            if (entry == dwgVpEntHdr) headers.push_back(FCreatedElements.GetElement(i));
        }
        WriteControl(control, entries);
    }
    for (const TkwDWGCreatedElement& header : headers) {
        auto bits = NewBits();
        // The references were laid out in RegisterCreatedObjects, so this record passes its stored
        // list on and builds none of its own.
        WriteCommonData(dwgVpEntHdr, *bits, 3, nullptr, nullptr, header.Handle);
        WriteEntryHead(*bits, header.Location == 1 ? "1" : "", true, false);
        bits->WriteBit(false);
        FinishObject(*bits, header.Handles, dwgVpEntHdr, header.Handle);
    }
}

// ----- block records

void TkwCADtoDWG::WriteBlockRecords() {
    TkwDXFConverter* converter = GetConverter();
    // Without a layout, falls back to the "Layout1" element made in RegisterCreatedObjects. The
    // object code is checked too, because the search goes by name and another element could bear
    // that name. Answers 0 when neither exists.
    auto layoutHandle = [&](TkwDXFEntity* ALayout) -> uint64_t {
        if (ALayout) return EntryHandle(ALayout);
        TkwDWGCreatedElement made;
        return FCreatedElements.IndexOf("Layout1", &made) >= 0 &&
                       made.DWGObjCode == dwgLayoutElement
                   ? made.Handle
                   : 0;
    };
    auto* model = dynamic_cast<TkwDXFLayout*>(converter->GetLayout(0));
    // A space without its block yet is written empty: asking the layout for one would make it
    // in the drawing.
    TkwDXFEntity* modelBlock = model ? model->AssignedPaperSpaceBlock() : nullptr;
    auto* paper = dynamic_cast<TkwDXFLayout*>(GetPaperLayout());
    // Without a paper layout the paper space is an empty block that only the file has.
    TkwDXFEntity* paperBlock = paper ? paper->AssignedPaperSpaceBlock() : nullptr;
    // Mode is 2 for the model space, 1 for the paper space and 0 for other blocks. Block may be
    // null for the two spaces only, and Layout is 0 for a block that belongs to no layout.
    struct TRecord {
        TkwDXFEntity* Block;
        std::string Name;
        uint8_t Mode;
        uint64_t Layout;
    };
    // The model and paper spaces must stay at places 0 and 1: the writing loop below tells them
    // from ordinary blocks by index.
    std::vector<TRecord> records = {
        {modelBlock, GetModelSpaceName(), 2, layoutHandle(model)},
        {paperBlock, GetPaperSpaceName(), 1, layoutHandle(paper)},
    };
    ForEachBlock([&](TkwDXFEntity* ABlock, const std::string& AName, int32_t ALayout) {
        records.push_back(
            {ABlock, AName, 0, ALayout > 0 ? layoutHandle(converter->GetLayout(ALayout)) : 0});
    });
    const uint64_t control = ControlHandle(dwgBlockControl);
    (void)control;
    // Every record's handle is known before the first is written: dimension styles and
    // line types name blocks by their records.
    for (const TRecord& r : records) {
        // A space without a block cannot be a key in the map; it gets its handle in the fields
        // below.
        if (!r.Block) continue;
        // A record the drawing already has keeps its handle, so references to it stay valid. A
        // block without one gets a new handle that is kept in the map, not in the drawing.
        TkwDXFEntity* record = BlockRecordOf(r.Block);
        FBlockRecordHandles[r.Block] = record ? EntryHandle(record) : NewHandle();
    }
    FModelBlock = modelBlock;
    FPaperBlock = paperBlock;
    // Both handles must be set before the loop, since WriteBlockRecord reads them for modes 2 and
    // 1 and raises an error on 0.
    FModelSpaceHandle = modelBlock ? FBlockRecordHandles[modelBlock] : NewHandle();
    FPaperSpaceHandle = paperBlock ? FBlockRecordHandles[paperBlock] : NewHandle();
    std::vector<uint64_t> entries;
    for (size_t i = 0; i < records.size(); ++i) {
        const TRecord& r = records[i];
        if (i >= 2) RaiseExportError(r.Block == nullptr, "Block is nil");
        WriteBlockRecord(r.Block, r.Name, r.Mode, r.Layout);
        // The two spaces stay out of the counted entries and go to the control as extras: with
        // three ordinary blocks the count is 3 and five handles follow.
        if (i >= 2) entries.push_back(BlockRecordHandle(r.Block));
    }
    WriteControl(dwgBlockControl, entries, {FModelSpaceHandle, FPaperSpaceHandle});
}

// Writes the record, then its BLOCK entity, the entities of an ordinary block and the ENDBLK.
// ABlock is null for a space that exists in the file only; its record is then written empty, under
// a handle kept in a field.
void TkwCADtoDWG::WriteBlockRecord(TkwDXFEntity* ABlock, const std::string& AName, uint8_t AEntMode,
                                   uint64_t ALayoutHandle) {
    const bool r2000 = Version() == acR2000;
    const uint64_t handle = AEntMode == 2   ? FModelSpaceHandle
                            : AEntMode == 1 ? FPaperSpaceHandle
                                            : BlockRecordHandle(ABlock);
    RaiseExportError(handle == 0, "Handle is invalid");
    const int32_t flags = ABlock ? ABlock->Flags() : 0;
    const bool xref = (flags & (TkwDXFBlock::FlagXref | TkwDXFBlock::FlagXrefOverlay)) != 0;
    // Two names are kept. The BLOCK entity gets the full one, while the record of an anonymous
    // block gets just the prefix: "*U3" in the entity, "*U" in the record.
    std::string name = ABlock ? ABlock->Name() : AName;
    if (AEntMode == 2) name = UpperCaseAscii(GetModelSpaceName());
    std::string headerName = name;
    if (AEntMode == 1 || IsPaperSpaceName(AName))
        headerName = UpperCaseAscii(GetPaperSpaceName());
    else if (AEntMode == 0 && IsAnonymousBlock(ABlock, name))
        headerName = AnonymousPrefix(name);
    uint64_t blockHandle = ABlock ? EntryHandle(ABlock) : 0;
    // The BLOCK entity and the record are separate objects and may not share a handle, so a block
    // without one, or with the record's own, gets a new one for the file.
    if (blockHandle == 0 || blockHandle == handle) blockHandle = NewHandle();
    const uint64_t endHandle = NewHandle();
    // Filed under the record's handle, which is how WriteEndBlk finds it. The record below refers
    // to the ENDBLK before that entity is written.
    FCreatedEndBlk[handle] = endHandle;
    std::vector<uint64_t> owned, inserts;
    // Gathered before anything is written, because the record holds the number of entities and
    // inserts ahead of their handles.
    if (ABlock) ListBlockEntities(ABlock, owned, inserts);

    auto bits = NewBits();
    WriteCommonData(dwgBlockHeader, *bits, 3, nullptr, nullptr, handle);
    WriteEntryHead(*bits, headerName, (flags & 64) != 0, (flags & 16) != 0);
    TdwgBlockRecordData d;
    d.Anonymous = (flags & TkwDXFBlock::FlagAnonymous) != 0 ||
                  (AEntMode == 0 && IsAnonymousBlock(ABlock, name));
    d.HasAttribs = (flags & TkwDXFBlock::FlagNonConstAttribs) != 0;
    d.Xref = (flags & TkwDXFBlock::FlagXref) != 0;
    d.Overlay = (flags & TkwDXFBlock::FlagXrefOverlay) != 0;
    d.OwnedCount = static_cast<int32_t>(owned.size());
    const auto* block = dynamic_cast<const TkwDXFBlock*>(ABlock);
    if (block) d.Base = block->Offset(), d.XrefPath = block->XrefPath();
    d.Inserts = static_cast<int32_t>(inserts.size());
    if (ABlock) d.Description = ABlock->Description();
    WriteObjectFields(*bits, d);
    TkwDWGHandleArray handles;
    AddObjectHandles(handles, ControlHandle(dwgBlockControl), nullptr);
    handles.push_back({0, 5});
    handles.push_back({blockHandle, 3});
    // Later versions list every owned entity. R2000 names the first and last alone and relies on
    // the previous and next handles of the entities: for A1, A2, A5 it writes A1 and A5.
    if (!r2000)
        for (const uint64_t entity : owned) handles.push_back({entity, 3});
    // An external reference gets neither handle in R2000. An empty block still writes both, as 0,
    // so that the references after them keep their places.
    if (r2000 && !xref) {
        handles.push_back({owned.empty() ? 0 : owned.front(), 4});
        handles.push_back({owned.empty() ? 0 : owned.back(), 4});
    }
    handles.push_back({endHandle, 3});
    for (const uint64_t insert : inserts) handles.push_back({insert, 4});
    handles.push_back({ALayoutHandle, 5});
    FinishObject(*bits, handles, dwgBlockHeader, handle);

    // The BLOCK and ENDBLK entities, owned by the record.
    const TkwDirectExportData data =
        MakeDirectExportData(AEntMode, dwgBlockHeader, nullptr, 0, 0, 0, handle);
    // BLOCK and ENDBLK share the same export data, with the record as owner and no neighbours, so
    // they stay outside the chain of the block's entities.
    auto blockBits = NewBits();
    WriteCommonData(dwgBlockEntity, *blockBits, AEntMode, nullptr, nullptr, blockHandle);
    blockBits->WriteTV(name, FCodePage, false);
    TkwDWGHandleArray blockHandles;
    AddEntityHandles(blockHandles, nullptr, data);
    FinishObject(*blockBits, blockHandles, dwgBlockEntity, blockHandle);
    // Left to WriteSpaceEntities for the model and paper spaces, once all the records are written.
    // Here the entities stand between BLOCK and ENDBLK, each with the handles of its neighbours.
    if (AEntMode == 0 && block)
        for (int32_t i = 0; i < ABlock->Count(); ++i)
            if (TkwDXFEntity* entity = ABlock->GetEntity(i))
                ExportEntity(entity, MakeDirectExportData(0, dwgBlockHeader, nullptr, 0,
                                                          GetNextEntityHandle(ABlock, i),
                                                          GetPrevEntityHandle(ABlock, i), handle));
    WriteEndBlk(handle, data);
}

// Needs the handle that WriteBlockRecord stored for this record; raises an error naming the record
// in hex when there is none.
void TkwCADtoDWG::WriteEndBlk(uint64_t ARecordHandle, const TkwDirectExportData& AData) {
    const auto it = FCreatedEndBlk.find(ARecordHandle);
    if (it == FCreatedEndBlk.end()) {
        // Sixteen hex digits hold the largest 64-bit value and the last place is for the
        // terminator, which to_chars does not write itself.
        char hex[17];
        *std::to_chars(hex, hex + 16, ARecordHandle, 16).ptr = '\0';
        RaiseExportErrorFmt(true, "Cannot find block %s", UpperCaseAscii(hex));
    }
    auto bits = NewBits();
    WriteCommonData(dwgEndBlk, *bits, AData.EntMode, nullptr, nullptr, it->second);
    TkwDWGHandleArray handles;
    AddEntityHandles(handles, nullptr, AData);
    FinishObject(*bits, handles, dwgEndBlk, it->second);
}

// ----- text styles

void TkwCADtoDWG::WriteStyles() {
    TkwDXFConverter* converter = GetConverter();
    const uint64_t control = ControlHandle(dwgStyleControl);
    std::vector<uint64_t> entries;
    // A null style stands for the STANDARD entry made by the writer: it keeps the defaults set
    // here and those of TdwgStyleData.
    auto write = [&](uint64_t AHandle, const TkwDXFStyle* AStyle) {
        const int32_t flags = AStyle ? AStyle->Flags() : 0;
        // An entry that loads a shape file is not a text style to be chosen by name, so it is
        // written with an empty one.
        const bool shapeFile = (flags & TkwDXFStyle::FlagShapeFile) != 0;
        const std::string name =
            AStyle ? (shapeFile ? std::string() : MakeValidTableName(AStyle->Name())) : "STANDARD";
        auto bits = NewBits();
        WriteCommonData(dwgStyle, *bits, 3, nullptr, nullptr, AHandle);
        WriteEntryHead(*bits, name, (flags & 64) != 0, IsXrefName(name));
        TdwgStyleData d;
        d.ShapeFile = shapeFile;
        d.Vertical = (flags & TkwDXFStyle::FlagVertical) != 0;
        d.LastHeight = 10.0;
        d.Font = DefaultSHXFontName;
        if (AStyle) {
            d.FixedHeight = AStyle->FixedHeight();
            d.WidthFactor = AStyle->WidthFactor();
            // The drawing keeps degrees and the file radians: 15 becomes about 0.2618.
            d.Oblique = AStyle->ObliqueAngle() * M_PI / 180;
            d.Generation = uint8_t(AStyle->TextGenFlags());
            d.LastHeight = AStyle->LastHeightUsed();
            d.Font = AStyle->PrimaryFont();
            d.BigFont = AStyle->BigFont();
        }
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, control, nullptr);
        handles.push_back({0, 5});
        FinishObject(*bits, handles, dwgStyle, AHandle);
        entries.push_back(AHandle);
    };
    // The same test as in WriteObjects, which made the element whose handle is fetched here.
    // Written first, so it leads the control.
    if (!FindTableEntry(*converter, csStyles, "STANDARD"))
        write(TableEntryHandle(csStyles, "STANDARD"), nullptr);
    const TkwDXFGroup* table = converter->GetSection(csStyles);
    for (int32_t i = 0; table && i < table->Count(); ++i)
        if (auto* style = dynamic_cast<TkwDXFStyle*>(table->GetEntity(i)))
            write(EntryHandle(style), style);
    WriteControl(dwgStyleControl, entries);
}

// ----- line types

void TkwCADtoDWG::WriteLineTypes() {
    TkwDXFConverter* converter = GetConverter();
    const uint64_t control = ControlHandle(dwgLTypeControl);
    // AType is null for a line type the writer made; it then has no dashes, and the name comes
    // from AName.
    auto write = [&](uint64_t AHandle, const TkwDXFEntity* AType, std::string_view AName) {
        double length = 0;
        std::string pattern;
        GetLineTypePatternText(AType, length, pattern);
        const TkwLines* lines = AType ? AType->Lines() : nullptr;
        // Dashes past the 255th are dropped. The same count drives the fields and the style
        // references, so the two stay in step.
        const int32_t count = lines ? std::min(lines->ElementsCount(), 255) : 0;
        TdwgLTypeData d;
        d.Description = pattern;
        d.PatternLength = length;
        d.Dashes.resize(size_t(count));
        // The texts of the dashes share one area; a text dash keeps its text's offset there.
        d.Area.assign(kLTypeStringsArea, '\0');
        size_t used = 0;
        const int32_t codePage =
            FCodePage == 0 ? platform::AnsiCodePage() : static_cast<int32_t>(FCodePage);
        for (int32_t i = 0; i < count; ++i) {
            const TkwLTypeElement& e = *lines->GetElement(i);
            // A dash without text takes no room in the area; its shape number is set in the second
            // loop.
            if ((e.ComplexType & 2) == 0 || e.Text.empty()) continue;
            const std::string bytes = WideToAnsiEscaped(e.Text, codePage);
            // A text must fit with its terminator and leave the last byte of the area free. One
            // that does not is skipped without moving the offset, so a shorter one after it may
            // still fit. Texts of 3 and 2 bytes go to 0 and 4, and used ends at 7.
            if (used + bytes.size() + 1 > kLTypeStringsArea - 1) continue;
            d.Dashes[size_t(i)].Shape = static_cast<uint16_t>(used);
            // No terminator is copied: the area was filled with zeros, and the extra byte added to
            // the offset below leaves one after the text.
            std::memcpy(d.Area.data() + used, bytes.data(), bytes.size());
            used += bytes.size() + 1;
        }
        auto bits = NewBits();
        WriteCommonData(dwgLType, *bits, 3, nullptr, nullptr, AHandle);
        const std::string name = MakeValidTableName(AName);
        WriteEntryHead(*bits, name, false, IsXrefName(name));
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, control, nullptr);
        handles.push_back({0, 5});
        for (int32_t i = 0; i < count; ++i) {
            const TkwLTypeElement& e = *lines->GetElement(i);
            TdwgLTypeDash& dash = d.Dashes[size_t(i)];
            dash.Length = e.Dash;
            // For a text dash Shape already holds the offset into the area from the first loop and
            // must not be overwritten.
            if ((e.ComplexType & ltcText) == 0) dash.Shape = e.ShapeNumber;
            dash.Offset = {e.XOffset, e.YOffset, 0};
            dash.Scale = e.Scale;
            dash.Rotation = e.Rotation * M_PI / 180;
            dash.Kind = e.ComplexType;
            // Pushed for every dash, as 0 when it has no style, so that the reference at a given
            // place belongs to the dash at that place.
            handles.push_back({e.Style ? EntryHandle(e.Style) : 0, 5});
        }
        // Comes after the loop because the dashes are filled there along with the references.
        WriteObjectFields(*bits, d);
        FinishObject(*bits, handles, dwgLType, AHandle);
    };
    // CONTINUOUS leads the control, also when the writer made it (layers without a line type
    // and the header name it); multiline styles count their line types from it.
    std::vector<uint64_t> entries;
    const TkwDXFEntity* continuous = FindTableEntry(*converter, csLTypes, "CONTINUOUS");
    entries.push_back(TableEntryHandle(csLTypes, "CONTINUOUS"));
    write(entries.back(), continuous, "CONTINUOUS");
    const TkwDXFGroup* table = converter->GetSection(csLTypes);
    for (int32_t i = 0; table && i < table->Count(); ++i) {
        TkwDXFEntity* type = table->GetEntity(i);
        // CONTINUOUS has been written already, and the two by-names follow as extras; taking them
        // here would write them twice and count them.
        if (!type || type == continuous || SameTextAscii(type->Name(), "BYBLOCK") ||
            SameTextAscii(type->Name(), "BYLAYER"))
            continue;
        const uint64_t handle = EntryHandle(type);
        write(handle, type, type->Name());
        entries.push_back(handle);
    }
    std::vector<uint64_t> standard;
    // BYBLOCK comes before BYLAYER, and both are written even when the drawing lacks them, with
    // the handles of the elements made in WriteObjects.
    for (const char* name : {"BYBLOCK", "BYLAYER"}) {
        const TkwDXFEntity* type = FindTableEntry(*converter, csLTypes, name);
        const uint64_t handle = TableEntryHandle(csLTypes, name);
        write(handle, type, name);
        standard.push_back(handle);
    }
    WriteControl(dwgLTypeControl, entries, standard);
}

// ----- layers

void TkwCADtoDWG::WriteLayers() {
    TkwDXFConverter* converter = GetConverter();
    const uint64_t control = ControlHandle(dwgLayerControl);
    const uint64_t continuous = TableEntryHandle(csLTypes, "CONTINUOUS");
    std::vector<uint64_t> entries;
    uint64_t zero = 0;
    // A null layer is the writer's own "0": colour 7, CONTINUOUS, default line weight, plotting,
    // neither frozen, hidden nor locked.
    auto write = [&](uint64_t AHandle, const TkwDXFLayer* ALayer) {
        const std::string name = ALayer ? MakeValidTableName(ALayer->Name()) : "0";
        int32_t flags = 0;
        TkwColorCAD color{acIndexColor, 7, {}};
        uint64_t lineType = continuous;
        int32_t weight = LineWeightToCode(true, 0);
        if (ALayer) {
            if (ALayer->Frozen()) flags |= 1;
            if (!ALayer->Visible()) flags |= 2;
            if (ALayer->IsFrozenByNewViewPort()) flags |= 4;
            if (ALayer->Locked()) flags |= 8;
            // DEFPOINTS never gets the plot bit, whatever the layer itself says, so its points
            // stay off paper.
            if (ALayer->IsPlotting() && !SameTextAscii(name, "DEFPOINTS")) flags |= 16;
            weight = LineWeightToCode(true, ALayer->LineWeight());
            color = ALayer->ColorCAD();
            // A layer by layer or by block has no colour of its own: the default one.
            if (color.Active == acIndexColor && (color.Color == 0 || color.Color >= 256))
                color = {acIndexColor, 7, {}};
            if (ALayer->LineType()) lineType = EntryHandle(ALayer->LineType());
        } else {
            flags |= 16;
        }
        // The line weight code sits in five bits above the switches. A locked layer that plots,
        // with code 5, gives 8 + 16 + 160 = 184.
        flags |= (weight & 31) << 5;
        auto bits = NewBits();
        WriteCommonData(dwgLayer, *bits, 3, nullptr, nullptr, AHandle);
        const int32_t own = ALayer ? ALayer->Flags() : 0;
        WriteEntryHead(*bits, name, (own & 64) != 0, IsXrefName(name));
        TdwgLayerData d{flags, color};
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, control, nullptr);
        // Two empty references stand between the owner and the line type; without them the line
        // type would be read as something else.
        handles.push_back({0, 5});
        handles.push_back({0, 5});
        handles.push_back({lineType, 5});
        FinishObject(*bits, handles, dwgLayer, AHandle);
        // Layer "0" is held back here, since it may turn up anywhere in the drawing's table.
        if (name == "0")
            zero = AHandle;
        else
            entries.push_back(AHandle);
    };
    if (!FindTableEntry(*converter, csLayers, "0")) write(TableEntryHandle(csLayers, "0"), nullptr);
    const TkwDXFGroup* table = converter->GetSection(csLayers);
    for (int32_t i = 0; table && i < table->Count(); ++i) {
        auto* layer = dynamic_cast<TkwDXFLayer*>(table->GetEntity(i));
        // Redline layers stay out of the file's layer table, as do entries that are not layers.
        if (!layer || IsRedlineName(layer->Name())) continue;
        write(EntryHandle(layer), layer);
    }
    // Puts layer "0" at the head: a table of WALL, 0, DOOR is listed as 0, WALL, DOOR.
    if (zero != 0) entries.insert(entries.begin(), zero);
    WriteControl(dwgLayerControl, entries);
}

// ----- the active viewport record

void TkwCADtoDWG::WriteViewportTable() {
    const uint64_t control = ControlHandle(dwgVPortControl);
    const uint64_t handle = NewHandle();
    // When no record of the expected type comes back, the view height and width stay 1 and the
    // other fields keep the defaults of TdwgVPortData.
    const auto* vport = dynamic_cast<const TkwDXFVport*>(CreateActiveVport(handle));
    auto bits = NewBits();
    WriteCommonData(dwgVPort, *bits, 3, nullptr, nullptr, handle);
    WriteEntryHead(*bits, "*ACTIVE", false, false);
    // What the record keeps of the drawing's view and UCS; the rest as a new drawing has it.
    TdwgVPortData d;
    d.ViewHeight = d.ViewWidth = 1.0;
    if (vport) {
        d.ViewHeight = vport->ViewHeight();
        // The width is not kept in the drawing's record but follows from the height: 10 with an
        // aspect ratio of 1.5 gives 15.
        d.ViewWidth = d.ViewHeight * vport->ViewAspectRatio();
        d.Center = vport->ViewCenterPoint();
        d.Target = vport->ViewTarget();
        d.Direction = vport->ViewDirection();
        d.Twist = vport->ViewTwistAngle() * M_PI / 180;
        d.UCSPerViewport = vport->UCSVP();
        d.UCSOrigin = vport->UCSOrigin();
        d.UCSXAxis = vport->UCSXDir();
        d.UCSYAxis = vport->UCSYDir();
    }
    WriteObjectFields(*bits, d);
    TkwDWGHandleArray handles;
    AddObjectHandles(handles, control, nullptr);
    handles.push_back({0, 5});
    handles.push_back({0, 5});
    handles.push_back({0, 5});
    FinishObject(*bits, handles, dwgVPort, handle);
    WriteControl(dwgVPortControl, {handle});
}

// ----- dimension styles

void TkwCADtoDWG::WriteDimStyles() {
    TkwDXFConverter* converter = GetConverter();
    const uint64_t control = ControlHandle(dwgDimStyleControl);
    std::vector<uint64_t> entries;
    // An arrow reference of 0 means the standard closed filled arrow, so a slot without a block
    // and one naming _CLOSEDFILLED are written alike. Others need the record handles from
    // WriteBlockRecords.
    auto arrowHandle = [&](const TkwDXFDimensionStyle& AStyle, uint8_t ASlot) -> uint64_t {
        const TkwDXFEntity* block = AStyle.GetArrowBlock(ASlot);
        if (!block || SameTextAscii(block->Name(), "_CLOSEDFILLED")) return 0;
        return BlockRecordHandle(block);
    };
    auto write = [&](TkwDXFDimensionStyle& AStyle) {
        const uint64_t handle = EntryHandle(&AStyle);
        const TkwDimStyle props = AStyle.DimProps();
        auto bits = NewBits();
        WriteCommonData(dwgDimStyle, *bits, 3, nullptr, nullptr, handle);
        const std::string name = MakeValidTableName(AStyle.Name());
        WriteEntryHead(*bits, name, true, IsXrefName(name));
        TdwgDimStyleData d;
        // The dimension variables come from a field table and not from TdwgDimStyleData, so they
        // are written by this callback. False marks a style, not the file header.
        WriteObjectFields(*bits, d, [&](TdwgFieldOut& AOut) {
            WriteDimFields(AOut, DwgDimStyleFields(), kDimStyleFixed, props, false);
        });
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, control, nullptr);
        handles.push_back({0, 5});
        const TkwDXFEntity* text = AStyle.GetTextStyle();
        // Looked up by name and not by the entity's handle, so that an entry the writer made under
        // that name is preferred, as for other references to styles.
        handles.push_back({text ? TableEntryHandle(csStyles, text->Name()) : 0, 5});
        // The order of the slots is the order of the references in the file: leader, both ends,
        // first end, second end.
        for (uint8_t slot : {TkwDXFDimensionStyle::SlotLeader, TkwDXFDimensionStyle::SlotBlk,
                             TkwDXFDimensionStyle::SlotBlk1, TkwDXFDimensionStyle::SlotBlk2})
            handles.push_back({arrowHandle(AStyle, slot), 5});
        FinishObject(*bits, handles, dwgDimStyle, handle);
        entries.push_back(handle);
    };
    if (!FindTableEntry(*converter, csDimStyles, "STANDARD")) {
        TkwDXFDimensionStyle* standard = CreateExportDimStyle(NewHandle());
        // Named before it is written, because the entry head takes its name from the style.
        standard->SetName("STANDARD");
        write(*standard);
    }
    const TkwDXFGroup* table = converter->GetSection(csDimStyles);
    for (int32_t i = 0; table && i < table->Count(); ++i)
        if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(table->GetEntity(i))) write(*style);
    WriteControl(dwgDimStyleControl, entries);
}

// Writes the dimension variables in the order of AFields, for a style or for the header. Fields
// with a row in the variable table take their value from AProps, the others from AFixed.
void TkwCADtoDWG::WriteDimFields(TdwgFieldOut& AOut, std::span<const TdwgDimField> AFields,
                                 std::span<const double> AFixed, const TkwDimStyle& AProps,
                                 bool AHeader) {
    // Counts the fields without a row met so far. AFixed must list their values in field order:
    // with kDimStyleFixed the first takes 0.38 and the next four 0. Adding or removing such a
    // field shifts all that follow unless the list changes with it; past its end the value is 0.
    size_t fixed = 0;
    const auto load = [&](const TdwgDimField& f, const TkwDimVarRow* row, TdwgHeadValue& v) {
        // Cleared for each field, so a text, colour or handle from the field before cannot remain.
        v = {};
        if (!row) {
            // A field no style keeps takes the next of the fixed values.
            v.Real = fixed < AFixed.size() ? AFixed[fixed] : 0.0;
            ++fixed;
            return;
        }
        switch (row->Kind) {
            case TkwDimVarKind::Int:
                v.Real = AProps.*row->Int;
                break;
            case TkwDimVarKind::Flag:
            case TkwDimVarKind::Switch:
                // Styles never write solid arrow blocks of their own.
                v.Real = AProps.*row->Flag && (AHeader || f.Var != "DIMSAH");
                break;
            case TkwDimVarKind::LineWeight:
                // The style holds a line weight as a real number, while the file wants its code,
                // so it is converted here.
                v.Real = LineWeightToCode(false, AProps.*row->Real);
                break;
            case TkwDimVarKind::Real:
                v.Real = AProps.*row->Real;
                // A text height or a length factor of 0 would make every dimension vanish.
                if (v.Real == 0 && f.Var == "DIMTXT") v.Real = 2.5;
                if (v.Real == 0 && f.Var == "DIMLFAC") v.Real = 1.0;
                break;
            case TkwDimVarKind::Color:
                v.Color = AProps.*row->Color;
                break;
            case TkwDimVarKind::Text:
                // A style leaves its texts empty; only the header carries them.
                if (AHeader) v.Text = AProps.*row->Text;
                break;
            case TkwDimVarKind::Arrow:
            case TkwDimVarKind::TextStyle:
                // These are the header's references. WriteDimStyles adds the text style and arrow
                // blocks of a style to its own handle list.
                v.Handle = HeaderDimHandle(f.Var, AProps);
                break;
        }
    };
    DwgDimFieldsVisit(AOut, AFields, load, kDimFieldNothing);
}

}  // namespace ravlin
