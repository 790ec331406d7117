// Drawing a layout's leading run of plain lines and circles from its front: over a small canvas
// most of a large drawing's entities end up under later ones, and an entity whose pixels are all
// set already costs no more than its measure.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <typeinfo>

#include "CAD/model/Circles.h"
#include "CAD/model/EffectiveProperties.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Lines.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

// A shorter run is drawn from its back: it would not pay for the canvas's coverage.
constexpr size_t kFrontFirstEntities = 1024;

// What a flat line or a round curve sets lies in its measured box grown by this much: a joint
// moves a run's end a pixel, a line's end gets one more pixel below, and a curve's points may
// round a unit past its box's corners.
constexpr int32_t kSpare = 3;

// Entities that draw one figure (or one pixel) of one colour in one call, whatever their line
// type or weight: their parts may come in any order among themselves, and they neither nest nor
// change the canvas's clip.
bool DrawnFromFront(const TkwDXFEntity& AEntity) {
    // The kind first: comparing the types of two different classes compares their names.
    switch (AEntity.EntType()) {
        case ceLine:
            return typeid(AEntity) == typeid(TkwDXFLine);
        case ceCircle:
            return typeid(AEntity) == typeid(TkwDXFCircle);
        default:
            return false;
    }
}

int32_t Spared(int32_t v, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + by, INT_MIN, INT_MAX));
}

}  // namespace

bool TkwDrawingPass::FrontFirstApplies() const {
    // The picture's pixels only: the pick bitmap, exporters, snapping and bands see the walk's
    // order; a plotted pixel is a line and a colour map reads the pen of the entity before.
    const TkwDXFConverter* converter = FImage.Converter();
    return FCanvas && !FConverting && !FrameRect && BandPenReach < 0 && !FPick &&
           !FImage.IsIterator() && !FImage.IsPlotting && FImage.SnapDisabled() &&
           !FImage.FSnapOnlyIterate && FImage.IsNativeCADFormat() &&
           FImage.ColorToLineWeight().empty() && !Exp.ExpPixel && !Exp.ExpPolyline &&
           !Exp.ExpPolyPolyline && !Exp.ExpPolygon && !Exp.ExpPolyPolygon && !Exp.ExpArc &&
           converter && converter->ImportMode() != imImport;
}

bool TkwDrawingPass::DrawFrontFirst(TkwDXFLayout& ALayout) {
    if (!FrontFirstApplies()) return false;
    auto* block = dynamic_cast<TkwDXFGroup*>(ALayout.AssignedPaperSpaceBlock());
    if (!block || (block == FFrontFailedBlock && block->Count() == FFrontFailedCount)) return false;
    FFrontRun.clear();
    int32_t next = 0;
    for (const int32_t n = block->Count(); next < n; ++next) {
        TkwDXFEntity* e = block->GetEntity(next);
        if (!e) continue;
        if (!DrawnFromFront(*e)) break;
        FFrontRun.push_back(e);
    }
    if (FFrontRun.size() < kFrontFirstEntities || !FCanvas->BeginFrontFirst()) return false;
    std::reverse(FFrontRun.begin(), FFrontRun.end());
    const bool hadPixel = FHasPixel;
    const platform::TPoint pixel = FPixel;
    const uint32_t pixelColor = FPixelColor;
    FFrontPixel = {};
    FFrontFirst = true;
    // An entity that throws leaves the canvas drawing from its back again.
    struct FrontEnd {
        TkwDrawingPass& pass;
        ~FrontEnd() {
            if (!pass.FFrontFirst) return;
            pass.FFrontFirst = false;
            pass.FCanvas->EndFrontFirst();
        }
    } end{*this};
    TkwDXFConverter* converter = FImage.Converter();
    const auto draw = [this](TkwDXFEntity* e) { return DoDrawEntity(e); };
    const auto finish = [this](TkwDXFEntity* e) {
        FImage.FinishEntityByType(e);
        return 0;
    };
    // The walk hands a plain line or circle on as it is (nothing filters it outside an import):
    // the run is drawn in one call of the walk, under the parameters it sets for the block.
    const std::vector<TkwDXFEntity*> first{FFrontRun.front()};
    ALayout.IterateEntities(
        converter, first,
        [this](TkwDXFEntity*) {
            for (TkwDXFEntity* e : FFrontRun) DoDrawEntity(e);
            return 0;
        },
        finish);
    // The walk's first pixel entity is left out when it repeats the pixel drawn before the walk.
    if (FFrontPixel.Waits)
        SettleFrontPixel(hadPixel && FFrontPixel.P.X == pixel.X && FFrontPixel.P.Y == pixel.Y &&
                         FFrontPixel.Color == pixelColor);
    FFrontFirst = false;
    if (!FCanvas->EndFrontFirst()) {
        FHasPixel = hadPixel;
        FPixel = pixel;
        FPixelColor = pixelColor;
        FFrontFailedBlock = block;
        FFrontFailedCount = block->Count();
        ForgetLayers();
        return false;
    }
    // The rest in its order, as the whole walk would have met it.
    FFrontRun.clear();
    for (const int32_t n = block->Count(); next < n; ++next)
        if (TkwDXFEntity* e = block->GetEntity(next)) FFrontRun.push_back(e);
    if (!FFrontRun.empty()) ALayout.IterateEntities(converter, FFrontRun, draw, finish);
    return true;
}

