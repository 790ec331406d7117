/*
 * Paints filled entities: solid, gradient and patterned polygons, hatches, outlined fill polygons,
 * flat point groups and wipeouts. DrawFill is the centre: it builds one device region from the
 * boundaries, then solid fills paint rectangles on the canvas under that region as clip, while
 * iterators and metafiles get polygons and regions through the pass's own output. Style patterns
 * are copied from a bitmap buffer kept in the fill or, failing that, replayed entity by entity
 * under a changed pass matrix. Clip, colours, brush style and matrix belong to the pass and are
 * borrowed, so each routine that changes them has to leave them fit for the next entity.
 */
#include "CAD/render/DrawFills.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/Fills.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/RasterImages.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/GraphicPicture.h"
#include "CAD/render/LentDrawing.h"
#include "platform/graphics/GdiPlus.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;
using platform::TFill;
using platform::TGradientStop;
using platform::TPointF;
using platform::TRectF;

TRectF ToRectF(const platform::TRect& r) {
    return {double(r.Left), double(r.Top), double(r.Right - r.Left), double(r.Bottom - r.Top)};
}

// Gradient and solid fills go straight to the canvas and bypass the pens, so the draw mode has to
// be applied to their colours here.
platform::TARGB ModeColor(const TkwDrawingPass& APass, uint32_t AColor) {
    return DrawModeColor(AColor, APass.Image().DrawMode(), APass.Pens.BackgroundDrawColor,
                         APass.Pens.DefaultDrawColor);
}

// The pick bitmap sees the whole fill region in the entity's pick colour.
void PickFill(TkwDrawingPass& APass, const TkwDXFEntity* AEntity, const TkwRegion& ARegion) {
    // Picking needs both a canvas and a colour callback, and a region that was really built; with
    // one of them lacking nothing is painted.
    if (APass.FPickCanvas && APass.PickColor && ARegion.Allocated())
        APass.FPickCanvas->FillRegion(*ARegion.Allocated(),
                                      {APass.PickColor(AEntity), platform::bsSolid});
}

// The boundaries are flat, so every point is mapped with Z 0. The result is a vector of its own,
// not the pass's shared point buffer, so other drawing calls do not overwrite it.
std::vector<DevicePoint> MapList(TkwDrawingPass& APass, const TF2DPointList& AList) {
    std::vector<DevicePoint> out;
    out.reserve(size_t(AList.Count()));
    for (int32_t i = 0; i < AList.Count(); ++i) {
        const TF2DPoint p = AList[i];
        out.push_back(APass.GetPoint({p.X, p.Y, 0}));
    }
    return out;
}

// The bounding box of the rectangle turned by the angle (degrees) about its centre.
TRectF TurnedBox(const TRectF& R, double ADegrees) {
    // The absolute sine and cosine make one formula serve all quadrants. A box 200 by 100 turned
    // by 90 degrees gives c = 0 and s = 1, so 100 by 200 about the same centre; a square of 100
    // turned by 45 degrees becomes about 141 by 141.
    const double a = ADegrees * M_PI / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const double w = R.Width * c + R.Height * s, h = R.Width * s + R.Height * c;
    return {R.X + R.Width / 2 - w / 2, R.Y + R.Height / 2 - h / 2, w, h};
}

platform::TkwGRect ToGRect(const TRectF& R) {
    // A side is at least 1, since a gradient brush cannot be spread over a rectangle without width
    // or height.
    return {int32_t(std::floor(R.X)), int32_t(std::floor(R.Y)),
            std::max(1, int32_t(std::ceil(R.Width))), std::max(1, int32_t(std::ceil(R.Height)))};
}

// A horizontal gradient over R, turned about R's centre, with blend factors (share of the second
// colour) at positions.
TFill CylinderFill(const TRectF& R, platform::TARGB C1, platform::TARGB C2, double AAngle,
                   std::vector<float> AFactors, std::vector<float> APositions) {
    platform::TkwGDIPlusLinearGradientBrush brush(ToGRect(R), C1, C2,
                                                  platform::LinearGradientModeHorizontal);
    // Without factors the brush keeps its plain ramp from the first colour to the second.
    if (!AFactors.empty())
        brush.SetBlend(AFactors.data(), APositions.data(), int32_t(AFactors.size()));
    if (std::fabs(AAngle) > 1e-6) {
        platform::TkwGDIPlusMatrix turn;
        // The angle counts counter-clockwise in the drawing, but device Y runs down and the matrix
        // turns clockwise, so 30 degrees is passed as 330. Appending puts the turn after the
        // brush's own transform, about the centre in device units.
        turn.RotateAt(float(360 - AAngle), {float(R.X + R.Width / 2), float(R.Y + R.Height / 2)});
        brush.MultiplyTransform(turn, platform::MatrixOrderAppend);
    }
    return brush.Fill();
}

