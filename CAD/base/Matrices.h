#pragma once
// The 4x3 affine matrix: products, constructors, object coordinate systems and analysis.
// Points are row vectors: P' = X*EX + Y*EY + Z*EZ + E0, and FMatMul(A, B) applies A first.
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CAD/base/BaseTypes.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

inline TFPoint TransformFPoint(const TFPoint& p, const TFMatrix& m) {
    return {p.X * m.EX.X + p.Y * m.EY.X + p.Z * m.EZ.X + m.E0.X,
            p.X * m.EX.Y + p.Y * m.EY.Y + p.Z * m.EZ.Y + m.E0.Y,
            p.X * m.EX.Z + p.Y * m.EY.Z + p.Z * m.EZ.Z + m.E0.Z};
}
// A direction: no origin.
inline TFPoint TransformVector(const TFPoint& v, const TFMatrix& m) {
    return {v.X * m.EX.X + v.Y * m.EY.X + v.Z * m.EZ.X, v.X * m.EX.Y + v.Y * m.EY.Y + v.Z * m.EZ.Y,
            v.X * m.EX.Z + v.Y * m.EY.Z + v.Z * m.EZ.Z};
}
inline TF2DPoint TransformF2DPoint(const TF2DPoint& p, const TFMatrix& m) {
    return {p.X * m.EX.X + p.Y * m.EY.X + m.E0.X, p.X * m.EX.Y + p.Y * m.EY.Y + m.E0.Y};
}

// A then B.
TFMatrix FMatMul(const TFMatrix& a, const TFMatrix& b);
// X/Y only, column-vector order: B then A.
TFMatrix FMatMul2D(const TFMatrix& a, const TFMatrix& b);

// Axis 0, 1 or 2; whole quarter turns (within Eps) are exact.
TFMatrix MakeAxisRotationMatrix(int axis, double eps, double angle);
TFMatrix MatrixRotateZDeg(double angle);
TFMatrix ScaleMatrix(double sx, double sy, double sz);
TFMatrix UniformScaleMatrix(double f);
// A scaling followed by a move.
TFMatrix MakeScaleMatrix(const TFPoint& s, const TFPoint& origin);
TFMatrix MakeAffineMatrix2D(double a, double b, double c, double d, double e, double f);
// Angles in degrees.
TFMatrix MakeSkewMatrix2D(double angleX, double angleY);
TFMatrix MakeTranslationMatrix(const TFPoint& p);
TFMatrix MakeTranslationMatrixXYZ(double x, double y, double z);
TFMatrix SetMatrixOrigin(TFMatrix& m, const TFPoint& p);
TFMatrix TranslateMatrix(const TFMatrix& m, const TFPoint& p);
TFMatrix TranslateMatrixXYZ(const TFMatrix& m, double x, double y, double z);
TFMatrix ApplyScaleToMatrix(const TFMatrix& m, const TFPoint& s);
TFMatrix ApplyUniformScaleToMatrix(const TFMatrix& m, double f);
// Inverts only a rotation about the origin: E0 is negated, not transformed.
TFMatrix GetTransposedMatrix(const TFMatrix& m);
// Exact for a rotation times a uniform scale, and for diagonal matrices.
void InvertOrthoMatrix(TFMatrix& m);
TFMatrix GetInvertedMatrix(const TFMatrix& m);

// Rounded by the current mode, saturated with the sign so that far-off points stay on their
// side of the screen; NaN gives 0.
inline int32_t RoundSaturated(double v) {
    constexpr double kLimit = 2147483647.0;
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return 2147483647;
    if (v <= -kLimit) return -2147483647;
#if defined(__SSE2__)
    // As nearbyint rounds, without its call.
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int32_t>(std::nearbyint(v));
#endif
}
// Rounded X and Y of the transformed point, saturated at +-2147483647. Inline: every point
// drawn comes here.
inline TPoint FPointToPointClamped(const TFPoint& p, const TFMatrix& m) {
#if defined(__SSE2__)
    // X and Y side by side, each by the products and sums of TransformFPoint in its order, so
    // a point lands where RoundSaturated puts it: NaN at 0, the rest clamped, then rounded.
    const __m128d x = _mm_mul_pd(_mm_set1_pd(p.X), _mm_loadu_pd(&m.EX.X));
    const __m128d y = _mm_mul_pd(_mm_set1_pd(p.Y), _mm_loadu_pd(&m.EY.X));
    const __m128d z = _mm_mul_pd(_mm_set1_pd(p.Z), _mm_loadu_pd(&m.EZ.X));
    __m128d r = _mm_add_pd(_mm_add_pd(_mm_add_pd(x, y), z), _mm_loadu_pd(&m.E0.X));
    r = _mm_and_pd(r, _mm_cmpord_pd(r, r));
    const __m128d limit = _mm_set1_pd(2147483647.0);
    r = _mm_max_pd(_mm_min_pd(r, limit), _mm_sub_pd(_mm_setzero_pd(), limit));
    const __m128i d = _mm_cvtpd_epi32(r);
    return {_mm_cvtsi128_si32(d), _mm_cvtsi128_si32(_mm_srli_si128(d, 4))};
#else
    const TFPoint r = TransformFPoint(p, m);
    return {RoundSaturated(r.X), RoundSaturated(r.Y)};
#endif
}
// Right-hand rule, angle in radians; angles below 1e-6 do nothing.
TFPoint RotateAroundAxis(const TFPoint& p, const TFPoint& axis, double angle);
double GetMatrixRelativeSize(const TFMatrix& m, double l);

// The arbitrary-axis rule for an extrusion direction N.
void GetArbitraryAxes(const TFPoint& n, TFPoint& ax, TFPoint& ay, TFPoint& az);
void WorldToOCS(TFPoint& p, const TFPoint& n);
void OCSPointToWorld(TFPoint& p, const TFPoint& n);
inline bool IsNonDefaultExtrusion(const TFPoint& n) {
    return n.X != 0 || n.Y != 0 || n.Z != 1;
}
TFMatrix GetWorldToOCSMatrix(const TFPoint& n);
// OCS to world.
TFMatrix GetExtrusionMatrix(const TFPoint& n);
// Angle in degrees, measured in the OCS.
TFMatrix GetExtrusionRotationMatrix(const TFPoint& n, double angle);
TFMatrix GetOCSMatrixWithAngle(const TFPoint& n, double angle);
TFMatrix BuildInsertMatrix(const TFPoint& insertPoint, const TFPoint& scale,
                           const TFPoint& extrusion, const TFMatrix& start, double angle,
                           const TFPoint& offset);

// 0 none, 1 X, 2 Y, 3 Z, 4 XY, 5 XZ, 6 YZ, 7 all: which components are not zero.
int GetVectorAxesKind(const TFPoint& v, double eps);
int GetSegmentAxesKind(const TkwLine& line, double eps);
int ExtractMatrixScale(const TFMatrix& m, TFPoint& s, double threshold);
// Whether the mapped axes stay perpendicular; mirrors show as negative scales.
bool DecomposeMatrix2D(const TFMatrix& m, TFPoint& offset, TFPoint& scale, double& angle);
bool MatrixHasDistortion(const TFMatrix& m, bool checkMirroredY);

}  // namespace ravlin
