/*
 * Converts the SVG text elements into text entities. A text node gathers its content as pieces,
 * plain strings or child elements, and builds from them either one run or a group of runs.
 * Applying the attributes collects x, y, dx and dy in FPlace, and SetTextPosition combines these
 * with the place where the previous run ended, so a run has to be loaded before the next one is
 * placed. A child that may make the first run borrows its parent's place through a pointer for the
 * length of its conversion. References to text or paths elsewhere are resolved through the reader.
 */
#include "CAD/import/svg/SvgTextNodes.h"

#include "CAD/base/Matrices.h"
#include "CAD/base/XmlValues.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgTexts.h"
#include "CAD/model/Blocks.h"

namespace ravlin {

namespace {

// Axis 0 is X and axis 1 is Y, the same numbering as in FPlace.Given. The result is a reference so
// that callers can write through it.
double& Coord(TFPoint& p, int32_t axis) {
    return axis ? p.Y : p.X;
}

// The pieces as one text, each child element's text in its place.
std::string ExpandPieces(const std::vector<TsvgNode::TContentPiece>& pieces, int32_t depth) {
    // The order of the content is kept: "a", a tspan holding "b", then "c" give "abc". At the
    // nesting limit a child's text is left out instead of being followed further.
    std::string text;
    for (const TsvgNode::TContentPiece& piece : pieces) {
        if (!piece.Child) {
            text += piece.Text;
        } else if (depth < TsvgReader::kMaxNesting) {
            // A text node is asked through GetNodeText, because a tref answers with the text it
            // refers to and not with its own content.
            auto* run = dynamic_cast<TsvgNode_TEXT*>(piece.Child);
            text +=
                ExpandPieces(run ? run->GetNodeText() : piece.Child->ContentPieces(), depth + 1);
        }
    }
    return text;
}

std::string CollectEntityTextAt(const TkwSVGContainer* entity, int32_t depth) {
    // The depth limit also ends the walk when uses refer to each other in a circle. The null test
    // covers block entries that are not SVG containers and uses without a target.
    if (!entity || depth > TsvgReader::kMaxNesting) return {};
    switch (entity->GetSVGType()) {
        case svgContainer:
        case svgGroup:
        case svgGroupDim: {
            std::string text;
            const TkwDXFBlock* block = entity->OwnBlock();
            // Texts are joined in block order with nothing between them, so "ab" and "cd" become
            // "abcd".
            for (int32_t i = 0; block && i < block->Count(); ++i)
                text += CollectEntityTextAt(dynamic_cast<TkwSVGContainer*>(block->GetEntity(i)),
                                            depth + 1);
            return text;
        }
        case svgText:
            return static_cast<const TkwSVGText*>(entity)->Text();
        case svgUse:
            return CollectEntityTextAt(static_cast<const TkwSVGUse*>(entity)->Eref(), depth + 1);
        default:
            return {};
    }
}

// The last run of the owner other than the one being placed.
const TkwSVGText* PreviousRun(const TkwSVGContainer& owner, const TkwSVGText& run) {
    const TkwDXFBlock* block = owner.OwnBlock();
    if (!block) return nullptr;
    // The run being placed may already be the last entity, so it is stepped over. Just the one
    // entity before it is looked at; if that is no text, there is no run to continue from.
    int32_t i = block->Count() - 1;
    if (i >= 0 && block->GetEntity(i) == &run) --i;
    return i >= 0 ? dynamic_cast<const TkwSVGText*>(block->GetEntity(i)) : nullptr;
}

}  // namespace

// A character other than a digit, minus or point ends a number, so spaces, commas and unit letters
// all separate. A number times the factor fills the chosen axis and leaves the other at 0, which
// lets SetPositionList merge the axes by adding. "1.5.5" with factor 2 on axis 0 gives (3, 0) and
// (1, 0).
std::vector<TFPoint> ParsePositionList(std::string_view text, int32_t coordinate, double factor) {
    std::vector<TFPoint> points;
    std::string number;
    bool minus = false, point = false;
    auto store = [&] {
        // Two separators in a row, or one at the end of the text, arrive here without a number and
        // add no point.
        if (number.empty()) return;
        TFPoint p{0, 0, 0};
        Coord(p, coordinate) = StrToFloatDot(number) * factor;
        points.push_back(p);
        number.clear();
        minus = point = false;
    };
    for (const char c : text) {
        if (c == '-' || c == '.') {
            // store() clears both flags, so the flag for this character is set after it, not
            // before. "-1-2" becomes -1 and -2 this way.
            bool& seen = c == '-' ? minus : point;
            // A second sign or point begins the next number.
            if (seen) store();
            (c == '-' ? minus : point) = true;
            number += c;
        } else if (c >= '0' && c <= '9') {
            number += c;
        } else {
            store();
        }
    }
    store();
    return points;
}

// Merges the values of one axis into a list that may already hold the other. The shorter side
// repeats its last value: x "1 2 3" followed by y "10 20" gives (1, 10), (2, 20), (3, 20). Because
// values are added, a list left from an earlier conversion would shift the result.
void SetPositionList(std::vector<TFPoint>& list, const std::vector<TFPoint>& points) {
    if (points.empty()) return;
    if (list.empty()) {
        list = points;
        return;
    }
    while (list.size() < points.size()) list.push_back(list.back());
    for (size_t i = 0; i < list.size(); ++i) {
        const TFPoint& p = points[std::min(i, points.size() - 1)];
        list[i].X += p.X;
        list[i].Y += p.Y;
    }
}

std::string CollectEntityText(const TkwSVGContainer* entity) {
    return CollectEntityTextAt(entity, 0);
}

// ---------------------------------------------------------------------------------------------
// text

std::unique_ptr<TkwNodeSample> TsvgNode_TEXT::NewInstance() const {
    return std::make_unique<TsvgNode_TEXT>();
}

std::vector<TsvgNode::TContentPiece> TsvgNode_TEXT::GetNodeText() {
    return ContentPieces();
}

TkwSVGContainer* TsvgNode_TEXT::CreateEntity(TkwSVGContainer* owner) {
    // The node's state belongs to a single conversion. FPlace must start empty since its lists are
    // added to, and FEnt tells at the end whether a builder made anything.
    FEnt = nullptr;
    FPlace = {};
    if (!Reader()) return nullptr;
    const std::vector<TContentPiece> pieces = GetNodeText();
    bool children = false;
    std::string plain;
    for (const TContentPiece& piece : pieces) {
        children |= piece.Child != nullptr;
        plain += piece.Text;
    }
    if (!children && TrimXml(plain).empty()) return nullptr;
    // Without children there is one run, and a text with children becomes a group. Another element
    // with children, such as a tspan, is flattened into a single run, so positions and styles on
    // elements nested in it have no effect.
    if (!children)
        BuildSingleText(owner, plain);
    else if (SVGNodeID() == niTEXT)
        BuildTextRuns(owner, pieces);
    else
        BuildSingleText(owner, ExpandPieces(pieces, 0));
    if (FEnt) Reader()->Conv().Loads(FEnt);
    FPlace = {};
    return FEnt;
}

void TsvgNode_TEXT::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    const bool offset = tag == idDX || tag == idDY;
    if (tag != idX && tag != idY && !offset) return;
    const int32_t axis = tag == idY || tag == idDY ? 1 : 0;
    const std::string value = attribute.ValueAsStr();
    // One factor serves the whole list, because the unit is taken from the full attribute value.
    // Axis and font size go along for units that depend on them.
    const double factor =
        Reader() ? Reader()->UnitFactor(StrToUnitsOfMeasurements(value), axis, entity.FontSize())
                 : 1;
    const std::vector<TFPoint> points = ParsePositionList(value, axis, factor);
    // An attribute without a number counts as not given, so its axis still continues from the
    // previous run.
    if (points.empty()) return;
    SetPositionList(offset ? FPlace.PointsD : FPlace.Points1, points);
    (offset ? FPlace.GivenD : FPlace.Given)[axis] = true;
}

