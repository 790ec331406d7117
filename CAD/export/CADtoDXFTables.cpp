// The CLASSES and TABLES sections of the DXF writer, and the registered applications of an
// export.
#include <algorithm>

#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/model/AppIDs.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"

namespace ravlin {

namespace {

// One CLASS record as data. Record is the name used in the file, Class is stored without the AcDb
// prefix that the writer adds, and IsEntity separates drawing entities from objects. The number of
// instances is not kept here, as it depends on the drawing.
struct TDxfClassRow {
    std::string_view Record, Class, App;
    int32_t ProxyFlags;
    bool IsEntity;
};

// The classes of every file, then those of drawings with table styles.
constexpr TDxfClassRow kDxfClasses[] = {
    {"IMAGE", "RasterImage", "ISM", 2175, true},
    {"IMAGEDEF", "RasterImageDef", "ISM", 0, false},
    {"WIPEOUT", "Wipeout", "\"WipeOut\"", 2175, true},
    {"WIPEOUTVARIABLES", "WipeoutVariables", "\"WipeOut\"", 0, false},
    {"MPOLYGON", "MPolygon", "\"AcMPolygonObj15\"", 3071, true},
};
// WriteClassesSection picks these rows by index, the first with the number of styles and the
// second with 1, so their order matters.
constexpr TDxfClassRow kDxfTableClasses[] = {
    {"TABLESTYLE", "TableStyle", "ObjectDBX Classes", 2047, false},
    {"ACAD_TABLE", "Table", "ObjectDBX Classes", 1025, true},
};
// The classes of objects a drawing may have, each with its count.
constexpr TDxfClassRow kDxfPlotSettingsClass = {"PLOTSETTINGS", "PlotSettings", "ObjectDBX Classes",
                                                0, false};
constexpr TDxfClassRow kDxfRasterVariablesClass = {"RASTERVARIABLES", "RasterVariables", "ISM", 0,
                                                   false};
constexpr TDxfClassRow kDxfDictionaryVarClass = {"DICTIONARYVAR", "DictionaryVar",
                                                 "ObjectDBX Classes", 0, false};
constexpr TDxfClassRow kDxfSpatialFilterClass = {"SPATIAL_FILTER", "SpatialFilter",
                                                 "ObjectDBX Classes", 0, false};

// The three bits, 112 together, mark an entry that depends on an external reference, one whose
// reference was resolved, and one that was referenced when last edited.
constexpr int32_t kXrefFlags = 16 | 32 | 64;

// An entry's flags with the external-reference bits as its name says.
int32_t XrefFlags(int32_t AFlags, std::string_view AName) {
    // The bar separates the drawing's name from the entry's in external names, and it alone
    // decides: flags 1 with the name A|B become 113, while flags 113 with the name B become 1.
    // Other bits pass unchanged.
    return AName.find('|') != std::string_view::npos ? (AFlags | kXrefFlags)
                                                     : (AFlags & ~kXrefFlags);
}

// The space block a layout has now; none for no layout.
TkwDXFEntity* SpaceBlockOf(const TkwDXFEntity* ALayout) {
    // A null layout and an object that is no layout both give null, and the block record writer
    // accepts that.
    const auto* link = dynamic_cast<const IkwLayoutLink*>(ALayout);
    return link ? link->AssignedPaperSpaceBlock() : nullptr;
}

// A null list counts as empty, so the loops over absent sections simply do not run.
int32_t CountOf(const TkwDXFEntity* AList) {
    return AList ? AList->Count() : 0;
}

}  // namespace

// ----- registered applications

void TkwCADtoDXF::TAppIDs::Load(TkwCADtoDXF& AWriter) {
    // The list is rebuilt for each export. The drawing's applications come first with their own
    // handles and flags, then the ones the writer needs are added under new handles. Find keeps a
    // name from entering twice; of duplicates in the drawing the first one stays.
    Items.clear();
    const TkwDXFGroup* apps = AWriter.GetConverter()->GetSection(csAppID);
    for (int32_t i = 0; i < CountOf(apps); ++i) {
        TkwDXFEntity* app = apps->GetEntity(i);
        if (app && !Find(app->Name())) Items.push_back({app->Name(), app->Handle(), app->Flags()});
    }
    const auto add = [&](std::string_view AName) {
        // An empty name is skipped, so a writer without an application name for extended data adds
        // nothing.
        if (!AName.empty() && !Find(AName))
            Items.push_back({std::string(AName), AWriter.NewHandle()});
    };
    add("ACAD");
    // Files before R2007 get this extra application.
    if (AWriter.Version() < acR2007) add("AcDbAttr");
    add(AWriter.XDataAppName());
    add("PE_URL");
    // ACAD is always the first entry.
    const auto acad = std::find_if(Items.begin(), Items.end(),
                                   [](const TApp& a) { return IsEqualText(a.Name, "ACAD"); });
    // The search cannot fail, because ACAD was added above if the drawing lacked it. The swap puts
    // the former first entry in its place, so X, Y, ACAD becomes ACAD, Y, X and the order of the
    // rest is not kept.
    std::iter_swap(Items.begin(), acad);
}

// The result points into Items, so it becomes invalid once an application is added or the list is
// loaded again.
const TkwCADtoDXF::TAppIDs::TApp* TkwCADtoDXF::TAppIDs::Find(std::string_view AName) const {
    for (const TApp& app : Items)
        if (IsEqualText(app.Name, AName)) return &app;
    return nullptr;
}

// The first entry with the handle is returned, under the same limit on the pointer's life as for
// Find.
const TkwCADtoDXF::TAppIDs::TApp* TkwCADtoDXF::TAppIDs::FindByHandle(uint64_t AHandle) const {
    for (const TApp& app : Items)
        if (app.Handle == AHandle) return &app;
    return nullptr;
}

// Sorts a copy, since Items itself must keep ACAD in front.
std::vector<TkwCADtoDXF::TAppIDs::TApp> TkwCADtoDXF::TAppIDs::ByHandle() const {
    std::vector<TApp> sorted = Items;
    std::sort(sorted.begin(), sorted.end(),
              [](const TApp& a, const TApp& b) { return a.Handle < b.Handle; });
    return sorted;
}

// ----- record starts

void TkwCADtoDXF::WriteTableStart(const TkwDXFEntity* ATable, std::string_view AName) {
    // Each start needs a WriteTableEnd after its records. The table may be null, as for VIEW and
    // UCS, which the writer always leaves empty.
    WriteStr(0, "TABLE");
    WriteStr(2, AName);
    WriteHandle(ATable, 0);
    WriteSubclass("SymbolTable");
}

void TkwCADtoDXF::WriteTableEnd() {
    WriteStr(0, "ENDTAB");
}

// The common head of a named table record. The name goes out as given, so names taken from the
// drawing are passed through MakeValidTableName by the callers. A handle of 0 asks for a new one,
// and negative flags leave group 70 out.
void TkwCADtoDXF::WriteTableRecordHeader(uint64_t AHandle, std::string_view AType, int32_t AFlags,
                                         std::string_view AName, std::string_view ASubclass) {
    WriteStr(0, AType);
    // The group code comes from a member because dimension styles put their handle under 105
    // instead of 5. Versions before R14 get no handle here.
    if (Version() >= acR14) WriteHandleValue(FHandleCode, AHandle != 0 ? AHandle : NewHandle());
    WriteSubclass("SymbolTableRecord");
    // The marker is put together on the stack: Layer becomes LayerTableRecord, 5 and 11
    // characters. The name is cut at 52, so the result is at most 63 characters and fits the
    // buffer.
    char subclass[64];
    const size_t n = std::min(ASubclass.size(), sizeof subclass - 12);
    ASubclass.copy(subclass, n);
    std::string_view("TableRecord").copy(subclass + n, 11);
    WriteSubclass(std::string_view(subclass, n + 11));
    WriteStr(2, AName);
    if (AFlags >= 0) WriteInt(70, AFlags);
}

// For a block the answer is the handle of its record, since references in DXF go to the record;
// other objects answer with their own. Unlike BlockRecordHandle it makes no handle, and a 0 is
// reported as an export error. Only a null object gives 0 quietly.
uint64_t TkwCADtoDXF::GetBlockRecordHandle(const TkwDXFEntity* AObject) const {
    if (!AObject) return 0;
    uint64_t handle = AObject->Handle();
    if (dynamic_cast<const TkwDXFBlock*>(AObject))
        if (const TkwDXFEntity* record = BlockRecordOf(AObject)) handle = record->Handle();
    RaiseExportErrorFmt(handle == 0, "No handle: %s", AObject->EntName());
    return handle;
}

// ----- CLASSES

void TkwCADtoDXF::WriteClassesSection() {
    const auto write = [&](const TDxfClassRow& ARow, int32_t ACount) {
        WriteStr(0, "CLASS");
        WriteStr(1, ARow.Record);
        WriteStr(2, std::string("AcDb").append(ARow.Class));
        WriteStr(3, ARow.App);
        WriteInt(90, ARow.ProxyFlags);
        // The instance count is a group of the format from R2004 on.
        if (Version() >= acR2004) WriteInt(91, ACount);
        WriteInt(280, 0);
        WriteInt(281, ARow.IsEntity ? 1 : 0);
    };
    WriteSectionStart("CLASSES");
    for (const TDxfClassRow& row : kDxfClasses) write(row, 1);
    const int32_t tableStyles = CountOf(GetConverter()->GetSection(csTableStyles));
    // The two table classes depend on the drawing having table styles, the same test that decides
    // the ACAD_TABLESTYLE dictionary.
    if (tableStyles > 0) {
        write(kDxfTableClasses[0], tableStyles);
        write(kDxfTableClasses[1], 1);
    }
    // Each as its object in OBJECTS is written.
    const TkwDXFGroup* objects = GetConverter()->GetSection(csObjects);
    const TkwDXFEntity* plotSettings = objects ? objects->FindEntByName("PLOTSETTINGS") : nullptr;
    // The conditions from here on repeat those of WriteObjectsSection, and a change to one needs
    // the same change to the other, so that no object is written without its class.
    if (CountOf(plotSettings) > 0) write(kDxfPlotSettingsClass, plotSettings->Count());
    if (objects && objects->FindEntByName("RASTERVARIABLES")) write(kDxfRasterVariablesClass, 1);
    const TkwDXFEntity* variables =
        objects ? objects->FindEntByName("AcDbVariableDictionary") : nullptr;
    // The image flag is enough without any variable in the drawing, because the writer then makes
    // OLEFRAME itself. The flag must therefore be set before this section is written.
    if (FContentOleByImage || (variables && variables->FindEntByName("OLEFRAME")))
        write(kDxfDictionaryVarClass, 1);
    // Each clipped reference has a filter of its own, so the count is that of the references.
    if (const int32_t clipped = CountClipInserts(); clipped > 0)
        write(kDxfSpatialFilterClass, clipped);
    WriteSectionEnd();
}

// ----- TABLES

void TkwCADtoDXF::WriteTablesSection() {
    TkwDXFConverter* conv = GetConverter();
    WriteSectionStart("TABLES");
    // The applications go first: this call fills FAppIDs, and later tables write extended data,
    // whose applications DXF wants registered in this table.
    WriteAppIDTable();
    // Block records and dimension styles are written from R14 on; older files go without both
    // tables.
    if (Version() >= acR14) {
        WriteTableStart(conv->GetSection(csBlockRecords), "BLOCK_RECORD");
        WriteBlockRecords();
        WriteTableEnd();
    }
    WriteStyleTable();
    WriteLineTypeTable();
    WriteLayerTable();
    WriteVPortTable();
    for (std::string_view empty : {"VIEW", "UCS"}) {
        WriteTableStart(nullptr, empty);
        WriteTableEnd();
    }
    if (Version() >= acR14) WriteDimStyleTable();
    WriteSectionEnd();
}

void TkwCADtoDXF::WriteAppIDTable() {
    // Loading also draws the handles of added applications, so it has to come before the records.
    FAppIDs.Load(*this);
    WriteTableStart(GetConverter()->GetSection(csAppID), "APPID");
    for (const TAppIDs::TApp& app : FAppIDs.Items)
        WriteTableRecordHeader(app.Handle, "APPID", app.Flags, MakeValidTableName(app.Name),
                               "RegApp");
    WriteTableEnd();
}

void TkwCADtoDXF::WriteBlockRecords() {
    TkwDXFConverter* conv = GetConverter();
    TkwDXFEntity* model = conv->ModelLayout();
    // Both space records are written in every file that has this table, even when the layout or
    // its block is null; the handle is then found or made by name.
    WriteBlockRecord(SpaceBlockOf(model), GetModelSpaceName());
    WriteBlockRecord(SpaceBlockOf(GetPaperLayout()), GetPaperSpaceName());
    ForEachBlock([this](TkwDXFEntity* ABlock, const std::string& AName, int32_t) {
        WriteBlockRecord(ABlock, AName);
    });
}

// The handle is sought in three places: the block's own record, then a record of the same name in
// the drawing, then the made ones. A record whose handle is 0 counts as not found. Made handles
// are kept under the upper-case name, so *Paper_Space2 and *PAPER_SPACE2 share one, and a LAYOUT
// written later refers to the same number as this table.
uint64_t TkwCADtoDXF::BlockRecordHandle(const TkwDXFEntity* ABlock, const std::string& AName) {
    if (const TkwDXFBlockRecord* record = ABlock ? BlockRecordOf(ABlock) : nullptr)
        if (record->Handle() != 0) return record->Handle();
    const TkwDXFGroup* records = GetConverter()->GetSection(csBlockRecords);
    if (const TkwDXFEntity* record = records ? records->FindEntByName(AName) : nullptr)
        if (record->Handle() != 0) return record->Handle();
    // A record the drawing lacks exists only in the file, under one handle for the export.
    auto [it, made] = FMadeBlockRecords.try_emplace(UpperCaseAscii(AName), 0);
    if (made) it->second = NewHandle();
    return it->second;
}

void TkwCADtoDXF::WriteBlockRecord(TkwDXFEntity* ABlock, const std::string& AName) {
    WriteStr(0, "BLOCK_RECORD");
    // The handle is written directly under 5 without a version test, as the table itself exists
    // only from R14 on.
    WriteHandleValue(5, BlockRecordHandle(ABlock, AName));
    WriteSubclass("SymbolTableRecord");
    WriteSubclass("BlockTableRecord");
    WriteBlockName(AName);
    // Extended data belongs to the drawing's own record; a record made for the file has none.
    if (TkwDXFBlockRecord* record = ABlock ? BlockRecordOf(ABlock) : nullptr) WriteXData(record);
}

void TkwCADtoDXF::WriteStyleTable() {
    TkwDXFConverter* conv = GetConverter();
    const TkwDXFGroup* styles = conv->GetSection(csStyles);
    WriteTableStart(styles, "STYLE");
    // Every file defines STANDARD. The handle 0 passed here makes the header draw a new one.
    if (!styles || !styles->FindEntByName("STANDARD")) {
        WriteTableRecordHeader(0, "STYLE", 0, "STANDARD", "TextStyle");
        // Height 0 means the height is not fixed and each text brings its own; the width factor 1
        // leaves letters unscaled.
        WriteFloat(40, 0);
        WriteFloat(41, 1);
        WriteFloat(50, 0);
        WriteInt(71, 0);
        WriteFloat(42, 10);
        WriteStr(3, DefaultSHXFontName);
        WriteStr(4, "");
    }
    for (int32_t i = 0; i < CountOf(styles); ++i) {
        auto* style = dynamic_cast<TkwDXFStyle*>(styles->GetEntity(i));
        if (!style) continue;
        // A shape file's entry has no name.
        const std::string name = (style->Flags() & 1) != 0 ? std::string() : style->Name();
        // The flags are judged by the name actually written, so a shape file's empty name always
        // clears the external-reference bits.
        WriteTableRecordHeader(style->Handle(), "STYLE", XrefFlags(style->Flags(), name),
                               MakeValidTableName(name), "TextStyle");
        WriteFloat(40, style->FixedHeight());
        WriteFloat(41, style->WidthFactor());
        WriteFloat(50, style->ObliqueAngle());
        WriteInt(71, style->TextGenFlags());
        WriteFloat(42, style->LastHeightUsed());
        WriteStr(3, style->PrimaryFont());
        WriteStr(4, style->BigFont());
        if (Version() >= acR14) WriteXData(style);
    }
    WriteTableEnd();
}

void TkwCADtoDXF::WriteLineTypeTable() {
    const TkwDXFGroup* types = GetConverter()->GetSection(csLTypes);
    WriteTableStart(types, "LTYPE");
    // CONTINUOUS is inserted at the front and the rest at the end in drawing order: DASHED,
    // CONTINUOUS, DOT becomes CONTINUOUS, DASHED, DOT. The test below then needs to look only at
    // the first entry.
    std::vector<const TkwDXFEntity*> order;
    for (int32_t i = 0; i < CountOf(types); ++i)
        if (const TkwDXFEntity* type = types->GetEntity(i))
            order.insert(IsEqualText(type->Name(), "CONTINUOUS") ? order.begin() : order.end(),
                         type);
    // Layers without a line type name CONTINUOUS: the file defines it, first.
    if (order.empty() || !IsEqualText(order.front()->Name(), "CONTINUOUS"))
        WriteLineType(nullptr, "CONTINUOUS");
    for (const TkwDXFEntity* type : order) WriteLineType(type, type->Name());
    // ByBlock and ByLayer are added at the end only if the drawing does not define them, so no
    // name appears twice.
    for (std::string_view standard : {"ByBlock", "ByLayer"})
        if (std::none_of(order.begin(), order.end(),
                         [&](const TkwDXFEntity* t) { return IsEqualText(t->Name(), standard); }))
            WriteLineType(nullptr, standard);
    WriteTableEnd();
}

// A null type writes a plain definition: new handle, flags 0 and no elements. The standard line
// types are made this way.
void TkwCADtoDXF::WriteLineType(const TkwDXFEntity* AType, std::string_view AName) {
    const int32_t flags = AType ? AType->Flags() : 0;
    WriteTableRecordHeader(AType ? AType->Handle() : 0, "LTYPE", XrefFlags(flags, AName),
                           MakeValidTableName(AName), "Linetype");
    double length = 0;
    std::string pattern;
    GetLineTypePatternText(AType, length, pattern);
    const TkwLines* lines = AType ? AType->Lines() : nullptr;
    const int32_t count = lines ? lines->ElementsCount() : 0;
    WriteStr(3, pattern);
    // The value is the character code of A, the only alignment DXF knows for line types.
    WriteInt(72, 65);
    // The count must match the number of 49 groups below, one for each element.
    WriteInt(73, count);
    WriteFloat(40, length);
    for (int32_t i = 0; i < count; ++i) {
        const TkwLTypeElement& e = *lines->GetElement(i);
        WriteFloat(49, e.Dash);
        // Before R13 a line type consists of dash lengths only, so nothing more follows for the
        // element.
        if (Version() < acR13) continue;
        WriteInt(74, e.ComplexType);
        // A simple dash ends with 74 set to 0; the groups below belong to elements with a shape or
        // text.
        if (e.ComplexType == 0) continue;
        WriteInt(75, e.ShapeNumber);
        // An element without a style writes a null handle, so the group is present for every
        // complex element.
        WriteHandleValue(340, e.Style ? GetBlockRecordHandle(e.Style) : 0);
        WriteFloat(46, e.Scale);
        WriteFloat(50, e.Rotation);
        WriteFloat(44, e.XOffset);
        WriteFloat(45, e.YOffset);
        // Bit 2 marks embedded text: types 2 and 3 write the string, type 4, a shape, does not.
        if ((e.ComplexType & 2) != 0) WriteStr(9, e.Text);
    }
}

void TkwCADtoDXF::WriteLayerTable() {
    const TkwDXFGroup* layers = GetConverter()->GetSection(csLayers);
    WriteTableStart(layers, "LAYER");
    // Layer 0 must exist in every DXF file, so it is made with colour 7 when the drawing lacks it.
    if (!layers || !layers->FindEntByName("0")) {
        WriteTableRecordHeader(0, "LAYER", 0, "0", "Layer");
        WriteInt(62, 7);
        WriteStr(6, "CONTINUOUS");
        if (Version() >= acR2000) {
            // Line weight -3 stands for the default weight.
            WriteInt(370, -3);
            WriteStr(390, "0");
        }
    }
    for (int32_t i = 0; i < CountOf(layers); ++i) {
        auto* layer = dynamic_cast<TkwDXFLayer*>(layers->GetEntity(i));
        if (!layer) continue;
        const std::string name = MakeValidTableName(layer->Name());
        // Redline layers stay out of the file, and WriteSpatialFilters likewise skips references
        // that lie on them. The test uses the name in its written form.
        if (IsRedlineName(name)) continue;
        WriteTableRecordHeader(layer->Handle(), "LAYER", XrefFlags(layer->Flags(), name), name,
                               "Layer");
        // The sign of the colour tells whether a layer is on: colour 1 is written as 1 when
        // visible and as -1 when hidden.
        const int32_t sign = layer->Visible() ? 1 : -1;
        // A layer cannot take its colour from itself, so ByLayer becomes colour 7, or -7 for a
        // hidden layer.
        if (layer->Color() == ColorValueByLayer)
            WriteInt(62, 7 * sign);
        else
            WriteColor(layer->ColorCAD(), sign);
        // Without a line type, files up to R12 name CONTINUOUS, which the LTYPE table always
        // defines; later versions leave the group out.
        if (const TkwDXFEntity* type = layer->LineType())
            WriteStr(6, MakeValidTableName(type->Name()));
        else if (Version() <= acR12)
            WriteStr(6, "CONTINUOUS");
        if (Version() >= acR2000) {
            WriteInt(290, layer->IsPlotting() ? 1 : 0);
            WriteLineWeight(layer->LineWeight());
            WriteStr(390, "0");
        }
        if (Version() >= acR14) WriteXData(layer);
    }
    WriteTableEnd();
}

void TkwCADtoDXF::WriteVPortTable() {
    WriteTableStart(GetConverter()->GetSection(csVPorts), "VPORT");
    // The handle is drawn first because the temporary viewport and the record written from it
    // share it.
    const uint64_t handle = NewHandle();
    // The result may be null, so each value read from it below has a fallback, which together give
    // a plan view of height 1 around the origin.
    const auto* vport = dynamic_cast<const TkwDXFVport*>(CreateActiveVport(handle));
    WriteTableRecordHeader(handle, "VPORT", 0, "*ACTIVE", "Viewport");
    WritePoint2D(10, {0, 0, 0});
    WritePoint2D(11, {1, 1, 0});
    const TFPoint centre = vport ? vport->ViewCenterPoint() : TFPoint{};
    // The view centre has a Z value in the file only from R13 on.
    if (Version() >= acR13)
        WritePoint(12, centre);
    else
        WritePoint2D(12, centre);
    WritePoint2D(13, {0, 0, 0});
    WritePoint2D(14, {1, 1, 0});
    WritePoint2D(15, {1, 1, 0});
    WritePoint(16, vport ? vport->ViewDirection() : TFPoint{0, 0, 1});
    WritePoint(17, vport ? vport->ViewTarget() : TFPoint{});
    WriteFloat(40, vport ? vport->ViewHeight() : 1);
    WriteFloat(41, vport ? vport->ViewAspectRatio() : 1);
    WriteFloat(42, 50);
    WriteFloat(43, 0);
    WriteFloat(44, 0);
    WriteFloat(50, 0);
    WriteFloat(51, vport ? vport->ViewTwistAngle() : 0);
    for (auto [code, value] :
         {std::pair{71, 0}, {72, 100}, {73, 1}, {74, 1}, {75, 0}, {76, 0}, {77, 0}, {78, 0}})
        WriteInt(code, value);
    // The viewport exists only for this table and is given up after its last value has been read;
    // nothing may use it beyond this point.
    if (vport) DropTemporary(const_cast<TkwDXFVport*>(vport));
    WriteTableEnd();
}

void TkwCADtoDXF::WriteDimStyleTable() {
    const TkwDXFGroup* styles = GetConverter()->GetSection(csDimStyles);
    WriteTableStart(styles, "DIMSTYLE");
    // From R2000 on this table has a head of its own with a count and a second marker, which come
    // before the first record.
    if (Version() >= acR2000) {
        WriteInt(70, CountOf(styles));
        WriteSubclass("DimStyleTable");
        WriteInt(71, 0);
    }
    // DIMSTYLE records carry their handle under 105. The code is a member shared with the other
    // tables, so it must be set back before this method returns, or later records would use 105 as
    // well.
    FHandleCode = 105;
    if (!styles || !styles->FindEntByName("STANDARD")) {
        WriteTableRecordHeader(0, "DIMSTYLE", 0, "STANDARD", "DimStyle");
        WriteStr(340, "0");
    }
    for (int32_t i = 0; i < CountOf(styles); ++i)
        if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(styles->GetEntity(i)))
            WriteDimStyle(*style);
    FHandleCode = 5;
    WriteTableEnd();
}

