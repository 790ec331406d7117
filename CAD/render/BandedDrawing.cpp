// A frame drawn as horizontal bands, each by a pass of its own on a thread of its own, straight
// into its rows of the frame's pixels. A band's pass culls what lies outside its rows and draws
// the rest as the frame's own pass would, so the pixels are the same. The bands share the drawing:
// what a walk changes as it goes is kept per thread (CAD/model/ThreadWalk.h), what is made on
// first draw is made before the bands start, and a frame whose drawing holds anything else is
// drawn in one pass. With picking on, each band fills its rows of the pick bitmap and a list of
// its own, joined afterwards in the order the walk met the entities.
#include "CAD/render/BandedDrawing.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <unordered_set>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/MText.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/LineWeights.h"
#include "CAD/render/SelectionMatrix.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// A band of fewer rows costs more in walking the whole drawing than it saves in drawing. A
// small frame stays one pass: each band judges most of what the whole frame does, so a 256 x 256
// frame in four bands took longer than in one, and thumbnails, drawn on workers already, would
// start threads of their own.
constexpr int32_t kBandRows = 64;
constexpr int32_t kMinBandedRows = 512;
constexpr int32_t kMaxBands = 8;

int32_t BandCount(int32_t ARows, int32_t AWanted) {
    if (AWanted > 0) return std::min(AWanted, kMaxBands);
    if (ARows < kMinBandedRows) return 1;
    const int32_t cores = int32_t(std::min<unsigned>(std::thread::hardware_concurrency(), 64));
    return std::clamp(std::min(cores, ARows / kBandRows), 1, kMaxBands);
}

// The CPU time of the calling thread, in seconds: a band's cost, whatever else the machine runs.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs AWork(0) on this thread and AWork(i) for the other parts on threads of their own, or on
// this one when no thread can be started; returns when all are done.
void RunParts(size_t ACount, const std::function<void(size_t)>& AWork) {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < ACount; ++i) {
        try {
            threads.emplace_back(AWork, i);
        } catch (const std::system_error&) {
            AWork(i);
        }
    }
    if (ACount > 0) AWork(0);
    for (std::thread& t : threads) t.join();
}

// Readies what the walk of a block reaches for passes beside each other, making what is made on
// first draw; false when it holds an entity whose drawing writes into the drawing. Finds the
// largest line weight on the way.
class TBandWalkCheck {
public:
    bool Block(const TkwDXFEntity& ABlock) {
        if (!FBlocks.insert(&ABlock).second) return true;
        for (int32_t i = 0, n = ABlock.Count(); i < n; ++i) {
            TkwDXFEntity* e = ABlock.GetEntity(i);
            if (e && !Entity(*e)) return false;
        }
        return true;
    }
    // Millimetres; the special weights are negative.
    double MaxLineWeight() const { return FMaxLineWeight; }

    // Whether the walk needs nothing made for an entity of this kind before the bands start.
    static bool IsPlain(TkwCADEntities AKind) {
        switch (AKind) {
            case cePoint:
            case ceLine:
            case ceRay:
            case ceXline:
            case ceSolid:
            case ceTrace:
            case ce3dFace:
            case ceText:
            case ceAttdef:
            case ceCircle:
            case ceArc:
            case ceEllipse:
            case cePolyline:
            case ceLWPolyline:
            case ceSpline:
            case cePolyPolygon:
            case ceCurvePolygon:
                return true;
            default:
                return false;
        }
    }

private:
    bool Entity(TkwDXFEntity& AEntity) {
        FMaxLineWeight = std::max(FMaxLineWeight, AEntity.LineWeight());
        const TkwCADEntities kind = AEntity.EntType();
        if (IsPlain(kind)) return true;
        switch (kind) {
            case ceHatch:
            case ceMPolygon:
                return Hatch(AEntity);
            case ceInsert:
                return Insert(AEntity);
            case ceMText:
                return MText(AEntity);
            default:
                return false;
        }
    }

    static bool Hatch(TkwDXFEntity& AEntity) {
        auto* hatch = dynamic_cast<TkwCADHatch*>(&AEntity);
        if (!hatch) return false;
        // Its pattern's lines are made when first asked for.
        hatch->ParsedLines();
        return true;
    }

