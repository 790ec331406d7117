// The DWG writer's named-objects tree: the named dictionaries, layouts with their plot
// settings, multiline styles, the annotation scale list, dictionary variables, wipeout and
// raster variables and the drawing-properties record of R2000 files.
#include <algorithm>
#include <cmath>

#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgMLines.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgPlotSettingsFields.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/MLines.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

// The named dictionaries under the root, in the root's order.
constexpr const char* kNamedDictionaries[] = {
    "ACAD_GROUP",     "ACAD_MATERIAL",          "ACAD_MLINESTYLE",   "ACAD_LAYOUT",
    "ACAD_SCALELIST", "AcDbVariableDictionary", "ACAD_MLEADERSTYLE", "ACAD_WIPEOUT_VARS",
    "DWGPROPS",       "ACAD_IMAGE_DICT",        "ACAD_IMAGE_VARS"};

// Key names the entry in the scale dictionary and Name is the scale's own text. Paper to Drawing
// is the ratio: 1/8" = 1'-0" is 0.125 to 12, or 1:96.
struct TScaleRow {
    const char* Key;
    const char* Name;
    double Paper, Drawing;
};

// The annotation scales every file lists, whatever the drawing's units.
constexpr TScaleRow kScales[] = {
    {"A0", "1:1", 1, 1},
    {"A1", "1:2", 1, 2},
    {"A2", "1:4", 1, 4},
    {"A3", "1:5", 1, 5},
    {"A4", "1:8", 1, 8},
    {"A5", "1:10", 1, 10},
    {"A6", "1:16", 1, 16},
    {"A7", "1:20", 1, 20},
    {"A8", "1:30", 1, 30},
    {"A9", "1:40", 1, 40},
    {"B0", "1:50", 1, 50},
    {"B1", "1:100", 1, 100},
    {"B2", "2:1", 2, 1},
    {"B3", "4:1", 4, 1},
    {"B4", "8:1", 8, 1},
    {"B5", "10:1", 10, 1},
    {"B6", "100:1", 100, 1},
    {"B7", "1/128\" = 1'-0\"", 0.0078125, 12},
    {"B8", "1/64\" = 1'-0\"", 0.015625, 12},
    {"B9", "1/32\" = 1'-0\"", 0.03125, 12},
    {"C0", "1/16\" = 1'-0\"", 0.0625, 12},
    {"C1", "3/32\" = 1'-0\"", 0.09375, 12},
    {"C2", "1/8\" = 1'-0\"", 0.125, 12},
    {"C3", "3/16\" = 1'-0\"", 0.1875, 12},
    {"C4", "1/4\" = 1'-0\"", 0.25, 12},
    {"C5", "3/8\" = 1'-0\"", 0.375, 12},
    {"C6", "1/2\" = 1'-0\"", 0.5, 12},
    {"C7", "3/4\" = 1'-0\"", 0.75, 12},
    {"C8", "1\" = 1'-0\"", 1, 12},
    {"C9", "1-1/2\" = 1'-0\"", 1.5, 12},
    {"D0", "3\" = 1'-0\"", 3, 12},
    {"D1", "6\" = 1'-0\"", 6, 12},
    {"D2", "1'-0\" = 1'-0\"", 12, 12},
};

// The values are text, even the numbers. WriteDictionaryVars pairs them with handles by position,
// so the order here decides which object gets which variable.
constexpr std::pair<const char*, const char*> kDictionaryVars[] = {
    {"CANNOSCALE", "1:1"}, {"DIMASSOC", "2"}, {"HIDETEXT", "1"}};

// Plot layout flags of a sheet and of the model, before the standard-scale bit.
constexpr int32_t kPaperPlotFlags = 688, kModelPlotFlags = 11952, kStandardScaleFlag = 16;

}  // namespace

// Keeps both tables as "key=value" lines. WriteScales and WriteDictionaryVars compare the line
// counts with the number of objects created and raise an error when they differ. Clearing first
// keeps a second reset from doubling the lines.
void TkwCADtoDWG::FillScaleLists() {
    FScalesDictionary.Clear();
    for (const TScaleRow& row : kScales)
        FScalesDictionary.Add(std::string(row.Key) + "=" + row.Name);
    FVariableDictionary.Clear();
    for (const auto& [name, value] : kDictionaryVars)
        FVariableDictionary.Add(std::string(name) + "=" + value);
}

