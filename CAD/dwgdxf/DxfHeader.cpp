/*
 * Fills the drawing's header record from name and value pairs. The base entity stores each pair in
 * a slot chosen by its group code; group 9 then selects a row of the header variable table, and
 * the pairs after it copy the slot named by that row into the record. Dimension variables take a
 * second step through their own row into the record's dimension style. The version and code page
 * are also passed on to the reader, and the handle seed goes to the reader alone. Nothing is
 * copied before SetHeadVars has supplied a record.
 */
#include "CAD/dwgdxf/DxfHeader.h"

#include <string>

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
    // A weight of 25 becomes 0.25, while 0 and negative values such as -1 pass through unchanged.
    return weight > 0 ? weight / 100 : weight;
}

}  // namespace

bool TdxfHeader::Keeps(std::string_view AName) {
    return HeadVarOfName(AName) != nullptr;
}

bool TdxfHeader::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Section;
}

void TdxfHeader::ReadProperty(TdxfReader& AReader) {
    TdxfEntity::ReadProperty(AReader);
    if (AReader.Code() == 9) {
        // Texts are indexed by group code minus one, so slot 8 holds the name from group 9. An
        // unknown name gives null, which makes CopyVariable skip the values that follow.
        FHeadVar = HeadVarOfName(Trimmed(FTexts[8]));
        // A point given without Z keeps Z 0, not the last variable's.
        FPoints[0] = TFPoint{0, 0, 0};
        return;
    }
    if (AReader.Code() == 290 ||
        (AReader.Code() == 280 && FHeadVar && FHeadVar->Kind == TkwHeadVarKind::ClipFrame))
        FFlag_290 = AReader.IntValue();
    // Runs after every value pair, so a point is copied again as each coordinate arrives and ends
    // up complete after the last one.
    CopyVariable(AReader);
}

// The value groups of a variable are those its row names.
void TdxfHeader::CopyVariable(TdxfReader& AReader) {
    if (!FHeadVars || !FHeadVar) return;
    const TkwHeadVarRow& row = *FHeadVar;
    TkwHeadVarStruct& h = *FHeadVars;
    switch (row.Kind) {
        case TkwHeadVarKind::Real: {
            const double value = Float(row.Code);
            // Some variables must not be 0; their rows carry hvrZeroIsOne and a stored 0 becomes
            // 1.0.
            h.*row.Real = (value == 0 && row.Has(hvrZeroIsOne)) ? 1.0 : value;
            break;
        }
        case TkwHeadVarKind::Int:
            h.*row.Int = Int(row.Code);
            break;
        case TkwHeadVarKind::Flag:
            h.*row.Flag = Int(row.Code) != 0;
            break;
        case TkwHeadVarKind::Text: {
            const std::string& text = FTexts[size_t(row.Code - 1)];
            h.*row.Text = row.Has(hvrTrimmed) ? std::string(Trimmed(text)) : text;
            break;
        }
        case TkwHeadVarKind::Point:
            h.*row.Point = FPoints[0];
            break;
        case TkwHeadVarKind::Color:
            h.CEColor = IndexColor(Int(row.Code));
            break;
        case TkwHeadVarKind::LineWeight:
            h.*row.Real = Millimetres(FLineWeight);
            break;
        case TkwHeadVarKind::AttMode:
            h.AttMode = IntToAttributeMode(Int(row.Code));
            break;
        case TkwHeadVarKind::Dim:
            CopyDimVariable(row);
            break;
        case TkwHeadVarKind::Version:
            h.Version = AReader.VersionFromString(Trimmed(FTexts[0]));
            AReader.SetVersion(h.Version);
            break;
        case TkwHeadVarKind::CodePage:
            // An empty name leaves the code page of both the record and the reader as it was.
            if (FTexts[2].empty()) return;
            h.CodePage = DWGCodePageToCodePage(Trimmed(FTexts[2]));
            AReader.SetCodePage(h.CodePage);
            break;
        case TkwHeadVarKind::HandSeed:
            AReader.SetMaxHandle(FHandle);
            break;
        case TkwHeadVarKind::ClipFrame:
            h.XClipFrame = uint8_t(FFlag_290 & 0xFF);
            break;
        case TkwHeadVarKind::Limits:
            break;
    }
}

void TdxfHeader::CopyDimVariable(const TkwHeadVarRow& AHeadRow) {
    const TkwDimVarRow* row = AHeadRow.DimRow();
    // A header row without a dimension row copies nothing.
    if (!row) return;
    const int16_t code = AHeadRow.Code;
    TkwDimStyle& d = FHeadVars->DimProps;
    switch (row->Kind) {
        case TkwDimVarKind::Real:
            d.*row->Real = Float(code);
            break;
        case TkwDimVarKind::Int:
            d.*row->Int = Int(code);
            break;
        case TkwDimVarKind::Flag:
            // Flag accepts exactly 1, whereas Switch below accepts any non-zero value: a 2 reads
            // as false here and as true there.
            d.*row->Flag = Int(code) == 1;
            break;
        case TkwDimVarKind::Switch:
            d.*row->Flag = Int(code) != 0;
            break;
        case TkwDimVarKind::Color:
            // The whole number: a style entry keeps its low 16 bits.
            d.*row->Color = IndexColor(Int(code));
            break;
        case TkwDimVarKind::LineWeight:
            d.*row->Real = Millimetres(Int(code));
            break;
        case TkwDimVarKind::Text:
            d.*row->Text = FTexts[size_t(code - 1)];
            break;
        case TkwDimVarKind::Arrow:
            // Arrow rows number their variables from 1 and the style's arrow blocks count from 0,
            // hence the subtraction.
            d.Arrows.Blks(row->Var - 1) =
                int8_t(GetArrowTypeByName(Trimmed(FTexts[size_t(code - 1)]), 0));
            break;
        case TkwDimVarKind::TextStyle:
            // The text style is kept by name in the header record itself, not in the dimension
            // style.
            FHeadVars->DimTextStyle = FTexts[size_t(code - 1)];
            break;
    }
}

}  // namespace ravlin
