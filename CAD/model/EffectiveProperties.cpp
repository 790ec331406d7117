/*
 * Works out the layer, colour, line weight and dash pattern an entity is drawn with, and lays a
 * pattern onto its points. Layer, colour and weight start from the entity's own value and, where
 * that defers, walk from the given insert out through its owners until one settles it. A by-block
 * pattern is not searched for that way but taken from the iteration parameters. The pattern found
 * by ResolveEntityLines is what ApplyLineTypeToEntity expects. That call may switch flags on the
 * pattern object while it works and puts them back before it returns.
 */
#include "CAD/model/EffectiveProperties.h"

#include <algorithm>
#include <string_view>
#include <typeinfo>

#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/WidePolylineOutline.h"

namespace ravlin {

namespace {

// Inserts nest no deeper than this; a damaged owner chain cannot loop the walks.
constexpr int kMaxInsertDepth = 4096;
// Below this an axis counts as collapsed when a matrix's scale is taken.
constexpr double kScaleThreshold = 1e-100;

// Null answers false, so code that treats a missing layer like layer "0" has to test for null
// itself.
bool IsLayerZero(const TkwDXFEntity* layer) {
    return layer && TableEntryHasName(layer, "0");
}

bool IsColorMarker(uint32_t c) {
    return c == ColorValueByLayer || c == ColorValueByBlock;
}

// Null for an outermost insert and for an entity that is no insert; either one ends the walks
// below.
const TkwDXFEntity* OwnerInsertOf(const TkwDXFEntity* insert) {
    auto* i = dynamic_cast<const TkwDXFInsert*>(insert);
    return i ? i->OwnerInsert() : nullptr;
}

// A layer of a drawing loaded as an external reference stands for the host drawing's layer.
TkwDXFEntity* HostLayer(TkwDXFEntity* layer) {
    if (TkwDXFLayer* own = AsLayer(layer))
        if (TkwDXFLayer* main = own->MainDrawingLayer()) return main;
    return layer;
}

// The layer an insert really stands on: the first one outward that is not layer "0".
TkwDXFEntity* RealLayer(const TkwDXFEntity* insert) {
    // Kept for the case where no insert outward stands on a layer other than "0"; the result may
    // then be layer "0" or null. For an insert on "0" placed inside one on "Walls", the loop
    // returns "Walls".
    TkwDXFEntity* first = HostLayer(insert->Layer());
    int depth = 0;
    for (const TkwDXFEntity* j = insert; j && depth < kMaxInsertDepth;
         j = OwnerInsertOf(j), ++depth) {
        TkwDXFEntity* layer = HostLayer(j->Layer());
        if (layer && !IsLayerZero(layer)) return layer;
    }
    return first;
}

void ScalePoints(TFPointList& points, const TFPoint& s) {
    for (int32_t i = 0, n = points.Count(); i < n; ++i) {
        const TFPoint p = points[i];
        points.SetItem(i, {p.X * s.X, p.Y * s.Y, p.Z * s.Z});
    }
}

TFPoint Reciprocal(const TFPoint& s) {
    return {1 / s.X, 1 / s.Y, 1 / s.Z};
}

// The per-vertex point counts a pattern laid vertex by vertex needs.
TkwIntegerList VertexCounts(const TkwCADBasePolyline& curve) {
    // The counts are copied because DashCurve changes the last one. A curve of another class
    // counts as a single run of all its points.
    if (auto* poly = dynamic_cast<const TkwDXFPolyline*>(&curve)) {
        TkwIntegerList counts;
        counts.Assign(poly->PointsCounts());
        return counts;
    }
    TkwIntegerList counts;
    counts.Add(curve.PointCount());
    return counts;
}

// Keeps a pattern's flags over a change and puts them back, prepared again, afterwards.
class PatternFlags {
public:
    PatternFlags(TkwLines& lines, TkwDXFConverter* converter)
        : FLines(lines),
          FConverter(converter),
          FUniform(lines.IsUniform()),
          FMethod(lines.IsAutocadMetod()) {}
    // Runs when ApplyLineTypeToEntity returns, so a width outline built there still sees the
    // changed flags. If nothing was changed, the pattern is not loaded again.
    ~PatternFlags() {
        if (!FChanged) return;
        FLines.SetIsUniform(FUniform);
        FLines.SetIsAutocadMetod(FMethod);
        FLines.Loaded(FConverter);
    }
    // Loaded has to follow the two setters, here and in the destructor, so that what it prepares
    // matches the flags.
    void AlongWholeLength() {
        FChanged = true;
        FLines.SetIsUniform(true);
        FLines.SetIsAutocadMetod(true);
        FLines.Loaded(FConverter);
    }

private:
    // The pattern belongs to someone else and must outlive this object.
    TkwLines& FLines;
    TkwDXFConverter* FConverter;
    bool FUniform, FMethod, FChanged = false;
};

void DashCurve(const TkwCADBasePolyline& curve, TkwLines& lines, bool linegen, TFPointList& points,
               TFPointList& output) {
    const TkwCADEntities kind = curve.EntType();
    const bool closed = curve.Closed();
    if (kind == cePolyline || kind == ceLWPolyline) {
        TkwIntegerList counts = VertexCounts(curve);
        // A closed chain dashed along its whole length starts at its closing segment's end.
        if (linegen && closed && counts.Count() > 0 && points.Count() > 0) {
            // The clamp keeps the rotation inside the list if the first count exceeds the number
            // of points.
            const int32_t shift = std::clamp(counts[0], 0, points.Count());
            std::vector<TFPoint> rotated(points.begin(), points.end());
            // Rotating through reverse iterators moves the last points to the front. With A B C D
            // and a first count of 1 this gives D A B C, and repeating the front point below
            // closes it as D A B C D.
            std::rotate(rotated.rbegin(), rotated.rbegin() + shift, rotated.rend());
            rotated.push_back(rotated.front());
            points.Clear();
            for (const TFPoint& p : rotated) points.Add(p);
            // The repeated point must be counted as well, so counts of 1, 1, 1, 1 become 1, 1, 1,
            // 2 and again add up to the five points.
            counts.SetItem(counts.Count() - 1, counts[counts.Count() - 1] + 1);
        }
        // A chain rotated above already ends on its first point, so it is passed as open; closing
        // it again would add a segment.
        lines.Vertexes(points, counts, output, closed && !linegen);
    } else if (kind == ceImageEnt || kind == ceWipeOut) {
        lines.Poly(points, output, closed);
    } else {
        lines.Curve(points, &output, kind == ceCircle);
    }
}

}  // namespace

// The entry must not be null, as typeid on a dereferenced null pointer throws. The exact type is
// compared, so a class derived from the layer or line type class is asked through Name() instead.
bool TableEntryHasName(const TkwDXFEntity* entry, std::string_view name) {
    // Types compared by address, which misses nothing here but a few names read by copy: an
    // equality test of unequal types compares their names.
    const std::type_info* type = &typeid(*entry);
    if (type == &typeid(TkwDXFLineType) || type == &typeid(TkwDXFLayer))
        return static_cast<const TkwDXFOwneredItem*>(entry)->NamedItem().Name() == name;
    return entry->Name() == name;
}

TkwDXFEntity* ResolveEntityLayer(const TkwDXFEntity* entity, const TkwDXFEntity* insert) {
    return ResolveLayerWithin(entity->Layer(), insert);
}

TkwDXFEntity* ResolveLayerWithin(TkwDXFEntity* own, const TkwDXFEntity* insert) {
    // The host drawing's layer is put in first, so the test for layer "0" is made on that one.
    // Without an insert, a missing layer or layer "0" is returned as it is.
    TkwDXFEntity* layer = HostLayer(own);
    if (insert && (!layer || IsLayerZero(layer))) return RealLayer(insert);
    return layer;
}

uint32_t ResolveEntityColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert) {
    return ResolveColorWithin(entity->Color(), entity->Layer(), insert);
}

