#pragma once
// The image of SVG and SVGZ documents and its registration as the picture formats "SVG" and
// "SVGZ". The reading is the SVG reader's (CAD/import/svg); the image adds the loading protocol
// of a picture and how SVG strokes, clip paths, fills and colours draw.
#include <cstdint>

#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"

namespace ravlin {

class TkwSVGConverter;

class TkwSVGImage : public TkwVectorImage {
public:
    TkwSVGImage();

    // Reads the stream as SVG, or as SVGZ when it starts with the gzip signature whatever its
    // name. An empty stream or a document the parser rejects gives an empty drawing; the
    // reader's "Parsing error" and "Loading error" pass on, keeping what was built.
    void LoadFromStream(platform::TStream& Stream) override;
    // Wide pens take the element's caps, joins and miter limit.
    void ApplyLineWeight(const TkwDXFEntity* Entity) override;
    // A group with a view box or a clip outline clips what it holds.
    bool GetClipInsert(const TkwDXFEntity* AInsert, const TkwDXFEntity*& AClip) const override;
    void ApplySpatialFilter(const TkwDXFEntity* AEntity, const TkwDXFEntity* AFilter) override;
    // Non-zero winding, as SVG fills by default.
    int32_t GetPolyFillMode() const override { return 2; }
    bool NeedTextAsCurves(const TkwDXFEntity* Entity, const TFMatrix& AMatrix,
                          int32_t AFontHeight) const override;
    // Black draws in the default colour and white in the background colour.
    uint32_t GetEntityColor(const TkwDXFEntity* Entity) const override;

    TkwSVGConverter* SvgConverter() const;
    // The clipboard format "Belmarsk SVG Image".
    static uint16_t ClipboardFormat();
    // The class the drawing's extension registry makes SVG images by.
    static const TkwImageClass& ImageClass();

private:
    uint16_t FCBFormat;
};

// Registers "SVG" and "SVGZ" ("SVG image") as picture formats and in the drawing's extension
// registry, the clipboard format and the SVG element classes. Calling it again changes nothing.
void RegisterSvgImageFormat();
void UnregisterSvgImageFormat();

}  // namespace ravlin
