/*
 * Holds a single line of text and turns its stored string into something that can be drawn.
 * AfterLoad drives the work: it fills in missing height and style, picks the font, decodes the
 * escapes and has the line laid out, then takes the adjusted values, matrix and box back into the
 * text. Text with underline or overline codes takes another path and is handed to an MText that
 * draws in its place. Setters and AssignEntity discard decoded forms, so a changed text must be
 * loaded again before its geometry is used.
 */
#include "CAD/model/Text.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/FontTable.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/UnicodeParser.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/MText.h"
#include "CAD/model/TextFonts.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/XmlAttributes.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFText, TkwDXFCustomVertex, {})

namespace {

bool IsBlank(std::u16string_view s) {
    // An empty string counts as blank; a tab does not.
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == ' '; });
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// The name before its first ".".
std::string BeforeFirstDot(std::string_view name) {
    return std::string(name.substr(0, name.find('.')));
}

std::string WithoutExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot inside a folder name is no extension: "fonts.v1/romans" stays whole, while
    // "fonts/romans.shx" gives "fonts/romans".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string LowerExtension(std::string_view name) {
    const std::string base = WithoutExtension(name);
    // The dot is part of the result: "A.SHX" gives ".shx", a name without extension gives an empty
    // string.
    return LowerCaseAscii(name.substr(base.size()));
}

}  // namespace

TkwDXFText::TkwDXFText() {
    // The font carries its own copy of the colour, which SetColorCAD keeps equal to the entity's
    // from here on.
    FFont.SetColor(ColorCADToRGB(ColorCAD()));
}

TkwDXFText::~TkwDXFText() = default;

// ----- XML

namespace {

std::string TextStyleNameOf(const TkwDXFText* text) {
    // Needs a style: XmlFields offers this field under that condition only.
    return text->Style()->Name();
}

TkwXmlTaken TakeTextStyle(TkwDXFText* text, TkwData& value) {
    // SetStyle also applies a newly set style, so its slant, width factor and fixed height replace
    // the text's. Without a converter the value counts as taken but has no effect.
    if (TkwDXFConverter* c = text->Converter()) text->SetStyle(c->StyleByName(value.ValueAsStr()));
    return TkwXmlTaken::Yes;
}

}  // namespace

std::array<TkwXmlField, 6> TkwDXFText::XmlFields(bool withText) {
    // The array has a fixed size, so withText and the style condition switch an entry off instead
    // of shortening the list.
    return {{{kIdHeight, XmlProperty<&TkwDXFText::Height, &TkwDXFText::SetHeight>(this)},
             {kIdRotation, &FRotation},
             {kIdWidthFactor, XmlProperty<&TkwDXFText::XScale, &TkwDXFText::SetXScale>(this)},
             {kIdObliqueAngle,
              XmlProperty<&TkwDXFText::FObliqueAngle, &TkwDXFText::SetObliqueAngle>(this)},
             XmlOnlyIf({kIdText, XmlProperty<&TkwDXFText::FText, &TkwDXFText::SetText>(this)},
                       withText),
             XmlIfPresent({kIdStyleName, XmlProperty<&TextStyleNameOf, &TakeTextStyle>(this)},
                          Style() != nullptr)}};
}

int32_t TkwDXFText::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    return SaveTextXml(node, mode, true);
}

int32_t TkwDXFText::SaveTextXml(TkwNode* node, TkwXMLModes mode, bool withText) {
    TkwDXFCustomVertex::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields(withText));
    return 0;
}

int32_t TkwDXFText::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                     IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFCustomVertex::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// ----- entity contract

TkwDXFEntity* TkwDXFText::GetTextStyle() const {
    return Style();
}

TFPoint TkwDXFText::Extrusion() const {
    // Most texts lie in the plane of +Z, so the vector is stored only in the record for rare data.
    return FRare ? FRare->Extrusion : TFPoint{0, 0, 1};
}

void TkwDXFText::SetExtrusion(const TFPoint& value) {
    // Bit for bit: a -0 the file gave is kept.
    static constexpr TFPoint plusZ{0, 0, 1};
    // A comparison by value would treat -0 and 0 as equal and lose the sign. Once the record
    // exists every value is written, +Z included, or an older direction would remain.
    if (FRare || std::memcmp(&value, &plusZ, sizeof value) != 0) MakeRare().Extrusion = value;
}

