/*
 * Turns the callbacks of a boundary-representation mesher into drawing entities below a base
 * entity. Beginning a segment creates a block plus an insert showing it and makes that block the
 * current target; line pieces then arrive one at a time and are joined to the last entity where
 * possible. Ending the segment restores the outer target from the stacks and then closes the
 * block, which removes empty parts, writes area and mass figures as attributes and loads the
 * content. Begin and end calls must therefore pair up, and a face's area has to come while its
 * segment is still open. Triangles bypass all this state and go straight to their receiver.
 */
#include "CAD/model/BrepCreator.h"

#include <atomic>
#include <cmath>

#include "CAD/base/Matrices.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Solids.h"
#include "platform/core/NumberText.h"

namespace ravlin {

// CreateEntity takes this class only as a request: what it makes is a TkwDXFSpline flagged
// FlagExtFitPolyline, so no object of this class comes from there.
KW_DEFINE_OBJECT_CLASS(TkwPolyline3D, TkwDXFSpline, {})

namespace {

// CloseBlock writes figure attributes only when this is exactly 1; any other value turns them off.
std::atomic<int32_t> gBrepFigureAttributes{1};
// Block names only need a number no other generated block carries at the same time.
std::atomic<uint64_t> gBrepBlockNumber{0};

// Index 0 is the ByBlock colour, so content of a generated block shows in the colour of the insert
// that places it.
const TkwColorCAD kBrepByBlock{acIndexColor, 0, {}};

// Compares axis by axis, not by distance, so points that differ by 1e-9 on all three axes still
// count as the same.
bool BrepCreatorSamePoint(const TFPoint& a, const TFPoint& b) {
    return std::abs(a.X - b.X) <= 1e-9 && std::abs(a.Y - b.Y) <= 1e-9 &&
           std::abs(a.Z - b.Z) <= 1e-9;
}

bool BrepFinitePoint(const TFPoint& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

// One coordinate beyond the limit on either side of zero is enough.
bool BrepFarPoint(const TFPoint& p) {
    constexpr double far = 9e9;
    return std::abs(p.X) > far || std::abs(p.Y) > far || std::abs(p.Z) > far;
}

// Sums the straight distances between neighbouring fit points; fewer than two points give 0, as do
// repeated copies of one point.
double BrepFitLength(const TkwDXFSpline& spline) {
    double length = 0;
    const TFPointList& fit = spline.Fit();
    for (int32_t i = 1; i < fit.Count(); ++i) {
        const TFPoint a = fit[i - 1], b = fit[i];
        length += std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y) +
                            (b.Z - a.Z) * (b.Z - a.Z));
    }
    return length;
}

// The parameter is the address of a creator pointer, not the creator itself, hence the extra
// dereference. The result can be null either way, so callers test it.
TkwCreatorEntityBase* CreatorOfMeshParam(void* meshParam) {
    return meshParam ? *static_cast<TkwCreatorEntityBase**>(meshParam) : nullptr;
}

}  // namespace

int32_t BrepFigureAttributes() {
    return gBrepFigureAttributes;
}

void SetBrepFigureAttributes(int32_t value) {
    gBrepFigureAttributes = value;
}

// Each special character becomes '$' and its two-digit hex code: "a b" gives "a$20b" and "x/y"
// gives "x$2Fy". A '$' already in the name stays as it is, so different names can give the same
// text; the number added in BeginSegment keeps block names apart.
std::string EscapeBrepBlockName(std::string_view name) {
    static constexpr std::string_view special = "#<> /?";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (special.find(c) == std::string_view::npos) {
            out += c;
            continue;
        }
        // Made unsigned first so that the shift gives an index from 0 to 15.
        const auto code = static_cast<uint8_t>(c);
        out += '$';
        out += hex[code >> 4];
        out += hex[code & 15];
    }
    return out;
}

std::string FormatBrepFigure(double value) {
    return platform::FormatGeneral(value, 15, ',');
}

