/*
 * Turns text records of a drawing into model entities in two stages. ReadEntityData takes the
 * fields and ReadData the style handle that follows them; Finish then looks that handle up through
 * the reader and completes the entity. Single-line texts, attributes and shapes hold their values
 * in the decoder until Finish, where the virtual ApplyText decides what becomes of the string.
 * Multi-line texts and tolerances set most values on the entity as they are read. Extended data
 * adds hyperlinks to texts and style overrides to tolerances, and the overrides must be in before
 * Finish applies them.
 */
#include "CAD/dwgdxf/DwgTexts.h"

#include <algorithm>
#include <charconv>

#include "CAD/base/Angles.h"
#include "CAD/base/TextCompare.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/MText.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

float Degrees(double radians) {
    return static_cast<float>(RadiansToDegrees(radians));
}

// The hyperlink block with its application named, as the entities read it.
void ApplyHyperLink(TkwDXFEntity* entity, const TkwCADExtendedData& data) {
    if (!entity) return;
    TkwCADExtendedData link;
    link.AddString(1001, "PE_URL");
    // Item 0 is the application's name, which the 1001 entry above replaces, so the copy starts at
    // 1. Strings keep their group codes; items of other types are dropped.
    for (int32_t i = 1; i < data.DataCount(); ++i)
        if (data.Item(i).EType == edtString) link.AddString(data.Item(i).ECode, data.Item(i).Bytes);
    entity->SetExtDataHyperLink(link);
}

// Tabs and line breaks as the formatted text writes them. The characters between them are
// copied a stretch at a time: a paragraph of thousands holds few breaks.
std::string CaretBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // Marks the end of what is already in the result. For x, CR, LF, y the CR at index 1 sends out
    // x and \P, i steps over the LF and copied becomes 3, so y follows with the last append.
    size_t copied = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A CR counts only with an LF right behind it; a lone CR stays in the text, a lone LF
        // becomes ^J. Every code here is two characters long, which the append below relies on.
        const char* code = c == '\t'                                           ? "^I"
                           : c == '\n'                                         ? "^J"
                           : c == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? "\\P"
                                                                               : nullptr;
        if (!code) continue;
        out.append(s, copied, i - copied).append(code, 2);
        if (c == '\r') ++i;
        copied = i + 1;
    }
    out.append(s, copied);
    return out;
}

}  // namespace

// ---- TEXT ----

bool TdwgText::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    // The link is applied, yet the answer stays false, so the block does not count as taken.
    if (FReader && FReader->IsURLAppID(appHandle)) ApplyHyperLink(Entity(), data);
    return false;
}

void TdwgText::ReadEntityData(TkwBitCursor& c) {
    TdwgTextData d;
    ReadFields(c, d);
    KeepText(d);
}

void TdwgText::KeepText(TdwgTextData& d) {
    FPoint = {d.Point.X, d.Point.Y, d.Elevation};
    // Both points share the text's one elevation. Without the alignment flag FPoint1 keeps its
    // default.
    if (d.Stored & dtfAlignment) FPoint1 = {d.Alignment.X, d.Alignment.Y, d.Elevation};
    FExtrusion = d.Extrusion;
    FObliqueAngle = Degrees(d.Oblique);
    FRotation = Degrees(d.Rotation);
    FHeight = d.Height;
    FScale = d.Width;
    // Moved, not copied: the caller must not use d.Text after this call.
    FText = std::move(d.Text);
    FGeneration = static_cast<uint8_t>(d.Generation);
    FHAlign = static_cast<uint8_t>(d.HAlign);
    FVAlign = static_cast<uint8_t>(d.VAlign);
}

void TdwgText::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    // The base class has to read first, since the style's handle comes after its own. When the
    // record is not correct nothing more is read and FStyle keeps its 0.
    if (!FCorrectData) return;
    FStyle = ReadHandleRef();
}

void TdwgText::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* e = dynamic_cast<TkwDXFText*>(Entity());
    if (!e) return;
    // Quietly: the values read below are the text's own.
    e->SetStyleQuiet(dynamic_cast<TkwDXFStyle*>(reader->FindObject(FStyle)));
    e->SetPoint(FPoint);
    e->SetPoint1(FPoint1);
    e->SetExtrusion(FExtrusion);
    e->SetObliqueAngle(FObliqueAngle);
    e->SetRotation(FRotation);
    e->SetHeight(FHeight);
    e->SetScale(FScale);
    e->SetGeneration(FGeneration);
    e->SetHAlign(FHAlign);
    e->SetVAlign(FVAlign);
    // Virtual, so an attribute sets its tag and value here where a plain text sets its string.
    ApplyText();
}

void TdwgText::ApplyText() {
    if (auto* e = dynamic_cast<TkwDXFText*>(Entity())) e->SetText(FText);
}

// ---- ATTDEF, ATTRIB ----

void TdwgAttdef::KeepAttrib(TdwgAttribData& d) {
    KeepText(d);
    FTag = std::move(d.Tag);
    FFlags = d.Flags;
    FLockPosition = d.LockPosition;
}