TkwDXFText::TkwTextRare& TkwDXFText::MakeRare() {
    if (!FRare) FRare = std::make_unique<TkwTextRare>();
    return *FRare;
}

int32_t TkwDXFText::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                    const TkwCADEntityProc& finishProc) {
    TkwDXFMText* mtext = MText();
    if (!mtext) return TkwDXFCustomVertex::IterateFiltered(converter, proc, finishProc);
    // The MText draws the text: its entities are reported, not the text.
    if (!IsInIterateBox(converter)) return 0;
    return mtext->IterateFiltered(converter, proc, finishProc);
}

void TkwDXFText::BeforeFree() {
    TkwDXFCustomVertex::BeforeFree();
    SetStyleQuiet(nullptr);
}

void TkwDXFText::ReleaseItems() {
    TkwDXFCustomVertex::ReleaseItems();
    DropMText();
}

TkwDXFEntity* TkwDXFText::DropReference(TkwObject* object) {
    // The object is going away, so the pointer must be forgotten before DropMText or an iteration
    // uses it.
    if (object && FRare && object == FRare->MText) FRare->MText = nullptr;
    return TkwDXFCustomVertex::DropReference(object);
}

void TkwDXFText::DropMText() {
    if (!FRare) return;
    // Both fields are emptied before the drop, so a call back into this text during it finds no
    // MText left to handle.
    TkwDXFMText* mtext = std::exchange(FRare->MText, nullptr);
    const TkwStoreRef ref = std::exchange(FRare->MTextRef, {});
    // Resolved first: at the database's teardown the MText may have gone before us.
    if (TkwDXFConverter* store = StoreOwner(); store && mtext && store->Resolve(ref) == mtext)
        store->DropObject(mtext);
}

void TkwDXFText::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::ResolveReferences(converter);
    TkwLinkObject* link = FTextStyleItem.Link();
    if (!link || !converter) return;
    // Quietly, because applying the style here would overwrite the slant, width factor and height
    // the text already has.
    SetStyleQuiet(link->GetObject(converter->GetSection(csStyles)));
}

void TkwDXFText::SetColorCAD(const TkwColorCAD& value) {
    TkwDXFCustomVertex::SetColorCAD(value);
    FFont.SetColor(ColorCADToRGB(value));
}

void TkwDXFText::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFText*>(source);
    if (!s || s == this) return;
    // The quiet setter avoids applying the style, whose values would only be replaced by the
    // copies below.
    SetStyleQuiet(s->Style());
    SetExtrusion(s->Extrusion());
    FFont = s->FFont;
    FHAlign = s->FHAlign;
    FHeight = s->FHeight;
    FWidthFactor = s->FWidthFactor;
    FObliqueAngle = s->FObliqueAngle;
    FTextGenFlags = s->FTextGenFlags;
    FFontName = s->FFontName;
    FInternalFlags = s->FInternalFlags;
    FMatrix = s->FMatrix;
    FPoint1 = s->FPoint1;
    FRotation = s->FRotation;
    FText = s->FText;
    FLineWeight = s->FLineWeight;
    FVAlign = s->FVAlign;
    FBox = s->FBox;
    FStartPoint = s->FStartPoint;
    // The decoded forms are not copied; AfterLoad makes them again from FText. The matrix and box
    // copied above serve until then.
    ClearForms();
}

void TkwDXFText::SetLWeight(int32_t value) {
    // The first weight that is not 0 stays; later calls are ignored.
    if (FLineWeight == 0) FLineWeight = LineWeightOfCode(value);
}

std::string TkwDXFText::GetSHXFont() const {
    // Empty for a Windows font, and also for a style with a big font, since SetStyleAndFont clears
    // FFontName there. Otherwise "romans" gives "romans.shx".
    if (WinFont() || FFontName.empty()) return {};
    return FFontName + ".shx";
}

bool TkwDXFText::GetIsEmpty() const {
    return IsBlank(FText) && IsBlank(FUnicodeText);
}

// ----- properties

void TkwDXFText::SetText(std::string_view value) {
    FText = value;
    ConvertSpecialChars(FText);
    // Inside an MText, AfterLoad keeps a decoded form it finds. The old one has to go here, or the
    // new text would be laid out with the previous characters.
    FUnicodeText.clear();
}

void TkwDXFText::SetObliqueAngle(double value) {
    FObliqueAngle = static_cast<float>(NormalizeObliqueAngle(value));
}