// An elliptic gradient from the centre colour at C out to the surround colour on the ellipse.
TFill RadialFill(const TRectF& AEllipse, TPointF C, platform::TARGB ACentre,
                 platform::TARGB ASurround) {
    // The stops run from the centre at 0 to the ellipse at 1. Callers first paint the whole box in
    // the surround colour, for the parts that lie outside the ellipse.
    return TFill::Path(AEllipse, C, {{0, ACentre}, {1, ASurround}});
}

// Paints whole rectangles and relies on the caller having selected the fill's region as clip.
// AArea is the region's device rectangle.
void DrawGradient(TkwDrawingPass& APass, const TkwCADGradientPolygon& AGradient,
                  const TRectF& AArea) {
    platform::Canvas& canvas = *APass.FCanvas;
    const TkwGradientType type = AGradient.GradientType();
    platform::TARGB c1 = ModeColor(APass, AGradient.GetGradientColor(0));
    platform::TARGB c2 = ModeColor(APass, AGradient.GetGradientColor(1));
    // An inverse type is its plain type with the colours exchanged, which is why each pair shares
    // a case below.
    if (type == gtInvCurved || type == gtInvCylinder || type == gtInvHemiSpherical ||
        type == gtInvSpherical)
        std::swap(c1, c2);
    const double angle = AGradient.GradientAngle();
    const bool centred = AGradient.GradientUseCenter();
    // The box is widened so that the turned ramp still spans the whole area. TurnedBox uses
    // absolute values, so 360 - angle gives the same box as the angle itself.
    const TRectF R = TurnedBox(AArea, 360 - angle);
    switch (type) {
        case gtCurved:
        case gtInvCurved: {
            // This ramp gets its direction from the brush instead of a later turn, a quarter turn
            // on from the angle: at angle 0 it runs along Y.
            platform::TkwGDIPlusLinearGradientBrush brush(ToGRect(R), c1, c2, float(angle + 90),
                                                          false);
            canvas.FillRectF(R, brush.Fill());
            break;
        }
        case gtCylinder:
        case gtInvCylinder:
            // Factors 0, 1, 0 put the first colour at both edges and the second between them:
            // halfway when centred, otherwise a fifth of the way across.
            canvas.FillRectF(
                R, CylinderFill(R, c1, c2, angle, {0, 1, 0}, {0, centred ? 0.5f : 0.2f, 1}));
            break;
        case gtLinear:
            // Centred is an even ramp. Otherwise half of the change is done in the first fifth of
            // the width and the other half is spread over the remaining four fifths.
            canvas.FillRectF(R, centred
                                    ? CylinderFill(R, c1, c2, angle, {}, {})
                                    : CylinderFill(R, c1, c2, angle, {0, 0.5f, 1}, {0, 0.2f, 1}));
            break;
        case gtHemiSpherical:
        case gtInvHemiSpherical: {
            // The centre lies on the lower edge of the box and the radius is its longer side. For
            // 200 by 100 the radius is 200: centred, the far corners are about 141 away and inside
            // the circle; from the left corner the opposite one is about 224 away, so it shows
            // this solid ground.
            canvas.FillRectF(R, TFill::Solid(c1));
            const TPointF c{centred ? R.X + R.Width / 2 : R.X, R.Y + R.Height};
            const double side = 2 * std::max(R.Width, R.Height);
            canvas.FillRectF(R,
                             RadialFill({c.X - side / 2, c.Y - side / 2, side, side}, c, c2, c1));
            break;
        }
        case gtSpherical:
        case gtInvSpherical: {
            // Here the radius is half the longer side. A box of 200 by 100 has its corners about
            // 112 from the middle, beyond the radius of 100, and they keep this ground colour. Off
            // centre, the middle moves to 40, 40 from the upper left corner.
            canvas.FillRectF(R, TFill::Solid(c1));
            const double side = std::max(R.Width, R.Height);
            const TPointF c = centred ? TPointF{R.X + R.Width / 2, R.Y + R.Height / 2}
                                      : TPointF{R.X + 0.2 * side, R.Y + 0.2 * side};
            canvas.FillRectF(R,
                             RadialFill({c.X - side / 2, c.Y - side / 2, side, side}, c, c2, c1));
            break;
        }
        // Other types paint nothing.
        default:
            break;
    }
}

