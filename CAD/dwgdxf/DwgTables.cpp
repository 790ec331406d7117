/*
 * Turns the table entries of a DWG bit stream into the objects of the drawing model. Decoding has
 * two phases: ReadData takes the fields and then the handles strictly in stream order, and Finish,
 * where a class has one, turns remembered handles into objects through the reader. The decoders
 * share the name and flags read by the common head, which later steps may change before they reach
 * the model object in FEntityPtr. Handles follow one another without labels, so one that is not
 * needed must still be read, or those after it would be taken for the wrong thing.
 */
#include "CAD/dwgdxf/DwgTables.h"

#include <algorithm>

#include "CAD/base/Angles.h"
#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBlocks.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "platform/core/TextCase.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

// ----- the common head

void TdwgTableItem::ReadData(TkwBitCursor& c) {
    // The derived decoders call this before anything else: the name and flags lead the entry, and
    // the state bits found later are merged into FFlags.
    ReadTableEntryCommon(c, FFlags, FEntryName);
}

void TdwgTableItem::ReadOwnerAndReactors(TkwBitCursor& c) {
    TdwgObject::ReadOwnerAndReactors(c);
    // The result is dropped, but the read moves on to the handles that belong to the derived
    // entry.
    ReadHandleRef();  // the block of the external reference
}

// Gives the parent under which the model object is filed. Without a decoded owner it falls back to
// the converter's section, and without a converter the result is null.
TkwDXFEntity* TdwgTableItem::OwnerOrSection(TdwgReader* reader, uint8_t section) {
    if (FOwnerObject) return FOwnerObject;
    TkwDXFConverter* conv = reader->Conv();
    return conv ? conv->GetSection(static_cast<TConvSection>(section)) : nullptr;
}

// ----- applications

void TdwgAppID::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    // An application has no handles to resolve, so its name and flags go to the model at once.
    // Without a model object the rest of the entry is still read.
    if (FEntityPtr) {
        FEntityPtr->SetName(FEntryName);
        FEntityPtr->SetFlags(FFlags);
    }
    // Decoded to get past the fields; nothing in it is kept.
    TdwgAppIdData d;
    ReadObjectFields(c, d);
    ReadOwnerAndReactors(c);
}

// Unlike the other tables there is no section to fall back on, so an entry without a decoded owner
// gets null.
TkwDXFEntity* TdwgAppID::GetOwnerEntity(TdwgReader*) {
    return FOwnerObject;
}

// ----- layers

TkwDXFEntity* TdwgLayer::GetOwnerEntity(TdwgReader* reader) {
    return OwnerOrSection(reader, csLayers);
}

// Collects the values in members and leaves the model object alone; Finish hands them over
// together with the line type.
void TdwgLayer::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    const TkwDWGVersion v = FReader->Version();
    TdwgLayerData d;
    ReadObjectFields(c, d);
    // The state bits are folded into the entry flags: 1 for frozen, 2 for frozen in new viewports,
    // 4 for locked. Being off has no flag here and travels separately in FVisible.
    if (d.State & dlbFrozen) FFlags |= 1;
    if (d.State & dlbOff) FVisible = false;
    if (d.State & dlbFrozenInNew) FFlags |= 2;
    if (d.State & dlbLocked) FFlags |= 4;
    // R13 and R14 store neither plotting nor a weight.
    if (v >= acR2000) {
        // Versions before R2000 skip this block and keep the defaults of the class: plotting on
        // and a weight of -3.
        FIsPlotting = (d.State & dlbPlotting) != 0;
        // The weight index starts at bit 5 of the state, so masked bits worth 160 give index 5.
        SetLineWeightIndex(static_cast<uint32_t>(d.State & dlbLineWeight) >> 5);
    }
    FColor = d.Color;
    ReadOwnerAndReactors(c);
    // The line type comes last. An R2000 file has one handle in front of it and an R2007 file two,
    // and skipping the wrong number would make FLType point to a plot style or a material.
    if (v >= acR2000) ReadHandleRef();  // plot style
    if (v >= acR2007) ReadHandleRef();  // material
    FLType = ReadHandleRef();
}

