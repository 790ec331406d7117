// Pens, line types and the one route every plotted entity takes into the drawing: pen colour,
// width, line type and layer, then merged into a flat polyline or flat hatch, put into the
// block of an input window, or added to the page.
#include <cstdio>
#include <string>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/import/hpgl/HpglValues.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/PolyPolygons.h"

namespace ravlin {

namespace {

// Merged entities go back to the database in batches of this many, each batch one sweep of
// its records.
constexpr int32_t kDropsPerBatch = 4096;

bool ValidPen(int32_t n) {
    return n >= 0 && n < kHPPenCount;
}

}  // namespace

// With Shaded set, each channel moves towards white by the FT shading: at 0.5 a channel of 55
// becomes 255 - 200 * 0.5 = 155. The top byte is kept as it is.
uint32_t TkwHPGLReader::PenColor(bool Shaded) const {
    const uint32_t color = FHPPens[size_t(FCurPenNum)].Color;
    if (!Shaded || FShading >= 1) return color;
    uint32_t result = color & 0xFF000000;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const int32_t c = int32_t((color >> shift) & 0xFF);
        const int32_t shaded = 255 - RoundToInt((255 - c) * double(FShading));
        result |= uint32_t(uint8_t(shaded)) << shift;
    }
    return result;
}

TkwDXFEntity* TkwHPGLReader::PenLayer(int32_t N) {
    // A reference into the cache, so the assignments below also store the layer for the next call.
    // N is used as an index unchecked and must be a valid pen.
    TkwDXFEntity*& layer = FLayers[size_t(N)];
    if (layer) return layer;
    const std::string name = "Pen " + std::to_string(N);
    TkwDXFGroup* layers = FDXFConverter->FindOrAddSection(csLayers);
    layer = layers ? layers->FindEntByName(name) : nullptr;
    if (layer) return layer;
    auto* made = FDXFConverter->MakeObject<TkwDXFLayer>();
    made->SetName(name);
    // The layer takes the pen's colour at the moment it is made; a later PC does not recolour it.
    // Entities carry their own colour from AddEntity.
    made->SetColorCAD(ColorToColorCAD(PenColor(false)));
    FDXFConverter->Loads(made);
    if (layers) layers->AddEntity(made);
    layer = made;
    return layer;
}

// A number outside the pen table selects pen 1. A real change ends the running flat polyline and
// hatch, since each of them lies on the layer of one pen.
void TkwHPGLReader::SelectPen(int32_t N) {
    if (!ValidPen(N)) N = 1;
    if (N != FCurPenNum) {
        EndFlatHatch();
        ForgetFlat();
    }
    FCurPenNum = N;
}

void TkwHPGLReader::EndFlatHatch() {
    // The hatch's counts need no closing mark: the next hatch is a new entity.
    FHatch = nullptr;
}

void TkwHPGLReader::DropEntity(TkwDXFEntity* E) {
    FDXFConverter->DropObject(E);
    if (FDrops && ++FDropsInBatch >= kDropsPerBatch) {
        // The old batch has to end before the next begins; assigning the new one directly would
        // construct it while the old one still existed.
        FDrops.reset();
        FDrops = std::make_unique<TkwDropBatch>(FDXFConverter);
        FDropsInBatch = 0;
    }
}

// Gives the entity its pen attributes, loads it and decides where it goes. The attributes come
// first because the merge methods compare them. Afterwards the caller can't rely on E in general:
// a curve or fill may have been merged and dropped.
void TkwHPGLReader::AddEntity(TkwDXFEntity* E) {
    if (!FLayout) NewPage();
    FStart = FPos;
    const bool fill = dynamic_cast<TkwCADPolyPolygon*>(E) != nullptr;
    E->SetColorCAD(ColorToColorCAD(PenColor(fill)));
    E->SetLType(FLType);
    E->SetLineTypeScale(FLtypeScale);
    // The weight is a whole number of hundredths, so a width of 0.35 becomes 35.
    E->SetLWeight(RoundToInt(FHPPens[size_t(FCurPenNum)].Width * 100));
    E->SetLayer(PenLayer(FCurPenNum));
    FDXFConverter->Loads(E);
    // The arc's ends are noted before merging, because MergeSolid may drop the entity that holds
    // the points.
    if (auto* arc = dynamic_cast<TkwCADBasePolyline*>(E); arc && arc->EntType() == ceArc) {
        const TFPointList& points = arc->PolyPoints();
        if (points.Count() > 0) {
            FArcStart = points.First();
            FArcEnd = points.Last();
        }
    }
    FEmpty = false;
    // In polygon mode entities are collected in the buffer and reach neither the page nor a merge
    // here.
    if (FPolyMode) {
        FPolyBuffer.push_back(E);
    } else if (MergeSolid(E) || MergeFill(E)) {
        // A merged entity has already been dropped, so it must not get to DoCreate below.
        return;
    } else if (!AddToClipWindow(E)) {
        FLayout->AddEntity(E);
    }
    FDXFConverter->DoCreate(E);
}

