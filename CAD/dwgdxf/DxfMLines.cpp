/*
 * Reads the MLINESTYLE object and the MLINE entity group by group and carries what was read into
 * their model objects. ReadProperty takes one group at a time; Apply runs once the object's own
 * groups are over. Style elements are gathered in a list and made in Apply, while an MLINE vertex
 * is added as soon as the next one starts. Line types and styles that cannot be found yet are left
 * as links by name.
 */
#include "CAD/dwgdxf/DxfMLines.h"

#include <memory>
#include <string>

#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/MLines.h"

namespace ravlin {

namespace {

TkwColorCAD MLineIndexColor(int32_t index) {
    TkwColorCAD color;
    MakeColorCAD(acIndexColor, uint32_t(index), color);
    return color;
}

// Group 420 packs the colour as 0xRRGGBB and the model wants red in the low byte: 0xFF0000 becomes
// 0x0000FF.
TkwColorCAD MLineTrueColor(int32_t value) {
    TkwColorCAD color;
    MakeColorCAD(acRGBColor, SwapRedBlue(uint32_t(value)), color);
    return color;
}

}  // namespace

// ---- MLINESTYLE ----

void TdxfMLStyle::ReadProperty(TdxfReader& AReader) {
    // Groups 62 and 420 colour the style before group 71 and an element after it, so the flag
    // decides who reads them.
    if (FInElements)
        ReadElementProperty(AReader);
    else
        ReadStyleProperty(AReader);
}

void TdxfMLStyle::ReadStyleProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 2:
            if (FEnt) FEnt->SetName(Trimmed(AReader.StrValue()));
            break;
        case 62:
            if (FEnt) FEnt->SetColorCAD(MLineIndexColor(AReader.IntValue()));
            break;
        case 420:
            if (FEnt) FEnt->SetColorCAD(MLineTrueColor(AReader.IntValue()));
            break;
        case 70:
            if (FEnt) FEnt->SetFlags(AReader.IntValue());
            break;
        case 71:
            // The value is not used: the number of elements follows from the 49 groups that come.
            FInElements = true;
            break;
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

TdxfMLStyle::TMLineStyleEntry& TdxfMLStyle::LastEntry() {
    // An element group ahead of the first 49 gets an entry with the defaults, offset 0 and colour
    // 256. The reference holds until the next entry is added.
    if (FEntries.empty()) FEntries.emplace_back();
    return FEntries.back();
}

void TdxfMLStyle::ReadElementProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 49:
            // Opens an element, and the groups after it fill that one: 49=0.5, 62=1, 49=-0.5, 62=5
            // gives (0.5, 1) and (-0.5, 5).
            FEntries.emplace_back().Offset = AReader.FloatValue();
            break;
        case 62:
            LastEntry().Color = MLineIndexColor(AReader.IntValue());
            break;
        case 420:
            LastEntry().Color = MLineTrueColor(AReader.IntValue());
            break;
        case 6: {
            TMLineStyleEntry& entry = LastEntry();
            entry.LineTypeName = Trimmed(AReader.StrValue());
            entry.LineType = AReader.GetLTypes(entry.LineTypeName);
            break;
        }
        default:
            ReadStyleProperty(AReader);
            break;
    }
}

void TdxfMLStyle::Apply(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::Apply(AReader);
    auto* style = dynamic_cast<TkwMLineStyle*>(FEnt);
    if (!style) return;
    for (const TMLineStyleEntry& entry : FEntries) {
        TkwMLineEntry* made = style->NewEntry(entry.Offset, entry.Color, entry.LineType);
        // The link by name stands in only where the look-up failed and the file gave a name.
        if (made && !entry.LineType && !entry.LineTypeName.empty())
            made->LineTypeItem().SetLink(std::make_unique<TkwLinkObject>(entry.LineTypeName));
    }
}

// ---- MLINE ----

TdxfMLine::~TdxfMLine() = default;

void TdxfMLine::FlushVertex() {
    if (!FVertex) return;
    // Slots 1 to 3 hold groups 11, 12 and 13 with their Y and Z, stored by
    // TdxfEntity::ReadProperty.
    FVertex->SetPoint(Point(1));
    FVertex->SetDirection(Point(2));
    FVertex->SetMiter(Point(3));
    FVertex->Complete();
    if (FEnt) AddOwnedEntity(FEnt, std::move(FVertex));
    FVertex.reset();
}

void TdxfMLine::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 11:
            // The old vertex must go first: the base call below overwrites slot 1 with the new X.
            FlushVertex();
            FVertex = MakeEntity<TkwMVertex>();
            break;
        case 41:
            // Returns so that the base does not store the value as a plain number of the entity.
            if (FVertex) FVertex->Add(float(AReader.FloatValue()));
            return;
        case 74:
            if (FVertex) FVertex->NewList();
            return;
        case 340:
            if (auto* mline = dynamic_cast<TkwCADMLine*>(FEnt))
                mline->SetStyle(AReader.GetMHStyles(AReader.HandleValue()));
            return;
        default:
            break;
    }
    TdxfEntity::ReadProperty(AReader);
}

void TdxfMLine::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    // No further group 11 closes the last vertex, so it is closed here.
    FlushVertex();
    auto* mline = dynamic_cast<TkwCADMLine*>(FEnt);
    if (!mline) return;
    mline->SetStartPoint(Point(0));
    mline->SetExtrusion(FExtrusion);
    mline->SetScaleFactor(Float(40));
    mline->SetJustify(uint8_t(Int(70)));
    mline->SetFlags(Int(71));
    // The styles stand in OBJECTS, after the entities: most are found by name only later.
    const std::string name(Trimmed(Text(2)));
    if (TkwDXFEntity* style = AReader.GetMStyles(name))
        mline->SetStyle(style);
    else
        mline->SetStyleLink(std::make_unique<TkwLinkObject>(name.empty() ? "STANDARD" : name));
}

}  // namespace ravlin
