#include "CAD/dwgdxf/DxfProxies.h"

#include <string>

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ProxyGraphics.h"
#include "CAD/model/Text.h"

namespace ravlin {

namespace {

// The text style of a decoded text: one whose font is the text's font, else one whose font is
// that name without extension, else STANDARD.
TkwDXFEntity* ProxyTextStyle(TdxfReader& AReader, const TkwDXFText& AText) {
    const std::string font = AText.IsSHXFont() ? AText.GetSHXFont() : AText.PropertiesFontName();
    if (!font.empty()) {
        if (TkwDXFEntity* style = AReader.StyleByFont(font)) return style;
        if (const size_t dot = font.find_last_of('.'); dot != std::string::npos && dot > 0)
            if (TkwDXFEntity* style = AReader.StyleByFont(font.substr(0, dot))) return style;
    }
    return AReader.Conv() ? AReader.Conv()->StyleByName("STANDARD") : nullptr;
}

// A decoded entity takes what its properties name, and the proxy's values for the rest.
void ApplyProxyProps(TdxfReader& AReader, TkwDXFEntity& AProxy, TkwDXFEntity& AEntity,
                     const TkwProxyProps& AProps) {
    TkwDXFConverter* conv = AReader.Conv();
    AEntity.SetVisibility(AProxy.Visibility());
    AEntity.SetLineTypeScale(AProxy.LineTypeScale());
    if (AProps.HasTrueColor)
        AEntity.SetColorCAD({acRGBColor, AProps.TrueColor, {}});
    else if (AProps.Color > 0)
        AEntity.SetColorCAD({acIndexColor, uint32_t(AProps.Color), {}});
    else
        AEntity.SetColorCAD(AProxy.ColorCAD());
    TkwDXFEntity* layer = AProps.Layer >= 0 && conv ? conv->GetLayer(AProps.Layer) : nullptr;
    AEntity.SetLayer(layer ? layer : AProxy.Layer());
    // The line-type table starts with BYBLOCK and BYLAYER.
    if (conv)
        if (TkwDXFEntity* lineType = conv->GetLType(AProps.LineType + 2))
            AEntity.SetLineType(lineType);
    if (auto* text = dynamic_cast<TkwDXFText*>(&AEntity))
        text->SetStyleQuiet(ProxyTextStyle(AReader, *text));
}

}  // namespace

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
        ApplyProxyProps(AReader, *FEnt, *entities[i], props[i]);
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
