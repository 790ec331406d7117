// Clip regions: every entity drawn while a clip is current goes into the clip's block, which is
// inserted once with a spatial filter whose boundary is the clip outline. Rectangle regions are
// kept as lists of device rectangles, so that a clip intersects the one before it; the region
// painting records become pictures of the region.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

#include "CAD/base/Boxes.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Table.h"
#include "CAD/model/Vertices.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

namespace metafileclip {

constexpr uint32_t kRgnAnd = 1, kRgnCopy = 5;
// Region data beyond this many rectangles clips to its bound; pictures of regions of this many
// pixels or more are not made (the blits' limit).
constexpr size_t kMaxRegionRects = 4096;
constexpr double kMaxRegionPixels = 2.5e7;

bool Same(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) < 1e-9 && std::fabs(a.Y - b.Y) < 1e-9;
}

double Cross(const TFPoint& o, const TFPoint& a, const TFPoint& b) {
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// Twice the signed area of a closed outline (last point equal to the first).
double SignedArea(const std::vector<TFPoint>& p) {
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) a += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
    return a;
}

TFRect BoxOf(const std::vector<TFPoint>& points) {
    TFRect box = EmptyFRect();
    for (const TFPoint& p : points) ExpandFRectXY(box, p);
    box.Z1 = box.Z2 = 0;
    return box;
}

// Where two edges cross inside both (touching at an end is no crossing).
bool ProperCrossing(const TFPoint& a, const TFPoint& b, const TFPoint& c, const TFPoint& d,
                    TFPoint& at) {
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    const double eps = 1e-9 * std::max({1.0, std::fabs(b.X - a.X) + std::fabs(b.Y - a.Y),
                                        std::fabs(d.X - c.X) + std::fabs(d.Y - c.Y)});
    if (!((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps))) return false;
    if (!((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps))) return false;
    const double t = d1 / (d1 - d2);
    at = {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, 0};
    return true;
}

// Repeated points and the inner points of straight runs go; a point the outline passes twice
// stays, as the outline turns there. The outline stays closed.
void SimplifyOutline(std::vector<TFPoint>& p) {
    const auto visitedTwice = [&p](const TFPoint& q) {
        return std::count_if(p.begin(), p.end() - 1, [&](const TFPoint& o) { return Same(o, q); }) >
               1;
    };
    for (bool changed = true; changed && p.size() > 3;) {
        changed = false;
        std::vector<TFPoint> kept{p.front()};
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const TFPoint& next = p[i + 1];
            if (Same(p[i], kept.back()) ||
                (std::fabs(Cross(kept.back(), p[i], next)) < 1e-9 && !visitedTwice(p[i]))) {
                changed = true;
                continue;
            }
            kept.push_back(p[i]);
        }
        kept.push_back(kept.front());
        p.swap(kept);
    }
}

// The first crossing of two edges that are not neighbours: edge i and edge j > i.
bool FindCrossing(const std::vector<TFPoint>& p, size_t& i, size_t& j, TFPoint& at,
                  int64_t& budget) {
    const size_t edges = p.size() - 1;
    for (i = 0; i + 2 < edges; ++i)
        for (j = i + 2; j < edges; ++j) {
            if (i == 0 && j + 1 == edges) continue;  // they meet at the first point
            if (--budget < 0) return false;
            if (ProperCrossing(p[i], p[i + 1], p[j], p[j + 1], at)) return true;
        }
    return false;
}

bool Crosses(const std::vector<TFPoint>& p, int64_t& budget) {
    size_t i = 0, j = 0;
    TFPoint at;
    return budget <= 0 || FindCrossing(p, i, j, at, budget) || budget <= 0;
}