void TkwCADtoDWG::ResetDrawingProperties() {
    TkwCADDirectExport::ResetDrawingProperties();
    FillScaleLists();
}

// Handle 0 means no object, so it never counts as written.
bool TkwCADtoDWG::IsWritten(uint64_t AHandle) {
    return AHandle != 0 && FWrittenHandles.count(AHandle) != 0;
}

// Copies the handles out, because the next lookup by another key reorders the registry and makes
// its indexes useless. A code with no elements leaves first at -1 and gives an empty list.
std::vector<uint64_t> TkwCADtoDWG::CreatedHandles(uint16_t ACode) {
    int32_t first = -1;
    const int32_t count = FCreatedElements.CountOf(ACode, first);
    std::vector<uint64_t> made;
    for (int32_t i = first; i >= 0 && i < first + count; ++i)
        made.push_back(FCreatedElements.GetElement(i).Handle);
    // Made in their list's order, so their handles ascend with it.
    std::sort(made.begin(), made.end());
    return made;
}

// Narrows by type code first, so a layout or other object of the same name cannot be taken for the
// dictionary. The name must match exactly, case included, unlike in IndexOf. Answers 0 when there
// is none.
uint64_t TkwCADtoDWG::DictionaryHandle(std::string_view AName) {
    int32_t first = -1;
    const int32_t count = FCreatedElements.CountOf(dwgDictionary, first);
    for (int32_t i = first; i >= 0 && i < first + count; ++i)
        if (FCreatedElements.GetElement(i).Name == AName)
            return FCreatedElements.GetElement(i).Handle;
    return 0;
}

// Writes one dictionary object under a handle given out beforehand. Names and entry handles go to
// separate parts of the object and are matched by position, so both loops must run over AEntries
// in the same order. The owner is also the reactor; an AOwner of 0, as for the root, leaves the
// reactors empty.
void TkwCADtoDWG::WriteDictionary(const std::vector<std::pair<uint64_t, std::string>>& AEntries,
                                  bool AHardOwner, uint64_t AOwner, uint64_t AHandle) {
    std::vector<uint64_t> reactors;
    if (AOwner != 0) reactors.push_back(AOwner);
    auto bits = NewBits();
    WriteCommonData(dwgDictionary, *bits, 3, nullptr, &reactors, AHandle);
    TdwgDictionaryData d;
    d.HardOwner = AHardOwner ? 1 : 0;
    // A single space stands for an empty name.
    for (const auto& [handle, name] : AEntries) d.Names.push_back(name == " " ? "" : name);
    WriteObjectFields(*bits, d);
    TkwDWGHandleArray handles;
    AddObjectHandles(handles, AOwner, &reactors);
    // The entries come after the owner and reactors, where a reader expects them.
    for (const auto& [handle, name] : AEntries) handles.push_back({handle, 2});
    FinishObject(*bits, handles, dwgDictionary, AHandle);
}

// For dictionaries directly under the root, which is looked up as the owner.
void TkwCADtoDWG::WriteNamedDictionary(
    const std::vector<std::pair<uint64_t, std::string>>& AEntries, uint64_t AHandle) {
    WriteDictionary(AEntries, false, DictionaryHandle("DICTIONARY (NAMED OBJECTS)"), AHandle);
}

