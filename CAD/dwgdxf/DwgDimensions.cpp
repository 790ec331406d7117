/*
 * Turns dimension and leader records into drawing objects in two steps, reading and finishing.
 * ReadData fills the drawing object with the record's own values but keeps the style, block and
 * annotation handles as numbers. Finish looks those handles up, so it has to run after reading.
 * Overrides found in the extended data are copied when they are met and wait for Finish, because
 * they go on top of the style. For a dimension the shared fields come first and ReadKindData then
 * adds the points and type bits of its kind.
 */
#include "CAD/dwgdxf/DwgDimensions.h"

#include <charconv>
#include <utility>

#include "CAD/base/Angles.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/DwgTexts.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Leader.h"
#include "CAD/model/StandardObjects.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

// Dimension flags of the model: the text stands where the user put it, and the block belongs
// to this dimension alone.
constexpr int32_t kDimUserText = 128;
constexpr int32_t kDimOwnBlock = 32;
constexpr int32_t kDimOrdinateX = 0x40;

}  // namespace

// The insert's own check goes first and ends the matter when it accepts the block. A block with
// only its leading item holds no overrides and is refused. A second accepted block replaces the
// copy of the first.
bool TdwgDimension::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgInsert::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle) || data.DataCount() <= 1) return false;
    // The application's handle gives way to its name, as the model reads the block.
    FOverrides = std::make_unique<TkwCADExtendedData>();
    FOverrides->AssignData(data);
    FOverrides->ChangeType(0, edtString);
    FOverrides->SetDataString(0, "ACAD");
    return true;
}

// Bits are only ever added, so a kind must join its type number once: 3 joined to 4 would give 7,
// which is neither.
void TdwgDimension::AddTypeBits(int32_t bits) {
    if (TkwDXFEntity* e = Entity()) e->SetFlags(e->Flags() | bits);
}

void TdwgDimension::ReadEntityData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimensionData d;
    ReadFields(c, d);
    e.SetExtrusion(d.Extrusion);
    e.SetMiddlePoint(d.TextMiddle);
    // Bit 0 of the file's flags is inverted here: clear means the user placed the text. Flags 2
    // give 128 + 32 = 160, flags 3 give 32, and flags 1 give 0.
    int32_t modelFlags = 0;
    if (!(d.Flags & 1)) modelFlags = kDimUserText;
    if (d.Flags & 2) modelFlags |= kDimOwnBlock;
    e.SetFlags(modelFlags);
    e.SetTextOverride(d.Text);
    e.SetScale(d.Scale);
    e.SetAngle(static_cast<float>(RadiansToDegrees(d.Rotation)));
    e.SetPoint(d.InsertionPoint);
    // Must stay behind SetFlags, which replaces the whole flag word and would wipe out the type
    // bits that the kind adds.
    ReadKindData(c);
}

void TdwgDimension::ReadData(TkwBitCursor& c) {
    TdwgInsert::ReadData(c);
    if (!FCorrectData) return;
    // The insert's first handle is the style; the block's record follows it.
    FStyle = FBlockRecord;
    // Handles are read in sequence, so this read must directly follow the insert's. Moving it
    // would pair the style or the block with a wrong handle.
    FBlockRecord = ReadHandleRef();
}

void TdwgDimension::Finish(TdwgReader* reader) {
    TdwgInsert::Finish(reader);
    auto* d = dynamic_cast<TkwDXFDimension*>(Entity());
    if (!d) return;
    // A handle that finds nothing, or an object of another class, leaves the dimension's style as
    // it was.
    if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(reader->FindObject(FStyle)))
        d->SetStyle(style);
    if (FOverrides) d->SetExtData(*FOverrides);
    FOverrides.reset();
}

void TdwgDimOrdinate::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimOrdinateData d;
    ReadFields(c, d);
    e.SetDefPoint(d.Def);
    e.SetLinDefPoint1(d.LinDef1);
    e.SetLinDefPoint2(d.LinDef2);
    // The X bit stands beside the type number 6, so an X ordinate adds 64 + 6 = 70. With flags of
    // 160 from the shared data the result is 230.
    if (d.Flags & 1) AddTypeBits(kDimOrdinateX);
    AddTypeBits(6);
}

