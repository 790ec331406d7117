#pragma once
// The boundary paths of an area entity (gradient fills, hatches, MPolygons), as the readers give
// them edge by edge, and their conversion into the closed point lists that filling and pattern
// generation work on. Part of the area entity's own data, not an object of the database.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/model/BoundaryCurves.h"

namespace ravlin {

class TkwDXFEntity;
struct TkwXmlField;

// Path flags of the formats.
inline constexpr uint8_t kBoundaryExternal = 1;
inline constexpr uint8_t kBoundaryPolyline = 2;
inline constexpr uint8_t kBoundaryDerived = 4;
inline constexpr uint8_t kBoundaryTextbox = 8;
inline constexpr uint8_t kBoundaryOutermost = 16;
inline constexpr uint8_t kBoundaryNotUsed = 0x80;

// The points of each used path in drawing order, one list a path.
using TkwBoundaryPolylines = std::vector<std::unique_ptr<TF2DPointList>>;

class TkwCADBoundaryData : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Ends within this distance meet; a larger gap splits a path.
    static constexpr double kJoinDistance = 0.005;

    std::string GetNodeName() const override { return "Boundaries"; }
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 1> XmlFields();

    int32_t Count() const { return int32_t(FBoundaries.size()); }
    // Null outside the list.
    Tkw2DBoundaryList* Boundaries(int32_t index) const;
    // A new empty path at the end; the reader adds its edges to it.
    Tkw2DBoundaryList* AddBoundaryList(uint8_t flags);
    // Appends copies of the source's paths that have edges; the paths held stay.
    void CopyBoundaries(const TkwCADBoundaryData& source);
    void ClearBoundaries(bool clearCapacity);
    void AssignBoundaryData(const TkwCADBoundaryData& source);

    // Replaces polylines by the points of the paths a fill of that kind uses. Edges are put in
    // chain order and turned to run along it; a path whose ends do not meet is split, the rest
    // going into a new path right after it with the same flags.
    void BuildBoundaryPolylines(TkwBoundaryPolylines& polylines, bool solid);
    // Replaces the paths by paths made of the entities' outlines; box becomes the union of
    // their boxes. A null entry ends the open path that loose lines and arcs go into.
    void SetBoundariesFromEntities(std::span<TkwDXFEntity* const> entities, bool keepOpen,
                                   TFRect& box);

    // Whether a fill of that kind leaves out a path with these flags.
    static bool IsSkipped(uint8_t flags, bool solid);

private:
    void SplitOff(size_t index, std::vector<std::unique_ptr<Tkw2DCurve>> rest);
    void ReadBoundary(TkwNodeSample* node, IkwResultNode* result);

    std::vector<std::unique_ptr<Tkw2DBoundaryList>> FBoundaries;
};

}  // namespace ravlin
