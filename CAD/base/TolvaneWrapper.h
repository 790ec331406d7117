#pragma once
// The binding of the outside mesher that turns B-rep faces into triangles and wires. The library
// is loaded once, by name, on first use; every entry goes through a wrapper that answers -1 when
// the entry is missing or fails, so a solid without a mesher is drawn as a wire frame. A thread
// (or the whole process) can switch the mesher off.
//
// Records are passed by address; the pointer-free ones keep the library's byte offsets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

inline constexpr const char* kTolvaneLibraryName = "Tolvane.dll";

// A name short enough to recur (the CGM reader's attribute context had it): a namespace of its
// own keeps the class apart at link time, where unoptimised code would build one as the other.
inline namespace mesher {
// The mesher's handle of one face being meshed; owned by the face that made it.
struct TkwContext {
    int32_t MagicBegin = 0;
    void* Context = nullptr;
    int32_t MagicEnd = 0;
};
}  // namespace mesher
using PkwContext = TkwContext*;

// Callbacks through which the mesher reports its results.
using TkwBeginSegmentFunc = int32_t (*)(void* meshParam, int32_t indexFaceMap, const void* info);
using TkwEndSegmentFunc = int32_t (*)(void* meshParam);
using TkwSegmentFunc = int32_t (*)(const void* segment);
using TkwTriangleFunc = int32_t (*)(const void* triangles, void* meshParam);
using TkwTestFunc = int32_t (*)(void* meshParam);

// What one meshing run reports to; fields not set are zero.
struct TkwInitTolvaneData {
    int32_t File3DType = 0;
    const char* File3DName = nullptr;
    int32_t IndexFaceMap = 0;
    TkwSegmentFunc DrawWireFunc = nullptr;
    TkwSegmentFunc DrawISOFunc = nullptr;
    TkwTestFunc DrawTestFunc = nullptr;
    TkwTriangleFunc TriangleFunc = nullptr;
    void* Self = nullptr;
    void* Creator = nullptr;
    void* MeshParam = nullptr;
    TkwTestFunc NewFaceGroupFunc = nullptr;
    TkwTestFunc StopFunc = nullptr;
    TkwBeginSegmentFunc BeginSegment = nullptr;
    TkwEndSegmentFunc EndSegment = nullptr;
};

#pragma pack(push, 4)
struct TkwTolvanePlane {
    TFPoint RootPoint, Normal, UDeriv;
    int32_t ReverseV;
    int32_t FaceOrientation;
};
struct TkwTolvaneCone {
    TFPoint Center, Normal, MajorAxis;
    double RadiusRatio;
    uint8_t Unfilled1[76];
    double SineAngle, CosineAngle;
    int32_t ReverseU;
    uint8_t Unfilled2[8];
    int32_t FaceOrientation;
};
struct TkwTolvaneSphere {
    TFPoint Center;
    uint8_t Unfilled[24];
    double Radius;
    TFPoint UVOridir, PoleDir;
    int32_t ReverseV;
    int32_t FaceOrientation;
};
struct TkwTolvaneTorus {
    TFPoint Center, Normal;
    double MajorRadius, MinorRadius;
    TFPoint UVOridir;
    int32_t ReverseV;
    int32_t FaceOrientation;
};
// The part of a curve record an edge fills.
struct TkwTolvaneEdgePart {
    double StartParam, EndParam;
    TFPoint StartPoint, EndPoint;
    int32_t EdgeOrientation;
    int32_t CoedgeOrientation;
};
struct TkwTolvaneStraight {
    TFPoint Direction;
    uint8_t Unfilled[8];
    TFPoint Root;
    int32_t Unbounded;
    TkwTolvaneEdgePart Edge;
};
struct TkwTolvaneEllipse {
    TFPoint Center, Normal, MajorAxis;
    double RadiusRatio;
    int32_t Unbounded;
    TkwTolvaneEdgePart Edge;
};
#pragma pack(pop)
static_assert(offsetof(TkwTolvaneCone, SineAngle) == 156 &&
              offsetof(TkwTolvaneCone, FaceOrientation) == 184);
static_assert(offsetof(TkwTolvaneSphere, UVOridir) == 56 &&
              offsetof(TkwTolvaneSphere, FaceOrientation) == 108);
