// A mesher for the tests: it logs every call and, when a face is finished, reports the polygon
// of its straight edges as a triangle fan and each edge as a wire segment. Built once complete
// and once without kwInitParser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CAD/base/TolvaneWrapper.h"

using namespace ravlin;

namespace {

// State shared by the exported calls: each logged call adds its name after one space, oldest
// first, until kwFakeTolvaneReset empties it. Nothing here locks, so calls must not overlap.
std::string gLog;
// Straight edges by context handle, in the order added. Wires are not kept apart: a second wire's
// edges join the same list.
std::map<void*, std::vector<TkwTolvaneStraight>> gEdges;
// Starts at 1 so that no handle is null. A reset does not rewind it, so later contexts still get
// new handles.
int gNextContext = 1;

// The points of the packed edge record, copied out byte by byte: they need not be aligned.
TFPoint EdgePoint(const TkwTolvaneEdgePart& edge, bool end) {
    TFPoint point;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&edge);
    std::memcpy(&point,
                bytes + (end ? offsetof(TkwTolvaneEdgePart, EndPoint)
                             : offsetof(TkwTolvaneEdgePart, StartPoint)),
                sizeof point);
    return point;
}

void Log(const std::string& call) {
    if (!gLog.empty()) gLog += ' ';
    gLog += call;
}

}  // namespace

#define KW_EXPORT extern "C" __attribute__((visibility("default")))

// The pointer holds only until the next logged call or reset, which may move or change the text.
KW_EXPORT const char* kwFakeTolvaneLog() {
    return gLog.c_str();
}
KW_EXPORT void kwFakeTolvaneReset() {
    gLog.clear();
    gEdges.clear();
}

KW_EXPORT int32_t kwInitContext(PkwContext context) {
    Log("InitContext");
    // The handle is a number in pointer form, used as a key and never dereferenced.
    context->Context = reinterpret_cast<void*>(static_cast<intptr_t>(gNextContext++));
    return 0;
}
KW_EXPORT int32_t kwFreeContext(PkwContext context) {
    Log("FreeContext");
    // Must come before the handle is nulled, since the handle is the key.
    gEdges.erase(context->Context);
    context->Context = nullptr;
    return 0;
}
#ifndef FAKE_TOLVANE_NO_PARSER
KW_EXPORT int32_t kwInitParser(PkwContext, int32_t) {
    Log("InitParser");
    return 0;
}
#endif
KW_EXPORT int32_t kwBeginMakeShape(PkwContext context, TkwTolvaneShapeBegin*) {
    Log("BeginMakeShape");
    // Lets one context mesh several faces without edges of the last one leaking in.
    gEdges[context->Context].clear();
    return 0;
}
KW_EXPORT int32_t kwAddPlaneSurface(PkwContext, TkwTolvanePlane* plane) {
    Log("Plane" + std::to_string(plane->FaceOrientation));
    return 0;
}
KW_EXPORT int32_t kwAddConeSurface(PkwContext, TkwTolvaneCone*) {
    Log("Cone");
    return 0;
}
KW_EXPORT int32_t kwAddSphereSurface(PkwContext, TkwTolvaneSphere*) {
    Log("Sphere");
    return 0;
}
KW_EXPORT int32_t kwAddTorusSurface(PkwContext, TkwTolvaneTorus*) {
    Log("Torus");
    return 0;
}
KW_EXPORT int32_t kwAddSplineSurface(PkwContext, TkwTolvaneSplineSurface*) {
    Log("SplineSurface");
    // Logged, yet refused, unlike the other surfaces.
    return -1;
}
KW_EXPORT int32_t kwBeginWire(PkwContext) {
    Log("BeginWire");
    return 0;
}
KW_EXPORT int32_t kwAddStraight(PkwContext context, TkwTolvaneStraight* straight) {
    Log("Straight");
    gEdges[context->Context].push_back(*straight);
    return 0;
}
KW_EXPORT int32_t kwAddEllipse(PkwContext, TkwTolvaneEllipse*) {
    Log("Ellipse");
    return 0;
}
KW_EXPORT int32_t kwAddBSpline(PkwContext, TkwTolvaneBSpline*) {
    Log("BSpline");
    return 0;
}
KW_EXPORT int32_t kwEndWire(PkwContext, TkwTolvaneWireEnd*) {
    Log("EndWire");
    return 0;
}
KW_EXPORT int32_t kwEndMakeShape(PkwContext context, TkwInitTolvaneData* data) {
    Log("EndMakeShape");
    const auto& edges = gEdges[context->Context];
    // Without straight edges the result is -1; with one or two, or without data, it is 0 and no
    // callback runs.
    if (!data || edges.size() < 3) return edges.empty() ? -1 : 0;
    std::vector<TFPoint> corners;
    // Four edges give triangles 0,1,2 and 0,2,3, so six corners. An edge's corner is its start
    // point, or its end point when CoedgeOrientation is nonzero.
    for (size_t i = 1; i + 1 < edges.size(); ++i)
        for (const auto* e : {&edges[0], &edges[i], &edges[i + 1]})
            corners.push_back(EdgePoint(e->Edge, e->Edge.CoedgeOrientation != 0));
    if (data->TriangleFunc) {
        // Points into a local vector, so the receiver must copy what it keeps.
        TkwTolvaneTriangles triangles{static_cast<int32_t>(corners.size() / 3), corners.data()};
        data->TriangleFunc(&triangles, data->MeshParam);
    }
    if (data->DrawWireFunc)
        for (size_t i = 0; i < edges.size(); ++i) {
            // Segments keep the stored direction whatever the orientation; the flag is false only
            // for the first edge.
            TkwTolvaneSegment segment{EdgePoint(edges[i].Edge, false),
                                      EdgePoint(edges[i].Edge, true), i > 0, data->Creator};
            data->DrawWireFunc(&segment);
        }
    return 0;
}
KW_EXPORT int32_t kwFile3DVectFile(PkwContext, void*, void*) {
    Log("File3DVectFile");
    return 0;
}
// This and the entries below leave no trace in the log.
KW_EXPORT int32_t kwOuterShape() {
    return 0;
}
KW_EXPORT int32_t kwFailureMakeShape() {
    return 0;
}
KW_EXPORT int32_t kwInvertMatrix() {
    return 0;
}
KW_EXPORT int32_t kwAddArc() {
    return 0;
}
KW_EXPORT int32_t kwAddLine() {
    return 0;
}