// Colours and positions of the style's stops, the colours through the draw mode.
std::vector<TGradientStop> StyleStops(const TkwDrawingPass& APass,
                                      const TkwCADStyleGradient& AStyle) {
    // The style fills two parallel lists; when their lengths differ, only the stops that have both
    // a position and a colour are used.
    TkwSingleList pos;
    TkwIntegerList colors;
    AStyle.GetPositionColors(pos, colors);
    std::vector<TGradientStop> stops;
    for (int32_t i = 0; i < pos.Count() && i < colors.Count(); ++i)
        stops.push_back({pos[i], ModeColor(APass, uint32_t(colors[i]))});
    return stops;
}

// Bounding-box units are percentages of the fill's device box, with Y counted down from its top:
// 50 in a box that starts at 10 and is 200 wide gives 110. Other units are drawing points, taken
// through the style's transform first and the pass's matrix second.
TPointF StylePoint(const TkwDrawingPass& APass, const TkwCADStyleFill& AStyle, const TFPoint& P,
                   const TRectF& B) {
    if (AStyle.Units() == sfObjectBoundingBox)
        return {B.X + B.Width / 100 * P.X, B.Y + B.Height / 100 * P.Y};
    const TFPoint d =
        TransformFPoint(TransformFPoint(P, AStyle.Transform()), APass.Params().Matrix);
    return {d.X, d.Y};
}

void DrawStyleGradient(TkwDrawingPass& APass, const TkwCADStyleGradient& AStyle, const TRectF& B) {
    std::vector<TGradientStop> stops = StyleStops(APass, AStyle);
    if (stops.empty()) return;
    platform::Canvas& canvas = *APass.FCanvas;
    const TPointF p1 = StylePoint(APass, AStyle, AStyle.Point1(), B);
    const TPointF p2 = StylePoint(APass, AStyle, AStyle.Point2(), B);
    if (AStyle.Linear()) {
        // Ends that round to the same pixel leave the gradient without a direction, so the box
        // gets the first stop's colour.
        if (std::lround(p1.X) == std::lround(p2.X) && std::lround(p1.Y) == std::lround(p2.Y)) {
            canvas.FillRectF(B, TFill::Solid(stops.front().Color));
            return;
        }
        // Beyond its ends the gradient keeps its end colours.
        canvas.FillRectF(B, TFill::Linear(p1, p2, std::move(stops), false));
        return;
    }
    // Ground for the part of the box outside the ellipse. It must be painted before the stops are
    // reversed below: the first stop then lands on the ellipse, so the gradient's edge and the
    // ground have the same colour.
    canvas.FillRectF(B, TFill::Solid(stops.front().Color));
    double rx = AStyle.R(), ry = AStyle.R();
    if (AStyle.Units() == sfObjectBoundingBox) {
        // Width and height are taken separately, so one radius makes an ellipse in a box that is
        // not square.
        rx = B.Width / 100 * AStyle.R();
        ry = B.Height / 100 * AStyle.R();
    } else {
        // In drawing units both radii are the same length, measured under the current matrix.
        rx = ry = GetMatrixRelativeSize(APass.Params().Matrix, AStyle.R());
    }
    // The path gradient runs from its centre (the focus) out to the ellipse.
    std::reverse(stops.begin(), stops.end());
    // Mirroring the positions after reversing the order keeps them ascending: stops at 0, 0.3 and
    // 1 become 0, 0.7 and 1.
    for (TGradientStop& s : stops) s.Position = 1 - s.Position;
    canvas.FillRectF(B, TFill::Path({p1.X - rx, p1.Y - ry, 2 * rx, 2 * ry}, p2, std::move(stops)));
}