// Runs after decoding because the line type is known by handle alone until the reader can look it
// up. A model object that is not a layer is left untouched.
void TdwgLayer::Finish(TdwgReader* reader) {
    TdwgTableItem::Finish(reader);
    auto* layer = dynamic_cast<TkwDXFLayer*>(FEntityPtr);
    if (!layer) return;
    // Names the drawing program accepts are kept even when our own rules would refuse them.
    layer->SetIsCheckName(false);
    // Has to follow the switch above, which lifts the name check for this call.
    layer->SetName(FEntryName);
    layer->SetLineWeight(FLineWeight);
    layer->SetIsPlotting(FIsPlotting);
    layer->SetVisible(FVisible);
    layer->SetColorCAD(FColor);
    layer->SetFlags(FFlags);
    // Comes after SetFlags so that the flags from the file are not applied over the freeze. The
    // comparison uses the exact upper-case spelling.
    if (layer->Name() == "*ADSK_CONSTRAINTS") layer->SetFrozen(true);
    // A handle that finds nothing, or an object other than a line type, passes null here.
    layer->SetLineType(dynamic_cast<TkwDXFLineType*>(reader->FindObject(FLType)));
}

// ----- text styles

bool TdwgStyle::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    // The base class gets the first chance at the data; what it does not claim is tried here as
    // font data, provided the application is the expected one and the model object is a text
    // style.
    if (TdwgTableItem::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle)) return false;
    auto* style = dynamic_cast<TkwDXFStyle*>(FEntityPtr);
    if (!style) return false;
    // Item 0 is passed over. Strings and integers are told apart by type and not by position, and
    // if several of one type occur the last one wins.
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        if (item.EType == edtString) {
            style->SetFontName(data.GetDataString(i));
        } else if (item.EType == edtInt) {
            TmvFontStyles fontStyle;
            // Bit 24 is italic and bit 25 bold: 0x02000000 gives bold alone, 0x03000000 gives
            // both. A value with neither bit sets an empty style, which clears what was there.
            if (item.Int & (1 << 24)) fontStyle.Include(fmItalic);
            if (item.Int & (1 << 25)) fontStyle.Include(fmBold);
            style->SetFontStyle(fontStyle);
        }
    }
    return true;
}

TkwDXFEntity* TdwgStyle::GetOwnerEntity(TdwgReader* reader) {
    return OwnerOrSection(reader, csStyles);
}

// Reads the whole entry before looking at the model object, so the stream is consumed even when
// there is no style to fill. No further handles follow the common ones, which is why this class
// needs no Finish.
void TdwgStyle::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    TdwgStyleData d;
    ReadObjectFields(c, d);
    // Both bits must be in FFlags before SetFlags passes them on below.
    if (d.ShapeFile) FFlags |= TkwDXFStyle::FlagShapeFile;
    if (d.Vertical) FFlags |= TkwDXFStyle::FlagVertical;
    ReadOwnerAndReactors(c);
    auto* style = dynamic_cast<TkwDXFStyle*>(FEntityPtr);
    if (!style) return;
    style->SetName(FEntryName);
    style->SetFlags(FFlags);
    style->SetFixedHeight(float(d.FixedHeight));
    style->SetWidthFactor(float(d.WidthFactor));
    // The file stores radians and the model wants degrees: about 0.2618 becomes 15.
    style->SetObliqueAngle(float(RadiansToDegrees(d.Oblique)));
    style->SetTextGenFlags(d.Generation);
    style->SetLastHeightUsed(float(d.LastHeight));
    // As a DXF file without a font gives it.
    style->SetPrimaryFont(d.Font.empty() ? DefaultSHXFontName : std::string_view(d.Font));
    style->SetBigFont(d.BigFont);
}

// ----- line types

TkwDXFEntity* TdwgLType::GetOwnerEntity(TdwgReader* reader) {
    return OwnerOrSection(reader, csLTypes);
}

// Cuts one text out of an area in which several are stored end to end, each closed by a zero. With
// the wide bytes 41 00 42 00 00 00, offset 0 gives "AB" and offset 2 gives "B".
std::string DwgLTypeElementText(std::string_view area, uint32_t offset, bool wide,
                                uint16_t codePage) {
    if (offset >= area.size()) return {};
    if (wide) {
        std::u16string units;
        // Steps by whole two-byte units, low byte first; a single byte left at the end is ignored.
        for (size_t i = offset; i + 1 < area.size(); i += 2) {
            const char16_t u =
                static_cast<char16_t>(uint8_t(area[i]) | (uint8_t(area[i + 1]) << 8));
            if (u == 0) break;
            units.push_back(u);
        }
        return platform::Utf16ToUtf8(units);
    }
    const auto begin = area.begin() + offset;
    // Without a closing zero the search stops at the end of the area, and the text is all that
    // remains.
    const auto end = std::find(begin, area.end(), '\0');
    return platform::CodePageToUtf8(std::string(begin, end), codePage);
}

