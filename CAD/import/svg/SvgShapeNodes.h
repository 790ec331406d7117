#pragma once
// The node classes of the SVG elements that draw shapes: circle, ellipse, line, rect, polyline,
// polygon, path and image. Each makes its shape element of the model from the element's
// attributes; the element builds its geometry when it is loaded.
#include <memory>
#include <string>
#include <string_view>

#include "CAD/import/svg/SvgNode.h"

namespace ravlin {

class TkwModelPicture;
class TkwSVGPoly;

class TsvgNode_CIRCLE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niCIRCLE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_ELLIPSE : public TsvgNode_CIRCLE {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niELLIPSE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_LINE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niLINE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_RECT : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niRECT; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_POLYLINE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return nIPOLYLINE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    virtual bool IsClosed() const { return false; }
};

class TsvgNode_POLYGON : public TsvgNode_POLYLINE {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niPOLYGON; }
    bool IsClosed() const override { return true; }
};

class TsvgNode_PATH : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niPATH; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    void Assign(const TkwNodeSample& source) override;

private:
    std::string FPathData;
    double FPathLength = 0;
};

// A picture from a data: address, decoded in memory by its type, or from a file in the
// document's folder or below it; anything else leaves the element without a picture.
class TsvgNode_IMAGE : public TsvgNode_RECT {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niIMAGE; }
    // Nothing without a reference.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;

private:
    std::string FHRef;
};

// The extension of the picture files of an image type ("image/png" gives "png"); empty for a
// type no picture format reads.
std::string_view SvgImageExtension(std::string_view mimeType);
// The file a relative reference names inside the folder; empty for a web address, a scheme, an
// absolute path, one that leaves the folder (also through a link) or no regular file.
std::string ResolveSvgImageFile(std::string_view href, std::string_view folder);
// The picture of a data: address or of a file the reference names in the folder; null when
// there is none or it cannot be read.
std::unique_ptr<TkwModelPicture> LoadSvgImagePicture(std::string_view href,
                                                     std::string_view folder);

// The number pairs of a points attribute; an X left without its Y is dropped.
void ParsePointsList(TkwSVGPoly& entity, std::string_view text);

}  // namespace ravlin
