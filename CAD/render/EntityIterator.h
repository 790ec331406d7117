#pragma once
// Walks every layout of an image's drawing with the renderer's transforms but draws nothing: a
// procedure object hears each entity while the current transform is at hand. One procedure is
// built in: the turn of raster pictures by quarter turns, so they can be drawn unrotated.
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "CAD/model/CADIterate.h"

namespace ravlin {

class TkwCADImage;
class TkwDXFConverter;
class TkwDXFEntity;
class TkwIteratorBase;

class TkwIteratorProc {
public:
    virtual ~TkwIteratorProc() = default;
    // 1 goes on (and enters an insert's block).
    virtual int32_t BeginProc(TkwDXFEntity* Entity);
    virtual int32_t FinishProc(TkwDXFEntity* Entity);
    // The running iterator's record and drawing; null outside a run.
    TkwCADIterate* IterateParams() const;
    TkwDXFConverter* Converter() const;
    // The point through the running iteration's matrix.
    TFPoint GetPoint(const TFPoint& APoint) const;

private:
    friend class TkwIteratorBase;
    TkwIteratorBase* FOwner = nullptr;
};

// Turns each raster image whose U side runs along a quarter-turn direction so that it runs
// along X; images at other angles stay as they are.
class TkwRotateImage : public TkwIteratorProc {
public:
    int32_t BeginProc(TkwDXFEntity* Entity) override;
};

class TkwIteratorBase {
public:
    // The procedure is not owned.
    explicit TkwIteratorBase(TkwIteratorProc* AProc);
    virtual ~TkwIteratorBase();
    TkwIteratorBase(const TkwIteratorBase&) = delete;
    TkwIteratorBase& operator=(const TkwIteratorBase&) = delete;

    // Every layout of the image in order; false (nothing done) without a procedure or image.
    bool Iterate(TkwCADImage* ACadImage);
    TkwCADIterate& IterateParams() { return FIterateParams; }
    TkwDXFConverter* Converter() const { return FConverter; }

protected:
    // The drawing iterates with this object's record; the old one comes back at the end.
    virtual void BeginIterate(TkwCADImage& AImage);
    virtual void EndIterate(TkwCADImage& AImage);
    // Y mirrored, as on a device.
    virtual TFMatrix GetInitialMatrix() const;

private:
    TkwCADIterate* FDrawParams = nullptr;
    TkwDXFConverter* FConverter = nullptr;
    TkwCADIterate FIterateParams{};
    TkwIteratorProc* FIterateProc;
};

}  // namespace ravlin