// An outline crossing itself is cut at each crossing: the loop between the two crossing edges
// comes back through the crossing point, turned to run the way the rest runs, so that the
// parts add up instead of cancelling.
void CleanOutline(std::vector<TFPoint>& p, int64_t& budget) {
    if (!p.empty() && !Same(p.front(), p.back())) p.push_back(p.front());
    SimplifyOutline(p);
    size_t i = 0, j = 0;
    TFPoint x;
    while (p.size() > 4 && FindCrossing(p, i, j, x, budget)) {
        std::vector<TFPoint> loop{x};
        loop.insert(loop.end(), p.begin() + ptrdiff_t(i) + 1, p.begin() + ptrdiff_t(j) + 1);
        loop.push_back(x);
        std::vector<TFPoint> rest(p.begin(), p.begin() + ptrdiff_t(i) + 1);
        rest.push_back(x);
        rest.insert(rest.end(), p.begin() + ptrdiff_t(j) + 1, p.end());
        if ((SignedArea(loop) < 0) != (SignedArea(rest) < 0))
            std::reverse(loop.begin(), loop.end());
        std::vector<TFPoint> joined(rest.begin(), rest.begin() + ptrdiff_t(i) + 2);
        joined.insert(joined.end(), loop.begin() + 1, loop.end());
        joined.insert(joined.end(), rest.begin() + ptrdiff_t(i) + 2, rest.end());
        p.swap(joined);
    }
    if (p.size() > 1) SimplifyOutline(p);
}

