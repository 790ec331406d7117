// Texts of CGM: the font list as text styles, the text attributes, and TEXT, RESTRICTED TEXT
// and APPEND TEXT as texts, or multiline texts when a text comes in pieces.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "CAD/base/FontTable.h"
#include "CAD/base/TextUtils.h"
#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/MText.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

using THAlign = TkwCgmTextHorizontalAlignment;
using TVAlign = TkwCgmTextVerticalAlignment;

// Direction of a vector in degrees, 0 to 360.
double DirectionDegrees(const TFPoint& AVector) {
    // atan2 gives -180 to 180, so the downward vector (0, -1) yields -90, which becomes 270.
    const double a = std::atan2(AVector.Y, AVector.X) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

// Replaces one for one, so the length stays. The cast matters where char is signed: without it the
// bytes of UTF-8 sequences would compare as negative and turn into blanks too.
std::string ControlsToSpaces(std::string AText) {
    for (char& c : AText)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    return AText;
}

// The characters in reverse order; a UTF-8 sequence stays whole.
std::string ReversedText(std::string_view AText) {
    std::string result;
    result.reserve(AText.size());
    size_t end = AText.size();
    while (end > 0) {
        // Steps back over continuation bytes (binary 10xxxxxx) to the lead byte and copies the
        // sequence unchanged: the bytes 61 C3 A9 come out as C3 A9 61.
        size_t start = end - 1;
        while (start > 0 && (static_cast<uint8_t>(AText[start]) & 0xC0) == 0x80) --start;
        result.append(AText.substr(start, end - start));
        end = start;
    }
    return result;
}

// The font a font-list name stands for: " BT" moves before the first " (", " PS" goes.
std::string FontOfListName(std::string AName) {
    if (const size_t bt = AName.find(" BT "); bt != std::string::npos) {
        // The blank after the mark stays to separate the words: "Foo BT Bold (X)" becomes "Foo
        // Bold (X)" and then "Foo Bold BT (X)". Without a parenthesis the mark is dropped.
        AName.erase(bt, 3);
        if (const size_t paren = AName.find(" ("); paren != std::string::npos)
            AName.insert(paren, " BT");
    }
    if (const size_t ps = AName.find(" PS "); ps != std::string::npos) AName.erase(ps, 3);
    return AName;
}

}  // namespace

// ----- definitions and attributes

void TkwCGMLoader::DoFontList() {
    const auto names = FReader->Read_nSF();
    if (!names) return;
    // Slot 0 is null so that the first name lands at index 1, the default text font index. A
    // further list is appended to the fonts already there.
    if (FFontStyles.empty()) FFontStyles.push_back(nullptr);
    for (std::string name : *names) {
        // Cleaned before the lookup, so the search, the new entry and the font name share one
        // spelling.
        std::erase(name, '\0');
        std::replace(name.begin(), name.end(), '/', ' ');
        std::replace(name.begin(), name.end(), ':', ' ');
        // Looking first without adding tells an existing style from a new one: the existing style
        // is used as it stands, the new one is filled in from its name.
        auto* style =
            dynamic_cast<TkwDXFStyle*>(FConverter.FindOrAddTableEntry(name, csStyles, false));
        if (!style) {
            style =
                dynamic_cast<TkwDXFStyle*>(FConverter.FindOrAddTableEntry(name, csStyles, true));
            if (!style) continue;
            const std::string font = FontOfListName(name);
            style->SetFontName(font);
            TmvFontStyles styles;
            if (font.find(" Bold") != std::string::npos) styles.Include(fmBold);
            if (font.find(" Italic") != std::string::npos) styles.Include(fmItalic);
            style->SetFontStyle(styles);
            std::string file = GetFontFileName(font);
            style->SetPrimaryFont(file.empty() ? "Arial.ttf" : file);
            FConverter.Loads(style);
        }
        FFontStyles.push_back(style);
    }
}

void TkwCGMLoader::DoTextFontIndex() {
    // Stored as read; StyleOfFont brings it into range when a text uses it.
    FReader->Context().Text().TextFontIndex = static_cast<int32_t>(FReader->ReadIX());
}

