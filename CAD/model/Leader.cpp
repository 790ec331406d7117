/*
 * Turns a leader's vertices into a path with an arrowhead at the first one. AfterLoad drives the
 * work: it finds the arrow's direction, fills the knots of a curved path, runs the spline's own
 * load and lets BuildArrow place the insert that the leader owns. Size, scale and arrow block are
 * read through Properties, an override object over the dimension style, so a change to them shows
 * in the arrowhead after the next AfterLoad. IterateFiltered walks the path first and then the
 * insert, with colour, layer and visibility carried over from the leader.
 */
#include "CAD/model/Leader.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "CAD/base/Boxes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimStyleXml.h"
#include "CAD/model/StandardObjects.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFLeader, TkwDXFSpline, {})

namespace {

// Vertices closer than this to the arrow tip give no direction to the arrowhead.
constexpr double kLeaderTipEps = 1e-6;

double LeaderDistance(const TFPoint& a, const TFPoint& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                     (a.Z - b.Z) * (a.Z - b.Z));
}

}  // namespace

TkwDXFLeader::TkwDXFLeader() {
    // The insert is made before there is a converter, and AttachConverter hands it one later.
    // ReleaseItems drops it, which is why other methods test FInsert first.
    FInsert.Take(*this, nullptr, MakeEntity<TkwDXFInsert>());
}

TkwDXFLeader::~TkwDXFLeader() = default;

// ---- style and overrides ----

TkwDXFDimensionStyle* TkwDXFLeader::DimStyle() const {
    return FStyle.Style();
}

void TkwDXFLeader::SetDimStyle(TkwDXFEntity* value) {
    FStyle.SetStyle(value);
}

void TkwDXFLeader::SetDimStyleLink(std::unique_ptr<TkwLinkObject> link) {
    FStyle.SetStyleLink(std::move(link));
}

TkwDXFDimensionStyle* TkwDXFLeader::Properties() {
    return FStyle.Properties(*this);
}

TkwDXFEntity* TkwDXFLeader::TextStyle() const {
    return FStyle.TextStyle();
}

void TkwDXFLeader::SetArrowSize(double value) {
    if (value < 0) return;
    Properties()->SetArrowSize(value);
    // BuildArrow multiplies size by scale, so a scale of 1 makes the given size the drawn one: 3
    // stays 3, whatever the scale was.
    Properties()->SetScale(1);
}

void TkwDXFLeader::SetArrowType(uint8_t code) {
    Properties()->SetArrowKind(CheckArrowTypeValue(code), TkwDXFDimensionStyle::SlotLeader);
}

void TkwDXFLeader::SetDIMLDRBLK(TkwDXFEntity* block) {
    Properties()->SetDIMLDRBLK(block);
    // BuildArrow asks for a block only when the insert has none, so the old one must be let go for
    // the new one to be taken.
    if (FInsert) FInsert->SetBlockRecord(nullptr);
}

// ---- life cycle ----

void TkwDXFLeader::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFSpline::AttachConverter(converter);
    FInsert.Attach(*this, converter);
    FStyle.AttachConverter(*this, converter);
}

void TkwDXFLeader::BeforeFree() {
    TkwDXFSpline::BeforeFree();
    if (FInsert) FInsert->BeforeFree();
    // The overrides let go of the style before the leader releases it, so they are not left based
    // on a style that may be going away.
    if (FStyle.Overrides()) FStyle.Overrides()->RebaseOnStyle(nullptr);
    FStyle.ReleaseStyle();
}

void TkwDXFLeader::ReleaseItems() {
    TkwDXFSpline::ReleaseItems();
    FInsert.Drop(*this);
    FStyle.DropOverrides(*this);
    FStyle.ReleaseStyle();
}

void TkwDXFLeader::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFSpline::ResolveReferences(converter);
    FStyle.ResolveReferences(converter);
}

