/*
 * Reads proxies, meshes, tables and table styles in two steps. While the data is read, handles,
 * graphics and mesh lists are only kept in fields; Finish then looks the handles up through the
 * reader and hands child entities to their owner. Proxy and mesh share TakeGraphics, ParseGraphics
 * and AddGraphics, which must run in that order, but the mesh parses its graphics only when it has
 * no faces.
 */
#include "CAD/dwgdxf/DwgProxies.h"

#include <memory>
#include <string>

#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/ProxyChildProps.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

// ---- the proxy-graphics reader ----

double TDWGProxyReader::ReadDouble() {
    // A double read through this class goes through Sanitize before the graphics parser gets it.
    return dwg_detail::Sanitize(TCustomAlignedDataReader::ReadDouble());
}

// ---- proxy entities ----

void TdwgProxy::SkipGraphics(TkwBitCursor& c) {
    // Moves the cursor past the graphics and parses them at once; the children wait in FList and
    // FProps until Finish.
    ParseGraphics(TakeGraphics(c));
}

TdwgGraphicsBytes TdwgProxy::TakeGraphics(TkwBitCursor& c) {
    // The graphics lie whole in the data.
    TdwgGraphicsBytes graphics;
    // The size comes first and tells how many bytes follow. The buffer is not zeroed, as
    // DwgReadRaw is there to fill it.
    graphics.Size = size_t(ReadGraphicsSize(c));
    graphics.Data = std::make_unique_for_overwrite<uint8_t[]>(graphics.Size);
    DwgReadRaw(c, graphics.Data.get(), graphics.Size);
    return graphics;
}

void TdwgProxy::ParseGraphics(const TdwgGraphicsBytes& graphics) {
    // The reader only borrows the bytes, so graphics has to outlive the parsing.
    TDWGProxyReader reader({graphics.Data.get(), graphics.Size}, Version());
    try {
        ParseProxyGraphics(FList, FProps, FReader->Conv(), reader);
    } catch (const platform::Exception&) {
        // Damaged graphics: the proxy shows nothing of them.
        FList.clear();
        // Cleared along with FList, because the two are matched by index.
        FProps.clear();
    }
}

void TdwgProxy::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    AddGraphics(reader);
}

void TdwgProxy::AddGraphics(TdwgReader* reader) {
    TkwDXFEntity* proxy = Entity();
    if (!proxy) return;
    const auto styleByFont = [reader](const std::string& font) {
        return reader->StyleByFont(font);
    };
    // The children change no styles: STANDARD is looked up once.
    TkwDXFEntity* standard = nullptr;
    // Stops at the shorter list: with 3 children and 2 property records the third child is dropped
    // by the clear below.
    for (size_t i = 0; i < FList.size() && i < FProps.size(); ++i) {
        if (!FList[i]) continue;
        ApplyProxyChildProps(reader->Conv(), *proxy, *FList[i], FProps[i], styleByFont, &standard);
        FList[i]->SetLWeight(FProps[i].LineWeight);
        // Ownership moves to the proxy here, so this has to be the last use of FList[i].
        AddOwnedEntity(proxy, std::move(FList[i]));
    }
    FList.clear();
    FProps.clear();
}

// ---- MESH ----

void TdwgMesh::SkipGraphics(TkwBitCursor& c) {
    // Keeps the raw bytes unparsed, since Finish needs them only if no faces can be built.
    FGraphics = TakeGraphics(c);
}

void TdwgMesh::ReadEntityData(TkwBitCursor& c) {
    TdwgSubdMeshData d;
    ReadFields(c, d);
    // Room first: the lists would grow a few items at a time.
    FVertexArray.SetCapacity(FVertexArray.Count() + int32_t(d.Vertices.size()));
    FFaceIndex.SetCapacity(FFaceIndex.Count() + int32_t(d.Faces.size()));
    for (const TFPoint& p : d.Vertices) FVertexArray.Add(p);
    for (const int32_t v : d.Faces) FFaceIndex.Add(v);
    // Edges, creases and overrides are not kept.
    MoveToDataEnd(c);
}

void TdwgMesh::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    TkwDXFEntity* mesh = Entity();
    if (!mesh) return;
    // The faces when they were read; the stored graphics show the same mesh, so they are drawn
    // only in place of missing faces.
    BuildMeshFaces(mesh, FVertexArray, FFaceIndex);
    // Counted after BuildMeshFaces, so missing face data and face data that yields nothing both
    // lead to the stored graphics.
    if (mesh->Count() == 0) {
        ParseGraphics(FGraphics);
        AddGraphics(reader);
    }
    // Frees the bytes whether or not they were drawn.
    FGraphics = {};
}

// ---- ACAD_TABLE ----