void TdwgLType::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    auto* lineType = dynamic_cast<TkwDXFLineType*>(FEntityPtr);
    // The pattern is filled during decoding, so a missing one ends the entry with an exception
    // instead of being passed over as in the text styles.
    if (!lineType || !lineType->Lines()) throw EdwgError("DWG line type without its pattern");
    lineType->SetName(FEntryName);
    lineType->SetFlags(FFlags);
    TkwLines& lines = *lineType->Lines();
    TdwgLTypeData d;
    ReadObjectFields(c, d);
    ReadOwnerAndReactors(c);
    const bool wide = FReader->Version() >= acR2007;
    // The dashes are already decoded, but each has a style handle that follows the common handles.
    // The loop therefore runs after ReadOwnerAndReactors and reads exactly one handle per dash,
    // text or not.
    for (const TdwgLTypeDash& dash : d.Dashes) {
        auto e = std::make_unique<TkwLTypeElement>();
        e->Dash = dash.Length;
        e->ShapeNumber = static_cast<uint16_t>(dash.Shape);
        e->XOffset = dash.Offset.X;
        e->YOffset = dash.Offset.Y;
        e->Scale = dash.Scale;
        // Radians in the file, degrees in the element.
        e->Rotation = RadiansToDegrees(dash.Rotation);
        e->ComplexType = static_cast<uint8_t>(dash.Kind);
        // A text element keeps the byte offset of its text in the area as its shape number.
        if (e->ComplexType & ltcText) {
            // ShapeNumber still holds the offset at this point, so the text must be fetched before
            // the number is cleared.
            e->Text = DwgLTypeElementText(d.Area, e->ShapeNumber, wide, FReader->CodePage());
            // Otherwise the offset would later pass for the number of a real shape.
            e->ShapeNumber = 0;
        }
        e->HStyle = ReadHandleRef();
        lines.Add(std::move(e));
    }
}

// Replaces the style handles kept by ReadData with the styles themselves. Elements are changed in
// place, so the direction of the loop has no effect on the result.
void TdwgLType::Finish(TdwgReader* reader) {
    TdwgTableItem::Finish(reader);
    TkwLines* lines = FEntityPtr ? FEntityPtr->Lines() : nullptr;
    if (!lines) return;
    for (int32_t i = lines->ElementsCount() - 1; i >= 0; --i) {
        TkwLTypeElement* e = lines->GetElement(i);
        TkwDXFEntity* style = e->HStyle ? reader->FindObject(e->HStyle) : nullptr;
        TkwDXFConverter* conv = reader->Conv();
        TkwDXFEntity* styles = conv ? conv->GetSection(csStyles) : nullptr;
        // The object must be listed in the styles section; a handle leading anywhere else leaves
        // the element without a style.
        e->Style = style && styles && styles->IndexOfEntity(style) >= 0 ? style : nullptr;
    }
}

// ----- dimension styles

