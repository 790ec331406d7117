/*
 * Walks an image's layouts with the iterator's own record set on the converter, so that a
 * procedure meets entities while their matrix is current. Iterate lends the record through
 * BeginIterate, starts it afresh for each layout and hands entities to BeginProc; EndIterate puts
 * the previous record back. The procedure reaches the record and the converter through its owner
 * link, set when the iterator is constructed. RotateImages runs this pass to turn raster images.
 */
#include "CAD/render/EntityIterator.h"

#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/RasterImages.h"
#include "CAD/render/CADImage.h"

namespace ravlin {

// ----- procedures

int32_t TkwIteratorProc::BeginProc(TkwDXFEntity*) {
    return 1;
}

int32_t TkwIteratorProc::FinishProc(TkwDXFEntity*) {
    return 1;
}

TkwCADIterate* TkwIteratorProc::IterateParams() const {
    return FOwner ? &FOwner->IterateParams() : nullptr;
}

TkwDXFConverter* TkwIteratorProc::Converter() const {
    return FOwner ? FOwner->Converter() : nullptr;
}

TFPoint TkwIteratorProc::GetPoint(const TFPoint& APoint) const {
    const TkwCADIterate* params = IterateParams();
    return params ? TransformFPoint(APoint, params->Matrix) : APoint;
}

int32_t TkwRotateImage::BeginProc(TkwDXFEntity* Entity) {
    auto* image = dynamic_cast<TkwDXFImageEnt*>(Entity);
    if (!image || Entity->EntType() != ceImageEnt) return 1;
    const TFPoint origin = GetPoint(image->Point());
    // The iteration mirrors Y as a device does; angles are read back the drawing's way up.
    double u = GetAngleOfVector(origin, GetPoint(image->Point1()), 0, -1, 1, 1e-9);
    double v = GetAngleOfVector(origin, GetPoint(image->Point2()), 0, -1, 1, 1e-9);
    // A direction a hair under 360 is the same as 0; unsnapped, it would miss the upright test
    // below and ask for a turn of almost nothing.
    if (std::fabs(u) <= 1e-9 || std::fabs(u - 360.0) <= 1e-9) u = 0;
    if (std::fabs(v - 90.0) <= 1e-9) v = 90;
    if (u == 0 && v == 90) return 1;
    // Rounding first keeps 89.9999999999 from truncating to 0: it gives 90, lies within the
    // tolerance and asks for a turn of about 270. For 45 the quarter is 0, so the image stays.
    const double quarter = std::trunc(std::round(u) / 90.0) * 90.0;
    if (std::fabs(u - quarter) <= 1e-9) image->RotateQuarterTurns(360.0 - u, Converter());
    return 1;
}

// ----- the iterator

TkwIteratorBase::TkwIteratorBase(TkwIteratorProc* AProc) : FIterateProc(AProc) {
    if (FIterateProc) FIterateProc->FOwner = this;
}

TkwIteratorBase::~TkwIteratorBase() {
    // Another iterator may have taken the procedure over since; its link must stay.
    if (FIterateProc && FIterateProc->FOwner == this) FIterateProc->FOwner = nullptr;
}

void TkwIteratorBase::BeginIterate(TkwCADImage& AImage) {
    FConverter = AImage.Converter();
    if (!FConverter) return;
    FDrawParams = FConverter->Params();
    FConverter->SetParams(&FIterateParams);
}

void TkwIteratorBase::EndIterate(TkwCADImage&) {
    if (FConverter) FConverter->SetParams(FDrawParams);
    FDrawParams = nullptr;
    FConverter = nullptr;
}

TFMatrix TkwIteratorBase::GetInitialMatrix() const {
    TFMatrix m = IdentityMatrix();
    m.EY = {0, -1, 0};
    return m;
}

bool TkwIteratorBase::Iterate(TkwCADImage* ACadImage) {
    if (!ACadImage || !FIterateProc) return false;
    struct End {
        TkwIteratorBase& self;
        TkwCADImage& image;
        ~End() { self.EndIterate(image); }
    };
    BeginIterate(*ACadImage);
    // Declared after BeginIterate, so every way out from here, a throw during the walk included,
    // gives the converter its previous record back.
    End end{*this, *ACadImage};
    if (!FConverter) return true;
    for (int32_t i = 0; i < ACadImage->LayoutsCount(); ++i) {
        auto* layout = dynamic_cast<TkwDXFLayout*>(ACadImage->GetLayout(i));
        if (!layout) continue;
        FIterateParams = TkwCADIterate{};
        FIterateParams.Matrix = FMatMul(ACadImage->LayoutRotation(), GetInitialMatrix());
        FIterateParams.Additional = MatrixHasDistortion(FIterateParams.Matrix, false) ? 1 : 0;
        layout->Iterate(
            FConverter, [this](TkwDXFEntity* e) { return FIterateProc->BeginProc(e); },
            [](TkwDXFEntity*) { return 1; });
    }
    return true;
}

// ----- the image's pass

void TkwCADImage::RotateImages() {
    TkwRotateImage proc;
    TkwIteratorBase iterator(&proc);
    iterator.Iterate(this);
}

}  // namespace ravlin