uint32_t ResolveColorWithin(uint32_t c, TkwDXFEntity* own, const TkwDXFEntity* insert) {
    const TkwDXFEntity* layer = nullptr;
    if (insert && IsColorMarker(c)) {
        layer = ResolveLayerWithin(own, insert);
        if (!layer) return c;
        // Layer "0" is passed over here so that the inserts get their say first. A by-layer entity
        // on "0" in an insert on a red layer "Walls" has "Walls" as its layer by now and turns red
        // at once.
        if (c == ColorValueByLayer && !IsLayerZero(layer)) c = layer->Color();
        if (IsColorMarker(c)) {
            const TkwDXFEntity* lastLayer = nullptr;
            int depth = 0;
            for (const TkwDXFEntity* j = insert; j && depth < kMaxInsertDepth;
                 j = OwnerInsertOf(j), ++depth) {
                // The insert's colour is taken before its layer is looked at, so an insert that is
                // itself by layer is settled in the same step. A by-block entity in a by-layer
                // insert on a red layer becomes by layer here and red just below.
                if (c == ColorValueByBlock) c = j->Color();
                // No insert is passed, as the loop itself does the walking outward; this gives
                // just the insert's own layer, or its host's.
                lastLayer = ResolveEntityLayer(j, nullptr);
                if (c == ColorValueByLayer && lastLayer && !IsLayerZero(lastLayer))
                    c = lastLayer->Color();
                if (!IsColorMarker(c)) break;
            }
            // The walk ended still by layer, so the last insert's layer decides, even when it is
            // layer "0".
            if (c == ColorValueByLayer && lastLayer) c = lastLayer->Color();
        }
    } else {
        layer = own;
        if (!layer) return ColorValueForeground;
    }
    if (c == ColorValueByLayer) c = layer->Color();
    // A marker can be left over, as for a by-block entity outside any insert, and must not reach
    // the drawing code as a colour.
    return IsColorMarker(c) ? ColorValueForeground : c;
}