namespace {

using DF = TdwgHeadType;
using DR = TdwgDimFieldRule;
// Bounds for the table below, whose rows give the stored type, the variable name, the first and
// last version and a special rule. Row order is the order in the file, so moving a row shifts
// every value after it. A variable that changes place has two rows with separate ranges: DIMTIH
// stands near the top up to R14 and further down from R2000. A row without a name is there to step
// over its value.
constexpr TkwDWGVersion kDimR14 = acR14, kDimR2000 = acR2000, kDimR2007 = acR2007,
                        kDimR2010 = acR2010, kDimLast = acR2018;

// R13 and R14 give the flags and integers first and name their arrow blocks; R2000 and later
// begin with the texts and keep the integers after the sizes.
// clang-format off
constexpr TdwgDimField kDimStyleFields[] = {
    {DF::BB, {}, acR13, kDimR14},  // DIMTOL, DIMLIM
    {DF::B, "DIMTIH", acR13, kDimR14}, {DF::B, "DIMTOH", acR13, kDimR14},
    {DF::B, "DIMSE1", acR13, kDimR14}, {DF::B, "DIMSE2", acR13, kDimR14},
    {DF::B, "DIMALT", acR13, kDimR14},
    {DF::B, {}, acR13, kDimR14},  // DIMTOFL
    {DF::B, "DIMSAH", acR13, kDimR14}, {DF::B, "DIMTIX", acR13, kDimR14},
    {DF::B, {}, acR13, kDimR14},  // DIMSOXD
    {DF::RC, {}, acR13, kDimR14}, {DF::RC, {}, acR13, kDimR14},  // DIMALTD, DIMZIN
    {DF::B, "DIMSD1", acR13, kDimR14}, {DF::B, "DIMSD2", acR13, kDimR14},
    {DF::RC, {}, acR13, kDimR14}, {DF::RC, {}, acR13, kDimR14}, {DF::RC, {}, acR13, kDimR14},
    {DF::B, {}, acR13, kDimR14},
    {DF::RC, {}, acR13, kDimR14}, {DF::RC, {}, acR13, kDimR14}, {DF::RC, {}, acR13, kDimR14},
    {DF::RC, "DIMTAD", acR13, kDimR14, DR::Placement},
    {DF::BS, {}, acR13, kDimR14}, {DF::BS, {}, acR13, kDimR14},  // DIMUNIT, DIMAUNIT
    {DF::BS, "DIMDEC", acR13, kDimR14},
    {DF::BS, {}, acR13, kDimR14}, {DF::BS, {}, acR13, kDimR14}, {DF::BS, {}, acR13, kDimR14},
    {DF::T, "DIMPOST", kDimR2000}, {DF::T, "DIMAPOST", kDimR2000},
    {DF::BD, "DIMSCALE", acR13, kDimLast, DR::ZeroIsHeaderScale},
    {DF::BD, "DIMASZ"}, {DF::BD, "DIMEXO"},
    {DF::BD},  // DIMDLI
    {DF::BD, "DIMEXE"},
    {DF::BD}, {DF::BD}, {DF::BD}, {DF::BD},  // DIMRND, DIMDLE, DIMTP, DIMTM
    // DIMFXL, DIMJOGANG, DIMTFILL, then DIMTFILLCLR as a bare colour.
    {DF::BD, {}, kDimR2007}, {DF::BD, {}, kDimR2007}, {DF::BS, {}, kDimR2007},
    {DF::BS, {}, kDimR2007}, {DF::BL, {}, kDimR2007}, {DF::RC, {}, kDimR2007},
    {DF::BB, {}, kDimR2000},  // DIMTOL, DIMLIM
    {DF::B, "DIMTIH", kDimR2000}, {DF::B, "DIMTOH", kDimR2000},
    {DF::B, "DIMSE1", kDimR2000}, {DF::B, "DIMSE2", kDimR2000},
    {DF::BS, "DIMTAD", kDimR2000, kDimLast, DR::Placement},
    {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000},  // DIMZIN, DIMAZIN
    {DF::BS, {}, kDimR2007},  // DIMARCSYM
    {DF::BD, "DIMTXT"}, {DF::BD, "DIMCEN"},
    {DF::BD}, {DF::BD},  // DIMTSZ, DIMALTF
    {DF::BD, "DIMLFAC"},
    {DF::BD}, {DF::BD},  // DIMTVP, DIMTFAC
    {DF::BD, "DIMGAP"},
    {DF::T, {}, acR13, kDimR14}, {DF::T, {}, acR13, kDimR14},  // DIMPOST, DIMAPOST
    {DF::T, "DIMBLK", acR13, kDimR14}, {DF::T, "DIMBLK1", acR13, kDimR14},
    {DF::T, "DIMBLK2", acR13, kDimR14},
    {DF::CMC, "DIMCLRD", acR13, kDimR14}, {DF::CMC, "DIMCLRE", acR13, kDimR14},
    {DF::CMC, "DIMCLRT", acR13, kDimR14},
    {DF::BD, {}, kDimR2000}, {DF::B, {}, kDimR2000}, {DF::BS, {}, kDimR2000},  // DIMALTRND, DIMALT, DIMALTD
    {DF::B, {}, kDimR2000},  // DIMTOFL
    {DF::B, "DIMSAH", kDimR2000}, {DF::B, "DIMTIX", kDimR2000},
    {DF::B, {}, kDimR2000},  // DIMSOXD
    {DF::CMC, "DIMCLRD", kDimR2000}, {DF::CMC, "DIMCLRE", kDimR2000},
    {DF::CMC, "DIMCLRT", kDimR2000},
    {DF::BS, {}, kDimR2000},  // DIMADEC
    {DF::BS, "DIMDEC", kDimR2000},
    {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000},  // DIMTDEC DIMALTU DIMALTTD
    {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000},
    {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000},
    {DF::B, "DIMSD1", kDimR2000}, {DF::B, "DIMSD2", kDimR2000},
    {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000}, {DF::BS, {}, kDimR2000},
    {DF::BS, {}, kDimR2000}, {DF::B, {}, kDimR2000}, {DF::BS, {}, kDimR2000},
    {DF::B, {}, kDimR2007},  // DIMFXLON
    // DIMTXTDIRECTION, DIMALTMZF, DIMALTMZS, DIMMZF, DIMMZS
    {DF::B, {}, kDimR2010}, {DF::BD, {}, kDimR2010}, {DF::T, {}, kDimR2010},
    {DF::BD, {}, kDimR2010}, {DF::T, {}, kDimR2010},
    {DF::BS, "DIMLWD", kDimR2000}, {DF::BS, "DIMLWE", kDimR2000},
};
// clang-format on

// A line weight of the file: positive values are hundredths of a millimetre, the others the
// by-layer, by-block and default codes.
double DimStyleLineWeight(int32_t stored) {
    // A stored 25 becomes 0.25, while 0 and -3 come back unchanged.
    return stored > 0 ? stored * 0.01 : stored;
}

}  // namespace

