/*
 * Borrows entities from their own drawing and shows them in the model layout of a private one.
 * Lend notes an entity's owner and converter before adding it, and the destructor uses those notes
 * to put it back.
 */
#include "CAD/render/LentDrawing.h"

#include "CAD/model/Converter.h"

namespace ravlin {

TkwLentDrawing::TkwLentDrawing() : FImage(std::make_unique<TkwCADImage>()) {
    TkwDXFConverter* conv = FImage->Converter();
    conv->InitializeSectionsBegin();
    FModel = conv->GetLayout(0);
    if (FModel) FImage->SetCurrentLayout(FModel);
}

TkwLentDrawing::~TkwLentDrawing() {
    // Loans are undone newest first, so an entity with two records ends with the owner from the
    // older one.
    for (auto it = FLoans.rbegin(); it != FLoans.rend(); ++it) {
        FModel->RemoveEntity(it->Entity);
        // Entities that keep no owner know their drawing by its database alone.
        it->Entity->SetOwner(it->Owner);
        if (!it->Owner) it->Entity->AttachConverter(it->Converter);
    }
}

void TkwLentDrawing::Lend(TkwDXFEntity* AEntity) {
    if (!FModel || !AEntity) return;
    const Loan loan{AEntity, AEntity->Owner(), AEntity->Converter()};
    if (FModel->AddEntity(AEntity) >= 0) FLoans.push_back(loan);
}

TkwCADImage& TkwLentDrawing::Prepare() {
    FImage->SetTransparent(true);
    FImage->SetBorderType(btGlobal);
    FImage->SetBorderSize(0);
    FImage->SetIsWithoutBorder(true);
    if (FModel) FImage->SetCurrentLayout(FModel);
    FImage->GetExtents();
    return *FImage;
}

}  // namespace ravlin
