/*
 * Supplies a drawing's standard line types and arrow blocks, and keeps the choice of arrow for two
 * ends. StandardArrowBlock turns a kind into a block name for ArrowBlockByName, which returns the
 * block of that name or creates it, has BuildArrowBlock fill it and then loads it. The shapes are
 * made one entity at a time by a builder that gives them by-block colour and line weight.
 * SetFirstArrow and SetSecondArrow work apart from the blocks, on the caller's arrow record and
 * flag.
 */
#include "CAD/model/StandardObjects.h"

#include <array>
#include <string>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"

namespace ravlin {

namespace {

// In Elements a positive value is a dash, a negative one a gap and zero a dot; an empty list is an
// unbroken line.
struct TkwStandardLineType {
    std::string_view Name;
    std::vector<double> Elements;
};

const std::array<TkwStandardLineType, 8>& StandardLineTypeRows() {
    static const std::array<TkwStandardLineType, 8> rows = {{
        {"CONTINUOUS", {}},
        {"CENTER", {1.25, -0.25, 0.25, -0.25}},
        {"ISO dash", {1.2, -0.3}},
        {"ISO dot", {0, -0.3}},
        {"ISO dash dot", {1.2, -0.3, 0, -0.3}},
        {"ISO dash double-dot", {1.2, -0.3, 0, -0.3, 0, -0.3}},
        {"ISO dash triple-dot", {1.2, -0.3, 0, -0.3, 0, -0.3, 0, -0.3}},
        {"ISO dash long gaps", {1.2, -1.8}},
    }};
    return rows;
}

constexpr double kArrowSixth = 1.0 / 6.0;
// Half-heights at distance 1 from the tip, as tangents of 15 and 30 degrees: the full tip angles
// are 30 and 60 degrees.
constexpr double kArrowTan15 = 0.2679491924;
constexpr double kArrowTan30 = 0.5773502692;

// Adds one arrow entity to the block the way every arrow entity is made.
class TkwArrowBuilder {
public:
    TkwArrowBuilder(TkwDXFConverter* converter, TkwDXFEntity* block)
        : FConverter(converter), FBlock(block) {}

    void Line(TF2DPoint a, TF2DPoint b) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetPoint({a.X, a.Y, 0});
        line->SetPoint1({b.X, b.Y, 0});
        Add(std::move(line));
    }
    void Solid(TF2DPoint a, TF2DPoint b, TF2DPoint c, TF2DPoint d) {
        auto solid = MakeEntity<TkwDXFSolid>();
        solid->SetPoint({a.X, a.Y, 0});
        solid->SetPoint1({b.X, b.Y, 0});
        solid->SetPoint2({c.X, c.Y, 0});
        solid->SetPoint3({d.X, d.Y, 0});
        Add(std::move(solid));
    }
    void Circle(TF2DPoint centre, double radius) {
        auto circle = MakeEntity<TkwDXFCircle>();
        circle->SetPoint({centre.X, centre.Y, 0});
        circle->SetRadius(radius);
        Add(std::move(circle));
    }
    void Arc(TF2DPoint centre, double radius, double start, double end) {
        auto arc = MakeEntity<TkwDXFArc>();
        arc->SetPoint({centre.X, centre.Y, 0});
        arc->SetRadius(radius);
        arc->SetStartAngle(start);
        arc->SetEndAngle(end);
        Add(std::move(arc));
    }
    // A closed two-vertex polyline of the width; bulge 1 makes a round dot.
    void Polyline(double width, TF2DPoint a, TF2DPoint b, double bulge) {
        auto poly = MakeEntity<TkwDXFLWPolyline>();
        poly->SetClosed(true);
        poly->SetGlobalWidth(width);
        for (TF2DPoint p : {a, b}) {
            auto vertex = MakeEntity<TkwDXFVertex>();
            vertex->SetPoint({p.X, p.Y, 0});
            vertex->SetBulge(bulge);
            AddOwnedEntity(poly.get(), std::move(vertex));
        }
        Add(std::move(poly));
    }

private:
    template <class T>
    void Add(TkwOwned<T> owned) {
        // The raw pointer is taken first because the move empties owned. After a negative result
        // the entity may be gone, so it is not touched again. The load hooks run last, once colour
        // and weight are set.
        T* entity = owned.get();
        if (FConverter) FConverter->DoCreate(entity);
        if (AddOwnedEntity(FBlock, std::move(owned)) < 0) return;
        TkwColorCAD byBlock;
        byBlock.Color = 0;
        entity->SetColorCAD(byBlock);
        entity->SetLineWeight(fLineWeightByBlock);
        entity->LoadHooks(FConverter);
    }

