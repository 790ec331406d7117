#pragma once
// Turns what the mesher reports into drawing entities. Every segment (one face group, with a
// colour and a name) becomes a block "kwBrepBlock_<name>_<number>" in the blocks section with an
// insert of it; wire segments become flat 3-D polylines, iso-lines splines through their points,
// triangles 3D faces, and the area, volume and centre of mass of a segment invisible attributes
// of its insert. Segments nest; the database owns everything made here.
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/model/BrepEntities.h"
#include "CAD/model/Splines.h"

namespace ravlin {

class TkwDXFBlock;
class TkwDXFConverter;
class TkwDXFInsert;

// Marks the splines made of the mesher's iso-lines.
class TkwPolyline3D : public TkwDXFSpline {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwPolyline3D() = default;
};

// 1 (the default) writes the figures of segments as attributes of their inserts; any other
// value does not.
int32_t BrepFigureAttributes();
void SetBrepFigureAttributes(int32_t value);

// "#", "<", ">", blank, "/" and "?" become "$" and two upper-case hex digits.
std::string EscapeBrepBlockName(std::string_view name);

// A number the decimal comma way, as the figure attributes are written.
std::string FormatBrepFigure(double value);

class TkwCreatorEntityBase {
public:
    TkwCreatorEntityBase(TkwDXFConverter* conv, TkwDXFEntity* base);
    TkwCreatorEntityBase(const TkwCreatorEntityBase&) = delete;
    TkwCreatorEntityBase& operator=(const TkwCreatorEntityBase&) = delete;
    virtual ~TkwCreatorEntityBase() = default;

    // The base when no segment is open; else the current face, else the current block.
    TkwDXFEntity* GetCurrentParent() const;
    // Adds to the current target; answers the target.
    TkwDXFEntity* AddEntity(TkwDXFEntity* entity) { return DoAddEntity(entity); }
    // The entity a segment from first to last belongs to: the last child of the current parent
    // when the segment continues it, else a new one (isCreated set; not yet added).
    TkwDXFEntity* CreateEntity(const TkwObjectClass& cls, const TFPoint* first, const TFPoint* last,
                               bool& isCreated, bool forcedCreation);
    // AIndexFaceMap: -2 keeps the current face, another negative value clears it, 0 or more
    // makes a new index face.
    void BeginSegment(const TkwColorCAD& color, int32_t indexFaceMap, std::string_view name);
    // Restores the enclosing segment; a closed segment drops its empty faces and inserts and
    // loads what stays.
    void EndSegment();
    // A new entity of the class in the database, with the base's pen, not yet added.
    TkwDXFEntity* CreateChild(const TkwObjectClass& cls);

    // What the mesher calls; see the records in the binding.
    static int32_t BeginSegmentCallback(void* meshParam, int32_t indexFaceMap, const void* info);
    static int32_t EndSegmentCallback(void* meshParam);
    static int32_t WireSegmentCallback(const void* segment);
    static int32_t IsoSegmentCallback(const void* segment);
    static int32_t TriangleCallback(const void* triangles, void* meshParam);

    TkwDXFConverter* Converter() const { return FConverter; }
    TkwDXFEntity* Base() const { return FBase; }
    TkwDXFBlock* CurrentBlock() const { return FCurrentBlock; }
    TkwDXFInsert* CurrentInsert() const { return FCurrentInsert; }
    TkwBrepEntity* CurrentFace() const { return FCurrentFace; }

protected:
    virtual TkwDXFEntity* DoAddEntity(TkwDXFEntity* entity);
    virtual TkwBrepEntity* CreateIndexFace(int32_t indexFaceMap);
    virtual TkwBrepObjectTopology* CreateTopology(const TFPoint& centerMass, std::string_view name,
                                                  double area, double volume);
    virtual void SetCurrentFaceArea(double area);
    // True for the index faces of this creator, with their area.
    virtual bool IndexFaceArea(const TkwDXFEntity* entity, double& area) const;

    TkwDXFConverter* FConverter;
    TkwDXFEntity* FBase;
    TkwStackObject FStackBlock, FStackTopology, FStackInsert;
    TkwDXFBlock* FCurrentBlock = nullptr;
    TkwBrepEntity* FCurrentFace = nullptr;
    TkwBrepObjectTopology* FCurrentTopology = nullptr;
    TkwDXFInsert* FCurrentInsert = nullptr;

private:
    int32_t SegmentCallback(const void* segment, const TkwObjectClass& cls);
    void CloseBlock(TkwDXFBlock* block, TkwDXFInsert* insert);
    void LoadIndexFaceChildren(TkwDXFEntity* face);
    void AddFigure(TkwDXFInsert* insert, std::string_view name, const std::string& value);
};

}  // namespace ravlin
