#include "CAD/dwgdxf/DwgProxies.h"

#include <string>

#include "CAD/base/DwgCodes.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/ProxyChildProps.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/TextStyle.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

// ---- the proxy-graphics reader ----

TDWGProxyReader::TDWGProxyReader(const TkwBitCursor& cursor, uint64_t size, TkwDWGVersion version)
    : TCustomAlignedDataReader({}, version),
      FPos(BitCursorLimited(cursor, cursor.Pos + size * 8)),
      FStack(FPos),
      FStart(cursor.Pos),
      FSize(size_t(size)),
      FVersion(version) {}

double TDWGProxyReader::ReadDouble() {
    return DwgReadRD(FPos);
}

int32_t TDWGProxyReader::ReadInt32() {
    return DwgReadRL(FPos);
}

uint16_t TDWGProxyReader::ReadWord() {
    return static_cast<uint16_t>(DwgReadRS(FPos));
}

uint8_t TDWGProxyReader::ReadByte() {
    return DwgReadRC(FPos);
}

void TDWGProxyReader::Skip(int64_t n) {
    if (n < 0) DwgThrowPastEnd();
    if (uint64_t(n) > BitCursorRemaining(FPos) / 8) DwgThrowPastEnd();
    FPos.Pos += uint64_t(n) * 8;
}

int64_t TDWGProxyReader::ReadInt64() {
    const uint32_t low = static_cast<uint32_t>(DwgReadRL(FPos));
    const uint32_t high = static_cast<uint32_t>(DwgReadRL(FPos));
    return static_cast<int64_t>((uint64_t(high) << 32) | low);
}

void TDWGProxyReader::ReadBytes(void* dest, int64_t n) {
    if (n < 0 || uint64_t(n) > BitCursorRemaining(FPos) / 8) DwgThrowPastEnd();
    DwgReadRaw(FPos, dest, size_t(n));
}

std::string TDWGProxyReader::ReadPaddedAnsi() {
    std::string text;
    for (;;) {
        const char ch = static_cast<char>(DwgReadRC(FPos));
        if (ch == '\0') break;
        text += ch;
    }
    // The bytes taken, the zero counted, are padded to a multiple of 4; padding missing at the
    // very end of the graphics is not an error.
    const uint64_t pad = (4 - (text.size() + 1) % 4) % 4;
    FPos.Pos += std::min(pad * 8, BitCursorRemaining(FPos) / 8 * 8);
    return text;
}

std::string TDWGProxyReader::ReadText() {
    const int16_t len = static_cast<int16_t>(ReadWord());
    if (FVersion < acR2007) {
        const uint8_t index = ReadByte();
        if (len <= 0) return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(len));
        ReadBytes(bytes.data(), len);
        const uint32_t codePage = DWGCodePageIndexToCodePage(index, 1252);
        return platform::CodePageToUtf8(bytes, static_cast<int32_t>(codePage));
    }
    if (len <= 0) return {};
    std::vector<uint8_t> bytes(size_t(len) * 2);
    ReadBytes(bytes.data(), int64_t(bytes.size()));
    return platform::Utf16LEToUtf8(bytes);
}

// ---- proxy entities ----

void TdwgProxy::SkipGraphics(TkwBitCursor& c) {
    const uint64_t size = ReadGraphicsSize(c);
    const uint64_t end = c.Pos + size * 8;
    TDWGProxyReader graphics(c, size, Version());
    try {
        ParseProxyGraphics(FList, FProps, FReader->Conv(), graphics);
    } catch (const platform::Exception&) {
        // Damaged graphics: the proxy shows nothing of them.
        FList.clear();
        FProps.clear();
    }
    // The common entity data goes on behind the graphics, however much of them was decoded.
    c.Pos = end;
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
    for (size_t i = 0; i < FList.size() && i < FProps.size(); ++i) {
        if (!FList[i]) continue;
        ApplyProxyChildProps(reader->Conv(), *proxy, *FList[i], FProps[i], styleByFont, &standard);
        FList[i]->SetLWeight(FProps[i].LineWeight);
        AddOwnedEntity(proxy, std::move(FList[i]));
    }
    FList.clear();
    FProps.clear();
}

// ---- MESH ----

void TdwgMesh::ReadEntityData(TkwBitCursor& c) {
    TdwgSubdMeshData d;
    ReadFields(c, d);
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
    if (mesh->Count() == 0) AddGraphics(reader);
    FList.clear();
    FProps.clear();
}

// ---- ACAD_TABLE ----

void TdwgAcadTable::ReadEntityData(TkwBitCursor& c) {
    TdwgAcadTableHeadData d;
    ReadFields(c, d);
    EntityAs<TkwDXFInsert>().SetPoint(d.Point);
    MoveToDataEnd(c);
}

void TdwgAcadTable::ReadData(TkwBitCursor& c) {
    TdwgEntity::ReadData(c);
    if (!FCorrectData) return;
    FBlockRecord = ReadHandleRef();
    FTableStyle = ReadHandleRef();
}

void TdwgAcadTable::Finish(TdwgReader* reader) {
    TdwgEntity::Finish(reader);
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
    static_assert(kDwgTableCellBorders == size_t(kCellBorderCount));
    for (size_t i = 0; i < d.Borders.size(); ++i) {
        const TdwgTableBorderData& b = d.Borders[i];
        // Negative weights are the special ones (by layer, by block, default).
        const int32_t weight = static_cast<int16_t>(b.Weight);
        style.SetBorderLineWeight(int32_t(i), weight < 0 ? double(weight) : weight * 0.01);
        style.SetBorderVisible(int32_t(i), b.Visible);
        style.SetBorderColor(int32_t(i), b.Color);
    }
}

}  // namespace

TkwDXFEntity* TdwgAcadTableStyle::GetOwnerEntity(TdwgReader* reader) {
    return FOwnerObject ? FOwnerObject : reader->GetDictionary("TABLESTYLES");
}

void TdwgAcadTableStyle::ReadData(TkwBitCursor& c) {
    const TkwDWGVersion v = FReader->Version();
    ReadObjectCommon(c);
    TdwgTableStyleData d;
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
    if (!style || reader->Version() >= acR2010) return;
    const auto textStyle = [reader](uint64_t handle) -> TkwDXFEntity* {
        return handle ? dynamic_cast<TkwDXFStyle*>(reader->FindObject(handle)) : nullptr;
    };
    style->GetCellStyle(cttData).SetTextStyle(textStyle(FDataTextStyle));
    style->GetCellStyle(cttTitle).SetTextStyle(textStyle(FTitleTextStyle));
    style->GetCellStyle(cttHeader).SetTextStyle(textStyle(FHeaderTextStyle));
}

}  // namespace ravlin