    TkwDXFConverter* FConverter;
    TkwDXFEntity* FBlock;
};

}  // namespace

void CreateStandardLineTypes(TkwDXFConverter* converter, std::string_view prefix, bool uniform) {
    if (!converter) return;
    for (const TkwStandardLineType& row : StandardLineTypeRows()) {
        const std::string name = std::string(prefix) + std::string(row.Name);
        // The number passed is the row's last index: 3 for the four elements of CENTER, -1 for the
        // empty CONTINUOUS.
        converter->AddStandardLineType(name, uniform, int32_t(row.Elements.size()) - 1,
                                       row.Elements);
    }
}

void BuildArrowBlock(TkwDXFConverter* converter, TkwDXFEntity* block, int32_t kind) {
    if (!block) return;
    TkwArrowBuilder b(converter, block);
    auto closedBlankLines = [&] {
        b.Line({-1, kArrowSixth}, {0, 0});
        b.Line({0, 0}, {-1, -kArrowSixth});
        b.Line({-1, kArrowSixth}, {-1, -kArrowSixth});
    };
    switch (kind) {
        case 1:
            closedBlankLines();
            break;
        case 2:
            closedBlankLines();
            b.Line({0, 0}, {-1, 0});
            break;
        case 3:
            // The centre line is a circle of radius 0.25 and the width reaches 0.25 to each side
            // of it, so the dot is filled out to radius 0.5, where the line begins.
            b.Polyline(0.5, {-0.25, 0}, {0.25, 0}, 1);
            b.Line({-0.5, 0}, {-1, 0});
            break;
        case 4:
            b.Polyline(0.15, {-0.5, -0.5}, {0.5, 0.5}, 0);
            break;
        case 5:
            b.Line({-0.5, -0.5}, {0.5, 0.5});
            break;
        case 6:
            b.Line({-1, kArrowSixth}, {0, 0});
            b.Line({0, 0}, {-1, -kArrowSixth});
            b.Line({0, 0}, {-1, 0});
            break;
        case 7:
            b.Circle({0, 0}, 0.5);
            b.Line({0, 0}, {-1, 0});
            break;
        case 8:
            b.Circle({0, 0}, 0.5);
            b.Circle({0, 0}, 0.25);
            b.Line({-0.5, 0}, {-1, 0});
            break;
        case 9:
            b.Line({-0.5, 0.5}, {0, 0});
            b.Line({0, 0}, {-0.5, -0.5});
            b.Line({0, 0}, {-1, 0});
            break;
        case 10:
            b.Line({-1, kArrowTan15}, {0, 0});
            b.Line({0, 0}, {-1, -kArrowTan15});
            b.Line({0, 0}, {-1, 0});
            break;
        case 11:
            b.Polyline(0.5, {-0.0625, 0}, {0.0625, 0}, 1);
            break;
        case 12:
            b.Circle({0, 0}, 0.5);
            b.Line({-0.5, 0}, {-1, 0});
            break;
        case 13:
            b.Circle({0, 0}, 0.25);
            break;
        case 14:
            b.Line({-0.5, -0.5}, {0.5, -0.5});
            b.Line({0.5, -0.5}, {0.5, 0.5});
            b.Line({0.5, 0.5}, {-0.5, 0.5});
            b.Line({-0.5, 0.5}, {-0.5, -0.5});
            b.Line({-0.5, 0}, {-1, 0});
            break;
        case 15:
            // The corners run in a zigzag, the third below the first; listed around the square
            // they would fill a bow tie.
            b.Solid({-0.5, 0.5}, {0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5});
            b.Line({-0.5, 0}, {-1, 0});
            break;
        case 16:
            b.Line({0, kArrowTan30}, {-1, 0});
            b.Line({-1, 0}, {0, -kArrowTan30});
            b.Line({0, -kArrowTan30}, {0, kArrowTan30});
            break;
        case 17:
            b.Solid({0, kArrowTan30}, {-1, 0}, {0, -kArrowTan30}, {0, -kArrowTan30});
            break;
        case 18:
            // The second arc is the first turned by 180 degrees about the origin: the centre is
            // negated, and 102 and 168 become 282 and 348. The radius matches the centre's
            // distance from the origin, so the arcs meet there.
            b.Arc({0.44488802, -0.09133463}, 0.45416667, 102, 168);
            b.Arc({-0.44488802, 0.09133463}, 0.45416667, 282, 348);
            break;
        // Draws nothing; without its own case this kind would get the filled arrow.
        case 20:
            break;
        default:
            // The closed filled arrow, also for the user arrow and for no kind at all.
            b.Solid({-1, kArrowSixth}, {0, 0}, {-1, kArrowSixth}, {-1, -kArrowSixth});
            b.Line({-1, 0}, {-2, 0});
            break;
    }
}