// The span looks into a constant table that lives as long as the program, so it may be kept.
std::span<const TdwgDimField> DwgDimStyleFields() {
    return kDimStyleFields;
}

TkwDXFEntity* TdwgDimStyle::GetOwnerEntity(TdwgReader* reader) {
    return OwnerOrSection(reader, csDimStyles);
}

void TdwgDimStyle::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    // A reference is needed by the field callback below, so an object of another kind is refused
    // before the fields are read.
    auto& style = [this]() -> TkwDXFDimensionStyle& {
        auto* s = dynamic_cast<TkwDXFDimensionStyle*>(FEntityPtr);
        if (!s)
            throw EdwgError("DWG dimension style decoded into a drawing object of another kind");
        return *s;
    }();
    style.SetName(FEntryName);
    const TdwgHeaderVariables& header = FReader->Header();
    // The header may name its current style by handle or by name, and either match is enough. A
    // zero handle and an empty name mean "not given" and must not match an entry that lacks them
    // too. FCurrent has to be settled before the fields, because SetArrowsByName consults it.
    FCurrent = (header.Handles.DIMSTYLE != 0 && header.Handles.DIMSTYLE == FHandle) ||
               (!header.Vars.DimStyle.empty() && IsEqualText(header.Vars.DimStyle, FEntryName));
    // The current style starts from the header's values; the entry's own fields follow.
    if (FCurrent) style.InitProps(&header.Vars);
    TdwgDimStyleData d;
    ReadObjectFields(c, d, [&](TdwgFieldIn& in) { ReadFields(in, style); });
    // The entry has a flag of its own among the fields, so the flags are complete after
    // ReadObjectFields.
    style.SetFlags(FFlags | int32_t(d.Flag));
    ReadOwnerAndReactors(c);
    FTextStyle = ReadHandleRef();
    if (FReader->Version() >= acR2000) {
        // The leader's arrow comes first in the file, then DIMBLK, DIMBLK1 and DIMBLK2. Slots
        // count from 1, so the four handles land in FArrows at 3, 0, 1 and 2.
        for (int slot : {4, 1, 2, 3}) {
            const uint64_t h = ReadHandleRef();
            FArrows[size_t(slot - 1)] = TkwLinkObject(h, lodtHandle);
        }
    }
    if (FReader->Version() >= acR2007)
        for (int i = 0; i < 3; ++i) ReadHandleRef();  // DIMLTYPE DIMLTEX1 DIMLTEX2
}

// Walks the field table over the stream and hands each value to the store function, which picks
// the setter by the kind of the model's variable. Arrow names are gathered on the way and dealt
// with once the fields are done.
void TdwgDimStyle::ReadFields(TdwgFieldIn& in, TkwDXFDimensionStyle& s) {
    std::array<std::string, 3> arrowNames;
    const auto store = [&](const TdwgDimField& f, const TkwDimVarRow* row, TdwgHeadValue& v) {
        // Without a row the model has no such variable, and the value, already read, is let go.
        if (!row) return;
        switch (row->Kind) {
            case TkwDimVarKind::Int: {
                // Whole numbers also arrive in the Real member of the value.
                const auto value = static_cast<int32_t>(v.Real);
                // Text placement is forced into the range 0 to pvJIS, so a stored -1 becomes 0;
                // other integers pass as they are.
                s.SetDimInt(*row,
                            f.Rule == DR::Placement ? std::clamp(value, 0, int32_t(pvJIS)) : value);
                break;
            }
            case TkwDimVarKind::Flag:
            case TkwDimVarKind::Switch:
                s.SetDimFlag(*row, v.Real != 0);
                break;
            case TkwDimVarKind::LineWeight:
                s.SetDimReal(*row, DimStyleLineWeight(static_cast<int32_t>(v.Real)));
                break;
            case TkwDimVarKind::Real:
                // A stored scale of 0 takes the header's scale, while 2.5, say, is kept.
                if (f.Rule == DR::ZeroIsHeaderScale && v.Real == 0)
                    s.SetDimReal(*row, FReader->Header().Vars.DimProps.Scale);
                else
                    s.SetDimReal(*row, v.Real);
                break;
            case TkwDimVarKind::Color:
                s.SetDimColor(*row, v.Color);
                break;
            case TkwDimVarKind::Text: {
                // The row holds a pointer to the text member of the properties, so a copy is
                // changed and set back as a whole.
                TkwDimStyle props = s.DimProps();
                props.*row->Text = std::move(v.Text);
                s.SetDimProps(props);
                break;
            }
            case TkwDimVarKind::Arrow:
                // The subtraction gives 0, 1 and 2 for DIMBLK, DIMBLK1 and DIMBLK2, which relies
                // on these being neighbours in the enumeration.
                arrowNames[size_t(row->Var - vnDIMBLK)] = std::move(v.Text);
                break;
            // The text style is no field of this list: ReadData takes it from the handles.
            case TkwDimVarKind::TextStyle:
                break;
        }
    };
    DwgDimFieldsVisit(in, kDimStyleFields, kDimFieldNothing, store);
    // Later versions give arrows by handle. Calling this for them would overwrite the arrow kinds
    // with those of three empty names.
    if (in.Version() <= acR14) SetArrowsByName(arrowNames);
}

