#include "CAD/dwgdxf/DxfProxies.h"

#include <string>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/dwgdxf/ProxyChildProps.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ProxyGraphics.h"

namespace ravlin {

// ---- ACAD_PROXY_ENTITY ----

void TdxfProxy::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 310) {
        const std::vector<uint8_t> chunk = HexBytes(Trimmed(AReader.Value()));
        FData.insert(FData.end(), chunk.begin(), chunk.end());
        return;
    }
    TdxfEntity::ReadProperty(AReader);
}

void TdxfProxy::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    if (!FEnt || FData.empty() || !AReader.Conv()) return;
    AReader.ApplyReadDefaults();
    std::vector<TkwOwned<>> entities;
    std::vector<TkwProxyProps> props;
    TCustomAlignedDataReader data(FData, TkwDWGVersion(AReader.Version()));
    try {
        ParseProxyGraphics(entities, props, AReader.Conv(), data);
    } catch (const platform::Exception&) {
        // Damaged graphics: the proxy shows nothing of them.
        return;
    }
    for (size_t i = 0; i < entities.size() && i < props.size(); ++i) {
        ApplyProxyChildProps(
            AReader.Conv(), *FEnt, *entities[i], props[i],
            [&AReader](const std::string& font) { return AReader.StyleByFont(font); });
        AReader.DoCreate(entities[i].get());
        AddOwnedEntity(FEnt, std::move(entities[i]));
    }
}

// ---- MESH ----

void TdxfMesh::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 92:
            FVertexCount = AReader.IntValue();
            break;
        case 10:
            FVertex.X = AReader.FloatValue();
            break;
        case 20:
            FVertex.Y = AReader.FloatValue();
            break;
        case 30:
            FVertex.Z = AReader.FloatValue();
            if (FVertexArray.Count() < FVertexCount) FVertexArray.Add(FVertex);
            FVertex = {};
            break;
        case 93:
            FFaceCount = AReader.IntValue();
            FMode = mmFaces;
            break;
        case 94:
            FMode = mmEdges;
            break;
        case 90:
            if (FMode == mmFaces && FFaceArray.Count() < FFaceCount)
                FFaceArray.Add(AReader.IntValue());
            else if (FMode == mmNone)
                TdxfProxy::ReadProperty(AReader);
            break;
        default:
            TdxfProxy::ReadProperty(AReader);
            break;
    }
}

void TdxfMesh::Apply(TdxfReader& AReader) {
    TdxfProxy::Apply(AReader);
    if (!FEnt) return;
    const int32_t before = FEnt->Count();
    BuildMeshFaces(FEnt, FVertexArray, FFaceArray);
    for (int32_t i = before; i < FEnt->Count(); ++i) AReader.DoCreate(FEnt->GetEntity(i));
}

}  // namespace ravlin