// Adds a solid curve to the running flat polyline and drops the original; true means E is gone.
// Images, dashed lines and curves without points answer false and stay entities of their own.
bool TkwHPGLReader::MergeSolid(TkwDXFEntity* E) {
    auto* curve = dynamic_cast<TkwCADBasePolyline*>(E);
    if (!curve || curve->EntType() == ceImageEnt) return false;
    const TkwLines* lines = E->Lines();
    if ((lines && !lines->IsSolid()) || curve->PointCount() == 0) return false;
    // A new flat polyline starts when there is none, when the running one does not accept E, or
    // when the layer differs. It is put in its place only once, on creation.
    if (!FFlat || !FFlat->Accepts(E) || FFlat->Layer() != E->Layer()) {
        FFlat = FDXFConverter->MakeObject<TkwFlatPoly>();
        FFlat->SetLayer(PenLayer(FCurPenNum));
        if (!AddToClipWindow(FFlat)) FLayout->AddEntity(FFlat);
        FDXFConverter->DoCreate(FFlat);
    }
    FFlat->Add(E);
    DropEntity(E);
    return true;
}

// Does for fills what MergeSolid does for lines, with the same rule that E is gone when it answers
// true. FHatchIndex counts the hatches put on the page, so a new one goes behind earlier fills and
// their plotting order is kept.
bool TkwHPGLReader::MergeFill(TkwDXFEntity* E) {
    if (!dynamic_cast<TkwCADPolyPolygon*>(E)) return false;
    if (!FHatch || !FHatch->Accepts(E) || FHatch->Layer() != E->Layer()) {
        EndFlatHatch();
        FHatch = FDXFConverter->MakeObject<TkwFlatHatch>();
        FHatch->SetLayer(PenLayer(FCurPenNum));
        if (!AddToClipWindow(FHatch)) {
            // Fills lie under the lines of their page.
            FLayout->InsertEntity(FHatchIndex, FHatch);
            ++FHatchIndex;
        }
        FDXFConverter->DoCreate(FHatch);
    }
    FHatch->Add(E);
    DropEntity(E);
    return true;
}

// Puts E into the block of the open input window; false means no window is open and the caller has
// to place E itself.
bool TkwHPGLReader::AddToClipWindow(TkwDXFEntity* E) {
    if (!FInsert) return false;
    TkwDXFEntity* block = FInsert->InsertBlock();
    if (!block) return false;
    // The insert joins the page with its first entity, so a window in which nothing is plotted
    // never appears there.
    if (block->Count() == 0 && FLayout) FLayout->AddEntity(FInsert);
    block->AddEntity(E);
    return true;
}