double ContainerLineWeight(const TkwDXFEntity* entity, const TkwDXFEntity* insert) {
    const double w = OwnLineWeight(entity);
    // The 0 that OwnLineWeight gives for a line drawn with width counts as a definite weight, so
    // the layer cannot replace it.
    return w >= 0 ? w : LineWeightWithin(w, entity->Layer(), insert);
}

double OwnLineWeight(const TkwDXFEntity* entity) {
    if (!entity->HasPenLineType() || !entity->IsThinLine()) return 0;
    return entity->LineWeight();
}

double LineWeightWithin(double w, const TkwDXFEntity* layer, const TkwDXFEntity* insert) {
    if (w >= 0) return w;
    // The comparisons below are exact, so the value is first brought to -1 for by layer or -2 for
    // by block. Anything under -2 becomes 0, and other negative values, such as -0.5, become -1.
    if (w < -2) w = 0;
    if (!layer) return w;
    if (w < 0 && w != -2) w = -1;
    // Without an insert the layer's weight is taken below all the same.
    if (w == -1 && insert && !IsLayerZero(layer)) w = layer->LineWeight();
    int depth = 0;
    for (const TkwDXFEntity* j = insert; j && (w == -1 || w == -2) && depth < kMaxInsertDepth;
         j = OwnerInsertOf(j), ++depth) {
        // As with colours, the insert's own weight comes before its layer's. A by-block entity in
        // a by-layer insert on a layer of 0.5 goes from -2 to -1 and then to 0.5, which ends the
        // loop.
        if (w == -2) w = j->LineWeight();
        const TkwDXFEntity* jLayer = j->Layer();
        if (w == -1 && jLayer && !IsLayerZero(jLayer)) w = jLayer->LineWeight();
    }
    // If no insert settled it, the entity's own layer decides, even layer "0"; colours use the
    // outermost insert's layer at this point.
    if (w == -1) w = layer->LineWeight();
    // By block with no insert to answer it is still -2 here and comes out as 0.
    return w < 0 ? 0 : w;
}