// One outline of rectangles in device order: rectangles stacked edge to edge form runs; the
// outline goes down the left sides of the runs and back up their right sides.
std::vector<TFPoint> OutlineOfRects(const std::vector<platform::TRect>& rects,
                                    const std::function<TFPoint(double, double)>& map) {
    std::vector<std::vector<const platform::TRect*>> runs;
    for (const platform::TRect& r : rects) {
        auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& run) {
            const platform::TRect* last = run.back();
            return last->Bottom == r.Top && last->Left < r.Right && r.Left < last->Right;
        });
        if (run == runs.end())
            runs.push_back({&r});
        else
            run->push_back(&r);
    }
    const auto add = [](std::vector<TFPoint>& chain, const TFPoint& a, const TFPoint& b) {
        if (!chain.empty() && Same(chain.back(), a)) {
            chain.back() = b;
            return;
        }
        chain.push_back(a);
        chain.push_back(b);
    };
    std::vector<TFPoint> outline, right;
    for (const auto& run : runs) {
        std::vector<TFPoint> l, r;
        for (const platform::TRect* rect : run) {
            add(l, map(rect->Left, rect->Top), map(rect->Left, rect->Bottom));
            add(r, map(rect->Right, rect->Top), map(rect->Right, rect->Bottom));
        }
        outline.insert(outline.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    outline.insert(outline.end(), right.rbegin(), right.rend());
    if (!outline.empty()) outline.push_back(outline.front());
    return outline;
}

std::vector<platform::TRect> IntersectRects(const std::vector<platform::TRect>& a,
                                            const std::vector<platform::TRect>& b) {
    std::vector<platform::TRect> result;
    for (const platform::TRect& p : a)
        for (const platform::TRect& q : b) {
            const platform::TRect r{std::max(p.Left, q.Left), std::max(p.Top, q.Top),
                                    std::min(p.Right, q.Right), std::min(p.Bottom, q.Bottom)};
            if (r.Left < r.Right && r.Top < r.Bottom) result.push_back(r);
        }
    return result;
}

platform::TRect Normalized(const platform::TRect& r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

int32_t ToInt(double v) {
    return int32_t(std::lround(std::clamp(v, -1073741824.0, 1073741824.0)));
}

}  // namespace metafileclip

using namespace metafileclip;

TFRect TkwConvertMetafileToCad::TkwRegionClip::Box() const {
    const TFPointList* bounds = FFilter->Bounds();
    std::vector<TFPoint> points;
    for (int32_t i = 0; i < bounds->Count(); ++i) points.push_back((*bounds)[i]);
    return BoxOf(points);
}

uint32_t TkwConvertMetafileToCad::CurClipMode() const {
    return FClipRgn.FClip ? FClipRgn.FClip->FClipMode : kRgnCopy;
}

TkwDXFEntity* TkwConvertMetafileToCad::TargetBlock() const {
    if (FClipRgn.FIsClipping && FClipRgn.FClip) return FClipRgn.FClip->FInsert->Block();
    return FConverter->ModelSpaceBlock();
}

// ---------------------------------------------------------------------------------------------
// Clip records

// The rectangle within the clip current before it.
void TkwConvertMetafileToCad::IntersectClipRect(const platform::TRect& r) {
    FlushPendingFill();
    const TF2DPoint a = LogicalToDevice(r.Left, r.Top), b = LogicalToDevice(r.Right, r.Bottom);
    const platform::TRect device = Normalized({ToInt(a.X), ToInt(a.Y), ToInt(b.X), ToInt(b.Y)});
    const uint32_t mode = CurClipMode();
    if (FClipRgn.FIsClipping && FClipRgn.FHasRects)
        return InitFromData(IntersectRects(FClipRgn.FRects, {device}), mode, nullptr);
    // A clip of another shape holds the new one.
    TkwRegionClip* parent = FClipRgn.FIsClipping ? FClipRgn.FClip : nullptr;
    FClipRgn.Clear();
    FClipRgn.FHasRects = true;
    FClipRgn.FRects = {device};
    const TFPoint c1 = MapPoint(r.Left, r.Top), c2 = MapPoint(r.Right, r.Bottom);
    MakeClip(TFRect{c1.X, c1.Y, 0, c2.X, c2.Y, 0}, mode, parent);
    FClipRgn.FIsClipping = FClipRgn.FClip != nullptr;
}

void TkwConvertMetafileToCad::SelectClipRegion(const platform::EmfSelectClipRegion& r) {
    FlushPendingFill();
    // Combining with the current clip: the new region within it.
    TkwRegionClip* parent =
        r.Mode == kRgnAnd && FClipRgn.FIsClipping && !FClipRgn.FHasRects ? FClipRgn.FClip : nullptr;
    if (!r.HasRegion || r.Region.RegionSize != r.Region.Rects.size() * 16)
        return InitFromData({}, r.Mode, parent);
    if (r.Mode == kRgnAnd && FClipRgn.FIsClipping && FClipRgn.FHasRects)
        return InitFromData(IntersectRects(FClipRgn.FRects, r.Region.Rects), r.Mode, nullptr);
    InitFromData(r.Region.Rects, r.Mode, parent);
}

void TkwConvertMetafileToCad::InitFromData(const std::vector<platform::TRect>& rects, uint32_t mode,
                                           TkwRegionClip* parent) {
    FClipRgn.Clear();
    if (rects.empty()) return;
    FClipRgn.FHasRects = true;
    FClipRgn.FRects = rects;
    const auto map = [this](double x, double y) { return DeviceToDrawing(x, y); };
    std::vector<TFPoint> outline;
    if (rects.size() > kMaxRegionRects) {
        platform::TRect bound = rects.front();
        for (const platform::TRect& r : rects)
            bound = {std::min(bound.Left, r.Left), std::min(bound.Top, r.Top),
                     std::max(bound.Right, r.Right), std::max(bound.Bottom, r.Bottom)};
        outline = OutlineOfRects({bound}, map);
    } else {
        outline = OutlineOfRects(rects, map);
    }
    MakeClip(std::move(outline), mode, nullptr, parent);
    FClipRgn.FIsClipping = FClipRgn.FClip != nullptr;
}

void TkwConvertMetafileToCad::OffsetClip(platform::TPoint offset) {
    if (!FClipRgn.FIsClipping || !FClipRgn.FClip) return;
    TFRect box = FClipRgn.FClip->Box();
    const TFPoint v = MapVector(offset.X, offset.Y);
    box.Left += v.X, box.Right += v.X;
    box.Top += v.Y, box.Bottom += v.Y;
    const TF2DPoint d = LogicalToDevice(offset.X, offset.Y), o = LogicalToDevice(0, 0);
    const int32_t dx = ToInt(d.X - o.X), dy = ToInt(d.Y - o.Y);
    for (platform::TRect& r : FClipRgn.FRects)
        r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    MakeClip(box, CurClipMode(), FClipRgn.FClip->FOwner);
    FClipRgn.FIsClipping = FClipRgn.FClip != nullptr;
}

// Every closed figure of the path is one clip; the figures of one record share one block, so
// what is drawn next shows within each of them.
void TkwConvertMetafileToCad::SelectClipPath(uint32_t mode) {
    TkwRegionClip* parent = mode == kRgnAnd && FClipRgn.FIsClipping ? FClipRgn.FClip : nullptr;
    TkwDXFBlock* block = nullptr;
    bool made = false;
    std::vector<TFPoint> work;
    const auto clip = [&] {
        if (work.size() > 1) {
            MakeClip(work, mode, block, parent);
            FClipRgn.FIsClipping = FClipRgn.FClip != nullptr;
            FClipRgn.FHasRects = false;
            FClipRgn.FRects.clear();
            if (FClipRgn.FClip) block = FClipRgn.FClip->FInsert->Block();
            made = true;
        }
        work.clear();
    };
    for (TkwDXFEntity* e : FListFiguresInPath) {
        if (auto* poly = dynamic_cast<TkwDXFPolyline*>(e)) {
            for (int32_t i = 0; i < poly->VertexCount(); ++i)
                work.push_back(poly->GetVertex(i)->Point());
            if (poly->Closed() && poly->VertexCount() > 2) clip();
        } else if (auto* spline = dynamic_cast<TkwDXFSpline*>(e)) {
            for (int32_t i = 0; i < spline->ControlCount(); ++i)
                work.push_back(spline->GetControlPoint(i));
            if (spline->Closed() && spline->ControlCount() > 2) clip();
        } else if (auto* line = dynamic_cast<TkwDXFLine*>(e); line && e->EntType() == ceLine) {
            work.push_back(line->Point());
            work.push_back(line->Point1());
        }
    }
    clip();
    if (!made) FClipRgn.Clear();
    FreeUnkeptFigures();
}

// ---------------------------------------------------------------------------------------------
// Clips

void TkwConvertMetafileToCad::MakeClip(std::vector<TFPoint> outline, uint32_t mode,
                                       TkwDXFBlock* block, TkwRegionClip* parent) {
    if (TkwRegionClip* found = FindClip(BoxOf(outline))) return UseClip(found);
    FClipRgn.FClip = nullptr;
    CleanOutline(outline, FCrossingBudget);
    if (outline.size() < 4 || std::fabs(SignedArea(outline)) < 1e-9 ||
        Crosses(outline, FCrossingBudget))
        return;
    TkwRegionClip* clip = NewClip(mode, parent, block);
    for (const TFPoint& p : outline) clip->FFilter->Bounds()->Add(p);
    FClipRgn.FClip = clip;
}

void TkwConvertMetafileToCad::MakeClip(TFRect rect, uint32_t mode, TkwRegionClip* parent) {
    if (rect.Left > rect.Right) std::swap(rect.Left, rect.Right);
    if (rect.Bottom > rect.Top) std::swap(rect.Bottom, rect.Top);
    rect.Z1 = rect.Z2 = 0;
    if (TkwRegionClip* found = FindClip(rect)) return UseClip(found);
    FClipRgn.FClip = nullptr;
    if ((rect.Right - rect.Left) * (rect.Top - rect.Bottom) < 1e-9) return;
    TkwRegionClip* clip = NewClip(mode, parent, nullptr);
    clip->FFilter->Bounds()->Add({rect.Left, rect.Top, 0});
    clip->FFilter->Bounds()->Add({rect.Right, rect.Bottom, 0});
    FClipRgn.FClip = clip;
}

// Of the clips holding the box, the smallest one, when it is the box itself.
TkwConvertMetafileToCad::TkwRegionClip* TkwConvertMetafileToCad::FindClip(const TFRect& box) const {
    TkwRegionClip* best = nullptr;
    double bestDiagonal = 0;
    for (const auto& clip : FLoadStack) {
        const TFRect c = clip->Box();
        const double diagonal = std::hypot(c.Right - c.Left, c.Top - c.Bottom);
        const double t = diagonal / 100;
        const auto inside = [&](double x, double y) {
            return x >= c.Left - t && x <= c.Right + t && y >= c.Bottom - t && y <= c.Top + t;
        };
        if (!inside(box.Left, box.Top) || !inside(box.Right, box.Bottom)) continue;
        if (!best || diagonal < bestDiagonal) {
            best = clip.get();
            bestDiagonal = diagonal;
        }
    }
    if (!best) return nullptr;
    const TFRect c = best->Box();
    const bool exact = std::fabs(c.Left - box.Left) < 1e-9 && std::fabs(c.Top - box.Top) < 1e-9 &&
                       std::fabs(c.Right - box.Right) < 1e-9 &&
                       std::fabs(c.Bottom - box.Bottom) < 1e-9;
    return exact ? best : nullptr;
}

// A clip used again comes to the top of its owner, so that what it holds now shows above what
// was drawn since.
void TkwConvertMetafileToCad::UseClip(TkwRegionClip* clip) {
    MoveToTop(clip);
    FClipRgn.FClip = clip;
}

void TkwConvertMetafileToCad::MoveToTop(TkwRegionClip* clip) {
    for (; clip && clip->FOwner; clip = clip->FOwner) {
        TkwDXFEntity* owner = clip->FOwner->FInsert->Block();
        if (owner && owner->RemoveEntity(clip->FInsert)) owner->AddEntity(clip->FInsert);
    }
}

TkwConvertMetafileToCad::TkwRegionClip* TkwConvertMetafileToCad::NewClip(uint32_t mode,
                                                                         TkwRegionClip* parent,
                                                                         TkwDXFBlock* block) {
    auto clip = std::make_unique<TkwRegionClip>();
    clip->FClipMode = mode;
    clip->FOwner = parent;
    auto* insert = FConverter->MakeObject<TkwDXFInsert>();
    insert->SetColorCAD(MapColor(FParamsDraw.BkColor, 3));
    insert->SetLayer(FLayer);
    TkwDXFEntity* owner = parent ? parent->FInsert->Block() : FConverter->ModelSpaceBlock();
    owner->AddEntity(insert);
    if (!block) {
        TkwOwned<TkwDXFBlock> made = MakeBlock();
        made->AttachConverter(FConverter);
        std::string name;
        do {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "MF%X", ++FClipBlocks);
            name = buffer;
        } while (FConverter->BlockByName(name));
        made->SetName(name);
        block = made.get();
        FConverter->Adopt(std::move(made));
        FConverter->FindOrAddSection(csBlocks)->AddEntity(block);
    }
    insert->SetBlock(block);
    insert->SetScale({1, 1, 1});
    clip->FInsert = insert;
    clip->FFilter = FConverter->MakeObject<TkwCADSpatialFilter>();
    clip->FFilter->SetName("SPATIAL");
    FLoadStack.push_back(std::move(clip));
    return FLoadStack.back().get();
}

