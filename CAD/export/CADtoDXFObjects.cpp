// The OBJECTS section of the DXF writer: the root dictionary and what it names, and the
// extension dictionaries of clipped block references with their spatial filters.
#include <type_traits>

#include "CAD/base/Colors.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfPlotSettingsFields.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/MLines.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/SpatialFilters.h"

namespace ravlin {

namespace {

// The same spelling serves the lookup in the drawing's dictionary and the entry written to the
// file.
constexpr std::string_view kOleFrame = "OLEFRAME";

// Null comes back both when the drawing has no objects section and when the section has no such
// name, so callers test once.
TkwDXFEntity* FindObject(const TkwDXFConverter& AConv, std::string_view AName) {
    const TkwDXFGroup* objects = AConv.GetSection(csObjects);
    return objects ? objects->FindEntByName(AName) : nullptr;
}

// An absent list counts as empty, so a loop bounded by this count never touches a null pointer and
// needs no test of its own.
int32_t ChildCount(const TkwDXFEntity* AList) {
    return AList ? AList->Count() : 0;
}

}  // namespace

// The flag is set even when the drawing has no such variable. It alone makes CLASSES declare the
// DICTIONARYVAR class and OBJECTS write the variable dictionary, so this has to be called before
// either section is written. A variable the drawing does have takes AValue, while the file gets 0
// as long as the flag stands.
void TkwCADtoDXF::SetOleFrameVariable(int32_t AValue) {
    FContentOleByImage = true;
    if (TkwDXFEntity* vars = FindObject(*GetConverter(), "AcDbVariableDictionary"))
        if (auto* frame = dynamic_cast<TkwDXFDictionaryVar*>(vars->FindEntByName(kOleFrame)))
            frame->SetValue(std::to_string(AValue));
}

// An object keeps the handle it has. One with handle 0 gets a new one on the first call, and later
// calls for the same object return it again, which is what makes a dictionary entry and the record
// written after it agree. The map is keyed by address, so an object must stay alive while its made
// handle is in use. Null gives 0.
uint64_t TkwCADtoDXF::ObjectHandle(const TkwDXFEntity* AObject) {
    if (!AObject) return 0;
    if (AObject->Handle() != 0) return AObject->Handle();
    // The insertion tells whether the object is new; only then is a handle drawn, so repeated
    // calls use up no numbers.
    auto [it, made] = FMadeHandles.try_emplace(AObject, 0);
    if (made) it->second = NewHandle();
    return it->second;
}

// ----- record starts

void TkwCADtoDXF::WriteObjectStart(std::string_view AType, std::string_view ASubclass,
                                   uint64_t AOwner, uint64_t AHandle) {
    WriteStr(0, AType);
    WriteHandleValue(5, AHandle);
    // Owner 0 leaves the group out rather than writing a null reference.
    if (AOwner != 0) WriteHandleValue(330, AOwner);
    // Records with a marker sequence of their own, such as LAYOUT, IMAGEDEF and DICTIONARYVAR,
    // pass an empty subclass and write their markers themselves.
    if (!ASubclass.empty()) WriteSubclass(ASubclass);
}

void TkwCADtoDXF::WriteDictionaryStart(uint64_t AOwner, uint64_t AHandle) {
    WriteObjectStart("DICTIONARY", "Dictionary", AOwner, AHandle);
}

// A name and its handle form one pair and must stay together in this order. Group 350 is a
// soft-owner reference; the dictionaries of WriteSpatialFilters use the hard-owner group 360 and
// write their pairs by hand.
void TkwCADtoDXF::WriteDictionaryEntry(std::string_view AName, uint64_t AHandle) {
    WriteStr(3, AName);
    WriteHandleValue(350, AHandle);
}

// ----- the section

void TkwCADtoDXF::WriteObjectsSection() {
    // The work goes in two stages. First the table below decides which dictionaries the file gets,
    // and the root names each of them under a fresh handle; then each block writes its object
    // under that handle. An entry marked as made needs a block that writes it, otherwise the root
    // would point at nothing.
    TkwDXFConverter* conv = GetConverter();
    WriteSectionStart("OBJECTS");
    const TkwDXFGroup* images = conv->GetSection(csImageDefs);
    const TkwDXFEntity* plotSettings = FindObject(*conv, "PLOTSETTINGS");
    auto* rasterVars = dynamic_cast<TkwCADRasterVariables*>(FindObject(*conv, "RASTERVARIABLES"));
    const TkwDXFEntity* variables = FindObject(*conv, "AcDbVariableDictionary");
    const TkwDXFGroup* tableStyles = conv->GetSection(csTableStyles);
    const TkwDXFGroup* mlineStyles = conv->GetSection(csMLineStyles);

    // The root and its entries, each under a handle of its own.
    struct TEntry {
        std::string_view Name;
        // The root loop and the optional blocks below test the same value, so the names and the
        // objects cannot disagree.
        bool Made;
        // Stays 0 for an entry that is not made.
        uint64_t Handle = 0;
    };
    // These are indexes into the array below, so a row added, removed or moved there needs the
    // same change here.
    enum {
        eImages,
        eGroup,
        eMaterial,
        eWipeout,
        eMLine,
        ePlot,
        eRaster,
        eVariables,
        eTable,
        eLayout
    };
    // The conditions also vouch for the pointers: a positive ChildCount means the list is not
    // null, so the blocks for plot settings and table styles use theirs without another test. The
    // image and variable rows can be made without a drawing object, and their blocks do allow for
    // null.
    TEntry entries[] = {
        {"ACAD_IMAGE_DICT", !ImageDefList().empty() || ChildCount(images) > 0},
        {"ACAD_GROUP", true},
        {"ACAD_MATERIAL", true},
        {"ACAD_WIPEOUT_VARS", true},
        {"ACAD_MLINESTYLE", true},
        {"ACAD_PLOTSETTINGS", ChildCount(plotSettings) > 0},
        {"ACAD_IMAGE_VARS", rasterVars != nullptr},
        {"AcDbVariableDictionary", variables != nullptr || FContentOleByImage},
        {"ACAD_TABLESTYLE", ChildCount(tableStyles) > 0},
        {"ACAD_LAYOUT", Version() >= acR2000 && conv->LayoutsCount() > 0},
    };
    // The root has to be the first object of the section, since DXF readers find it by that place.
    const uint64_t root = NewHandle();
    WriteDictionaryStart(0, root);
    // The loop takes references because the handle must land in the array, where the blocks below
    // read it. With all handles given out here, the objects may follow in another order than their
    // names.
    for (TEntry& entry : entries) {
        if (!entry.Made) continue;
        entry.Handle = NewHandle();
        WriteDictionaryEntry(entry.Name, entry.Handle);
    }
    // Groups and materials are written as empty dictionaries, because the root names both in every
    // file.
    WriteDictionaryStart(0, entries[eGroup].Handle);
    WriteDictionaryStart(0, entries[eMaterial].Handle);
    WriteObjectStart("WIPEOUTVARIABLES", "WipeoutVariables", 0, entries[eWipeout].Handle);
    // The group says whether frames are shown, so the drawing's hide setting is inverted: hidden
    // gives 0, shown gives 1.
    WriteInt(70, HideWipeouts(*conv) ? 0 : 1);

    // Multiline styles, or the standard one.
    const uint64_t mlines = entries[eMLine].Handle;
    WriteDictionaryStart(0, mlines);
    // Objects of other types are dropped before the choice, so a section holding no real multiline
    // style still leads to the standard one.
    std::vector<const TkwMLineStyle*> styles;
    for (int32_t i = 0; i < ChildCount(mlineStyles); ++i)
        if (auto* style = dynamic_cast<const TkwMLineStyle*>(mlineStyles->GetEntity(i)))
            styles.push_back(style);
    // The file always defines at least one multiline style.
    if (styles.empty()) {
        const uint64_t standard = NewHandle();
        WriteDictionaryEntry("STANDARD", standard);
        WriteObjectStart("MLINESTYLE", "MlineStyle", 0, standard);
        WriteStr(2, "STANDARD");
        WriteInt(70, 0);
        WriteStr(3, "");
        // Colour index 256 means ByLayer.
        WriteInt(62, 256);
        WriteFloat(51, 90);
        WriteFloat(52, 90);
        // The count must equal the number of offsets that follow: two lines, at 0.5 and -0.5, one
        // unit apart.
        WriteInt(71, 2);
        for (double offset : {0.5, -0.5}) {
            WriteFloat(49, offset);
            WriteInt(62, 256);
            WriteStr(6, "ByLayer");
        }
    } else {
        // All names come before the first style, since the next group 0 ends the dictionary.
        // ObjectHandle gives the second loop the same handles as this one.
        for (const TkwMLineStyle* style : styles)
            WriteDictionaryEntry(style->Name(), ObjectHandle(style));
        for (const TkwMLineStyle* style : styles) {
            WriteObjectStart("MLINESTYLE", "MlineStyle", mlines, ObjectHandle(style));
            WriteStr(2, style->Name());
            WriteInt(70, style->Flags());
            WriteStr(3, "");
            WriteInt(62, ColorCADToIndexDefault(style->ColorCAD()));
            WriteFloat(51, 90);
            WriteFloat(52, 90);
            // Readers take exactly this many elements, so the loop below must write every one it
            // announces.
            WriteInt(71, style->Count());
            for (int32_t i = 0; i < style->Count(); ++i) {
                const TkwMLineEntry* element = style->GetEntry(i);
                WriteFloat(49, element->Offset());
                WriteInt(62, ColorCADToIndexDefault(element->ColorCAD()));
                const TkwDXFEntity* type = element->LineType();
                // An element without a line type still writes group 6, empty, so each element has
                // the same three groups.
                WriteStr(6, type ? MakeValidTableName(type->Name()) : std::string());
            }
        }
    }

    if (entries[eTable].Made) {
        const uint64_t owner = entries[eTable].Handle;
        WriteDictionaryStart(0, owner);
        // Group 281 with 1 tells a reader to keep the existing record when names collide on
        // merging.
        WriteInt(281, 1);
        for (int32_t i = 0; i < tableStyles->Count(); ++i)
            if (const TkwDXFEntity* style = tableStyles->GetEntity(i))
                WriteDictionaryEntry(style->Name(), ObjectHandle(style));
        for (int32_t i = 0; i < tableStyles->Count(); ++i) {
            auto* style = dynamic_cast<const TkwDXFAcadTableStyle*>(tableStyles->GetEntity(i));
            if (!style) continue;
            WriteObjectStart("TABLESTYLE", "TableStyle", owner, ObjectHandle(style));
            WriteStr(3, style->Description());
            WriteInt(70, style->FlowDirection());
            WriteInt(71, style->Flags());
            WriteFloat(40, style->HorzCellMargin());
            WriteFloat(41, style->VertCellMargin());
            WriteInt(280, style->TitleSuppressed() ? 1 : 0);
            WriteInt(281, style->HeaderSuppressed() ? 1 : 0);
            // In the style's order: a reader tells the three apart by their text style groups.
            for (TkwAcadTableCellType type : {cttData, cttTitle, cttHeader}) {
                const TkwAcadTableCellStyle& cell = style->GetCellStyle(type);
                if (const TkwDXFEntity* text = cell.TextStyle())
                    WriteStr(7, MakeValidTableName(text->Name()));
                WriteFloat(140, cell.TextHeight());
                WriteInt(170, cell.CellAlignment());
                WriteInt(62, ColorCADToIndexDefault(cell.TextColor()));
                WriteInt(63, ColorCADToIndexDefault(cell.FillColor()));
                WriteInt(283, cell.BkColorOn() ? 1 : 0);
                // Each border has its own code in three runs: border 0 uses 274, 284 and 64,
                // border 5 uses 279, 289 and 69. A seventh border would reach 280, which the style
                // already uses for its title flag.
                for (int32_t b = 0; b < cell.BorderCount(); ++b) {
                    WriteInt(274 + b, LineWeightToCode(false, cell.GetBorderLineWeight(b)));
                    WriteInt(284 + b, cell.GetBorderVisible(b) ? 1 : 0);
                    WriteInt(64 + b, ColorCADToIndexDefault(cell.GetBorderColor(b)));
                }
            }
        }
    }

    if (entries[eLayout].Made) {
        WriteDictionaryStart(0, entries[eLayout].Handle);
        // As with the other dictionaries, all names are written before the first record starts.
        for (int32_t i = 0; i < conv->LayoutsCount(); ++i)
            if (const TkwDXFEntity* layout = conv->GetLayout(i))
                WriteDictionaryEntry(layout->Name(), ObjectHandle(layout));
        for (int32_t i = 0; i < conv->LayoutsCount(); ++i) {
            auto* layout = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(i));
            if (!layout) continue;
            // No subclass here: a layout record first carries the plot settings with their own
            // marker, then the layout part with its marker. Groups such as 1 and 70 occur in both
            // and are told apart only by the marker before them.
            WriteObjectStart("LAYOUT", {}, entries[eLayout].Handle, ObjectHandle(layout));
            // The record has already been started, so no start is asked for and the owner argument
            // goes unused. Index 0 is taken as the model layout.
            if (const TkwDXFPlotSettings* settings = layout->PlotSettings())
                WritePlotSettings(*settings, false, i == 0, 0);
            WriteSubclass("Layout");
            WriteStr(1, layout->Name());
            WriteInt(70, 1);
            // Tab order counts from 1: layouts 0, 1 and 2 get 1, 2 and 3.
            WriteInt(71, i == 0 ? 1 : i + 1);
            // One box gives both the limits (10 and 11, flat) and the extents (14 and 15, with Z).
            const TFRect box = layout->Box();
            WritePoint2D(10, {box.Left, box.Bottom, 0});
            WritePoint2D(11, {box.Right, box.Top, 0});
            WritePoint(12, {0, 0, 0});
            WritePoint(14, {box.Left, box.Bottom, box.Z1});
            WritePoint(15, {box.Right, box.Top, box.Z2});
            WriteFloat(146, 0);
            // Origin and axes of the layout's coordinate system are those of the world.
            WritePoint(13, {0, 0, 0});
            WritePoint(16, {1, 0, 0});
            WritePoint(17, {0, 1, 0});
            WriteInt(76, 0);
            // The model and the written paper layout own the file's two space records.
            const TkwDXFEntity* space = layout->AssignedPaperSpaceBlock();
            // The name matters when the block has no record of its own: BlockRecordHandle then
            // goes by name, and the BLOCK_RECORD table uses the same names for the two spaces.
            // Another paper layout gets its index appended, so layout 2 becomes *PAPER_SPACE2.
            std::string spaceName = GetModelSpaceName();
            if (layout != conv->ModelLayout())
                spaceName = layout == GetPaperLayout() ? GetPaperSpaceName()
                                                       : "*PAPER_SPACE" + std::to_string(i);
            // This second 330 stands after the layout marker and points to the block record of the
            // space, not to the owner.
            WriteHandleValue(330, BlockRecordHandle(space, spaceName));
        }
    }