void TdwgAttdef::ReadEntityData(TkwBitCursor& c) {
    TdwgAttdefData d;
    ReadFields(c, d);
    // A definition's data passes as attribute data, so anything it holds beyond that is not kept.
    KeepAttrib(d);
}

void TdwgAttrib::ReadEntityData(TkwBitCursor& c) {
    TdwgAttribData d;
    ReadFields(c, d);
    KeepAttrib(d);
}

void TdwgAttdef::Finish(TdwgReader* reader) {
    // The flags go in first: the base Finish ends in ApplyText, so tag and value reach an entity
    // whose flags are already set.
    if (auto* e = dynamic_cast<TkwDXFAttdef*>(Entity())) {
        e->SetFlags(FFlags);
        e->SetLockPosition(FLockPosition);
    }
    TdwgText::Finish(reader);
}

void TdwgAttdef::ApplyText() {
    auto* e = dynamic_cast<TkwDXFAttdef*>(Entity());
    if (!e) return;
    e->SetTag(FTag);
    e->SetValue(FText);
}

// ---- SHAPE ----

void TdwgShape::ReadEntityData(TkwBitCursor& c) {
    TdwgShapeData d;
    ReadFields(c, d);
    // These are the fields TdwgText declares, not ones of the shape's own, so that
    // TdwgText::Finish can hand them on. The number alone needs the Finish below.
    FPoint = d.Point;
    FHeight = d.Height;
    FRotation = Degrees(d.Rotation);
    FScale = d.Width;
    FObliqueAngle = Degrees(d.Oblique);
    FShapeNumber = d.Number;
    FExtrusion = d.Extrusion;
}

void TdwgShape::Finish(TdwgReader* reader) {
    TdwgText::Finish(reader);
    // The low 16 bits of the number are kept: 65537 would become 1.
    if (auto* e = dynamic_cast<TkwDXFShape*>(Entity()))
        e->SetShapeNumber(static_cast<uint16_t>(FShapeNumber & 0xFFFF));
}

// ---- MTEXT ----

void TdwgMText::ReadEntityData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFMText>();
    TdwgMTextData d;
    ReadFields(c, d);
    e.SetPoint(d.Point);
    e.SetExtrusion(d.Extrusion);
    e.SetPoint1(d.XDirection);
    e.SetRectWidth(static_cast<float>(d.RectWidth));
    e.SetHeight(d.Height);
    e.SetAlign(static_cast<uint8_t>(d.Attachment));
    // Held back from the entity; ReadOwnerAndReactors passes it to the reader for the leader.
    FTextAnnotationWidth = d.ExtentsWidth;
    e.SetText(CaretBreaks(d.Text));
    // Older records leave the entity's line spacing as it was.
    if (Version() < acR2000) return;
    e.SetLineSpacingStyle(static_cast<uint8_t>(d.LineSpacingStyle));
    e.SetLineSpacingFactor(static_cast<float>(d.LineSpacingFactor));
}

void TdwgMText::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    FStyle = ReadHandleRef();
}

void TdwgMText::ReadOwnerAndReactors(TkwBitCursor& c) {
    TdwgEntity::ReadOwnerAndReactors(c);
    // Only an annotation has reactors: its leader asks for the width once it is finished.
    if (FReactors.empty() || !FReader) return;
    char buf[32];
    // Without a precision to_chars writes the shortest text that reads back as the same double,
    // whatever the locale. That takes at most 24 characters, so the buffer is large enough and the
    // error code needs no check.
    const auto r = std::to_chars(buf, buf + sizeof buf, FTextAnnotationWidth);
    FReader->SetProp(FHandle, AnnotationWidthProp, std::string(buf, r.ptr));
}

void TdwgMText::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* e = dynamic_cast<TkwDXFMText*>(Entity());
    if (!e) return;
    e->SetStyle(dynamic_cast<TkwDXFStyle*>(reader->FindObject(FStyle)));
}

// ---- TOLERANCE ----

namespace {

bool LessNoCase(std::string_view a, std::string_view b) {
    return CompareStrings(a, b, false) < 0;
}

// The overrides a tolerance takes, each written through its own setter.
struct TdwgOverrideSetter {
    std::string_view Name;
    void (*Set)(TkwDXFTolerance&, const TdwgOverrideValue&);
};

// A setter acts on the one type that fits it and ignores the other: a number stored under
// DimlineColor changes nothing.
const TdwgOverrideSetter kOverrideSetters[] = {
    {"DimlineColor",
     [](TkwDXFTolerance& t, const TdwgOverrideValue& v) {
         if (auto* c = std::get_if<TkwColorCAD>(&v)) t.SetDimlineColor(*c);
     }},
    {"DimScaleOverall",
     [](TkwDXFTolerance& t, const TdwgOverrideValue& v) {
         if (auto* d = std::get_if<double>(&v)) t.SetDimScaleOverall(static_cast<float>(*d));
     }},
    {"GAP",
     [](TkwDXFTolerance& t, const TdwgOverrideValue& v) {
         if (auto* d = std::get_if<double>(&v)) t.SetGAP(*d);
     }},
    {"Height",
     [](TkwDXFTolerance& t, const TdwgOverrideValue& v) {
         if (auto* d = std::get_if<double>(&v)) t.SetHeight(*d);
     }},
};

}  // namespace