// Closes the input window. The insert is kept only if something in it reaches beyond the clip box;
// otherwise clipping changes nothing and the contents move straight to the page. With a clip from
// 0 to 100, contents from 10 to 90 are moved out, while contents reaching 120 keep the window.
void TkwHPGLReader::FinishClipWindow() {
    if (!FInsert) return;
    TkwCADClipInsert* insert = std::exchange(FInsert, nullptr);
    auto* block = dynamic_cast<TkwDXFBlock*>(insert->InsertBlock());
    bool dissolve = true;
    if (block && block->Count() > 0) {
        // Both are loaded so that the boxes compared below match the final contents.
        FDXFConverter->Loads(block);
        FDXFConverter->Loads(insert);
        const TFRect box = block->Box(), clip = insert->ClipBox();
        dissolve = box.Left >= clip.Left && box.Bottom >= clip.Bottom && box.Right <= clip.Right &&
                   box.Top <= clip.Top;
    }
    if (dissolve) {
        if (TkwDXFGroup* blocks = FDXFConverter->GetSection(csBlocks); blocks && block)
            blocks->RemoveEntity(block);
        std::vector<TkwDXFEntity*> entities;
        // The entities are listed before the block is emptied, as they are needed afterwards for
        // the page.
        if (block) {
            for (int32_t i = 0, n = block->Count(); i < n; ++i)
                entities.push_back(block->GetEntity(i));
            block->Clear(false);
        }
        if (FLayout) {
            if (TkwDXFEntity* page = FLayout->PaperSpaceBlock()) page->RemoveEntity(insert);
            for (TkwDXFEntity* e : entities) FLayout->AddEntity(e);
        } else {
            // Without a page nothing would hold these entities, so they go back to the database.
            for (TkwDXFEntity* e : entities) FDXFConverter->DropObject(e);
        }
        // The link is cut first, so the insert does not refer to a block that is about to be
        // dropped.
        insert->SetBlock(nullptr);
        FDXFConverter->DropObject(insert);
        if (block) FDXFConverter->DropObject(block);
    }
    // The running polyline and hatch may belong to the closed window; later plotting must not be
    // merged into them.
    ForgetFlat();
    EndFlatHatch();
}

// ---------------------------------------------------------------------------------------------
// Instructions

void TkwHPGLReader::DoSP() {
    ReadParameters(false);
    // Without a parameter the current pen stays selected.
    if (ParamCount() > 0) SelectPen(RoundToInt(Param(0)));
}

void TkwHPGLReader::DoPC() {
    ReadParameters(false);
    const size_t n = ParamCount();
    if (n == 0) return;
    const int32_t pen = RoundToInt(Param(0));
    if (!ValidPen(pen)) return;
    TkwHPPen& p = FHPPens[size_t(pen)];
    // A pen number alone brings back the default colour, for pens 0 to 7 only. Four or more
    // parameters set red, green and blue with red in the lowest byte: 1,2,3 gives 1 + 512 + 196608
    // = 197121. Other counts change nothing.
    if (n == 1 && pen < 8) {
        p.Color = DefaultPenColor(pen);
    } else if (n >= 4) {
        auto channel = [&](size_t i) { return uint32_t(uint8_t(RoundToInt(Param(i)))); };
        p.Color = channel(1) + channel(2) * 256 + channel(3) * 65536;
    } else {
        return;
    }
    // Black is the pen without a colour of its own, drawn in the drawing colour.
    if (p.Color == 0) p.Color = kHPNoColor;
}

void TkwHPGLReader::DoPW() {
    ReadParameters(false);
    const size_t n = ParamCount();
    const double width = n == 0 ? kDefaultPenWidth : ToSingle(Param(0));
    // Without a second parameter the pen is -1, which is not valid, so the width goes to all pens.
    // A number outside the table has the same effect.
    const int32_t pen = n >= 2 ? RoundToInt(Param(1)) : -1;
    if (n > 0 && ValidPen(pen)) {
        FHPPens[size_t(pen)].Width = width;
        return;
    }
    for (TkwHPPen& p : FHPPens) p.Width = width;
}

void TkwHPGLReader::DoFT() {
    ReadParameters(false);
    FShading = 1;
    // Only fill type 10 carries a shading, in percent: 25 gives 0.25. Every other type fills with
    // the full pen colour.
    if (ParamCount() >= 2 && Param(0) == 10) FShading = float(std::clamp(Param(1) / 100, 0.0, 1.0));
}

void TkwHPGLReader::DoMC() {
    ReadParameters(false);
    FRasterOp = ParamCount() >= 2 ? RoundToInt(Param(1)) : 252;
}

void TkwHPGLReader::DoLT() {
    ReadParameters(false);
    // Types -8 to 8 become keys 0 to 16. The sum is made in 64 bits so that a very large number
    // can't overflow, and a missing parameter gives -1, which clears the line type below.
    const int64_t key = ParamCount() > 0 ? int64_t(RoundToInt(Param(0))) + 8 : -1;
    if (key < 0 || key >= kHPLineTypeKeys) {
        FLType = nullptr;
        return;
    }
    const TkwHPLineType& entry = FUserLineType[size_t(key)];
    // The type is looked up through the table that UL changes, so a redefinition takes effect at
    // the next LT and not for the type already selected.
    FLType = dynamic_cast<TkwDXFLineType*>(FDXFConverter->GetLType(entry.Index));
    FLtypeScale = 1;
    if (ParamCount() < 2) return;
    // A built-in type, or one UL reset, gave no length: its pattern's own length stands in.
    double length = entry.Length;
    if (length <= 0 && FLType && FLType->Lines()) length = FLType->Lines()->PatternLength();
    // The second parameter is the wanted pattern length: 5 for a pattern 10 long gives a scale of
    // 0.5.
    if (length > 0) FLtypeScale = Param(1) / length;
}

