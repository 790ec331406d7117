/*
 * Builds, copies and releases the maps of a material. The maps live in one block from construction
 * until ReleaseItems. AssignEntity pairs the maps of two materials by position and calls their
 * virtual Assign, where a kind with fields of its own copies those and then the shared ones.
 * BeforeFree reaches the XRECORD holders through the block, so it has an effect only ahead of
 * ReleaseItems.
 */
#include "CAD/model/Materials.h"

#include "CAD/base/Colors.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFMaterial, TkwDXFOwneredItem, {})

namespace {

// Colour index 256 means BYLAYER. The fixed colour and a new TkwMaterialColor both start from it.
TkwColorCAD MaterialByLayerColor() {
    TkwColorCAD color;
    MakeColorCAD(acIndexColor, 256, color);
    return color;
}

}  // namespace

// ----- colours

TkwColorCAD TkwCustomMaterialColor::Color() const {
    return MaterialByLayerColor();
}

TkwMaterialColor::TkwMaterialColor() : FColor(MaterialByLayerColor()) {}

void TkwMaterialColor::Assign(const TkwCustomMaterialColor& source) {
    if (&source == this) return;
    FColor = source.Color();
    FFactor = source.Factor();
    FMethod = source.Method();
}

// ----- mapper

TkwMaterialMapper::TkwMaterialMapper() {
    // The header zeroes the matrix, so ones on the diagonal make it the identity.
    for (size_t i = 0; i < 4; ++i) FTransform[i][i] = 1.0f;
}

void TkwMaterialMapper::SetMatrix(int32_t i, int32_t j, float value) {
    // The range is tested while the indexes are signed: -1 cast to size_t would be a huge index.
    if (i >= 0 && i < 4 && j >= 0 && j < 4) FTransform[size_t(i)][size_t(j)] = value;
}

void TkwMaterialMapper::Assign(const TkwMaterialMapper& source) {
    FTransform = source.FTransform;
    FAutoTransform = source.FAutoTransform;
    FProjection = source.FProjection;
    FTiling = source.FTiling;
}

// ----- maps

TkwMaterialMap::TkwMaterialMap(bool colored) : FMaterialColor(colored ? &FColor : &FFixedColor) {}

TkwDXFXRecord* TkwMaterialMap::Xrecord() const {
    // Null both for an empty holder and for an item of another class.
    return dynamic_cast<TkwDXFXRecord*>(FXrecordItem.Item());
}

void TkwMaterialMap::SetXrecord(TkwDXFXRecord* value) {
    FXrecordItem.SetItem(value);
}

void TkwMaterialMap::Assign(const TkwMaterialMap& source) {
    if (&source == this) return;
    FBlend = source.FBlend;
    FFileName = source.FFileName;
    FMapSource = source.FMapSource;
    FMapper.Assign(source.FMapper);
    // Copies values, not the pointer, which must stay on this map's own colour. A coloured map
    // given an uncoloured source ends with BYLAYER, 1 and 0.
    FMaterialColor->Assign(*source.FMaterialColor);
    FXrecordItem.SetItem(source.FXrecordItem.Item());
}

void TkwDiffuseMaterialMap::Assign(const TkwMaterialMap& source) {
    // With a source of another kind the cast gives null: these fields keep their values and only
    // the shared ones are copied.
    if (auto* s = dynamic_cast<const TkwDiffuseMaterialMap*>(&source); s && s != this) {
        FBleed.Assign(s->FBleed);
        FIndirectDump.Assign(s->FIndirectDump);
        FNormal1.Assign(s->FNormal1);
        FNormal2.Assign(s->FNormal2);
        FReflectanceScale = s->FReflectanceScale;
        FLuminance = s->FLuminance;
        FTransmittanceScale = s->FTransmittanceScale;
    }
    TkwColoredMaterialMap::Assign(source);
}

void TkwSpecularMaterialMap::Assign(const TkwMaterialMap& source) {
    if (auto* s = dynamic_cast<const TkwSpecularMaterialMap*>(&source)) FGloss = s->FGloss;
    TkwColoredMaterialMap::Assign(source);
}

void TkwOpacityMaterialMap::Assign(const TkwMaterialMap& source) {
    if (auto* s = dynamic_cast<const TkwOpacityMaterialMap*>(&source)) FPercent = s->FPercent;
    TkwMaterialMap::Assign(source);
}

void TkwRefractionMaterialMap::Assign(const TkwMaterialMap& source) {
    if (auto* s = dynamic_cast<const TkwRefractionMaterialMap*>(&source)) FIndex = s->FIndex;
    TkwMaterialMap::Assign(source);
}

// ----- material

TkwDXFMaterial::TkwDXFMaterial() : FMaps(std::make_unique<TkwMaps>()) {}

std::array<TkwMaterialMap*, 7> TkwDXFMaterial::Maps() const {
    return {Ambient(), Diffuse(), Specular(), Reflection(), Opacity(), Bump(), Refraction()};
}

void TkwDXFMaterial::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    for (TkwMaterialMap* map : Maps())
        if (map) map->XrecordItem().Release();
}

void TkwDXFMaterial::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    FMaps.reset();
}

void TkwDXFMaterial::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFMaterial*>(source);
    if (!s || s == this) return;
    // Both arrays have the same order, so index 1 is Diffuse on both sides; released maps are null
    // and skipped.
    const std::array<TkwMaterialMap*, 7> to = Maps(), from = s->Maps();
    for (size_t i = 0; i < to.size(); ++i)
        if (to[i] && from[i]) to[i]->Assign(*from[i]);
}

}  // namespace ravlin
