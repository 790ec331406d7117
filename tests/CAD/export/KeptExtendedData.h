#pragma once
// The extended data a drawing keeps under its objects' handles, taken as the DWG form keeps it,
// for the writers' tests to compare a drawing with the copy read back from a written file.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ExtendedDataItem.h"

namespace ravlin::exporttest {

// Items of the containers AData and BData.
inline bool SameExtDataValue(const TkwCADExtendedData& AData, const TkwExtData& A,
                             const TkwCADExtendedData& BData, const TkwExtData& B) {
    switch (A.EType) {
        case edtString:
            return A.Bytes == B.Bytes;
        case edtBinary: {
            const std::span<const uint8_t> a = AData.BinaryOf(A), b = BData.BinaryOf(B);
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        }
        case edtInt64:
            return A.Int64 == B.Int64;
        case edtDouble:
            return A.Double == B.Double;
        case edtInt16:
            return A.Int16 == B.Int16;
        case edtInt:
            return A.Int == B.Int;
        case edtByte:
            return A.Byte == B.Byte;
        case edtF3DPoint:
            return A.Point.X == B.Point.X && A.Point.Y == B.Point.Y && A.Point.Z == B.Point.Z;
        default:
            return true;
    }
}

// An item as the DWG form keeps it: braces as a byte, a layer name as its layer's handle, a
// plain point with three coordinates.
inline TkwExtData AsDwgKeepsIt(const TkwExtData& AItem, TkwDXFConverter& AConverter) {
    TkwExtData out;
    out.ECode = AItem.ECode;
    out.EType = AItem.EType;
    out.Bytes = AItem.Bytes;
    out.Point = AItem.Point;
    if (AItem.EType == edtString && AItem.ECode == 1002) {
        out.EType = edtByte;
        out.Byte = AItem.Bytes == "}" ? 1 : 0;
    } else if (AItem.EType == edtString && AItem.ECode == 1003) {
        out.EType = edtInt64;
        const TkwDXFEntity* layer = AConverter.FindOrAddTableEntry(AItem.Bytes, csLayers, false);
        out.Int64 = layer ? static_cast<int64_t>(layer->Handle()) : 0;
    } else if (AItem.EType == edtF2DPoint) {
        out.EType = edtF3DPoint;
        out.Point = {AItem.Point2D.X, AItem.Point2D.Y, 0};
    } else {
        out.Point = AItem.Point;
    }
    return out;
}

// A real with every digit it needs to come back the same.
inline std::string ExactText(double AValue) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, AValue).ptr);
}

// AItem of AData, as the DWG form keeps it, as "code:value".
inline std::string DwgItemText(const TkwCADExtendedData& AData, const TkwExtData& AItem,
                               TkwDXFConverter& AConverter) {
    const TkwExtData item = AsDwgKeepsIt(AItem, AConverter);
    std::string value;
    switch (item.EType) {
        case edtString:
            value = std::string(item.Bytes);
            break;
        case edtByte:
            value = std::to_string(item.Byte);
            break;
        case edtInt16:
            value = std::to_string(item.Int16);
            break;
        case edtInt:
            value = std::to_string(item.Int);
            break;
        case edtInt64:
            value = std::to_string(item.Int64);
            break;
        case edtSingle:
            value = ExactText(item.Single);
            break;
        case edtDouble:
            value = ExactText(item.Double);
            break;
        case edtF3DPoint:
            value = ExactText(item.Point.X) + "," + ExactText(item.Point.Y) + "," +
                    ExactText(item.Point.Z);
            break;
        case edtBinary:
            for (const uint8_t b : AData.BinaryOf(AItem)) {
                value += "0123456789ABCDEF"[b >> 4];
                value += "0123456789ABCDEF"[b & 15];
            }
            break;
        default:
            value = "type " + std::to_string(int(item.EType));
    }
    return std::to_string(item.ECode) + ":" + value;
}

// The name of the application of that handle; empty when the drawing has none.
inline std::string AppNameOf(const TkwDXFConverter& AConverter, uint64_t AHandle) {
    const TkwDXFEntity* apps = AConverter.GetSection(csAppID);
    for (int32_t i = 0; apps && i < apps->Count(); ++i)
        if (apps->GetEntity(i)->Handle() == AHandle) return std::string(apps->GetEntity(i)->Name());
    return {};
}

// (object handle, application handle) -> the block's items after the first, which names the
// application.
using TKeptBlocks = std::map<std::pair<uint64_t, uint64_t>, std::string>;

// Every block the drawing keeps, under every handle it has given out.
inline TKeptBlocks KeptBlocksAsDwg(TkwDXFConverter& AConverter) {
    TKeptBlocks blocks;
    for (uint64_t handle = 1; handle <= AConverter.MaxHandle(); ++handle)
        for (const uint64_t app : AConverter.EEDItemKeys(handle)) {
            const auto* item =
                dynamic_cast<const TkwExtendedDataItem*>(AConverter.GetEEDItem(handle, app));
            if (!item) continue;
            const TkwCADExtendedData& data = item->Data();
            std::string text;
            for (int32_t i = 1; i < data.DataCount(); ++i)
                text += DwgItemText(data, data.Item(i), AConverter) + " ";
            blocks[{handle, app}] = text;
        }
    return blocks;
}

}  // namespace ravlin::exporttest
