/*
 * Turns the groups of text-like entities into model objects in two steps: ReadProperty stores the
 * values as they arrive, and Apply copies them to the entity once they are in. Constructors preset
 * the values that must not start at zero when a file leaves their group out. The attribute reader
 * builds on the text reader: it filters the groups first, then swaps stored values before the
 * text's Apply uses them. Tolerances also take overrides from their extended data, after the named
 * dimension style is set.
 */
#include "CAD/dwgdxf/DxfTexts.h"

#include <cmath>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/MText.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// Fills the second point until the file gives one, so that a missing point differs from one at
// 0,0.
constexpr double kUnset = TkwDXFText::UnsetCoordinate;

// The style named by the file; a link by name while the table does not hold it yet.
TkwDXFEntity* NamedStyle(TdxfReader& AReader, std::string_view AName, bool& linked) {
    linked = false;
    // A blank name is looked up as STANDARD.
    const std::string name(Trimmed(AName).empty() ? std::string_view("STANDARD") : Trimmed(AName));
    if (TkwDXFEntity* style = AReader.GetStyles(name)) return style;
    linked = true;
    return nullptr;
}

// Control characters as a text DXF writes them ("^J" for a line feed); a binary DXF keeps them
// raw, and both must give the same string.
std::string CaretControls(std::string s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control
        // characters. A line feed, 0x0A, becomes "^" and 0x0A + 0x40 = 0x4A, "J"; a zero byte
        // stays as it is.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 || c == 0) continue;
        s[i] = '^';
        s.insert(i + 1, 1, char(c + 0x40));
        ++i;
    }
    return s;
}

}  // namespace

// ---- TEXT ----

TdxfText::TdxfText() {
    FPoints[1] = {kUnset, kUnset, 0};
    // FFloats counts from group 40, so this is slot 1, the scale.
    FFloats[41 - 40] = 1.0;
}

void TdxfText::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() != 1) return TdxfEntity::ReadProperty(AReader);
    // "^ " is how a file writes a lone caret.
    std::string text = CaretControls(AReader.StrValue());
    // The search goes on behind the caret it kept, so "a^ b" becomes "a^b", and a caret with two
    // spaces loses just one of them.
    for (size_t at = 0; (at = text.find("^ ", at)) != std::string::npos;) text.erase(++at, 1);
    FTexts[0] = std::move(text);
}

void TdxfText::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFText*>(FEnt);
    if (!e) return;
    // FTexts counts from group 1: slot 0 is the text and slot 6 the style name of group 7.
    e->SetText(FTexts[0]);
    bool linked = false;
    if (TkwDXFEntity* style = NamedStyle(AReader, FTexts[6], linked)) e->SetStyleQuiet(style);
    if (linked) e->SetStyleLink(std::make_unique<TkwLinkObject>(Trimmed(FTexts[6])));
    e->SetPoint(Point(0));
    e->SetPoint1(Point(1));
    e->SetExtrusion(FExtrusion);
    e->SetHeight(Float(40));
    e->SetScale(Float(41));
    e->SetRotation(float(Float(50)));
    e->SetObliqueAngle(Float(51));
    e->SetGeneration(uint8_t(Int(71)));
    e->SetHAlign(uint8_t(Int(72)));
    e->SetVAlign(uint8_t(Int(73)));
    if (FURLExtData) {
        e->SetExtDataHyperLink(*FURLExtData);
        ReleaseExtData(FURLExtData);
    }
}

// ---- ATTDEF, ATTRIB ----

void TdxfAttdef::ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) {
    TdxfText::ReadAppName(AData, AReader);
    // Only the pointer is kept here; Apply hands the data to the entity and then releases it.
    if (platform::SameText(AData->GetDataString(0), "AcDbAttr")) FACADAttrExtData = AData;
}