void TkwDXFLeader::SetColorCAD(const TkwColorCAD& value) {
    TkwDXFSpline::SetColorCAD(value);
    if (FInsert) FInsert->SetColorCAD(value);
}

void TkwDXFLeader::SetVisibility(bool value) {
    TkwDXFSpline::SetVisibility(value);
    if (FInsert) FInsert->SetVisibility(value);
}

void TkwDXFLeader::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFSpline::AssignEntity(source);
    const auto* s = dynamic_cast<const TkwDXFLeader*>(source);
    if (!s || s == this) return;
    // Empties the insert so that the next BuildArrow picks the arrow block from the style copied
    // below, not the one used before.
    if (FInsert) FInsert->SetBlockRecord(nullptr);
    FArrowhead = s->FArrowhead;
    FIsSpline = s->FIsSpline;
    FStyle.Assign(*this, s->FStyle);
}

// ---- geometry ----

void TkwDXFLeader::AddHookLine(bool skipHook, int32_t direction, double textWidth, double gap,
                               int32_t textPosVert, const TFPoint& hookVector) {
    // With the hook skipped and the text centred on the line there is nothing to add.
    if (skipHook && textPosVert < 1) return;
    const TkwDXFDimensionStyle* style = DimStyle();
    double size = ArrowSize();
    // A size or scale of 0 in the overrides falls back to the style's own value, when there is a
    // style.
    if (size == 0 && style) size = style->ArrowSize();
    double scale = ArrowScale();
    if (scale == 0 && style) scale = style->Scale();
    const double s = size * scale;
    // A direction of 1 follows hookVector; any other value runs against it.
    const double sign = direction == 1 ? 1 : -1;
    const TFPoint d{hookVector.X * sign, hookVector.Y * sign, hookVector.Z * sign};
    int32_t n = FControls.Count();
    if (n == 0) return;
    if (!skipHook) {
        const TFPoint p = FControls[n - 1];
        FControls.Add(p);
        // The end is doubled and the first copy moved, so the path still ends where it did. With
        // the end at (10, 5), d = (1, 0, 0) and s = 2, the path now closes with (12, 5), (10, 5).
        FControls.SetItem(n - 1, {p.X + d.X * s, p.Y + d.Y * s, p.Z + d.Z * s});
        ++n;
    }
    if (textPosVert < 1) return;
    // Negative, so the end moves against d, under or over the text. Going on from (10, 5) with a
    // width of 8 and a gap of 1, k is -9 and the end lands at (1, 5).
    const double k = -(textWidth + gap);
    const TFPoint last = FControls[n - 1];
    // A last segment already level only moves its end.
    if (n >= 2 && !IsEqualEps(FControls[n - 2].Y, last.Y, 1e-9)) {
        // The old end stays as the bend, and its copy becomes the new end.
        FControls.Add(last);
        ++n;
    }
    FControls.SetItem(n - 1, {last.X + d.X * k, last.Y + d.Y * k, last.Z + d.Z * k});
}