// Settles the arrow kind for the model and the link that Finish resolves. The kind 255 stands for
// a name that is not one of the known arrows. Three slots are handled, so the leader's link stays
// empty in these versions.
void TdwgDimStyle::SetArrowsByName(const std::array<std::string, 3>& names) {
    auto& s = dynamic_cast<TkwDXFDimensionStyle&>(*FEntityPtr);
    const TkwArrows& headerKinds = FReader->Header().Vars.DimProps.Arrows;
    TkwDimStyle props = s.DimProps();
    for (int i = 0; i < 3; ++i) {
        std::string name = names[size_t(i)];
        uint8_t kind = GetArrowTypeByName(name, 255);
        // An empty name borrows from the header for the current style alone, and just when the
        // header itself has a known kind.
        if (FCurrent && name.empty() && kind == 255 && uint8_t(headerKinds.Blks(i)) != 255)
            kind = uint8_t(headerKinds.Blks(i));
        // A known kind brings its own block name, so a kind taken from the header also gets a link
        // although the entry's name was empty. An unknown name is kept and looked up as an
        // ordinary block.
        if (kind != 255) name = GetArrowBlockName(kind);
        // The kind is stored signed: 255 becomes -1, and the cast back to unsigned, as used above
        // for the header, restores 255.
        props.Arrows.Blks(i) = int8_t(kind);
        if (!name.empty()) FArrows[size_t(i)] = TkwLinkObject(name);
    }
    s.SetDimProps(props);
}

void TdwgDimStyle::Finish(TdwgReader* reader) {
    TdwgTableItem::Finish(reader);
    auto* s = dynamic_cast<TkwDXFDimensionStyle*>(FEntityPtr);
    if (!s) return;
    TkwDXFConverter* conv = reader->Conv();
    // The text style is sought in three steps: the entry's own handle, the header's handle if the
    // entry has none, and the header's style name if the handle led to no text style. If all fail
    // the model keeps what it had.
    const uint64_t textStyle = FTextStyle ? FTextStyle : reader->Header().Handles.DIMTXTSTY;
    TkwDXFEntity* style = dynamic_cast<TkwDXFStyle*>(reader->FindObject(textStyle));
    const std::string& headerName = reader->Header().Vars.DimTextStyle;
    if (!style && conv && !headerName.empty()) style = conv->StyleByName(headerName);
    if (style) s->SetTextStyle(style);
    TkwDXFEntity* blocks = conv ? conv->GetSection(csBlocks) : nullptr;
    // The slot constants count from 1, as in ArrowLink, hence the subtraction for the index.
    for (uint8_t slot : {TkwDXFDimensionStyle::SlotBlk, TkwDXFDimensionStyle::SlotLeader,
                         TkwDXFDimensionStyle::SlotBlk1, TkwDXFDimensionStyle::SlotBlk2}) {
        std::optional<TkwLinkObject>& link = FArrows[slot - 1u];
        if (!link) continue;
        TkwDXFEntity* found = nullptr;
        // Links by name are searched in the blocks section, which needs a converter; links by
        // handle go through the reader and count only if they lead to a block record.
        switch (link->LinkType()) {
            case lodtName:
            case lodtDimArrow:
                if (blocks) found = link->GetObject(blocks);
                break;
            case lodtHandle:
                found = dynamic_cast<TkwDXFBlockRecord*>(reader->FindObject(link->Handle()));
                break;
            default:
                break;
        }
        // An arrow that was not found leaves its slot as it was.
        if (found) s->SetArrowBlock(slot, found);
    }
}