bool TkwDXFText::UpsideDown() const {
    // The flag and the style are joined by "or": a text cannot switch off what its style switches
    // on.
    if (FTextGenFlags & GenUpsideDown) return true;
    const TkwDXFStyle* style = Style();
    return style && style->UpsideDown();
}

TkwDXFStyle* TkwDXFText::Style() const {
    // A style is nearly always of the class itself: one comparison of types finds it, where the
    // cast walks the class tree (a text's layout asks for its style many times).
    TkwDXFEntity* item = FTextStyleItem.Item();
    if (item && typeid(*item) == typeid(TkwDXFStyle)) return static_cast<TkwDXFStyle*>(item);
    return dynamic_cast<TkwDXFStyle*>(item);
}

void TkwDXFText::SetStyle(TkwDXFEntity* value) {
    const TkwDXFEntity* old = FTextStyleItem.Item();
    FTextStyleItem.SetItem(value);
    // Setting the same style again applies nothing, which keeps values the text has changed since.
    // AssignStyle is the way to apply it anew.
    if (value != old) StyleChanged();
}

void TkwDXFText::SetStyleQuiet(TkwDXFEntity* value) {
    FTextStyleItem.SetItem(value);
}

void TkwDXFText::StyleChanged() {
    if (TkwDXFStyle* style = Style()) ApplyStyle(style);
}

void TkwDXFText::ApplyStyle(TkwDXFStyle* style) {
    if (!style) return;
    SetObliqueAngle(style->ObliqueAngle());
    FWidthFactor = style->WidthFactor();
    // A fixed height of 0 leaves the text's height alone, while 2.5 replaces it. Inside an MText
    // the height is not taken from the style at all.
    if (!InsideMText() && style->FixedHeight() != 0) FHeight = style->FixedHeight();
}

void TkwDXFText::AssignStyle(TkwDXFStyle* style) {
    // SetStyle would do nothing for the current style, so it is applied directly; either way it is
    // applied once.
    if (style == Style())
        ApplyStyle(style);
    else
        SetStyle(style);
}

void TkwDXFText::SetStyleAndFont(TkwDXFStyle* style) {
    SetStyle(style);
    if (!style) return;
    FFontName = style->FontName();
    FFont.SetStyle({});
    // A style with a font name of its own means a Windows font. Otherwise the primary font name
    // decides by its extension, and a name without a dot is taken as SHX.
    if (!FFontName.empty()) {
        FFont.SetStyle(style->FontStyle());
        // Only a known font extension is cut: "arial.ttf" becomes "arial", but a name that merely
        // contains a dot stays whole.
        if (FFontName.find('.') != std::string::npos && GetFontTypeByExt(FFontName) != ftUndefined)
            FFontName = BeforeFirstDot(FFontName);
        SetWinFont(true);
    } else {
        FFontName = style->GetPrimaryFontName();
        if (FFontName.find('.') == std::string::npos) {
            SetWinFont(false);
        } else {
            const TkwFontType type = GetFontTypeByExt(FFontName);
            SetWinFont(type != ftSHX);
            // "romans.shx" becomes "romans", because GetSHXFont adds the extension again. A
            // Windows font file keeps its extension here.
            if (type == ftSHX || type == ftUndefined) FFontName = BeforeFirstDot(FFontName);
        }
    }
    FFont.SetName(FFontName);
    // Must come after FFont has received the name. The empty name makes GetSHXFont answer nothing,
    // so the big font is looked up through the style.
    if (!style->BigFont().empty()) FFontName.clear();
    // A slant of 0 and a width factor of 1 count as not set. This matters when the style was set
    // already, as SetStyle then applied nothing.
    if (InsideMText()) {
        if (FObliqueAngle == 0) SetObliqueAngle(style->ObliqueAngle());
        if (FWidthFactor == 1) FWidthFactor = style->WidthFactor();
    }
}

void TkwDXFText::SetFontFromName(std::string_view name) {
    if (name.empty()) {
        // The font itself stays, but outside an MText the next AfterLoad takes it from the style
        // again.
        SetFlag(itfSetFontName, false);
        return;
    }
    // Tells AfterLoad to keep this font rather than choose the style's.
    SetFlag(itfSetFontName, true);
    switch (GetFontTypeByExt(name)) {
        case ftTTF:
        case ftTTC:
        case ftFON:
            SetWindowsFontName(name);
            break;
        case ftSHX:
            SetSHXFontName(name);
            break;
        default:
            // Without a telling extension, a name for which a font file is found is a Windows
            // font; any other is tried as SHX.
            if (!GetFontFileName(name).empty())
                SetWindowsFontName(name);
            else
                SetSHXFontName(name);
            break;
    }
}

