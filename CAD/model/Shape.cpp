/*
 * Turns a shape number or text into SHX text, measures it, and leaves the placed box in FBox and
 * the placement in FMatrix. AfterLoad does this itself instead of calling the text class's
 * version, in a fixed order: slant, font lookup, text, measuring, full matrix. When the shape is
 * not found or yields no lines, it stops early with an empty box and a matrix holding at most the
 * slant.
 */
#include "CAD/model/Shape.h"

#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/TextUtils.h"
#include "CAD/model/Converter.h"
#include "CAD/model/TextFonts.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFShape, TkwDXFText, {})

TkwDXFShape::TkwDXFShape() {
    FFontName.clear();
    SetWinFont(false);
}

std::string TkwDXFShape::GetSHXFont() const {
    if (const TkwDXFStyle* style = Style()) return UpperCaseAscii(style->GetPrimaryFontName());
    return TkwDXFText::GetSHXFont();
}

void TkwDXFShape::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFText::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFShape*>(source);
    if (!s || s == this) return;
    FShapeName = s->FShapeName;
    FShapeNumber = s->FShapeNumber;
}

void TkwDXFShape::AfterLoad(TkwDXFConverter* converter) {
    FBox = EmptyFRect();
    FStartPoint = Point();
    FMatrix = IdentityMatrix();
    if (ObliqueAngle() != 0) {
        // Dividing by Scale() cancels the width factor applied to X later. At 45 degrees, scale
        // 0.5 and height 2 the shear is 2: a point at y = 1 shifts by 2, X is then scaled by 1,
        // and the shift equals the final height of 2. A zero scale makes the shear infinite, and
        // it is skipped.
        const double shear = std::tan(DegreesToRadians(ObliqueAngle())) / Scale();
        if (std::isfinite(shear)) FMatrix.EY.X = shear;
    }
    std::string font = Style() ? UpperCaseAscii(Style()->GetPrimaryFontName()) : std::string();
    TkwSHXFontList* fonts = converter ? converter->SHXFonts() : nullptr;
    const bool found = fonts && fonts->FindShapeInShapeFonts(FShapeNumber, FShapeName, font);
    SetSHXFontName(font);
    if (FShapeNumber != 0) {
        // A non-zero number replaces whatever text was loaded: 65 gives "A".
        FSHXText.assign(1, static_cast<char16_t>(FShapeNumber));
        FText = platform::Utf16ToUtf8(FSHXText);
    } else {
        FSHXText = platform::Utf8ToUtf16(FText);
    }
    // A true found implies a converter and fonts, so the code below uses both without testing.
    if (!found || FFontName.empty()) return;
    FUnicodeText.clear();
    FSHXUnicodeText.clear();
    FSHXMap.clear();
    TkwTextLine line = MakeLine(converter);
    line.SHXText = FSHXText;
    line.SHXUnicodeText.clear();
    line.SHXMap.clear();
    const int32_t codePage = converter->HeadVarStruct().CodePage;
    TkwSHXStrokeList strokes;
    TkwFontParams metrics;
    const TkwSHXForms forms = SHXFormsOf(line);
    if (!ravlin::GetSHXLines(forms, *fonts, codePage, strokes, metrics)) return;
    // Shape files have no height of their own: the box stands as measured.
    MeasureSHXString(forms, *fonts, codePage, metrics);
    TFRect r{metrics.Left, metrics.Top, 0, metrics.Right, metrics.Bottom, 0};
    // Scaling follows the slant, and translation comes last so that the start point itself is
    // neither scaled nor rotated.
    FMatrix = FMatMul(FMatrix, ScaleMatrix(Scale() * Height(), Height(), 1));
    FMatrix = FMatMul(FMatrix, GetExtrusionRotationMatrix(Extrusion(), Rotation()));
    FMatrix = FMatMul(FMatrix, MakeTranslationMatrix(FStartPoint));
    TransformFRectBox(r, FMatrix);
    FBox = r;
}

}  // namespace ravlin