TkwCreatorEntityBase::TkwCreatorEntityBase(TkwDXFConverter* conv, TkwDXFEntity* base)
    : FConverter(conv), FBase(base) {}

// Without an open block everything goes to the base entity, even if a face is set. Inside a block
// an open face takes precedence over the block.
TkwDXFEntity* TkwCreatorEntityBase::GetCurrentParent() const {
    if (!FCurrentBlock) return FBase;
    if (FCurrentFace) return FCurrentFace;
    return FCurrentBlock;
}

// Returns the container, not the entity, and does so even when the container refused the entity
// and it was dropped.
TkwDXFEntity* TkwCreatorEntityBase::DoAddEntity(TkwDXFEntity* entity) {
    TkwDXFEntity* target = GetCurrentParent();
    if (!entity || !target) return target;
    // The entity is in the database's store already; a refusing target leaves it to be dropped.
    if (target->AddEntity(entity) < 0 && FConverter) FConverter->DropObject(entity);
    return target;
}

// The result belongs to the converter but has no parent yet; the caller must add it or put it in a
// slot. Null comes back without a converter or for a class that cannot be created.
TkwDXFEntity* TkwCreatorEntityBase::CreateChild(const TkwObjectClass& cls) {
    if (!FConverter || !cls.Create) return nullptr;
    TkwDXFEntity* entity = FConverter->Adopt(MakeEntityOfClass(cls));
    if (!entity) return nullptr;
    if (FBase) {
        entity->SetLineTypeScale(FBase->LineTypeScale());
        // Directly below the base the child copies the base's colour; inside a block it is ByBlock
        // and follows the insert.
        entity->SetColorCAD(GetCurrentParent() == FBase ? FBase->ColorCAD() : kBrepByBlock);
        entity->SetLineType(FBase->LineType());
        entity->SetLayer(FBase->Layer());
    }
    return entity;
}

// Extends the last child if the new piece fits on it, otherwise makes a new entity. With isCreated
// false the result already sits in the parent and must not be added again; with true the caller
// has to add it.
TkwDXFEntity* TkwCreatorEntityBase::CreateEntity(const TkwObjectClass& cls, const TFPoint* first,
                                                 const TFPoint* last, bool& isCreated,
                                                 bool forcedCreation) {
    isCreated = false;
    const bool isoLine = &cls == &TkwPolyline3D::ClassInfo();
    const TkwObjectClass& wanted = isoLine ? TkwDXFSpline::ClassInfo() : cls;
    TkwDXFEntity* parent = GetCurrentParent();
    if (parent && first && parent->Count() > 0) {
        TkwDXFEntity* lastChild = nullptr;
        // Inserts are passed over, so a nested block placed between two pieces does not break the
        // line being built.
        for (int32_t i = parent->Count() - 1; i >= 0 && !lastChild; --i) {
            TkwDXFEntity* child = parent->GetEntity(i);
            if (child && !child->IsInsert()) lastChild = child;
        }
        // Class records are compared by address, so an entity of a derived class does not match.
        if (lastChild && &lastChild->ClassType() == &wanted) {
            if (auto* spline = ObjectAs<TkwDXFSpline>(lastChild)) {
                if (spline->FitCount() > 0 &&
                    BrepCreatorSamePoint(spline->GetFitPoint(spline->FitCount() - 1), *first)) {
                    if (last) {
                        // Each vertex is stored twice, matching the start below: pieces A-B and
                        // B-C give A, A, B, B, C, C. A spline is continued only where the ends
                        // meet, and forcedCreation plays no part for it.
                        spline->AddFit(*last);
                        spline->AddFit(*last);
                    }
                    return spline;
                }
            } else if (auto* flat = ObjectAs<TkwFlatPoly3D>(lastChild)) {
                // A gap or forcedCreation starts a new run inside the same entity instead of a new
                // entity. After A-B, the piece B-C adds only C, while D-E adds D as a start and
                // then E.
                if (flat->PCount() == 0 || !BrepCreatorSamePoint(flat->XYLast(), *first) ||
                    forcedCreation)
                    flat->AddSegmentPoint(*first, true);
                if (last) flat->AddSegmentPoint(*last, false);
                return flat;
            }
        }
    }
    isCreated = true;
    TkwDXFEntity* entity = CreateChild(wanted);
    if (auto* spline = ObjectAs<TkwDXFSpline>(entity)) {
        if (isoLine) spline->SetFlagsExtented(TkwDXFSpline::FlagExtFitPolyline);
        if (first && last) {
            spline->AddFit(*first);
            spline->AddFit(*first);
            spline->AddFit(*last);
            spline->AddFit(*last);
        }
    } else if (auto* flat = ObjectAs<TkwFlatPoly3D>(entity)) {
        if (first && last) {
            flat->AddSegmentPoint(*first, true);
            flat->AddSegmentPoint(*last, false);
        }
    }
    return entity;
}

