#include "CAD/dwgdxf/DwgHeaderVars.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgHeaderFields.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/DimensionVariables.h"

namespace ravlin {

namespace {

using F = TdwgHeadType;

// R13 and R14 give the flags and some integers ahead of the rest.
// clang-format off
constexpr TdwgDimField kDimFieldsR13[] = {
    {F::BB},  // DIMTOL, DIMLIM
    {F::B, "DIMTIH"}, {F::B, "DIMTOH"}, {F::B, "DIMSE1"}, {F::B, "DIMSE2"}, {F::B, "DIMALT"},
    {F::B},  // DIMTOFL
    {F::B, "DIMSAH"}, {F::B, "DIMTIX"}, {F::B}, {F::RC}, {F::RC},
    {F::B, "DIMSD1"}, {F::B, "DIMSD2"},
    {F::RC}, {F::RC}, {F::RC}, {F::B}, {F::RC}, {F::RC}, {F::RC},
    {F::RC, "DIMTAD"}, {F::BS}, {F::BS}, {F::BS, "DIMDEC"}, {F::BS}, {F::BS}, {F::BS},
    {F::H},  // DIMTXSTY
};
// clang-format on

constexpr TkwDWGVersion kFrom2000 = acR2000, kFrom2007 = acR2007, kFrom2010 = acR2010;

// clang-format off
constexpr TdwgDimField kDimFields[] = {
    {F::T, "DIMPOST", kFrom2000}, {F::T, "DIMAPOST", kFrom2000},
    {F::BD, "DIMSCALE"}, {F::BD, "DIMASZ"}, {F::BD, "DIMEXO"},
    {F::BD},  // DIMDLI
    {F::BD, "DIMEXE"}, {F::BD}, {F::BD}, {F::BD}, {F::BD},
    {F::BD, {}, kFrom2007}, {F::BD, {}, kFrom2007}, {F::BS, {}, kFrom2007},
    {F::CMC, {}, kFrom2007},  // DIMTFILLCLR
    {F::BB, {}, kFrom2000},  // DIMTOL, DIMLIM
    {F::B, "DIMTIH", kFrom2000}, {F::B, "DIMTOH", kFrom2000}, {F::B, "DIMSE1", kFrom2000},
    {F::B, "DIMSE2", kFrom2000}, {F::BS, "DIMTAD", kFrom2000}, {F::BS, {}, kFrom2000},
    {F::BS, {}, kFrom2000},
    {F::BS, {}, kFrom2007},  // DIMARCSYM
    {F::BD, "DIMTXT"}, {F::BD, "DIMCEN"},
    {F::BD},  // DIMTSZ
    {F::BD, "DIMALTF"}, {F::BD, "DIMLFAC"}, {F::BD}, {F::BD}, {F::BD, "DIMGAP"},
    {F::T, "DIMPOST", acR13, acR14}, {F::T, "DIMAPOST", acR13, acR14},
    {F::T, "DIMBLK", acR13, acR14}, {F::T, "DIMBLK1", acR13, acR14},
    {F::T, "DIMBLK2", acR13, acR14},
    {F::BD, {}, kFrom2000},  // DIMALTRND
    {F::B, "DIMALT", kFrom2000}, {F::BS, {}, kFrom2000}, {F::B, {}, kFrom2000},
    {F::B, "DIMSAH", kFrom2000}, {F::B, "DIMTIX", kFrom2000},
    {F::B, {}, kFrom2000},  // DIMSOXD
    {F::CMC, "DIMCLRD"}, {F::CMC, "DIMCLRE"}, {F::CMC, "DIMCLRT"},
    {F::BS, {}, kFrom2000},  // DIMADEC
    {F::BS, "DIMDEC", kFrom2000},
    {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000},
    {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000},
    {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000},
    {F::B, "DIMSD1", kFrom2000}, {F::B, "DIMSD2", kFrom2000},
    {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000}, {F::BS, {}, kFrom2000},
    {F::BS, {}, kFrom2000}, {F::B, {}, kFrom2000}, {F::BS, {}, kFrom2000},
    {F::B, {}, kFrom2007},  // DIMFXLON
    {F::B, {}, kFrom2010}, {F::BD, {}, kFrom2010}, {F::T, {}, kFrom2010},
    {F::BD, {}, kFrom2010}, {F::T, {}, kFrom2010},
    {F::H, "DIMTXSTY", kFrom2000}, {F::H, "DIMLDRBLK", kFrom2000}, {F::H, "DIMBLK", kFrom2000},
    {F::H, "DIMBLK1", kFrom2000}, {F::H, "DIMBLK2", kFrom2000},
    {F::H, {}, kFrom2007}, {F::H, {}, kFrom2007}, {F::H, {}, kFrom2007},
    {F::BS, "DIMLWD", kFrom2000}, {F::BS, "DIMLWE", kFrom2000},
};
// clang-format on

using HT = TdwgHeadType;
using HV = TdwgHeadVar;
using HS = TkwHeadVarStruct;

// The fields the writer writes after the last the reader reads are those of R2000 and R2004.
constexpr TkwDWGVersion kWrittenTo = acR2004;

// clang-format off
constexpr TdwgHeadField kHeaderFields[] = {
    {HT::BLL, "REQUIREDVERSIONS", {}, 0, acR2013},
    {HT::BD, {}, {}, 412148564080.0}, {HT::BD, {}, {}, 1}, {HT::BD, {}, {}, 1}, {HT::BD, {}, {}, 1},
    {.Type = HT::T, .Text = "m"}, {HT::T}, {HT::T}, {HT::T},
    {HT::BL}, {HT::BL},
    {HT::BS, {}, {}, 0, acR13, acR14},
    {HT::H, {}, HV::ViewportEntityHeader, 0, acR13, acR2000},
    {HT::B, "DIMASO", {}, 1}, {HT::B, "DIMSHO", {}, 1}, {HT::B, "DIMSAV", {}, 0, acR13, acR14},
    {HT::B, "PLINEGEN"}, {HT::B, "ORTHOMODE"}, {HT::B, "REGENMODE", {}, 1},
    {HT::B, "FILLMODE", {}, 1}, {HT::B, "QTEXTMODE"}, {HT::B, "PSLTSCALE", {}, 1},
    {HT::B, "LIMCHECK"}, {HT::B, "BLIPMODE", {}, 0, acR13, acR14}, {HT::B, {}, {}, 0, acR2004},
    {HT::B, "USRTIMER", {}, 1}, {HT::B, "SKPOLY"}, {HT::B, "ANGDIR"}, {HT::B, "SPLFRAME"},
    {HT::B, "ATTREQ", {}, 0, acR13, acR14}, {HT::B, "ATTDIA", {}, 0, acR13, acR14},
    {HT::B, "MIRRTEXT"}, {HT::B, "WORLDVIEW", {}, 1}, {HT::B, "WIREFRAME", {}, 0, acR13, acR14},
    {.Type = HT::B, .Name = "TILEMODE", .Var = HV::TileMode, .Int = &HS::TileMode},
    {HT::B, "PLIMCHECK"}, {HT::B, "VISRETAIN", {}, 1}, {HT::B, "DELOBJ", {}, 0, acR13, acR14},
    {HT::B, "DISPSILH"}, {HT::B, "PELLIPSE"},
    {HT::BS, "PROXYGRAPHICS", {}, 1}, {HT::BS, "DRAGMODE", {}, 0, acR13, acR14},
    {HT::BS, "TREEDEPTH", {}, 3020}, {HT::BS, "LUNITS", {}, 2}, {HT::BS, "LUPREC", {}, 4},
    {HT::BS, "AUNITS"}, {HT::BS, "AUPREC"}, {HT::BS, "OSMODE", {}, 0, acR13, acR14},
    {HT::BS, "ATTMODE", HV::AttMode},
    {HT::BS, "COORDS", {}, 0, acR13, acR14},
    {.Type = HT::BS, .Name = "PDMODE", .Int = &HS::PointDisplayMode},
    {HT::BS, "PICKSTYLE", {}, 0, acR13, acR14},
    {HT::BL, {}, {}, 0, acR2004}, {HT::BL, {}, {}, 0, acR2004}, {HT::BL, {}, {}, 0, acR2004},
    {HT::BS, "USERI1"}, {HT::BS, "USERI2"}, {HT::BS, "USERI3"}, {HT::BS, "USERI4"},
    {HT::BS, "USERI5"}, {HT::BS, "SPLINESEGS", {}, 8}, {HT::BS, "SURFU", {}, 6},
    {HT::BS, "SURFV", {}, 6}, {HT::BS, "SURFTYPE", {}, 6}, {HT::BS, "SURFTAB1", {}, 6},
    {HT::BS, "SURFTAB2", {}, 6}, {HT::BS, "SPLINETYPE", {}, 6}, {HT::BS, "SHADEDGE", {}, 3},
    {HT::BS, "SHADEDIF", {}, 70}, {HT::BS, "UNITMODE"}, {HT::BS, "MAXACTVP", {}, 64},
    {HT::BS, "ISOLINES", HV::Isolines, 4}, {HT::BS, "CMLJUST"}, {HT::BS, "TEXTQLTY", {}, 50},
    {.Type = HT::BD, .Name = "LTSCALE", .Real = &HS::LTScale},
    {.Type = HT::BD, .Name = "TEXTSIZE", .Real = &HS::TextSize},
    {HT::BD, "TRACEWID", {}, 1}, {HT::BD, "SKETCHINC", {}, 1},
    {.Type = HT::BD, .Name = "FILLETRAD", .Real = &HS::FilletRadius},
    {HT::BD, "THICKNESS"}, {HT::BD, "ANGBASE"},
    {.Type = HT::BD, .Name = "PDSIZE", .Real = &HS::PointDisplaySize},
    {HT::BD, "PLINEWID"}, {HT::BD, "USERR1"}, {HT::BD, "USERR2"}, {HT::BD, "USERR3"},
    {HT::BD, "USERR4"}, {HT::BD, "USERR5"}, {HT::BD, "CHAMFERA"}, {HT::BD, "CHAMFERB"},
    {HT::BD, "CHAMFERC"}, {HT::BD, "CHAMFERD"}, {HT::BD, "FACETRES", {}, 0.5},
    {HT::BD, "CMLSCALE", {}, 20},
    {.Type = HT::BD, .Name = "CELTSCALE", .Real = &HS::CELTScale},
    {.Type = HT::T, .Name = "MENUNAME", .Text = "."},
    {HT::Stamp, "TDCREATE", HV::Created}, {HT::Stamp, "TDUPDATE", HV::Modified},
    {HT::BL, {}, {}, 0, acR2004}, {HT::BL, {}, {}, 0, acR2004}, {HT::BL, {}, {}, 0, acR2004},
    {HT::Stamp, "TDINDWG", HV::EditingTime}, {HT::Stamp, "TDUSRTIMER"},
    {.Type = HT::CMC, .Name = "CECOLOR", .Color = &HS::CEColor},
    {HT::HandSeed, "HANDSEED", HV::HandSeed},
    {HT::H, "CLAYER", HV::CLayer}, {HT::H, "TEXTSTYLE", HV::TextStyle},
    {HT::H, "CELTYPE", HV::CELType}, {HT::H, "CMATERIAL", {}, 0, acR2007},
    {HT::H, "DIMSTYLE", HV::DimStyle}, {HT::H, "CMLSTYLE", HV::CMLStyle},
    {HT::BD, "PSVPSCALE", {}, 0, acR2000},
    // Paper space, then model space.
    {HT::BD3, "PINSBASE"}, {HT::BD3, "PEXTMIN", HV::PaperExtMin},
    {HT::BD3, "PEXTMAX", HV::PaperExtMax},
    {HT::RD2, "PLIMMIN", HV::PaperLimMin}, {HT::RD2, "PLIMMAX", HV::PaperLimMax},
    {HT::BD, "PELEVATION"}, {HT::BD3, "PUCSORG"}, {HT::BD3, "PUCSXDIR", HV::PaperUcsXDir},
    {HT::BD3, "PUCSYDIR", HV::PaperUcsYDir}, {HT::H, "PUCSNAME"},
    {HT::H, "PUCSORTHOREF", {}, 0, acR2000}, {HT::BS, "PUCSORTHOVIEW", {}, 0, acR2000},
    {HT::H, "PUCSBASE", {}, 0, acR2000},
    {HT::BD3, "PUCSORGTOP", {}, 0, acR2000}, {HT::BD3, "PUCSORGBOTTOM", {}, 0, acR2000},
    {HT::BD3, "PUCSORGLEFT", {}, 0, acR2000}, {HT::BD3, "PUCSORGRIGHT", {}, 0, acR2000},
    {HT::BD3, "PUCSORGFRONT", {}, 0, acR2000}, {HT::BD3, "PUCSORGBACK", {}, 0, acR2000},
    {.Type = HT::BD3, .Name = "INSBASE", .Point = &HS::InsBase},
    {.Type = HT::BD3, .Name = "EXTMIN", .Var = HV::ExtMin, .Point = &HS::ExtMim},
    {.Type = HT::BD3, .Name = "EXTMAX", .Var = HV::ExtMax, .Point = &HS::ExtMax},
    {HT::RD2, "LIMMIN", HV::LimMin}, {HT::RD2, "LIMMAX", HV::LimMax}, {HT::BD, "ELEVATION"},
    {.Type = HT::BD3, .Name = "UCSORG", .Point = &HS::UCSORG},
    {.Type = HT::BD3, .Name = "UCSXDIR", .Point = &HS::UCSXDir},
    {.Type = HT::BD3, .Name = "UCSYDIR", .Point = &HS::UCSYDir},
    {HT::H, "UCSNAME"},
    {HT::H, "UCSORTHOREF", {}, 0, acR2000}, {HT::BS, "UCSORTHOVIEW", {}, 0, acR2000},
    {HT::H, "UCSBASE", {}, 0, acR2000},
    {HT::BD3, "UCSORGTOP", {}, 0, acR2000}, {HT::BD3, "UCSORGBOTTOM", {}, 0, acR2000},
    {HT::BD3, "UCSORGLEFT", {}, 0, acR2000}, {HT::BD3, "UCSORGRIGHT", {}, 0, acR2000},
    {HT::BD3, "UCSORGFRONT", {}, 0, acR2000}, {HT::BD3, "UCSORGBACK", {}, 0, acR2000},
    {HT::Dims},
    {HT::HOwner, "BLOCK_RECORD control", HV::BlockControl},
    {HT::HOwner, "LAYER control", HV::LayerControl},
    {HT::HOwner, "STYLE control", HV::StyleControl},
    {HT::HOwner, "LTYPE control", HV::LTypeControl}, {HT::HOwner, "VIEW control", HV::ViewControl},
    {HT::HOwner, "UCS control", HV::UcsControl}, {HT::HOwner, "VPORT control", HV::VPortControl},
    {HT::HOwner, "APPID control", HV::AppIdControl},
    {HT::HOwner, "DIMSTYLE control", HV::DimStyleControl},
    {HT::HOwner, "VX control", HV::VpEntHdrControl, 0, acR13, acR2000},
    {HT::H, "ACAD_GROUP", HV::GroupDict}, {HT::H, "ACAD_MLINESTYLE", HV::MLStyleDict},
    {HT::HOwner, "NAMED OBJECTS", HV::NamedObjects},
    {HT::BS, "TSTACKALIGN", {}, 1, acR2000}, {HT::BS, "TSTACKSIZE", {}, 70, acR2000},
    {HT::T, "HYPERLINKBASE", {}, 0, acR2000}, {HT::T, "STYLESHEET", {}, 0, acR2000},
    {HT::H, "ACAD_LAYOUT", HV::LayoutDict, 0, acR2000},
    {HT::H, "ACAD_PLOTSETTINGS", HV::PlotSettingsDict, 0, acR2000},
    {HT::H, "ACAD_PLOTSTYLENAME", {}, 0, acR2000},
    {HT::H, "ACAD_MATERIAL", HV::MaterialDict, 0, acR2004},
    {HT::H, "ACAD_COLOR", HV::ColorDict, 0, acR2004},
    {HT::H, "ACAD_VISUALSTYLE", {}, 0, acR2007}, {HT::H, {}, {}, 0, acR2013},
    {HT::BL, "FLAGS", HV::Flags, 0, acR2000},
    {.Type = HT::BS, .Name = "INSUNITS", .From = acR2000, .Int = &HS::InsUnits},
    {HT::PlotStyle, "CEPSNTYPE", {}, 0, acR2000},
    {HT::T, "FINGERPRINTGUID", {}, 0, acR2000, acR2018, "{E44D33DF-D2B9-48AE-8431-27F629E25DDD}"},
    {HT::T, "VERSIONGUID", {}, 0, acR2000, acR2018, "{FAEB1C32-E019-11D5-929B-00C0DF256EC4}"},
    {HT::RC, "SORTENTS", {}, 0, acR2004}, {HT::RC, "INDEXCTL", {}, 0, acR2004},
    {HT::RC, "HIDETEXT", {}, 0, acR2004},
    {.Type = HT::RC, .Name = "XCLIPFRAME", .From = acR2004, .Byte = &HS::XClipFrame},
    {HT::RC, "DIMASSOC", {}, 0, acR2004}, {HT::RC, "HALOGAP", {}, 0, acR2004},
    {HT::BS, "OBSCUREDCOLOR", {}, 0, acR2004}, {HT::BS, "INTERSECTIONCOLOR", {}, 0, acR2004},
    {HT::RC, "OBSCUREDLTYPE", {}, 0, acR2004}, {HT::RC, "INTERSECTIONDISPLAY", {}, 0, acR2004},
    {HT::T, "PROJECTNAME", {}, 0, acR2004},
    {HT::H, "*PAPER_SPACE", HV::PaperSpaceBlock}, {HT::H, "*MODEL_SPACE", HV::ModelSpaceBlock},
    {HT::H, "BYLAYER", HV::LTByLayer}, {HT::H, "BYBLOCK", HV::LTByBlock},
    {HT::H, "CONTINUOUS", HV::LTContinuous},
    {HT::ReaderEnd},
    {HT::BS, {}, {}, -1, acR2000, kWrittenTo}, {HT::BS, {}, {}, -1, acR2000, kWrittenTo},
    {HT::BS, {}, {}, -1, acR2000, kWrittenTo}, {HT::BS, {}, {}, -1, acR2000, kWrittenTo},
    {HT::BL, {}, {}, -1, acR2004, kWrittenTo}, {HT::BL, {}, {}, -1, acR2004, kWrittenTo},
    {HT::B, {}, {}, 1, acR2004, kWrittenTo},
};
// clang-format on

// Where the reader keeps the handles of the section.
// clang-format off
constexpr std::pair<TdwgHeadVar, uint64_t TdwgHeaderHandles::*> kVarHandles[] = {
    {HV::CLayer, &TdwgHeaderHandles::CLAYER}, {HV::TextStyle, &TdwgHeaderHandles::TEXTSTYLE},
    {HV::CELType, &TdwgHeaderHandles::CELTYPE}, {HV::DimStyle, &TdwgHeaderHandles::DIMSTYLE},
    {HV::CMLStyle, &TdwgHeaderHandles::CMLSTYLE},
};
using HVars = TdwgHeaderVariables;
constexpr std::pair<TdwgHeadVar, uint64_t HVars::*> kObjectHandles[] = {
    {HV::BlockControl, &HVars::BlockRecordControl}, {HV::LayerControl, &HVars::LayerControl},
    {HV::StyleControl, &HVars::StyleControl}, {HV::LTypeControl, &HVars::LTypeControl},
    {HV::VPortControl, &HVars::VPortControl}, {HV::AppIdControl, &HVars::AppIDControl},
    {HV::DimStyleControl, &HVars::DimStyleControl}, {HV::MLStyleDict, &HVars::MLStylesDict},
    {HV::NamedObjects, &HVars::NamedObjects}, {HV::LayoutDict, &HVars::LayoutsDict},
    {HV::PlotSettingsDict, &HVars::PlotSettingsDict}, {HV::MaterialDict, &HVars::MaterialDict},
    {HV::ColorDict, &HVars::Colors}, {HV::PaperSpaceBlock, &HVars::PaperSpaceBlockRecord},
    {HV::ModelSpaceBlock, &HVars::ModelSpaceBlockRecord}, {HV::LTByLayer, &HVars::LTByLayer},
    {HV::LTByBlock, &HVars::LTByBlock}, {HV::LTContinuous, &HVars::LTContinious},
};
// clang-format on

// Where the reader keeps the handles of the dimension fields.
constexpr std::pair<uint8_t, uint64_t TdwgHeaderHandles::*> kDimHandles[] = {
    {vnDIMTXSTY, &TdwgHeaderHandles::DIMTXTSTY}, {vnDIMLRBLK, &TdwgHeaderHandles::DIMLDRBLK},
    {vnDIMBLK, &TdwgHeaderHandles::DIMBLK},      {vnDIMBLK1, &TdwgHeaderHandles::DIMBLK1},
    {vnDIMBLK2, &TdwgHeaderHandles::DIMBLK2},
};

uint64_t TdwgHeaderHandles::*DimHandleOf(uint8_t var) {
    for (const auto& [v, field] : kDimHandles)
        if (v == var) return field;
    return nullptr;
}

uint64_t* HandleOf(TdwgHeaderVariables& h, TdwgHeadVar var) {
    for (const auto& [v, field] : kVarHandles)
        if (v == var) return &(h.Handles.*field);
    for (const auto& [v, field] : kObjectHandles)
        if (v == var) return &(h.*field);
    return nullptr;
}

// Reads the section with the decoder helpers: handles from the handle stream and texts from the
// string stream of R2007 and later, both inline before.
class TdwgHeaderDecoder : public TdwgObject {
public:
    TdwgHeaderDecoder(TdwgReader& reader, std::span<const uint8_t> section, TdwgHeaderVariables& h)
        : R(reader), V(reader.Version()), H(h) {
        SetReader(&reader);
        Open(section);
    }
    void ReadData(TkwBitCursor&) override {}
    bool Opened() const { return FOpened; }
    void ReadAll();

private:
    void Open(std::span<const uint8_t> section);
    void Keep(TdwgHeadVar var, const TdwgHeadValue& value);
    void StoreDimVariable(const TdwgDimField& f, const TkwDimVarRow& row, TdwgHeadValue& v);

