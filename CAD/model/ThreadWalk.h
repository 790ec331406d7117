#pragma once
// A walk of a drawing on a thread of its own, beside other walks of the same drawing: what the
// walk changes as it goes (the pass's record, the transform of the inserts it stands in, the
// insert around each insert) is kept here instead of in the drawing, which the other walks read.
#include <utility>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Matrices.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFInsert;
struct TkwCADIterate;

struct TkwThreadWalk {
    const TkwDXFConverter* Converter = nullptr;
    TkwCADIterate* Params = nullptr;
    TFMatrix Transform3D = IdentityMatrix();
    // Each insert being expanded, innermost last, with the insert around it.
    std::vector<std::pair<const TkwDXFInsert*, TkwDXFInsert*>> OwnerInserts;
};

// The walk of the calling thread; null when the thread walks the drawing's own state.
inline TkwThreadWalk*& ThreadWalkSlot() {
    static thread_local TkwThreadWalk* walk = nullptr;
    return walk;
}

// Makes a walk the calling thread's for its span.
class TkwThreadWalkScope {
public:
    explicit TkwThreadWalkScope(TkwThreadWalk& AWalk)
        : FPrevious(std::exchange(ThreadWalkSlot(), &AWalk)) {}
    ~TkwThreadWalkScope() { ThreadWalkSlot() = FPrevious; }
    TkwThreadWalkScope(const TkwThreadWalkScope&) = delete;
    TkwThreadWalkScope& operator=(const TkwThreadWalkScope&) = delete;

private:
    TkwThreadWalk* FPrevious;
};

}  // namespace ravlin