// The tile's entities drawn at every tile position meeting the area, as vectors.
void DrawPatternTiles(TkwDrawingPass& APass, const TkwCADStylePattern& APattern,
                      const TkwCADFill& AFill) {
    // The container box is the part of the pattern that makes one tile; each copy stretches it to
    // the tile size tw by th.
    const TFRect container = APattern.ContainerBox();
    const double cw = container.Right - container.Left, ch = container.Top - container.Bottom;
    const TFRect box = AFill.Box();
    double originX = APattern.X1(), originY = APattern.Y1();
    double tw = APattern.Width(), th = APattern.Height();
    if (APattern.Units() == sfObjectBoundingBox) {
        // Percentages of the fill's box, as in the buffer.
        const double bw = box.Right - box.Left, bh = box.Top - box.Bottom;
        originX = box.Left + bw * originX / 100;
        originY = box.Bottom + bh * originY / 100;
        tw = bw * tw / 100;
        th = bh * th / 100;
    }
    // These sizes are divisors below. The negated test also turns away NaN, which fails every
    // comparison.
    if (!(cw > 0 && ch > 0 && tw > 0 && th > 0)) return;
    // The grid starts at the last tile edge at or before the box. With origin 3, tile width 10 and
    // box from 25 to 50, floor(2.2) gives 2, so the first tile starts at 23; ceil(2.7) then gives
    // three columns, reaching 53.
    const double firstX = originX + tw * std::floor((box.Left - originX) / tw);
    const double firstY = originY + th * std::floor((box.Bottom - originY) / th);
    const double columns = std::ceil((box.Right - firstX) / tw);
    const double rows = std::ceil((box.Top - firstY) / th);
    // A tile smaller than a pixel or a grid of more tiles than pixels shows nothing drawable.
    if (!(columns * rows <= 1e5)) return;
    // The entities are drawn through the pass itself, so a tile is placed by changing the pass's
    // matrix. Each tile is combined with the saved matrix, not with the previous tile's, so
    // positions do not add up.
    TkwCADIterate& params = APass.Params();
    const TFMatrix saved = params.Matrix;
    TkwCADStylePattern& pattern = const_cast<TkwCADStylePattern&>(APattern);
    for (int32_t r = 0; r < int32_t(rows); ++r)
        for (int32_t c = 0; c < int32_t(columns); ++c) {
            // Applied from left to right: the container's lower left corner goes to the origin,
            // the container is scaled to the tile, and the tile moves to its place in the grid. A
            // container 4 wide and a tile 10 wide give a scale of 2.5.
            const TFMatrix tile =
                FMatMul(MakeTranslationMatrixXYZ(-container.Left, -container.Bottom, 0),
                        FMatMul(ScaleMatrix(tw / cw, th / ch, 1),
                                MakeTranslationMatrixXYZ(firstX + c * tw, firstY + r * th, 0)));
            params.Matrix = FMatMul(tile, saved);
            pattern.Iterate(
                APass.Image().Converter(),
                [&APass](TkwDXFEntity* e) { return APass.DoDrawEntity(e); }, nullptr);
        }
    // What the pass draws next must see the matrix it had before the tiles.
    params.Matrix = saved;
}

// Prefers the bitmap buffer on a real canvas. Iterators, fills that do not use a buffer and fills
// whose buffer cannot be made get the tiles as vectors.
void DrawStylePattern(TkwDrawingPass& APass, TkwCADFill& AFill,
                      const TkwCADStylePattern& APattern) {
    // CreateBMPFill stands last because it may render the whole buffer; the cheap tests spare that
    // work.
    if (!APass.Image().IsIterator() && APass.FCanvas && AFill.UseBuffer() &&
        CreateBMPFill(AFill, APass.Params().Matrix)) {
        TkwFillBufferLayout layout;
        const TkwGraphicPicture* buffer = AsGraphicPicture(AFill.BMPImage());
        if (buffer && AFill.GetBufferLayout(APass.Params().Matrix, layout)) {
            // The three corners are upper left, upper right and lower left. Bottom serves as the
            // smallest device Y, since the height is added to it for the third corner.
            const TPointF dest[3] = {{double(layout.Left), double(layout.Bottom)},
                                     {double(layout.Left + layout.Width), double(layout.Bottom)},
                                     {double(layout.Left), double(layout.Bottom + layout.Height)}};
            platform::TImageOptions options;
            options.UseColorKey = true;
            // The buffer is filled with the background colour between the pattern's marks. Keying
            // out exactly that colour lets what was drawn earlier show through.
            options.KeyLow = options.KeyHigh = platform::ColorToOpaqueARGB(AFill.Background());
            APass.FCanvas->DrawImage(buffer->DrawingBitmap(), dest,
                                     {0, 0, double(layout.Width), double(layout.Height)}, options);
            return;
        }
    }
    DrawPatternTiles(APass, APattern, AFill);
}

