#pragma once
// WIPEOUT, IMAGE and IMAGEDEF. A wipeout is an area laid out in the pixel grid of an image frame
// (insertion point, one pixel's U and V vectors, the size in pixels) that masks what lies under
// it; its outline is the clip boundary mapped into the drawing. An image is a wipeout frame that
// shows a picture: its definition's, shared by every image naming that definition, or one of its
// own. Pictures too large to draw quickly get a reduced copy.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/model/FlatCurve.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

class TkwDXFImageEnt;
struct TkwXmlField;

class TkwCADWipeout : public TkwCADBasePolyline {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Display flags of the formats.
    static constexpr int32_t FlagShowImage = 1;
    static constexpr int32_t FlagShowUnaligned = 2;
    static constexpr int32_t FlagUseClipping = 4;
    static constexpr int32_t FlagTransparency = 8;

    TkwCADWipeout();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    TkwCADEntities EntType() const override { return ceWipeOut; }
    void BeforeFree() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool Closed() const override { return true; }
    void SetClosed(bool) override {}
    void BuildPoints() override;

    void AddPoint(double X, double Y) { FClipPoints.push_back({X, Y}); }
    TF2DPoint GetClipPoint(int32_t Index) const { return FClipPoints[size_t(Index)]; }
    int32_t ClipPointsCount() const { return int32_t(FClipPoints.size()); }
    void ClearClipPoints() { FClipPoints.clear(); }
    // 1 rectangular (two corners), anything else polygonal.
    uint8_t ClippingBoundaryType() const { return FClippingBoundaryType; }
    void SetClippingBoundaryType(uint8_t value) { FClippingBoundaryType = value; }
    bool UseClipping() const { return FUseClipping; }
    void SetUseClipping(bool value) { FUseClipping = value; }
    const TFPoint& UVector() const { return FUVector; }
    void SetUVector(const TFPoint& value) { FUVector = value; }
    const TFPoint& VVector() const { return FVVector; }
    void SetVVector(const TFPoint& value) { FVVector = value; }
    const TFPoint& Size() const { return FSize; }
    void SetSize(const TFPoint& value) { FSize = value; }
    // Drawing units; setting either scales the frame uniformly.
    double Width() const;
    double Height() const;
    void SetWidth(double value);
    void SetHeight(double value);
    // The drawing point of a pixel position.
    TFPoint PixelToDrawing(double u, double v) const;

protected:
    void ScaleFrame(double factor);

    std::vector<TF2DPoint> FClipPoints;
    uint8_t FClippingBoundaryType = 1;
    bool FUseClipping = false;
    TFPoint FUVector{1, 0, 0};
    TFPoint FVVector{0, 1, 0};
    TFPoint FSize{1, 1, 1};

private:
    // The attributes kept whole in one field each, in the order they are written.
    std::array<TkwXmlField, 5> XmlFields();
};

class TkwDXFImageDef : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFImageDef() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();
    // Every image using the definition lets it go.
    void BeforeFree() override;
    void ReleaseItems() override;
    // Loads the picture; one that cannot be loaded leaves the picture empty.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The file name without folders and extension.
    std::string EntName() const override;

    // Null until loaded, and when the file cannot be read.
    TkwModelPicture* Picture() const { return FPicture.get(); }
    void SetPicture(std::unique_ptr<TkwModelPicture> value);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string_view value) { FFileName = value; }
    // The images showing this definition's picture, sorted, without duplicates.
    const std::vector<TkwDXFImageEnt*>& References() const { return FReferences; }
    void AddReference(TkwDXFImageEnt* image);
    void RemoveReference(TkwDXFImageEnt* image);
    // Pixels; zero without a picture.
    TFPoint Size() const;

private:
    std::unique_ptr<TkwModelPicture> FPicture;
    std::string FFileName;
    std::vector<TkwDXFImageEnt*> FReferences;
};

class TkwDXFImageEnt : public TkwCADWipeout {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint8_t FlagMonochrome = 1;
    // Above this many pixels a picture is drawn from a reduced copy.
    static constexpr double kReduceAbovePixels = 1.2 * 16777216;
    static constexpr int32_t kReducedSide = 4096;

    TkwDXFImageEnt();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 5> XmlFields();
    TkwCADEntities EntType() const override { return ceImageEnt; }
    void BeforeFree() override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    // A definition known by a link only becomes the definition the link names among the
    // drawing's image definitions.
    void ResolveReferences(TkwDXFConverter* converter) override;
    TkwDXFEntity* DropReference(TkwObject* object) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The inherited name and the picture's size.
    std::string EntName() const override;
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;
    bool IsOnePixelOptimisationValid() const override { return false; }
    // The outline widened by the frame's four corners, so a clipped image keeps its whole frame.
    void UpdatePolyBox() override;

