#pragma once
// Everything a database names, for the tests that check that a dropped object is named by none.
#include <functional>
#include <unordered_set>

#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Polylines.h"

namespace ravlin::testing {

// Every object the database names: the tree, the well-known slots, the layouts and their
// blocks, the references of each object and the per-handle records. A polyline's vertices and
// the lines and arcs it made are both walked, whichever of them it lists as its children.
inline std::unordered_set<const void*> Reachable(TkwDXFConverter& conv) {
    std::unordered_set<const void*> seen;
    std::function<void(const TkwDXFEntity*)> visit = [&](const TkwDXFEntity* e) {
        if (!e || !seen.insert(e).second) return;
        for (int32_t i = 0, n = e->Count(); i < n; ++i) visit(e->GetEntity(i));
        if (auto* polyline = dynamic_cast<const TkwDXFPolyline*>(e)) {
            for (int32_t i = 0; i < polyline->VertexCount(); ++i) visit(polyline->GetVertex(i));
            for (const TkwDXFEntity* made : polyline->PolyLineEntities()) visit(made);
        }
        visit(e->Layer());
        visit(e->LineType());
        visit(e->InsertBlock());
        visit(e->GeneratedGroup());
        if (e->Handle() != 0) visit(conv.GetDictionary(e->Handle()));
        if (auto* layout = dynamic_cast<const IkwLayoutLink*>(e))
            visit(layout->AssignedPaperSpaceBlock());
    };
    visit(conv.Main());
    for (int32_t i = 0; i < kConvSectionCount; ++i)
        visit(conv.GetSection(static_cast<TConvSection>(i)));
    for (TkwDXFEntity* xref : conv.XRefs()) visit(xref);
    visit(conv.ActiveVPort);
    visit(conv.ContainerXref);
    return seen;
}

}  // namespace ravlin::testing