void TdwgDimLinear::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimLinearData d;
    ReadFields(c, d);
    e.SetLinDefPoint1(d.LinDef1);
    e.SetLinDefPoint2(d.LinDef2);
    e.SetDefPoint(d.Def);
    // No type bits are added, which leaves type 0 for a linear dimension. The rotation arrives in
    // radians, so a quarter turn of pi/2 is stored as 90.
    e.Dimangle = RadiansToDegrees(d.Rotation);
}

void TdwgDimAligned::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimAlignedData d;
    ReadFields(c, d);
    e.SetLinDefPoint1(d.LinDef1);
    e.SetLinDefPoint2(d.LinDef2);
    e.SetDefPoint(d.Def);
    AddTypeBits(1);
}

void TdwgDimAngular3P::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimAngular3PData d;
    ReadFields(c, d);
    e.SetDefPoint(d.Def);
    e.SetLinDefPoint1(d.LinDef1);
    e.SetLinDefPoint2(d.LinDef2);
    e.SetRadDefPoint(d.RadDef);
    AddTypeBits(5);
}

void TdwgDimAngular2L::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimAngular2LData d;
    ReadFields(c, d);
    e.SetArcDefPoint(d.ArcDef);
    e.SetLinDefPoint1(d.LinDef1);
    e.SetLinDefPoint2(d.LinDef2);
    e.SetRadDefPoint(d.RadDef);
    e.SetDefPoint(d.Def);
    AddTypeBits(2);
}

void TdwgDimRadius::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimRadialData d;
    ReadFields(c, d);
    e.SetDefPoint(d.First);
    e.SetRadDefPoint(d.Second);
    // Virtual, so the type number comes from the object's class: 4 for a radius, 3 for a diameter.
    ApplyDimType();
}

// Reads the same record as a radius but does not call the radius reader, which would give First
// and Second to the opposite setters.
void TdwgDimDiameter::ReadKindData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFDimension>();
    TdwgDimRadialData d;
    ReadFields(c, d);
    e.SetRadDefPoint(d.First);
    e.SetDefPoint(d.Second);
    ApplyDimType();
}

// ---- LEADER ----

void TdwgLeader::ReadEntityData(TkwBitCursor& c) {
    auto& leader = EntityAs<TkwDXFLeader>();
    TdwgLeaderData d;
    ReadFields(c, d);
    FAnnotationType = d.AnnotationType;
    leader.SetIsSpline(d.PathType == 1);
    for (const TFPoint& p : d.Points) leader.AddControl(p);
    leader.SetExtrusion(d.Extrusion);
    FHooklineVector = d.XDirection;
    // Later versions leave both members at 0 here. Their gap then comes from an override, and
    // their arrow size is touched only when DIMASZ is overridden.
    if (Version() <= acR14) {
        FGAP = d.Gap;
        FArrowSize = d.ArrowSize;
    }
    FTextAnnotationWidth = d.BoxWidth;  // none from R2010
    FHooklineDirectional = d.HooklineOnXDirection ? 1 : 0;
    leader.SetArrowhead(d.Arrowhead);
}

void TdwgLeader::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    // The annotation's handle precedes the style's, and both follow the common entity handles that
    // the base has just consumed.
    FAssociatedAnnotation = ReadHandleRef();
    FDimStyle = ReadHandleRef();
}

bool TdwgLeader::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (!FReader || !FReader->IsACADAppID(appHandle)) return false;
    // Kept until the style is known.
    FOverridesData = std::make_unique<TkwCADExtendedData>();
    FOverridesData->AssignData(data);
    return true;
}