// Writes the root first and then what hangs from it, using handles that must already be in
// FCreatedElements. It has to run after the images, viewports and inserts are written, because the
// image dictionary, the layouts and the spatial filters ask IsWritten and leave out what is not in
// the file yet.
void TkwCADtoDWG::WriteDictionaries() {
    const uint64_t root = DictionaryHandle("DICTIONARY (NAMED OBJECTS)");
    std::vector<std::pair<uint64_t, std::string>> entries;
    // A dictionary that was not created has handle 0 and gets no entry in the root.
    for (const char* name : kNamedDictionaries)
        if (const uint64_t handle = DictionaryHandle(name)) entries.emplace_back(handle, name);
    WriteDictionary(entries, false, 0, root);
    TkwDXFConverter* converter = GetConverter();
    // These three are written without entries.
    for (const char* name : {"ACAD_GROUP", "ACAD_MATERIAL", "ACAD_MLEADERSTYLE"})
        WriteDictionary({}, false, root, DictionaryHandle(name));
    WriteMLineStyles(DictionaryHandle("ACAD_MLINESTYLE"));

    // Layouts: the model, then every sheet, or "Layout1" for a drawing with only the model.
    const uint64_t layouts = DictionaryHandle("ACAD_LAYOUT");
    std::vector<std::pair<uint64_t, std::string>> layoutEntries;
    // Layout 0 is the model, which is why the sheet loops below start at 1.
    TkwDXFEntity* model = converter->GetLayout(0);
    layoutEntries.emplace_back(EntryHandle(model), "Model");
    TkwDWGCreatedElement made;
    // Without a sheet in the drawing, "Layout1" must have been registered earlier under its own
    // handle; here it is only found and written.
    const bool madeLayout = !GetPaperLayout();
    if (madeLayout) {
        // The lookup by name ignores case and covers objects of all kinds, so the type code is
        // checked too. made is a copy and stays good while later lookups reorder the registry.
        const bool found =
            FCreatedElements.IndexOf("Layout1", &made) >= 0 && made.DWGObjCode == dwgLayoutElement;
        RaiseExportError(!found, "*Paper_Space layout is nil");
        layoutEntries.emplace_back(made.Handle, "Layout1");
    } else {
        // Empty places are skipped here and in the writing loop below by the same test, so the
        // dictionary names exactly the sheets that are written. The index i still counts the empty
        // places, which leaves gaps in the tab order.
        for (int32_t i = 1; i < converter->LayoutsCount(); ++i)
            if (TkwDXFEntity* layout = converter->GetLayout(i))
                layoutEntries.emplace_back(EntryHandle(layout), layout->Name());
    }
    // The dictionary goes out before its layouts, which is possible because their handles are
    // already settled.
    WriteDictionary(layoutEntries, false, root, layouts);
    WriteLayout(model, 0, "Model", layouts, EntryHandle(model));
    if (madeLayout) {
        WriteLayout(nullptr, 1, "Layout1", layouts, made.Handle);
    } else {
        for (int32_t i = 1; i < converter->LayoutsCount(); ++i)
            if (TkwDXFEntity* layout = converter->GetLayout(i))
                WriteLayout(layout, i, layout->Name(), layouts, EntryHandle(layout));
    }

    WriteScales(DictionaryHandle("ACAD_SCALELIST"));
    WriteDictionaryVars(DictionaryHandle("AcDbVariableDictionary"));

    if (const uint64_t wipeout = DictionaryHandle("ACAD_WIPEOUT_VARS")) {
        auto bits = NewBits();
        const uint16_t code = ClassNumber("WIPEOUTVARIABLES");
        WriteCommonData(code, *bits, 3, nullptr, nullptr, wipeout);
        // Turns hiding into showing by flipping the lowest bit: 1 becomes 0 and 0 becomes 1.
        TdwgWipeoutVarsData d{(static_cast<int32_t>(HideWipeouts(*converter)) & 0x7F) ^ 1};
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, root, nullptr);
        FinishObject(*bits, handles, code, wipeout);
    }
    // For R2000 the properties go into this record; the later format has its summary information
    // section for them.
    if (const uint64_t props = DictionaryHandle("DWGPROPS"); props && Version() == acR2000)
        WriteDrawingPropertiesRecord(root, props);

    // Image definitions are written with their images: the dictionary lists those written.
    std::vector<std::pair<uint64_t, std::string>> images;
    // Definitions come from two places, the drawing's own section and the list made during export.
    // A drawing without the section gives a null defs, which the loop condition tests on each
    // round.
    const TkwDXFGroup* defs = converter->GetSection(csImageDefs);
    for (int32_t i = 0; defs && i < defs->Count(); ++i)
        if (const TkwDXFEntity* def = defs->GetEntity(i); def && IsWritten(def->Handle()))
            images.emplace_back(def->Handle(), def->EntName());
    for (const TkwDXFImageDefExport* def : ImageDefList())
        if (def && IsWritten(def->Handle())) images.emplace_back(def->Handle(), def->EntName());
    WriteDictionary(images, false, root, DictionaryHandle("ACAD_IMAGE_DICT"));

    if (const uint64_t rasterHandle = DictionaryHandle("ACAD_IMAGE_VARS")) {
        const TkwDXFGroup* objects = converter->GetSection(csObjects);
        // Without the object, or with one of another class, raster is null and the record keeps
        // the defaults of TdwgRasterVarsData.
        const auto* raster = dynamic_cast<const TkwCADRasterVariables*>(
            objects ? objects->FindEntByName("RASTERVARIABLES") : nullptr);
        auto bits = NewBits();
        const uint16_t code = ClassNumber("RASTERVARIABLES");
        WriteCommonData(code, *bits, 3, nullptr, nullptr, rasterHandle);
        TdwgRasterVarsData d;
        if (raster) {
            d.DisplayFrame = raster->DisplayImageFrame() ? 1 : 0;
            d.Quality = raster->ImageDisplayQuality() ? 1 : 0;
            d.Units = raster->UnitsForInsertingImages();
        }
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, root, nullptr);
        FinishObject(*bits, handles, code, rasterHandle);
    }
    WriteSpatialFilters();
}