static_assert(offsetof(TkwTolvaneTorus, FaceOrientation) == 92);
static_assert(offsetof(TkwTolvaneStraight, Edge) == 60 && offsetof(TkwTolvaneEllipse, Edge) == 84);

// Count, item size in bytes and the first item.
struct TkwTolvaneArray {
    int32_t Count = 0;
    int32_t ItemSize = 0;
    const void* Items = nullptr;
};
struct TkwTolvaneBSplineDesc {
    int32_t Degree = 0;
    int32_t Periodic = 0;
    int32_t Zero = 0;
    TkwTolvaneArray ControlPoints, Weights, Knots, Multiplicities;
};
struct TkwTolvaneBSpline {
    TkwTolvaneBSplineDesc Spline;
    int32_t Unbounded = 0;
    TkwTolvaneEdgePart Edge{};
};
// Only degree, periodic flag, knots and multiplicities of the two directions are filled.
struct TkwTolvaneSplineSurface {
    TkwTolvaneBSplineDesc U, V;
    TkwTolvaneArray ControlPoints, Weights;
    int32_t FaceOrientation = 0;
};
// How a face is begun: the body's transformation and flags.
struct TkwTolvaneShapeBegin {
    TFPoint Matrix[4];
    int32_t BodyFlags[2];
    int32_t ManyLoops;
};
// The first accepted edge's orientations close a wire.
struct TkwTolvaneWireEnd {
    int32_t EdgeOrientation;
    int32_t CoedgeOrientation;
};

// What the callbacks receive.
struct TkwTolvaneSegment {
    TFPoint First, Second;
    // 0 when the segment starts a new run.
    int32_t Continuation = 0;
    void* Creator = nullptr;
};
struct TkwTolvaneTriangles {
    int32_t Count = 0;
    // Three corners a triangle.
    const TFPoint* Corners = nullptr;
};
struct TkwTolvaneSegmentInfo {
    int32_t HasColor = 0;
    double Red = 0, Green = 0, Blue = 0;  // 0..1
    const char* Name = nullptr;
    int32_t HasFigures = 0;
    double Volume = 0, Area = 0;
    TFPoint CenterMass{};
};

// Loads the library from a folder (ending in a path delimiter), or by the system's search when
// the folder is empty; tried once per process and not while the process switch is on.
void LoadTolvaneLibrary(const std::string& folder);
// Forgets the library so the next use loads it again.
void UnloadTolvaneLibrary();
// The folder the first use loads from; empty by default.
void SetTolvaneFolder(const std::string& folder);
bool IsTolvaneAvailable();
bool IsTolvaneDisabled();
void DisableTolvaneInThread();
void EnableTolvaneInThread();
void SetTolvaneDisabledInProcess(bool value);

int32_t SafeInitContext(PkwContext context);
int32_t SafeFreeContext(PkwContext context);
int32_t SafeEndMakeShape(PkwContext context, TkwInitTolvaneData* record);
int32_t SafeFile3DVectFile(PkwContext context, void* data, void* param);
int32_t SafeBeginMakeShape(PkwContext context, TkwTolvaneShapeBegin* record);
int32_t SafeEndWire(PkwContext context, TkwTolvaneWireEnd* record);
int32_t SafeBeginWire(PkwContext context);
int32_t SafeAddConeSurface(PkwContext context, TkwTolvaneCone* record);
int32_t SafeAddPlaneSurface(PkwContext context, TkwTolvanePlane* record);
int32_t SafeAddTorusSurface(PkwContext context, TkwTolvaneTorus* record);
int32_t SafeAddSphereSurface(PkwContext context, TkwTolvaneSphere* record);
int32_t SafeAddSplineSurface(PkwContext context, TkwTolvaneSplineSurface* record);
int32_t SafeAddEllipse(PkwContext context, TkwTolvaneEllipse* record);
int32_t SafeAddStraight(PkwContext context, TkwTolvaneStraight* record);
int32_t SafeAddBSpline(PkwContext context, TkwTolvaneBSpline* record);
int32_t SafeInitParser(PkwContext context, int32_t param);

}  // namespace ravlin
