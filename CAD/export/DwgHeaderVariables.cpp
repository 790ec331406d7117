// The DWG writer's header variables section: the drawing-wide settings in the order of the
// R2000 and R2004 headers, with the handles of the objects the pass wrote.
#include <cmath>
#include <utility>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgHeaderFields.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Sections.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

constexpr uint8_t kHeaderVarsBegin[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                          0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr uint8_t kHeaderVarsEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                        0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};

// The header's dimension variables that the drawing does not keep, in field order: the
// dimension-line increment, rounding and tolerances, zero suppression, alternate units and
// precisions, the decimal separator (a comma) and the fit.
// clang-format off
constexpr double kHeaderDimFixed[] = {
    3.75,              // DIMDLI
    0, 0, 0, 0,        // DIMRND DIMDLE DIMTP DIMTM
    0,                 // DIMTOL DIMLIM
    8, 0,              // DIMZIN DIMAZIN
    0,                 // DIMTSZ
    0, 1.0,            // DIMTVP DIMTFAC
    0,                 // DIMALTRND
    3, 1,              // DIMALTD DIMTOFL
    0,                 // DIMSOXD
    0,                 // DIMADEC
    2, 2, 3,           // DIMTDEC DIMALTU DIMALTTD
    0, 0, 2, 44, 0, 0, // DIMAUNIT DIMFRAC DIMLUNIT DIMDSEP DIMTMOVE DIMJUST
    0, 8, 0, 0, 0, 3,  // DIMTOLJ DIMTZIN DIMALTZ DIMALTTZ DIMUPT DIMATFIT
};
// clang-format on

// The control objects of the header, by the code the writer files them under.
constexpr std::pair<TdwgHeadVar, uint16_t> kControls[] = {
    {TdwgHeadVar::BlockControl, dwgBlockControl},
    {TdwgHeadVar::LayerControl, dwgLayerControl},
    {TdwgHeadVar::StyleControl, dwgStyleControl},
    {TdwgHeadVar::LTypeControl, dwgLTypeControl},
    {TdwgHeadVar::ViewControl, dwgViewControl},
    {TdwgHeadVar::UcsControl, dwgUcsControl},
    {TdwgHeadVar::VPortControl, dwgVPortControl},
    {TdwgHeadVar::AppIdControl, dwgAppIdControl},
    {TdwgHeadVar::DimStyleControl, dwgDimStyleControl},
    {TdwgHeadVar::VpEntHdrControl, dwgVpEntHdrControl},
};

}  // namespace

// Turns a dimension variable that names a style or an arrow block into a handle. DIMTXSTY is
// looked up from the header's own DimTextStyle, the four arrow variables from the Arrows of
// AProps, and a name outside these five gives 0.
uint64_t TkwCADtoDWG::HeaderDimHandle(std::string_view AVar, const TkwDimStyle& AProps) {
    const TkwHeadVarStruct& h = GetConverter()->HeadVarStruct();
    if (AVar == "DIMTXSTY") return TableEntryHandle(csStyles, h.DimTextStyle);
    const TkwArrows& a = AProps.Arrows;
    // DIMBLK needs no assignment of its own because kind already holds Blk; the chain below
    // replaces it for the three other arrow names and leaves with 0 for the rest.
    int8_t kind = a.Blk;
    if (AVar == "DIMLDRBLK")
        kind = a.LrBlk;
    else if (AVar == "DIMBLK1")
        kind = a.Blk1;
    else if (AVar == "DIMBLK2")
        kind = a.Blk2;
    else if (AVar != "DIMBLK")
        return 0;
    // kind is signed, so a negative value wraps in the cast: -1 reaches GetArrowBlockName as 255.
    return BlockRecordHandleByName(GetArrowBlockName(static_cast<uint8_t>(kind)));
}

