/*
 * Writes a drawing as DXF groups, each a code with a value, in the section order of the format.
 * WriteFile creates the group writer FOut, runs the sections one after another and frees the
 * writer on leaving, so the Write primitives need a running WriteFile. The header is driven by a
 * table of variable rows: WriteHeaderVariable handles plain values and passes dimension variables
 * and those computed from the drawing to two helpers. The handle seed is the one value not known
 * in time; its place is reserved in the header and filled in after the last section.
 */
#include "CAD/export/CADtoDXF.h"

#include <cmath>

#include "CAD/base/Colors.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/export/DxfGroupWriter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/HeaderVariables.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Sixteen hex digits hold any 64-bit handle, so the reserved field fits whatever seed comes out at
// the end.
constexpr int32_t kSeedWidth = 16;

// The arrow kind a header writes for a slot: one kind for both ends goes to $DIMBLK alone.
uint8_t HeaderArrowKind(const TkwArrows& AArrows, uint8_t AVar) {
    const auto kind = [&](int slot) { return uint8_t(AArrows.Blks(slot)); };
    // With kinds 3 and 5 at the two ends, $DIMBLK gets 0, $DIMBLK1 gets 3 and $DIMBLK2 gets 5.
    // With equal ends the latter two get 0, which WriteDimHeaderVariable writes as an empty name.
    // Any other variable reads slot 3.
    const bool same = kind(1) == kind(2);
    switch (AVar) {
        case vnDIMBLK:
            return same ? kind(0) : 0;
        case vnDIMBLK1:
            return same ? 0 : kind(1);
        case vnDIMBLK2:
            return same ? 0 : kind(2);
        default:
            return kind(3);
    }
}

}  // namespace

TkwCADtoDXF::TkwCADtoDXF(TkwConverterOwner* ACADImage) : TkwCADDirectExport(ACADImage) {}

TkwCADtoDXF::~TkwCADtoDXF() = default;

int32_t TkwCADtoDXF::LineWeightToCode(bool, double AWeight) {
    // Zero and negative weights are special values, not millimetres, and keep their number: -2
    // stays -2. Only positive weights are converted.
    if (AWeight <= 0) return int32_t(std::nearbyint(AWeight));
    return MMToLineWeightCode(AWeight);
}

// ----- group primitives

void TkwCADtoDXF::WriteCode(int32_t ACode) {
    FOut->Code(ACode);
}

void TkwCADtoDXF::WriteFloat(int32_t ACode, double AValue) {
    FOut->Float(ACode, AValue);
}

void TkwCADtoDXF::WriteInt(int32_t ACode, int32_t AValue) {
    FOut->Int(ACode, AValue);
}

void TkwCADtoDXF::WriteStr(int32_t ACode, std::string_view AValue) {
    FOut->Str(ACode, AValue);
}

void TkwCADtoDXF::WritePoint(int32_t ACode, const TFPoint& P) {
    // DXF spreads a point over codes ten apart: a point at code 11 puts Y at 21 and Z at 31.
    FOut->Float(ACode, P.X);
    FOut->Float(ACode + 10, P.Y);
    FOut->Float(ACode + 20, P.Z);
}

void TkwCADtoDXF::WritePoint2D(int32_t ACode, const TFPoint& P) {
    FOut->Float(ACode, P.X);
    FOut->Float(ACode + 10, P.Y);
}

void TkwCADtoDXF::WriteHandleValue(int32_t ACode, uint64_t AHandle) {
    FOut->Hex(ACode, AHandle);
}

void TkwCADtoDXF::WriteHandle(const TkwDXFEntity* AObject, uint64_t AOwner) {
    // Callers need no version test of their own: before R14 neither handle nor owner is written.
    if (Version() < acR14) return;
    const uint64_t handle = AObject ? AObject->Handle() : 0;
    // A missing object, or one whose handle is still zero, gets a fresh handle in the file. The
    // object itself is not changed, so a reference to it must not count on its own zero handle.
    WriteHandleValue(FHandleCode, handle != 0 ? handle : NewHandle());
    // An owner of zero means none is known, and the group is left out.
    if (Version() >= acR2000 && AOwner != 0) WriteHandleValue(330, AOwner);
}