void TkwDXFText::SetWindowsFontName(std::string_view name) {
    const TkwFontType type = GetFontTypeByExt(name);
    if (name.empty() || type == ftSHX) return;
    SetWinFont(true);
    // A file name such as "arial.ttf" is translated to the font's name; a name without a known
    // extension is taken to be that name already.
    FFontName = type != ftUndefined ? GetFontNameByFile(name) : std::string(name);
    FFont.SetName(FFontName);
}

void TkwDXFText::SetSHXFontName(std::string_view name) {
    const std::string ext = LowerExtension(name);
    // A foreign extension changes nothing, so the previous font and its kind stay.
    if (name.empty() || (ext != ".shx" && !ext.empty())) return;
    SetWinFont(false);
    FFontName = WithoutExtension(name);
    FFont.SetName(FFontName);
}

std::string TkwDXFText::FontName() const {
    const TkwDXFStyle* style = Style();
    // Parts of an MText can differ in font from their style, so there the text's own font answers.
    if (!style || InsideMText()) return FFont.Name();
    return style->GetPrimaryFontName();
}

void TkwDXFText::ApplyDrawingDefaults(TkwDXFConverter* converter) {
    if (!converter) return;
    if (FHeight <= 0) SetHeight(converter->HeadVarStruct().TextSize);
    // Quietly: the text's own slant and width factor stay.
    if (!Style()) SetStyleQuiet(converter->StyleByName("STANDARD"));
}

void TkwDXFText::NormalizeMirroredRotation() {
    if (!WinFont() || !Backward() || !UpsideDown()) return;
    // Mirroring both ways equals half a turn, which is added to the angle: 30 becomes 210, and 200
    // becomes 20 rather than 380.
    FRotation += FRotation > 180 ? -180.0f : 180.0f;
}

void TkwDXFText::GetBase(double width, double height, TFPoint& base, TFPoint& start) {
    TkwTextLine line = MakeLine(Converter());
    GetTextBase(line.Placement, width, height, base, start);
    // The placement may have been adjusted while the base was computed, so asking for the base can
    // change these three values of the text.
    FHeight = float(line.Placement.Height);
    FWidthFactor = float(line.Placement.Scale);
    FRotation = float(line.Placement.Rotation);
}

// ----- loading

void TkwDXFText::ClearForms() {
    FSHXText.clear();
    FUnicodeText.clear();
    FSHXUnicodeText.clear();
    FSHXMap.clear();
}

// Gathers a copy of all that the layout reads. The layout can then change the line freely, and the
// text changes only where the caller takes values back.
TkwTextLine TkwDXFText::MakeLine(TkwDXFConverter* converter) const {
    TkwTextLine line;
    TkwTextPlacement& p = line.Placement;
    p.Point = Point();
    p.Point1 = FPoint1;
    p.HAlign = FHAlign;
    p.VAlign = FVAlign;
    p.Height = FHeight;
    p.Scale = FWidthFactor;
    p.ObliqueAngle = FObliqueAngle;
    p.Rotation = FRotation;
    p.Extrusion = Extrusion();
    TkwDXFStyle* style = Style();
    p.Backward = Backward();
    p.StyleBackward = style && style->Backward();
    p.UpsideDown = UpsideDown();
    p.WinFont = WinFont();
    p.CrossoverMatrix = converter ? converter->IsCrossoverMatrix : true;
    line.Text = FText;
    line.UnicodeText = FUnicodeText;
    line.SHXText = FSHXText;
    line.SHXUnicodeText = FSHXUnicodeText;
    line.SHXMap = FSHXMap;
    line.Font = FFont;
    line.SHXFont = GetSHXFont();
    line.Style = style;
    line.InsideMText = InsideMText();
    line.UseDefaultFont = UseDefaultFont();
    line.CharByCharAnsi = CharByCharAnsi();
    return line;
}

