#include "CAD/dwgdxf/DwgHeaderVars.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/DimensionVariables.h"

namespace ravlin {

namespace {

using F = TdwgDimFieldType;

// R13 and R14 give the flags and some integers ahead of the rest.
// clang-format off
constexpr TdwgDimField kDimFieldsR13[] = {
    {F::TwoBits},  // DIMTOL, DIMLIM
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
    {F::TwoBits, {}, kFrom2000},  // DIMTOL, DIMLIM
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
    void ReadSettings();
    void ReadSpaceBlock();
    void ReadDimensionFields(std::span<const TdwgDimField> fields);
    void StoreDimVariable(const TkwDimVarRow& row, F type);
    void ReadTablesAndRest();

    TkwBitCursor& C() { return FDataCursor; }
    void Skip(std::initializer_list<uint8_t> kinds) {
        DwgSkipFields(C(), {kinds.begin(), kinds.size()});
    }
    void SkipN(uint8_t kind, int n) {
        for (int i = 0; i < n; ++i) DwgSkipFields(C(), {&kind, 1});
    }
    void SkipHandles(int n) {
        for (int i = 0; i < n; ++i) ReadHandleRef();
    }
    void DropText() {
        std::string s;
        ReadText(s);
    }
    std::string Text() {
        std::string s;
        ReadText(s);
        return s;
    }
    bool B() { return DwgReadB(C()) != 0; }
    int32_t BS() { return DwgReadBS(C()); }
    double BD() { return DwgReadBD(C()); }
    TFPoint P3() {
        TFPoint p;
        DwgRead3BD(C(), p);
        return p;
    }
    TkwColorCAD CMC() { return ReadColor(C()); }
    TDateTime Date() {
        const int32_t day = DwgReadBL(C());
        const int32_t msec = DwgReadBL(C());
        return DWGDateToDateTime(day, msec, 0);
    }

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
    FStringReader = MakeDwgStringReader(V, &FDataCursor, R.CodePage(), false);
    if (V >= acR2007) {
        const uint64_t bits = static_cast<uint32_t>(DwgReadRL(FDataCursor));
        const uint64_t handleStart = start + bits;
        if (handleStart > c.End || handleStart < FDataCursor.Pos)
            throw EdwgError("DWG header handle stream outside its section");
        FHnds = c;
        FHnds.Pos = handleStart;
        FPHnds = &FHnds;
        FStrs = DwgLocateStrings(c, start, handleStart);
        FStringReader->Create(&FStrs, R.CodePage());
        FDataCursor.End = handleStart;
    }
    FOpened = true;
}

void TdwgHeaderDecoder::ReadAll() {
    ReadSettings();
    ReadSpaceBlock();  // paper space
    ReadSpaceBlock();  // model space: its values win
    if (V <= acR14) ReadDimensionFields(kDimFieldsR13);
    ReadDimensionFields(kDimFields);
    ReadTablesAndRest();
}

void TdwgHeaderDecoder::ReadSettings() {
    TkwHeadVarStruct& v = H.Vars;
    if (V >= acR2013) DwgReadBLL(C());  // REQUIREDVERSIONS
    SkipN(dfkBD, 4);
    for (int i = 0; i < 4; ++i) DropText();
    SkipN(dfkBL, 2);
    if (V <= acR14) BS();
    if (V <= acR2000) ReadHandleRef();  // current viewport entity header
    const int flags = V <= acR14 ? 20 : (V == acR2000 ? 15 : 16);
    BitCursorAdvance(C(), flags);
    v.TileMode = B();
    H.DefaultLayoutIndex = 1 - v.TileMode;
    BitCursorAdvance(C(), V <= acR14 ? 5 : 4);
    SkipN(dfkBS, V <= acR14 ? 8 : 6);
    v.AttMode = IntToAttributeMode(BS());
    if (V <= acR14) BS();  // COORDS
    v.PointDisplayMode = BS();
    if (V <= acR14) BS();  // PICKSTYLE
    if (V >= acR2004) SkipN(dfkBL, 3);
    SkipN(dfkBS, 16);
    H.Units = BS();  // ISOLINES
    SkipN(dfkBS, 2);
    v.LTScale = BD();
    v.TextSize = BD();
    SkipN(dfkBD, 2);
    v.FilletRadius = BD();
    SkipN(dfkBD, 2);
    v.PointDisplaySize = BD();
    SkipN(dfkBD, 12);
    v.CELTScale = BD();
    DropText();  // MENUNAME
    H.Created = Date();
    H.Modified = Date();
    if (V >= acR2004) SkipN(dfkBL, 3);
    H.TotalEditingTime.Date = DwgReadBL(C());
    H.TotalEditingTime.Time = DwgReadBL(C());
    SkipN(dfkBL, 2);  // TDUSRTIMER
    v.CEColor = CMC();
    uint8_t code = 0;
    H.MaxHandle = DwgReadH(C(), code);  // in the data stream in every version
    H.Handles.CLAYER = ReadHandleRef();
    H.Handles.TEXTSTYLE = ReadHandleRef();
    H.Handles.CELTYPE = ReadHandleRef();
    if (V >= acR2007) ReadHandleRef();  // CMATERIAL
    H.Handles.DIMSTYLE = ReadHandleRef();
    H.Handles.CMLSTYLE = ReadHandleRef();
    if (V >= acR2000) BD();  // PSVPSCALE
}

void TdwgHeaderDecoder::ReadSpaceBlock() {
    TkwHeadVarStruct& v = H.Vars;
    v.InsBase = P3();
    v.ExtMim = P3();
    v.ExtMax = P3();
    Skip({dfk2RD, dfk2RD, dfkBD});
    v.UCSORG = P3();
    v.UCSXDir = P3();
    v.UCSYDir = P3();
    ReadHandleRef();  // UCSNAME
    if (V >= acR2000) {
        ReadHandleRef();
        BS();
        ReadHandleRef();
        SkipN(dfk3BD, 6);
    }
}

void TdwgHeaderDecoder::ReadDimensionFields(std::span<const TdwgDimField> fields) {
    for (const TdwgDimField& f : fields) {
        if (!f.In(V)) continue;
        if (const TkwDimVarRow* row = f.Var.empty() ? nullptr : DimVarOfName(f.Var)) {
            StoreDimVariable(*row, f.Type);
            continue;
        }
        switch (f.Type) {
            case F::B:
                Skip({dfkB});
                break;
            case F::BS:
                Skip({dfkBS});
                break;
            case F::BL:
                Skip({dfkBL});
                break;
            case F::RC:
                Skip({dfkRC});
                break;
            case F::BD:
                Skip({dfkBD});
                break;
            case F::CMC:
                CMC();
                break;
            case F::T:
                DropText();
                break;
            case F::H:
                ReadHandleRef();
                break;
            case F::TwoBits:
                BitCursorAdvance(C(), 2);
                break;
        }
    }
}

void TdwgHeaderDecoder::StoreDimVariable(const TkwDimVarRow& row, F type) {
    TkwDimStyle& d = H.Vars.DimProps;
    switch (type) {
        case F::B: {
            const bool v = B();
            if (row.Kind == TkwDimVarKind::Int)
                d.*row.Int = v;
            else
                d.*row.Flag = v;
            break;
        }
        case F::BS: {
            const int32_t v = BS();
            if (row.Kind == TkwDimVarKind::LineWeight)
                // The weight itself in hundredths of a millimetre, not an index as in the flags
                // of CELWEIGHT; the negative values are special.
                d.*row.Real = v > 0 ? v / 100.0 : v;
            else
                d.*row.Int = v;
            break;
        }
        case F::RC:
            d.*row.Int = DwgReadRC(C());
            break;
        case F::BL:
            d.*row.Int = DwgReadBL(C());
            break;
        case F::BD:
            d.*row.Real = BD();
            break;
        case F::CMC:
            d.*row.Color = CMC();
            break;
        case F::T:
            if (row.Kind == TkwDimVarKind::Arrow)
                d.Arrows.Blks(row.Var - 1) =
                    CheckArrowTypeValue(GetArrowTypeByName(Text(), row.Var == vnDIMBLK ? 0 : 255));
            else
                d.*row.Text = Text();
            break;
        case F::H: {
            const uint64_t handle = ReadHandleRef();
            TdwgHeaderHandles& h = H.Handles;
            switch (row.Var) {
                case vnDIMTXSTY:
                    h.DIMTXTSTY = handle;
                    break;
                case vnDIMLRBLK:
                    h.DIMLDRBLK = handle;
                    break;
                case vnDIMBLK:
                    h.DIMBLK = handle;
                    break;
                case vnDIMBLK1:
                    h.DIMBLK1 = handle;
                    break;
                case vnDIMBLK2:
                    h.DIMBLK2 = handle;
                    break;
                default:
                    break;
            }
            break;
        }
        case F::TwoBits:
            BitCursorAdvance(C(), 2);
            break;
    }
}

void TdwgHeaderDecoder::ReadTablesAndRest() {
    H.BlockRecordControl = ReadHandleRef();
    H.LayerControl = ReadHandleRef();
    H.StyleControl = ReadHandleRef();
    H.LTypeControl = ReadHandleRef();
    SkipHandles(2);  // view and UCS controls
    H.VPortControl = ReadHandleRef();
    H.AppIDControl = ReadHandleRef();
    H.DimStyleControl = ReadHandleRef();
    if (V <= acR2000) ReadHandleRef();  // viewport entity header control
    ReadHandleRef();                    // group dictionary
    H.MLStylesDict = ReadHandleRef();
    H.NamedObjects = ReadHandleRef();
    if (V >= acR2000) {
        SkipN(dfkBS, 2);
        DropText();
        DropText();
        H.LayoutsDict = ReadHandleRef();
        H.PlotSettingsDict = ReadHandleRef();
        ReadHandleRef();  // plot styles
    }
    if (V >= acR2004) {
        H.MaterialDict = ReadHandleRef();
        H.Colors = ReadHandleRef();
    }
    if (V >= acR2007) ReadHandleRef();  // visual styles
    if (V >= acR2013) ReadHandleRef();
    if (V >= acR2000) {
        const uint32_t flags = static_cast<uint32_t>(DwgReadBL(C()));
        H.Vars.CELWeight = DwgLineWeightFromIndex(flags & 0x1F);
        H.Vars.InsUnits = BS();
        if (BS() == 3) ReadHandleRef();  // CPSNID
        DropText();
        DropText();
    }
    if (V >= acR2004) {
        SkipN(dfkRC, 3);
        H.Vars.XClipFrame = DwgReadRC(C());
        Skip({dfkRC, dfkRC, dfkBS, dfkBS, dfkRC, dfkRC});
        DropText();  // PROJECTNAME
    }
    H.PaperSpaceBlockRecord = ReadHandleRef();
    H.ModelSpaceBlockRecord = ReadHandleRef();
    H.LTByLayer = ReadHandleRef();
    H.LTByBlock = ReadHandleRef();
    H.LTContinious = ReadHandleRef();
}

}  // namespace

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