// The index picks the face: 0 or more creates one, -2 keeps the current one so that it goes on
// receiving entities, and other negative values leave none. Without a converter or a block nothing
// is pushed.
void TkwCreatorEntityBase::BeginSegment(const TkwColorCAD& color, int32_t indexFaceMap,
                                        std::string_view name) {
    if (!FConverter) return;
    TkwDXFBlock* block = static_cast<TkwDXFBlock*>(FConverter->Adopt(MakeBlock()));
    if (!block) return;
    // The outer state is saved even when it is null, so that ending the outermost segment leads
    // back to the base entity.
    FStackBlock.Push(FCurrentBlock);
    FStackTopology.Push(FCurrentTopology);
    FStackInsert.Push(FCurrentInsert);
    // For example, the name "Part 1" with number 7 gives "kwBrepBlock_Part$201_7".
    block->SetName("kwBrepBlock_" + EscapeBrepBlockName(name) + "_" +
                   platform::FormatUInt(++gBrepBlockNumber));
    if (TkwDXFGroup* blocks = FConverter->GetSection(csBlocks)) blocks->AddEntity(block);
    // Must come before FCurrentBlock changes: GetCurrentParent still gives the outer container
    // here, and the insert belongs there, not in the block it shows.
    auto* insert = static_cast<TkwDXFInsert*>(CreateChild(TkwDXFInsert::ClassInfo()));
    if (insert) {
        AddEntity(insert);
        insert->SetBlock(block);
        insert->SetColorCAD(color);
    }
    FCurrentInsert = insert;
    FCurrentBlock = block;
    if (indexFaceMap >= 0) {
        FCurrentFace = CreateIndexFace(indexFaceMap);
        // Added to the block directly, because FCurrentFace is already set and GetCurrentParent
        // would return the face itself.
        if (FCurrentFace && block->AddEntity(FCurrentFace) < 0) {
            FConverter->DropObject(FCurrentFace);
            FCurrentFace = nullptr;
        }
    } else if (indexFaceMap != -2) {
        FCurrentFace = nullptr;
    }
}

// The face is cleared, not restored, so after an inner segment ends new entities go to the outer
// block. Block and insert are kept in locals because the pops overwrite the fields before
// CloseBlock needs them.
void TkwCreatorEntityBase::EndSegment() {
    FCurrentFace = nullptr;
    TkwDXFBlock* block = FCurrentBlock;
    TkwDXFInsert* insert = FCurrentInsert;
    bool closed = true;
    if (FStackBlock.Count() > 0) {
        FCurrentBlock = static_cast<TkwDXFBlock*>(FStackBlock.Pop());
        FCurrentTopology = static_cast<TkwBrepObjectTopology*>(FStackTopology.Pop());
        FCurrentInsert = static_cast<TkwDXFInsert*>(FStackInsert.Pop());
        closed = FCurrentBlock != block;
    } else {
        FCurrentBlock = nullptr;
        FCurrentInsert = nullptr;
    }
    if (closed && block) CloseBlock(block, insert);
}