void TkwDXFText::DecodeText(TkwDXFConverter* converter, bool parsePercent, TkwSHXFont* bigFont) {
    // A Windows font needs only the UTF-16 form, so the SHX forms are left as they are. With a big
    // font, an SHX font or no converter, the parser fills all three forms.
    if (!bigFont && WinFont() && converter) {
        FUnicodeText = DecodeTextEscapes(platform::Utf8ToUtf16(FText), parsePercent);
        return;
    }
    const int32_t codePage = converter ? converter->HeadVarStruct().CodePage : 0;
    TkwUnicodeParser parser(FText, codePage, bigFont);
    parser.Execute(parsePercent);
    FUnicodeText = parser.Unicode();
    FSHXUnicodeText = parser.SHXUnicode();
    FSHXMap = parser.SHXMap();
}

void TkwDXFText::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::AfterLoad(converter);
    // A reload may no longer need an MText, and ConvertToMText would overwrite the pointer to the
    // old one.
    DropMText();
    const uint32_t twiddles = TextParse() ? TextParse()->TwiddleCount : 0;
    if (twiddles != 0) {
        // The text is laid out as dots to get its measures and becomes spaces at the end: a count
        // of 3 is measured as "..." and stored as three spaces.
        FText.assign(twiddles, '.');
        FUnicodeText.clear();
    }
    // Before the font is chosen, since that needs the style which may be filled in here.
    ApplyDrawingDefaults(converter);
    if (!InsideMText()) {
        FUnicodeText.clear();
        // The style is the one already set, so this picks the font but leaves the text's own
        // slant, width factor and height.
        if (!InternalFlags().Contains(itfSetFontName)) SetStyleAndFont(Style());
    }
    const bool ansi = converter && converter->ImportMode() == imImport;
    // Comes before the search below, which has to see the codes as they are after replacement.
    if (ansi) ReplaceAnsiPercentCodes(FText);
    // Every code looked for starts with "%" or a backslash: most texts have neither.
    if (converter && !InsideMText() &&
        (FText.find('%') != std::string::npos || FText.find('\\') != std::string::npos)) {
        const std::string upper = UpperCaseAscii(FText);
        const bool lines =
            upper.find("%%U") != std::string::npos || upper.find("%%O") != std::string::npos;
        const bool diameter = ansi && (upper.find("\\U+2205") != std::string::npos ||
                                       upper.find("\\U+00D8") != std::string::npos);
        // The MText does its own decoding and layout and supplies the box, so nothing below
        // applies.
        if (lines || diameter) return ConvertToMText(converter);
    }
    if (InsideMText()) {
        // Text inside an MText is not decoded again; a form it was given is kept.
        FSHXUnicodeText.clear();
    } else {
        TkwDXFStyle* style = Style();
        TkwSHXFont* bigFont = converter && style && !style->BigFont().empty()
                                  ? converter->FindSHXFont(style, true, GetSHXFont())
                                  : nullptr;
        DecodeText(converter, true, bigFont);
    }
    // When there is no decoded form, the stored string is used as it is.
    if (FUnicodeText.empty()) FUnicodeText = platform::Utf8ToUtf16(FText);
    // Alignment needs the second point; without it the text falls back to plain placement from its
    // own point.
    if (!HasPoint1()) FHAlign = FVAlign = 0;
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
    // Blank text outside an MText is not laid out and keeps this empty box. Inside an MText even
    // spaces are, as long as there is some text.
    FBox = EmptyFRect();
    const bool nothing = FText.empty() && FUnicodeText.empty();
    if (!nothing && (InsideMText() || !GetIsEmpty())) {
        TkwTextLine line = MakeLine(converter);
        line.FontParams = TextParse() ? &TextParse()->FontParams : nullptr;
        LayOutTextLine(line, converter, this);
        // The layout may have changed height, width factor and rotation, and the matrix and box
        // belong to the changed values.
        FHeight = float(line.Placement.Height);
        FWidthFactor = float(line.Placement.Scale);
        FRotation = float(line.Placement.Rotation);
        FText = std::move(line.Text);
        FUnicodeText = std::move(line.UnicodeText);
        FSHXText = std::move(line.SHXText);
        FSHXUnicodeText = std::move(line.SHXUnicodeText);
        FFont = line.Font;
        SetUseDefaultFont(line.UseDefaultFont);
        FMatrix = line.Frame.Matrix;
        FStartPoint = line.Frame.StartPoint;
        FBox = line.Frame.Box;
    }
    if (twiddles != 0) {
        // The string came back from the layout and may be shorter than the count.
        if (FText.size() < twiddles) FText.resize(twiddles);
        std::fill_n(FText.begin(), twiddles, ' ');
        FUnicodeText.clear();
    }
}