bool TkwDrawingPass::HiddenFromFront(const TkwDXFEntity* AEntity) const {
    // Asked before the entity is judged further: one that may be drawn as one pixel is judged
    // whole, as the pixel drawn last decides whether the next is.
    const bool tiny =
        int64_t(FIRect.Right) - FIRect.Left < 2 && int64_t(FIRect.Bottom) - FIRect.Top < 2;
    if (FGoodBox != AEntity || tiny) return false;
    const bool boxCovered =
        FCanvas->CoveredFromFront({Spared(FIRect.Left, -kSpare), Spared(FIRect.Top, -kSpare),
                                   Spared(FIRect.Right, kSpare), Spared(FIRect.Bottom, kSpare)});
    // A line's box holds many pixels it never comes near, a few of them never set: its own
    // pixels are asked instead, once it is known to be drawn plain.
    if (!boxCovered && FMeasuredLine != AEntity) return false;
    if (!DrawnPlainOnLayer(AEntity)) return false;
    if (boxCovered) return true;
    // The figure its drawing makes, with the pixel below its end, which sets every pixel the
    // figure without that pixel does.
    const platform::TPoint figure[3] = {
        FIPoints[0], FIPoints[1], {FIPoints[1].X, NextDeviceUnit(FIPoints[1].Y)}};
    return FCanvas->FigureCoveredFromFront(figure, 3);
}

bool TkwDrawingPass::DrawnPlainOnLayer(const TkwDXFEntity* AEntity) const {
    // A pattern may carry shapes off the line, and a wide pen reaches past the box. Both ask
    // the entity's layer, found once for them; on one layer, a line type and an own weight give
    // the same answer all through the walk.
    TLayerMemo& layer = LayerOf(AEntity);
    FLayerEntity = AEntity;
    FEntityLayer = &layer;
    const TkwDXFEntity* lineType = AEntity->LineType();
    if (!lineType) return DrawnPlain(AEntity);
    const double own = OwnLineWeight(AEntity);
    const bool scaled = AEntity->HasPenLineType();
    if (!(layer.PlainKnown && layer.PlainLineType == lineType && layer.PlainOwnWeight == own &&
          layer.PlainScaled == scaled)) {
        layer.Plain = DrawnPlain(AEntity);
        layer.PlainLineType = lineType;
        layer.PlainOwnWeight = own;
        layer.PlainScaled = scaled;
        layer.PlainKnown = true;
    }
    return layer.Plain;
}

bool TkwDrawingPass::DrawnPlain(const TkwDXFEntity* AEntity) const {
    const TkwLines* lines = EntityLinesOf(AEntity);
    return (!lines || lines->IsSolid()) && !(PenWidthOf(AEntity) > 1);
}

void TkwDrawingPass::DrawPixelFromFront(platform::TPoint P, uint32_t AColor) {
    if (FFrontPixel.Waits) {
        SettleFrontPixel(FFrontPixel.P.X == P.X && FFrontPixel.P.Y == P.Y &&
                         FFrontPixel.Color == AColor);
    } else {
        // The first met is the walk's last: the pixel the rest of the walk compares with.
        FHasPixel = true;
        FPixel = P;
        FPixelColor = AColor;
    }
    FFrontPixel = {true, P, AColor, FCanvas->PixelSetFromFront(P.X, P.Y)};
}

void TkwDrawingPass::SettleFrontPixel(bool ARepeated) {
    // Drawn, it shows over every entity before it in the walk's order, met since.
    if (!ARepeated && !FFrontPixel.Under)
        FCanvas->ForcePixelFromFront(FFrontPixel.P.X, FFrontPixel.P.Y, FFrontPixel.Color);
    FFrontPixel.Waits = false;
}

}  // namespace ravlin