void TkwCGMLoader::DoTextPrecision() {
    FReader->ReadSF_Precision();
}

void TkwCGMLoader::DoCharacterExpansion() {
    FReader->Context().Text().CharacterExpansionFactor = FReader->ReadR();
}

void TkwCGMLoader::DoTextColour() {
    // SetColour also flags the colour as set, so a later change of selection mode does not put the
    // default back.
    FReader->Context().Text().SetColour(FReader->ReadCgmColor());
}

void TkwCGMLoader::DoCharacterHeight() {
    FReader->Context().Text().CharacterHeight = FReader->ReadVDC();
}

void TkwCGMLoader::DoCharacterOrientation() {
    TkwTextProperty& text = FReader->Context().Text();
    // The up vector comes before the base vector, and each read moves the reader on. Declarators
    // are evaluated left to right; as arguments of one function call the reads would have no fixed
    // order.
    const double ux = FReader->ReadVDC(), uy = FReader->ReadVDC();
    const double bx = FReader->ReadVDC(), by = FReader->ReadVDC();
    text.CharacterOrientationUp = {ux, uy, 0};
    text.CharacterOrientationBase = {bx, by, 0};
}

void TkwCGMLoader::DoTextPath() {
    FReader->Context().Text().TextPath = FReader->ReadTextPath();
}

void TkwCGMLoader::DoTextAlignment() {
    TkwTextProperty& text = FReader->Context().Text();
    // The two continuous values are read whatever the alignments are; RestrictedTextOffset uses
    // them for the continuous cases.
    text.HorizontalAlignment = FReader->ReadTextHorizontalAlignment();
    text.VerticalAlignment = FReader->ReadTextVerticalAlignment();
    text.ContinuousHorizontalAlignment = FReader->ReadR();
    text.ContinuousVerticalAlignment = FReader->ReadR();
}

void TkwCGMLoader::DoCharacterSetIndex() {
    FReader->Context().Text().CharacterSetIndex = static_cast<int32_t>(FReader->ReadIX());
}

void TkwCGMLoader::DoAltCharacterSetIndex() {
    FReader->Context().Text().AlternateCharacterSetIndex = static_cast<int32_t>(FReader->ReadIX());
}

TkwDXFStyle* TkwCGMLoader::StyleOfFont(int64_t AIndex) const {
    if (FFontStyles.empty()) return nullptr;
    const int64_t last = static_cast<int64_t>(FFontStyles.size()) - 1;
    // With three fonts in slots 1 to 3, index 9 gives the third, while zero or a negative index
    // gives the null of slot 0, which callers must expect.
    return FFontStyles[static_cast<size_t>(std::clamp<int64_t>(AIndex, 0, last))];
}

double TkwCGMLoader::TextHeight() const {
    const double h = FReader->Context().Text().CharacterHeight;
    // A zero height is replaced by a hundredth of the longer side of the current extent, 327.67
    // for 0 to 32767.
    if (h != 0) return h;
    const TFRect& e = FReader->Precision().VDCExtents();
    return std::max(std::abs(e.Right - e.Left), std::abs(e.Bottom - e.Top)) / 100;
}

// ----- texts

std::string TkwCGMLoader::PieceFormat(const TkwDXFStyle* AStyle, double AHeight,
                                      const TkwColorCAD& AColour) {
    // A metafile without a font list names no font: the drawing's own, Arial, stands in.
    const std::string font = AStyle ? AStyle->FontName() : std::string("Arial");
    // The height always with a point: multiline-text readers take a comma for the code's end.
    return "\\f" + font + ";\\h" + FloatToStrSep('.', AHeight) + ";\\c" +
           std::to_string(AColour.Color) + ";";
}

void TkwCGMLoader::DoRestrictedText() {
    DoText();
}