    if (entries[eRaster].Made) {
        WriteObjectStart("RASTERVARIABLES", "RasterVariables", root, entries[eRaster].Handle);
        WriteInt(90, 0);
        WriteInt(70, rasterVars->DisplayImageFrame() ? 1 : 0);
        WriteInt(71, rasterVars->ImageDisplayQuality() ? 1 : 0);
        WriteInt(72, rasterVars->UnitsForInsertingImages());
    }

    if (entries[eVariables].Made) {
        const uint64_t owner = entries[eVariables].Handle;
        WriteDictionaryStart(0, owner);
        WriteInt(281, 1);
        // The dictionary itself may be null here, when only the image flag caused the entry; the
        // cast then gives null too.
        const auto* frame = dynamic_cast<const TkwDXFDictionaryVar*>(
            variables ? variables->FindEntByName(kOleFrame) : nullptr);
        // Frames made of images show no border: the variable is written 0 with them.
        if (FContentOleByImage || frame) {
            // A variable the drawing lacks gets a handle kept only in this local, which is enough
            // because its entry and its record are both written here.
            const uint64_t handle = frame ? ObjectHandle(frame) : NewHandle();
            WriteDictionaryEntry(kOleFrame, handle);
            WriteObjectStart("DICTIONARYVAR", {}, owner, handle);
            // This marker is written as a plain group 100, since in DXF it carries no AcDb prefix.
            WriteStr(100, "DictionaryVariables");
            WriteInt(280, 0);
            // The drawing's value is read only when the flag is off, and then the test above
            // guarantees a frame.
            WriteStr(1, FContentOleByImage ? std::string("0") : frame->Value());
        }
    }