// Patterns can go to any target because they fall back to vectors; a gradient needs a canvas and
// draws nothing for an iterator.
void DrawStyleFill(TkwDrawingPass& APass, TkwCADFill& AFill, const TRectF& B) {
    if (const auto* pattern = dynamic_cast<const TkwCADStylePattern*>(AFill.StyleFill()))
        return DrawStylePattern(APass, AFill, *pattern);
    const auto* gradient = dynamic_cast<const TkwCADStyleGradient*>(AFill.StyleFill());
    if (gradient && APass.FCanvas && !APass.Image().IsIterator())
        DrawStyleGradient(APass, *gradient, B);
}

// The device box of the fill, rounded outward.
TRectF DeviceBox(TkwDrawingPass& APass, const TkwDXFEntity& AEntity) {
    // Starts inside out, so the first corner sets all four sides. The smallest and largest values
    // are taken after mapping because the matrix may flip or turn the box.
    platform::TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    EmitBoxCorners(
        AEntity.Box(),
        [&](const TFPoint& p) {
            const DevicePoint d = APass.GetPoint(p);
            r = {std::min(r.Left, d.X), std::min(r.Top, d.Y), std::max(r.Right, d.X),
                 std::max(r.Bottom, d.Y)};
        },
        false);
    return ToRectF(r);
}

// Takes one of three routes: gradients and styles painted under a clip, primitive output for
// iterators and metafiles, or a plain colour painted under a clip. The order matters, since a
// gradient on a metafile canvas still takes the first route.
void DrawSolidFill(TkwDrawingPass& APass, TkwCADPolyPolygon& APolygon, TkwRegion& ARegion) {
    auto* gradient = dynamic_cast<TkwCADGradientPolygon*>(&APolygon);
    auto* fill = dynamic_cast<TkwCADFill*>(&APolygon);
    const bool styled = fill && fill->StyleFill();
    const bool iterating = APass.Image().IsIterator();
    platform::Canvas* canvas = APass.FCanvas;
    const platform::TRect area = ARegion.ClipRect();
    if (gradient && gradient->GradientType() != gtNone && !iterating) {
        // Picking comes before the canvas test, because DrawFill also lets a pass through that has
        // only a pick canvas.
        PickFill(APass, &APolygon, ARegion);
        if (!canvas || !ARegion.HandleAllocated()) return;
        // The paint routines below cover whole rectangles, and this clip is what cuts them to the
        // boundaries and holes. FillScope in DrawFill takes it off again.
        APass.SelectClipRegion(&APolygon, &ARegion);
        if (styled)
            DrawStyleFill(APass, *fill, DeviceBox(APass, APolygon));
        else
            DrawGradient(APass, *gradient, ToRectF(area));
        return;
    }
    // These targets get a polygon or region instead of a rectangle under a clip. A gradient
    // without a style that an iterator sends here comes out in the entity's plain colour.
    if (iterating || (canvas && canvas->IsMetafile())) {
        if (styled) {
            APass.IntersectClip(&APolygon, &ARegion);
            DrawStyleFill(APass, *fill, DeviceBox(APass, APolygon));
            return;
        }
        APass.Pens.SetColor(APass.Params().Color, ctBrush);
        const TkwBoundaryPolylines& lists = APolygon.Boundaries();
        // A single boundary can go out as a polygon with its own vertices. Several need the
        // region, where the later ones are already cut out as holes.
        if (lists.size() == 1 && lists[0] && lists[0]->Count() > 2) {
            const std::vector<DevicePoint> points = MapList(APass, *lists[0]);
            APass.OutPolygon(&APolygon, points.data(), int32_t(points.size()));
        } else {
            APass.FillRegion(&APolygon, &ARegion);
        }
        return;
    }
    PickFill(APass, &APolygon, ARegion);
    if (!canvas || !ARegion.HandleAllocated()) return;
    APass.SelectClipRegion(&APolygon, &ARegion);
    // The colour's high byte is its transparency.
    canvas->FillRectF(ToRectF(area), TFill::Solid(ModeColor(APass, APass.Params().Color)));
}