void TkwCGMLoader::DoText() {
    const bool restricted = FIndexFunction == CgmElementByCode(4, 5);
    // Cleared for each text, so that a plain TEXT gets a zero offset from RestrictedTextOffset and
    // not the box of an earlier restricted one.
    FDeltaWidth = FDeltaHeight = 0;
    if (restricted) {
        FDeltaWidth = FReader->ReadVDC();
        FDeltaHeight = FReader->ReadVDC();
    }
    // The reads follow the element's layout, box size if restricted, then point, final flag and
    // string, and must keep this order.
    const TFPoint at = FReader->ReadP();
    const bool final = FReader->ReadTextPiece() != 0;
    const std::string string = ControlsToSpaces(FReader->ReadSF());
    const TkwTextProperty& attributes = FReader->Context().Text();
    auto* text = Make<TkwDXFText>();
    text->SetPoint(at);
    text->SetPoint1(at);
    if (TkwDXFStyle* style = StyleOfFont(attributes.TextFontIndex)) text->SetStyle(style);
    text->SetHeight(TextHeight());
    if (attributes.CharacterExpansionFactor > 0)
        text->SetScale(attributes.CharacterExpansionFactor);
    text->SetColorCAD(FReader->ColorToColorCAD(attributes.Colour()));
    text->SetText(string);
    // The codes 0, 1 and 2 mean left, centre and right, and continuous alignment counts as right.
    // AppendToWaitingText calculates with these codes and the vertical ones below, so they cannot
    // be renumbered here alone.
    switch (attributes.HorizontalAlignment) {
        case THAlign::thaCentre:
            text->SetHAlign(1);
            break;
        case THAlign::thaRight:
        case THAlign::thaContinuous:
            text->SetHAlign(2);
            break;
        default:
            text->SetHAlign(0);
            break;
    }
    switch (attributes.VerticalAlignment) {
        case TVAlign::tvaTop:
        case TVAlign::tvaCap:
            text->SetVAlign(3);
            break;
        case TVAlign::tvaHalf:
            text->SetVAlign(2);
            break;
        case TVAlign::tvaBottom:
            text->SetVAlign(1);
            break;
        default:
            text->SetVAlign(0);
            break;
    }
    if (final) {
        // A text still waiting goes out first, which keeps the order of the file. That call writes
        // FTypeEntity, so the new text's kind is set after it.
        if (FRestText) EmitWaitingText(cgmRestrictedText);
        OrientText(text);
        FTypeEntity = restricted ? cgmRestrictedText : cgmText;
        Emit(text);
    } else if (FRestText) {
        // A further unfinished text joins the waiting one as another piece; its own entity, and
        // with it its point, is discarded.
        AppendToWaitingText(string);
        FConverter.DropObject(text);
    } else {
        FRestText = text;
    }
}

void TkwCGMLoader::DoAppendText() {
    // Read as TEXT reads it: clear text writes the flag as FINAL or NOTFINAL.
    const bool final = FReader->ReadTextPiece() != 0;
    const std::string string = ControlsToSpaces(FReader->ReadSF());
    // Tested after both reads, so the element's data are consumed even when no text is waiting.
    if (!FRestText) return;
    AppendToWaitingText(string);
    if (final) EmitWaitingText(cgmAppendText);
}

void TkwCGMLoader::AppendToWaitingText(const std::string& APiece) {
    // The first further piece turns the waiting text into a multiline text, which can change font,
    // height and colour within itself. Later pieces find the multiline text and skip this block.
    if (auto* text = dynamic_cast<TkwDXFText*>(FRestText)) {
        auto* mtext = Make<TkwDXFMText>();
        mtext->SetColorCAD(text->ColorCAD());
        mtext->SetPoint(text->Point());
        auto* style = text->Style();
        if (style) mtext->SetStyle(style);
        mtext->SetHeight(text->Height());
        // The first part takes its format from the entity, since the attributes in the context may
        // have changed after it was read.
        mtext->SetText(PieceFormat(style, text->Height(), text->ColorCAD()) + text->Text());
        // Folds both codes into one number from 1 to 12: centre (1) and half (2) give 1 + 3 * 2 +
        // 1 = 8.
        mtext->SetAlign(static_cast<uint8_t>(text->HAlign() + 3 * text->VAlign() + 1));
        mtext->SetAngle(text->Rotation());
        mtext->SetLineSpacingFactor(static_cast<float>(text->Scale()));
        // Dropped once its last value has been taken; FRestText must then move to the replacement.
        FConverter.DropObject(text);
        FRestText = mtext;
    }
    auto* mtext = dynamic_cast<TkwDXFMText*>(FRestText);
    if (!mtext) return;
    const TkwTextProperty& attributes = FReader->Context().Text();
    // Each piece opens with its full font, height and colour from the current attributes, so it
    // does not inherit the format of the piece before.
    mtext->SetText(mtext->Text() +
                   PieceFormat(StyleOfFont(attributes.TextFontIndex), TextHeight(),
                               FReader->ColorToColorCAD(attributes.Colour())) +
                   APiece);
}

