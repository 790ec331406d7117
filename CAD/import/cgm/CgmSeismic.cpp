/*
 * Draws seismic traces from two kinds of primitive: a set-up that fixes geometry, scales, limits
 * and display mode, and traces that use them. ReadTrace loads one trace's samples into FSampleD,
 * turns them into X offsets from the baseline FX0, and calls Draw for each bit of the mode. The
 * drawing methods share those offsets and the clipping limits, and put their polylines and hatches
 * into the loader's active block. A set-up has to come first, since a trace without an interpreter
 * is ignored.
 */
#include "CAD/import/cgm/CgmSeismic.h"

#include <algorithm>
#include <cmath>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/FlatEntities.h"

namespace ravlin {

void TkwSism::Clear() {
    // The next trace is again placed at the start point. FFlatPoly is kept, so later wiggles go on
    // in the polyline already begun.
    FTrace = 0;
    FSampleD.clear();
    FCoind.clear();
}

// Each read moves the reader on, so these lines must keep the order of the fields in the element.
void TkwSism::ReadSetup() {
    TkwCGMReader& r = *FLoader.FReader;
    Clear();
    FTraceStartPoint = r.ReadP();
    FBaseDirection = r.ReadP();
    FAmpDirection = r.ReadP();
    FTraceDirection = r.ReadP();
    // Read only to move past it; the value is dropped.
    r.ReadByteCount(2);
    FBaseScaleFactor = r.ReadR();
    FAmplitudeScaleFactor = r.ReadR();
    FTraceStepFactor = r.ReadR();
    FVAOffset = r.ReadR();
    FPositiveClippingLimit = r.ReadR();
    FNegativeClippingLimit = r.ReadR();
    FTraceDisplayMode = static_cast<int32_t>(r.ReadI());
    FSampleType = static_cast<int32_t>(r.ReadI());
    // A negative count is taken as no samples.
    FNumberOfSamples = std::max<int64_t>(r.ReadI(), 0);
    FPositiveBackFillBoundary = r.ReadR();
    FNegativeBackFillBoundary = r.ReadR();
    FWiggleTraceModulus = static_cast<int32_t>(r.ReadI());
    FNullColorIndex = static_cast<int32_t>(r.ReadI());
    FNumberTracesPerLocation = static_cast<int32_t>(r.ReadI());
}

// The divisor that brings raw samples of the current type to a fraction of full scale; an unknown
// type divides by 1.
double TkwSism::FullScale() const {
    static constexpr double kFullScales[] = {32767, 2147483647, 1.7976931348623157e308,
                                             127,   32767,      127};
    return FSampleType >= 0 && FSampleType <= 5 ? kFullScales[FSampleType] : 1;
}

// With a start Y of 100 and a step of 2, sample 3 lies at 106. The index may be one past the last
// sample, which the density bars rely on.
double TkwSism::SampleY(int64_t AIndex) const {
    return double(AIndex) * (FBaseDirection.Y * FBaseScaleFactor) + FTraceStartPoint.Y;
}

void TkwSism::ReadTrace() {
    TkwCGMReader& r = *FLoader.FReader;
    FSampleD.clear();
    FCoind.clear();
    const bool coloured = FSampleType == 4 || FSampleType == 5;
    // The count is the set-up's; the samples are what the element holds. Other sample types
    // carry none.
    if (FSampleType >= 0 && FSampleType <= 5) {
        // The end of the element also stops the loop, so a count larger than the data does not
        // read on into the next element.
        for (int64_t k = 0; k < FNumberOfSamples && !r.IsTagEOF(); ++k) {
            double s = 0;
            switch (FSampleType) {
                case 0:
                    s = double(r.ReadInt(ipSmallInt));
                    break;
                case 1:
                    s = double(r.ReadInt(ipInteger));
                    break;
                case 2:
                    s = r.ReadR();
                    break;
                case 4:
                    s = double(r.ReadInt(ipWord));
                    break;
                default:
                    s = double(r.ReadByteCount(1));
                    break;
            }
            FSampleD.push_back(s);
            // The colour index directly follows its sample, which keeps FCoind and FSampleD in
            // step.
            if (coloured) FCoind.push_back(r.ColorToColorCAD(r.ReadCI()));
        }
    }
    // Counted even when no sample was read, so an empty trace still takes up its place along X.
    ++FTrace;
    const double ax = FAmpDirection.X;
    // A zero amplitude direction puts every sample on the baseline.
    const double sign = ax < 0 ? -1 : 1;
    // The sign cancels a negative direction, so positive samples go the same way for either sign
    // of ax. With ax = -2, type 0, a sample of 32767 and a factor of 10, the offset is -2 * -32767
    // / 32767 * 10 = 20.
    for (double& s : FSampleD) s = ax * (s * sign) / FullScale() * FAmplitudeScaleFactor;
    // The first trace lies on the start point: with start 10 and a step of 5, the third is at 10 +
    // 2 * 5 = 20.
    FX0 = double(FTrace - 1) * (FTraceDirection.X * FTraceStepFactor) + FTraceStartPoint.X;
    // Bits are taken from high to low, so the wiggle of bit 1 is added after the fills. Mode 5
    // draws group 4, then group 1; a mode outside the range draws nothing.
    if (FTraceDisplayMode >= 0 && FTraceDisplayMode <= 127)
        for (int32_t g = 64; g >= 1; g /= 2)
            if (FTraceDisplayMode & g) Draw(g);
    FCoind.clear();
}

void TkwSism::Draw(int32_t AGroup) {
    const double amp = FAmplitudeScaleFactor;
    // The positive fill starts at the baseline, or at the lower limit when that is above zero.
    const double vaLower = std::max(FNegativeClippingLimit, 0.0) * amp;
    switch (AGroup) {
        case 1:
            DrawWiggle(FNegativeClippingLimit * amp, FPositiveClippingLimit * amp);
            break;
        case 2:
        case 4:
            DrawVariableArea(vaLower, FPositiveClippingLimit * amp, false, false);
            break;
        case 8:
        case 16:
            DrawVariableDensity();
            break;
        case 32:
            DrawVariableArea(vaLower, FPositiveClippingLimit * amp, true, false);
            break;
        default:
            // The negative side is drawn mirrored, so the limits swap roles and change sign:
            // limits of 1 and -0.5 with a factor of 10 give a band from 0 to 5.
            DrawVariableArea(-std::min(FPositiveClippingLimit, 0.0) * amp,
                             -FNegativeClippingLimit * amp, true, true);
            break;
    }
}

// Builds the part of the trace line strictly between the limits and appends it to a polyline
// shared by successive traces.
void TkwSism::DrawWiggle(double ALower, double AUpper) {
    std::vector<TFPoint> points;
    const auto inside = [&](double s) { return s > ALower && s < AUpper; };
    for (size_t k = 0; k + 1 < FSampleD.size(); ++k) {
        const double a = FSampleD[k], b = FSampleD[k + 1];
        const double ya = SampleY(int64_t(k)), yb = SampleY(int64_t(k) + 1);
        if (inside(a)) points.push_back({FX0 + a, ya, 0});
        // The limits the line crosses, in its own direction.
        double limits[2] = {ALower, AUpper};
        // Crossings must be added in the order the line meets them: falling from 15 to -15 with
        // limits of -10 and 10, it meets 10 first. Equal samples cross no limit, so the division
        // by b - a is not reached for them.
        if (b < a) std::swap(limits[0], limits[1]);
        for (double limit : limits)
            if ((a - limit) * (b - limit) < 0)
                points.push_back({FX0 + limit, ya + (limit - a) / (b - a) * (yb - ya), 0});
    }
    if (points.empty()) return;
    // A trace is not split: if its points would bring the polyline to the maximum, it starts a new
    // one.
    const bool full =
        FFlatPoly && FFlatPoly->PCount() + int64_t(points.size()) >= TkwFlatPoly::kMaxPoints;
    if (!FFlatPoly || full) {
        TkwDXFEntity* block = FLoader.ActiveBlock();
        if (!block) return;
        FFlatPoly = FLoader.Make<TkwFlatPoly>();
        if (block->AddEntity(FFlatPoly) < 0) {
            FLoader.FConverter.DropObject(FFlatPoly);
            // Cleared so that the next trace does not use the dropped object and tries again with
            // a new one.
            FFlatPoly = nullptr;
            return;
        }
        FLoader.FConverter.DoCreate(FFlatPoly);
    }
    for (size_t i = 0; i < points.size(); ++i) FFlatPoly->AddSegmentPoint(points[i], i == 0);
    FLoader.FConverter.Loads(FFlatPoly);
}

void TkwSism::DrawVariableArea(double ALower, double AUpper, bool APerSampleColour,
                               bool ANegative) {
    const double m = ALower, u = AUpper;
    const double side = ANegative ? -1 : 1;
    std::vector<TFPoint> polygon;
    for (size_t k = 0; k + 1 < FSampleD.size(); ++k) {
        // Mirroring both samples lets the same cases serve either side; the lambda at() mirrors
        // the points back.
        const double l = side * FSampleD[k], n = side * FSampleD[k + 1];
        const double y0 = SampleY(int64_t(k)), y1 = SampleY(int64_t(k) + 1);
        // Y where the line between the two samples reaches v. It divides by n - l, so the samples
        // must differ; the cases calling it ensure that as long as ALower is not above AUpper.
        const auto yc = [&](double v) { return y0 + (v - l) / (n - l) * (y1 - y0); };
        const auto at = [&](double x, double y) { polygon.push_back({FX0 + side * x, y, 0}); };
        polygon.clear();
        // Each case is one way the pair can lie against the band. With a band of 0 to 10 and
        // samples -5 and 5 at Y 0 and 1, the line enters at Y 0.5, giving the triangle (0, 0.5),
        // (5, 1), (0, 1). A pair wholly below the band leaves the polygon empty.
        if (l < m && m < n && n < u) {
            at(m, yc(m)), at(n, y1), at(m, y1);
        } else if (l < m && n > u) {
            at(m, yc(m)), at(u, yc(u)), at(u, y1), at(m, y1);
        } else if (m < l && l < u && m < n && n < u) {
            at(m, y0), at(l, y0), at(n, y1), at(m, y1);
        } else if (m < l && l < u && n > u) {
            at(m, y0), at(l, y0), at(u, yc(u)), at(u, y1), at(m, y1);
        } else if (l > u && n > u) {
            at(m, y0), at(u, y0), at(u, y1), at(m, y1);
        } else if (l > u && m < n && n < u) {
            at(m, y0), at(u, y0), at(u, yc(u)), at(n, y1), at(m, y1);
        } else if (m < l && l < u && n < m) {
            at(m, y0), at(l, y0), at(m, yc(m));
        }
        // The fill between two samples takes the colour of the first.
        AddFill(polygon, APerSampleColour ? int64_t(k) : -1);
    }
}

// Draws one bar per sample between the two back fill boundaries. The sample's value does not
// affect the width, only its colour varies, and the last bar reaches one step beyond the last
// sample.
void TkwSism::DrawVariableDensity() {
    const double ax = FAmpDirection.X, amp = FAmplitudeScaleFactor;
    const double d = ax * amp * FPositiveBackFillBoundary;
    const double c = FNegativeBackFillBoundary * amp * ax;
    for (size_t k = 0; k < FSampleD.size(); ++k) {
        const double y0 = SampleY(int64_t(k)), y1 = SampleY(int64_t(k) + 1);
        const TFPoint bar[] = {
            {FX0 + d, y0, 0}, {FX0 + c, y0, 0}, {FX0 + c, y1, 0}, {FX0 + d, y1, 0}};
        AddFill(bar, int64_t(k));
    }
}

void TkwSism::AddFill(std::span<const TFPoint> APolygon, int64_t AColourOf) {
    if (APolygon.empty()) return;
    TkwDXFEntity* block = FLoader.ActiveBlock();
    if (!block) return;
    auto* hatch = FLoader.Make<TkwFlatHatch>();
    hatch->SetLayer(FLoader.FConverter.LayerByName("0"));
    // Sample types without colours draw in the default colour.
    if (AColourOf >= 0 && size_t(AColourOf) < FCoind.size())
        hatch->SetColorCAD(FCoind[size_t(AColourOf)]);
    hatch->AddPolygon(APolygon);
    FLoader.FConverter.Loads(hatch);
    // A refused hatch has no block to hold it, so it is dropped before DoCreate is reached.
    if (block->AddEntity(hatch) < 0) {
        FLoader.FConverter.DropObject(hatch);
        return;
    }
    FLoader.FConverter.DoCreate(hatch);
}

// ----- the element

void TkwCGMLoader::DoGeneralizedDrawingPrimitive() {
    const int64_t id = FReader->ReadI();
    if (id == -5) {
        if (FSism) FSism->ReadTrace();
    } else if (id == -4) {
        // A change of active block needs a new interpreter: the old one holds its block and a
        // polyline added there, and would go on adding wiggles to it. Within the same block, the
        // set-up is just read again.
        if (!FSism || FSism->ActiveSection() != ActiveBlock())
            FSism = std::make_unique<TkwSism>(*this, ActiveBlock());
        FSism->ReadSetup();
    }
}

}  // namespace ravlin