// A polygon that is not a hatch counts as solid here. A clear hatch draws nothing, one of lines
// draws its ready-made segments, and the other styles fill the region with a patterned brush.
void DrawHatchFill(TkwDrawingPass& APass, TkwCADPolyPolygon& APolygon, TkwRegion& ARegion) {
    auto* hatch = dynamic_cast<TkwCADHatch*>(&APolygon);
    const TkwFillStyle style = hatch ? hatch->FillStyle() : fsSolid;
    if (style == fsClear) return;
    if (style == fsCAD) {
        // ParsedLines holds the point pairs of the hatch lines in drawing units; they are mapped
        // and joined where they touch, like the dashes of a line.
        if (hatch) DrawDashedSegments(APass, &APolygon, hatch->ParsedLines());
        return;
    }
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    // The fill styles follow the brush styles in order.
    APass.Pens.SetStyle(int32_t(platform::TBrushStyle(style)), ctBrush);
    APass.FillRegion(&APolygon, &ARegion);
    // FillScope restores only the brush colour, so the style has to go back to solid here or the
    // next brush fill would be patterned.
    APass.Pens.SetStyle(platform::bsSolid, ctBrush);
}

// Puts the clip and the brush back when a fill ends, also by an exception.
struct FillScope {
    TkwDrawingPass& pass;
    const TkwDXFEntity* entity;
    int32_t saved;
    ~FillScope() {
        // Goes back to the clip level that PushClip returned, which also drops the region selected
        // during the fill.
        pass.PopClip(entity, saved);
        pass.Pens.SetColor(pass.Params().Color, ctBrushClear);
    }
};

// Resolves the colour the entity would have with another colour of its own, for the duration.
class EntityColorScope {
public:
    // The old colours are read in the initialiser list, before the body changes them.
    // GetEntityColor works from the entity, so the entity itself carries the other colour until
    // the scope ends.
    EntityColorScope(TkwDrawingPass& APass, TkwDXFEntity& AEntity, const TkwColorCAD& AColor)
        : FPass(APass), FEntity(AEntity), FOld(AEntity.ColorCAD()), FOldDraw(APass.Params().Color) {
        FEntity.SetColorCAD(AColor);
        APass.Params().Color = APass.Image().GetEntityColor(&AEntity);
    }
    ~EntityColorScope() {
        FEntity.SetColorCAD(FOld);
        FPass.Params().Color = FOldDraw;
    }
    // A copy would restore the colours a second time, perhaps after they had been changed again.
    EntityColorScope(const EntityColorScope&) = delete;
    EntityColorScope& operator=(const EntityColorScope&) = delete;

private:
    TkwDrawingPass& FPass;
    TkwDXFEntity& FEntity;
    TkwColorCAD FOld;
    uint32_t FOldDraw;
};

}  // namespace

// The first list with at least three points becomes the region and each later one is cut out of
// it, so the outer boundary has to come first: a square followed by a smaller one inside it gives
// a frame. ARegion must arrive empty, or the first list would be cut out too. With no usable list
// it stays without a handle, which callers test.
void BuildFillRegion(TkwDrawingPass& APass, const TkwBoundaryPolylines& ABoundaries,
                     TkwRegion& ARegion) {
    const int32_t mode = APass.Image().GetPolyFillMode();
    for (const auto& list : ABoundaries) {
        if (!list || list->Count() < 3) continue;
        const std::vector<DevicePoint> points = MapList(APass, *list);
        TkwRegion part;
        part.SetPolygon(points.data(), int32_t(points.size()), mode);
        if (!ARegion.HandleAllocated())
            ARegion.CopyFrom(&part);
        else
            ARegion.Exclude(&part);
    }
}

// Entities of another class are ignored, and so is a pass with nowhere to draw: no canvas, no pick
// canvas and no iterator.
void DrawFill(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* polygon = dynamic_cast<TkwCADPolyPolygon*>(AEntity);
    if (!polygon) return;
    if (!APass.FCanvas && !APass.FPickCanvas && !APass.Image().IsIterator()) return;
    auto* hatch = dynamic_cast<TkwCADHatch*>(polygon);
    // A hatch of lines that has none would draw nothing, so the clip and region work is skipped.
    if (hatch && !hatch->SolidFill() && hatch->FillStyle() == fsCAD &&
        hatch->ParsedLines().Count() == 0)
        return;
    // From here on every way out, early returns in the routines below included, restores the clip
    // and brush through this object.
    FillScope scope{APass, AEntity, APass.PushClip(AEntity)};
    TkwRegion region;
    BuildFillRegion(APass, polygon->Boundaries(), region);
    platform::Canvas* canvas = APass.FCanvas;
    // On a metafile the clip already on the canvas is cut into the region itself, so that a region
    // passed on for filling stays inside it.
    if (canvas && canvas->IsMetafile() && region.HandleAllocated()) {
        TkwRegion clip;
        if (clip.Update(*canvas) != 0 && clip.GetState() > 1) region.Intersect(&clip);
    }
    if (polygon->SolidFill())
        DrawSolidFill(APass, *polygon, region);
    else
        DrawHatchFill(APass, *polygon, region);
}

