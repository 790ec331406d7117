#pragma once
// What a drawing pass does when it enters and leaves an insert-like entity, a dimension, an
// external reference or a composite entity: whether the walk descends, the clip of an insert
// (its own box, or the boundary of its spatial filter), the image whose fonts and selection
// mode serve an external drawing, and the composite entity whose parts count as one.
#include <cstdint>
#include <vector>

namespace ravlin {

class TkwCADImage;
class TkwDrawingPass;
class TkwDXFEntity;

class TkwDrawInserts {
public:
    explicit TkwDrawInserts(TkwDrawingPass& APass) : FPass(APass) {}

    // Inserts, tolerances, MText, tables and multilines: 1 when there is a block to enter. An
    // entered insert with a clip narrows the clip until it is left.
    int32_t EnterInsert(TkwDXFEntity* AEntity);
    // 1 when dimensions are shown and the dimension has a block.
    int32_t EnterDimension(TkwDXFEntity* AEntity);
    // Takes back the clip of the insert, when its entry pushed one.
    void LeaveInsert(const TkwDXFEntity* AEntity);
    void EnterXRef(TkwDXFEntity* AEntity);
    void LeaveXRef(const TkwDXFEntity* AEntity);
    // False when another composite entity is being drawn: the outer one keeps its parts.
    bool EnterComplexEntity(TkwDXFEntity* AEntity);
    void LeaveComplexEntity(const TkwDXFEntity* AEntity);

    // Pushes a clip level, then narrows it by the clip insert's box or the filter's boundary.
    void ApplySpatialFilter(const TkwDXFEntity* AEntity, const TkwDXFEntity* AFilter);

    // Forgets every entity entered, at the start and the end of a pass.
    void Reset();

    const std::vector<TkwDXFEntity*>& XrefStack() const { return FXrefStack; }
    TkwDXFEntity* OnComplexEntity() const { return FOnComplexEntity; }
    // The image whose SHX fonts and selection mode are in force: the innermost external
    // drawing's while one is drawn, else the pass's own.
    TkwCADImage& ServicesImage() const;

private:
    // The image of an external reference's drawing; nullptr when it has none.
    static TkwCADImage* XrefImage(const TkwDXFEntity* AEntity);
    void ClipToInsertBox(const TkwDXFEntity& AInsert);
    void ClipToFilterBoundary(const TkwDXFEntity& AInsert, const TkwDXFEntity& AFilter);
    void IntersectPolygon(const TkwDXFEntity* AEntity);

    TkwDrawingPass& FPass;
    std::vector<TkwDXFEntity*> FXrefStack;
    TkwCADImage* FServicesImage = nullptr;
    TkwDXFEntity* FOnComplexEntity = nullptr;
    // Inserts whose clip is pushed, innermost last: only these pop one on leaving.
    std::vector<const TkwDXFEntity*> FClipped;
};

}  // namespace ravlin
