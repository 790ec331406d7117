/*
 * Keeps a text style's font choice in step between its font file, its TrueType face and the
 * drawing's SHX font list. Values come in through setters, XML or a copy; AfterLoad then repairs
 * the width factor, derives a face if none was given and registers the style, so the fields must
 * be filled before it runs. Saving and loading XML share one field table, while the extended data
 * carries the face with its bold and italic bits.
 */
#include "CAD/model/TextStyle.h"

#include "CAD/base/Constants.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/FontTable.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFStyle, TkwDXFPenTableItem, {})

namespace {

constexpr int32_t kItalicBit = 16777216;  // bit 24 of the 1071 item
constexpr int32_t kBoldBit = 33554432;    // bit 25

// The extension is looked for in any letter case and anywhere in the name, not just at its end.
bool ContainsTTF(std::string_view name) {
    return UpperCaseAscii(name).find(".TTF") != std::string::npos;
}

// Either kind of slash ends the folder part, so "C:\Fonts/arial.ttf" gives "arial.ttf"; a name
// without a slash comes back whole.
std::string FileNamePart(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// ---- text style ----

TkwDXFStyle::TkwDXFStyle() {
    SetName("STANDARD");
}

std::string TkwDXFStyle::GetPrimaryFontName() const {
    return FileNamePart(FPrimaryFont);
}

void TkwDXFStyle::DeriveFontName() {
    const std::string file = GetPrimaryFontName();
    const std::string upper = UpperCaseAscii(file);
    // The position found in the upper-case copy is used to cut the original: "Arial.ttf" gives 5,
    // and the first 5 characters, "Arial", are the fallback face.
    const size_t ttf = upper.find(".TTF");
    if (ttf != std::string::npos) {
        const std::string entry = GetFontNameByFile(file);
        if (!entry.empty()) {
            // The font table's style has bold in bit 0 and italic in bit 1, so 3 means both. The
            // old style is cleared first, or its bits would mix with the entry's.
            const int32_t style = GetFontEntryStyle(entry);
            FFontStyle = {};
            if (style & 1) FFontStyle.Include(fmBold);
            if (style & 2) FFontStyle.Include(fmItalic);
            FFontName = ExtractFontFaceName(entry);
        }
        // Without an entry the file's own name stands for the face.
        if (FFontName.empty()) FFontName = file.substr(0, ttf);
    } else if (file.empty()) {
        // A path that ends in a slash, such as "fonts/", has an empty file part too and is
        // replaced whole.
        FPrimaryFont = DefaultSHXFontName;
    }
}

void TkwDXFStyle::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AfterLoad(converter);
    // Zero, negative and tiny factors would collapse or mirror the text, so they become 1.
    if (FWidthFactor < 1e-6f) FWidthFactor = 1.0f;
    // A face that came with the record wins over the one its font file would give.
    if (FFontName.empty()) DeriveFontName();
    TkwSHXFontList* fonts = converter ? converter->SHXFonts() : nullptr;
    // Without a converter or its font list the style stays unregistered, and SHXStyle() keeps what
    // it had.
    if (!fonts) return;
    // A shape-file record is no style texts can name.
    const std::string name = (FFlags & FlagShapeFile) ? std::string() : Name();
    FSHXStyle = fonts->AddStyle(name, FPrimaryFont, FBigFont, (FFlags & FlagVertical) != 0,
                                UpsideDown(), Backward(), FObliqueAngle, FWidthFactor);
}

void TkwDXFStyle::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    const auto* s = dynamic_cast<const TkwDXFStyle*>(source);
    if (!s || s == this) return;
    FBigFont = s->FBigFont;
    FFlags = s->FFlags;
    FFixedHeight = s->FFixedHeight;
    FFontName = s->FFontName;
    FFontStyle = s->FFontStyle;
    FLastHeightUsed = s->FLastHeightUsed;
    FObliqueAngle = s->FObliqueAngle;
    FPrimaryFont = s->FPrimaryFont;
    FTextGenFlags = s->FTextGenFlags;
    FWidthFactor = s->FWidthFactor;
    // The copy registers itself when it is loaded.
    FSHXStyle = nullptr;
}

bool TkwDXFStyle::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    if (UpperCaseAscii(appID) != "ACAD") return false;
    data.AddString(1001, "ACAD");
    return true;
}

bool TkwDXFStyle::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    // A style with neither a face nor a .ttf file has no TrueType data to give, so the base class
    // answers.
    if (FFontName.empty() && !ContainsTTF(FPrimaryFont))
        return TkwDXFPenTableItem::GetExtData(data, appID);
    std::string face = FFontName;
    if (face.empty()) face = ExtractFontFaceName(GetFontNameByFile(GetPrimaryFontName()));
    // The face is tested before the header is written, so a style whose face can't be found adds
    // no header here before the base class takes over.
    if (face.empty() || !WriteExtDataHeader(data, appID))
        return TkwDXFPenTableItem::GetExtData(data, appID);
    data.AddString(1000, face);
    int32_t bits = 0;
    // The order is the reverse of the font table's: italic is the lower bit here. Bold and italic
    // together give 16777216 + 33554432 = 50331648.
    if (FFontStyle.Contains(fmItalic)) bits += kItalicBit;
    if (FFontStyle.Contains(fmBold)) bits += kBoldBit;
    data.AddInt(1071, bits);
    WriteExtDataFooter(data);
    return true;
}

namespace {

// The face follows the file again.
TkwXmlTaken TakeStylePrimaryFont(TkwDXFStyle* style, TkwData& value) {
    style->SetPrimaryFont(value.ValueAsStr());
    // The old face and style must go first: DeriveFontName keeps an existing face when the font
    // table has no entry for the file, and leaves the style alone then.
    style->SetFontName({});
    style->SetFontStyle({});
    style->DeriveFontName();
    return TkwXmlTaken::Yes;
}

int32_t StyleFontStyleBits(const TkwDXFStyle* style) {
    return int32_t(style->FontStyle().Bits());
}

void SetStyleFontStyleBits(TkwDXFStyle* style, int32_t bits) {
    // The step through uint32_t stops a negative number from spreading its sign into the upper 32
    // bits: -1 sets the low 32 bits, not all 64.
    style->SetFontStyle(TmvFontStyles::FromBits(uint64_t(uint32_t(bits))));
}

}  // namespace

// The primary font stands before the face and the font style because taking it clears both; values
// read after it replace the derived ones, while values read before it would be lost.
std::array<TkwXmlField, 9> TkwDXFStyle::XmlFields() {
    return {{{kIdWidthFactor, &FWidthFactor},
             {kIdObliqueAngle, &FObliqueAngle},
             {kIdTextGenFlags, &FTextGenFlags},
             {kIdLastHeightUsed, &FLastHeightUsed},
             XmlIfPresent({kIdPrimaryFont,
                           XmlProperty<&TkwDXFStyle::FPrimaryFont, &TakeStylePrimaryFont>(this)},
                          !FPrimaryFont.empty()),
             XmlIfPresent({kIdBigFont, &FBigFont}, !FBigFont.empty()),
             XmlIfPresent({kIdFontName, &FFontName}, !FFontName.empty()),
             {kIdFixedHeight, &FFixedHeight},
             {kIdFontStyle, XmlProperty<&StyleFontStyleBits, &SetStyleFontStyleBits>(this)}}};
}

int32_t TkwDXFStyle::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenTableItem::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFStyle::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    // A result of -1 from the base class means it did not take the attribute, which is then tried
    // against this class's fields.
    const int32_t r = TkwDXFPenTableItem::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

}  // namespace ravlin