TkwDXFEntity* TdwgLeader::ArrowBlockByName(TdwgReader* reader, uint8_t slot,
                                           std::string_view name) {
    // The slot number itself is used as the enumerator, so slots and TkwDimNameVal must keep the
    // same numbering. The override is noted even when no block is found, and ApplyLeaderArrow
    // relies on these marks.
    FOverrides += {TkwDimNameVal(slot)};
    TkwDXFConverter* conv = reader->Conv();
    if (!conv) return nullptr;
    if (TkwDXFEntity* blocks = conv->GetSection(csBlocks))
        if (TkwDXFEntity* block = blocks->FindEntByName(name)) return block;
    // 255 serves as the mark for an unknown name. A block of that name in the drawing has already
    // won over the standard arrow.
    const uint8_t kind = GetArrowTypeByName(name, 255);
    return kind == 255 ? nullptr : StandardArrowBlock(conv, kind);
}

TkwDXFEntity* TdwgLeader::ArrowBlockByHandle(TdwgReader* reader, uint8_t slot, uint64_t handle) {
    FOverrides += {TkwDimNameVal(slot)};
    if (TkwDXFEntity* found = reader->FindObject(handle)) return found;
    // Slots count from 1 and the header's arrows from 0, so slot 4 reads entry 3. A kind outside 0
    // to 20 yields no block.
    const int8_t kind = reader->Header().Vars.DimProps.Arrows.Blks(slot - 1);
    if (kind < 0 || kind > 20 || !reader->Conv()) return nullptr;
    return StandardArrowBlock(reader->Conv(), kind);
}

// Walks the items as pairs: a 1070 item leaves a variable's code in code, and the item after it is
// the value for that code. Item 0 stands for the application and is passed over. Arrow blocks and
// the text style go straight to the leader, while scale, size, gap and text position wait in
// members for Finish.
void TdwgLeader::ApplyOverrides(TdwgReader* reader, TkwDXFLeader& leader) {
    if (!FOverridesData) return;
    const TkwCADExtendedData& data = *FOverridesData;
    bool inside = false;
    int32_t code = 0;
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        // Each 1002 item is a brace, so one opens the list and the next closes it.
        if (item.ECode == 1002) {
            inside = !inside;
            continue;
        }
        switch (item.EType) {
            case edtInt16:
                // The value is tested before code is replaced, as code and value may both be 1070
                // items. For 77 then 1, the first item sets code to 77 and the second stores 1 in
                // FTAD. In the other order FTAD would become 77.
                if (inside && code == 77) FTAD = item.Int16;
                if (item.ECode == 1070) code = item.Int16;
                break;
            case edtDouble:
                if (!inside) break;
                if (code == 40) {
                    FOverrides += {vnDIMSCALE};
                    FArrowScaleOverrides = item.Double;
                } else if (code == 41) {
                    FOverrides += {vnDIMASZ};
                    FArrowSizeOverrides = item.Double;
                } else if (code == 147) {
                    FGAP = item.Double;
                }
                break;
            case edtString:
                if (!inside) break;
                if (code == 5) leader.SetDIMBLK(ArrowBlockByName(reader, 1, item.Bytes));
                if (code == 6) leader.SetDIMBLK1(ArrowBlockByName(reader, 2, item.Bytes));
                if (code == 7) leader.SetDIMBLK2(ArrowBlockByName(reader, 3, item.Bytes));
                break;
            case edtInt64: {
                const uint64_t handle = uint64_t(item.Int64);
                if (code == 340) {
                    if (auto* style = dynamic_cast<TkwDXFStyle*>(reader->FindObject(handle)))
                        leader.SetTextStyle(style);
                } else if (code == 341) {
                    leader.SetDIMLDRBLK(ArrowBlockByHandle(reader, 4, handle));
                } else if (code >= 342 && code <= 344) {
                    // Codes 342, 343 and 344 become slots 1, 2 and 3, the same slots that the
                    // names under codes 5, 6 and 7 use.
                    const uint8_t slot = uint8_t(code - 341);
                    TkwDXFEntity* block = ArrowBlockByHandle(reader, slot, handle);
                    if (slot == 1) leader.SetDIMBLK(block);
                    if (slot == 2) leader.SetDIMBLK1(block);
                    if (slot == 3) leader.SetDIMBLK2(block);
                }
                break;
            }
            default:
                break;
        }
    }
    // The reference data points into this copy, so nothing may use it past here.
    FOverridesData.reset();
}