// The variables by the group codes of the dimension-variable table.
void TkwCADtoDXF::WriteDimStyle(TkwDXFDimensionStyle& AStyle) {
    // The flags are written as 0 for each style, whatever the drawing holds.
    WriteTableRecordHeader(AStyle.Handle(), "DIMSTYLE", 0, MakeValidTableName(AStyle.Name()),
                           "DimStyle");
    // The rows come ordered by group code, and the kind of a row picks both the reading method and
    // the form of the value. A new variable of a known kind therefore needs no code here.
    for (const TkwDimVarRow* row : DimVarRowsByCode()) {
        const int16_t code = row->Code;
        switch (row->Kind) {
            case TkwDimVarKind::Real:
                WriteFloat(code, AStyle.DimReal(*row));
                break;
            case TkwDimVarKind::Int:
                WriteInt(code, AStyle.DimInt(*row));
                break;
            case TkwDimVarKind::Flag:
            case TkwDimVarKind::Switch:
                WriteInt(code, AStyle.DimFlag(*row) ? 1 : 0);
                break;
            case TkwDimVarKind::Color:
                WriteInt(code, ColorCADToIndexDefault(AStyle.DimColor(*row)));
                break;
            case TkwDimVarKind::LineWeight:
                WriteInt(code, LineWeightToCode(false, AStyle.DimReal(*row)));
                break;
            case TkwDimVarKind::TextStyle:
                // The group is left out when the style has no text style or that one has no
                // handle.
                if (const TkwDXFEntity* text = AStyle.GetTextStyle())
                    if (text->Handle() != 0) WriteHandleValue(code, text->Handle());
                break;
            case TkwDimVarKind::Arrow: {
                // Slots in the order of the variables: DIMBLK, DIMBLK1, DIMBLK2, DIMLDRBLK.
                const TkwDXFEntity* block = AStyle.GetArrowBlock(uint8_t(row->Var - vnDIMBLK + 1));
                // The default arrow is left out, so a reader falls back on its own. The second
                // test turns away blocks with neither a handle nor a record, for which
                // GetBlockRecordHandle would report an error and stop the reference from being
                // written.
                if (block && !IsEqualText(block->Name(), GetArrowBlockName(0)) &&
                    (block->Handle() != 0 || BlockRecordOf(block)))
                    WriteHandleValue(code, GetBlockRecordHandle(block));
                break;
            }
            // Text variables write nothing to the record.
            case TkwDimVarKind::Text:
                break;
        }
    }
    WriteXData(&AStyle);
}

}  // namespace ravlin
