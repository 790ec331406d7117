#include "CAD/dwgdxf/DxfHeader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CAD/base/CodePageNames.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfValueStream.h"

namespace ravlin {

namespace {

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

// A kept variable: a dimension variable's row, or what a header variable sets.
struct TdxfHeader::THeadVar {
    std::string Name;  // with its "$"
    void (*Copy)(TdxfHeader& x, TdxfReader& r, TkwHeadVarStruct& h) = nullptr;
    const TkwDimVarRow* Dim = nullptr;
    bool TakesGroup280 = false;  // newer files write the clip-frame flag as 280, older as 290

    bool operator<(const THeadVar& other) const { return Name < other.Name; }
};

const TdxfHeader::THeadVar* TdxfHeader::HeadVarOf(std::string_view AName) {
    using V = THeadVar;
    static const std::vector<V> vars = [] {
        std::vector<V> v = {
            {"$HANDSEED", [](auto& x, auto& r, auto&) { r.SetMaxHandle(x.FHandle); }},
            {"$MEASUREMENT", [](auto& x, auto&, auto& h) { h.Measurement = x.FInts[10] != 0; }},
            {"$UCSORG", [](auto& x, auto&, auto& h) { h.UCSORG = x.FPoints[0]; }},
            {"$UCSXDIR", [](auto& x, auto&, auto& h) { h.UCSXDir = x.FPoints[0]; }},
            {"$UCSYDIR", [](auto& x, auto&, auto& h) { h.UCSYDir = x.FPoints[0]; }},
            {"$DWGCODEPAGE",
             [](auto& x, auto& r, auto& h) {
                 if (x.FTexts[2].empty()) return;
                 h.CodePage = DWGCodePageToCodePage(Trimmed(x.FTexts[2]));
                 r.SetCodePage(h.CodePage);
             }},
            {"$PDMODE", [](auto& x, auto&, auto& h) { h.PointDisplayMode = x.FInts[10]; }},
            {"$TILEMODE", [](auto& x, auto&, auto& h) { h.TileMode = x.FInts[10]; }},
            {"$LTSCALE",
             [](auto& x, auto&, auto& h) { h.LTScale = x.FFloats[0] == 0 ? 1.0 : x.FFloats[0]; }},
            {"$DIMSTYLE",
             [](auto& x, auto&, auto& h) { h.DimStyle = std::string(Trimmed(x.FTexts[1])); }},
            {"$PDSIZE", [](auto& x, auto&, auto& h) { h.PointDisplaySize = x.FFloats[0]; }},
            {"$ACADVER",
             [](auto& x, auto& r, auto& h) {
                 h.Version = r.VersionFromString(Trimmed(x.FTexts[0]));
                 r.SetVersion(h.Version);
             }},
            {"$CECOLOR", [](auto& x, auto&, auto& h) { h.CEColor = IndexColor(x.FInts[2]); }},
            {"$CLAYER", [](auto& x, auto&, auto& h) { h.CLayer = x.FTexts[7]; }},
            {"$CELTYPE", [](auto& x, auto&, auto& h) { h.CELType = x.FTexts[5]; }},
            {"$CELTSCALE", [](auto& x, auto&, auto& h) { h.CELTScale = x.FFloats[0]; }},
            {"$CELWEIGHT",
             [](auto& x, auto&, auto& h) { h.CELWeight = Millimetres(x.FLineWeight); }},
            {"$TEXTSIZE", [](auto& x, auto&, auto& h) { h.TextSize = x.FFloats[0]; }},
            {"$FILLETRAD", [](auto& x, auto&, auto& h) { h.FilletRadius = x.FFloats[0]; }},
            {"$INSUNITS", [](auto& x, auto&, auto& h) { h.InsUnits = x.FInts[10]; }},
            {"$TEXTSTYLE", [](auto& x, auto&, auto& h) { h.TextStyle = x.FTexts[6]; }},
            {"$EXTMIN", [](auto& x, auto&, auto& h) { h.ExtMim = x.FPoints[0]; }},
            {"$EXTMAX", [](auto& x, auto&, auto& h) { h.ExtMax = x.FPoints[0]; }},
            {"$INSBASE", [](auto& x, auto&, auto& h) { h.InsBase = x.FPoints[0]; }},
            {"$ATTMODE",
             [](auto& x, auto&, auto& h) { h.AttMode = IntToAttributeMode(x.FInts[10]); }},
            {"$XCLIPFRAME",
             [](auto& x, auto&, auto& h) { h.XClipFrame = uint8_t(x.FFlag_290 & 0xFF); }, nullptr,
             true},
        };
        for (const TkwDimVarRow& row : DimVarRows())
            v.push_back({std::string("$").append(row.Name), nullptr, &row});
        std::sort(v.begin(), v.end());
        return v;
    }();
    const V key{UpperCaseAscii(AName)};
    const auto it = std::lower_bound(vars.begin(), vars.end(), key);
    return (it != vars.end() && it->Name == key.Name) ? &*it : nullptr;
}

bool TdxfHeader::Keeps(std::string_view AName) {
    return HeadVarOf(AName) != nullptr;
}

bool TdxfHeader::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Section;
}

void TdxfHeader::ReadProperty(TdxfReader& AReader) {
    TdxfEntity::ReadProperty(AReader);
    if (AReader.Code() == 9) {
        FHeadVar = HeadVarOf(Trimmed(FTexts[8]));
        // A point given without Z keeps Z 0, not the last variable's.
        FPoints[0] = TFPoint{0, 0, 0};
        return;
    }
    if (AReader.Code() == 290 || (AReader.Code() == 280 && FHeadVar && FHeadVar->TakesGroup280))
        FFlag_290 = AReader.IntValue();
    CopyVariable(AReader);
}

void TdxfHeader::CopyVariable(TdxfReader& AReader) {
    if (!FHeadVars || !FHeadVar) return;
    if (FHeadVar->Dim)
        CopyDimVariable(*FHeadVar->Dim);
    else
        FHeadVar->Copy(*this, AReader, *FHeadVars);
}

// A header gives numbers as 40, integers as 70 and names as 1, except the text style's 7.
void TdxfHeader::CopyDimVariable(const TkwDimVarRow& ARow) {
    TkwDimStyle& d = FHeadVars->DimProps;
    switch (ARow.Kind) {
        case TkwDimVarKind::Real:
            d.*ARow.Real = FFloats[0];
            break;
        case TkwDimVarKind::Int:
            d.*ARow.Int = FInts[10];
            break;
        case TkwDimVarKind::Flag:
            d.*ARow.Flag = FInts[10] == 1;
            break;
        case TkwDimVarKind::Switch:
            d.*ARow.Flag = FInts[10] != 0;
            break;
        case TkwDimVarKind::Color:
            // The whole number: a style entry keeps its low 16 bits.
            d.*ARow.Color = IndexColor(FInts[10]);
            break;
        case TkwDimVarKind::LineWeight:
            d.*ARow.Real = Millimetres(FInts[10]);
            break;
        case TkwDimVarKind::Text:
            d.*ARow.Text = FTexts[0];
            break;
        case TkwDimVarKind::Arrow:
            d.Arrows.Blks(ARow.Var - 1) = int8_t(GetArrowTypeByName(Trimmed(FTexts[0]), 0));
            break;
        case TkwDimVarKind::TextStyle:
            FHeadVars->DimTextStyle = FTexts[6];
            break;
    }
}

}  // namespace ravlin