// ApplyAttributes fills FPlace and so has to come before SetTextPosition. If GetRunOwner gives
// null, no previous run is looked for and the run keeps its own anchor.
void TsvgNode_TEXT::BuildSingleText(TkwSVGContainer* owner, std::string_view text) {
    auto* run = Reader()->CreateNodeEntity<TkwSVGText>(owner);
    FEnt = run;
    run->SetText(TrimXml(text));
    ApplyAttributes(*run);
    SetTextPosition(*run, GetRunOwner(owner));
}

void TsvgNode_TEXT::BuildTextRuns(TkwSVGContainer* owner,
                                  const std::vector<TContentPiece>& pieces) {
    TsvgReader& reader = *Reader();
    auto* group = reader.CreateNodeEntity<TkwSVGGroup>(owner);
    FEnt = group;
    ApplyAttributes(*group);
    TkwDXFBlock* block = group->OwnBlock();
    auto runs = [block] { return block ? block->Count() : 0; };
    // The element's own position places its first run only; later runs continue.
    bool first = true;
    for (const TContentPiece& piece : pieces) {
        // Comparing the counts shows whether the piece really made an entity. White space or a
        // blank tspan makes none and leaves the place to the next piece: with x="10", a blank
        // tspan followed by "ab" still puts "ab" at 10.
        const int32_t before = runs();
        if (piece.Child) {
            auto* child = dynamic_cast<TsvgNode_TEXT*>(piece.Child);
            if (child && first) child->SetFirstPlace(&FPlace);
            reader.ProcessNode(group, *piece.Child);
            // The pointer leads to this node's FPlace, which is cleared after the first run, so
            // the child must not keep it.
            if (child) child->SetFirstPlace(nullptr);
        } else if (const std::string_view text = TrimXml(piece.Text); !text.empty()) {
            auto* run = reader.CreateNodeEntity<TkwSVGText>(group);
            run->SetText(text);
            SetTextPosition(*run, group);
            // Loaded at once, because the next run reads this one's box to find where it starts.
            reader.Conv().Loads(run);
        }
        if (first && runs() > before) {
            first = false;
            FPlace = {};
        }
    }
    // The runs are laid out from the start and the group is then shifted as a whole. With a box
    // from 10 to 50, anchor 1 gives x = 30 and a shift of -20, which centres the text on 10;
    // anchor 2 gives x = 50 and a shift of -40, so the text ends at 10.
    const uint8_t anchor = group->TextAnchor();
    if ((anchor == 1 || anchor == 2) && block) {
        reader.Conv().Loads(block);
        const TFRect box = block->Box();
        // The block was loaded just to measure it. Its mark is taken back because CreateEntity
        // loads the whole group later.
        block->SetIsLoaded(false);
        if (IsBadFRect(box)) return;
        const double x = anchor == 1 ? (box.Left + box.Right) / 2 : box.Right;
        group->SetTransformMatrix(
            FMatMul(MakeTranslationMatrixXYZ(box.Left - x, 0, 0), group->TransformMatrix()));
    }
}

