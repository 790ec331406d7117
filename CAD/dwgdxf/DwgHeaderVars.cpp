#include "CAD/dwgdxf/DwgHeaderVars.h"

#include <cstring>
#include <string>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgReader.h"

namespace ravlin {

namespace {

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
    void ReadDimensionVariables();
    void ReadDimensionVariablesR13();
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
    if (V <= acR14) ReadDimensionVariablesR13();
    ReadDimensionVariables();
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

void TdwgHeaderDecoder::ReadDimensionVariablesR13() {
    TkwDimStyle& d = H.Vars.DimProps;
    BitCursorAdvance(C(), 2);  // DIMTOL, DIMLIM
    d.Tih = B();
    d.Toh = B();
    d.SE1 = B();
    d.SE2 = B();
    d.Alt = B();
    B();  // DIMTOFL
    d.Sah = B();
    d.Tix = B();
    Skip({dfkB, dfkRC, dfkRC});
    d.SD1 = B();
    d.SD2 = B();
    Skip({dfkRC, dfkRC, dfkRC, dfkB, dfkRC, dfkRC, dfkRC});
    d.Tad = DwgReadRC(C());
    SkipN(dfkBS, 2);
    d.Dec = BS();
    SkipN(dfkBS, 3);
    ReadHandleRef();  // DIMTXSTY
}

void TdwgHeaderDecoder::ReadDimensionVariables() {
    TkwDimStyle& d = H.Vars.DimProps;
    const bool r2000 = V >= acR2000;
    if (r2000) {
        d.Post = Text();
        d.APost = Text();
    }
    d.Scale = BD();
    d.Asz = BD();
    d.Exo = BD();
    BD();  // DIMDLI
    d.Exe = BD();
    SkipN(dfkBD, 4);
    if (V >= acR2007) {
        Skip({dfkBD, dfkBD, dfkBS});
        CMC();  // DIMTFILLCLR
    }
    if (r2000) {
        BitCursorAdvance(C(), 2);  // DIMTOL, DIMLIM
        d.Tih = B();
        d.Toh = B();
        d.SE1 = B();
        d.SE2 = B();
        d.Tad = BS();
        SkipN(dfkBS, 2);
        if (V >= acR2007) BS();  // DIMARCSYM
    }
    d.Txt = BD();
    d.Cen = BD();
    BD();  // DIMTSZ
    d.AltF = BD();
    d.LFac = BD();
    SkipN(dfkBD, 2);
    d.Gap = BD();
    if (!r2000) {
        d.Post = Text();
        d.APost = Text();
        d.Arrows.Blk = CheckArrowTypeValue(GetArrowTypeByName(Text(), 0));
        d.Arrows.Blk1 = CheckArrowTypeValue(GetArrowTypeByName(Text(), 255));
        d.Arrows.Blk2 = CheckArrowTypeValue(GetArrowTypeByName(Text(), 255));
    } else {
        BD();  // DIMALTRND
        d.Alt = B();
        Skip({dfkBS, dfkB});
        d.Sah = B();
        d.Tix = B();
        B();  // DIMSOXD
    }
    d.ClrD = CMC();
    d.ClrE = CMC();
    d.ClrT = CMC();
    if (!r2000) return;
    BS();  // DIMADEC
    d.Dec = BS();
    SkipN(dfkBS, 9);
    d.SD1 = B();
    d.SD2 = B();
    Skip({dfkBS, dfkBS, dfkBS, dfkBS, dfkB, dfkBS});
    if (V >= acR2007) B();  // DIMFXLON
    if (V >= acR2010) {
        Skip({dfkB, dfkBD});
        DropText();
        BD();
        DropText();
    }
    H.Handles.DIMTXTSTY = ReadHandleRef();
    H.Handles.DIMLDRBLK = ReadHandleRef();
    H.Handles.DIMBLK = ReadHandleRef();
    H.Handles.DIMBLK1 = ReadHandleRef();
    H.Handles.DIMBLK2 = ReadHandleRef();
    if (V >= acR2007) SkipHandles(3);
    d.LwD = DwgLineWeightFromIndex(static_cast<uint32_t>(BS()));
    d.LwE = DwgLineWeightFromIndex(static_cast<uint32_t>(BS()));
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

void ReadDwgHeaderVariables(TdwgReader& reader, std::span<const uint8_t> section,
                            TdwgHeaderVariables& h) {
    TdwgHeaderDecoder decoder(reader, section, h);
    if (!decoder.Opened()) return;
    decoder.ReadAll();
    h.Read = true;
}

}  // namespace ravlin
