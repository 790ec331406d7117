#pragma once
// The paint of a fill entity: a colour gradient with stops, or a tile of drawing entities
// repeated over the area. They follow the paint servers of vector graphics files (linear and
// radial gradients, patterns with view boxes, units of the user space or of the object's box,
// references between paints) and are plain data of the fill, not objects of the database.
#include <cstdint>
#include <memory>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/Entity.h"

namespace ravlin {

enum TkwStyleFillUnits : uint8_t { sfUserSpaceOnUse, sfObjectBoundingBox };
enum TkwStyleGradSpreadMethod : uint8_t { smPad, smReflect, smRepeat };

class TkwCADStyleFill {
public:
    static constexpr uint8_t FlagLocal = 1;
    static constexpr uint8_t FlagUnits = 2;
    static constexpr uint8_t FlagLinear = 4;
    static constexpr uint8_t FlagSpread = 8 | 16;
    static constexpr uint8_t FlagContentUnits = 32;

    TkwCADStyleFill() = default;
    TkwCADStyleFill(const TkwCADStyleFill&) = delete;
    TkwCADStyleFill& operator=(const TkwCADStyleFill&) = delete;
    virtual ~TkwCADStyleFill() = default;

    // A new object of the same class with nothing assigned.
    virtual std::unique_ptr<TkwCADStyleFill> CreateSame() const = 0;
    virtual void Assign(const TkwCADStyleFill& source);
    virtual void CheckParams() {}
    // Only a style of the own kind is kept; anything else stores nothing.
    virtual void SetHRef(const TkwCADStyleFill* value) = 0;
    const TkwCADStyleFill* HRef() const { return FRef; }

    uint8_t Flags() const { return FFlags; }
    bool Local() const { return (FFlags & FlagLocal) != 0; }
    void SetLocal(bool value) { SetFlag(FlagLocal, value); }
    TkwStyleFillUnits Units() const {
        return (FFlags & FlagUnits) ? sfObjectBoundingBox : sfUserSpaceOnUse;
    }
    void SetUnits(TkwStyleFillUnits value) { SetFlag(FlagUnits, value == sfObjectBoundingBox); }
    // The identity without a stored matrix.
    TFMatrix Transform() const;
    // The identity is not stored.
    void SetTransform(const TFMatrix& value);
    bool HasTransform() const { return FTransform != nullptr; }

    double X1() const { return FValues[0]; }
    double Y1() const { return FValues[1]; }
    double X2() const { return FValues[2]; }
    double Y2() const { return FValues[3]; }
    double R() const { return FValues[4]; }
    void SetX1(double v) { FValues[0] = v; }
    void SetY1(double v) { FValues[1] = v; }
    void SetX2(double v) { FValues[2] = v; }
    void SetY2(double v) { FValues[3] = v; }
    void SetR(double v) { FValues[4] = v; }
    TFPoint Point1() const { return {X1(), Y1(), 0}; }
    TFPoint Point2() const { return {X2(), Y2(), 0}; }
    void SetPoint1(const TFPoint& p) { SetX1(p.X), SetY1(p.Y); }
    void SetPoint2(const TFPoint& p) { SetX2(p.X), SetY2(p.Y); }

protected:
    void SetFlag(uint8_t flag, bool on) { FFlags = on ? (FFlags | flag) : (FFlags & ~flag); }

    uint8_t FFlags = 0;
    const TkwCADStyleFill* FRef = nullptr;

private:
    std::unique_ptr<TFMatrix> FTransform;
    double FValues[5] = {};
};

struct TkwGradientStop {
    uint32_t Color = 0;
    float Offset = 0;
    bool operator==(const TkwGradientStop&) const = default;
};

class TkwCADStyleGradient : public TkwCADStyleFill {
public:
    std::unique_ptr<TkwCADStyleFill> CreateSame() const override;
    void Assign(const TkwCADStyleFill& source) override;
    // Sorts the stops by offset, takes offsets of 10 or more as percentages and others as
    // fractions, clamps them to 0..100 and pads the ends with copies at 0 and 100.
    void CheckParams() override;
    void SetHRef(const TkwCADStyleFill* value) override;

    void AddStops(uint32_t AColor, double AOffset);
    // Null without stops of its own.
    const std::vector<TkwGradientStop>* Stops() const { return FStops.get(); }
    // The own stops, else those of the gradients the references lead to. A chain that comes back
    // to a gradient already seen has none.
    const std::vector<TkwGradientStop>* EffectiveStops() const;
    bool HasStops() const;
    // Positions 0..1 and colours, one per stop; a radial gradient lists its colours backwards.
    // Without stops the lists are left as they are.
    void GetPositionColors(TkwSingleList& APos, TkwIntegerList& AColor) const;

    // Linear when set, radial otherwise.
    bool Linear() const { return (FFlags & FlagLinear) != 0; }
    void SetLinear(bool value) { SetFlag(FlagLinear, value); }
    TkwStyleGradSpreadMethod SpreadMethod() const;
    void SetSpreadMethod(TkwStyleGradSpreadMethod value);
    // The radial reading of the values.
    double CX() const { return X1(); }
    double CY() const { return Y1(); }
    double FX() const { return X2(); }
    double FY() const { return Y2(); }
    TFPoint PointC() const { return Point1(); }
    TFPoint PointF() const { return Point2(); }

private:
    std::unique_ptr<std::vector<TkwGradientStop>> FStops;
};

class TkwCADStylePattern : public TkwCADStyleFill {
public:
    TkwCADStylePattern() = default;

    std::unique_ptr<TkwCADStyleFill> CreateSame() const override;
    // Copies of the source's entities replace the own ones.
    void Assign(const TkwCADStyleFill& source) override;
    void SetHRef(const TkwCADStyleFill* value) override;

    // The pattern keeps the entity.
    void AddEntity(TkwOwned<> AEntity);
    TkwDXFEntity* GetEntity(int32_t AIndex) const { return FEntities[size_t(AIndex)].get(); }
    int32_t Count() const { return int32_t(FEntities.size()); }
    // Runs each entity's filtered iteration in list order.
    void Iterate(TkwDXFConverter* AConverter, const TkwCADEntityProc& Proc,
                 const TkwCADEntityProc& FinishProc);
    // Loads each entity and widens the box by it.
    void Loaded(TkwDXFConverter* AConverter);

    // The tile's origin and size in the pattern's reading of the values.
    double Width() const { return X2(); }
    double Height() const { return Y2(); }
    TFPoint Size() const { return {Width(), Height(), 0}; }
    TkwStyleFillUnits ContentUnits() const {
        return (FFlags & FlagContentUnits) ? sfObjectBoundingBox : sfUserSpaceOnUse;
    }
    void SetContentUnits(TkwStyleFillUnits value) {
        SetFlag(FlagContentUnits, value == sfObjectBoundingBox);
    }
    const TFRect& Box() const { return FBox; }
    // The view box when there is one, else the entities' box.
    TFRect ContainerBox() const;
    const TFRect& ContainerSize() const { return FBox; }
    // All zero without one.
    TkwViewBox ViewBox() const { return FViewBox ? *FViewBox : TkwViewBox{}; }
    // A box without positive sides removes the stored one.
    void SetViewBox(const TkwViewBox& value);

private:
    TFRect FBox = EmptyFRect();
    std::vector<TkwOwned<>> FEntities;
    std::unique_ptr<TkwViewBox> FViewBox;
};

}  // namespace ravlin