void TkwCADtoDXF::WriteSubclass(std::string_view AName) {
    if (Version() < acR14) return;
    char name[64] = "AcDb";
    // The buffer takes the 4 letters of the prefix and at most 59 of the name, 63 in all; a longer
    // name is cut. "Line" gives "AcDbLine".
    const size_t n = std::min(AName.size(), sizeof name - 5);
    AName.copy(name + 4, n);
    WriteStr(100, std::string_view(name, n + 4));
}

void TkwCADtoDXF::WriteLineWeight(double AWeight) {
    // A weight of 0 is not written at all, so the entity reads back with the format's default.
    if (AWeight != 0 && Version() >= acR2000) WriteInt(370, LineWeightToCode(false, AWeight));
}

void TkwCADtoDXF::WriteColor(const TkwColorCAD& AColor, int32_t ASign) {
    if (AColor.Active == acIndexColor) {
        // 256 is by layer, which DXF assumes when group 62 is absent. A sign of -1 writes a
        // negative index, the way DXF marks a layer that is off.
        if (AColor.Color != 256) WriteInt(62, int32_t(AColor.Color) * ASign);
        return;
    }
    // The nearest thing to the colour as an index goes first, for readers that ignore group 420.
    // The sign applies to it alone.
    WriteInt(62, ColorCADToIndex(AColor, false, nullptr) * ASign);
    // Group 420 has red in the high byte, hence the swap: 0x0000FF becomes 0xFF0000, written as
    // 16711680.
    WriteInt(420, int32_t(SwapRedBlue(ColorCADToRGB(AColor))));
}

void TkwCADtoDXF::WriteSectionStart(std::string_view AName) {
    WriteStr(0, "SECTION");
    WriteStr(2, AName);
}

void TkwCADtoDXF::WriteSectionEnd() {
    WriteStr(0, "ENDSEC");
}

int32_t TkwCADtoDXF::TextCodePage() const {
    // UTF-8 has no DXF name: the library's code page stands for it.
    const int32_t page = GetConverter()->HeadVarStruct().CodePage;
    return page == 0 || page == 65001 ? platform::AnsiCodePage() : page;
}

std::string TkwCADtoDXF::GetVersionString() const {
    return GetDWGVersionName(Version(), false);
}

// ----- the file

void TkwCADtoDXF::WriteFile(platform::TStream& S) {
    // From R2007 texts are UTF-8; before, the library's code page with escapes.
    FOut = std::make_unique<TkwDxfGroupWriter>(S, Version() >= acR2007, TextCodePage());
    // The writer is bound to the caller's stream, so it must go when this call ends, also when a
    // section throws.
    struct TRelease {
        std::unique_ptr<TkwDxfGroupWriter>& Out;
        ~TRelease() { Out.reset(); }
    } release{FOut};
    // One exporter may save more than once; records and handles noted for the previous file must
    // not count for this one.
    FMadeBlockRecords.clear();
    FMadeHandles.clear();
    // Decided before CLASSES, which declares the variable's class when frames are made.
    FContentOleByImage = ImagesBecomeOle();
    DoProgress(psStarting, 0);
    const int64_t seedAt = WriteHeaderSection();
    DoProgress(psRunning, 1);
    if (Version() >= acR13) WriteClassesSection();
    WriteTablesSection();
    DoProgress(psRunning, 9);
    WriteBlocksSection();
    DoProgress(psRunning, 34);
    WriteEntitiesSection();
    DoProgress(psRunning, 99);
    // R12 has no OBJECTS section: its readers refuse one.
    if (Version() >= acR13) WriteObjectsSection();
    WriteStr(0, "EOF");
    // The position is -1 when no seed was reserved, as before R13.
    if (seedAt >= 0) {
        char seed[kSeedWidth];
        // The seed is taken only now, after the sections have drawn their handles: readers expect
        // it to be the next free one. It must fill just the reserved width, since the text behind
        // it is already written.
        FOut->Patch(seedAt, std::string_view(seed, FormatDxfHex(seed, NewHandle(), kSeedWidth)));
    }
    FOut->Flush();
    DoProgress(psEnding, 100);
}

