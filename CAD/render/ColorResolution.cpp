#include "CAD/render/ColorResolution.h"

#include "CAD/base/Colors.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Inserts.h"

namespace ravlin {

namespace {

// Inserts nest no deeper than this; a damaged owner chain cannot loop the walks.
constexpr int kMaxInsertDepth = 4096;

bool IsLayerZero(const TkwDXFEntity* layer) {
    return layer && layer->Name() == "0";
}

bool IsColorMarker(uint32_t c) {
    return c == ColorValueByLayer || c == ColorValueByBlock;
}

const TkwDXFEntity* OwnerInsertOf(const TkwDXFEntity* insert) {
    auto* i = dynamic_cast<const TkwDXFInsert*>(insert);
    return i ? i->OwnerInsert() : nullptr;
}

// The layer an insert really stands on: the first one outward that is not layer "0".
TkwDXFEntity* RealLayer(const TkwDXFEntity* insert) {
    TkwDXFEntity* first = insert->Layer();
    int depth = 0;
    for (const TkwDXFEntity* j = insert; j && depth < kMaxInsertDepth;
         j = OwnerInsertOf(j), ++depth) {
        TkwDXFEntity* layer = j->Layer();
        if (layer && !IsLayerZero(layer)) return layer;
    }
    return first;
}

bool CarriesLineWeight(const TkwDXFEntity* entity) {
    return dynamic_cast<const TkwDXFObjectEntityLineType*>(entity) != nullptr;
}

}  // namespace

TkwDXFEntity* ResolveEntityLayer(const TkwDXFEntity* entity, const TkwDXFEntity* insert) {
    TkwDXFEntity* layer = entity->Layer();
    if (insert && (!layer || IsLayerZero(layer))) return RealLayer(insert);
    return layer;
}

uint32_t ResolveEntityColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert) {
    uint32_t c = entity->Color();
    if (!insert || !IsColorMarker(c)) {
        if (c == ColorValueByLayer) {
            const TkwDXFEntity* own = entity->Layer();
            return own ? own->Color() : ColorValueForeground;
        }
        // A by-block colour outside any insert has no block to take it from.
        return c == ColorValueByBlock ? ColorValueForeground : c;
    }
    const TkwDXFEntity* layer = ResolveEntityLayer(entity, insert);
    if (!layer) return c;
    if (c == ColorValueByLayer && !IsLayerZero(layer)) c = layer->Color();
    if (IsColorMarker(c)) {
        const TkwDXFEntity* lastLayer = nullptr;
        int depth = 0;
        for (const TkwDXFEntity* j = insert; j && depth < kMaxInsertDepth;
             j = OwnerInsertOf(j), ++depth) {
            if (c == ColorValueByBlock) c = j->Color();
            lastLayer = ResolveEntityLayer(j, nullptr);
            if (c == ColorValueByLayer && lastLayer && !IsLayerZero(lastLayer))
                c = lastLayer->Color();
            if (!IsColorMarker(c)) break;
        }
        if (c == ColorValueByLayer && lastLayer) c = lastLayer->Color();
    }
    if (c == ColorValueByLayer) c = layer->Color();
    return IsColorMarker(c) ? ColorValueForeground : c;
}

double ContainerLineWeight(const TkwDXFEntity* entity, const TkwDXFEntity* insert) {
    if (!CarriesLineWeight(entity)) return 0;
    double w = entity->LineWeight();
    if (w >= 0) return w;
    if (w < -2) w = 0;
    const TkwDXFEntity* layer = entity->Layer();
    if (!layer) return w;
    if (w < 0 && w != -2) w = -1;
    if (w == -1 && !IsLayerZero(layer)) w = layer->LineWeight();
    int depth = 0;
    for (const TkwDXFEntity* j = insert; j && (w == -1 || w == -2) && depth < kMaxInsertDepth;
         j = OwnerInsertOf(j), ++depth) {
        if (w == -2) w = j->LineWeight();
        const TkwDXFEntity* jLayer = j->Layer();
        if (w == -1 && jLayer && !IsLayerZero(jLayer)) w = jLayer->LineWeight();
    }
    if (w == -1) w = layer->LineWeight();
    return w < 0 ? 0 : w;
}

TkwLines* ResolveEntityLines(const TkwDXFEntity* entity, const TkwCADIterate* params) {
    const TkwDXFEntity* lineType = entity->LineType();
    if (!lineType) return DefaultContinuousLines();
    const std::string name = lineType->Name();
    if (name == "BYLAYER") {
        const TkwDXFEntity* layer = entity->Layer();
        return layer ? layer->Lines() : DefaultContinuousLines();
    }
    if (name == "BYBLOCK")
        return params && params->LType ? params->LType : DefaultContinuousLines();
    TkwLines* lines = lineType->Lines();
    return lines ? lines : DefaultContinuousLines();
}

uint32_t EntityDrawColor(const TkwDXFEntity* entity, const TkwDXFEntity* insert,
                         const TkwColorSettings& settings) {
    const uint32_t c = settings.DrawMode == dmBlack ? settings.DefaultDrawColor
                                                    : ResolveEntityColor(entity, insert);
    if (settings.Printing != pntNone) return c;
    const TkwColorCAD own = entity->ColorCAD();
    const bool nearBackgroundIndex =
        own.Active == acIndexColor && own.Color >= 250 && own.Color <= 255;
    return nearBackgroundIndex && c == settings.BackgroundColor ? settings.ContrastColor : c;
}

}  // namespace ravlin