// Writes three objects for each clipped insert, each owned by the one before: the insert's
// extension dictionary, the ACAD_FILTER dictionary inside it and the filter under the name
// SPATIAL.
void TkwCADtoDWG::WriteSpatialFilters() {
    const uint16_t code = ClassNumber("SPATIAL_FILTER");
    for (TkwDXFInsert* insert : ClippedInserts()) {
        // Inserts on a redline layer get none of the three objects.
        if (IsOnRedlineLayer(insert)) continue;
        TkwDXFEntity* extension = insert->Dictionary();
        TkwDXFEntity* filters = extension ? extension->FindEntByName("ACAD_FILTER") : nullptr;
        TkwCADSpatialFilter* filter = insert->FindInsertClip();
        // All or nothing: if a link of the chain is absent or the insert is not in the file,
        // nothing is written, so no dictionary points at a filter that does not exist.
        if (!filters || !filter || !IsWritten(insert->Handle())) continue;
        const uint64_t extensionHandle = EntryHandle(extension);
        const uint64_t filtersHandle = EntryHandle(filters);
        const uint64_t filterHandle = EntryHandle(filter);
        // Both dictionaries are marked as hard owners, unlike the named ones under the root.
        WriteDictionary({{filtersHandle, "ACAD_FILTER"}}, true, insert->Handle(), extensionHandle);
        WriteDictionary({{filterHandle, "SPATIAL"}}, true, extensionHandle, filtersHandle);
        // The filter's reactor is the dictionary that lists it, and the same list goes to the
        // common data and to the handles so that the two agree.
        const std::vector<uint64_t> reactors{filtersHandle};
        auto bits = NewBits();
        WriteCommonData(code, *bits, 3, nullptr, &reactors, filterHandle);
        const TFPointList& bounds = *filter->Bounds();
        TdwgSpatialFilterData d;
        for (int32_t i = 0; i < bounds.Count(); ++i) d.Bounds.push_back(bounds[i]);
        d.Extrusion = filter->Extrusion();
        d.Origin = filter->Clipbdorg();
        d.Enabled = filter->ClipEnabled() ? 1 : 0;
        d.Front = filter->FrontClip() ? 1 : 0;
        d.FrontDist = filter->FrontDist();
        d.Back = filter->BackClip() ? 1 : 0;
        d.BackDist = filter->BackDist();
        d.Inverse = filter->InvBlkTransform();
        d.Clip = filter->Clip();
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, filtersHandle, &reactors);
        FinishObject(*bits, handles, code, filterHandle);
    }
}