    if (entries[ePlot].Made) {
        const uint64_t owner = entries[ePlot].Handle;
        WriteDictionaryStart(0, owner);
        WriteInt(281, 1);
        for (int32_t i = 0; i < plotSettings->Count(); ++i)
            if (const TkwDXFEntity* child = plotSettings->GetEntity(i))
                WriteDictionaryEntry(child->Name(), ObjectHandle(child));
        for (int32_t i = 0; i < plotSettings->Count(); ++i)
            if (auto* child = dynamic_cast<const TkwDXFPlotSettings*>(plotSettings->GetEntity(i)))
                WritePlotSettings(*child, true, false, owner);
    }

    if (entries[eImages].Made) {
        const uint64_t owner = entries[eImages].Handle;
        WriteDictionaryStart(0, owner);
        WriteInt(281, 1);
        // The definitions come from two places, the drawing's own section and the writer's list,
        // and either may be empty. Both are named before any definition is written.
        for (int32_t i = 0; i < ChildCount(images); ++i)
            if (const TkwDXFEntity* def = images->GetEntity(i))
                WriteDictionaryEntry(def->EntName(), ObjectHandle(def));
        for (const TkwDXFImageDefExport* def : ImageDefList())
            WriteDictionaryEntry(def->EntName(), ObjectHandle(def));
        for (int32_t i = 0; i < ChildCount(images); ++i)
            WriteImageDef(images->GetEntity(i), nullptr, owner);
        // A definition from the list may hold no picture itself, so the picture of its image
        // entity goes along as a substitute.
        for (TkwDXFImageDefExport* def : ImageDefList())
            WriteImageDef(def, def->ImageEnt() ? def->ImageEnt()->Picture() : nullptr, owner);
    }

