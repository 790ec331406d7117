#include "CAD/dwgdxf/DwgMaterials.h"

#include "CAD/dwgdxf/DwgObjectFields.h"

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Materials.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

namespace {

// The map sources: a texture file, or data that describes the texture.
constexpr int32_t kMapSourceFile = 1;
constexpr int32_t kMapSourceProcedural = 2;

}  // namespace

// ----- MATERIAL

void TdwgMaterial::SetOwnerDictionary(TdwgDictionary* dictionary, TkwDXFEntity* owner,
                                      uint64_t handle) {
    FOwnerDictionary = dictionary;
    FOwnerObject = owner;
    FOwner = handle;
}

void TdwgMaterial::ResolveOwner(TdwgReader* reader) {
    if (!FOwnerDictionary && FOwner != 0) TdwgObject::ResolveOwner(reader);
}

void TdwgMaterial::ReadMaterialColor(TkwBitCursor& c, TkwCustomMaterialColor& color) {
    const uint8_t method = DwgReadRC(c);
    color.SetMethod(method);
    color.SetFactor(DwgReadBD(c));
    if (method & 1) {
        TkwColorCAD value;
        DwgReadCMCValue(c, value);
        color.SetColor(value);
    }
}

void TdwgMaterial::ReadMapperMatrix(TkwBitCursor& c, TkwMaterialMap& map) {
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            map.Mapper().SetMatrix(i, j, static_cast<float>(DwgReadBD(c)));
}

bool TdwgMaterial::ReadMaterialMap(TkwBitCursor& c, TkwMaterialMap& map) {
    map.SetBlend(DwgReadBD(c));
    BitCursorAdvance(c, 3 * 8);  // projection, tiling and auto-transform
    ReadMapperMatrix(c, map);
    const int32_t source = DwgReadRC(c);
    map.SetMapSource(source);
    if (source == kMapSourceFile) {
        std::string fileName;
        ReadText(fileName);
        map.SetFileName(std::move(fileName));
    }
    return source == kMapSourceProcedural;
}

void TdwgMaterial::ReadProceduralData(TkwBitCursor& c, TkwDiffuseMaterialMap& map) {
    switch (DwgReadBB(c)) {
        case 1: {
            auto* record = FReader->Store().Keep(MakeEntity<TkwDXFXRecord>());
            map.SetXrecord(record);
            TkwCADExtendedData& data = *record->Data();
            data.AddDouble(277, DwgReadRC(c));
            ReadMaterialColor(c, map.Normal1());
            ReadMaterialColor(c, map.Normal2());
            data.AddDouble(466, DwgReadBD(c));
            data.AddDouble(467, DwgReadBD(c));
            break;
        }
        case 2:
            ReadMaterialColor(c, map.Bleed());
            ReadMaterialColor(c, map.IndirectDump());
            map.SetReflectanceScale(DwgReadBD(c));
            map.SetTransmittanceScale(DwgReadBD(c));
            map.SetLuminance(DwgReadBD(c));
            break;
        default:
            break;
    }
}

// Reads into a scratch material when the decoder has none, so the fields are checked alike.
void TdwgMaterial::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    TkwOwned<TkwDXFMaterial> scratch;
    auto* material = dynamic_cast<TkwDXFMaterial*>(FEntityPtr);
    if (!material) {
        scratch = MakeEntity<TkwDXFMaterial>();
        material = scratch.get();
    }
    std::string text;
    ReadText(text);
    if (FEntityPtr) FEntityPtr->SetName(text);
    ReadText(text);  // the description
    ReadMaterialColor(c, material->Ambient()->MaterialColor());
    TkwDiffuseMaterialMap& diffuse = *material->Diffuse();
    ReadMaterialColor(c, diffuse.MaterialColor());
    if (ReadMaterialMap(c, diffuse)) ReadProceduralData(c, diffuse);
    ReadMaterialColor(c, material->Specular()->MaterialColor());
    ReadMaterialMap(c, *material->Specular());
    material->Specular()->SetGloss(DwgReadBD(c));
    ReadMaterialMap(c, *material->Reflection());
    material->Opacity()->SetPercent(DwgReadBD(c));
    ReadMaterialMap(c, *material->Opacity());
    ReadMaterialMap(c, *material->Bump());
    material->Refraction()->SetIndex(DwgReadBD(c));
    ReadMaterialMap(c, *material->Refraction());
    // The rest, handles included, serves nothing here.
}

// ----- SPATIAL_FILTER

void TdwgSpatialFilter::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* filter = dynamic_cast<TkwCADSpatialFilter*>(FEntityPtr);
    TdwgSpatialFilterData d;
    ReadObjectFields(c, d);
    if (filter) {
        for (const TFPoint& p : d.Bounds) filter->Bounds()->Add(p);
        const bool enabled = d.Enabled != 0;  // a clip turned off shows no frame either
        const bool front = d.Front == 1, back = d.Back == 1;
        filter->SetExtrusion(d.Extrusion);
        filter->SetClipbdorg(d.Origin);
        filter->SetClipEnabled(enabled);
        filter->SetDisplayBounds(enabled);
        filter->SetFrontClip(front);
        if (front) filter->SetFrontDist(d.FrontDist);
        filter->SetBackClip(back);
        if (back) filter->SetBackDist(d.BackDist);
        filter->SetInvBlkTransform(d.Inverse);
        filter->SetClip(d.Clip);
    }
    ReadOwnerAndReactors(c);
}

}  // namespace ravlin