// Writes the dictionary of multiline styles and then the styles. Lines refer to their line types
// by number rather than by handle, so the numbering below must follow the order in which the line
// type control lists them.
void TkwCADtoDWG::WriteMLineStyles(uint64_t ADictionary) {
    TkwDXFConverter* converter = GetConverter();
    const TkwDXFGroup* styles = converter->GetSection(csMLineStyles);
    const TkwDXFGroup* types = converter->GetSection(csLTypes);
    // A line type's place in the control, which CONTINUOUS leads; BYBLOCK and BYLAYER have
    // numbers of their own.
    auto lineTypeIndex = [&](const TkwDXFEntity* AType) -> int32_t {
        // A line without a type counts as BYLAYER.
        if (!AType || SameTextAscii(AType->Name(), "BYLAYER")) return 0x7FFF;
        if (SameTextAscii(AType->Name(), "BYBLOCK")) return 0x7FFE;
        if (SameTextAscii(AType->Name(), "CONTINUOUS")) return 0;
        // With BYBLOCK, BYLAYER, CONTINUOUS, DASHED and HIDDEN in the table, the first three are
        // passed over, DASHED is 1 and HIDDEN is 2. Null entries take no number either.
        int32_t index = 1;
        for (int32_t i = 0; types && i < types->Count(); ++i) {
            const TkwDXFEntity* t = types->GetEntity(i);
            // Compares the objects themselves, not their names, and does so before the entry is
            // counted.
            if (t == AType) return index;
            if (t && !SameTextAscii(t->Name(), "BYBLOCK") && !SameTextAscii(t->Name(), "BYLAYER") &&
                !SameTextAscii(t->Name(), "CONTINUOUS"))
                ++index;
        }
        // A type that is not in the table falls back to BYLAYER.
        return 0x7FFF;
    };
    std::vector<std::pair<uint64_t, std::string>> entries;
    std::vector<TkwMLineStyle*> written;
    // Entries of another class are left out of both lists, so each name in the dictionary has a
    // style written for it.
    for (int32_t i = 0; styles && i < styles->Count(); ++i)
        if (auto* style = dynamic_cast<TkwMLineStyle*>(styles->GetEntity(i))) {
            entries.emplace_back(EntryHandle(style), style->Name());
            written.push_back(style);
        }
    WriteNamedDictionary(entries, ADictionary);
    for (TkwMLineStyle* style : written) {
        const uint64_t handle = style->Handle();
        auto bits = NewBits();
        WriteCommonData(dwgMLineStyle, *bits, 3, nullptr, nullptr, handle);
        TdwgMLineStyleData d;
        d.Name = style->Name();
        // The pairs of flags the file keeps the other way round (the exchange is its own
        // inverse).
        d.Flags = DwgMLineStyleFlags(style->Flags());
        d.Color = style->ColorCAD();
        // 255 is the most a one-byte count can hold; further lines are dropped.
        const int32_t count = std::min(style->Count(), 255);
        for (int32_t k = 0; k < count; ++k) {
            const TkwMLineEntry* entry = style->GetEntry(k);
            // An empty entry still takes its place, with offset 0 and the colour and line type of
            // the layer, so the number of lines stays equal to count.
            d.Lines.push_back({entry ? entry->Offset() : 0.0,
                               entry ? entry->ColorCAD() : ByLayerColorCAD(),
                               lineTypeIndex(entry ? entry->LineType() : nullptr)});
        }
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, ADictionary, nullptr);
        FinishObject(*bits, handles, dwgMLineStyle, handle);
    }
}

// Works on a copy, so the fields cleared below stay intact in the drawing. A layout without
// settings, or no layout at all, starts from the defaults.
void TkwCADtoDWG::WritePlotSettings(TkwDWGBits& ABits, const TkwDXFEntity* ALayout, bool APaper) {
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(ALayout);
    TkwPlotSettingsData d = layout && layout->PlotSettings() ? layout->PlotSettings()->Data()
                                                             : DefaultPlotSettingsData();
    // Of the layout's own flags only the standard-scale one survives. Both constants already
    // contain that bit, so it must also be taken out when the layout lacks it: 688 becomes 672 for
    // a sheet and 11952 becomes 11936 for the model.
    int32_t flags = APaper ? kPaperPlotFlags : kModelPlotFlags;
    if (d.PlotLayoutFlags.Contains(plfUseStandardScale))
        flags |= kStandardScaleFlag;
    else
        flags &= ~kStandardScaleFlag;
    d.PlotLayoutFlags = TkwPlotLayoutFlags::FromBits(uint32_t(flags));
    // The names of the setup, the view and the style sheet, the scale's kind and the shading
    // stay with the drawing the settings were read from.
    d.PageSetupName.clear();
    d.PlotViewName.clear();
    d.CurrentStyleSheet.clear();
    d.StandardScaleType = 0;
    d.ShadePlotMode = d.ShadePlotResolutionLevel = d.ShadePlotCustomDPI = 0;
    TdwgFieldOut out(ABits, Version(), FCodePage);
    DwgPlotSettingsFields(out, d);
}