    TkwDXFImageDef* ImageDef() const { return FImageDef; }
    // Leaves the old definition and shows the new one's picture.
    void SetImageDef(TkwDXFImageDef* value);
    // A reader that meets the image before its definition names the definition by a link.
    void SetImageDefLink(std::unique_ptr<TkwLinkObject> link);
    const TkwLinkObject* ImageDefLink() const { return FImageDefLink.get(); }
    // A copy of the picture becomes the image's own; the definition stays.
    void SetImage(const TkwModelPicture& picture);
    // The definition's picture or the image's own; null without one.
    TkwModelPicture* Picture() const { return FPicture; }
    bool OwnsPicture() const { return FOwnPicture && FPicture == FOwnPicture.get(); }
    bool Empty() const { return !FPicture || FPicture->Empty(); }
    bool IsMonoChrome() const { return (FFlagsEx & FlagMonochrome) != 0; }
    bool Transparency() const { return (FFlags & FlagTransparency) != 0; }
    void SetTransparency(bool value);
    uint32_t TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(uint32_t value) { FTransparentColor = value; }
    // The lower-right, upper-left and upper-right corners of the frame.
    TFPoint Point1() const;
    TFPoint Point2() const;
    TFPoint Point3() const;
    // Writing a corner stores the value as the U vector, the V vector or the size.
    void SetPoint1(const TFPoint& value) { FUVector = value; }
    void SetPoint2(const TFPoint& value) { FVVector = value; }
    void SetPoint3(const TFPoint& value) { FSize = value; }

    // The resolution and pixel size a file gave the picture; null when it gave none.
    const TkwImageProperties* ImageProperties() const { return FImageProperties.get(); }
    void SetImageProperties(const TkwImageProperties* value);
    // What the writers need of an image: the definition they made for it (not owned), whether to
    // write it as an OLE frame, and the index of the file it goes to (-1: none).
    TkwDXFImageDef* ImageDefExport() const { return FImageDefExport; }
    void SetImageDefExport(TkwDXFImageDef* value) { FImageDefExport = value; }
    bool DirectExportConverImageToOLE() const { return FDirectExportConverImageToOLE; }
    void SetDirectExportConverImageToOLE(bool value) { FDirectExportConverImageToOLE = value; }
    int32_t DirectExportImageFileIndex() const { return FDirectExportImageFileIndex; }
    void SetDirectExportImageFileIndex(int32_t value) { FDirectExportImageFileIndex = value; }
    // The pieces a writer cuts the picture into; 0 without a picture.
    int32_t TileCount() const { return Empty() ? 0 : FPicture->TileCount(); }
    // A picture written as OLE frames in several pieces gets one placeholder point per piece in
    // its generated group.
    bool UsesGeneratedGroup() const override;
    bool FillGeneratedGroup() override;

    // The reduced copy of a picture above kReduceAbovePixels: 4 or 8 times smaller for a 1-bit
    // picture (AMode), otherwise the longer side made kReducedSide.
    void PrepareScaledBitmap(int32_t AMode);
    // The drawing cache of a picture shown much smaller than it is: a copy reduced by the factor
    // (4 or 8), kept while the factor stays.
    void CacheReducedCopy(int32_t AFactor);
    TkwModelPicture* ScaledBitmap() const { return FBitMap.get(); }
    int32_t ScaleMode() const { return FScaleMode; }
    // Turns the frame by the angle cut to quarter turns counter-clockwise, and the picture back
    // the other way, so the image covers the same area and looks the same (drawn unrotated once
    // U runs along X); false when that is no turn at all.
    bool RotateQuarterTurns(double AAngle, TkwDXFConverter* AConverter);

private:
    void DropPicture();
    void TakePictureState();
    // The frame from the XML "Calc" element: two corners (Mode 0), or a width, a height and an
    // angle (Mode 1). Needs the size in pixels.
    void CalcFrame(TkwNodeSample* node);

    TkwDXFImageDef* FImageDef = nullptr;
    std::unique_ptr<TkwLinkObject> FImageDefLink;
    TkwDXFImageDef* FImageDefExport = nullptr;
    std::unique_ptr<TkwImageProperties> FImageProperties;
    bool FDirectExportConverImageToOLE = false;
    int32_t FDirectExportImageFileIndex = -1;
    // The placeholders the generated group names; they go with the image.
    std::vector<TkwOwned<>> FTilePlaceholders;
    TkwModelPicture* FPicture = nullptr;
    std::unique_ptr<TkwModelPicture> FOwnPicture;
    std::unique_ptr<TkwModelPicture> FBitMap;
    int32_t FScaleMode = 0;
    uint8_t FFlagsEx = 0;
    uint32_t FTransparentColor = 0xFFFFFF;
};

// How a writer puts an image out: 0 through its definition; 1 as OLE frames, also whenever no
// picture file index is given; 2 as a picture file of its own. A frame turned off the axes goes
// as a file; an upright one as OLE frames only when that conversion is asked for.
int32_t GetImageExportMode(const TkwDXFImageEnt& AImage, int32_t AFileIndex, bool AToOle);

}  // namespace ravlin