void TkwHPGLReader::DoUL() {
    ReadParameters(false);
    const size_t n = ParamCount();
    if (n == 0) {
        // The reset uses the key itself as the section index, which relies on the built-in types
        // being the first 17 entries, in table order.
        for (int32_t key = 0; key < kHPLineTypeKeys; ++key) FUserLineType[size_t(key)] = {key, 0};
        return;
    }
    const int64_t key = int64_t(RoundToInt(Param(0))) + 8;
    std::vector<double> pattern;
    pattern.reserve(n - 1);
    double length = 0;
    for (size_t i = 1; i < n; ++i) {
        const double v = Param(i);
        // Odd parameters are dashes and even ones gaps, stored negative; a zero is a dot. "UL
        // 3,10,5,0,5" gives key 11, the pattern 10, -5, 0, -5 and a length of 20.
        pattern.push_back(v == 0 ? 0 : (i % 2 == 1 ? v : -v));
        length += v;
    }
    TkwDXFGroup* lineTypes = FDXFConverter->FindOrAddSection(csLTypes);
    if (!lineTypes) return;
    auto* lineType = FDXFConverter->MakeObject<TkwDXFLineType>();
    lineType->SetName(PlotLineTypeName(lineTypes->Count() + 1));
    lineType->SetDashPattern(pattern, false);
    const int32_t index = lineTypes->AddEntity(lineType);
    FDXFConverter->Loads(lineType);
    if (key >= 0 && key < kHPLineTypeKeys) FUserLineType[size_t(key)] = {index, length};
}

void TkwHPGLReader::DoIW() {
    ReadParameters(false);
    // Every IW closes the window before it, also when it opens none; only four parameters open a
    // new one.
    FinishClipWindow();
    EndFlatHatch();
    ForgetFlat();
    if (ParamCount() != 4) return;
    TFPoint a = GetParamPoint(0), b = GetParamPoint(2);
    if (FScaling) {
        a.X *= FScale.X, a.Y *= FScale.Y;
        b.X *= FScale.X, b.Y *= FScale.Y;
    }
    TFPoint scratch;
    TFRect clip = EmptyFRect();
    // Growing an empty box by both corners lets them come in any order, also after a rotation
    // swaps them.
    ExpandFRectXY(clip, PlotToDrawing(false, a, scratch));
    ExpandFRectXY(clip, PlotToDrawing(false, b, scratch));
    clip.Z1 = clip.Z2 = 0;
    TkwDXFGroup* blocks = FDXFConverter->FindOrAddSection(csBlocks);
    if (!blocks) return;
    TkwOwned<TkwDXFBlock> made = MakeBlock();
    made->AttachConverter(FDXFConverter);
    char name[16];
    // The counter goes on until a name is free, since the drawing may already hold blocks named
    // this way.
    do {
        std::snprintf(name, sizeof name, "$%08X", ++FClipBlocks);
    } while (FDXFConverter->BlockByName(name));
    made->SetName(name);
    // The block's offset and the insert's point are the same corner, so the contents stay where
    // they were plotted.
    made->SetOffset({clip.Left, clip.Bottom, 0});
    TkwDXFBlock* block = made.get();
    // Ownership passes to the converter here; the plain pointer was taken before the move because
    // made is empty afterwards.
    FDXFConverter->Adopt(std::move(made));
    blocks->AddEntity(block);
    auto* insert = FDXFConverter->MakeObject<TkwCADClipInsert>();
    insert->SetBlock(block);
    insert->SetPoint({clip.Left, clip.Bottom, 0});
    insert->SetClipBox(clip);
    // The insert is not on the page yet; AddToClipWindow adds it with the first entity.
    FInsert = insert;
}

}  // namespace ravlin