void TkwDXFLeader::AfterLoad(TkwDXFConverter* converter) {
    // Comes first because BuildArrow reads size, scale and block through the style.
    FStyle.TakeDefaultStyle(converter);
    const int32_t n = FControls.Count() - 1;
    // n is the index of the last vertex, so this takes paths of no vertex or one: there is no
    // direction to draw, and the arrowhead is hidden.
    if (n <= 0) {
        TkwDXFSpline::AfterLoad(converter);
        ResetStoredBox();
        if (FInsert) FInsert->SetVisibility(false);
        return;
    }
    FArrowPoint = FControls[0];
    FTextPoint = FControls[n];
    // If all vertices lie on the tip, k stays 1 and the angle 0, and BuildArrow then judges the
    // arrowhead by a length of almost nothing.
    int32_t k = 1;
    double angle = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const TFPoint& v = FControls[i];
        const double dist = LeaderDistance(FArrowPoint, v);
        if (dist < kLeaderTipEps) continue;
        k = i;
        // The direction runs from the vertex to the tip. The clamp keeps rounding from giving acos
        // a value outside its range, which would yield NaN.
        const double c = std::clamp((FArrowPoint.X - v.X) / dist, -1.0, 1.0);
        angle = std::acos(c) * 180 / std::numbers::pi;
        // acos covers only 0 to 180 degrees, so the sign comes from Y. With the tip at (0, 0), a
        // next vertex at (10, 0) gives 180 and one at (0, 5) gives -90.
        if (FArrowPoint.Y - v.Y < 0) angle = -angle;
        break;
    }
    if (FIsSpline) {
        // Chord lengths, with the ends repeated to the degree.
        FKnots.Clear();
        FKnots.Add(0);
        FKnots.Add(0);
        double sum = 0;
        // Two zeros, n running sums and three closing values make n + 5 knots, four more than the
        // n + 1 vertices. Segments of length 3 and 4 give 0, 0, 3, 7, 7, 7, 7.
        for (int32_t i = 1; i <= n; ++i) {
            sum += LeaderDistance(FControls[i - 1], FControls[i]);
            FKnots.Add(float(sum));
        }
        for (int i = 0; i < 3; ++i) FKnots.Add(float(sum));
    }
    // The knots must be in place before the base load. BuildArrow follows because it widens the
    // stored box by the arrowhead.
    TkwDXFSpline::AfterLoad(converter);
    BuildArrow(converter, k, angle);
}

void TkwDXFLeader::BuildCurve(int32_t parts) {
    // Two vertices make a straight path either way.
    if (!FIsSpline || FControls.Count() < 3) {
        TkwDXFSpline::BuildCurve(parts);
        return;
    }
    TFPointList through;
    through.Assign(FControls);
    InterpolateThrough(through, parts);
    // When the interpolation yields no points, the vertices themselves serve as the path.
    if (FlatPoints().Count() == 0) FlatPoints().Assign(FControls);
}

// k must be a valid vertex index, as AfterLoad passes it: the first vertex that stands clear of
// the tip.
void TkwDXFLeader::BuildArrow(TkwDXFConverter* converter, int32_t k, double angle) {
    if (!FInsert) return;
    FInsert->SetLayer(Layer());
    if (!FArrowhead) {
        FInsert->SetVisibility(false);
        return;
    }
    // An overall scale of 0 stands for 1, as for dimensions.
    double scale = ArrowScale();
    // The negated comparison also catches NaN, and isfinite catches the infinities.
    if (!(std::fabs(scale) > 0) || !std::isfinite(scale)) scale = 1;
    const double s = ArrowSize() * scale;
    // Measured to vertex k, so vertices lying on the tip do not hide the arrowhead. With s = 2 a
    // distance of 4 shows it and 3.9 hides it.
    const bool visible = LeaderDistance(FControls[0], FControls[k]) / 2 >= s;
    FInsert->SetVisibility(visible && Visibility());
    if (!visible) return;
    if (!FInsert->Block()) {
        TkwDXFDimensionStyle* props = Properties();
        constexpr uint8_t slot = TkwDXFDimensionStyle::SlotLeader;
        // Setting the kind from the current arrow type is meant to fill the slot, so the block is
        // read again afterwards and may still be null.
        if (!props->GetArrowBlock(slot)) props->SetArrowKind(props->ArrowTypeL(), slot);
        TkwDXFBlock* block = props->GetArrowBlock(slot);
        FInsert->SetBlock(block);
        // Only a block with neither entities nor a valid box is given arrow geometry; one that
        // already has content keeps it.
        if (block && converter && block->Count() == 0 && IsBadFRect(block->Box())) {
            BuildArrowBlock(converter, block, props->ArrowTypeL());
            converter->Loads(block);
        }
    }
    FInsert->SetAngle(float(angle));
    FInsert->SetScale({s, s, s});
    FInsert->SetColorCAD(ColorCAD());
    FInsert->SetPoint(FArrowPoint);
    if (converter) FInsert->LoadHooks(converter);
    // Read after the placement and LoadHooks, so that it reflects the new angle, scale and point.
    // Both corners then widen the leader's box.
    const TFRect box = FInsert->Box();
    if (!IsBadFRect(box)) {
        ExpandFRect(StoredBox(), {box.Left, box.Top, box.Z1});
        ExpandFRect(StoredBox(), {box.Right, box.Bottom, box.Z2});
    }
}