// ----- viewport records

TkwDXFEntity* TdwgVPort::GetOwnerEntity(TdwgReader* reader) {
    return OwnerOrSection(reader, csVPorts);
}

void TdwgVPort::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    auto* vp = dynamic_cast<TkwDXFVport*>(FEntityPtr);
    if (!vp) throw EdwgError("DWG viewport record without its drawing object");
    const TkwDWGVersion v = FReader->Version();
    // The model gets the upper-case name, so "*Active" is stored as "*ACTIVE". FEntryName keeps
    // the spelling of the file.
    vp->SetName(UpperCaseAscii(FEntryName));
    vp->SetFlags(FFlags);
    TdwgVPortData d;
    ReadObjectFields(c, d);
    vp->SetViewHeight(d.ViewHeight);
    const double width = d.ViewWidth;
    // The file stores a width, the model a ratio: 20 wide and 10 high gives 2. The height must be
    // set first because it is read back here; with a height of 0 the width itself is used to avoid
    // the division.
    vp->SetViewAspectRatio(vp->ViewHeight() != 0 ? width / vp->ViewHeight() : width);
    vp->SetViewCenterPoint({d.Center.X, d.Center.Y, 0});
    vp->SetViewTarget(d.Target);
    vp->SetViewDirection(d.Direction);
    // The factor is 180 divided by pi, so a quarter turn in radians becomes 90.
    vp->SetViewTwistAngle(static_cast<float>(d.Twist * 57.29577951308232));
    vp->SetCircleZoomPercent(d.CircleZoom);
    if (v >= acR2000) {
        vp->SetUCSVP(d.UCSPerViewport);
        vp->SetUCSOrigin(d.UCSOrigin);
        vp->SetUCSXDir(d.UCSXAxis);
        vp->SetUCSYDir(d.UCSYAxis);
    }
    ReadOwnerAndReactors(c);
    if (v >= acR2007)
        for (int i = 0; i < 3; ++i) ReadHandleRef();  // background, visual style, sun
    if (v >= acR2000)
        for (int i = 0; i < 2; ++i) ReadHandleRef();  // named UCS, base UCS
}

void TdwgVPort::Finish(TdwgReader* reader) {
    TdwgTableItem::Finish(reader);
    TdwgDrawingHandles& h = reader->Handles();
    // Several viewports may share this name when the screen is tiled; the first one finished is
    // taken, since a handle other than 0 blocks the rest. Case is ignored because FEntryName was
    // not converted.
    if (h.ActiveViewport == 0 && platform::SameText(FEntryName, "*ACTIVE"))
        h.ActiveViewport = FHandle;
}

// ----- block records

TdwgBlockRecord::TdwgBlockRecord() : FBlock(std::make_unique<TdwgBlock>()) {}

// Defined here because the header only declares TdwgBlock, and deleting it through the unique
// pointer needs the full type.
TdwgBlockRecord::~TdwgBlockRecord() = default;

TkwDXFEntity* TdwgBlockRecord::GetOwnerEntity(TdwgReader* reader) {
    return OwnerOrSection(reader, csBlockRecords);
}

// A record taken over from the reader may already be in the group. Its present index is then
// returned instead of adding it twice; -1 means there is no record.
int32_t TdwgBlockRecord::AddToOwner(TkwDXFEntity* group) {
    if (!FEntityPtr) return -1;
    const int32_t at = group->IndexOfEntity(FEntityPtr);
    return at >= 0 ? at : group->AddEntity(FEntityPtr);
}

// Both the decoder and the object map must switch to the same record, or a lookup by handle would
// still find the replaced one.
void TdwgBlockRecord::UseReaderRecord(TkwDXFEntity* block) {
    TkwDXFEntity* record = BlockRecordOf(block);
    if (!record) return;  // a reader without a drawing has no blocks of its own
    UseModelEntity(record);
    FReader->ObjMap().SetObject(FMapIndex, record);
}

