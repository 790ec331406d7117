#pragma once
// A drawing image of its own, with an empty database, that shows entities lent to it: how a fill
// is drawn alone into a metafile and a pattern's tile into a bitmap. The entities go back to
// where they were, owner and all, when it ends; it never frees them.
#include <memory>
#include <vector>

#include "CAD/render/CADImage.h"

namespace ravlin {

class TkwLentDrawing {
public:
    TkwLentDrawing();
    ~TkwLentDrawing();
    TkwLentDrawing(const TkwLentDrawing&) = delete;
    TkwLentDrawing& operator=(const TkwLentDrawing&) = delete;

    // Shows the entity in the model layout until the drawing ends.
    void Lend(TkwDXFEntity* AEntity);
    // Transparent, without a border, the model current, extents computed.
    TkwCADImage& Prepare();
    TkwCADImage& Image() { return *FImage; }

private:
    struct Loan {
        TkwDXFEntity* Entity;
        TkwDXFEntity* Owner;
        TkwDXFConverter* Converter;
    };
    std::unique_ptr<TkwCADImage> FImage;
    TkwDXFEntity* FModel = nullptr;
    std::vector<Loan> FLoans;
};

}  // namespace ravlin