void TdwgAcadTable::ReadEntityData(TkwBitCursor& c) {
    TdwgAcadTableHeadData d;
    ReadFields(c, d);
    // Only the insertion point is taken: the table is modelled as an insert of a block, and the
    // rest of its data is passed over.
    EntityAs<TkwDXFInsert>().SetPoint(d.Point);
    MoveToDataEnd(c);
}

void TdwgAcadTable::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    // The two handles are read in file order, block record first; swapping the lines would swap
    // their meaning.
    FBlockRecord = ReadHandleRef();
    FTableStyle = ReadHandleRef();
}

void TdwgAcadTable::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
    // A handle that finds nothing, or an object of another type, gives a null record, which is
    // passed on to the insert.
    auto* record = dynamic_cast<TkwDXFBlockRecord*>(reader->FindObject(FBlockRecord));
    if (auto* insert = dynamic_cast<TkwDXFInsert*>(Entity())) insert->SetBlockRecord(record);
}

// ---- TABLESTYLE ----

namespace {

// A cell style of the file's as the drawing keeps it.
void SetTableCellStyle(const TdwgTableCellStyleData& d, TkwAcadTableCellStyle& style) {
    style.SetTextHeight(d.TextHeight);
    style.SetCellAlignment(d.Alignment);
    style.SetTextColor(d.TextColor);
    style.SetFillColor(d.FillColor);
    style.SetBkColorOn(d.FillOn);
    // Lets one index serve both the file's borders and the model's.
    static_assert(kDwgTableCellBorders == size_t(kCellBorderCount));
    for (size_t i = 0; i < d.Borders.size(); ++i) {
        const TdwgTableBorderData& b = d.Borders[i];
        // Negative weights are the special ones (by layer, by block, default).
        const int32_t weight = static_cast<int16_t>(b.Weight);
        // Ordinary weights are in hundredths: 25 becomes 0.25. A stored 0xFFFF has become -1
        // through the 16-bit cast and is passed on unscaled as -1.0.
        style.SetBorderLineWeight(int32_t(i), weight < 0 ? double(weight) : weight * 0.01);
        style.SetBorderVisible(int32_t(i), b.Visible);
        style.SetBorderColor(int32_t(i), b.Color);
    }
}

}  // namespace

TkwDXFEntity* TdwgAcadTableStyle::GetOwnerEntity(TdwgReader* reader) {
    // A style without a known owner goes to the TABLESTYLES dictionary.
    return FOwnerObject ? FOwnerObject : reader->GetDictionary("TABLESTYLES");
}

void TdwgAcadTableStyle::ReadData(TkwBitCursor& c) {
    const TkwDWGVersion v = FReader->Version();
    ReadObjectCommon(c);
    TdwgTableStyleData d;
    // Read even when there is no style entity or the version is too new for the fields to be
    // applied, so the cursor is in place for the owner and reactors.
    ReadObjectFields(c, d);
    auto* style = dynamic_cast<TkwDXFAcadTableStyle*>(Entity());
    if (v < acR2010 && style) {
        style->SetDescription(d.Description);
        style->SetFlowDirection(d.FlowDirection);
        style->SetFlags(d.Flags);
        style->SetHorzCellMargin(d.HorzMargin);
        style->SetVertCellMargin(d.VertMargin);
        style->SetTitleSuppressed(d.TitleSuppressed);
        style->SetHeaderSuppressed(d.HeaderSuppressed);
        const TkwAcadTableCellType types[] = {cttData, cttTitle, cttHeader};
        // Pairs by position: cell 0 is data, 1 title, 2 header. The text style handles below
        // follow the same order.
        for (size_t i = 0; i < d.Cells.size(); ++i)
            SetTableCellStyle(d.Cells[i], style->GetCellStyle(types[i]));
    }
    ReadOwnerAndReactors(c);
    if (v < acR2010) {
        FDataTextStyle = ReadHandleRef();
        FTitleTextStyle = ReadHandleRef();
        FHeaderTextStyle = ReadHandleRef();
    }
}

void TdwgAcadTableStyle::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    auto* style = dynamic_cast<TkwDXFAcadTableStyle*>(Entity());
    // From R2010 no text style handles were read, so there is nothing to resolve.
    if (!style || reader->Version() >= acR2010) return;
    const auto textStyle = [reader](uint64_t handle) -> TkwDXFEntity* {
        // Handle 0 means no text style and skips the lookup; an object that is not a text style
        // also gives null.
        return handle ? dynamic_cast<TkwDXFStyle*>(reader->FindObject(handle)) : nullptr;
    };
    style->GetCellStyle(cttData).SetTextStyle(textStyle(FDataTextStyle));
    style->GetCellStyle(cttTitle).SetTextStyle(textStyle(FTitleTextStyle));
    style->GetCellStyle(cttHeader).SetTextStyle(textStyle(FHeaderTextStyle));
}

}  // namespace ravlin
