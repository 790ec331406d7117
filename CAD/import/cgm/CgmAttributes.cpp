// The attribute elements of CGM and how a converted primitive takes its attributes.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/LineType.h"
#include "CAD/model/MText.h"
#include "CAD/model/Text.h"

namespace ravlin {

namespace {

// A colour table longer than this is a damaged file, not a picture.
constexpr int64_t kMaxColourTable = 1 << 16;

// The widest width each spec mode accepts; a wider one falls back to the default.
constexpr std::array<double, 4> kLargestWidth = {512, 16, 512, 512};

// The drawing's line type of a CGM line type; its name without the drawing's prefix.
std::string LineTypeName(int64_t AType) {
    // Types 1 to 5 index this list from 0, so 2 gives "CGM ISO dash". Negative types are the ones
    // a file defines itself: -3 gives "CGM Line Type 3", the same name DoLineEdgeTypeDefinition
    // stores it under. Zero and anything above 5 count as continuous.
    static constexpr const char* kNames[] = {"SOLID", "ISO dash", "ISO dot", "ISO dash dot",
                                             "ISO dash double-dot"};
    if (AType >= 1 && AType <= 5) return std::string("CGM ") + kNames[AType - 1];
    if (AType < 0) return "CGM Line Type " + std::to_string(-AType);
    return "CONTINUOUS";
}

}  // namespace

// Picks the attribute set for a primitive: closed shapes take the edge attributes, and a kind not
// listed here is treated as a line, so a new closed kind must be added to the list.
TkwCgmGroupElements CgmGroupOfKind(TkwCgmTypeEntity AKind) {
    switch (AKind) {
        case cgmNone:
            return geNone;
        case cgmMarker:
        case cgmPolyMarker:
            return geMarker;
        case cgmArc3PointClose:
        case cgmCircle:
        case cgmCircularArcCenterClose:
        case cgmEllipse:
        case cgmEllipticalArcClose:
        case cgmPolygone:
        case cgmRectangle:
        case cgmConnectingEdge:
        case cgmPolygonSet:
            return geEdge;
        case cgmText:
        case cgmRestrictedText:
        case cgmAppendText:
            return geText;
        default:
            return geLine;
    }
}

// ----- emission

void TkwCGMLoader::Emit(std::span<TkwDXFEntity* const> AEntities) {
    // The flag is cleared before the edge is emitted, so that an Emit reached from that call would
    // not ask for the same connecting edge again.
    if (FRegion && FRegion->IsConnectionEdge && !AEntities.empty()) {
        FRegion->IsConnectionEdge = false;
        EmitConnectingEdge(FRegion->ConnectionPoint, FRegion->FirstPointElement);
    }
    // Attributes go on all entities before the first one is handed to a block, and before
    // AddBoundaries sees them.
    for (TkwDXFEntity* e : AEntities) ApplyAttributes(e);
    const TkwCgmInteriorStyle interior = FReader->Context().Hatch().InteriorStyle;
    // Only solid and hatched interiors need boundaries; FCADCurvePolygon lets kinds of the line
    // group take part as well.
    if ((interior == isSolid || interior == isHatch) &&
        (CgmGroupOfKind(FTypeEntity) == geEdge || FCADCurvePolygon))
        AddBoundaries(AEntities);
    for (TkwDXFEntity* e : AEntities) {
        TkwDXFEntity* block = ActiveBlock();
        // Without an active block, or when the block refuses the entity with a negative result,
        // nobody would hold it, so the converter drops it and DoCreate is skipped.
        if (!block || block->AddEntity(e) < 0) {
            FConverter.DropObject(e);
            continue;
        }
        FConverter.DoCreate(e);
    }
    // The kind holds for one call only: the caller sets it before each Emit, since with cgmNone
    // ApplyAttributes returns without touching the entity.
    FTypeEntity = cgmNone;
}

// Scales line patterns to the size of the picture by the longer side of its extents: a side of
// 32767 gives 297, one of 3276.7 gives 29.7. Empty extents would give 0 and fall back to 1.
double TkwCGMLoader::PatternScale() const {
    const TFRect& e = FReader->ContainerCGMData().Precision().VDCExtents();
    const double side = std::max(std::abs(e.Right - e.Left), std::abs(e.Bottom - e.Top));
    const double scale = 297 * side / 32767;
    return scale > 0 ? scale : 1;
}

// Chooses the attribute set by the kind of primitive, then sets the colour on every entity that
// has a group. Sets that are a TkwLineProperty go on to width, visibility, pen style and line
// type; the others stop after the colour and a possible text offset. Both paths end in Loads,
// after the last property has been set.
void TkwCGMLoader::ApplyAttributes(TkwDXFEntity* AEntity) {
    TkwCGMContext& c = FReader->Context();
    const TkwPrecisions& p = FReader->Precision();
    const TkwHatchProperty& fill = c.Hatch();
    const TkwProperty* attributes = nullptr;
    bool visible = true, fillOnly = false;
    switch (CgmGroupOfKind(FTypeEntity)) {
        case geNone:
            return;
        case geLine:
            if (!FRegion) {
                attributes = &c.Line();
                break;
            }
            // Inside a figure lines are edges of its area.
            attributes = &c.Edge();
            visible = c.Edge().Visibility;
            // An invisible edge around a hollow interior is still drawn, as the outline of the
            // fill: with the fill's colour, the default width and no line type of its own.
            fillOnly = !visible && fill.InteriorStyle == isHollow;
            break;
        case geMarker:
            attributes = &c.Marker();
            break;
        case geText:
            attributes = &c.Text();
            break;
        case geEdge:
            attributes = &c.Edge();
            visible = c.Edge().Visibility;
            fillOnly = !visible && fill.InteriorStyle == isHollow;
            break;
    }
    AEntity->SetVisible(true);
    AEntity->SetColorCAD(FReader->ColorToColorCAD(fillOnly ? fill.Colour() : attributes->Colour()));
    const auto* line = dynamic_cast<const TkwLineProperty*>(attributes);
    if (!line) {
        FConverter.Loads(AEntity);
        const TFPoint d = RestrictedTextOffset();
        // Restricted text may have to be shifted. The entity has already been loaded with its old
        // points, so Loads runs again after the move.
        if (attributes == &c.Text() && (d.X != 0 || d.Y != 0)) {
            const auto moved = [&d](const TFPoint& p) {
                return TFPoint{p.X + d.X, p.Y + d.Y, p.Z};
            };
            if (auto* text = dynamic_cast<TkwDXFText*>(AEntity)) {
                text->SetPoint(moved(text->Point()));
                // The second point moves by the same offset, which keeps its distance to the
                // first.
                if (text->HasPoint1()) text->SetPoint1(moved(text->Point1()));
            } else if (auto* mtext = dynamic_cast<TkwDXFMText*>(AEntity)) {
                mtext->SetPoint(moved(mtext->Point()));
            }
            FConverter.Loads(AEntity);
        }
        return;
    }
    // A mode above 3 shares the last limit, which keeps the index inside the table.
    const double largest = kLargestWidth[std::min<size_t>(line->SpecMode(), 3)];
    // The order matters: too wide a line and a fill outline take the default width before any
    // scaling. A scaled width is divided by twice the factor times the width of the extents: width
    // 4, factor 1 and extents from 0 to 100 give 4 / 200 = 0.02. With a factor of 0 the width is
    // used as read.
    if (line->Width > largest || fillOnly)
        AEntity->SetLineWeight(p.GetDefaultWidth(line));
    else if (line->SpecMode() == wsmScaled && p.ScalingModeFactor() != 0)
        AEntity->SetLineWeight(line->Width / (2 * p.ScalingModeFactor() *
                                              (p.VDCExtents().Right - p.VDCExtents().Left)));
    else
        AEntity->SetLineWeight(line->Width);
    // An invisible edge hides the entity unless it serves as the outline of a hollow fill.
    AEntity->SetVisibility(fillOnly || visible);
    // Cap and join bits share one word, so both setters are given all of it.
    AEntity->SetEndCapStyle(line->PenStyle);
    AEntity->SetJoinStyle(line->PenStyle);
    // Type 0 means none was set, and the entity keeps the line type it has.
    if (line->EType != 0 && !fillOnly) {
        AEntity->SetLType(FConverter.LTypeByName(LineTypeName(line->EType)));
        AEntity->SetLineTypeScale(PatternScale());
    }
    FConverter.Loads(AEntity);
}

// ----- attribute elements

void TkwCGMLoader::DoLineType() {
    FReader->Context().Line().EType = static_cast<int32_t>(FReader->ReadLineType());
}

void TkwCGMLoader::DoLineWidth() {
    TkwLineProperty& line = FReader->Context().Line();
    // The spec mode in force decides how the number is read, so the mode must have been set before
    // this element arrives.
    line.Width = FReader->ReadSS(line.SpecMode());
}

void TkwCGMLoader::DoLineColour() {
    FReader->Context().Line().SetColour(FReader->ReadCgmColor());
}

void TkwCGMLoader::DoMarkerType() {
    // Only the low seven bits are kept: 130 becomes 2.
    FReader->Context().Marker().EType = static_cast<int32_t>(FReader->ReadIX() & 0x7F);
}

void TkwCGMLoader::DoMarkerColour() {
    FReader->Context().Marker().SetColour(FReader->ReadCgmColor());
}

void TkwCGMLoader::DoInteriorStyle() {
    FReader->Context().Hatch().InteriorStyle = FReader->ReadInteriorStyle();
}

void TkwCGMLoader::DoFillColour() {
    FReader->Context().Hatch().SetColour(FReader->ReadCgmColor());
}

void TkwCGMLoader::DoHatchIndex() {
    FReader->Context().Hatch().HatchIndex = static_cast<int32_t>(FReader->ReadIX());
}

void TkwCGMLoader::DoEdgeType() {
    FReader->Context().Edge().EType = static_cast<int32_t>(FReader->ReadLineType());
}

void TkwCGMLoader::DoEdgeWidth() {
    TkwEdgeProperty& edge = FReader->Context().Edge();
    edge.Width = FReader->ReadSS(edge.SpecMode());
}

void TkwCGMLoader::DoEdgeColour() {
    FReader->Context().Edge().SetColour(FReader->ReadCgmColor());
}

void TkwCGMLoader::DoEdgeVisibility() {
    // Only the lowest bit counts, so 3 is visible and 2 is not.
    FReader->Context().Edge().Visibility = (FReader->ReadVisibility() & 1) != 0;
}

void TkwCGMLoader::DoColourTable() {
    const int64_t start = FReader->ReadCI().Index;
    // A start index at or beyond the limit skips the whole element before any memory is taken for
    // it.
    if (start >= kMaxColourTable) return;
    std::vector<uint32_t>& table = FReader->ContainerCGMData().TableColor();
    const uint32_t foreground = FReader->ContainerCGMData().ForegroundColour();
    auto i = static_cast<size_t>(start);
    // Entries between the old end and the start index get the foreground colour: a table of 2
    // entries and a start of 5 grows to 6, and entry 5 is then overwritten below.
    if (i >= table.size()) table.resize(i + 1, foreground);
    while (!FReader->IsTagEOF() && i < static_cast<size_t>(kMaxColourTable)) {
        const uint32_t rgb = FReader->ColorToRGB(FReader->ReadCD());
        // The index never passes the table's end by more than one place, so appending puts the
        // colour at exactly i.
        if (i < table.size())
            table[i] = rgb;
        else
            table.push_back(rgb);
        ++i;
    }
}

// Pen style bits of the platform's geometric pens: end caps round 0x0000, square 0x0100, flat
// 0x0200; joins round 0x0000, bevel 0x1000, mitre 0x2000.
void TkwCGMLoader::DoLineCap() {
    const int32_t cap = FReader->ReadLineCap();
    // The dash cap is not used, but it is read to move past it.
    FReader->ReadDashCap();
    const uint16_t bits = cap == 1 || cap == 3 ? 0x0000 : (cap == 4 ? 0x0100 : 0x0200);
    uint16_t& style = FReader->Context().Line().PenStyle;
    // Only the cap bits are replaced and the join stays: 0x2100 with cap 2 becomes 0x2200.
    style = static_cast<uint16_t>((style & ~0x0F00) | bits);
}

void TkwCGMLoader::DoLineJoin() {
    const int32_t join = FReader->ReadLineJoin();
    const uint16_t bits = join == 1 || join == 3 ? 0x0000 : (join == 4 ? 0x1000 : 0x2000);
    uint16_t& style = FReader->Context().Line().PenStyle;
    // The counterpart of DoLineCap, which keeps the cap bits: 0x2200 with join 4 becomes 0x1200.
    style = static_cast<uint16_t>((style & ~0xF000) | bits);
}

// ----- definitions

void TkwCGMLoader::DoLineEdgeTypeDefinition() {
    const int64_t index = FReader->ReadIX();
    // Only negative indexes can be defined by a file; the others have fixed names.
    if (index >= 0) return;
    const std::string name = LineTypeName(index);
    // The first definition of a type wins; a later one with the same index is left unread.
    if (FConverter.LTypeByName(name)) return;
    // This value stands before the dash lengths and is read only to get past it.
    FReader->ReadSS(FReader->Context().Line().SpecMode());
    // Dash, gap, dash, ...: what was read before an error still makes the line type.
    std::vector<double> parts;
    std::exception_ptr error;
    try {
        while (!FReader->IsTagEOF()) {
            const double length = static_cast<double>(FReader->ReadI()) * 0.25;
            // Even places are dashes and odd ones gaps, which a pattern marks by a negative
            // length: 8 and 4 as read become 2 and -1.
            parts.push_back(parts.size() % 2 == 0 ? length : -length);
        }
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    if (auto* ltype =
            dynamic_cast<TkwDXFLineType*>(FConverter.FindOrAddTableEntry(name, csLTypes, true))) {
        ltype->SetDashPattern(parts, true);
        FConverter.Loads(ltype);
    }
    // Raised again only now, so the caller still learns of the error once the shortened line type
    // is in place.
    if (error) std::rethrow_exception(error);
}

void TkwCGMLoader::DoHatchStyleDefinition() {
    const auto index = static_cast<int32_t>(FReader->ReadIX());
    auto found = std::find_if(FHatchStyles.begin(), FHatchStyles.end(),
                              [index](const TkwCgmHatchStyle& s) { return s.Index == index; });
    // Each index has one entry: a repeated definition overwrites the existing style, and a new
    // index adds one.
    if (found == FHatchStyles.end()) {
        FHatchStyles.push_back({});
        found = FHatchStyles.end() - 1;
        found->Index = index;
    }
    TkwCgmHatchStyle& style = *found;
    style.Indicator = FReader->ReadE();
    const TkwCgmWidthSpecMode mode = FReader->Context().Hatch().SpecMode();
    // Initialisers in one declaration run from left to right, so x is read before y, as the
    // element stores them.
    const double bx = FReader->ReadSS(mode), by = FReader->ReadSS(mode);
    const double ox = FReader->ReadSS(mode), oy = FReader->ReadSS(mode);
    style.BasePoint = {bx, by, 0};
    style.OffsetPoint = {ox, oy, 0};
    style.Length = FReader->ReadSS(mode);
    // Each width and type takes a byte at least: a count beyond the element's data is damage.
    const int64_t left = std::max<int64_t>(FReader->GetTagEnd() - FReader->Position(), 0);
    const int64_t count = std::clamp<int64_t>(FReader->ReadI(), 0, left);
    // A redefined style still holds the lists of its earlier definition.
    style.GapWidths.clear();
    style.LineTypes.clear();
    // All widths come first and then all types. When the data ends early the second list can be
    // shorter than the first, so code that walks both must check both sizes.
    for (int64_t i = 0; i < count && !FReader->IsTagEOF(); ++i)
        style.GapWidths.push_back(FReader->ReadI());
    for (int64_t i = 0; i < count && !FReader->IsTagEOF(); ++i)
        style.LineTypes.push_back(FReader->ReadIX());
}

}  // namespace ravlin