// Tab order 0 marks the model. ALayout may be null, as it is for the "Layout1" made for a drawing
// without sheets; the name and handle then come from the arguments alone.
void TkwCADtoDWG::WriteLayout(TkwDXFEntity* ALayout, int32_t ATabOrder, std::string_view AName,
                              uint64_t AOwner, uint64_t AHandle) {
    const bool r2004 = Version() == acR2004;
    const bool model = ATabOrder == 0;
    const uint16_t code = ClassNumber("LAYOUT");
    auto* layout = dynamic_cast<TkwDXFLayout*>(ALayout);
    TkwDXFEntity* block = layout ? layout->AssignedPaperSpaceBlock() : nullptr;
    uint64_t record = BlockRecordHandle(block);
    // The model and the current sheet use the two fixed block records. A made layout has no object
    // and counts as the current sheet, while other sheets keep the record of their own block.
    if (model)
        record = FModelSpaceHandle;
    else if (!layout || layout == GetPaperLayout())
        record = FPaperSpaceHandle;
    // The layout's viewports as far as they are in the file.
    std::vector<uint64_t> viewports;
    // The model lists no viewports, and a layout without a block has none to list.
    for (int32_t i = 0; !model && block && i < block->Count(); ++i)
        if (const TkwDXFEntity* e = block->GetEntity(i);
            e && e->EntType() == ceViewport && IsWritten(e->Handle()))
            viewports.push_back(e->Handle());
    // Also true for a made layout, since layout and GetPaperLayout() are then both null. The added
    // viewport goes to the front because the first of the list fills the single viewport handle
    // below.
    if (!model && FAddedViewPort && layout == GetPaperLayout() &&
        IsWritten(FAddedViewPort->Handle()))
        viewports.insert(viewports.begin(), FAddedViewPort->Handle());

    const std::vector<uint64_t> reactors = {AOwner};
    auto bits = NewBits();
    WriteCommonData(code, *bits, 3, nullptr, &reactors, AHandle);
    // A layout object begins with its plot settings, so they must go out before the layout's own
    // fields.
    WritePlotSettings(*bits, ALayout, !model);
    TdwgLayoutData d;
    d.Name = AName;
    d.TabOrder = ATabOrder;
    d.LimMin = GetLayoutLimMin(ALayout);
    d.LimMax = GetLayoutLimMax(ALayout);
    if (layout && !model) d.InsBase = {0, 0, 1};
    d.ExtMin = GetLayoutExtMin(ALayout);
    d.ExtMax = GetLayoutExtMax(ALayout);
    // The handle list for R2004 below holds this many viewports, so both are taken from the same
    // vector.
    d.Viewports = static_cast<int32_t>(viewports.size());
    WriteObjectFields(*bits, d);
    TkwDWGHandleArray handles;
    AddObjectHandles(handles, AOwner, &reactors);
    // Handles are known by position, so unused ones are written as 0 rather than left out. Code 4
    // is a soft pointer and code 5 a hard one. R2004 has one more handle ahead of the block record
    // and the whole viewport list at the end.
    if (r2004) handles.push_back({0, 5});
    handles.push_back({record, 4});
    // A layout with no written viewport gets a null handle here.
    handles.push_back({viewports.empty() ? 0 : viewports.front(), 4});
    handles.push_back({0, 5});
    handles.push_back({0, 5});
    if (r2004)
        for (const uint64_t viewport : viewports) handles.push_back({viewport, 4});
    FinishObject(*bits, handles, code, AHandle);
}