    bool Insert(TkwDXFEntity& AEntity) {
        auto* insert = dynamic_cast<TkwDXFInsert*>(&AEntity);
        // A clip changes the rectangle rays are cut to, attributes are not looked into.
        if (!insert || typeid(*insert) != typeid(TkwDXFInsert) || insert->HasAttribs() ||
            insert->FindInsertClip())
            return false;
        const TkwDXFBlock* block = insert->Block();
        return !block || Block(*block);
    }

    bool MText(TkwDXFEntity& AEntity) {
        auto* mtext = dynamic_cast<TkwDXFMText*>(&AEntity);
        if (!mtext) return false;
        // Laid out on first draw: now, on this thread.
        mtext->EnsureLayout();
        const TkwDXFBlock* block = mtext->OwnBlock();
        return !block || Block(*block);
    }

    std::unordered_set<const TkwDXFEntity*> FBlocks;
    double FMaxLineWeight = 0;
};

// The block of the layout's own entities, if any.
const TkwDXFEntity* LayoutBlock(TkwDXFEntity* ALayout) {
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(ALayout);
    return layout ? layout->AssignedPaperSpaceBlock() : nullptr;
}

// The largest weight of the entities at [AFirst, ALast) of the block, in millimetres, when all
// are of plain kinds, which the walk check would pass without making anything; -1 otherwise.
double PlainLineWeight(const TkwDXFEntity& ABlock, int32_t AFirst, int32_t ALast) {
    double weight = 0;
    for (int32_t i = AFirst; i < ALast; ++i) {
        const TkwDXFEntity* e = ABlock.GetEntity(i);
        if (!e) continue;
        if (!TBandWalkCheck::IsPlain(e->EntType())) return -1;
        weight = std::max(weight, e->LineWeight());
    }
    return weight;
}

// The largest weight of an entity the walk reaches or of a layer, in millimetres; -1 when the
// walk may not go in bands. AEntities is the largest of the block's own entities when known to
// be all plain, else negative.
double BandWalkLineWeight(TkwDXFEntity* ALayout, const TkwDXFConverter& AConverter,
                          double AEntities) {
    const TkwDXFEntity* block = LayoutBlock(ALayout);
    if (!block) return -1;
    double weight = AEntities;
    if (weight < 0) {
        TBandWalkCheck check;
        if (!check.Block(*block)) return -1;
        weight = std::max(check.MaxLineWeight(), 0.0);
    }
    if (const TkwDXFEntity* layers = AConverter.LayersSection())
        for (int32_t i = 0, n = layers->Count(); i < n; ++i)
            if (const TkwDXFEntity* layer = layers->GetEntity(i))
                weight = std::max(weight, layer->LineWeight());
    return weight;
}

// The entities the walk of the layout meets at its top level: each takes a pick colour at most.
int32_t TopLevelEntities(TkwDXFEntity* ALayout) {
    const TkwDXFEntity* block = LayoutBlock(ALayout);
    return block ? block->Count() : 0;
}

// The pick bitmap's bands for the frame's: a band's pass draws into the pick bitmap unclipped,
// so each takes the same rows as its frame's band, the first from the top, the last to the
// bottom. None when the rows do not match or colours could run out (one pass then starts the
// list again).
std::vector<std::unique_ptr<TkwSelectionMatrix>> PickBands(
    TkwSelectionMatrix& APick, const std::vector<std::unique_ptr<platform::Canvas>>& ABands,
    int32_t AColorsEach) {
    const int32_t height = APick.Bitmap().Height();
    std::vector<int32_t> edges{0};
    for (size_t i = 0; i + 1 < ABands.size(); ++i) {
        const int32_t bottom = ABands[i]->ClipBox().Bottom;
        if (bottom != ABands[i + 1]->ClipBox().Top || bottom <= edges.back()) return {};
        edges.push_back(bottom);
    }
    if (height <= edges.back()) return {};
    edges.push_back(height);
    std::vector<double> shares;
    for (size_t i = 1; i < edges.size(); ++i) shares.push_back(edges[i] - edges[i - 1]);
    std::vector<std::unique_ptr<TkwSelectionMatrix>> picks =
        APick.SplitIntoBands(shares, AColorsEach);
    if (picks.size() != ABands.size()) return {};
    for (size_t i = 0; i < picks.size(); ++i) {
        const platform::TRect rows = picks[i]->GetCanvas().ClipBox();
        if (rows.Top != edges[i] || rows.Bottom != edges[i + 1]) return {};
    }
    return picks;
}

}  // namespace