// The line type must not be null; ResolveEntityLines tests that before it asks.
TkwLineTypeRule LineTypeRule(const TkwDXFEntity* lineType) {
    if (TableEntryHasName(lineType, "BYBLOCK")) return TkwLineTypeRule::ByBlock;
    if (TableEntryHasName(lineType, "BYLAYER")) return TkwLineTypeRule::ByLayer;
    return TkwLineTypeRule::Own;
}

TkwLines* ResolveEntityLines(const TkwDXFEntity* entity, const TkwCADIterate* params,
                             TkwLines** layerLines) {
    if (layerLines) *layerLines = nullptr;
    // The entity's own answer counts only without a line type.
    const TkwDXFEntity* lineType = entity->LineType();
    TkwLines* lines = lineType ? nullptr : entity->Lines();
    if (lineType) {
        switch (LineTypeRule(lineType)) {
            case TkwLineTypeRule::ByBlock:
                // The enclosing insert's pattern travels in the parameters; without them the
                // fallback at the end gives continuous lines.
                lines = params ? params->LType : nullptr;
                break;
            case TkwLineTypeRule::ByLayer: {
                const TkwDXFEntity* layer =
                    ResolveEntityLayer(entity, params ? params->Insert : nullptr);
                lines = layer ? layer->Lines() : nullptr;
                // Stored before the fallback, so the caller may get null here, for a layer without
                // a pattern, while the function returns continuous lines.
                if (layerLines) *layerLines = lines;
                break;
            }
            case TkwLineTypeRule::Own:
                lines = lineType->Lines();
                break;
        }
    }
    return lines ? lines : DefaultContinuousLines();
}

void ApplyLineTypeToEntity(TkwDXFEntity* entity, TkwLines* lines, const TFMatrix& matrix,
                           bool scaled, bool plinegen, TFPointList& output) {
    // Cleared before any test, so an entity that is neither a line nor a curve leaves an empty
    // list and not the points of an earlier call.
    output.Clear();
    if (!entity || !lines) return;
    TFPoint s{1, 1, 1};
    if (scaled) ExtractMatrixScale(matrix, s, kScaleThreshold);
    const auto scaleBack = [&] {
        if (scaled) ScalePoints(output, Reciprocal(s));
    };
    if (auto* line = dynamic_cast<TkwDXFLine*>(entity)) {
        TFPoint a = line->Point(), b = line->Point1();
        if (scaled) {
            a = {a.X * s.X, a.Y * s.Y, a.Z * s.Z};
            b = {b.X * s.X, b.Y * s.Y, b.Z * s.Z};
        }
        lines->Line(a, b, output);
        scaleBack();
        return;
    }
    auto* curve = dynamic_cast<TkwCADBasePolyline*>(entity);
    if (!curve) return;
    PatternFlags flags(*lines, entity->Converter());
    const bool isPolyline = dynamic_cast<TkwDXFPolyline*>(entity) != nullptr;
    const bool linegen = isPolyline && curve->IsPLinegen() && plinegen;
    if (linegen) flags.AlongWholeLength();
    TFPointList points;
    // A copy, because scaling and the rotation in DashCurve change the points and the entity must
    // keep its own.
    points.Assign(curve->PolyPoints());
    if (scaled) ScalePoints(points, s);
    DashCurve(*curve, *lines, linegen, points, output);
    scaleBack();
    auto* poly = dynamic_cast<TkwDXFPolyline*>(entity);
    // This comes after the dashes are scaled back and does not touch output; the outline gets the
    // matrix itself, or null when nothing is scaled.
    if (poly && poly->HasWidth(true) && poly->ArrowsLines() != lines)
        ApplyPolylineWidth(poly, lines, scaled ? &matrix : nullptr);
}

void ApplyPolylineWidth(TkwDXFEntity* polyline, TkwLines* lines, const TFMatrix* matrix) {
    auto* poly = dynamic_cast<TkwDXFPolyline*>(polyline);
    // The conditions are tested again because this function can also be called directly, with any
    // entity; one that is not a polyline is ignored.
    if (!poly || !poly->HasWidth(true) || poly->ArrowsLines() == lines) return;
    TkwCreatorSegments creator(poly, lines, matrix);
    creator.LoadSegments(false);
}

}  // namespace ravlin