// Gives the scale objects created earlier their contents. Handles ascend, so the lowest belongs to
// the first row: made[0] becomes A0 with 1:1, made[1] becomes A1 with 1:2.
void TkwCADtoDWG::WriteScales(uint64_t ADictionary) {
    const uint16_t code = ClassNumber("SCALE");
    const std::vector<uint64_t> made = CreatedHandles(code);
    // Checked before anything is written. A different count would shift scales onto wrong handles,
    // and the second test keeps i inside kScales.
    RaiseExportError(
        made.size() != size_t(FScalesDictionary.Count()) || made.size() > std::size(kScales),
        "Lists are not equal");
    std::vector<std::pair<uint64_t, std::string>> entries;
    for (size_t i = 0; i < made.size(); ++i) entries.emplace_back(made[i], kScales[i].Key);
    WriteNamedDictionary(entries, ADictionary);
    const std::vector<uint64_t> reactors = {ADictionary};
    for (size_t i = 0; i < made.size(); ++i) {
        auto bits = NewBits();
        WriteCommonData(code, *bits, 3, nullptr, &reactors, made[i]);
        // The last value flags the unit scale, true just for the first row, so 1:1 has to stay at
        // the head of kScales.
        TdwgScaleData d{0, kScales[i].Name, kScales[i].Paper, kScales[i].Drawing, i == 0};
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, ADictionary, &reactors);
        FinishObject(*bits, handles, code, made[i]);
    }
}

// Works like WriteScales, with the names and values read back from the "name=value" lines:
// "DIMASSOC=2" gives the entry DIMASSOC and an object holding "2".
void TkwCADtoDWG::WriteDictionaryVars(uint64_t ADictionary) {
    const uint16_t code = ClassNumber("DICTIONARYVAR");
    const std::vector<uint64_t> made = CreatedHandles(code);
    // With equal counts, i is a valid index into both the handles and the lines.
    RaiseExportError(made.size() != size_t(FVariableDictionary.Count()), "Lists are not equal");
    std::vector<std::pair<uint64_t, std::string>> entries;
    for (size_t i = 0; i < made.size(); ++i)
        entries.emplace_back(made[i], FVariableDictionary.Names(int32_t(i)));
    WriteNamedDictionary(entries, ADictionary);
    const std::vector<uint64_t> reactors = {ADictionary};
    for (size_t i = 0; i < made.size(); ++i) {
        auto bits = NewBits();
        WriteCommonData(code, *bits, 3, nullptr, &reactors, made[i]);
        TdwgDictionaryVarData d{0, FVariableDictionary.ValueFromIndex(int32_t(i))};
        WriteObjectFields(*bits, d);
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, ADictionary, &reactors);
        FinishObject(*bits, handles, code, made[i]);
    }
}

// Stores the properties as a list of items with group codes. Code 1 appears twice, first for the
// marker text and near the end for the hyperlink base, so the two are told apart by position and
// the order of the items matters.
void TkwCADtoDWG::WriteDrawingPropertiesRecord(uint64_t AOwner, uint64_t AHandle) {
    TdwgXRecordData<> d;
    auto text = [&](int16_t ACode, std::string_view AValue) {
        d.Items.push_back({.Code = ACode, .Text = std::string(AValue)});
    };
    text(1, "DWGPROPS COOKIE");
    text(2, DrwProp(dpTitle));
    text(3, DrwProp(dpSubject));
    text(4, DrwProp(dpAuthor));
    text(6, DrwProp(dpComments));
    text(7, DrwProp(dpKeywords));
    text(8, DrwProp(dpSavedBy));
    text(9, DrwProp(dpRevisionNumber));
    const TkwStringList& custom = DrwPropCustomSummaryInfo();
    // The record has ten places for custom properties; those beyond the tenth are left out.
    const int32_t customCount = std::min(custom.Count(), 10);
    // All ten places, codes 300 to 309, are filled. With two custom properties 300 and 301 hold
    // "name=value" and 302 to 309 hold a bare "=".
    for (int32_t i = 0; i < 10; ++i)
        text(static_cast<int16_t>(300 + i),
             i < customCount ? custom.Names(i) + "=" + custom.ValueFromIndex(i) : "=");
    for (int16_t code : {40, 41, 42}) d.Items.push_back({.Code = code, .Real = 0.0});
    text(1, DrwProp(dpHyperlinkBase));
    // The capped number, so it agrees with the places really filled above: 12 properties give 10
    // here.
    d.Items.push_back({.Code = 90, .Long = customCount});
    const std::vector<uint64_t> reactors = {AOwner};
    auto bits = NewBits();
    WriteCommonData(dwgXRecord, *bits, 3, nullptr, &reactors, AHandle);
    WriteObjectFields(*bits, d);
    TkwDWGHandleArray handles;
    AddObjectHandles(handles, AOwner, &reactors);
    FinishObject(*bits, handles, dwgXRecord, AHandle);
}

}  // namespace ravlin