    // These dictionaries hang from block references, not from the root, so the root has no entry
    // for them.
    WriteSpatialFilters();
    WriteSectionEnd();
}

// Serves two uses: a named page setup, written as an object of its own, and the first part of a
// LAYOUT record, where the caller has written the start. AOwner counts only with the start.
// AIsModel adds the model bit to the layout flags and changes nothing else.
void TkwCADtoDXF::WritePlotSettings(const TkwDXFPlotSettings& ASettings, bool AWithStart,
                                    bool AIsModel, uint64_t AOwner) {
    const TkwPlotSettingsData& d = ASettings.Data();
    if (AWithStart) {
        WriteStr(0, "PLOTSETTINGS");
        WriteHandleValue(5, ObjectHandle(&ASettings));
        if (AOwner != 0) WriteHandleValue(330, AOwner);
    }
    WriteSubclass("PlotSettings");
    // The groups as the description of a page setup's fields lists them; the kinds come with
    // their last value, and a text the writer leaves out with its mark.
    VisitDxfPlotSettingsFields(d, [&](int32_t ACode, const auto& AField, auto... AExtra) {
        using T = std::decay_t<decltype(AField)>;
        // The field's type picks the kind of group at compile time, so a new field of an integer,
        // flag or enumeration type needs no branch here as long as it converts to int32_t.
        if constexpr (std::is_same_v<T, std::string>) {
            // With no extra argument the fold is false and the text is written; a single true mark
            // leaves it out.
            if (!(false || ... || AExtra)) WriteStr(ACode, AField);
        } else if constexpr (std::is_same_v<T, double>) {
            WriteFloat(ACode, AField);
        } else if constexpr (std::is_same_v<T, TkwPlotLayoutFlags>) {
            // The bit is added to what the settings hold: 0x2B0 becomes 0x6B0 for the model, and a
            // bit already set stays.
            WriteInt(ACode, int32_t(AField.Bits()) | (AIsModel ? 0x400 : 0));
        } else {
            WriteInt(ACode, int32_t(AField));
        }
    });
}

