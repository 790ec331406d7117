// The DWG writer's annotation entities: dimensions of every kind, leaders and tolerance frames.
#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/export/DwgEntityWriter.h"
#include "CAD/export/DwgExport.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Leader.h"
#include "CAD/model/MText.h"

namespace ravlin {

namespace {

// The DWG type of each dimension kind, by the kind the model keeps in its flags.
// The type of each kind of dimension (the low three bits of its flags).
constexpr DwgType kDimensionTypes[] = {
    DwgType::DimLinear,  // rotated, horizontal or vertical
    DwgType::DimAligned, DwgType::DimAngular2L, DwgType::DimDiameter,
    DwgType::DimRadius,  DwgType::DimAngular3P, DwgType::DimOrdinate,
};

// Bits of the model's flags above the three that hold the kind. Flags of 70 are 64 + 6: an
// ordinate dimension (kind 6) whose type byte is written as 1.
constexpr int32_t kDimOwnBlock = 32, kDimOrdinateX = 64;

}  // namespace

// Turns the two-character codes "^I" and "^J" into a tab and a line feed in one pass. A caret
// before another character, or at the very end, is copied as it stands, so "a^Jb^" gives a, a line
// feed, b and the caret.
std::string DwgTextWithBreaks(std::string_view AText) {
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '^' && i + 1 < AText.size() &&
            (AText[i + 1] == 'I' || AText[i + 1] == 'J')) {
            // The increment steps onto the letter and the loop's own step goes past it, so both
            // characters of the pair are used up.
            out += AText[++i] == 'I' ? '\t' : '\n';
            continue;
        }
        out += AText[i];
    }
    return out;
}

uint16_t TkwDWGEntityWriter::DimensionCode() const {
    int32_t kind = Entity->Flags() & 7;
    // Kind 7 is no kind of its own: the other writers take it as aligned.
    if (kind == 7) kind = 1;
    // The table has seven entries, 0 to 6, so kind 7 must have been replaced before this lookup or
    // it would read past the end.
    return DwgCode(kDimensionTypes[kind]);
}

// A style that has a handle is referred to by it directly. One without a handle is looked up by
// name in the dimension style table, and no style at all means the entry STANDARD.
uint64_t TkwDWGEntityWriter::DimStyleHandle(TkwDXFEntity* AStyle) {
    if (AStyle && AStyle->Handle() != 0) return AStyle->Handle();
    return Out.TableEntryHandle(csDimStyles, AStyle ? AStyle->Name() : std::string("STANDARD"));
}

// Writes the fields common to all kinds, then the points of the kind that Code selects, then
// queues the handles. The fields are read back by position, so this order must stay.
bool TkwDWGEntityWriter::WriteDimensionData() {
    auto* e = static_cast<TkwDXFDimension*>(Entity);
    const int32_t flags = e->Flags();
    TdwgDimensionData d;
    d.Extrusion = e->Extrusion();
    d.TextMiddle = e->MiddlePoint();
    d.Elevation = d.TextMiddle.Z;
    // Bit 8 is set for every dimension, bit 1 means the text was not placed by the user (the
    // reverse of the model's flag), and bit 2 carries over the model's 32. A user-placed text with
    // 32 set gives 8 + 2 = 10; with neither flag it is 9.
    d.Flags = 8;
    if (!(flags & TkwDXFDimension::FlagUserText)) d.Flags |= 1;
    if (flags & kDimOwnBlock) d.Flags |= 2;
    d.Text = e->TextOverride();
    d.TextRotation = DegreesToRadians(e->TextRotation());
    d.Scale = e->Scale();
    d.Rotation = DegreesToRadians(e->Angle());
    d.InsertionPoint = e->Point();
    WriteFields(d);
    switch (DwgType(Code)) {
        case DwgType::DimLinear:
        case DwgType::DimAligned: {
            TdwgDimLinearData k;
            k.LinDef1 = e->LinDefPoint1();
            k.LinDef2 = e->LinDefPoint2();
            k.Def = e->DefPoint();
            k.Rotation = DegreesToRadians(e->Dimangle);
            // Both kinds share the three points filled in above; the aligned one is written
            // through the aligned part of the same structure.
            if (Code == DwgCode(DwgType::DimLinear))
                WriteFields(k);
            else
                WriteFields(static_cast<TdwgDimAlignedData&>(k));
            break;
        }
        case DwgType::DimOrdinate: {
            TdwgDimOrdinateData k{e->DefPoint(), e->LinDefPoint1(), e->LinDefPoint2(),
                                  uint8_t(flags & kDimOrdinateX ? 1 : 0)};
            WriteFields(k);
            break;
        }
        case DwgType::DimAngular3P: {
            TdwgDimAngular3PData k{e->DefPoint(), e->LinDefPoint1(), e->LinDefPoint2(),
                                   e->RadDefPoint()};
            WriteFields(k);
            break;
        }
        case DwgType::DimAngular2L: {
            TdwgDimAngular2LData k{e->ArcDefPoint(), e->LinDefPoint1(), e->LinDefPoint2(),
                                   e->RadDefPoint(), e->DefPoint()};
            WriteFields(k);
            break;
        }
        case DwgType::DimRadius: {
            TdwgDimRadialData k{e->DefPoint(), e->RadDefPoint()};
            WriteFields(k);
            break;
        }
        // Of the codes DimensionCode can give, the diameter is left for this case. It takes the
        // same two points as a radius, but in the opposite order.
        default: {
            TdwgDimRadialData k{e->RadDefPoint(), e->DefPoint()};
            WriteFields(k);
            break;
        }
    }
    Handles.push_back({DimStyleHandle(e->Style()), 5});
    Handles.push_back({Out.BlockRecordHandle(e->Block()), 5});
    return true;
}

bool TkwDWGEntityWriter::WriteLeaderData() {
    auto* e = static_cast<TkwDXFLeader*>(Entity);
    TdwgLeaderData d;
    d.PathType = e->IsSpline() ? 1 : 0;
    for (int32_t i = 0; i < e->ControlCount(); ++i) d.Points.push_back(e->GetControlPoint(i));
    // A leader without points is stored with one at the origin.
    if (d.Points.empty()) d.Points.emplace_back();
    // Taking the front is valid because the list was given a point above when it was empty.
    d.Origin = d.Points.front();
    d.Extrusion = e->Extrusion();
    d.Arrowhead = e->Arrowhead();
    d.ByBlockColor = 8;
    WriteFields(d);
    Handles.push_back({0, 5});  // no annotation
    Handles.push_back({DimStyleHandle(e->DimStyle()), 5});
    return true;
}

bool TkwDWGEntityWriter::WriteToleranceData() {
    auto* e = static_cast<TkwDXFTolerance*>(Entity);
    TdwgToleranceData d;
    d.Point = e->Point();
    // Without a stored direction point the structure keeps its own default direction.
    if (e->HasPoint1()) d.XDirection = e->Point1();
    d.Extrusion = e->Extrusion();
    d.Text = DwgTextWithBreaks(e->Text());
    WriteFields(d);
    Handles.push_back({DimStyleHandle(e->DimStyle()), 5});
    return true;
}

}  // namespace ravlin
