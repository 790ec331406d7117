/*
 * Turns a text or shape element of a line type into stroke polylines and a bounding box. A
 * temporary entity is laid out at the element's offset, then its strokes are taken from SHX fonts
 * where these apply, or else from the shared glyph container. The result is relative to the
 * element's place on the line; the pattern code scales and turns it later.
 */
#include "CAD/model/LineTypeOutlines.h"

#include "CAD/base/Boxes.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

// Text takes precedence when both bits are set. A plain element, or a shape without a style, gives
// null and so no outline.
TkwOwned<TkwDXFText> ElementEntity(const TkwLTypeElement& element) {
    if (element.ComplexType & ltcText) {
        auto text = MakeEntity<TkwDXFText>();
        text->SetText(element.Text);
        return text;
    }
    if ((element.ComplexType & ltcShape) && element.Style) {
        auto shape = MakeEntity<TkwDXFShape>();
        shape->SetShapeNumber(element.ShapeNumber);
        return shape;
    }
    return nullptr;
}

// Detaches the temporary entity before it goes, so the drawing keeps nothing of it.
struct Detach {
    TkwDXFText& Text;
    // Runs on every return, and before the entity is destroyed, because the guard is declared
    // after it.
    ~Detach() { Text.AttachConverter(nullptr); }
};

// Ties Unlock to leaving the scope; copying is disabled because a copy would unlock a second time.
struct GlyphsLock {
    TkwContainerOfTextGlyphs& Container;
    explicit GlyphsLock(TkwContainerOfTextGlyphs& c) : Container(c) { Container.Lock(); }
    ~GlyphsLock() { Container.Unlock(); }
    GlyphsLock(const GlyphsLock&) = delete;
    GlyphsLock& operator=(const GlyphsLock&) = delete;
};

}  // namespace

void MakeLTypeOutline(const TkwLTypeElement& element, TkwDXFConverter* converter,
                      TkwLTypeOutline& outline) {
    TkwOwned<TkwDXFText> text = ElementEntity(element);
    if (!text) return;
    text->SetPoint({element.XOffset, element.YOffset, 0});
    text->SetRotation(float(element.Rotation));
    if (element.Style) text->SetStyle(element.Style);
    const auto* style = dynamic_cast<const TkwDXFStyle*>(element.Style);
    const double styleHeight = style ? style->FixedHeight() : 0;
    // A fixed style height is multiplied by the element's scale, so 2.5 with scale 0.2 gives 0.5;
    // otherwise the scale itself is the height.
    text->SetHeight(styleHeight > 0 ? styleHeight * element.Scale : element.Scale);
    text->SetObliqueAngle(0);
    text->SetScale(1);
    // Laid out with the drawing's fonts, but never registered in it: the entity is temporary.
    Detach detach{*text};
    if (converter) {
        text->AttachConverter(converter);
        text->AfterLoad(converter);
    } else {
        text->AfterLoad(nullptr);
    }
    const TFRect box = text->Box();
    // The outline stays as it was passed in, with its inverted box unless the caller changed it.
    if (IsBadFRect(box)) return;
    // Set before any strokes are sought, so an element without strokes still counts towards the
    // pattern's size.
    outline.Box = box;

    if (converter && converter->UseSHXFonts() && !text->WinFont() && converter->SHXFonts()) {
        std::vector<std::vector<TFPoint>> parts;
        text->GetSHXLinesEx(*converter->SHXFonts(), &parts, nullptr, nullptr, nullptr,
                            converter->HeadVarStruct().CodePage, DefaultCirclePartsCount());
        // When the SHX fonts yield nothing, the glyph outlines below are tried instead of giving
        // up.
        if (!parts.empty()) {
            outline.OutlineKind = TkwLTypeOutline::Shx;
            outline.Polylines = std::move(parts);
            return;
        }
    }
    TkwContainerOfTextGlyphs& container = ContainerOfTextGlyphs();
    // Held to the end of the function, because the glyph pointer is used until the polylines are
    // built.
    const GlyphsLock lock(container);
    TkwTextGlyph* glyphs =
        container.GetTextGlyph(container.IndexOf(text->Font().Name(), text->Font().Style()));
    if (glyphs) {
        TkwPolyPolyline lists;
        const TFMatrix& m = text->GetMatrix();
        glyphs->GetPolyPolylineW(text->Text(), text->UnicodeText(), text->Font().Style(), &m,
                                 &lists);
        if (!lists.empty()) {
            outline.OutlineKind = TkwLTypeOutline::TrueType;
            outline.Polylines = std::move(lists);
        }
    }
}

// A maker that is already set is kept, so repeated calls change nothing.
void InstallLTypeOutlineMaker() {
    // Set once: loads on other threads read it while a new load registers the classes.
    if (!HasLTypeOutlineMaker()) SetLTypeOutlineMaker(MakeLTypeOutline);
}

}  // namespace ravlin