void TdxfAttdef::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    // From group 101 on, a multi-line attribute's MText repeats the text's groups for its own
    // frame; only its text belongs to the attribute.
    if (FMultiLine) {
        if (code == 1) {
            FMultiLineText = FMultiLineChunks + CaretControls(AReader.StrValue());
            // A flag of its own lets an empty multi-line text still replace the plain one.
            FHasMultiLineText = true;
        } else if (code == 3) {
            FMultiLineChunks += CaretControls(AReader.StrValue());
        } else if (code == 1001) {
            // Extended data belongs to the attribute even when it follows the embedded MText.
            TdxfText::ReadProperty(AReader);
        }
        return;
    }
    switch (code) {
        case 100:
            // Once set, this stays set. A 280 that comes before the attribute's own subclass
            // marker is therefore not counted.
            FAttributeData = FAttributeData ||
                             platform::SameText(AReader.StrValue(), "AcDbAttribute") ||
                             platform::SameText(AReader.StrValue(), "AcDbAttributeDefinition");
            return;
        case 101:
            FMultiLine = true;
            return;
        case 71:
        case 72:
        case 11:
        case 21:
        case 31:
            // After the attribute's version and lock position these are the multi-line part's
            // kind, count and point, not the text's generation, alignment and second point.
            if (FAttribute280s >= 2) return;
            break;
        case 280:
            if (FAttributeData) ++FAttribute280s;
            // Older files use 280 for the attribute's version.
            if (AReader.Version() > acR2004) FLockPosition = AReader.IntValue() != 0;
            return;
        default:
            break;
    }
    TdxfText::ReadProperty(AReader);
}

void TdxfAttdef::Apply(TdxfReader& AReader) {
    // Attributes keep their vertical alignment in 74; their 73 is the field length.
    FInts[73 - 60] = Int(74);
    if (FHasMultiLineText) FTexts[0] = FMultiLineText;
    // Runs after the two replacements above, because it takes the vertical alignment from group
    // 73's slot and the text from FTexts[0].
    TdxfText::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFAttdef*>(FEnt);
    if (!e) return;
    e->SetValue(FTexts[0]);
    e->SetTag(Trimmed(FTexts[1]));
    e->SetFlags(Int(70));
    e->SetLockPosition(FLockPosition);
    if (FACADAttrExtData) {
        e->SetExtData(*FACADAttrExtData);
        ReleaseExtData(FACADAttrExtData);
    }
}

// ---- MTEXT ----

TdxfMText::TdxfMText() {
    FPoints[1] = {kUnset, kUnset, 0};
    FFloats[44 - 40] = 1.0;
    // FInts counts from group 60. Line spacing starts with style 1 and, above, factor 1.
    FInts[73 - 60] = 1;
}

void TdxfMText::ReadProperty(TdxfReader& AReader) {
    // An embedded object (group 101) repeats the values for other programs in groups of the same
    // numbers; the MText's own come before it.
    if (FEmbedded && AReader.Code() != 1001) return;
    switch (AReader.Code()) {
        case 1:
            FTexts[0] = CaretControls(AReader.StrValue());
            break;
        case 3:
            FChunks += CaretControls(AReader.StrValue());
            break;
        case 101:
            FEmbedded = true;
            break;
        default:
            TdxfEntity::ReadProperty(AReader);
            break;
    }
}

void TdxfMText::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFMText*>(FEnt);
    if (!e) return;
    e->SetAngle(float(Float(50)));
    // Group 3 carries the leading pieces and group 1 the last, so "ab" and "cd" in group 3 and
    // "ef" in group 1 give "abcdef".
    e->SetText(FChunks + FTexts[0]);
    bool linked = false;
    if (TkwDXFEntity* style = NamedStyle(AReader, FTexts[6], linked)) e->SetStyle(style);
    if (linked) e->SetStyleLink(std::make_unique<TkwLinkObject>(Trimmed(FTexts[6])));
    e->SetPoint(Point(0));
    e->SetPoint1(Point(1));
    e->SetExtrusion(FExtrusion);
    e->SetHeight(Float(40));
    e->SetRectWidth(float(Float(41)));
    e->SetAlign(uint8_t(Int(71)));
    e->SetLineSpacingFactor(float(Float(44)));
    e->SetLineSpacingStyle(uint8_t(Int(73)));
    // Table cells wrap by characters.
    if (auto* block = dynamic_cast<const TkwDXFBlock*>(FOwner ? FOwner->Ent() : nullptr))
        if (block->IsAcadTableBlock()) e->SetHyphenation(true);
}

