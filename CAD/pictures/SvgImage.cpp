/*
 * Turns an SVG or gzip-packed SVG stream into a drawing and adapts the general vector drawing to
 * SVG's strokes, clips, text and colours. Loading runs a reader that fills the image's converter,
 * after which the view, extents and plot settings are brought up to date. While drawing, the
 * overrides adjust what the base class decides for an entity. GetClipInsert and ApplySpatialFilter
 * work as a pair: the first says that a group clips, the second builds the region from the same
 * view box or outlines. Registration and its reversal share one lock and identify the formats by
 * the same ids and class object.
 */
#include "CAD/pictures/SvgImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include "CAD/base/Matrices.h"
#include "CAD/base/Unzip.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/render/ClipRegions.h"
#include "CAD/render/ConverterDrawing.h"
#include "CAD/render/DrawingPass.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/base/DrawingTools.h"

namespace ravlin {

namespace {

// Only the addresses of these two matter: registration passes them as keys and unregistration
// hands the same ones back. They must stay separate objects, as their values are equal.
const char kSvgClassId = 0;
const char kSvgzClassId = 0;

// Made on first use, so it is ready even when registration runs during static initialisation. The
// mutex is not recursive: code that holds it must not call either registration function.
std::mutex& SvgRegistrationLock() {
    static std::mutex lock;
    return lock;
}

// The element whose stroke an entity draws: itself, or the element being drawn around it.
const TkwSVGContainer* StrokeOwner(const TkwDXFEntity* entity, const TkwCADIterate& draw) {
    // A null entity fails the cast as well and falls through to the insert; the result is null
    // when neither is an SVG element.
    if (auto* own = dynamic_cast<const TkwSVGContainer*>(entity)) return own;
    return dynamic_cast<const TkwSVGContainer*>(draw.Insert);
}

}  // namespace

TkwSVGImage::TkwSVGImage()
    : TkwVectorImage(std::make_shared<TkwConverterDrawing>(MakeConverter<TkwSVGConverter>())),
      FCBFormat(ClipboardFormat()) {
    // ApplyLineWeight sets stroke widths only while this is on.
    SetIsShowLineWeight(true);
}

uint16_t TkwSVGImage::ClipboardFormat() {
    static const uint16_t format = platform::RegisterClipboardFormat("Belmarsk SVG Image");
    return format;
}

const TkwImageClass& TkwSVGImage::ImageClass() {
    static const TkwImageClass svgClass("TkwSVGImage", nullptr,
                                        [] { return std::make_unique<TkwSVGImage>(); });
    return svgClass;
}

// Null when the converter is of another class; LoadFromStream then stops after the base class's
// part.
TkwSVGConverter* TkwSVGImage::SvgConverter() const {
    return dynamic_cast<TkwSVGConverter*>(Converter());
}

void TkwSVGImage::LoadFromStream(platform::TStream& Stream) {
    TkwVectorImage::LoadFromStream(Stream);
    TkwSVGConverter* conv = SvgConverter();
    if (!conv) return;
    TkwLoadingMark mark(this);
    // Clears the loading flag on each way out, including the early return for an empty stream and
    // an exception from the reader.
    struct LoadEnd {
        TkwSVGConverter& Conv;
        ~LoadEnd() { Conv.SetLoading(false); }
    } end{*conv};
    conv->SetLoading(true);
    conv->ResetStopped();
    // The folder of the file, "/a/b" for "/a/b/c.svg"; empty when the image has no file name.
    conv->SetDocumentFolder(FileName().empty()
                                ? std::string()
                                : std::filesystem::path(FileName()).parent_path().string());
    if (TkwDXFEntity* model = GetLayout(0)) SetCurrentLayout(model);
    const int64_t start = Stream.Position();
    // Nothing left to read: the extents are still worked out, so they match the empty drawing.
    if (Stream.Size() - start <= 0) {
        GetExtents();
        return;
    }
    // The gzip signature is two bytes long, so a shorter rest is not tested and goes to the plain
    // reader.
    const bool packed = Stream.Size() - start >= 2 && GZipMagicPresent(Stream);
    Stream.SetPosition(0);
    std::unique_ptr<TsvgReader> reader = packed ? std::make_unique<TsvgReaderZip>(*conv, &Stream)
                                                : std::make_unique<TsvgReader>(*conv, &Stream);
    // The stage is cast by number, so both TProgressStage enums must keep the same order.
    reader->OnProgress = [this](TProgressStage Stage, int32_t Done, int32_t Count) {
        DoProgressPercent(static_cast<platform::TProgressStage>(Stage), Done, Count);
    };
    reader->ReadFile();
    reader.reset();
    ApplyViewTwist();
    GetExtents();
    SetDefaultPlotSettings(false, false);
}

void TkwSVGImage::ApplyLineWeight(const TkwDXFEntity* Entity) {
    TkwVectorImage::ApplyLineWeight(Entity);
    const TkwSVGContainer* element = StrokeOwner(Entity, DrawParams());
    TkwPens& pens = Pass().Pens;
    if (!element) return;
    // Stroke widths are lengths of the document: the pen grows and shrinks with the picture,
    // unless the stroke is non-scaling.
    if (IsShowLineWeight() && Entity && Entity->LineWeight() > 0) {
        const TFMatrix& m = IterateMatrix();
        // The length of the transformed x unit vector, which rotation leaves alone: EX = (0, 6)
        // gives 6, so a weight of 0.5 at a line weight scale of 1 makes a pen 3 wide. A result
        // under 1 is raised to 1.
        const double scale = element->VectorEffect() ? 1 : std::hypot(m.EX.X, m.EX.Y);
        pens.SetPenWidth(
            std::max(1.0, std::round(Entity->LineWeight() * scale * LineWeightScale())));
    }
    // Caps, joins and miters do not show on a pen one pixel wide, so it keeps the style the base
    // class gave it.
    if (pens.FPenWidth <= 1) return;
    static constexpr uint32_t kCaps[] = {platform::PS_ENDCAP_FLAT, platform::PS_ENDCAP_ROUND,
                                         platform::PS_ENDCAP_SQUARE};
    static constexpr uint32_t kJoins[] = {platform::PS_JOIN_MITER, platform::PS_JOIN_ROUND,
                                          platform::PS_JOIN_BEVEL};
    // The remainder keeps larger values inside the table: 4 picks entry 1, the round cap.
    const uint32_t cap = kCaps[element->StrokeLineCap() % 3];
    const uint32_t join = kJoins[element->StrokeLineJoin() % 3];
    pens.SetGeometricPenMiter(TkwPens::PS_GEOMETRIC | cap | join, element->StrokeMiterlimit());
}

// For a group, true comes with a null AClip: there is no filter entity, and ApplySpatialFilter
// takes a null filter as the sign to build the clip from the group itself.
bool TkwSVGImage::GetClipInsert(const TkwDXFEntity* AInsert, const TkwDXFEntity*& AClip) const {
    AClip = nullptr;
    const auto* group = dynamic_cast<const TkwSVGGroup*>(AInsert);
    if (!group) return TkwVectorImage::GetClipInsert(AInsert, AClip);
    if (group->HasViewBox()) return true;
    for (const std::vector<TFPoint>& outline : group->ClipPoints())
        if (!outline.empty()) return true;
    return false;
}

void TkwSVGImage::ApplySpatialFilter(const TkwDXFEntity* AEntity, const TkwDXFEntity* AFilter) {
    TkwVectorImage::ApplySpatialFilter(AEntity, AFilter);
    const auto* group = dynamic_cast<const TkwSVGGroup*>(AEntity);
    if (AFilter || !group) return;
    // The outlines are in the group's own coordinates: through its matrix into the drawing.
    const TFMatrix toDrawing = group->GetMatrix();
    std::vector<std::vector<TFPoint>> outlines;
    // A view box takes precedence over clip outlines. Its corners go through the matrix one by one
    // as a polygon, since a rotated group turns the box into something a plain rectangle cannot
    // hold.
    if (group->HasViewBox()) {
        const TkwViewBox b = group->ViewBox();
        outlines.push_back({{b.X, b.Y, 0},
                            {b.X + b.Width, b.Y, 0},
                            {b.X + b.Width, b.Y + b.Height, 0},
                            {b.X, b.Y + b.Height, 0}});
    } else {
        outlines = group->ClipPoints();
    }
    TkwRegion area;
    bool any = false;
    std::vector<platform::TPoint> poly;
    for (const std::vector<TFPoint>& outline : outlines) {
        // Fewer than three points enclose no area.
        if (outline.size() < 3) continue;
        poly.clear();
        for (const TFPoint& p : outline)
            poly.push_back(Pass().GetPoint(TransformFPoint(p, toDrawing)));
        TkwRegion one;
        // Mode 2 is non-zero winding, the same as GetPolyFillMode.
        one.SetPolygon(poly.data(), int32_t(poly.size()), 2);
        if (!any)
            area.CopyFrom(&one);
        else
            area.Exclude(&one);
        any = true;
    }
    // When no outline was usable, the clip stays as it was.
    if (any) Pass().IntersectClip(AEntity, &area);
}

bool TkwSVGImage::NeedTextAsCurves(const TkwDXFEntity* Entity, const TFMatrix& AMatrix,
                                   int32_t AFontHeight) const {
    // Upright text has EX.X at or above 0 and EY.Y at or below 0, as y runs down on the device.
    // Mirrored text breaks one of these and text turned by 180 degrees both, so they draw as
    // curves; a turn of 30 degrees breaks neither and is left to the base class.
    if (AMatrix.EX.X < 0 || AMatrix.EY.Y > 0) return true;
    return TkwVectorImage::NeedTextAsCurves(Entity, AMatrix, AFontHeight);
}

uint32_t TkwSVGImage::GetEntityColor(const TkwDXFEntity* Entity) const {
    const uint32_t color = TkwVectorImage::GetEntityColor(Entity);
    // No colour at all counts as black.
    if (color == 0 || color == clSvgNone) return GetDefaultDrawColor();
    // Only exact white is swapped; 0xFEFEFE is returned unchanged.
    if (color == 0xFFFFFF) return GetBackgroundDrawColor();
    return color;
}

void RegisterSvgImageFormat() {
    std::lock_guard<std::mutex> hold(SvgRegistrationLock());
    RegisterModelClasses();
    RegisterSvgEntityClasses();
    // Called for its effect: the first call registers the clipboard format, later ones return the
    // stored number.
    TkwSVGImage::ClipboardFormat();
    platform::TPicture::RegisterFileFormat(
        "svg", "SVG image", [] { return std::make_unique<TkwSVGImage>(); }, &kSvgClassId);
    platform::TPicture::RegisterFileFormat(
        "svgz", "SVG image", [] { return std::make_unique<TkwSVGImage>(); }, &kSvgzClassId);
    RegisterFileExtension("svg", TkwSVGImage::ImageClass());
    RegisterFileExtension("svgz", TkwSVGImage::ImageClass());
}

// Takes back the picture formats and the file extensions; the model classes, SVG element classes
// and clipboard format stay registered.
void UnregisterSvgImageFormat() {
    std::lock_guard<std::mutex> hold(SvgRegistrationLock());
    platform::TPicture::UnregisterGraphicClass(&kSvgClassId);
    platform::TPicture::UnregisterGraphicClass(&kSvgzClassId);
    UnregisterFileExtensions(TkwSVGImage::ImageClass());
}

}  // namespace ravlin
