// Pictures of a CGM in the drawing: a layout per picture, the picture body as an insert that
// carries the background and maps VDC units, and clipping as an insert inside it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "CAD/base/Constants.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Solids.h"
#include "CAD/model/StandardObjects.h"

namespace ravlin {

namespace {

// Inserts inside inserts deeper than this are taken for content: a layout holding them is kept.
constexpr int32_t kMaxInsertDepth = 16;

// Whether the block holds nothing but inserts of blocks that, in turn, hold nothing but such
// inserts (an empty block counts).
bool HoldsOnlyInserts(const TkwDXFEntity* ABlock, int32_t ADepth = 0) {
    if (!ABlock) return true;
    if (ADepth > kMaxInsertDepth) return false;
    for (int32_t i = 0, n = ABlock->Count(); i < n; ++i) {
        const auto* insert = dynamic_cast<const TkwDXFInsert*>(ABlock->GetEntity(i));
        if (!insert || !HoldsOnlyInserts(insert->Block(), ADepth + 1)) return false;
    }
    return true;
}

// A reader's block name: "CGM" and a hexadecimal number.
std::string BlockName(uint32_t ANumber) {
    char text[16];
    std::snprintf(text, sizeof text, "CGM%X", ANumber);
    return text;
}

}  // namespace

TkwDXFEntity* TkwCGMLoader::ActiveBlock() const {
    if (FInsertClip && FInsertClip->Block()) return FInsertClip->Block();
    if (FInsertVDC && FInsertVDC->Block()) return FInsertVDC->Block();
    auto* layout = dynamic_cast<TkwDXFLayout*>(FCurrentLayout);
    return layout ? layout->PaperSpaceBlock() : nullptr;
}

void TkwCGMLoader::DoBeginPicture() {
    // A figure left open ends with its picture, so that nothing of the next one joins its area.
    if (FRegion) DoEndFigure();
    const std::string name = FReader->ReadSF();
    auto* layout = dynamic_cast<TkwDXFLayout*>(FCurrentLayout);
    if (layout && HoldsOnlyInserts(layout->PaperSpaceBlock())) {
        // Nothing drawn yet: the picture takes this layout over.
        for (TkwDXFInsert** insert : {&FInsertClip, &FInsertVDC}) {
            if (*insert && (*insert)->Block()) FConverter.DeleteBlock((*insert)->Block(), true);
            *insert = nullptr;
        }
        layout->Clear(true);
        return;
    }
    CloseInserts(true);
    std::string layoutName = name.empty() ? std::string("Layout") : name;
    if (FConverter.LayoutByName(layoutName))
        layoutName.append("(").append(std::to_string(FConverter.LayoutsCount())).append(")");
    auto* made = FConverter.MakeObject<TkwDXFLayout>();
    made->SetName(layoutName);
    if (FConverter.AddLayout(made) < 0) {
        FConverter.DropObject(made);
        return;
    }
    FCurrentLayout = made;
}

void TkwCGMLoader::DoBeginPictureBody() {
    CreateStandardLineTypes(&FConverter, "CGM ", false);
    CloseInserts(true);
    const TkwPrecisions& p = FReader->Precision();
    const TFRect e = p.VDCExtents();
    TFPoint scale{1, 1, 1};
    if (p.ScalingMode() == smMetric) {
        const double f = p.ScalingModeFactor();
        scale = {f, f, f};
    }
    if (e.Left > e.Right) scale.X = -scale.X;
    if (e.Top > e.Bottom) scale.Y = -scale.Y;
    FInsertVDC = OpenInsert(scale, e);
    if (!FInsertVDC) return;
    FInsertVDC->SetColorCAD(
        TkwColorCAD{acRGBColor, FReader->ContainerCGMData().BackgroundColour(), {}});
    // The background: a solid over the extent in the insert's colour.
    auto* solid = static_cast<TkwDXFSolid*>(FConverter.Keep(MakeEntity<TkwDXFSolid>()));
    solid->SetPoint({e.Left, e.Top, 0});
    solid->SetPoint1({e.Right, e.Top, 0});
    solid->SetPoint2({e.Left, e.Bottom, 0});
    solid->SetPoint3({e.Right, e.Bottom, 0});
    solid->SetColorCAD(TkwColorCAD{acIndexColor, 0, {}});
    FConverter.Loads(solid);
    if (FInsertVDC->Block()->AddEntity(solid) < 0) FConverter.DropObject(solid);
}

TkwDXFInsert* TkwCGMLoader::OpenInsert(const TFPoint& AScale, const TFRect& ARect) {
    TkwDXFEntity* owner = ActiveBlock();
    TkwDXFGroup* blocks = FConverter.FindOrAddSection(csBlocks);
    if (!owner || !blocks) return nullptr;
    auto* insert = static_cast<TkwCADClipInsert*>(FConverter.Keep(MakeEntity<TkwCADClipInsert>()));
    // Drawing boxes run upwards: Top is the larger Y.
    TFRect clip;
    clip.Left = std::min(ARect.Left * AScale.X, ARect.Right * AScale.X);
    clip.Right = std::max(ARect.Left * AScale.X, ARect.Right * AScale.X);
    clip.Top = std::max(ARect.Top * AScale.Y, ARect.Bottom * AScale.Y);
    clip.Bottom = std::min(ARect.Top * AScale.Y, ARect.Bottom * AScale.Y);
    insert->SetClipBox(clip);
    FReader->Context().ClipRectangle = ARect;
    if (owner->AddEntity(insert) < 0) {
        FConverter.DropObject(insert);
        return nullptr;
    }
    std::string name;
    do {
        name = BlockName(++FBlockNumber);
    } while (FConverter.BlockByName(name));
    TkwOwned<TkwDXFBlock> made = MakeBlock();
    made->AttachConverter(&FConverter);
    made->SetName(name);
    TkwDXFBlock* block = made.get();
    FConverter.Adopt(std::move(made));
    blocks->AddEntity(block);
    insert->SetBlock(block);
    insert->SetScale(AScale);
    return insert;
}

void TkwCGMLoader::CloseInserts(bool APictureBody) {
    for (TkwDXFInsert** insert : {&FInsertClip, &FInsertVDC}) {
        if (insert == &FInsertVDC && !APictureBody) break;
        if (!*insert) continue;
        if (TkwDXFEntity* block = (*insert)->Block()) FConverter.Loads(block);
        FConverter.Loads(*insert);
        *insert = nullptr;
    }
}

void TkwCGMLoader::DoClipRectangle() {
    TkwCGMContext& c = FReader->Context();
    if (c.ClipIndicator) {
        CloseInserts(false);
        c.ClipIndicator = false;
    }
    const TFPoint a = FReader->ReadP();
    const TFPoint b = FReader->ReadP();
    c.ClipRectangle = {std::min(a.X, b.X), std::min(a.Y, b.Y), 0,
                       std::max(a.X, b.X), std::max(a.Y, b.Y), 0};
}

void TkwCGMLoader::DoClipIndicator() {
    TkwCGMContext& c = FReader->Context();
    if (c.ClipIndicator) CloseInserts(false);
    // Clear text writes the indicator as ON or OFF.
    c.ClipIndicator = FReader->ReadVisibility() != 0;
    if (c.ClipIndicator) FInsertClip = OpenInsert({1, 1, 1}, c.ClipRectangle);
}

}  // namespace ravlin