std::string TdwgBlockRecord::SettleName(std::string name) {
    int32_t at = -1;
    TdwgObject* control = FReader->BlockRecordControl();
    const bool listed = control && control->IndexOfChild(at, FHandle);
    // A bare two-character name such as "*U" is shared by many anonymous blocks. It counts as one
    // if the anonymous flag is set or the letter is D or E, for which the flag is not required.
    const bool numbered =
        name.size() == 2 && name[0] == '*' && ((FFlags & 1) || name[1] == 'D' || name[1] == 'E');
    if (numbered) {
        if (listed) {
            // The position in the control object's list makes the name unique: "*U" at position 12
            // becomes "*U12". A record that is not listed keeps the bare name.
            name += std::to_string(at);
            FFlags |= 1;
        }
        return name;
    }
    std::string upper = UpperCaseAscii(name);
    // An older spelling with a leading dollar sign is treated like the asterisk. The change
    // affects the comparison alone; the returned name keeps its first character.
    if (!upper.empty() && upper[0] == '$') upper[0] = '*';
    if (upper != "*PAPER_SPACE") return name;
    // The reader's paper space keeps the plain name and moves to the reader's block; another
    // listed one is numbered, so "*Paper_Space" at position 3 becomes "*Paper_Space3".
    if (FHandle == FReader->PaperRecordHandle()) {
        UseReaderRecord(FReader->PaperBlock());
    } else if (listed) {
        name += std::to_string(at);
    }
    return name;
}

void TdwgBlockRecord::ReadData(TkwBitCursor& c) {
    TdwgTableItem::ReadData(c);
    const TkwDWGVersion v = FReader->Version();
    TdwgBlockRecordData d;
    ReadObjectFields(c, d);
    // These bits must be in place before SettleName, which tests the anonymous bit and may add it.
    if (d.Anonymous) FFlags |= 1;
    if (d.HasAttribs) FFlags |= 2;
    if (d.Xref) FFlags |= 4;
    if (d.Overlay) FFlags |= 8;
    // A handle of 0 is excluded so that an unset model-space handle cannot match.
    if (FHandle != 0 && FHandle == FReader->ModelRecordHandle())
        UseReaderRecord(FReader->ModelBlock());
    // May exchange FEntityPtr for the reader's paper-space record, so the record and its block are
    // fetched afterwards.
    const std::string name = SettleName(FEntryName);
    auto* record = dynamic_cast<TkwDXFBlockRecord*>(FEntityPtr);
    auto* block = record ? dynamic_cast<TkwDXFBlock*>(record->Block()) : nullptr;
    if (!block) throw EdwgError("DWG block record without its block");
    // Gives the BLOCK decoder its target; ReadBlockEntity does nothing without one.
    FBlock->SetBlock(block);
    record->SetName(name);
    // The stored count is taken for blocks with content of their own, not for references or
    // overlays.
    if (v >= acR2004 && !d.Xref && !d.Overlay) FSubEnts = d.OwnedCount;
    block->SetFlags(FFlags);
    block->SetOffset(d.Base);
    block->SetXrefPath(d.XrefPath);
    const int64_t inserts = d.Inserts;
    if (v >= acR2000) record->SetDescription(d.Description);
    ReadOwnerAndReactors(c);
    // The handles come in a fixed order: the BLOCK entity, the children, the end of the block,
    // then from R2000 the inserts and the layout.
    FBlockEntity = ReadHandleRef();
    ReadChildHandles(c, FFlags);
    FBlockEnd = ReadHandleRef();
    if (v >= acR2000) {
        // The number of inserts comes from the file, so it is checked against the handle stream
        // before it drives the loop. The insert handles are dropped, but the layout lies behind
        // them.
        CheckCount(*FPHnds, inserts, 8);
        for (int64_t i = 0; i < inserts; ++i) ReadHandleRef();
        FLayout = ReadHandleRef();
    }
}

void TdwgBlockRecord::Finish(TdwgReader* reader) {
    // The BLOCK entity is read into the block before the common finishing step, so that the
    // block's own data precede its entities.
    ReadBlockEntity(reader);
    TdwgTableItem::Finish(reader);
}

// Finds the BLOCK entity by handle in the object map and decodes it straight into FBlock, whose
// target ReadData has set.
void TdwgBlockRecord::ReadBlockEntity(TdwgReader* reader) {
    if (FBlockEntity == 0 || !FBlock->Entity()) return;
    TkwObjectsMap& map = reader->ObjMap();
    const int32_t index = map.IndexOfHandle(FBlockEntity);
    // A handle missing from the map is ignored, and an entity already loaded is not decoded a
    // second time.
    if (index < 0 || map.GetObjectLoaded(index)) return;
    if (!reader->DataBase().ReadObjectInto(map.GetMapElement(index).Location, *FBlock, index, 4))
        return;
    // Reached after a successful read; a failed one leaves the block with what the record gave it.
    FBlock->Finish(reader);
}

}  // namespace ravlin
