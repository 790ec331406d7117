#pragma once
// The shape elements of the SVG model: point, circle, ellipse, line, rectangle, raster image,
// polyline or polygon, and path. Each keeps the geometry as the document gives it (user units,
// before any transformation) and builds drawing entities from it into its own block.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CAD/import/svg/SvgContainer.h"
#include "CAD/import/svg/SvgPathData.h"

namespace ravlin {

class TkwModelPicture;

// A leaf: it takes no child elements and rebuilds its block from scratch.
class TkwSVGEntity : public TkwSVGContainer {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGEntity() : TkwSVGEntity(1) {}

    int32_t AddEntity(TkwDXFEntity*) override { return -1; }
    void ClearGeneratedEntities() override;
    TsvgEntity GetSVGType() const override { return svgEntity; }
    int32_t PropertiesKind() const override { return 1; }

protected:
    explicit TkwSVGEntity(int32_t propertiesKind) : TkwSVGContainer(propertiesKind) {}
};

class TkwSVGPoint : public TkwSVGEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGPoint() = default;

    TsvgEntity GetSVGType() const override { return svgPoint; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    TFPoint Point1() const { return {FPoint1.X, FPoint1.Y, 0}; }
    void SetPoint1(const TFPoint& value) { FPoint1 = {value.X, value.Y}; }
    double X1() const { return FPoint1.X; }
    void SetX1(double value) { FPoint1.X = value; }
    double Y1() const { return FPoint1.Y; }
    void SetY1(double value) { FPoint1.Y = value; }

protected:
    explicit TkwSVGPoint(int32_t propertiesKind) : TkwSVGEntity(propertiesKind) {}

    TF2DPoint FPoint1{};
};

class TkwSVGCircle : public TkwSVGPoint {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGCircle() = default;

    TsvgEntity GetSVGType() const override { return svgCircle; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    // An ellipse has no one radius: it reads 0 and ignores writes.
    virtual double Radius() const { return FRadius; }
    virtual void SetRadius(double value) { FRadius = value; }

protected:
    double FRadius = 0;
};

class TkwSVGEllipse : public TkwSVGCircle {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGEllipse() = default;

    TsvgEntity GetSVGType() const override { return svgEllipse; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;
    double Radius() const override { return 0; }
    void SetRadius(double) override {}

    double RX() const { return FRadius; }
    void SetRX(double value) { FRadius = value; }
    double RY() const { return FRY; }
    void SetRY(double value) { FRY = value; }

private:
    double FRY = 0;
};

class TkwSVGLine : public TkwSVGPoint {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGLine() = default;

    TsvgEntity GetSVGType() const override { return svgLine; }
    // A line has no inside: an unstroked line with a plain fill is drawn in the fill's colour.
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    TFPoint Point2() const { return {FPoint2.X, FPoint2.Y, 0}; }
    void SetPoint2(const TFPoint& value) { FPoint2 = {value.X, value.Y}; }
    double X2() const { return FPoint2.X; }
    void SetX2(double value) { FPoint2.X = value; }
    double Y2() const { return FPoint2.Y; }
    void SetY2(double value) { FPoint2.Y = value; }

private:
    TF2DPoint FPoint2{};
};

class TkwSVGRect : public TkwSVGPoint {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGRect() = default;

    TsvgEntity GetSVGType() const override { return svgRect; }
    // Rounded corners are circular arcs of radius RX, limited to half the width and height.
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    double Width() const { return FSize.X; }
    void SetWidth(double value) { FSize.X = value; }
    double Height() const { return FSize.Y; }
    void SetHeight(double value) { FSize.Y = value; }
    TFPoint Size() const { return {FSize.X, FSize.Y, 0}; }
    void SetSize(const TFPoint& value) { FSize = {value.X, value.Y}; }
    // 0 when absent; writing 0 removes the radius.
    double RX() const { return FRX.value_or(0); }
    void SetRX(double value);
    double RY() const { return FRY.value_or(0); }
    void SetRY(double value);

protected:
    std::optional<double> FRX, FRY;
    TF2DPoint FSize{};
};

class TkwSVGImageEnt : public TkwSVGRect {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGImageEnt();
    ~TkwSVGImageEnt() override;

    TsvgEntity GetSVGType() const override { return svgImage; }
    // Without a picture the element is a rectangle.
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // An image is not filled.
    void AddEntityFill(TkwDXFEntity*) override {}
    void AddEntitiesFill(const std::vector<TkwDXFEntity*>&) override {}

    const TkwModelPicture* Img() const { return FPicture.get(); }
    // A copy of the picture; null removes it.
    void SetImage(const TkwModelPicture* picture);
    // Takes the picture itself.
    void SetImage(std::unique_ptr<TkwModelPicture> picture);
    // The picture turns into a bitmap, whatever format it came in.
    void ConvertToBitmap();

private:
    std::unique_ptr<TkwModelPicture> FPicture;
};

class TkwSVGPoly : public TkwSVGEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint8_t FlagClosed = 1;

    TkwSVGPoly() : TkwSVGEntity(3) {}

    TsvgEntity GetSVGType() const override { return svgPolyline; }
    int32_t PropertiesKind() const override { return 3; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    void AddPoint(const TFPoint& point) { FPoints.push_back({point.X, point.Y}); }
    void AddPointCoords(double x, double y) { FPoints.push_back({x, y}); }
    void ClearPoints() { FPoints.clear(); }
    const std::vector<TF2DPoint>& Points() const { return FPoints; }
    bool Closed() const { return (FSVGFlags & FlagClosed) != 0; }
    void SetClosed(bool value) { FSVGFlags = value ? (FSVGFlags | 1) : (FSVGFlags & ~1); }

private:
    std::vector<TF2DPoint> FPoints;
    uint8_t FSVGFlags = 0;
};

class TkwSVGPath : public TkwSVGEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGPath() = default;

    TsvgEntity GetSVGType() const override { return svgPath; }
    // One polyline a subpath, under one common fill.
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The commands of the record (code 73 starts one, 74, 130 and the points 16 to 18 give its
    // numbers), then the container's fields.
    void SetExtData(const TkwCADExtendedData& data) override;

    void AddCommand(int32_t code, const float* numbers) { FData.AddCommand(code, numbers); }
    void AddCloseFigure() { FData.AddCloseFigure(); }
    void ClearData() { FData.Clear(); }
    void CopyData(const TkwSVGPath& path) { FData.Append(path.FData); }
    const TkwSvgPathData& Data() const { return FData; }
    TkwSvgPathData& Data() { return FData; }

private:
    TkwSvgPathData FData;
};

// Registers the element classes (shapes, groups, links and uses) under the group "SVG", keyed by
// their TsvgEntity value, and by class name. Running it again changes nothing.
void RegisterSvgEntityClasses();

}  // namespace ravlin