// Owned clips first, so that an insert's block is whole when the insert loads.
void TkwConvertMetafileToCad::LoadClips() {
    for (auto it = FLoadStack.rbegin(); it != FLoadStack.rend(); ++it)
        if (!(*it)->FOwner) LoadClip(it->get());
}

void TkwConvertMetafileToCad::LoadClip(TkwRegionClip* clip) {
    for (auto it = FLoadStack.rbegin(); it != FLoadStack.rend(); ++it)
        if ((*it)->FOwner == clip) LoadClip(it->get());
    TkwDXFInsert* insert = clip->FInsert;
    if (FConverter->GetDictionary(insert->Handle())) return;  // loaded by an earlier call
    FConverter->Loads(insert->Block());
    auto* filters = FConverter->MakeObject<TkwDXFDictionary>();
    filters->SetName("ACAD_FILTER");
    filters->AddEntity(clip->FFilter);
    FConverter->Loads(clip->FFilter);
    FConverter->Loads(filters);
    auto* dictionary = FConverter->MakeObject<TkwDXFDictionary>();
    dictionary->SetName("DICTIONARY");
    dictionary->AddEntity(filters);
    FConverter->Loads(dictionary);
    if (TkwDXFGroup* objects = FConverter->FindOrAddSection(csObjects))
        objects->AddEntity(dictionary);
    FConverter->RegisterHandle(insert);
    FConverter->SetDictionary(insert->Handle(), dictionary);
    FConverter->Loads(insert);
}