// Walks the table from DwgHeaderFields and takes each value from the first source that has one:
// the lambda value, then the field's Load from the drawing's variables, then the table's Default
// and Text. The handles come from the created elements, the stored block handles and the lookup
// methods, so the objects must have their handles before this runs.
void TkwCADtoDWG::WriteHeaderVariables(double ACreated, double AModified, uint64_t AHandSeed) {
    using HV = TdwgHeadVar;
    TkwDXFConverter* converter = GetConverter();
    // This is a copy, so the fields below come from one snapshot, while HeaderDimHandle reads the
    // converter's current variables.
    const TkwHeadVarStruct h = converter->HeadVarStruct();
    TkwDXFEntity* paper = GetPaperLayout();
    const TkwDXFEntity* model = converter->GetLayout(0);
    auto stamp = [](double ADate) {
        TTimeStamp s;
        DateTimeToDWGDate(ADate, s.Date, s.Time);
        return s;
    };
    // The viewport entity header made for the current sheet's overall viewport.
    auto currentViewport = [&] {
        // With first at -1 the loop below does not run unless CountOf supplies a start index. The
        // loop then relies on the headers lying next to each other, from first to first + count -
        // 1.
        int32_t first = -1;
        const int32_t count = FCreatedElements.CountOf(dwgVpEntHdr, first);
        // The cast gives null for a null sheet or one of another type; block is then null too, and
        // only the viewport in FAddedViewPort can match.
        const auto* layout = dynamic_cast<const TkwDXFLayout*>(paper);
        const TkwDXFEntity* block = layout ? layout->AssignedPaperSpaceBlock() : nullptr;
        for (int32_t i = first; i >= 0 && i < first + count; ++i) {
            const TkwDWGCreatedElement& e = FCreatedElements.GetElement(i);
            // A header belongs to the sheet if its owner is the viewport this writer added or an
            // entity in the sheet's block. The first match in element order wins, and no match
            // leaves the handle at 0.
            if ((FAddedViewPort && e.OwnerHandle == FAddedViewPort->Handle()) ||
                (block && block->FindEntByHandle(e.OwnerHandle, false, false)))
                return e.Handle;
        }
        return uint64_t(0);
    };
    // The extents the drawing keeps; the model's box for a drawing that never stored any.
    const bool stored = !(h.ExtMim == TFPoint{} && h.ExtMax == TFPoint{});
    // The values this writer works out; false for those it leaves to the drawing or the default.
    auto value = [&](HV AVar, TdwgHeadValue& V) {
        // A case that ends in break counts as answered even when its handle is 0, so neither Load
        // nor the default replaces a failed lookup.
        switch (AVar) {
            case HV::ViewportEntityHeader:
                V.Handle = currentViewport();
                break;
            case HV::TileMode: {
                const TkwDXFEntity* current = CADImage() ? CADImage()->CurrentLayout() : nullptr;
                // Becomes 1 when model space is current and also when no current layout is known,
                // and 0 when a paper sheet is current.
                V.Real = !current || current == model;
                break;
            }
            case HV::AttMode:
                V.Real = int32_t(h.AttMode);
                break;
            case HV::Created:
                V.Stamp = stamp(ACreated);
                break;
            case HV::Modified:
                V.Stamp = stamp(AModified);
                break;
            case HV::EditingTime: {
                const double editing = converter->DrwPropTotalEditingTime;
                // The total is in days: whole days go to Date and the rest to Time as
                // milliseconds. For example, 1.25 days gives Date 1 and Time 0.25 * 86400000 =
                // 21600000.
                const double days = std::floor(editing);
                V.Stamp.Date = static_cast<int32_t>(days);
                V.Stamp.Time = static_cast<int32_t>(std::llround((editing - days) * 86400000.0));
                break;
            }
            case HV::HandSeed:
                V.Handle = AHandSeed;
                break;
            case HV::CLayer:
                V.Handle = TableEntryHandle(csLayers, h.CLayer);
                break;
            case HV::TextStyle:
                V.Handle = TableEntryHandle(csStyles, h.TextStyle);
                break;
            case HV::CELType:
                V.Handle = TableEntryHandle(csLTypes, h.CELType);
                break;
            case HV::DimStyle:
                V.Handle = TableEntryHandle(csDimStyles, h.DimStyle);
                break;
            case HV::CMLStyle: {
                // Uses the first multiline style of the section, not a name from the header; a
                // missing or empty section gives 0.
                const TkwDXFGroup* mlines = converter->GetSection(csMLineStyles);
                V.Handle = mlines && mlines->Count() > 0 ? EntryHandle(mlines->GetEntity(0)) : 0;
                break;
            }
            case HV::PaperExtMin:
                V.Point = GetLayoutExtMin(paper);
                break;
            case HV::PaperExtMax:
                V.Point = GetLayoutExtMax(paper);
                break;
            case HV::PaperLimMin:
                V.Point = GetLayoutLimMin(paper);
                break;
            case HV::PaperLimMax:
                V.Point = GetLayoutLimMax(paper);
                break;
            case HV::PaperUcsXDir:
                // The sheet's coordinate axes are fixed to the X and Y directions, whatever the
                // layout holds.
                V.Point = TFPoint{1, 0, 0};
                break;
            case HV::PaperUcsYDir:
                V.Point = TFPoint{0, 1, 0};
                break;
            case HV::ExtMin:
                // One nonzero corner is enough to count as stored: a minimum of (0,0,0) with a
                // maximum of (10,5,0) is written as kept. Both corners follow the same flag, so
                // the box never mixes the two sources.
                V.Point = stored ? h.ExtMim : GetLayoutExtMin(model);
                break;
            case HV::ExtMax:
                V.Point = stored ? h.ExtMax : GetLayoutExtMax(model);
                break;
            case HV::LimMin:
                // Unlike the extents, the limits come straight from the model layout without a
                // look at the header's variables.
                V.Point = GetLayoutLimMin(model);
                break;
            case HV::LimMax:
                V.Point = GetLayoutLimMax(model);
                break;
            case HV::GroupDict:
                V.Handle = DictionaryHandle("ACAD_GROUP");
                break;
            case HV::MLStyleDict:
                V.Handle = DictionaryHandle("ACAD_MLINESTYLE");
                break;
            case HV::NamedObjects:
                V.Handle = DictionaryHandle("DICTIONARY (NAMED OBJECTS)");
                break;
            case HV::LayoutDict:
                V.Handle = DictionaryHandle("ACAD_LAYOUT");
                break;
            case HV::MaterialDict:
                V.Handle = DictionaryHandle("ACAD_MATERIAL");
                break;
            case HV::Flags:
                // The lineweight code takes the low five bits, which are clear in 0x2A00, so the
                // two parts cannot overlap. A code of 29 (0x1D) gives 0x2A1D.
                V.Real = (LineWeightToCode(true, h.CELWeight) & 0x1F) | 0x2A00;
                break;
            case HV::PaperSpaceBlock:
                V.Handle = FPaperSpaceHandle;
                break;
            case HV::ModelSpaceBlock:
                V.Handle = FModelSpaceHandle;
                break;
            case HV::LTByLayer:
                V.Handle = TableEntryHandle(csLTypes, "BYLAYER");
                break;
            case HV::LTByBlock:
                V.Handle = TableEntryHandle(csLTypes, "BYBLOCK");
                break;
            case HV::LTContinuous:
                V.Handle = TableEntryHandle(csLTypes, "CONTINUOUS");
                break;
            default:
                // Control objects share this branch, so a new one needs just a row in kControls. A
                // variable found in neither place returns false, which passes it on to Load.
                for (const auto& [var, code] : kControls)
                    if (var == AVar) {
                        V.Handle = ControlHandle(code);
                        return true;
                    }
                return false;
        }
        return true;
    };

    auto bits = NewBits();
    TkwDWGBits& b = *bits;
    // Holds the place of the section length, which is known only after the fields are written and
    // is then patched in at offset 0.
    b.WriteRL(0xFFFFFFFF);
    TdwgFieldOut out(b, Version(), FCodePage);
    for (const TdwgHeadField& f : DwgHeaderFields()) {
        // The table serves several versions and the reader as well, so fields outside the written
        // version and the reader's end mark produce no bits.
        if (!f.In(Version()) || f.Type == TdwgHeadType::ReaderEnd) continue;
        if (f.Type == TdwgHeadType::Dims) {
            // A single table entry stands for the whole run of dimension variables. Values in
            // kHeaderDimFixed have no names to match by, so their order must stay that of the
            // fields.
            WriteDimFields(out, DwgHeaderDimFields(), kHeaderDimFixed, h.DimProps, true);
            continue;
        }
        TdwgHeadValue v;
        // The order matters: Load is tried only if value gave no answer, and the default only if
        // both did not. Fields without a variable skip value and start at Load.
        if (!(f.Var != HV::None && value(f.Var, v)) && !f.Load(h, v)) {
            v.Real = f.Default;
            v.Text = f.Text;
        }
        DwgHeadFieldCode(out, f.Type, v);
    }
    b.SeekInBits(b.BitSize(), soBeginning);
    // The length leaves out its own four bytes, so 1000 bytes in the stream give 996. It is
    // patched before the checksum is appended, so the checksum is not counted either.
    b.UpdateRL(0, b.Size() - 4);
    b.WriteCRC8(0xC0C1, false);
    WriteSectionData(dsbHeaderVars, b, true, kHeaderVarsBegin, kHeaderVarsEnd);
}

}  // namespace ravlin