std::vector<double> BalancedBandShares(std::span<const double> ALastShares,
                                       std::span<const double> ALastCosts, int32_t ACount) {
    if (ACount < 1) return {};
    std::vector<double> shares(size_t(ACount), 1.0 / ACount);
    const size_t n = ALastShares.size();
    if (ACount < 2 || n == 0 || ALastCosts.size() != n) return shares;
    double rows = 0, cost = 0;
    for (size_t j = 0; j < n; ++j) {
        if (!(ALastShares[j] > 0) || !(ALastCosts[j] >= 0)) return shares;
        rows += ALastShares[j];
        cost += ALastCosts[j];
    }
    if (!(cost > 0 && cost < INFINITY && rows < INFINITY)) return shares;
    // A band's cost a share of the rows, never under a twentieth of the frame's mean.
    std::vector<double> density(n);
    double total = 0;
    for (size_t j = 0; j < n; ++j) {
        density[j] = std::max(ALastCosts[j] / ALastShares[j], 0.05 * cost / rows);
        total += density[j] * ALastShares[j];
    }
    // Each edge where the cost above it reaches its part of the whole.
    std::vector<double> edges(size_t(ACount) + 1, rows);
    edges[0] = 0;
    size_t j = 0;
    double at = 0, before = 0;
    for (int32_t k = 1; k < ACount; ++k) {
        const double target = total * k / ACount;
        while (j + 1 < n && before + density[j] * ALastShares[j] < target) {
            before += density[j] * ALastShares[j];
            at += ALastShares[j];
            ++j;
        }
        edges[size_t(k)] = std::min(at + (target - before) / density[j], rows);
    }
    for (int32_t k = 0; k < ACount; ++k)
        shares[size_t(k)] = (edges[size_t(k) + 1] - edges[size_t(k)]) / rows;
    // Bands under the least share are raised to it, the others shrunk alike to make room.
    const double least = 0.25 / ACount;
    std::vector<bool> raised(size_t(ACount), false);
    for (bool more = true; more;) {
        double room = 1, rest = 0;
        for (size_t k = 0; k < shares.size(); ++k) {
            if (raised[k])
                room -= least;
            else
                rest += shares[k];
        }
        more = false;
        for (size_t k = 0; k < shares.size(); ++k)
            if (!raised[k] && shares[k] * room / rest < least) raised[k] = more = true;
        if (!more)
            for (size_t k = 0; k < shares.size(); ++k)
                shares[k] = raised[k] ? least : shares[k] * room / rest;
    }
    return shares;
}

void TBandLoad::Start(int32_t ATop, int32_t ABottom) {
    FTop = ATop;
    FAdded = 0;
    FBegin.assign(size_t(std::max(int64_t(ABottom) - ATop, int64_t(0))), 0);
    FEnd.assign(FBegin.size(), 0);
}

void TBandLoad::Add(double ATop, double ABottom, double ACost) {
    const double last = double(FBegin.size()) - 1;
    if (last < 0) return;
    double first = 0, end = last;
    // A span that is not a number meets every row.
    if (!std::isnan(ATop) && !std::isnan(ABottom)) {
        first = std::floor(ATop) - FTop;
        end = std::floor(ABottom) - FTop;
        if (end < 0 || first > last) return;
    }
    FBegin[size_t(std::clamp(first, 0.0, last))] += ACost;
    FEnd[size_t(std::clamp(end, 0.0, last))] += ACost;
    FAdded += ACost;
}

void TBandLoad::Merge(const TBandLoad& AOther) {
    if (AOther.FTop != FTop || AOther.FBegin.size() != FBegin.size()) return;
    for (size_t r = 0; r < FBegin.size(); ++r) {
        FBegin[r] += AOther.FBegin[r];
        FEnd[r] += AOther.FEnd[r];
    }
    FAdded += AOther.FAdded;
}