const TdwgOverrideValue* TdwgTolerance::GetOverride(std::string_view name) const {
    // The binary search relies on SetOverride keeping the list sorted. The pointer returned goes
    // into that list, so a later SetOverride may leave it dangling.
    auto it =
        std::lower_bound(FOverrideProps.begin(), FOverrideProps.end(), name,
                         [](const auto& p, std::string_view n) { return LessNoCase(p.first, n); });
    if (it == FOverrideProps.end() || !IsEqualText(it->first, name)) return nullptr;
    return &it->second;
}

void TdwgTolerance::SetOverride(std::string_view name, TdwgOverrideValue value) {
    auto it =
        std::lower_bound(FOverrideProps.begin(), FOverrideProps.end(), name,
                         [](const auto& p, std::string_view n) { return LessNoCase(p.first, n); });
    // A name already present has its value replaced, so the last one set wins; a new name goes in
    // at the place found, which keeps the order.
    if (it != FOverrideProps.end() && IsEqualText(it->first, name))
        it->second = std::move(value);
    else
        FOverrideProps.insert(it, {std::string(name), std::move(value)});
}

bool TdwgTolerance::CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) {
    if (TdwgEntity::CheckAnnotativeEED(data, appHandle)) return true;
    if (data.DataCount() == 0 || !FReader || !FReader->IsACADAppID(appHandle)) return false;
    // Group codes and values alternate; each brace starts the alternation again.
    bool isCode = true;
    // Stands for no known code, so the value that follows it is passed over.
    int32_t code = -1;
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& d = data.Item(i);
        if (d.EType == edtByte) {
            isCode = true;
            if (d.Byte == 1) break;
            continue;
        }
        if (isCode) {
            // A string ahead of the opening brace is taken for a code here and gives -1; the brace
            // then sets the alternation right.
            code = d.EType == edtInt16 ? d.Int16 : -1;
            isCode = false;
            continue;
        }
        isCode = true;
        // Codes 176 and 1 give colour index 1. The value goes through uint16_t so that a negative
        // one is not widened to 32 bits with its sign.
        if (code == 176 && d.EType == edtInt16)
            SetOverride("DimlineColor", TkwColorCAD{acIndexColor, uint32_t(uint16_t(d.Int16)), {}});
        else if (d.EType == edtDouble && code == 40)
            SetOverride("DimScaleOverall", d.Double);
        else if (d.EType == edtDouble && code == 140)
            SetOverride("Height", d.Double);
        else if (d.EType == edtDouble && code == 147)
            SetOverride("GAP", d.Double);
    }
    return true;
}

void TdwgTolerance::ReadEntityData(TkwBitCursor& c) {
    auto& e = EntityAs<TkwDXFTolerance>();
    TdwgToleranceData d;
    ReadFields(c, d);
    // Height and gap wait for Finish, because the scale they are divided by is known only once the
    // dimension style is found.
    FHeightR13 = d.Height;
    FGAPR13 = d.Gap;
    e.SetPoint(d.Point);
    e.SetPoint1(d.XDirection);
    e.SetExtrusion(d.Extrusion);
    e.SetText(CaretBreaks(d.Text));
}

void TdwgTolerance::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    FDimStyle = ReadHandleRef();
}

void TdwgTolerance::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* e = dynamic_cast<TkwDXFTolerance*>(Entity());
    if (!e) return;
    TkwDXFEntity* dimStyle = reader->FindObject(FDimStyle);
    auto* link = dynamic_cast<const IkwDimStyleLink*>(dimStyle);
    if (link) e->SetDimStyle(dimStyle);
    double scale = link ? link->DimProps().Scale : 1;
    // The override is stronger than the style's scale. The pointer is done with before the
    // SetOverride calls below can move the list.
    if (const TdwgOverrideValue* v = GetOverride("DimScaleOverall"))
        if (auto* d = std::get_if<double>(v)) scale = *d;
    // A scale of 0, from the style or the override, stands for 1 as the frame reads it.
    if (scale == 0) scale = 1;
    // Up to R14 the record's own height and gap replace those of the extended data: a height of 5
    // at scale 2 is set as 2.5. A 0 leaves the earlier override, if there is one, in place.
    if (Version() <= acR14) {
        if (FGAPR13 != 0) SetOverride("GAP", FGAPR13 / scale);
        if (FHeightR13 != 0) SetOverride("Height", FHeightR13 / scale);
    }
    // Runs after SetDimStyle and after the R14 values are in the list. A name without a setter has
    // no effect.
    for (const auto& [name, value] : FOverrideProps)
        for (const TdwgOverrideSetter& setter : kOverrideSetters)
            if (IsEqualText(setter.Name, name)) setter.Set(*e, value);
}

}  // namespace ravlin