// Draws the fill in its own colour, then the boundaries over it in the entity's colour. The inner
// block ends the colour scope before the outline starts; without it the outline would take the
// fill's colour.
void DrawMPolygon(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(AEntity);
    if (!mpolygon) return;
    {
        EntityColorScope fillColor(APass, *mpolygon, mpolygon->FillColor());
        DrawFill(APass, AEntity);
    }
    // With two different colours the pen is set again from the restored entity colour, and the
    // line weight with it.
    if (mpolygon->FillColor() != mpolygon->ColorCAD()) {
        APass.Pens.SetColor(APass.Params().Color, ctPen);
        APass.ApplyLineWeight(AEntity);
    }
    // FillScope ended while the fill's colour was still in force, so the brush colour is set once
    // more now that the entity's own is back.
    APass.Pens.SetColor(APass.Params().Color, ctBrushClear);
    for (const auto& list : mpolygon->Boundaries()) {
        // Two points are enough for an outline, though the region needs three.
        if (!list || list->Count() < 2) continue;
        std::vector<DevicePoint> points = MapList(APass, *list);
        APass.OutPolyline(AEntity, points.data(), int32_t(points.size()));
    }
}

void DrawFlatHatch(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* flat = dynamic_cast<TkwFlatHatch*>(AEntity);
    if (!flat) return;
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    std::vector<DevicePoint> points;
    points.reserve(size_t(flat->PCount()));
    for (int32_t i = 0; i < flat->PCount(); ++i)
        points.push_back(APass.GetPoint(flat->GetPointAt(i)));
    const TkwIntegerList& counts = flat->Counts();
    // Index of the current polygon's first point; 64 bits keep the sum with a total from
    // overflowing.
    int64_t first = 0;
    std::vector<int32_t> group;
    for (int32_t i = 0; i < counts.Count();) {
        // A polygon: the number of its boundaries, their point counts, then its total.
        const int32_t k = counts[i];
        // The group and the total after it must lie inside the list. A count that breaks this ends
        // the drawing, because the start of the next polygon can no longer be told.
        if (k <= 0 || i + k + 1 >= counts.Count()) break;
        // Counts of 2, 4, 3, 7 describe one polygon with boundaries of 4 and 3 points, 7 in all: k
        // is 2, the group is 4 and 3, and i moves on by 4.
        group.assign(counts.begin() + i + 1, counts.begin() + i + 1 + k);
        const int64_t total = counts[i + k + 1];
        if (total < 0 || first + total > int64_t(points.size())) break;
        APass.OutPolyPolygon(AEntity, points.data() + first, group.data(), k);
        first += total;
        i += k + 2;
    }
}

// The points lie in one run and Counts cuts it into polylines: counts 3 and 2 give points 0 to 2
// and then 3 to 4.
void DrawFlatPoly(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* flat = dynamic_cast<TkwFlatEntity*>(AEntity);
    if (!flat) return;
    std::vector<DevicePoint> points;
    int32_t next = 0;
    for (const int32_t count : flat->Counts()) {
        // A count that is not positive or runs past the points stops the loop, since the later
        // polylines start where this one ends. The sum is made in 64 bits so that it cannot
        // overflow.
        if (count <= 0 || next + int64_t(count) > flat->PCount()) break;
        points.clear();
        for (int32_t i = 0; i < count; ++i)
            points.push_back(APass.GetPoint(flat->GetPointAt(next + i)));
        next += count;
        // A single point has no segment to stroke, so it is set as a pixel.
        if (count == 1)
            APass.OutPixel(AEntity, points[0], APass.Params().Color);
        else
            APass.OutPolyline(AEntity, points.data(), count);
    }
}