    TkwBitCursor& C() { return FDataCursor; }

    TdwgReader& R;
    TkwDWGVersion V;
    TdwgHeaderVariables& H;
    bool FOpened = false;
};

void TdwgHeaderDecoder::Open(std::span<const uint8_t> section) {
    if (section.size() < 20 || std::memcmp(section.data(), DwgHeaderSentinel, 16) != 0) return;
    TkwBitCursor c = MakeBitCursor(section);
    c.Pos = 16 * 8;
    const uint32_t size = static_cast<uint32_t>(DwgReadRL(c));
    if (R.HasExtendedSizes()) DwgReadRL(c);  // the high size
    const uint64_t start = c.Pos;
    if (size > (c.End - start) / 8) throw EdwgError("DWG header variables run past their section");
    c = BitCursorLimited(c, start + uint64_t(size) * 8);
    FDataCursor = c;
    FPHnds = &FDataCursor;
    FStringReader.Make(V, &FDataCursor, R.CodePage(), false);
    if (V >= acR2007) {
        const uint64_t bits = static_cast<uint32_t>(DwgReadRL(FDataCursor));
        const uint64_t handleStart = start + bits;
        if (handleStart > c.End || handleStart < FDataCursor.Pos)
            throw EdwgError("DWG header handle stream outside its section");
        FHnds = c;
        FHnds.Pos = handleStart;
        FPHnds = &FHnds;
        FStrs = DwgLocateStrings(c, start, handleStart);
        FStringReader.Get()->Create(&FStrs, R.CodePage());
        FDataCursor.End = handleStart;
    }
    FOpened = true;
}

void TdwgHeaderDecoder::ReadAll() {
    TdwgFieldIn in(C(), V, *this);
    const auto store = [this](const TdwgDimField& f, const TkwDimVarRow* row, TdwgHeadValue& v) {
        if (row) StoreDimVariable(f, *row, v);
    };
    for (const TdwgHeadField& f : kHeaderFields) {
        if (!f.In(V)) continue;
        if (f.Type == TdwgHeadType::ReaderEnd) break;
        if (f.Type == TdwgHeadType::Dims) {
            if (V <= acR14) DwgDimFieldsVisit(in, kDimFieldsR13, kDimFieldNothing, store);
            DwgDimFieldsVisit(in, kDimFields, kDimFieldNothing, store);
            continue;
        }
        TdwgHeadValue value;
        DwgHeadFieldCode(in, f.Type, value);
        f.Store(value, H.Vars);
        Keep(f.Var, value);
    }
}

void TdwgHeaderDecoder::Keep(TdwgHeadVar var, const TdwgHeadValue& value) {
    switch (var) {
        case HV::TileMode:
            H.DefaultLayoutIndex = 1 - H.Vars.TileMode;
            break;
        case HV::AttMode:
            H.Vars.AttMode = IntToAttributeMode(static_cast<int32_t>(value.Real));
            break;
        case HV::Isolines:
            H.Units = static_cast<int32_t>(value.Real);
            break;
        case HV::Created:
            H.Created = DWGDateToDateTime(value.Stamp.Date, value.Stamp.Time, 0);
            break;
        case HV::Modified:
            H.Modified = DWGDateToDateTime(value.Stamp.Date, value.Stamp.Time, 0);
            break;
        case HV::EditingTime:
            H.TotalEditingTime = value.Stamp;
            break;
        case HV::HandSeed:
            H.MaxHandle = value.Handle;
            break;
        case HV::Flags: {
            const auto flags = static_cast<uint32_t>(static_cast<int32_t>(value.Real));
            H.Vars.CELWeight = DwgLineWeightFromIndex(flags & 0x1F);
            break;
        }
        default:
            if (uint64_t* handle = HandleOf(H, var)) *handle = value.Handle;
            break;
    }
}

void TdwgHeaderDecoder::StoreDimVariable(const TdwgDimField& f, const TkwDimVarRow& row,
                                         TdwgHeadValue& v) {
    TkwDimStyle& d = H.Vars.DimProps;
    switch (row.Kind) {
        case TkwDimVarKind::Real:
            d.*row.Real = v.Real;
            break;
        case TkwDimVarKind::Int:
            d.*row.Int = static_cast<int32_t>(v.Real);
            break;
        case TkwDimVarKind::Flag:
        case TkwDimVarKind::Switch:
            d.*row.Flag = v.Real != 0;
            break;
        case TkwDimVarKind::LineWeight:
            // The weight itself in hundredths of a millimetre, not an index as in the flags of
            // CELWEIGHT; the negative values are special.
            d.*row.Real = v.Real > 0 ? v.Real / 100.0 : v.Real;
            break;
        case TkwDimVarKind::Color:
            d.*row.Color = v.Color;
            break;
        case TkwDimVarKind::Text:
            d.*row.Text = std::move(v.Text);
            break;
        case TkwDimVarKind::Arrow:
            // R13 and R14 name the arrow blocks; later headers refer to their block records.
            if (f.Type == F::T) {
                d.Arrows.Blks(row.Var - 1) =
                    CheckArrowTypeValue(GetArrowTypeByName(v.Text, row.Var == vnDIMBLK ? 0 : 255));
                break;
            }
            [[fallthrough]];
        case TkwDimVarKind::TextStyle:
            if (uint64_t TdwgHeaderHandles::*handle = DimHandleOf(row.Var))
                H.Handles.*handle = v.Handle;
            break;
    }
}

}  // namespace

bool TdwgHeadField::Load(const TkwHeadVarStruct& AVars, TdwgHeadValue& V) const {
    if (Real)
        V.Real = AVars.*Real;
    else if (Int)
        V.Real = AVars.*Int;
    else if (Byte)
        V.Real = AVars.*Byte;
    else if (Point)
        V.Point = AVars.*Point;
    else if (Color)
        V.Color = AVars.*Color;
    else
        return false;
    return true;
}

void TdwgHeadField::Store(const TdwgHeadValue& V, TkwHeadVarStruct& AVars) const {
    if (Real)
        AVars.*Real = V.Real;
    else if (Int)
        AVars.*Int = static_cast<int32_t>(V.Real);
    else if (Byte)
        AVars.*Byte = static_cast<uint8_t>(V.Real);
    else if (Point)
        AVars.*Point = V.Point;
    else if (Color)
        AVars.*Color = V.Color;
}

std::span<const TdwgHeadField> DwgHeaderFields() {
    return kHeaderFields;
}

std::span<const TdwgDimField> DwgHeaderDimFields() {
    return kDimFields;
}

void ReadDwgHeaderVariables(TdwgReader& reader, std::span<const uint8_t> section,
                            TdwgHeaderVariables& h) {
    TdwgHeaderDecoder decoder(reader, section, h);
    if (!decoder.Opened()) return;
    decoder.ReadAll();
    h.Read = true;
}

}  // namespace ravlin