TkwDXFBlock* ArrowBlockByName(TkwDXFConverter* converter, std::string_view name, int32_t kind,
                              TkwDXFEntity* layer) {
    if (!converter || name.empty()) return nullptr;
    // An existing block is returned as it is, with layer and kind ignored; a found entity that is
    // not a block gives null.
    if (TkwDXFEntity* found = converter->BlockByName(name))
        return dynamic_cast<TkwDXFBlock*>(found);
    TkwDXFEntity* blocks = converter->FindOrAddSection(csBlocks);
    auto* block =
        dynamic_cast<TkwDXFBlock*>(converter->NewNamedEntity(blocks, "TkwDXFBlock", name));
    if (!block) return nullptr;
    if (layer) block->SetLayer(layer);
    // Here -1 asks for the kind that belongs to the name. The signed byte turns 255 into -1, which
    // BuildArrowBlock draws as the closed filled arrow.
    if (kind == -1) kind = int8_t(GetArrowTypeByName(name, 0));
    BuildArrowBlock(converter, block, kind);
    converter->Loads(block);
    return block;
}

TkwDXFBlock* StandardArrowBlock(TkwDXFConverter* converter, int32_t kind, TkwDXFEntity* layer) {
    if (kind < 0 || kind > 20) return nullptr;
    return ArrowBlockByName(converter, GetArrowBlockName(uint8_t(kind)), kind, layer);
}

// While separate is false, a new first arrow changes both ends. With Blk1 at 3 and Blk2 at 5,
// setting the first to 5 clears separate and sets Blk to 5.
void SetFirstArrow(int8_t kind, TkwArrows& arrows, bool& separate) {
    if (!separate) {
        arrows.Blk = arrows.Blk1 = arrows.Blk2 = kind;
        return;
    }
    arrows.Blk1 = kind;
    if (arrows.Blk1 == arrows.Blk2) {
        separate = false;
        arrows.Blk = kind;
    }
}

// Unlike the first, a new second arrow splits a shared pair: Blk 1 with kind 4 gives Blk1 1, Blk2
// 4 and separate true. Kind 1 would split and rejoin at once, leaving separate false.
void SetSecondArrow(int8_t kind, TkwArrows& arrows, bool& separate) {
    if (!separate) {
        separate = true;
        arrows.Blk1 = arrows.Blk;
    }
    arrows.Blk2 = kind;
    if (arrows.Blk2 == arrows.Blk1) {
        separate = false;
        arrows.Blk = arrows.Blk1;
    }
}

}  // namespace ravlin
