#pragma once
// The structural elements of the SVG model: groups (with a view box and a clip outline), groups
// with a viewport of their own, links that name another element by id, and use elements that
// draw a copy of the element they name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapes.h"

namespace ravlin {

using TkwSvgContours = std::vector<std::vector<TFPoint>>;

class TkwSVGGroup : public TkwSVGContainer {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGGroup() = default;

    TsvgEntity GetSVGType() const override { return svgGroup; }
    // The view box, else the clip outline's box, else the insert's.
    TFRect Box() const override;
    // Content moves by minus the view box's corner before the group's own transformation.
    TFMatrix GetSVGMatrix() const override;
    // Its children are its block; it shows or hides them all and makes the clip box.
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    // The stored view box, or all zeros.
    TkwViewBox ViewBox() const { return FViewBox.value_or(TkwViewBox{}); }
    bool HasViewBox() const { return FViewBox.has_value(); }
    // A width or height not above 0 removes it.
    void SetViewBox(const TkwViewBox& value);
    // The clip outline: several contours, or one flat list (the first contour).
    bool ClipPolyPoints() const { return FClipPolyPoints; }
    const TkwSvgContours& ClipPoints() const { return FClipPoints; }
    void CreateClipPoints(bool polyPoints, const TkwSvgContours* source = nullptr);
    // A new contour, in the contour form.
    void AddClipContour() { FClipPoints.emplace_back(); }
    void AddClipFPoint(const TFPoint& point);
    void AddClipPoint(double x, double y, double z) { AddClipFPoint({x, y, z}); }
    void ClearClipPoints();
    const std::optional<TFRect>& ClipBox() const { return FClipBox; }

protected:
    TFMatrix GroupMatrix() const;

private:
    std::optional<TFRect> FClipBox;
    TkwSvgContours FClipPoints;
    bool FClipPolyPoints = false;
    std::optional<TkwViewBox> FViewBox;
};

// A nested viewport (an svg element inside another, or a symbol's instance): its view box is
// scaled into its size at its position.
class TkwSVGGroupDim : public TkwSVGGroup {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGGroupDim() = default;

    TsvgEntity GetSVGType() const override { return svgGroupDim; }
    TFMatrix GetSVGMatrix() const override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    double X1() const { return OptionalPointCoord(FPoint1, 0); }
    void SetX1(double value) { SetOptionalPointCoord(FPoint1, 0, value); }
    double Y1() const { return OptionalPointCoord(FPoint1, 1); }
    void SetY1(double value) { SetOptionalPointCoord(FPoint1, 1, value); }
    double Width() const { return OptionalPointCoord(FSize, 0); }
    void SetWidth(double value) { SetOptionalPointCoord(FSize, 0, value); }
    double Height() const { return OptionalPointCoord(FSize, 1); }
    void SetHeight(double value) { SetOptionalPointCoord(FSize, 1, value); }
    TFPoint Point1() const { return OptionalPointToFPoint(FPoint1); }
    void SetPoint1(const TFPoint& value) { SetOptionalPoint(FPoint1, {value.X, value.Y}); }
    TFPoint Size() const { return OptionalPointToFPoint(FSize); }
    void SetSize(const TFPoint& value) { SetOptionalPoint(FSize, {value.X, value.Y}); }

private:
    std::optional<TF2DPoint> FPoint1, FSize;
};

// Names another element by its id; the element is found when the link is built.
class TkwSVGLink : public TkwSVGEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGLink() : TkwSVGLink(3) {}

    TsvgEntity GetSVGType() const override { return svgLink; }
    int32_t PropertiesKind() const override { return 3; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;
    bool CopiesBlock() const override { return false; }

    // The element named, while it is in the database; null before it is found.
    TkwSVGContainer* Eref() const;
    const std::string& Href() const { return FHref; }
    // Forgets the element found before.
    void SetHref(std::string_view value);
    // Looks in the definitions block "*DEFS" first, then in every layout's block in order.
    void FindEref(TkwDXFConverter* converter);
    // Whether an element may be the one named.
    virtual bool IsErefClass(const TkwSVGContainer& element) const;
    // The element named, as the reader found it.
    void SetEref(TkwSVGContainer* element);

protected:
    explicit TkwSVGLink(int32_t propertiesKind) : TkwSVGEntity(propertiesKind) {}

private:
    TkwStoreRef FEref;
    std::string FHref;
};

// Draws a copy of the element it names, at its position and, for a viewport or symbol, scaled
// into its size. The copy takes its style from the use element.
class TkwSVGUse : public TkwSVGLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Copies made by uses inside copies go no deeper than this.
    static constexpr int kMaxCopyDepth = 8;
    // Copies one outermost use makes with everything it loads again, at most.
    static constexpr int kMaxCopies = 2000;

    TkwSVGUse() : TkwSVGLink(1) {}

    TsvgEntity GetSVGType() const override { return svgUse; }
    int32_t PropertiesKind() const override { return 1; }
    TFMatrix GetSVGMatrix() const override;
    // A copy made in the load running keeps standing while what it copied is unchanged.
    void ClearGeneratedEntities() override;
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    double X1() const { return FPoint1.X; }
    void SetX1(double value) { FPoint1.X = value; }
    double Y1() const { return FPoint1.Y; }
    void SetY1(double value) { FPoint1.Y = value; }
    double Width() const { return FSize.X; }
    void SetWidth(double value) { FSize.X = value; }
    double Height() const { return FSize.Y; }
    void SetHeight(double value) { FSize.Y = value; }
    TFPoint Point1() const { return {FPoint1.X, FPoint1.Y, 0}; }
    void SetPoint1(const TFPoint& value) { FPoint1 = {value.X, value.Y}; }
    TFPoint Size() const { return {FSize.X, FSize.Y, 0}; }
    void SetSize(const TFPoint& value) { FSize = {value.X, value.Y}; }

protected:
    bool KeepsBuild() const override;

private:
    // A use that names an element around it (through the style parents, copies included) is
    // an error: its copy would hold a copy of itself without end. It draws nothing.
    bool NamesItsOwnAncestor() const;
    // Whether the block holds the copy made of the same element for the same owner in the
    // load running: ancestors reload their children, and copying again each time made chains
    // of uses copy far more often than the copies they leave.
    bool KeepsCopy() const;

    TF2DPoint FPoint1{}, FSize{};
    // What the last copy was made of, for which owner, in which load; compared, never read.
    const TkwDXFEntity* FCopied = nullptr;
    const TkwSVGContainer* FCopiedFor = nullptr;
    const TkwSVGContainer* FCopiedFrom = nullptr;
    uint64_t FCopiedIn = 0;
};

// While one lives on a thread, the copies that uses make there share its budget: a reader
// keeps a whole document's copies bounded, however its uses nest and reload.
class TkwSvgCopyBudget {
public:
    explicit TkwSvgCopyBudget(int64_t copies);
    ~TkwSvgCopyBudget();
    TkwSvgCopyBudget(const TkwSvgCopyBudget&) = delete;
    TkwSvgCopyBudget& operator=(const TkwSvgCopyBudget&) = delete;
    // One copy from the budget in force; false once it is spent.
    static bool Take();

private:
    int64_t FSaved;
};

// Depth first through the block: a group or a leaf element whose id is the id (compared
// exactly); a group with another id is searched inside. Null when none has it.
TkwSVGContainer* FindSvgEntityByID(std::string_view id, const TkwDXFEntity* block);

// Registers the group, link and use classes beside the shapes (see RegisterSvgEntityClasses).
void RegisterSvgGroupClasses();

}  // namespace ravlin