void TkwCADtoDXF::WriteImageDef(TkwDXFEntity* ADef, const TkwModelPicture* APicture,
                                uint64_t AOwner) {
    auto* def = dynamic_cast<TkwDXFImageDef*>(ADef);
    if (!def) return;
    // The definition's own picture wins over the one passed in.
    const TkwModelPicture* picture = def->Picture() ? def->Picture() : APicture;
    if (!picture) return;
    WriteObjectStart("IMAGEDEF", {}, AOwner, ObjectHandle(def));
    WriteSubclass("RasterImageDef");
    WriteInt(90, 0);
    WriteStr(1, def->FileName());
    // The size test keeps the divisions below from zero.
    if (!picture->Empty() && picture->Width() > 0 && picture->Height() > 0) {
        const double w = picture->Width(), h = picture->Height();
        WritePoint2D(10, {w, h, 0});
        // The pixel size is the inverse of the pixel count, which makes the image one unit wide
        // and high: 200 by 100 pixels give 0.005 and 0.01.
        WritePoint2D(11, {1 / w, 1 / h, 0});
    } else {
        WritePoint2D(10, {0, 0, 0});
        WritePoint2D(11, {0, 0, 0});
    }
    WriteInt(280, 1);
    WriteInt(281, 0);
}

// Each clipped reference gets a chain of three objects: its extension dictionary, the ACAD_FILTER
// dictionary in it, and the spatial filter in that. Each link names the next by handle and each
// object names the one before as its owner.
void TkwCADtoDXF::WriteSpatialFilters() {
    for (TkwDXFInsert* insert : ClippedInserts()) {
        if (IsOnRedlineLayer(insert)) continue;
        TkwDXFEntity* extension = insert->Dictionary();
        TkwDXFEntity* filters = extension ? extension->FindEntByName("ACAD_FILTER") : nullptr;
        TkwCADSpatialFilter* filter = insert->FindInsertClip();
        // A reference without the dictionary or without the filter is passed over whole, so no
        // partial chain is written.
        if (!filters || !filter) continue;
        const uint64_t reference = insert->Handle();
        // All three handles are settled first, because each dictionary refers to an object that
        // comes after it.
        const uint64_t extensionHandle = ObjectHandle(extension);
        const uint64_t filtersHandle = ObjectHandle(filters);
        const uint64_t filterHandle = ObjectHandle(filter);
        WriteDictionaryStart(reference, extensionHandle);
        // The value 1 marks the dictionary as hard owner of its entries, in keeping with group 360
        // below.
        WriteInt(280, 1);
        WriteInt(281, extension->Flags());
        WriteStr(3, "ACAD_FILTER");
        WriteHandleValue(360, filtersHandle);
        WriteDictionaryStart(extensionHandle, filtersHandle);
        WriteInt(280, 1);
        WriteInt(281, filters->Flags());
        WriteStr(3, "SPATIAL");
        WriteHandleValue(360, filterHandle);
        // The filter belongs to the dictionary that holds it.
        WriteObjectStart("SPATIAL_FILTER", "Filter", filtersHandle, filterHandle);
        WriteSubclass("SpatialFilter");
        const TFPointList& bounds = *filter->Bounds();
        // The count comes before the points, each of which is a group 10 of its own.
        WriteInt(70, bounds.Count());
        for (int32_t i = 0; i < bounds.Count(); ++i) WritePoint2D(10, bounds[i]);
        WritePoint(210, filter->Extrusion());
        WritePoint(11, filter->Clipbdorg());
        WriteInt(71, filter->ClipEnabled() ? 1 : 0);
        WriteInt(72, filter->FrontClip() ? 1 : 0);
        // The distance is written only when the front plane is on. Group 40 also carries the
        // matrices below, so a reader needs 72 to know whether the first 40 is a distance or
        // already a matrix value.
        if (filter->FrontClip()) WriteFloat(40, filter->FrontDist());
        WriteInt(73, filter->BackClip() ? 1 : 0);
        if (filter->BackClip()) WriteFloat(41, filter->BackDist());
        // Both matrices run on in group 40 with nothing between them, so only the order tells them
        // apart: the inverse block transform first, then the clip transform.
        for (const TFMatrix* m : {&filter->InvBlkTransform(), &filter->Clip()})
            for (const double value : SpatialFilterMatrixValues(*m)) WriteFloat(40, value);
        WriteXData(filter);
    }
}

}  // namespace ravlin
