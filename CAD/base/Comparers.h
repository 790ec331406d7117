#pragma once
// Compare functions of the typed lists: on values (TkwTypeComparer) and on pointers to values
// (TkwPointerTypeComparer). All answer -1, 0 or 1.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

// Takes the addresses of two items; negative, zero or positive as A is before, equal to or after B.
using TkwObjProcCompare = std::function<int32_t(const void* A, const void* B)>;

struct TkwTypeComparer {
    static constexpr double kEps = 1e-9;

    // A difference within 1e-9 is equal; a difference that is no number sorts A after B.
    static int32_t CmpDouble(double A, double B) {
        const double d = A - B;
        if (d > kEps) return 1;
        if (d < -kEps) return -1;
        return std::isnan(d) ? 1 : 0;
    }
    static int32_t CmpSingle(float A, float B) { return CmpDouble(double(A), double(B)); }
    static int32_t CmpInteger(int32_t A, int32_t B) { return (A > B) - (A < B); }
    static int32_t CmpInt64(int64_t A, int64_t B) { return (A > B) - (A < B); }
    static int32_t CmpUInt64(uint64_t A, uint64_t B) { return (A > B) - (A < B); }
    static int32_t CmpPointer(const void* A, const void* B) {
        return CmpUInt64(reinterpret_cast<uintptr_t>(A), reinterpret_cast<uintptr_t>(B));
    }
    static int32_t CmpHashItem(const TkwHashItem& A, const TkwHashItem& B) {
        return CmpUInt64(A.HashCode, B.HashCode);
    }
    static int32_t CmpF2DPoint(const TF2DPoint& A, const TF2DPoint& B) {
        const int32_t c = CmpDouble(A.X, B.X);
        return c != 0 ? c : CmpDouble(A.Y, B.Y);
    }
    static int32_t CmpFPoint2D(const TFPoint& A, const TFPoint& B) {
        const int32_t c = CmpDouble(A.X, B.X);
        return c != 0 ? c : CmpDouble(A.Y, B.Y);
    }
    static int32_t CmpFPoint(const TFPoint& A, const TFPoint& B) {
        const int32_t c = CmpFPoint2D(A, B);
        return c != 0 ? c : CmpDouble(A.Z, B.Z);
    }
    // Exact, without tolerance: for sweeps that need a strict order.
    static int32_t CmpF2DPointByX(const TF2DPoint& A, const TF2DPoint& B) {
        return (A.X > B.X) - (A.X < B.X);
    }
    static int32_t CmpF2DPointByYX(const TF2DPoint& A, const TF2DPoint& B) {
        const int32_t c = (A.Y > B.Y) - (A.Y < B.Y);
        return c != 0 ? c : (A.X > B.X) - (A.X < B.X);
    }
};

struct TkwPointerTypeComparer {
private:
    // Items may sit at any byte offset of a raw buffer, so they are read by copy.
    template <typename T>
    static T Load(const void* p) {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    }

public:
    static int32_t CmpDouble(const void* A, const void* B) {
        return TkwTypeComparer::CmpDouble(Load<double>(A), Load<double>(B));
    }
    static int32_t CmpSingle(const void* A, const void* B) {
        return TkwTypeComparer::CmpSingle(Load<float>(A), Load<float>(B));
    }
    static int32_t CmpInteger(const void* A, const void* B) {
        return TkwTypeComparer::CmpInteger(Load<int32_t>(A), Load<int32_t>(B));
    }
    static int32_t CmpInt64(const void* A, const void* B) {
        return TkwTypeComparer::CmpInt64(Load<int64_t>(A), Load<int64_t>(B));
    }
    static int32_t CmpUInt64(const void* A, const void* B) {
        return TkwTypeComparer::CmpUInt64(Load<uint64_t>(A), Load<uint64_t>(B));
    }
    static int32_t CmpPointer(const void* A, const void* B) {
        return TkwTypeComparer::CmpPointer(Load<const void*>(A), Load<const void*>(B));
    }
    static int32_t CmpHashItem(const void* A, const void* B) {
        return TkwTypeComparer::CmpUInt64(Load<uint64_t>(A), Load<uint64_t>(B));
    }
    static int32_t CmpF2DPoint(const void* A, const void* B) {
        return TkwTypeComparer::CmpF2DPoint(Load<TF2DPoint>(A), Load<TF2DPoint>(B));
    }
    static int32_t CmpF2DPointByX(const void* A, const void* B) {
        return TkwTypeComparer::CmpF2DPointByX(Load<TF2DPoint>(A), Load<TF2DPoint>(B));
    }
    static int32_t CmpF2DPointByYX(const void* A, const void* B) {
        return TkwTypeComparer::CmpF2DPointByYX(Load<TF2DPoint>(A), Load<TF2DPoint>(B));
    }
    static int32_t CmpFPoint(const void* A, const void* B) {
        return TkwTypeComparer::CmpFPoint(Load<TFPoint>(A), Load<TFPoint>(B));
    }
};

}  // namespace ravlin