// The starting place comes from the previous run if there is one, otherwise from the place lent by
// the parent, otherwise it is the origin. What the element states itself is applied per axis: with
// a parent at x 10, y 20, a first tspan with x="50" starts at (50, 20).
void TsvgNode_TEXT::SetTextPosition(TkwSVGText& run, TkwSVGContainer* runOwner) {
    TFPoint position{0, 0, 0}, offset{0, 0, 0};
    const TkwSVGText* previous = runOwner ? PreviousRun(*runOwner, run) : nullptr;
    // BuildTextRuns moves the whole group for the anchor; a run anchored by itself as well would
    // be moved twice.
    if (runOwner) run.SetTextAnchor(0);
    if (previous) {
        position = previous->Points1().empty() ? previous->Point1() : previous->Points1().back();
        offset = previous->PointsD().empty() ? previous->PointD() : previous->PointsD().back();
        // The right edge already includes the previous run's X offset, so that offset must not
        // count again. Without a usable box the run falls back on the previous point and offset.
        if (const TFRect box = previous->Box(); !IsBadFRect(box)) {
            position.X = box.Right;
            offset.X = 0;
        }
    } else if (FFirstPlace) {
        if (!FFirstPlace->Points1.empty()) position = FFirstPlace->Points1.front();
        if (!FFirstPlace->PointsD.empty()) offset = FFirstPlace->PointsD.front();
    }
    // An axis the element gives no position on continues from where the run before ended, and
    // its offsets add to the one the run before had.
    std::vector<TFPoint> points = FPlace.Points1, offsets = FPlace.PointsD;
    if (points.empty()) points.push_back(position);
    if (offsets.empty()) offsets.push_back({0, 0, 0});
    // Y offsets carry over from run to run: after a run at y 20 with offset 5, a tspan with
    // dy="-5" gets y 20 and offset 0, back on the line. An axis with a position of its own takes
    // nothing over.
    for (int32_t axis = 0; axis < 2; ++axis) {
        if (FPlace.Given[axis]) continue;
        for (TFPoint& p : points) Coord(p, axis) = Coord(position, axis);
        for (TFPoint& d : offsets) Coord(d, axis) += Coord(offset, axis);
    }
    if (points.size() == 1)
        run.SetPoint1(points[0]);
    else
        run.SetPoints1(std::move(points));
    if (offsets.size() == 1)
        run.SetPointD(offsets[0]);
    else
        run.SetPointsD(std::move(offsets));
}

