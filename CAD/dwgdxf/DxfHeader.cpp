#include "CAD/dwgdxf/DxfHeader.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "CAD/base/CodePageNames.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfValueStream.h"

namespace ravlin {

namespace {

// In the order of their indexes.
constexpr std::array<std::string_view, 57> kHeadVarNames = {
    "$HANDSEED",    "$DIMALT",   "$DIMALTF",   "$DIMAPOST", "$DIMCLRD",     "$DIMCLRE",
    "$DIMCLRT",     "$DIMEXE",   "$DIMEXO",    "$DIMGAP",   "$DIMLFAC",     "$DIMPOST",
    "$MEASUREMENT", "$UCSORG",   "$UCSXDIR",   "$UCSYDIR",  "$DWGCODEPAGE", "$PDMODE",
    "$TILEMODE",    "$LTSCALE",  "$DIMASZ",    "$DIMSCALE", "$DIMSTYLE",    "$PDSIZE",
    "$ACADVER",     "$CECOLOR",  "$CLAYER",    "$CELTYPE",  "$CELTSCALE",   "$CELWEIGHT",
    "$DIMDEC",      "$DIMTAD",   "$DIMTIH",    "$DIMTIX",   "$DIMTOH",      "$DIMBLK",
    "$DIMBLK1",     "$DIMBLK2",  "$DIMLDRBLK", "$DIMTXT",   "$TEXTSIZE",    "$FILLETRAD",
    "$INSUNITS",    "$DIMTXSTY", "$TEXTSTYLE", "$EXTMIN",   "$EXTMAX",      "$INSBASE",
    "$ATTMODE",     "$DIMSE1",   "$DIMSE2",    "$DIMSD1",   "$DIMSD2",      "$DIMLWD",
    "$DIMLWE",      "$DIMSAH",   "$XCLIPFRAME"};

using NameIndex = std::pair<std::string_view, int32_t>;

constexpr int32_t kXClipFrameIndex = 56;

const std::vector<NameIndex>& SortedNames() {
    static const std::vector<NameIndex> names = [] {
        std::vector<NameIndex> v;
        for (size_t i = 0; i < kHeadVarNames.size(); ++i)
            v.emplace_back(kHeadVarNames[i], int32_t(i));
        std::sort(v.begin(), v.end());
        return v;
    }();
    return names;
}

TkwColorCAD IndexColor(int32_t index) {
    TkwColorCAD c;
    MakeColorCAD(acIndexColor, uint32_t(index), c);
    return c;
}

// Line weights are kept in hundredths of a millimetre; the negative values are special.
double Millimetres(double weight) {
    return weight > 0 ? weight / 100 : weight;
}

}  // namespace

int32_t TdxfHeader::HeadVarIndex(std::string_view AName) {
    const std::string upper = UpperCaseAscii(AName);
    const auto& names = SortedNames();
    const auto it = std::lower_bound(names.begin(), names.end(), NameIndex{upper, -1});
    return (it != names.end() && it->first == upper) ? it->second : -1;
}

bool TdxfHeader::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Section;
}

void TdxfHeader::ReadProperty(TdxfReader& AReader) {
    TdxfEntity::ReadProperty(AReader);
    if (AReader.Code() == 9) {
        FHeadVarIndex = HeadVarIndex(Trimmed(FTexts[8]));
        // A point given without Z keeps Z 0, not the last variable's.
        FPoints[0] = TFPoint{0, 0, 0};
        return;
    }
    // Newer files write the clip-frame flag as group 280, older ones as 290.
    if (AReader.Code() == 290 || (AReader.Code() == 280 && FHeadVarIndex == kXClipFrameIndex))
        FFlag_290 = AReader.IntValue();
    CopyVariable(AReader);
}