std::vector<double> TBandLoad::Shares(int32_t ACount, int32_t AWidth) const {
    const size_t rows = FBegin.size();
    if (ACount < 1 || !(FAdded > 0 && FAdded < INFINITY) || rows == 0) return {};
    const size_t count = std::min(size_t(ACount), rows);
    // What begins before each row, and what ends before it.
    std::vector<double> begun(rows + 1, 0), ended(rows + 1, 0);
    for (size_t r = 0; r < rows; ++r) {
        begun[r + 1] = begun[r] + FBegin[r];
        ended[r + 1] = ended[r] + FEnd[r];
    }
    const double pixels = kPixelCost * std::max(AWidth, 0);
    // A band of rows [a, b) judges what begins before b and does not end before a.
    const auto cost = [&](size_t a, size_t b) {
        return begun[b] - ended[a] + pixels * double(b - a);
    };
    // Each band as many rows as keep it within ALimit, the last the rest: its band edges, or
    // none when the last costs more.
    const auto edges = [&](double ALimit) {
        std::vector<size_t> at{0};
        for (size_t k = 0; k + 1 < count; ++k) {
            const size_t a = at.back();
            size_t lo = a + 1, hi = rows - (count - 1 - k);
            if (cost(a, lo) > ALimit) return std::vector<size_t>{};
            while (lo < hi) {
                const size_t mid = (lo + hi + 1) / 2;
                if (cost(a, mid) <= ALimit)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            at.push_back(lo);
        }
        if (cost(at.back(), rows) > ALimit) return std::vector<size_t>{};
        at.push_back(rows);
        return at;
    };
    double least = 0, most = cost(0, rows);
    for (int32_t i = 0; i < 64 && most - least > 1e-9 * most; ++i) {
        const double mid = (least + most) / 2;
        if (edges(mid).empty())
            least = mid;
        else
            most = mid;
    }
    const std::vector<size_t> at = edges(most);
    if (at.size() != count + 1) return {};
    std::vector<double> shares;
    for (size_t k = 0; k < count; ++k) shares.push_back(double(at[k + 1] - at[k]));
    return shares;
}

std::vector<double> TBandCosts::Shares(const platform::TRect& ARows,
                                       const platform::TRect& ADrawing, int32_t ACount) const {
    if (ARows == FRows && ADrawing == FDrawing) return BalancedBandShares(FShares, FCosts, ACount);
    std::vector<double> shares, costs;
    if (!FHeight.empty() && ADrawing.Height() > 0) {
        double known = 0;
        int32_t count = 0;
        for (double cost : FHeight)
            if (cost >= 0) known += cost, ++count;
        const double mean = count ? known / count : 0;
        const double step = double(ADrawing.Height()) / kParts;
        const auto add = [&](double AFrom, double ATo, double ACost) {
            if (ATo <= AFrom) return;
            shares.push_back(ATo - AFrom);
            costs.push_back(ACost);
        };
        const double top = ARows.Top, bottom = ARows.Bottom, first = ADrawing.Top;
        add(top, std::min(bottom, first), 0);
        const auto part = [&](double AY) {
            return int32_t(std::clamp(std::floor((AY - first) / step), 0.0, kParts - 1.0));
        };
        for (int32_t p = part(top), last = part(bottom); p <= last; ++p) {
            const double from = std::max(top, first + p * step);
            const double to = std::min(bottom, first + (p + 1) * step);
            add(from, to,
                (FHeight[size_t(p)] >= 0 ? FHeight[size_t(p)] : mean) * (to - from) / step);
        }
        add(std::max(top, double(ADrawing.Bottom)), bottom, 0);
    }
    return BalancedBandShares(shares, costs, ACount);
}

void TBandCosts::Record(const platform::TRect& ARows, const platform::TRect& ADrawing,
                        std::span<const double> AShares, std::span<const double> ACosts) {
    FRows = ARows;
    FDrawing = ADrawing;
    FShares.assign(AShares.begin(), AShares.end());
    FCosts.assign(ACosts.begin(), ACosts.end());
    double rows = 0;
    for (size_t k = 0; k < AShares.size(); ++k) {
        if (!(AShares[k] >= 0 && ACosts.size() == AShares.size() && ACosts[k] >= 0 &&
              ACosts[k] < INFINITY))
            return;
        rows += AShares[k];
    }
    if (!(rows > 0 && rows < INFINITY) || ARows.Height() <= 0 || ADrawing.Height() <= 0) return;
    // Each part's cost as this frame measured it, a band's cost spread evenly over its rows.
    const double step = double(ADrawing.Height()) / kParts, first = ADrawing.Top;
    std::vector<double> measured(kParts, 0), covered(kParts, 0);
    double y = ARows.Top;
    for (size_t k = 0; k < AShares.size(); ++k) {
        const double from = y, to = y + AShares[k] / rows * ARows.Height();
        y = to;
        if (to <= from) continue;
        const auto part = [&](double AY, double ALeast, double AMost) {
            return int32_t(std::clamp(std::floor((AY - first) / step), ALeast, AMost));
        };
        const int32_t p0 = part(from, 0, kParts), p1 = part(to, -1, kParts - 1);
        for (int32_t p = p0; p <= p1; ++p) {
            const double overlap =
                std::min(to, first + (p + 1) * step) - std::max(from, first + p * step);
            if (overlap <= 0) continue;
            measured[size_t(p)] += ACosts[k] * overlap / (to - from);
            covered[size_t(p)] += overlap;
        }
    }
    // Only parts the frame showed whole are kept, at the level of what was kept where they meet.
    if (FHeight.empty()) FHeight.assign(kParts, -1);
    double before = 0, now = 0;
    for (size_t p = 0; p < size_t(kParts); ++p)
        if (covered[p] >= step * 0.999 && FHeight[p] >= 0) before += FHeight[p], now += measured[p];
    const double level = before > 0 && now > 0 ? before / now : 1;
    for (size_t p = 0; p < size_t(kParts); ++p) {
        if (covered[p] < step * 0.999) continue;
        // Half the last known: a thread's time varies from frame to frame with what else runs.
        const double cost = measured[p] * level;
        FHeight[p] = FHeight[p] >= 0 ? (FHeight[p] + cost) / 2 : cost;
    }
}

bool TkwCADImage::BandsMayDraw(const platform::Canvas& ACanvas) const {
    const TkwDrawingPass& pass = *FPass;
    const bool hooked = pass.Exp.ExpPixel || pass.Exp.ExpPolyline || pass.Exp.ExpPolygon ||
                        pass.Exp.ExpPolyPolyline || pass.Exp.ExpPolyPolygon || pass.Exp.ExpArc;
    return MayDrawInBands() && FCurrentLayout && Converter() && !FIsIterator && !FUsePrecision &&
           !pass.FrameRect && !pass.DrawsPanStrip && !pass.FIsIterator && !hooked &&
           SnapDisabled() && !ACanvas.IsMetafile() && !ACanvas.InPath();
}

int32_t TkwCADImage::BandPenReach(double AMaxLineWeight, double AMmPerPixel) {
    // A colour map gives pens widths of its own.
    if (!FColorToLineWeight.empty()) return -1;
    double width = std::max(NullWidth, 0.0);
    if (IsShowLineWeight()) {
        const double mm = std::max(AMaxLineWeight, ScaleLineWeight(AMaxLineWeight));
        width =
            std::max(width, FLineWeightScale *
                                std::max(LineWeightPixels(mm, AMmPerPixel, NullWidth), NullWidth));
    }
    if (!(width >= 0 && width < 1e6)) return -1;
    return int32_t(std::ceil(width)) + 4;
}

bool TkwCADImage::DrawInBands(platform::Canvas& ACanvas, const platform::TRect& ARect) {
    if (!BandsMayDraw(ACanvas)) return false;
    const int32_t count = BandCount(ACanvas.ClipBox().Height(), FrameBands > 1 ? FrameBands : 0);
    if (count < 2) return false;
    const TkwDXFEntity* block = LayoutBlock(FCurrentLayout);
    if (!block) return false;
    platform::TRect frame;
    if (!FPass->FitFrame(ACanvas, ARect, frame)) return false;
    const platform::TRect rows = ACanvas.ClipBox();
    // The layout's entities are looked at once, a part on each band's thread: their kinds and
    // weights, and where each lies, which decides both how the rows are shared and which bands
    // walk it.
    TkwBandSort& sort = FPass->FrameSort;
    FPass->StartBandSort(frame, sort);
    std::vector<TBandLoad> loads(static_cast<size_t>(count));
    std::vector<double> weights(static_cast<size_t>(count));
    const int32_t entities = std::max(block->Count(), 0);
    RunParts(size_t(count), [&](size_t i) {
        const int32_t first = int32_t(entities * int64_t(i) / count);
        const int32_t last = int32_t(entities * int64_t(i + 1) / count);
        weights[i] = PlainLineWeight(*block, first, last);
        loads[i].Start(rows.Top, rows.Bottom);
        sort.Measure(first, last, loads[i]);
    });
    const auto [least, most] = std::minmax_element(weights.begin(), weights.end());
    const double plain = *least < 0 ? -1 : *most;
    const double weight = BandWalkLineWeight(FCurrentLayout, *Converter(), plain);
    if (weight < 0) return false;
    const int32_t reach = BandPenReach(weight, ACanvas.MillimetresPerPixelX());
    // Each band fills its rows of the pick bitmap and a list of its own, joined afterwards.
    TkwSelectionMatrix* pick = FSelectionMode != smDisabled ? FSelectionMatrix.get() : nullptr;
    if (pick) FPass->ClearPickForFrame(ACanvas, frame);
    // Rows shared by where the entities lie; where they cannot tell, by what the parts of the
    // drawing the rows show cost the last frames.
    for (size_t i = 1; i < loads.size(); ++i) loads[0].Merge(loads[i]);
    std::vector<double> shares;
    if (sort.Block && reach >= 0) shares = loads[0].Shares(count, rows.Width());
    if (shares.empty()) shares = FBandCosts.Shares(rows, ARect, count);
    std::vector<std::unique_ptr<platform::Canvas>> canvases = ACanvas.SplitIntoBands(shares);
    if (canvases.size() < 2) return false;
    std::vector<std::unique_ptr<TkwSelectionMatrix>> picks;
    if (pick) {
        picks = PickBands(*pick, canvases, TopLevelEntities(FCurrentLayout));
        if (picks.empty()) return false;
    }
    std::vector<platform::TRect> bandRects(canvases.size());
    for (size_t i = 0; i < canvases.size(); ++i)
        if (!FPass->FitFrame(*canvases[i], ARect, bandRects[i])) return false;
    sort.SetBands(bandRects, reach);
    std::vector<std::unique_ptr<TkwCADImage>> images;
    for (size_t i = 0; i < canvases.size(); ++i) {
        images.push_back(std::unique_ptr<TkwCADImage>(new TkwCADImage(*this, TBandCopy{})));
        TkwCADImage& band = *images.back();
        TkwDrawingPass& pass = *band.FPass;
        pass.FrameRect = frame;
        pass.BandPenReach = reach;
        pass.AddOnePixel = FPass->AddOnePixel;
        pass.BandSort = &sort;
        pass.BandIndex = i;
        if (pick) {
            band.FSelectionMatrix = std::move(picks[i]);
            band.FSelectionMode = FSelectionMode;
        }
    }
    FPass->ForgetStripRecord();
    std::vector<std::exception_ptr> errors(canvases.size());
    std::vector<double> costs(canvases.size());
    const auto drawBand = [&](size_t i) {
        const double start = ThreadSeconds();
        try {
            images[i]->FPass->Draw(*canvases[i], ARect);
        } catch (...) {
            errors[i] = std::current_exception();
        }
        // Its texts hold font engines of this thread; its held-back lines are written now.
        canvases[i].reset();
        if (images[i]->FSelectionMatrix) images[i]->FSelectionMatrix->EndBand();
        costs[i] = ThreadSeconds() - start;
    };
    RunParts(canvases.size(), drawBand);
    if (canvases.size() == shares.size())
        FBandCosts.Record(rows, ARect, shares, costs);
    else
        FBandCosts.Forget();
    // What the frame's own pass leaves in the image.
    FSnapLastPoint = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 0};
    FSnapIterationReady = true;
    if (pick) {
        for (size_t i = 0; i < images.size(); ++i)
            picks[i] = std::move(images[i]->FSelectionMatrix);
        pick->JoinBands(picks);
    }
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    return true;
}

}  // namespace ravlin