void TkwCGMLoader::EmitWaitingText(TkwCgmTypeEntity AKind) {
    // Needs a waiting text, which DoText and DoAppendText check before they call. The member is
    // cleared before Emit, so the entity no longer counts as waiting when it is handed on.
    TkwDXFEntity* text = FRestText;
    FRestText = nullptr;
    FTypeEntity = AKind;
    Emit(text);
}

void TkwCGMLoader::OrientText(TkwDXFText* AText) const {
    const TkwTextProperty& attributes = FReader->Context().Text();
    const double b = DirectionDegrees(attributes.CharacterOrientationBase);
    const double u = DirectionDegrees(attributes.CharacterOrientationUp);
    const bool baseRight = b <= 90 || b >= 270;
    // Base (1, 0) with up (0, -1) gives b = 0 and u = 270, a mirrored text. Base (-1, 0) with the
    // same up gives 180 and 270, a plain half turn that the rotation alone covers.
    AText->SetUpsideDown((baseRight && u > 180 && u < 360) || (!baseRight && u >= 0 && u <= 180));
    // Path 1 runs against the base, so the characters are reversed and the base's rotation stays.
    // Paths 2 and 3 turn the text along the up vector or against it: up at 90 degrees gives 90 and
    // 270.
    switch (attributes.TextPath) {
        case 1:
            AText->SetText(ControlsToSpaces(ReversedText(AText->Text())));
            AText->SetRotation(static_cast<float>(b));
            break;
        case 2:
            AText->SetRotation(static_cast<float>(u));
            break;
        case 3:
            AText->SetRotation(static_cast<float>(u + 180));
            break;
        default:
            AText->SetRotation(static_cast<float>(b));
            break;
    }
}

// Combines the box of the text last read with the attributes now in force, so it has to be called
// before either changes. A box of 40 by 10, centred and at half height, gives (-20, 5).
TFPoint TkwCGMLoader::RestrictedTextOffset() const {
    const TkwTextProperty& t = FReader->Context().Text();
    const double w = FDeltaWidth, h = FDeltaHeight;
    const int32_t path = t.TextPath;
    if (path < 0 || path > 3) return {};
    double dx = 0, dy = 0;
    switch (t.HorizontalAlignment) {
        case THAlign::thaNormal:
            // Normal alignment depends on the path: for a width of 40, path 0 gives 0, path 1
            // gives -40, and paths 2 and 3 give -20.
            dx = path == 1 ? -w : (path >= 2 ? -w / 2 : 0);
            break;
        case THAlign::thaCentre:
            dx = -w / 2;
            break;
        case THAlign::thaRight:
            dx = -w;
            break;
        case THAlign::thaContinuous:
            dx = -w * t.ContinuousHorizontalAlignment;
            break;
        default:
            break;
    }
    switch (t.VerticalAlignment) {
        case TVAlign::tvaTop:
            dy = h;
            break;
        case TVAlign::tvaCap:
            dy = path >= 2 ? h : 0;
            break;
        case TVAlign::tvaNormal:
            // Normal shifts by the height for path 3 alone, while the cap case above does so for
            // path 2 as well.
            dy = path == 3 ? h : 0;
            break;
        case TVAlign::tvaHalf:
            dy = h / 2;
            break;
        case TVAlign::tvaContinuous:
            dy = h * t.ContinuousVerticalAlignment;
            break;
        default:
            break;
    }
    return {dx, dy, 0};
}

}  // namespace ravlin