void TdxfHeader::CopyVariable(TdxfReader& AReader) {
    if (!FHeadVars) return;
    TkwHeadVarStruct& h = *FHeadVars;
    TkwDimStyle& d = h.DimProps;
    switch (FHeadVarIndex) {
        case 0:
            AReader.SetMaxHandle(FHandle);
            break;
        case 1:
            d.Alt = FInts[10] != 0;
            break;
        case 2:
            d.AltF = FFloats[0];
            break;
        case 3:
            d.APost = FTexts[0];
            break;
        case 4:
            d.ClrD = IndexColor(FInts[10]);
            break;
        case 5:
            d.ClrE = IndexColor(FInts[10]);
            break;
        case 6:
            d.ClrT = IndexColor(FInts[10]);
            break;
        case 7:
            d.Exe = FFloats[0];
            break;
        case 8:
            d.Exo = FFloats[0];
            break;
        case 9:
            d.Gap = FFloats[0];
            break;
        case 10:
            d.LFac = FFloats[0];
            break;
        case 11:
            d.Post = FTexts[0];
            break;
        case 12:
            h.Measurement = FInts[10] != 0;
            break;
        case 13:
            h.UCSORG = FPoints[0];
            break;
        case 14:
            h.UCSXDir = FPoints[0];
            break;
        case 15:
            h.UCSYDir = FPoints[0];
            break;
        case 16:
            if (!FTexts[2].empty()) {
                h.CodePage = DWGCodePageToCodePage(Trimmed(FTexts[2]));
                AReader.SetCodePage(h.CodePage);
            }
            break;
        case 17:
            h.PointDisplayMode = FInts[10];
            break;
        case 18:
            h.TileMode = FInts[10];
            break;
        case 19:
            h.LTScale = FFloats[0] == 0 ? 1.0 : FFloats[0];
            break;
        case 20:
            d.Asz = FFloats[0];
            break;
        case 21:
            d.Scale = FFloats[0];
            break;
        case 22:
            h.DimStyle = std::string(Trimmed(FTexts[1]));
            break;
        case 23:
            h.PointDisplaySize = FFloats[0];
            break;
        case 24:
            h.Version = AReader.VersionFromString(Trimmed(FTexts[0]));
            AReader.SetVersion(h.Version);
            break;
        case 25:
            h.CEColor = IndexColor(FInts[2]);
            break;
        case 26:
            h.CLayer = FTexts[7];
            break;
        case 27:
            h.CELType = FTexts[5];
            break;
        case 28:
            h.CELTScale = FFloats[0];
            break;
        case 29:
            h.CELWeight = Millimetres(FLineWeight);
            break;
        case 30:
            d.Dec = FInts[10];
            break;
        case 31:
            d.Tad = FInts[10];
            break;
        case 32:
            d.Tih = FInts[10] == 1;
            break;
        case 33:
            d.Tix = FInts[10];
            break;
        case 34:
            d.Toh = FInts[10] == 1;
            break;
        case 35:
        case 36:
        case 37:
        case 38:
            d.Arrows.Blks(FHeadVarIndex - 35) = int8_t(GetArrowTypeByName(Trimmed(FTexts[0]), 0));
            break;
        case 39:
            d.Txt = FFloats[0];
            break;
        case 40:
            h.TextSize = FFloats[0];
            break;
        case 41:
            h.FilletRadius = FFloats[0];
            break;
        case 42:
            h.InsUnits = FInts[10];
            break;
        case 43:
            h.DimTextStyle = FTexts[6];
            break;
        case 44:
            h.TextStyle = FTexts[6];
            break;
        case 45:
            h.ExtMim = FPoints[0];
            break;
        case 46:
            h.ExtMax = FPoints[0];
            break;
        case 47:
            h.InsBase = FPoints[0];
            break;
        case 48:
            h.AttMode = IntToAttributeMode(FInts[10]);
            break;
        case 49:
            d.SE1 = FInts[10] == 1;
            break;
        case 50:
            d.SE2 = FInts[10] == 1;
            break;
        case 51:
            d.SD1 = FInts[10] == 1;
            break;
        case 52:
            d.SD2 = FInts[10] == 1;
            break;
        case 53:
            d.LwD = Millimetres(FInts[10]);
            break;
        case 54:
            d.LwE = Millimetres(FInts[10]);
            break;
        case 55:
            d.Sah = FInts[10] == 1;
            break;
        case kXClipFrameIndex:
            h.XClipFrame = uint8_t(FFlag_290 & 0xFF);
            break;
        default:
            break;
    }
}

}  // namespace ravlin