void TkwDXFText::ConvertToMText(TkwDXFConverter* converter) {
    // The MText receives an angle but no mirror flags, so this has to happen before the angle is
    // passed on.
    NormalizeMirroredRotation();
    // The MText lives in the text's database, which then frees it with the text.
    if (!StoreOwner()) AttachConverter(converter);
    auto* mtext = converter->MakeObject<TkwDXFMText>();
    TkwTextRare& rare = MakeRare();
    rare.MText = mtext;
    // Only a reference into the text's own database lets DropMText free the MText; without one it
    // merely forgets the pointer.
    if (converter == StoreOwner()) rare.MTextRef = converter->RefOf(mtext);
    converter->DoCreate(mtext);
    mtext->SetVisibility(Visibility());
    mtext->SetStyle(Style());
    // Only a width factor that differs from the style's is passed as a scale. Casting to float
    // keeps mere rounding from counting as a difference.
    if (const TkwDXFStyle* style = Style(); style && XScale() != float(style->WidthFactor()))
        mtext->SetScale({XScale(), 1, 1});
    TFPoint point = Point();
    OCSPointToWorld(point, rare.Extrusion);
    SetPoint(point);
    mtext->SetPoint(point);
    mtext->SetExtrusion(rare.Extrusion);
    mtext->SetAngle(FRotation);
    mtext->SetColorCAD(ColorCAD());
    mtext->SetHeight(Height());
    mtext->SetAlign(TkwDXFMText::AlignTextConversion);
    // Works on a copy, so FText keeps its codes and a later load finds them again.
    std::string text = FText;
    // The codes act as switches, so they are replaced in turn by on and off: "%%uA%%u" becomes
    // "\LA\l".
    ReplaceAlternating(text, "%%u", "\\L", "\\l");
    ReplaceAlternating(text, "%%o", "\\O", "\\o");
    mtext->SetText(text);
    mtext->SetLayer(Layer());
    mtext->SetLineWeight(FLineWeight);
    // Comes after all the properties, because loading builds from them, and before the box is
    // read.
    mtext->LoadHooks(converter);
    FBox = mtext->Box();
}

// ----- SHX geometry

bool TkwDXFText::GetSHXLines(TkwSHXFontList& fonts, int32_t codePage, TkwSHXStrokeList& strokes,
                             TkwFontParams& metrics) const {
    const std::string shxFont = GetSHXFont();
    TkwSHXForms forms;
    forms.SHXText = FSHXText;
    forms.SHXUnicodeText = FSHXUnicodeText;
    forms.SHXMap = FSHXMap;
    forms.SHXFont = shxFont;
    forms.Style = Style();
    forms.FontStyle = FFont.Style();
    forms.Backward = Backward();
    forms.CharByCharAnsi = CharByCharAnsi();
    // Qualified, since the plain name would find this method instead of the free function.
    return ravlin::GetSHXLines(forms, fonts, codePage, strokes, metrics);
}

void TkwDXFText::GetSHXLinesEx(TkwSHXFontList& fonts, std::vector<std::vector<TFPoint>>* parts,
                               const TFMatrix* matrix, std::vector<TPoint>* points,
                               std::vector<int32_t>* counts, int32_t codePage,
                               int32_t circleParts) const {
    if (!parts && !counts) return;
    TkwSHXStrokeList strokes;
    TkwFontParams metrics;
    if (!GetSHXLines(fonts, codePage, strokes, metrics)) return;
    // Scales the font's units to the text height: height 5 with 20 units above the baseline gives
    // 0.25. A font that reports 0 keeps its size.
    const double k = metrics.Above != 0 ? FHeight / metrics.Above : 1;
    // The factors run from the strokes outwards: scale, the text's own matrix, then the caller's.
    TFMatrix m = FMatMul(ScaleMatrix(k, k, 1), FMatrix);
    if (matrix) m = FMatMul(m, *matrix);
    // Device output wins when both are asked for, and parts then stays untouched. Counts without
    // points falls through to parts.
    if (counts && points)
        SHXStrokesToDevice(strokes, m, circleParts, *points, *counts);
    else if (parts)
        SHXStrokesToParts(strokes, m, circleParts, *parts);
}

}  // namespace ravlin