// ---------------------------------------------------------------------------------------------
// Region painting

// The region drawn into a picture. The picture spans the part of the
// record's bounds the region covers, so that bounds far larger than the region cost nothing.
void TkwConvertMetafileToCad::PaintRegion(const platform::EmfRecord& r) {
    const platform::EmfRegionPaint p = platform::ReadEmfRegionPaint(r);
    const platform::EmfRegionData& data = p.Region;
    if (data.Rects.empty() || data.RegionSize != data.Rects.size() * 16) return;
    // The bounds are inclusive.
    platform::TRect bounds = Normalized(p.Bounds);
    bounds.Right = int32_t(std::min<int64_t>(int64_t(bounds.Right) + 1, INT32_MAX));
    bounds.Bottom = int32_t(std::min<int64_t>(int64_t(bounds.Bottom) + 1, INT32_MAX));
    std::vector<platform::TRect> device;
    for (const platform::TRect& q : data.Rects) {
        const TF2DPoint a = LogicalToDevice(q.Left, q.Top), b = LogicalToDevice(q.Right, q.Bottom);
        device.push_back(Normalized({ToInt(a.X), ToInt(a.Y), ToInt(b.X), ToInt(b.Y)}));
    }
    const std::vector<platform::TRect> rects = IntersectRects(device, {bounds});
    if (rects.empty()) return;
    platform::TRect area = rects.front();
    for (const platform::TRect& q : rects)
        area = {std::min(area.Left, q.Left), std::min(area.Top, q.Top),
                std::max(area.Right, q.Right), std::max(area.Bottom, q.Bottom)};
    const int64_t w = int64_t(area.Right) - area.Left, h = int64_t(area.Bottom) - area.Top;
    if (double(w) * double(h) >= kMaxRegionPixels) return;
    uint32_t color = SelectedBrush().Color;
    if (r.Type == platform::EMR_FILLRGN || r.Type == platform::EMR_FRAMERGN) {
        const TGDIObject* o = FindObject(p.BrushIndex);
        color = o && o->tpObject == tgBrush ? o->Brush.Color : 0;
    } else if (r.Type == platform::EMR_INVERTRGN) {
        color = 0;  // the inverse of a blank page
    }
    if (color == MetafileNoneColor) return;
    const uint32_t ink = platform::ColorToOpaqueARGB(color);
    const size_t width = size_t(w), height = size_t(h);
    // Coverage counts by summing the rectangles' corners, so that overlapping rectangles cost
    // no more than the picture.
    std::vector<int32_t> mask((width + 1) * (height + 1), 0);
    const auto at = [&](int64_t x, int64_t y) -> int32_t& {
        return mask[size_t(y - area.Top) * (width + 1) + size_t(x - area.Left)];
    };
    for (const platform::TRect& q : rects) {
        ++at(q.Left, q.Top);
        --at(q.Right, q.Top);
        --at(q.Left, q.Bottom);
        ++at(q.Right, q.Bottom);
    }
    for (size_t y = 0; y <= height; ++y)
        for (size_t x = 0; x <= width; ++x) {
            int64_t v = mask[y * (width + 1) + x];
            if (x > 0) v += mask[y * (width + 1) + x - 1];
            if (y > 0) v += mask[(y - 1) * (width + 1) + x];
            if (x > 0 && y > 0) v -= mask[(y - 1) * (width + 1) + x - 1];
            mask[y * (width + 1) + x] = int32_t(v);
        }
    const auto in = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y) * (width + 1) + size_t(x)] > 0;
    };
    // A frame is what the region loses when it shrinks by the stroke's width and height.
    const bool frame = r.Type == platform::EMR_FRAMERGN;
    const int64_t sx = std::clamp(p.Stroke.cx, 0, 4096), sy = std::clamp(p.Stroke.cy, 0, 4096);
    // The rest is white, or black under white ink, and shows through.
    const uint32_t blank = (color & 0xFFFFFF) == 0xFFFFFF ? 0 : 0xFFFFFF;
    std::vector<uint32_t> pixels(width * height, platform::ColorToOpaqueARGB(blank));
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            if (in(x, y) &&
                (!frame || !(in(x - sx, y) && in(x + sx, y) && in(x, y - sy) && in(x, y + sy))))
                pixels[size_t(y) * width + size_t(x)] = ink;
    // The picture's lower left pixel at the area's lower left; a pixel is a device unit.
    auto* image = FConverter->MakeObject<TkwDXFImageEnt>();
    image->SetPoint(DeviceToDrawing(area.Left, area.Bottom));
    image->SetUVector({FKoefScale, 0, 0});
    image->SetVVector({0, -FKoefScale * FKoefMapMode, 0});
    image->SetClippingBoundaryType(0);
    image->SetTransparency(true);
    image->SetTransparentColor(blank);
    if (const auto& fromPixels = PictureServices().FromPixels) {
        if (std::unique_ptr<TkwModelPicture> picture = fromPixels(int32_t(w), int32_t(h), pixels))
            image->SetImage(*picture);
    }
    image->SetSize({double(w), double(h), 0});
    PlaceEntity(image, false, false);
}

}  // namespace ravlin
