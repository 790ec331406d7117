#pragma once
// The VIEWPORT entity of a paper-space layout: a rectangle on the sheet showing a view of model
// space. After loading it holds the matrix from model space onto the sheet; drawing it walks the
// whole model layout through that matrix, cut to its rectangle.
#include <array>
#include <cstdint>
#include <string>

#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/PenEntity.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFViewport : public TkwDXFPenEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagNonRectangularClipping = 0x10000;
    static constexpr int32_t FlagViewportOff = 0x20000;

    TkwDXFViewport() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) override;
    void WriteExtDataFooter(TkwCADExtendedData& data) override;
    TFRect Box() const override;
    // Final: AsViewport goes by it.
    TkwCADEntities EntType() const final { return ceViewport; }
    TkwDXFEntity* Owner() const override { return FOwnerItem.Owner(); }
    void SetOwner(TkwDXFEntity* owner) override;
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void BeforeFree() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;

    // The clipping boundary, looked up by its handle on first use (kept once found in the
    // owner); null without a converter or a handle.
    TkwDXFEntity* GetBoundary(TkwDXFConverter* converter);
    // The boundary when it can clip: a polyline of more than two points or a region with parts.
    TkwDXFEntity* GetValidBoundary(TkwDXFConverter* converter);
    // Stores the boundary and marks the clipping as non-rectangular.
    void SetBoundary(TkwDXFEntity* boundary);
    bool IsDraw() const { return FVisibleBoundary || !ViewportIsOff(); }
    // Moves the view centre by the vector's X and Y.
    void Offset(const TFPoint& vector);
    bool ViewportIsOff() const;
    // A viewport in model space stays off whatever the value.
    void SetViewportOff(bool value);
    bool ShowsModelView() const;
    // Its owner is the model-space block.
    bool InModelSpace() const;

    float BackClipPlane() const { return FBackClipPlane; }
    void SetBackClipPlane(float value) { FBackClipPlane = value; }
    float FrontClipPlane() const { return FFrontClipPlane; }
    void SetFrontClipPlane(float value) { FFrontClipPlane = value; }
    float ViewTwistAngle() const { return FViewTwistAngle; }
    void SetViewTwistAngle(float value) { FViewTwistAngle = value; }
    uint64_t ClippingBoundaryHandle() const { return FClippingBoundaryHandle; }
    void SetClippingBoundaryHandle(uint64_t value) { FClippingBoundaryHandle = value; }
    TkwInt64List& FrozenLayers() { return FFrozenLayers; }
    const TkwInt64List& FrozenLayers() const { return FFrozenLayers; }
    const TFPoint& MSpaceCenter() const { return FMSpaceCenter; }
    void SetMSpaceCenter(const TFPoint& value) { FMSpaceCenter = value; }
    const TFPoint& PSpaceCenter() const { return FPSpaceCenter; }
    void SetPSpaceCenter(const TFPoint& value) { FPSpaceCenter = value; }
    const TFPoint& ViewDirection() const { return FViewDirection; }
    void SetViewDirection(const TFPoint& value) { FViewDirection = value; }
    const TFPoint& ViewTarget() const { return FViewTarget; }
    void SetViewTarget(const TFPoint& value) { FViewTarget = value; }
    double MSpaceHeight() const { return FMSpaceHeight; }
    void SetMSpaceHeight(double value) { FMSpaceHeight = value; }
    double PSpaceHeight() const { return FPSpaceHeight; }
    void SetPSpaceHeight(double value) { FPSpaceHeight = value; }
    double PSpaceWidth() const { return FPSpaceWidth; }
    void SetPSpaceWidth(double value) { FPSpaceWidth = value; }
    int32_t OrdIndex() const { return FOrdIndex; }
    void SetOrdIndex(int32_t value) { FOrdIndex = value; }
    int32_t StatusField() const { return FStatusField; }
    void SetStatusField(int32_t value) { FStatusField = value; }
    int32_t ThisID() const { return FThisID; }
    void SetThisID(int32_t value) { FThisID = value; }
    const TFRect& Rect() const { return FRect; }
    bool VisibleBoundary() const { return FVisibleBoundary; }
    // A viewport in model space never shows its frame.
    void SetVisibleBoundary(bool value);
    const std::string& XDataAppName() const { return FXDataAppName; }
    void SetXDataAppName(std::string_view value) { FXDataAppName = value; }
    // Model space onto the sheet, as the last load computed it.
    const TFMatrix& Matrix() const { return FMatrix; }
    bool Active() const { return FActive; }

private:
    // The attributes kept whole in one field each, in the order they are written.
    std::array<TkwXmlField, 13> XmlFields();
    TFMatrix ViewMatrix();
    void IterateModelView(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                          const TkwCADEntityProc& finishProc);
    void MarkFrozenLayers(TkwDXFConverter* converter, bool frozen) const;

    float FBackClipPlane = 0;
    TFRect FBox = EmptyFRect();
    TkwDXFEntity* FClippingBoundary = nullptr;
    uint64_t FClippingBoundaryHandle = 0;
    int32_t FFlags = 0;
    float FFrontClipPlane = 0;
    TkwInt64List FFrozenLayers;
    TFMatrix FMatrix;
    TFPoint FMSpaceCenter{0, 0, 0};
    double FMSpaceHeight = 0;
    int32_t FOrdIndex = -1;
    TkwOwneredItem FOwnerItem;
    TFPoint FPSpaceCenter{0, 0, 0};
    double FPSpaceHeight = 0;
    double FPSpaceWidth = 0;
    TFRect FRect = EmptyFRect();
    int32_t FStatusField = 1;
    int32_t FThisID = 1;
    TFPoint FViewDirection{0, 0, 1};
    TFPoint FViewTarget{0, 0, 0};
    float FViewTwistAngle = 0;
    std::string FXDataAppName = "Dravolt";
    bool FVisibleBoundary = true;
    bool FActive = false;
};

// Registers the viewport entity by class name.
void RegisterViewportClass();

// The entity as a viewport, or null: by its kind first, so that the many entities that are none
// take no cast (a cast that fails walks the class tree comparing names).
inline TkwDXFViewport* AsViewport(TkwDXFEntity* AEntity) {
    return AEntity && AEntity->EntType() == ceViewport ? dynamic_cast<TkwDXFViewport*>(AEntity)
                                                       : nullptr;
}

}  // namespace ravlin
