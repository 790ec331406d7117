/*
 * Works out the stretch of the drawing that the active viewport shows, and gives the empty box
 * when the graphic, its converter or its viewport is absent.
 */
#include "engine/ViewportViewBox.h"

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/Converter.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/ViewState.h"
#include "CAD/render/CADImage.h"

namespace ravlin {

TFRect GetVPortViewBox(const platform::TGraphic* AGraphic) {
    const auto* image = dynamic_cast<const TkwCADImage*>(AGraphic);
    TkwDXFConverter* conv = image ? image->Converter() : nullptr;
    const TkwDXFVport* vport = conv ? GetActiveVPort(*conv) : nullptr;
    if (!vport) return EmptyFRect();
    const TFPoint c = AddFPoint(vport->ViewCenterPoint(), vport->ViewTarget());
    // A view height of 10 and an aspect ratio of 1.5 give halves of 5 and 7.5.
    const double halfH = vport->ViewHeight() / 2, halfW = halfH * vport->ViewAspectRatio();
    TFRect box{c.X - halfW, c.Y + halfH, c.Z, c.X + halfW, c.Y - halfH, c.Z};
    TransformFRectBox(box, GetInvertedMatrix(conv->ViewTwistMatrix));
    return box;
}

}  // namespace ravlin