int32_t TkwDXFLeader::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                      const TkwCADEntityProc& finishProc) {
    int32_t result = TkwDXFSpline::IterateFiltered(converter, proc, finishProc);
    if (!converter || !Visibility() || !FInsert || !FInsert->Visibility()) return result;
    // AutoInsert is switched on for the insert's walk only, and the guard's destructor puts the
    // old value back even if a callback throws.
    const bool saved = std::exchange(converter->AutoInsert, true);
    struct Restore {
        TkwDXFConverter* Conv;
        bool Saved;
        ~Restore() { Conv->AutoInsert = Saved; }
    } restore{converter, saved};
    result = FInsert->IterateFiltered(converter, proc, finishProc);
    return result;
}

// ---- extended data ----

bool TkwDXFLeader::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    return TkwDimStyleOverrides::WriteDStyleHeader(data, appID);
}

void TkwDXFLeader::WriteExtDataFooter(TkwCADExtendedData& data) {
    TkwDimStyleOverrides::WriteDStyleFooter(data);
}

bool TkwDXFLeader::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    // When the header is not written for this application name, the spline's own data is the
    // answer.
    if (!WriteExtDataHeader(data, appID)) return TkwDXFSpline::GetExtData(data, appID);
    // Each value follows a 1070 item that says which variable it is: 40 for the scale, 41 for the
    // size and 341 for the arrow block's handle. The pairs must stay together and between header
    // and footer.
    data.AddInt16(1070, 40);
    data.AddDouble(1040, ArrowScale());
    data.AddInt16(1070, 41);
    data.AddDouble(1040, ArrowSize());
    if (FInsert && FInsert->BlockRecord()) {
        data.AddInt16(1070, 341);
        data.AddInt64(1005, int64_t(FInsert->BlockRecord()->Handle()));
    }
    WriteExtDataFooter(data);
    return true;
}

// ---- XML ----

namespace {

// The path's kind: 1 a spline through the vertices, 0 straight segments.
int32_t LeaderPathTypeOf(const TkwDXFLeader* leader) {
    return leader->IsSpline() ? 1 : 0;
}

TkwXmlTaken TakeLeaderPathType(TkwDXFLeader* leader, TkwData& value) {
    // A nonzero number of any kind selects the spline, though saving writes only 0 or 1.
    leader->SetIsSpline(value.ValueAsInt() != 0);
    return TkwXmlTaken::Yes;
}

}  // namespace

std::array<TkwXmlField, 6> TkwDXFLeader::XmlFields() {
    return {{{kIdArrowhead, &FArrowhead},
             XmlDimStyleField<&TkwDXFLeader::FStyle, vnDIMLRBLK>(this, true),
             {kIdLeaderPathType, XmlProperty<&LeaderPathTypeOf, &TakeLeaderPathType>(this)},
             XmlArrowTypeField(this),
             XmlArrowSizeField(this),
             XmlDimOverridesField<&TkwDXFLeader::FStyle>(this)}};
}

int32_t TkwDXFLeader::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFSpline::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFLeader::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFSpline::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    // The leader takes the current style before its own fields are read, since the arrow and
    // override fields work through that style.
    FStyle.TakeCurrentStyle(Converter());
    return LoadXmlFields(id, node, result, XmlFields());
}

void RegisterLeaderClasses() {
    RegisterModelClass<TkwDXFLeader>();
}

}  // namespace ravlin