// Chooses the leader's arrow when no override named one. It reads the marks and blocks left by
// ApplyOverrides and so has to follow it.
void TdwgLeader::ApplyLeaderArrow(TdwgReader* reader, TkwDXFLeader& leader) {
    if (FOverrides.Contains(vnDIMLRBLK)) return;
    TkwDXFDimensionStyle* props = leader.Properties();
    constexpr uint8_t kLeaderSlot = TkwDXFDimensionStyle::SlotLeader;
    if (props->GetArrowBlock(kLeaderSlot)) {
        // Up to R2000 an overridden DIMBLK also replaces the leader arrow that the properties
        // already give.
        if (FOverrides.Contains(vnDIMBLK) && Version() <= acR2000)
            leader.SetDIMLDRBLK(leader.DIMBLK());
        return;
    }
    TkwDXFBlock* first = leader.DIMBLK1();
    // Only one block shared by both ends can stand in for the leader's arrow. Two different
    // blocks, or none, leave it unset.
    if (!first || first != leader.DIMBLK2()) return;
    const TkwDXFDimensionStyle* style = leader.DimStyle();
    if (leader.DIMBLK() || (FOverrides.Contains(vnDIMBLK1) && FOverrides.Contains(vnDIMBLK2)))
        leader.SetDIMLDRBLK(first);
    else if (style && style->DimProps().Arrows.Blk == -1)
        leader.SetDIMLDRBLK(first);
    else
        leader.SetDIMLDRBLK(ArrowBlockByName(reader, kLeaderSlot, GetArrowBlockName(0)));
}

void TdwgLeader::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* leader = dynamic_cast<TkwDXFLeader*>(Entity());
    if (!leader) return;
    TkwDXFEntity* style = dynamic_cast<TkwDXFDimensionStyle*>(reader->FindObject(FDimStyle));
    // A missing style falls back to STANDARD. Without a converter the leader gets a null style.
    if (!style && reader->Conv()) style = reader->Conv()->DimensionStyleByName("STANDARD");
    leader->SetDimStyle(style);
    ApplyOverrides(reader, *leader);
    // Taken after the overrides but before any size is set, so that the same scale can be put back
    // after SetArrowSize.
    const double scale = leader->ArrowScale();
    const TkwDWGVersion v = Version();
    if (v <= acR14) leader->SetArrowSize(FArrowSize);
    if (FOverrides.Contains(vnDIMASZ)) {
        leader->SetArrowSize(FArrowSizeOverrides);
        leader->SetArrowScale(scale);
    }
    // Before R2000 a scale override counts only together with a size override. An overridden scale
    // of 0 keeps the leader's present scale.
    if (FOverrides.Contains(vnDIMSCALE) && (FOverrides.Contains(vnDIMASZ) || v >= acR2000))
        leader->SetArrowScale(FArrowScaleOverrides != 0 ? FArrowScaleOverrides : scale);
    ApplyLeaderArrow(reader, *leader);
    // A negative value means that no override set the text position, so the style's is used.
    if (FTAD < 0)
        if (const TkwDXFDimensionStyle* s = leader->DimStyle()) FTAD = s->TextPosVert();
    if (v >= acR2010 && FAssociatedAnnotation != 0) {
        // Reading the annotation leaves its width in the store.
        reader->FindObject(FAssociatedAnnotation);
        std::string width;
        if (reader->GetProp(FAssociatedAnnotation, TdwgMText::AnnotationWidthProp, width)) {
            double value = 0;
            const auto r = std::from_chars(width.data(), width.data() + width.size(), value);
            // Text that does not start with a number keeps the width read from the record.
            // Characters after the number are ignored.
            if (r.ec == std::errc()) FTextAnnotationWidth = value;
        }
    }
    // Runs last because its arguments are settled only now. Annotation type 3 gets no hook line.
    if (FAnnotationType != 3)
        leader->AddHookLine(false, FHooklineDirectional, FTextAnnotationWidth, FGAP, FTAD,
                            FHooklineVector);
}

}  // namespace ravlin