// Runs when the block closes, since a spline may still gain points until then and its length is
// not final earlier.
void TkwCreatorEntityBase::LoadIndexFaceChildren(TkwDXFEntity* face) {
    for (int32_t i = 0; i < face->Count(); ++i) {
        TkwDXFEntity* child = face->GetEntity(i);
        if (!child) continue;
        auto* spline = dynamic_cast<TkwDXFSpline*>(child);
        if (spline && spline->FitCount() > 0 && BrepFitLength(*spline) < 1e-9) {
            // A spline that never leaves its point is drawn as a point-long line.
            auto* line = static_cast<TkwDXFLine*>(CreateChild(TkwDXFLine::ClassInfo()));
            if (line) {
                line->SetPoint(spline->GetFitPoint(0));
                line->SetPoint1(spline->GetFitPoint(0));
                // The line takes the spline's slot before the spline is dropped, so the order and
                // the index stay valid and the face does not keep a dropped entity.
                face->SetEntity(i, line);
                FConverter->DropObject(spline);
                child = line;
            }
        }
        FConverter->Loads(child);
    }
}

// Inner segments end first, so nested blocks have already been pruned here. A block whose parts
// were all removed counts as empty in turn and disappears with its insert.
void TkwCreatorEntityBase::CloseBlock(TkwDXFBlock* block, TkwDXFInsert* insert) {
    const bool figures = BrepFigureAttributes() == 1;
    for (int32_t i = 0; i < block->Count(); ++i) {
        TkwDXFEntity* child = block->GetEntity(i);
        if (!child) continue;
        double area = 0;
        if (IndexFaceArea(child, area)) {
            if (child->Count() == 0) {
                // The next child moves into the freed slot, so the index steps back to avoid
                // skipping it. The entry leaves the block before the object is dropped.
                block->DeleteEntity(i--);
                FConverter->DropObject(child);
                continue;
            }
            LoadIndexFaceChildren(child);
        } else if (auto* inner = dynamic_cast<TkwDXFInsert*>(child)) {
            TkwDXFBlock* innerBlock = inner->Block();
            if (!innerBlock || innerBlock->Count() == 0) {
                block->DeleteEntity(i--);
                FConverter->DropObject(inner);
                if (innerBlock) FConverter->DeleteBlock(innerBlock, true);
                continue;
            }
            if (figures)
                for (int32_t k = 0; k < innerBlock->Count(); ++k)
                    if (IndexFaceArea(innerBlock->GetEntity(k), area)) {
                        // The first index face of the inner block supplies the area for the insert
                        // showing that block.
                        AddFigure(inner, "Area", FormatBrepFigure(area));
                        break;
                    }
        }
        FConverter->Loads(child);
    }
    if (insert && figures && insert->Block())
        for (int32_t k = 0; k < insert->Block()->Count(); ++k)
            if (auto* topology =
                    dynamic_cast<TkwBrepObjectTopology*>(insert->Block()->GetEntity(k))) {
                const TFPoint c = topology->CenterMass();
                AddFigure(insert, "CenterMass",
                          FormatBrepFigure(c.X) + "; " + FormatBrepFigure(c.Y) + "; " +
                              FormatBrepFigure(c.Z));
                // A volume of zero or less gets no attribute, whereas the area is written whatever
                // its value. Only the first topology in the block is used.
                if (topology->Volume() > 0)
                    AddFigure(insert, "Volume", FormatBrepFigure(topology->Volume()));
                AddFigure(insert, "Area", FormatBrepFigure(topology->Area()));
                AddFigure(insert, "OriginalName", topology->OriginalName());
                break;
            }
    FConverter->Loads(block);
}

