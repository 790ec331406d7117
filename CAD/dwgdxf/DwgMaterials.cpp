/*
 * Decodes materials and spatial filters. ReadObjectFields first fills a plain data structure from
 * the stream, and the values are then copied to the model object, with the two helpers below
 * serving the colours and maps that materials repeat. Values that depend on a mode, such as a file
 * name or a clip distance, are copied only when that mode is set.
 */
#include "CAD/dwgdxf/DwgMaterials.h"

#include "CAD/dwgdxf/DwgObjectFields.h"

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Materials.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

namespace {

void SetMaterialColor(const TdwgMaterialColorData& d, TkwCustomMaterialColor& color) {
    color.SetMethod(d.Method);
    color.SetFactor(d.Factor);
    // Bit 0 of the method says that the colour has a value of its own: methods 1 and 3 set it,
    // while 0 and 2 leave the model's colour as it was.
    if (d.Method & 1) {
        TkwColorCAD value;
        ColorFromCMCValue(static_cast<uint32_t>(d.Value), value);
        color.SetColor(value);
    }
}

void SetMaterialMap(const TdwgMaterialMapData& d, TkwMaterialMap& map) {
    map.SetBlend(d.Blend);
    // The 16 stored numbers are laid out row by row, so row 2, column 3 is element 11.
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            map.Mapper().SetMatrix(i, j, static_cast<float>(d.Transform[size_t(i * 4 + j)]));
    map.SetMapSource(d.Source);
    if (d.Source == kDwgMapSourceFile) map.SetFileName(d.FileName);
}

}  // namespace

// ----- MATERIAL

void TdwgMaterial::SetOwnerDictionary(TdwgDictionary* dictionary, TkwDXFEntity* owner,
                                      uint64_t handle) {
    FOwnerDictionary = dictionary;
    FOwnerObject = owner;
    FOwner = handle;
}

// An owner given with its dictionary is final. The base class looks one up only when there is no
// dictionary and the handle is not 0.
void TdwgMaterial::ResolveOwner(TdwgReader* reader) {
    if (!FOwnerDictionary && FOwner != 0) TdwgObject::ResolveOwner(reader);
}

void TdwgMaterial::SetProceduralData(const TdwgMaterialProceduralData& d,
                                     TkwDiffuseMaterialMap& map) {
    if (d.Kind == 1) {
        // The reader's store keeps the record, and the map gets a pointer to it.
        auto* record = FReader->Store().Keep(MakeEntity<TkwDXFXRecord>());
        map.SetXrecord(record);
        TkwCADExtendedData& data = *record->Data();
        // The type and the two values go into the record under their group codes, while the two
        // colours are set on the map itself.
        data.AddDouble(277, d.Type);
        SetMaterialColor(d.Normal1, map.Normal1());
        SetMaterialColor(d.Normal2, map.Normal2());
        data.AddDouble(466, d.Value1);
        data.AddDouble(467, d.Value2);
    } else if (d.Kind == 2) {
        SetMaterialColor(d.Bleed, map.Bleed());
        SetMaterialColor(d.IndirectDump, map.IndirectDump());
        map.SetReflectanceScale(d.Reflectance);
        map.SetTransmittanceScale(d.Transmittance);
        map.SetLuminance(d.Luminance);
    }
}

void TdwgMaterial::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    TdwgMaterialData d;
    ReadObjectFields(c, d);
    // The rest, handles included, serves nothing here.
    if (FEntityPtr) FEntityPtr->SetName(d.Name);
    auto* material = dynamic_cast<TkwDXFMaterial*>(FEntityPtr);
    if (!material) return;
    SetMaterialColor(d.Ambient, material->Ambient()->MaterialColor());
    TkwDiffuseMaterialMap& diffuse = *material->Diffuse();
    SetMaterialColor(d.Diffuse, diffuse.MaterialColor());
    SetMaterialMap(d.DiffuseMap, diffuse);
    // The procedural values are applied to the diffuse map alone, and only when its source says
    // so.
    if (d.DiffuseMap.Source == kDwgMapSourceProcedural) SetProceduralData(d.Procedural, diffuse);
    SetMaterialColor(d.Specular, material->Specular()->MaterialColor());
    SetMaterialMap(d.SpecularMap, *material->Specular());
    material->Specular()->SetGloss(d.Gloss);
    SetMaterialMap(d.ReflectionMap, *material->Reflection());
    material->Opacity()->SetPercent(d.Opacity);
    SetMaterialMap(d.OpacityMap, *material->Opacity());
    SetMaterialMap(d.BumpMap, *material->Bump());
    material->Refraction()->SetIndex(d.RefractionIndex);
    SetMaterialMap(d.RefractionMap, *material->Refraction());
}

// ----- SPATIAL_FILTER

void TdwgSpatialFilter::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* filter = dynamic_cast<TkwCADSpatialFilter*>(FEntityPtr);
    TdwgSpatialFilterData d;
    ReadObjectFields(c, d);
    // The fields are read above whether or not the entity is a filter, and the owner and reactors
    // below likewise; only the copying depends on it.
    if (filter) {
        for (const TFPoint& p : d.Bounds) filter->Bounds()->Add(p);
        const bool enabled = d.Enabled != 0;  // a clip turned off shows no frame either
        // The clip planes need exactly 1, whereas any value but 0 enables the filter: a 2 would
        // enable it but set no plane.
        const bool front = d.Front == 1, back = d.Back == 1;
        filter->SetExtrusion(d.Extrusion);
        filter->SetClipbdorg(d.Origin);
        filter->SetClipEnabled(enabled);
        filter->SetDisplayBounds(enabled);
        filter->SetFrontClip(front);
        // A distance is passed on only with its plane turned on; otherwise the filter keeps the
        // one it has.
        if (front) filter->SetFrontDist(d.FrontDist);
        filter->SetBackClip(back);
        if (back) filter->SetBackDist(d.BackDist);
        filter->SetInvBlkTransform(d.Inverse);
        filter->SetClip(d.Clip);
    }
    ReadOwnerAndReactors(c);
}

}  // namespace ravlin
