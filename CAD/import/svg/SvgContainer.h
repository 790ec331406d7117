#pragma once
// The base of every element of the SVG drawing model: an insert with an anonymous block of its
// own, in which the element's drawing entities and its child elements live, so that renderer
// and writers see an ordinary block reference. On top it carries the SVG style (a property set
// with inheritance through the style parent), an id and a transformation; each load turns the
// element's description into drawing entities.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/import/svg/SvgProperties.h"
#include "CAD/model/Inserts.h"

namespace ravlin {

class TkwCADCurvePolygon;
class TkwCADPolyPolygon;
class TkwDXFBlock;

// The group name the elements are registered under, with their TsvgEntity value as key.
inline constexpr std::string_view kSvgClassGroup = "SVG";

class TkwSVGContainer : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Display value of an element not displayed.
    static constexpr uint8_t kDisplayNone = 16;

    TkwSVGContainer() : TkwSVGContainer(3) {}

    TkwDXFConverter* Converter() const override;
    uint16_t EntClass() const override { return uint16_t(GetSVGType() << 8 | gtSVG); }
    // The element's block joins the database with it.
    void AttachConverter(TkwDXFConverter* converter) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    // Builds the element's drawing entities into its block, placed by its SVG matrix.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // Takes SVG elements only, into the block; they take this element as their style parent.
    int32_t AddEntity(TkwDXFEntity* entity) override;
    // Reads the element's record; see SetSVGExtDataItem for the codes of the element classes.
    void SetExtData(const TkwCADExtendedData& data) override;
    void ResetMatrix() override;

    virtual void AddEntityFill(TkwDXFEntity* entity);
    virtual void AddEntitiesFill(const std::vector<TkwDXFEntity*>& entities);
    virtual void ClearGeneratedEntities() {}
    virtual void BuildEntities() {}
    virtual int32_t PropertiesKind() const { return 3; }
    virtual TsvgEntity GetSVGType() const { return svgContainer; }
    virtual TFMatrix GetSVGMatrix() const { return TransformMatrix(); }
    // Whether a copy takes the block's contents: a link's are made from what it names when it
    // is built, and copying them could copy a copy that holds the copy being made.
    virtual bool CopiesBlock() const { return true; }
    // One item of the record that the container does not read itself.
    virtual void SetSVGExtDataItem(int16_t /*code*/, const TkwExtData& /*item*/) {}

    // The style parent; the entity's own Owner stays the list that holds it.
    TkwSVGContainer* SvgOwner() const { return FContainer; }
    void SetSvgOwner(TkwSVGContainer* value) { FContainer = value; }
    TkwDXFBlock* OwnBlock() const { return Block(); }
    // The block's name; for a block still named by a link, the link's.
    std::string BlockName() const;
    const std::string& ID() const { return FID; }
    void SetID(std::string_view value) { FID = value; }
    bool IsLoaded() const { return (FFlags & 1) != 0; }
    void SetIsLoaded(bool value) { FFlags = value ? (FFlags | 1) : (FFlags & ~1); }
    TsvgPropertiesBase& Properties() const { return *FProperties; }
    TFMatrix TransformMatrix() const;
    // An exact identity frees the stored matrix.
    void SetTransformMatrix(const TFMatrix& value);
    bool HasTransformMatrix() const { return FTMatrix != nullptr; }