// Stores the figure as an attribute that is not displayed, with the same string as text and value.
void TkwCreatorEntityBase::AddFigure(TkwDXFInsert* insert, std::string_view name,
                                     const std::string& value) {
    TkwOwned<TkwDXFAttrib> attrib = MakeEntity<TkwDXFAttrib>();
    attrib->SetNotAppear(true);
    attrib->SetTag(name);
    attrib->SetText(value);
    attrib->SetValue(value);
    // The matrix has to be computed before it is read; transforming the origin with it puts the
    // attribute at the insert's own position.
    insert->CalcMatrix();
    attrib->SetPoint(TransformFPoint(TFPoint{}, insert->GetMatrix()));
    attrib->SetHeight(1);
    // Moving the owner away empties it, so the plain pointer is taken first. It is used only if
    // the insert accepted the attribute.
    TkwDXFAttrib* raw = attrib.get();
    if (AddOwnedEntity(insert, std::move(attrib)) >= 0) FConverter->Loads(raw);
}

// Only builds the face; BeginSegment adds it to the block. The owner is null when the base is not
// a TkwBrepGroup.
TkwBrepEntity* TkwCreatorEntityBase::CreateIndexFace(int32_t indexFaceMap) {
    auto* face = FConverter->MakeObject<TkwBrepIndexFace>();
    if (FBase) {
        face->SetLayer(FBase->Layer());
        face->SetLineType(FBase->LineType());
    }
    face->SetColorCAD(kBrepByBlock);
    face->SetBrepOwner(dynamic_cast<TkwBrepGroup*>(FBase));
    face->SetIndexFaceMap(indexFaceMap);
    face->SetReferenceToTopology(FCurrentTopology);
    return face;
}

TkwBrepObjectTopology* TkwCreatorEntityBase::CreateTopology(const TFPoint& centerMass,
                                                            std::string_view name, double area,
                                                            double volume) {
    auto* topology = FConverter->MakeObject<TkwBrepObjectTopology>();
    if (FBase) {
        topology->SetLayer(FBase->Layer());
        topology->SetLineType(FBase->LineType());
    }
    topology->SetColorCAD(kBrepByBlock);
    topology->SetBrepOwner(dynamic_cast<TkwBrepGroup*>(FBase));
    topology->SetCenterMass(centerMass);
    topology->SetOriginalName(name);
    topology->SetArea(area);
    topology->SetVolume(volume);
    return topology;
}

// Has no effect unless an index face is current, so an area reported after EndSegment is ignored.
void TkwCreatorEntityBase::SetCurrentFaceArea(double area) {
    if (auto* face = dynamic_cast<TkwBrepIndexFace*>(FCurrentFace)) face->SetArea(area);
}

// Also serves as the type test in CloseBlock: true means an index face, even one with area 0. On
// false the area argument is left unchanged.
bool TkwCreatorEntityBase::IndexFaceArea(const TkwDXFEntity* entity, double& area) const {
    if (!entity || &entity->ClassType() != &TkwBrepIndexFace::ClassInfo()) return false;
    area = static_cast<const TkwBrepIndexFace*>(entity)->Area();
    return true;
}

// ----- callbacks

int32_t TkwCreatorEntityBase::BeginSegmentCallback(void* meshParam, int32_t indexFaceMap,
                                                   const void* info) {
    TkwCreatorEntityBase* creator = CreatorOfMeshParam(meshParam);
    if (!creator) return 0;
    const auto* segment = static_cast<const TkwTolvaneSegmentInfo*>(info);
    // A call carrying figures opens no segment, so no end call may follow it: -4 gives the area of
    // the current face, -3 the data of a whole body, and other indices are ignored.
    if (segment && segment->HasFigures > 0) {
        if (indexFaceMap == -4) {
            creator->SetCurrentFaceArea(segment->Area);
        } else if (indexFaceMap == -3) {
            TkwBrepObjectTopology* topology =
                creator->CreateTopology(segment->CenterMass, segment->Name ? segment->Name : "",
                                        segment->Area, segment->Volume);
            topology->SetReferenceToContainer(creator->AddEntity(topology));
        }
        return 0;
    }
    TkwColorCAD color = kBrepByBlock;
    if (segment && segment->HasColor) {
        // Maps 0..1 to 0..255 with rounding and clamps what lies outside. Red takes the lowest
        // byte: red 1, green 0.5, blue 0 gives 255 + 128 * 256 = 33023.
        auto channel = [](double v) {
            return static_cast<uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L));
        };
        color = {
            acRGBColor,
            channel(segment->Red) | channel(segment->Green) << 8 | channel(segment->Blue) << 16,
            {}};
    }
    creator->BeginSegment(color, indexFaceMap, segment && segment->Name ? segment->Name : "");
    return 0;
}