// ---- SHAPE ----

TdxfShape::TdxfShape() {
    FPoints[1] = {kUnset, kUnset, 0};
    FFloats[41 - 40] = 1.0;
}

void TdxfShape::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFShape*>(FEnt);
    if (!e) return;
    // A shape is named by group 2, the slot that holds the tag in an attribute.
    e->SetShapeName(Trimmed(FTexts[1]));
    e->SetPoint(Point(0));
    e->SetExtrusion(FExtrusion);
    e->SetHeight(Float(40));
    e->SetScale(Float(41));
    e->SetRotation(float(Float(50)));
    e->SetObliqueAngle(Float(51));
}

// ---- TOLERANCE ----

TdxfTolerance::TdxfTolerance() {
    FPoints[1] = {kUnset, kUnset, 0};
}

void TdxfTolerance::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() != 1) return TdxfEntity::ReadProperty(AReader);
    FTexts[0] = CaretControls(AReader.StrValue());
}

void TdxfTolerance::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    auto* e = dynamic_cast<TkwDXFTolerance*>(FEnt);
    if (!e) return;
    e->SetText(FTexts[0]);
    e->SetPoint(Point(0));
    e->SetPoint1(Point(1));
    e->SetExtrusion(FExtrusion);
    if (TkwDXFConverter* conv = GetConverter())
        e->SetDimStyle(conv->DimensionStyleByName(Trimmed(FTexts[2])));
    // Comes after the style is set, so that the entity's own values are applied last.
    ApplyOverrides(AReader);
}

void TdxfTolerance::ApplyOverrides(TdxfReader& AReader) {
    auto* e = dynamic_cast<TkwDXFTolerance*>(FEnt);
    TkwCADExtendedData* data = FACADExtData;
    if (!e || !data) return;
    int32_t i = 0;
    const int32_t n = data->DataCount();
    // Other extended data may stand before the overrides, so the list is searched for the string
    // that opens them.
    while (i < n && !(data->Item(i).EType == edtString && data->Item(i).ECode == 1000 &&
                      data->Item(i).Bytes == "DSTYLE"))
        ++i;
    if (i < n) {
        // Overrides come in pairs, a 1070 with the variable's number and then its value; -1 means
        // a number is awaited. In 1070/176, 1070/3 the second 1070 is thus the value, colour 3.
        // The opening brace is passed over as no number.
        int32_t pending = -1;
        for (++i; i < n; ++i) {
            const TkwExtData& d = data->Item(i);
            if (d.EType == edtString && d.Bytes == "}") break;
            if (pending < 0) {
                if (d.ECode == 1070 && d.EType == edtInt16) pending = d.Int16;
                continue;
            }
            // Reset for unknown variables too, so that their value is used up and the next pair
            // starts in step.
            const int32_t var = std::exchange(pending, -1);
            if (var == 176 && d.EType == edtInt16) {
                // Going through uint16_t stops sign extension: -1 becomes 65535, not 4294967295.
                e->SetDimlineColor({acIndexColor, uint32_t(uint16_t(d.Int16)), {}});
            } else if (var == 340 && d.EType == edtInt64) {
                // A handle that finds no style leaves the present one in place.
                if (TkwDXFEntity* style = AReader.GetHStyles(uint64_t(d.Int64))) e->SetStyle(style);
            } else if (d.EType == edtDouble) {
                // Scale and height are taken without their sign, so -2.5 counts as 2.5; the gap
                // keeps its sign.
                if (var == 40) e->SetDimScaleOverall(float(std::fabs(d.Double)));
                if (var == 140) e->SetHeight(std::fabs(d.Double));
                if (var == 147) e->SetGAP(d.Double);
            }
        }
    }
    // Released even when no overrides were found.
    ReleaseExtData(FACADExtData);
}

}  // namespace ravlin