    // Style: reads walk up the style parents until one states the property (the root answers
    // for itself); writes mark the property stated where the set stores it.
    uint8_t Display() const;
    void SetDisplay(uint8_t value);
    uint8_t EntVis() const;
    void SetEntVis(uint8_t value);
    TkwFillColor FillColor() const;
    void SetFillColor(const TkwFillColor& value);
    float FillOpacity() const;
    void SetFillOpacity(float value);
    uint8_t FillRule() const;
    void SetFillRule(uint8_t value);
    std::string FontName() const;
    // Trimmed first.
    void SetFontName(std::string_view value);
    float FontSize() const;
    void SetFontSize(float value);
    uint8_t FontStretch() const;
    void SetFontStretch(uint8_t value);
    TmvFontStyles FontStyles() const;
    void SetFontStyles(TmvFontStyles value);
    uint8_t FontVariant() const;
    void SetFontVariant(uint8_t value);
    float FontWeight() const;
    void SetFontWeight(float value);
    float Opacity() const;
    void SetOpacity(float value);
    uint32_t StrokeColor() const;
    void SetStrokeColor(uint32_t value);
    TkwDXFEntity* StrokeDashArray() const;
    void SetStrokeDashArray(TkwDXFEntity* value);
    float StrokeDashOffset() const;
    void SetStrokeDashOffset(float value);
    uint8_t StrokeLineCap() const;
    void SetStrokeLineCap(uint8_t value);
    uint8_t StrokeLineJoin() const;
    void SetStrokeLineJoin(uint8_t value);
    float StrokeMiterlimit() const;
    void SetStrokeMiterlimit(float value);
    float StrokeOpacity() const;
    void SetStrokeOpacity(float value);
    float StrokeWidth() const;
    void SetStrokeWidth(float value);
    uint8_t TextAnchor() const;
    void SetTextAnchor(uint8_t value);
    uint8_t TextDecoration() const;
    void SetTextDecoration(uint8_t value);
    uint8_t VectorEffect() const;
    void SetVectorEffect(uint8_t value);

    // Neither hidden nor display none.
    bool IsDisplayed() const;
    // The outline's colour, layer, weight, line type and visibility.
    void ApplyPen(TkwDXFEntity& entity) const;
    // Pen, load and fill, then into the block when the stroke paints; freed otherwise.
    void AddStrokeEntity(TkwOwned<> entity);
    // The same for a list, with one common fill under everything in the block.
    void AddStrokeEntities(std::vector<TkwOwned<>> entities);
    // Gives the block an anonymous name of the database's when it has none.
    void EnsureBlockName();

    static TkwColorCAD svgConvertARGBToColorCAD(uint32_t color);
    // While off on a thread, a copy takes no block contents: its maker copies them itself.
    static bool CopyContents();
    static void SetCopyContents(bool value);
    // The outermost element load running on the thread (0 while none): nothing but copies
    // changes the drawing within one, so a copy made in it stands for its reloads.
    static uint64_t LoadPass();

protected:
    // Whether a load leaves what the element built standing, block loaded and all.
    virtual bool KeepsBuild() const { return false; }
    // The class's property set: 1 pen and brush, 2 font, 3 the full set.
    explicit TkwSVGContainer(int32_t propertiesKind);

    bool CanBuild() const;
    // A new entity in the block at the index (-1 appends); freed when the block refuses it.
    bool PlaceInBlock(TkwOwned<> entity, int32_t index);

private:
    template <class T>
    T ReadStyle(TkwPropertiesMask mask, T (TsvgPropertiesBase::*get)() const) const;
    template <class T, class V>
    void WriteStyle(TkwPropertiesMask mask, void (TsvgPropertiesBase::*set)(T), V value);
    void AddFillEntity(TkwOwned<TkwCADPolyPolygon> fill, uint32_t color, int32_t index);
    // A style field of the record; false for any other code.
    bool ApplyRecordField(const TkwExtData& item);
    void ClearOwnBlock();
    void CopyBlockEntities(const TkwDXFBlock& source);

    TkwSVGContainer* FContainer = nullptr;
    uint8_t FFlags = 0;
    std::string FID;
    std::unique_ptr<TsvgPropertiesBase> FProperties;
    std::unique_ptr<TFMatrix> FTMatrix;
};

// The items of an element's record, each with its record code: from the form drawing files keep
// it in (inside braces, a 1070 item with the code before each value) or as given.
std::vector<TkwExtData> SvgRecordItems(const TkwCADExtendedData& data);
// A record item's number whatever its type (0 for a text or point), and its point (X and Y of a
// 2-D one).
double SvgItemNumber(const TkwExtData& item);
// Its whole number: a real one out of range saturates, a NaN is 0.
int64_t SvgItemInt(const TkwExtData& item);
TFPoint SvgItemPoint(const TkwExtData& item);

// One boundary path of the entity's outline added to a curve polygon: circles, arcs,
// ellipses, splines and polylines; anything else adds nothing. False when nothing was added.
bool AddBoundaryOfEntity(TkwCADCurvePolygon& polygon, const TkwDXFEntity& entity);
// The entity's flattened points, closed, as one more polygon; false when it has none.
bool AddPolygonOfEntity(TkwCADPolyPolygon& polygon, const TkwDXFEntity& entity);

}  // namespace ravlin
