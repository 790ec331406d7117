/*
 * Fills a viewport entity from one of two sources, depending on the version. Before R2000 the
 * record gives just the place and size on paper, and the view comes from the ACAD extended data,
 * told apart by the order of its reals and points. From R2000 on the record holds the view itself,
 * and ReadData adds the frozen layers and the clipping boundary's handle. Finish then turns that
 * handle into the boundary entity.
 */
#include "CAD/dwgdxf/DwgViewports.h"

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

bool TdwgViewport::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle)) return false;
    ApplyViewData(data);
    return true;
}

void TdwgViewport::ApplyViewData(const TkwCADExtendedData& data) {
    auto* viewport = dynamic_cast<TkwDXFViewport*>(FEntityPtr);
    if (!viewport) return;
    // Item 0 names the application.
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        // Handles of frozen layers, added to the same list that ReadData fills for later versions.
        if (item.EType == edtInt64 && item.ECode == 1003) {
            viewport->FrozenLayers().Add(item.Int64);
        } else if (item.EType == edtDouble) {
            // Reals carry no name of their own, so their place in the sequence tells what they
            // are. The count goes up for the unused ones too, the fifth and those past the
            // seventh; skipping one would shift all that follow.
            switch (FCount_40++) {
                case 0:
                    viewport->SetViewTwistAngle(float(RadiansToDegrees(item.Double)));
                    break;
                case 1:
                    viewport->SetMSpaceHeight(item.Double);
                    break;
                case 2:
                    // The two coordinates arrive as separate reals, so each is applied as an
                    // offset along its own axis.
                    viewport->Offset({item.Double, 0, 0});
                    break;
                case 3:
                    viewport->Offset({0, item.Double, 0});
                    break;
                case 5:
                    viewport->SetFrontClipPlane(float(item.Double));
                    break;
                case 6:
                    viewport->SetBackClipPlane(float(item.Double));
                    break;
                default:
                    break;
            }
        } else if (item.EType == edtF3DPoint) {
            if (FCount_10 == 0) viewport->SetViewTarget(item.Point);
            if (FCount_10 == 1) viewport->SetViewDirection(item.Point);
            ++FCount_10;
        }
    }
}

void TdwgViewport::ReadEntityData(TkwBitCursor& c) {
    auto& viewport = EntityAs<TkwDXFViewport>();
    TdwgViewportData d;
    ReadFields(c, d);
    viewport.SetPSpaceCenter(d.Center);
    viewport.SetPSpaceWidth(d.Width);
    viewport.SetPSpaceHeight(d.Height);
    if (Version() < acR2000) return;
    viewport.SetViewTarget(d.ViewTarget);
    viewport.SetViewDirection(d.ViewDirection);
    viewport.SetViewTwistAngle(float(RadiansToDegrees(d.TwistAngle)));
    viewport.SetMSpaceHeight(d.ViewHeight);
    viewport.SetFrontClipPlane(float(d.FrontClip));
    viewport.SetBackClipPlane(float(d.BackClip));
    viewport.SetMSpaceCenter(d.ViewCenter);
    // Kept for ReadData, which reads that many layer handles.
    FFrozenLayerCount = d.FrozenLayerCount;
    viewport.SetFlags(d.Flags);
}

void TdwgViewport::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    const TkwDWGVersion v = Version();
    // No boundary handle is read here, so FClipBoundary stays 0 and Finish sets no boundary.
    if (v < acR2000) {
        FEntHeaderHandle = ReadHandleRef();
        return;
    }
    auto& viewport = EntityAs<TkwDXFViewport>();
    // The count comes from the file and is checked against the handle data before the loop trusts
    // it. The layers must be read before the boundary, as the handles are taken in order.
    CheckCount(*FPHnds, FFrozenLayerCount, 8);
    for (int32_t i = 0; i < FFrozenLayerCount; ++i)
        viewport.FrozenLayers().Add(int64_t(ReadHandleRef()));
    FClipBoundary = ReadHandleRef();
    viewport.SetClippingBoundaryHandle(FClipBoundary);
    // The header, UCS, background, visual style, shade plot and sun handles that follow are
    // not used.
}

void TdwgViewport::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* viewport = dynamic_cast<TkwDXFViewport*>(Entity());
    if (!viewport || FClipBoundary == 0) return;
    if (TkwDXFEntity* boundary = reader->FindObject(FClipBoundary)) viewport->SetBoundary(boundary);
}

}  // namespace ravlin