int32_t TkwCreatorEntityBase::EndSegmentCallback(void* meshParam) {
    if (TkwCreatorEntityBase* creator = CreatorOfMeshParam(meshParam)) creator->EndSegment();
    return 0;
}

// Returns 1 only for a coordinate that is not finite. A piece is skipped with 0 when both ends are
// far out; with one far end it is kept.
int32_t TkwCreatorEntityBase::SegmentCallback(const void* segment, const TkwObjectClass& cls) {
    const auto& s = *static_cast<const TkwTolvaneSegment*>(segment);
    if (!BrepFinitePoint(s.First) || !BrepFinitePoint(s.Second)) return 1;
    if (BrepFarPoint(s.First) && BrepFarPoint(s.Second)) return 0;
    bool created = false;
    // Continuation 0 forces a new run in a flat polyline even if the ends meet.
    TkwDXFEntity* entity = CreateEntity(cls, &s.First, &s.Second, created, s.Continuation == 0);
    if (created) AddEntity(entity);
    return 0;
}

// The creator comes from the segment itself, not from a mesh parameter. Wire pieces become runs of
// a flat polyline.
int32_t TkwCreatorEntityBase::WireSegmentCallback(const void* segment) {
    if (!segment) return 0;
    auto* creator =
        static_cast<TkwCreatorEntityBase*>(static_cast<const TkwTolvaneSegment*>(segment)->Creator);
    return creator ? creator->SegmentCallback(segment, TkwFlatPoly3D::ClassInfo()) : 0;
}

// Differs from the wire callback only in the class requested, which leads CreateEntity to make
// flagged splines.
int32_t TkwCreatorEntityBase::IsoSegmentCallback(const void* segment) {
    if (!segment) return 0;
    auto* creator =
        static_cast<TkwCreatorEntityBase*>(static_cast<const TkwTolvaneSegment*>(segment)->Creator);
    return creator ? creator->SegmentCallback(segment, TkwPolyline3D::ClassInfo()) : 0;
}

// The mesh parameter is a TkwBrepTriangleReceiver here, not the creator pointer the segment
// callbacks take, so the two must not be swapped.
int32_t TkwCreatorEntityBase::TriangleCallback(const void* triangles, void* meshParam) {
    if (!triangles || !meshParam) return 0;
    TkwDXFEntity* receiver = static_cast<TkwBrepTriangleReceiver*>(meshParam)->Receiver;
    const auto& list = *static_cast<const TkwTolvaneTriangles*>(triangles);
    if (!receiver || !list.Corners) return 0;
    for (int32_t i = 0; i < list.Count; ++i) {
        // Triangle i owns corners 3i to 3i + 2, so i = 2 reads 6, 7 and 8. Widening before the
        // multiplication avoids 32-bit overflow on large meshes.
        const TFPoint* corner = list.Corners + 3 * static_cast<size_t>(i);
        TkwOwned<TkwDXF3dFace> face = MakeEntity<TkwDXF3dFace>();
        // In a DXF 3DFACE the bits 1, 2, 4 and 8 each hide one edge, so 15 hides all four.
        face->SetFlags(15);
        face->SetPoint(corner[0]);
        face->SetPoint1(corner[1]);
        face->SetPoint2(corner[2]);
        // A 3DFACE has four corners; repeating the third makes it a triangle.
        face->SetPoint3(corner[2]);
        face->SetColorCAD(kBrepByBlock);
        face->SetLineType(receiver->LineType());
        face->SetLayer(receiver->Layer());
        AddOwnedEntity(receiver, std::move(face));
    }
    return 0;
}

}  // namespace ravlin