// ---------------------------------------------------------------------------------------------
// tspan and tref

std::unique_ptr<TkwNodeSample> TsvgNode_TSPAN::NewInstance() const {
    return std::make_unique<TsvgNode_TSPAN>();
}

std::unique_ptr<TkwNodeSample> TsvgNode_TREF::NewInstance() const {
    return std::make_unique<TsvgNode_TREF>();
}

// Entities in the definitions are searched first, then the element tree. The text comes back as
// one piece without a child, so the tref becomes a single run. A reference that leads nowhere
// gives no pieces, and CreateEntity then makes no entity.
std::vector<TsvgNode::TContentPiece> TsvgNode_TREF::GetNodeText() {
    TkwNodeSample* href = GetAttributeByTagID(idHref);
    const std::string id(href ? StripHash(TrimXml(href->ValueAsStr())) : std::string_view());
    TsvgReader* reader = Reader();
    if (id.empty() || !reader) return {};
    TkwSVGGroup* defs = reader->Defs();
    if (const TkwSVGContainer* found = defs ? FindSvgEntityByID(id, defs->OwnBlock()) : nullptr)
        return {{CollectEntityText(found), nullptr}};
    if (TkwNodeSample* node = reader->FindNodeByID(id))
        return {{reader->CollectNodeText(*node), nullptr}};
    return {};
}

// ---------------------------------------------------------------------------------------------
// textPath

std::unique_ptr<TkwNodeSample> TsvgNode_TEXTPATH::NewInstance() const {
    return std::make_unique<TsvgNode_TEXTPATH>();
}

TkwSVGContainer* TsvgNode_TEXTPATH::CreateEntity(TkwSVGContainer* owner) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto* path = reader->CreateNodeEntity<TkwSVGTextPath>(owner);
    // Child elements are flattened into the one string, so their own attributes are not applied.
    path->SetText(TrimXml(ExpandPieces(ContentPieces(), 0)));
    ApplyAttributes(*path);
    // Without a stroke of its own the outlines take the fill's colour.
    const TkwFillColor fill = path->FillColor();
    // A fill that is a style, or none, offers no plain colour to take over, and the stroke then
    // stays as it is.
    if (path->StrokeColor() == clSvgNone && !fill.IsStyle && fill.Color != clSvgNone)
        path->SetStrokeColor(fill.Color);
    if (path->Href().empty()) {
        reader->RemoveEntity(path);
        return nullptr;
    }
    TkwSVGContainer* found = reader->FindEntityByID(owner, path->Href());
    // A target that is missing, the entity itself or of a class it does not accept leaves Eref
    // untouched. The entity is still returned, but not loaded.
    if (found && found != path && path->IsErefClass(*found)) {
        path->SetEref(found);
        reader->Conv().Loads(path);
    }
    return path;
}

// White space is trimmed before the hash is stripped, so " #p" is stored as "p".
void TsvgNode_TEXTPATH::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                              TkwNodeSample& attribute) {
    if (auto* path = dynamic_cast<TkwSVGTextPath*>(&entity); path && tag == idHref)
        path->SetHref(StripHash(TrimXml(attribute.ValueAsStr())));
}

}  // namespace ravlin
