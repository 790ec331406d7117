/*
 * Decodes multiline styles and the multilines that use them. A style creates its elements without
 * line types and collects one index or handle for each in FLTypes; Finish then resolves these by
 * position, by handle from R2018 and by table index before. A multiline builds its vertices while
 * reading and gets its style in Finish.
 */
#include "CAD/dwgdxf/DwgMLines.h"

#include "CAD/dwgdxf/DwgObjectFields.h"

#include <utility>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Group.h"
#include "CAD/model/MLines.h"

namespace ravlin {

// Swaps each pair of bits and leaves the others alone. For 33 (1 + 32), the first pair turns 1
// into 2 and the second 32 into 64, which gives 66; if both bits of a pair are set, both stay set.
int32_t DwgMLineStyleFlags(int32_t stored) {
    static constexpr std::pair<int32_t, int32_t> kSwapped[] = {{1, 2}, {32, 64}, {512, 1024}};
    int32_t flags = stored;
    for (const auto& [a, b] : kSwapped) {
        flags &= ~(a | b);
        // The tests use the stored value, because the line above has already cleared both bits in
        // flags.
        if (stored & a) flags |= b;
        if (stored & b) flags |= a;
    }
    return flags;
}

// ----- styles

TkwDXFEntity* TdwgMLStyle::GetOwnerEntity(TdwgReader* reader) {
    if (FOwnerObject) return FOwnerObject;
    TkwDXFConverter* conv = reader ? reader->Conv() : nullptr;
    return conv ? conv->FindOrAddSection(csMLineStyles) : nullptr;
}

void TdwgMLStyle::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* style = dynamic_cast<TkwMLineStyle*>(FEntityPtr);
    if (!style) throw EdwgError("DWG multiline style without its drawing object");
    const TkwDWGVersion v = FReader->Version();
    TdwgMLineStyleData d;
    ReadObjectFields(c, d);
    style->SetName(d.Name);
    style->SetFlags(DwgMLineStyleFlags(d.Flags));
    style->SetColorCAD(d.Color);
    for (const TdwgMLineStyleLine& line : d.Lines) {
        // The index is kept as a signed 16-bit number, into which the special values 32766 and
        // 32767 still fit.
        if (v < acR2018) FLTypes.push_back(int16_t(line.LineType));
        style->NewEntry(line.Offset, line.Color, nullptr);
    }
    // This reaches the override below, which counts the style's elements, so the loop above must
    // have created them first.
    ReadOwnerAndReactors(c);
}

void TdwgMLStyle::ReadOwnerAndReactors(TkwBitCursor& c) {
    TdwgObject::ReadOwnerAndReactors(c);
    if (FReader->Version() < acR2018 || !FEntityPtr) return;
    const int32_t count = FEntityPtr->Count();
    CheckCount(*FPHnds, count, 8);
    for (int32_t i = 0; i < count; ++i) FLTypes.push_back(int64_t(ReadHandleRef()));
}

void TdwgMLStyle::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    auto* style = dynamic_cast<TkwMLineStyle*>(FEntityPtr);
    TkwDXFConverter* conv = reader->Conv();
    if (!style || !conv) return;
    const bool byHandle = reader->Version() >= acR2018;
    const int64_t types = conv->GetCount(csLTypes);
    // Stops at the shorter of the two lists, so an element without a stored line type keeps the
    // null it was created with.
    for (int32_t i = 0; i < style->Count() && size_t(i) < FLTypes.size(); ++i) {
        TkwMLineEntry* entry = style->GetEntry(i);
        const int64_t stored = FLTypes[size_t(i)];
        if (byHandle) {
            entry->SetLineType(reader->FindObject(uint64_t(stored)));
            continue;
        }
        // The table starts with BYBLOCK, BYLAYER and CONTINUOUS; the index counts from the
        // third, and 32766 and 32767 name the first two.
        int64_t index = stored == 32766 ? -2 : stored == 32767 ? -1 : stored;
        // Shifts to a table position: 32766 gives 0, 32767 gives 1 and a stored 0 gives 2.
        // Positions past the end wrap round, so with 5 types a stored 4 becomes 6 and then 1. A
        // position still negative, or an empty table, falls back to BYLAYER.
        index += 2;
        if (types > 0 && index >= types) index %= types;
        entry->SetLineType(index >= 0 && index < types ? conv->GetLType(int32_t(index))
                                                       : conv->LTypeByName("BYLAYER"));
    }
}

// ----- multilines

void TdwgMLine::ReadEntityData(TkwBitCursor& c) {
    auto& mline = EntityAs<TkwCADMLine>();
    TdwgMLineData d;
    ReadFields(c, d);
    mline.SetScaleFactor(d.Scale);
    mline.SetJustify(d.Justification);
    mline.SetStartPoint(d.Base);
    mline.SetExtrusion(d.Extrusion);
    mline.SetFlags(d.Flags);
    for (const TdwgMLineVertex& v : d.Vertices) {
        TkwOwned<TkwMVertex> vertex = MakeEntity<TkwMVertex>();
        vertex->SetPoint(v.Point);
        vertex->SetDirection(v.Direction);
        vertex->SetMiter(v.Miter);
        // The fill parameters are not kept.
        for (const TdwgMLineLine& line : v.Lines) {
            // Each line of the vertex opens a list of its own, even when it has no parameters, so
            // list positions keep matching the style's elements.
            vertex->NewList();
            for (double value : line.Parameters) vertex->Add(float(value));
        }
        // Completed while the pointer is still held; the next line moves the vertex to the
        // multiline.
        vertex->Complete();
        AddOwnedEntity(&mline, std::move(vertex));
    }
}

void TdwgMLine::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    FStyle = ReadHandleRef();
}

void TdwgMLine::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    auto* mline = dynamic_cast<TkwCADMLine*>(Entity());
    // The style is null if the handle finds nothing or an object that is not a multiline style.
    if (mline) mline->SetStyle(dynamic_cast<TkwMLineStyle*>(reader->FindObject(FStyle)));
}

}  // namespace ravlin