int64_t TkwCADtoDXF::WriteHeaderSection() {
    // Group 999 is a DXF comment and may stand ahead of the first section.
    if (OutFileInfo()) {
        WriteStr(999, DefaultDrawingComment());
        WriteStr(999, CADImage() ? CADImage()->FileInfo() : std::string_view());
    }
    WriteSectionStart("HEADER");
    int64_t seedAt = -1;
    const TkwHeadVarStruct& vars = GetConverter()->HeadVarStruct();
    for (const TkwHeadVarRow& row : HeadVarRows())
        if (row.Has(hvrWritten)) WriteHeaderVariable(row, vars, seedAt);
    WriteSectionEnd();
    return seedAt;
}

void TkwCADtoDXF::WriteHeaderVariable(const TkwHeadVarRow& ARow, const TkwHeadVarStruct& AVars,
                                      int64_t& ASeedAt) {
    // These rows write their own name, or nothing, so they leave before the name is written below.
    if (ARow.Has(hvrFromDrawing)) {
        WriteDrawingVariable(ARow);
        return;
    }
    // Whatever is to be skipped is decided here: once the name is out, a value has to follow it.
    switch (ARow.Kind) {
        case TkwHeadVarKind::Color:
            // Only an index colour other than by layer.
            if (AVars.CEColor.Active != acIndexColor || AVars.CEColor.Color == 256) return;
            break;
        case TkwHeadVarKind::HandSeed:
            if (Version() < acR13) return;
            break;
        default:
            break;
    }
    WriteStr(9, ARow.Name);
    const int16_t code = ARow.Code;
    switch (ARow.Kind) {
        case TkwHeadVarKind::Real:
            WriteFloat(code, AVars.*ARow.Real);
            break;
        case TkwHeadVarKind::Int:
            // Under isCm the stored unit gives way to 5, the DXF number for centimetres.
            WriteInt(code, isCm && ARow.Name == "$INSUNITS" ? 5 : AVars.*ARow.Int);
            break;
        case TkwHeadVarKind::Flag:
            WriteInt(code, AVars.*ARow.Flag ? 1 : 0);
            break;
        case TkwHeadVarKind::Text:
            WriteStr(code, ARow.Has(hvrTableName) ? MakeValidTableName(AVars.*ARow.Text)
                                                  : AVars.*ARow.Text);
            break;
        case TkwHeadVarKind::Point:
            WritePoint(code, AVars.*ARow.Point);
            break;
        case TkwHeadVarKind::Color:
            // Only index colours come this far, so the number can be written without conversion.
            WriteInt(code, int32_t(AVars.CEColor.Color));
            break;
        case TkwHeadVarKind::LineWeight:
            WriteInt(code, LineWeightToCode(false, AVars.*ARow.Real));
            break;
        case TkwHeadVarKind::AttMode:
            WriteInt(code, int32_t(AVars.AttMode));
            break;
        case TkwHeadVarKind::Dim:
            WriteDimHeaderVariable(ARow, AVars);
            break;
        case TkwHeadVarKind::Version:
            WriteStr(code, GetVersionString());
            break;
        case TkwHeadVarKind::CodePage: {
            // UTF-8 has no DXF name: the library's code page stands for it.
            const int32_t page = AVars.CodePage;
            WriteStr(code, CodePageToDXFName(page == 0 || page == 65001 ? platform::AnsiCodePage()
                                                                        : page));
            break;
        }
        case TkwHeadVarKind::HandSeed:
            // The position travels back through WriteHeaderSection to WriteFile, which patches it.
            ASeedAt = FOut->Reserve(code, kSeedWidth);
            break;
        case TkwHeadVarKind::ClipFrame:
            // Before R2010 the variable is only on or off.
            WriteInt(code, Version() >= acR2010 ? AVars.XClipFrame : (AVars.XClipFrame != 0));
            break;
        case TkwHeadVarKind::Limits:
            break;
    }
}