// Fills the outline with the background colour to cover what was drawn before it, so the result
// depends on the drawing order. The frame follows unless the converter hides it.
void DrawWipeOut(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* wipeout = dynamic_cast<TkwCADWipeout*>(AEntity);
    if (!wipeout || wipeout->PointCount() < 3) return;
    // This is the pass's shared buffer, which DrawPointList fills anew below; the mapped points
    // must not be read after that call.
    std::vector<DevicePoint>& points = APass.PointBuffer();
    points.clear();
    for (const TFPoint& p : wipeout->PolyPoints()) points.push_back(APass.GetPoint(p));
    TkwRegion region;
    region.SetPolygon(points.data(), int32_t(points.size()), 2);
    APass.Pens.SetColor(APass.Pens.BackgroundDrawColor, ctBrush);
    APass.Pens.SetStyle(platform::bsSolid, ctBrush);
    APass.FillRegion(AEntity, &region);
    TkwDXFConverter* conv = APass.Image().Converter();
    // Only the frame is left out here, as the covering fill is already drawn. Without a converter
    // the frame is drawn.
    if (conv && HideWipeouts(*conv)) return;
    DrawPointList(APass, AEntity, {wipeout->PolyPoints().begin(), wipeout->PolyPoints().end()},
                  true);
}

// Returns true when the fill holds a buffer of the size the matrix asks for, whether it was there
// already or has just been made. On false the caller draws the tiles as vectors.
bool CreateBMPFill(TkwCADFill& AFill, const TFMatrix& AMatrix) {
    TkwFillBufferLayout layout;
    if (!AFill.GetBufferLayout(AMatrix, layout)) return false;
    const TkwModelPicture* old = AFill.BMPImage();
    // Drawing again at the same buffer size reuses the picture, so the pattern is not rendered for
    // each draw.
    if (old && old->Width() == layout.Width && old->Height() == layout.Height) return true;
    // The pattern is rendered once, into one tile, and then copied over the buffer. The tile is
    // empty when the fill's style is not a pattern.
    const platform::Bitmap tile = CreateBMPPattern(AFill, layout.TileWidth, layout.TileHeight);
    if (tile.Empty()) return false;
    // A 24-bit bitmap has no alpha, so the background colour stands for the transparent pixels.
    platform::Bitmap buffer(layout.Width, layout.Height, platform::pf24bit);
    buffer.Fill(AFill.Background());
    buffer.SetTransparent(true);
    buffer.SetTransparentColor(AFill.Background());
    platform::Canvas& canvas = buffer.GetCanvas();
    for (int32_t r = 0; r < layout.Rows(); ++r)
        for (int32_t c = 0; c < layout.Columns(); ++c) {
            // The phase shifts the whole grid inside the buffer: with phase 0 and tiles 16 wide
            // the columns start at 0, 16 and 32.
            const int32_t x = layout.PhaseX + c * layout.TileWidth;
            const int32_t y = layout.PhaseY + r * layout.TileHeight;
            canvas.StretchBlt({x, y, x + layout.TileWidth, y + layout.TileHeight}, tile,
                              {0, 0, layout.TileWidth, layout.TileHeight}, platform::SRCCOPY);
        }
    // The fill takes ownership of the new picture. The pointer in old and the moved-from buffer
    // must not be used after this.
    AFill.SetBMPImage(std::make_unique<TkwGraphicPicture>(std::move(buffer)));
    return true;
}

platform::Bitmap CreateBMPPattern(const TkwCADFill& AFill, int32_t AWidth, int32_t AHeight) {
    const auto* pattern = dynamic_cast<const TkwCADStylePattern*>(AFill.StyleFill());
    // An empty bitmap is the sign of failure that CreateBMPFill tests.
    if (!pattern || AWidth <= 0 || AHeight <= 0) return {};
    // Each side is capped on its own, so a very large tile is rendered smaller than asked.
    const int32_t w = std::min(AWidth, TkwCADFill::kMaxBufferSide);
    const int32_t h = std::min(AHeight, TkwCADFill::kMaxBufferSide);
    platform::Bitmap tile(w, h, platform::pf24bit);
    tile.Fill(AFill.Background());
    {
        // The pattern's entities are lent to a drawing of their own, never handed over.
        TkwLentDrawing drawing;
        // The drawing has to end before the pattern does, as it only borrows the entities; the
        // block ends it as soon as the tile is rendered.
        for (int32_t i = 0; i < pattern->Count(); ++i) drawing.Lend(pattern->GetEntity(i));
        TkwCADImage& image = drawing.Image();
        // The container box, not the extent of the entities, frames the tile, so the empty margins
        // that space the pattern are kept.
        image.SetDrawingBox(pattern->ContainerBox());
        image.SetBackgroundColor(AFill.Background());
        image.SetStretch(true);
        image.SetTransparent(true);
        drawing.Prepare().Draw(tile.GetCanvas(), {0, 0, w, h});
    }
    tile.SetTransparent(true);
    tile.SetTransparentColor(AFill.Background());
    return tile;
}

}  // namespace ravlin
