#pragma once
// The record of one drawing pass: where the iteration stands (matrices, the innermost insert,
// the blocks being walked) and the colour and dash pattern inherited from the inserts around
// it. The renderer owns it; the drawing database points to the current one.
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

class TkwDXFEntity;
class TkwLines;

struct TkwCADIterate {
    TFMatrix Matrix;
    TFMatrix DrawMatrix;
    TkwDXFEntity* Insert = nullptr;
    // Which visit of Insert the walk is in, new at each: one insert is reached again through
    // other inserts around it, which give its entities other layers, colours and weights.
    uint64_t InsertVisit = 0;
    // The blocks entered, sorted without duplicates, so a block inserting itself is seen.
    TkwList* BlockStack = nullptr;
    TFMatrix ConvertMatrixCurrentInsertToWCS;
    uint32_t Color = 0;
    float XScale = 0, YScale = 0, Angle = 0;
    int32_t Additional = 0;
    TkwLines* LType = nullptr;
};

}  // namespace ravlin
