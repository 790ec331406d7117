/*
 * Gives entities their picture from stored graphics or, for a mesh, from its face list.
 * ReadProperty gathers the bytes of the 310 chunks in FData, and ApplyGraphics later decodes them
 * into child entities owned by FEnt. Nothing is decoded while reading, because a chunk may hold
 * only part of the graphics.
 */
#include "CAD/dwgdxf/DxfProxies.h"

#include <string>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/dwgdxf/ProxyChildProps.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/ProxyGraphics.h"

namespace ravlin {

// ---- ACAD_PROXY_ENTITY ----

void TdxfProxy::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 310) {
        // Chunks are joined in file order into one byte run.
        const std::vector<uint8_t> chunk = HexBytes(Trimmed(AReader.Value()));
        FData.insert(FData.end(), chunk.begin(), chunk.end());
        return;
    }
    TdxfEntity::ReadProperty(AReader);
}

void TdxfProxy::Apply(TdxfReader& AReader) {
    TdxfEntity::Apply(AReader);
    ApplyGraphics(AReader);
}

void TdxfProxy::ApplyGraphics(TdxfReader& AReader) {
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
    // Entities and properties are paired by position; the shorter list ends the loop.
    for (size_t i = 0; i < entities.size() && i < props.size(); ++i) {
        ApplyProxyChildProps(
            AReader.Conv(), *FEnt, *entities[i], props[i],
            [&AReader](const std::string& font) { return AReader.StyleByFont(font); });
        // The properties are set before this call, and the entity is moved to its owner after it,
        // since the move gives up the pointer.
        AReader.DoCreate(entities[i].get());
        AddOwnedEntity(FEnt, std::move(entities[i]));
    }
}

// ---- entities of unknown classes ----

void TdxfGraphicsProxy::ReadProperty(TdxfReader& AReader) {
    const int32_t code = AReader.Code();
    if (code == 310 && FInGraphics) {
        TdxfProxy::ReadProperty(AReader);
        return;
    }
    // The flag survives a run of 310 chunks, as these return above, and any other group resets it.
    // In 92, 310, 310, 40, 310 the first two chunks are graphics and the last goes to TdxfEntity.
    FInGraphics = code == 92 || code == 160;
    TdxfEntity::ReadProperty(AReader);
}

void TdxfGraphicsProxy::Apply(TdxfReader& AReader) {
    // A proxy is made only when there are graphics to show. Otherwise FEnt stays null and
    // ApplyGraphics returns at once.
    if (!FData.empty() && !FEnt) {
        SetEnt(AReader, MakeEntity<TkwDXFProxy>());
        AReader.DoCreate(FEnt);
    }
    TdxfProxy::Apply(AReader);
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
            // Z closes the vertex, so one without a 30 is not added by itself. The reset below
            // makes a coordinate missing from the next vertex read as 0.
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
            // The meaning of a 90 depends on the list it stands in: before any list it belongs to
            // the base, in the face list it is an entry, and in the edge list it is dropped. The
            // count is of entries, not faces: after 93 = 5, a sixth 90 is ignored.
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
    // Calls TdxfEntity and not TdxfProxy, whose Apply would decode the graphics at once, before
    // the faces are tried.
    TdxfEntity::Apply(AReader);
    if (!FEnt) return;
    // The faces when the file lists them; the stored graphics show the same mesh, so they are
    // drawn only in place of missing faces.
    BuildMeshFaces(FEnt, FVertexArray, FFaceArray);
    for (int32_t i = 0; i < FEnt->Count(); ++i) AReader.DoCreate(FEnt->GetEntity(i));
    if (FEnt->Count() == 0) ApplyGraphics(AReader);
}

}  // namespace ravlin
