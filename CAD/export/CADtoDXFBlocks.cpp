// The BLOCKS section of the DXF writer and the extended data written after an object.
#include "CAD/base/ExtendedData.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/export/DxfGroupWriter.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ExtendedDataItem.h"

namespace ravlin {

// A DXF value ends at the end of its line, so a raw break inside a text would shift the code and
// value pairs that follow. "a", CR, LF, "b" comes out as "a^M^Jb"; other characters pass unchanged
// and an empty text stays empty.
std::string TkwCADtoDXF::EscapeLineBreaks(std::string_view AText) {
    std::string out;
    out.reserve(AText.size());
    for (char ch : AText) {
        if (ch == '\r')
            out += "^M";
        else if (ch == '\n')
            out += "^J";
        else
            out += ch;
    }
    return out;
}

std::string TkwCADtoDXF::GetLayerName(const TkwDXFEntity* AEntity) const {
    const TkwDXFEntity* layer = AEntity ? AEntity->Layer() : nullptr;
    return layer ? MakeValidTableName(layer->Name()) : std::string("0");
}

// The block's own record and the INSERT and table records that name it go through here, so the
// case of the name agrees among them in files before R2000.
void TkwCADtoDXF::WriteBlockName(std::string_view AName) {
    WriteStr(2, Version() < acR2000 ? UpperCaseAscii(AName) : std::string(AName));
}

// "kwDim7" becomes "*kwDim7", while "*kwDim7" stays as it is, so applying this twice does no harm.
// The mark is looked for anywhere in the name, not just at its start.
std::string TkwCADtoDXF::GetExportBlockName(std::string_view AName) const {
    // Dimension blocks become anonymous blocks of the file.
    if (AName.find("kwDim") != std::string_view::npos && !AName.starts_with('*'))
        return "*" + std::string(AName);
    return std::string(AName);
}

// The two space blocks come first and are passed without an entity, so they are written empty:
// WriteLayoutEntities puts the contents of the layouts into the ENTITIES section.
void TkwCADtoDXF::WriteBlocksSection() {
    WriteSectionStart("BLOCKS");
    WriteBlock(nullptr, GetModelSpaceName());
    WriteBlock(nullptr, GetPaperSpaceName());
    ForEachBlock([this](TkwDXFEntity* ABlock, const std::string& AName, int32_t) {
        WriteBlock(ABlock, AName);
    });
    WriteSectionEnd();
}

void TkwCADtoDXF::WriteBlock(TkwDXFEntity* ABlock, const std::string& AName) {
    WriteStr(0, "BLOCK");
    WriteHandle(ABlock, 0);
    WriteSubclass("Entity");
    WriteStr(8, GetLayerName(ABlock));
    WriteSubclass("BlockBegin");
    WriteBlockName(AName);
    auto* block = dynamic_cast<TkwDXFBlock*>(ABlock);
    WriteInt(70, block ? block->Flags() : 0);
    if (block) {
        WritePoint(10, block->Offset());
        // Group 3 repeats the name as it was passed in, while group 2 above is upper-cased before
        // R2000.
        WriteStr(3, AName);
        WriteStr(1, block->XrefPath());
        const std::string description = block->Description();
        if (!description.empty()) WriteStr(4, EscapeLineBreaks(description));
        // The block's extended data belongs to the BLOCK record, so it has to precede the
        // contents. These go through ExportEntity, as in ENTITIES, so children on a redline layer
        // are left out here too.
        WriteXData(block);
        for (int32_t i = 0; i < block->Count(); ++i)
            if (TkwDXFEntity* child = block->GetEntity(i)) ExportEntity(child, {});
    } else {
        WritePoint2D(10, {0, 0, 0});
    }
    WriteStr(0, "ENDBLK");
    WriteHandle(nullptr, 0);
    WriteSubclass("Entity");
    WriteStr(8, "0");
    WriteSubclass("BlockEnd");
}

// ----- extended data

bool TkwCADtoDXF::ResolvesExtendedData(const TkwCADExtendedData& AData) const {
    // Checked over the whole data before WriteExtendedData starts, because a group once written
    // cannot be taken back. Only an application kept by its handle is looked up; items of other
    // types do not affect the answer.
    for (int32_t i = 0; i < AData.DataCount(); ++i) {
        const TkwExtData& item = AData.Item(i);
        if (item.EType == edtInt64 && item.ECode == 1001 &&
            !FAppIDs.FindByHandle(uint64_t(item.Int64)))
            return false;
    }
    return true;
}

// Call this only after ResolvesExtendedData has agreed: the application's name is read through
// FindByHandle's result without a null check. Items are written in stored order, which readers
// depend on to match names, braces and values.
void TkwCADtoDXF::WriteExtendedData(const TkwCADExtendedData& AData) {
    const TkwDXFGroup* layers = GetConverter()->GetSection(csLayers);
    for (int32_t i = 0; i < AData.DataCount(); ++i) {
        const TkwExtData& item = AData.Item(i);
        const int32_t code = item.ECode;
        switch (item.EType) {
            case edtByte:
                // A control string kept as a byte: 0 opens, 1 closes.
                if (code == 1002)
                    WriteStr(code, item.Byte == 0 ? "{" : "}");
                else
                    WriteInt(code, item.Byte);
                break;
            case edtInt16:
                WriteInt(code, item.Int16);
                break;
            case edtInt:
                WriteInt(code, item.Int);
                break;
            case edtInt64:
                if (code == 1001) {
                    WriteStr(code, FAppIDs.FindByHandle(uint64_t(item.Int64))->Name);
                } else if (code == 1003) {
                    // A layer kept by its handle.
                    const TkwDXFEntity* layer = nullptr;
                    // The search stops at the first layer with this handle. A handle that matches
                    // none gives "0", the layer a drawing always has.
                    for (int32_t j = 0; layers && j < layers->Count() && !layer; ++j)
                        if (layers->GetEntity(j)->Handle() == uint64_t(item.Int64))
                            layer = layers->GetEntity(j);
                    WriteStr(code, layer ? layer->Name() : std::string("0"));
                } else {
                    WriteHandleValue(code, uint64_t(item.Int64));
                }
                break;
            case edtSingle:
                WriteFloat(code, item.Single);
                break;
            case edtDouble:
                WriteFloat(code, item.Double);
                break;
            case edtString:
                WriteStr(code, EscapeLineBreaks(item.Bytes));
                break;
            case edtF2DPoint:
                WritePoint2D(code, {item.Point2D.X, item.Point2D.Y, 0});
                break;
            case edtF3DPoint:
                WritePoint(code, item.Point);
                break;
            case edtObject:
                WriteHandleValue(
                    code, GetBlockRecordHandle(dynamic_cast<const TkwDXFEntity*>(item.Object)));
                break;
            case edtBinary: {
                // The length byte, then the bytes, written as hexadecimal digits.
                std::string hex;
                const std::span<const uint8_t> block = AData.BinaryOf(item);
                // Starts at 1 because the length byte is not part of the value: the bytes 02 0A FF
                // are written as "0AFF".
                for (size_t b = 1; b < block.size(); ++b) {
                    hex += "0123456789ABCDEF"[block[b] >> 4];
                    hex += "0123456789ABCDEF"[block[b] & 15];
                }
                WriteStr(code, hex);
                break;
            }
            case edtUndefined:
                break;
        }
    }
}

bool TkwCADtoDXF::WriteXData(TkwDXFEntity* AEntity, bool AOwnData) {
    if (!AEntity) return false;
    // Handles of the applications already written for this object. They keep the second pass from
    // writing an application twice and decide the method's answer.
    std::vector<uint64_t> written;
    // The object's own data of the applications the library writes itself.
    for (std::string_view name : {std::string_view("ACAD"), std::string_view("AcDbAttr"),
                                  std::string_view(XDataAppName()), std::string_view("PE_URL")}) {
        if (!AOwnData) break;
        if (name.empty() || (name == "AcDbAttr" && Version() >= acR2007)) continue;
        const TAppIDs::TApp* app = FAppIDs.Find(name);
        if (!app) continue;
        TkwCADExtendedData data;
        // Data that is missing, empty or unresolvable is skipped without being marked as written,
        // so the second pass may still write what the drawing keeps for the same application.
        if (!AEntity->GetExtData(data, app->Name) || data.DataCount() == 0 ||
            !ResolvesExtendedData(data))
            continue;
        WriteExtendedData(data);
        written.push_back(app->Handle);
    }
    // Then what the drawing keeps under the object's handle, an application at a time.
    const uint64_t handle = AEntity->Handle();
    TkwDXFConverter* conv = GetConverter();
    if (handle != 0 && conv->EEDItemsCount(handle) > 0) {
        // Going through the applications by handle gives the output an order that does not depend
        // on how the drawing stores its items. The object's handle must not be 0, since the
        // drawing's data is looked up by it.
        for (const TAppIDs::TApp& app : FAppIDs.ByHandle()) {
            if (std::find(written.begin(), written.end(), app.Handle) != written.end()) continue;
            auto* item = dynamic_cast<TkwExtendedDataItem*>(conv->GetEEDItem(handle, app.Handle));
            if (!item || !ResolvesExtendedData(item->Data())) continue;
            WriteExtendedData(item->Data());
            written.push_back(app.Handle);
        }
    }
    return !written.empty();
}

}  // namespace ravlin