void TkwCADtoDXF::WriteDimHeaderVariable(const TkwHeadVarRow& ARow, const TkwHeadVarStruct& AVars) {
    const TkwDimVarRow* row = ARow.DimRow();
    if (!row) return;
    const TkwDimStyle& d = AVars.DimProps;
    const int16_t code = ARow.Code;
    // The group code is the header row's; the kind and the member to read come from the dimension
    // row.
    switch (row->Kind) {
        case TkwDimVarKind::Real:
            WriteFloat(code, d.*row->Real);
            break;
        case TkwDimVarKind::Int:
            WriteInt(code, d.*row->Int);
            break;
        case TkwDimVarKind::Flag:
        case TkwDimVarKind::Switch:
            WriteInt(code, d.*row->Flag ? 1 : 0);
            break;
        case TkwDimVarKind::Color:
            WriteInt(code, ColorCADToIndexDefault(d.*row->Color));
            break;
        case TkwDimVarKind::LineWeight:
            WriteInt(code, LineWeightToCode(false, d.*row->Real));
            break;
        case TkwDimVarKind::Text:
            WriteStr(code, d.*row->Text);
            break;
        case TkwDimVarKind::Arrow: {
            // The default arrow and "none set" are written empty.
            const uint8_t kind = HeaderArrowKind(d.Arrows, row->Var);
            WriteStr(code, kind == 0 || kind == 255 ? std::string_view() : GetArrowBlockName(kind));
            break;
        }
        case TkwDimVarKind::TextStyle:
            WriteStr(code, MakeValidTableName(AVars.DimTextStyle));
            break;
    }
}

void TkwCADtoDXF::WriteDrawingVariable(const TkwHeadVarRow& ARow) {
    TkwDXFConverter* conv = GetConverter();
    TkwConverterOwner* image = CADImage();
    if (ARow.Kind == TkwHeadVarKind::Limits) {
        // Without an image the box stays default, and the variable is still written.
        TFRect box = image ? image->Extents() : TFRect{};
        // The $P names are the paper space twins of the model's variables. With two layouts or
        // fewer they are left out, name included.
        if (ARow.Name.starts_with("$P")) {
            // The first paper layout's sheet, when the drawing has more than one.
            if (conv->LayoutsCount() <= 2 || !conv->GetLayout(1)) return;
            box = conv->GetLayout(1)->Box();
        }
        WriteStr(9, ARow.Name);
        // A name ending in MIN takes the left bottom corner, any other the right top one. The zero
        // Z is never written.
        WritePoint2D(ARow.Code, ARow.Name.ends_with("MIN") ? TFPoint{box.Left, box.Bottom, 0}
                                                           : TFPoint{box.Right, box.Top, 0});
    } else if (ARow.Name == "$LTSCALE") {
        WriteStr(9, ARow.Name);
        WriteFloat(ARow.Code, conv->LTScale());
    } else if (ARow.Name == "$TILEMODE") {
        // The model is in view unless the image shows a paper layout.
        const TkwDXFEntity* layout = image ? image->CurrentLayout() : nullptr;
        WriteStr(9, ARow.Name);
        // No image or no current layout also counts as the model, giving 1.
        WriteInt(ARow.Code, !layout || layout == conv->ModelLayout() ? 1 : 0);
    }
}

}  // namespace ravlin
