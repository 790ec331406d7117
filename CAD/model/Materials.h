#pragma once
// The MATERIAL object and its seven channels. Each channel is a map: an optional texture file
// with its mapping transform, a blend factor, a source and, for the coloured channels, a colour
// with a factor and a method. The readers fill these; nothing draws with them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "CAD/model/OwneredItem.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

class TkwDXFXRecord;

// A texture transform: 4 x 4 Singles, row by row.
using TkwTexMatrix4f = std::array<std::array<float, 4>, 4>;

// The colour of a channel that has none: it reads BYLAYER, factor 1 and method 0 and ignores
// writes.
class TkwCustomMaterialColor {
public:
    TkwCustomMaterialColor() = default;
    TkwCustomMaterialColor(const TkwCustomMaterialColor&) = delete;
    TkwCustomMaterialColor& operator=(const TkwCustomMaterialColor&) = delete;
    virtual ~TkwCustomMaterialColor() = default;

    virtual TkwColorCAD Color() const;
    virtual void SetColor(const TkwColorCAD&) {}
    virtual double Factor() const { return 1.0; }
    virtual void SetFactor(double) {}
    virtual int32_t Method() const { return 0; }
    virtual void SetMethod(int32_t) {}
    // Holds no values, so there is nothing to take.
    virtual void Assign(const TkwCustomMaterialColor&) {}
};

class TkwMaterialColor : public TkwCustomMaterialColor {
public:
    TkwMaterialColor();

    TkwColorCAD Color() const override { return FColor; }
    void SetColor(const TkwColorCAD& value) override { FColor = value; }
    double Factor() const override { return FFactor; }
    void SetFactor(double value) override { FFactor = value; }
    int32_t Method() const override { return FMethod; }
    void SetMethod(int32_t value) override { FMethod = value; }
    // Takes what the source reports: a valueless source gives its fixed values.
    void Assign(const TkwCustomMaterialColor& source) override;

private:
    TkwColorCAD FColor;
    double FFactor = 1.0;
    int32_t FMethod = 0;
};

class TkwMaterialMapper {
public:
    TkwMaterialMapper();
    TkwMaterialMapper(const TkwMaterialMapper&) = delete;
    TkwMaterialMapper& operator=(const TkwMaterialMapper&) = delete;

    const TkwTexMatrix4f& Transform() const { return FTransform; }
    void SetTransform(const TkwTexMatrix4f& value) { FTransform = value; }
    // The element of row I, column J (0..3 each); others are ignored.
    void SetMatrix(int32_t i, int32_t j, float value);
    uint8_t AutoTransform() const { return FAutoTransform; }
    void SetAutoTransform(uint8_t value) { FAutoTransform = value; }
    uint8_t Projection() const { return FProjection; }
    void SetProjection(uint8_t value) { FProjection = value; }
    uint8_t Tiling() const { return FTiling; }
    void SetTiling(uint8_t value) { FTiling = value; }
    void Assign(const TkwMaterialMapper& source);

private:
    TkwTexMatrix4f FTransform{};
    uint8_t FAutoTransform = 0;
    uint8_t FProjection = 0;
    uint8_t FTiling = 0;
};

// One channel. The map kinds copy their own fields first, then the base's.
class TkwMaterialMap {
public:
    TkwMaterialMap() : TkwMaterialMap(false) {}
    TkwMaterialMap(const TkwMaterialMap&) = delete;
    TkwMaterialMap& operator=(const TkwMaterialMap&) = delete;
    virtual ~TkwMaterialMap() = default;

    double Blend() const { return FBlend; }
    void SetBlend(double value) { FBlend = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string value) { FFileName = std::move(value); }
    int32_t MapSource() const { return FMapSource; }
    void SetMapSource(int32_t value) { FMapSource = value; }
    TkwMaterialMapper& Mapper() { return FMapper; }
    const TkwMaterialMapper& Mapper() const { return FMapper; }
    void SetMapper(const TkwMaterialMapper& value) { FMapper.Assign(value); }
    TkwCustomMaterialColor& MaterialColor() { return *FMaterialColor; }
    const TkwCustomMaterialColor& MaterialColor() const { return *FMaterialColor; }
    void SetMaterialColor(const TkwCustomMaterialColor& value) { FMaterialColor->Assign(value); }
    // The XRECORD of a procedural map; null without one.
    TkwDXFXRecord* Xrecord() const;
    void SetXrecord(TkwDXFXRecord* value);
    TkwTableItem& XrecordItem() { return FXrecordItem; }

    // Values and colour from the source; the same XRECORD, counted once more.
    virtual void Assign(const TkwMaterialMap& source);

protected:
    // A coloured map keeps a colour's values; the others answer the fixed ones.
    explicit TkwMaterialMap(bool colored);

private:
    double FBlend = 1.0;
    std::string FFileName;
    TkwMaterialMapper FMapper;
    int32_t FMapSource = 0;
    TkwCustomMaterialColor FFixedColor;
    TkwMaterialColor FColor;
    TkwCustomMaterialColor* FMaterialColor;  // one of the two above
    TkwTableItem FXrecordItem;
};

class TkwColoredMaterialMap : public TkwMaterialMap {
public:
    TkwColoredMaterialMap() : TkwMaterialMap(true) {}
};

class TkwAmbientMaterialMap : public TkwColoredMaterialMap {};

class TkwDiffuseMaterialMap : public TkwColoredMaterialMap {
public:
    TkwMaterialColor& Bleed() { return FBleed; }
    const TkwMaterialColor& Bleed() const { return FBleed; }
    TkwMaterialColor& IndirectDump() { return FIndirectDump; }
    const TkwMaterialColor& IndirectDump() const { return FIndirectDump; }
    TkwMaterialColor& Normal1() { return FNormal1; }
    const TkwMaterialColor& Normal1() const { return FNormal1; }
    TkwMaterialColor& Normal2() { return FNormal2; }
    const TkwMaterialColor& Normal2() const { return FNormal2; }
    double ReflectanceScale() const { return FReflectanceScale; }
    void SetReflectanceScale(double value) { FReflectanceScale = value; }
    double Luminance() const { return FLuminance; }
    void SetLuminance(double value) { FLuminance = value; }
    double TransmittanceScale() const { return FTransmittanceScale; }
    void SetTransmittanceScale(double value) { FTransmittanceScale = value; }
    void Assign(const TkwMaterialMap& source) override;

private:
    TkwMaterialColor FBleed;
    TkwMaterialColor FIndirectDump;
    TkwMaterialColor FNormal1;
    TkwMaterialColor FNormal2;
    double FReflectanceScale = 0;
    double FLuminance = 0;
    double FTransmittanceScale = 0;
};

class TkwSpecularMaterialMap : public TkwColoredMaterialMap {
public:
    double Gloss() const { return FGloss; }
    void SetGloss(double value) { FGloss = value; }
    void Assign(const TkwMaterialMap& source) override;

private:
    double FGloss = 0.5;
};

class TkwReflectionMaterialMap : public TkwMaterialMap {};

class TkwOpacityMaterialMap : public TkwMaterialMap {
public:
    double Percent() const { return FPercent; }
    void SetPercent(double value) { FPercent = value; }
    void Assign(const TkwMaterialMap& source) override;

private:
    double FPercent = 1.0;
};

class TkwBumpMaterialMap : public TkwMaterialMap {};

class TkwRefractionMaterialMap : public TkwMaterialMap {
public:
    double Index() const { return FIndex; }
    void SetIndex(double value) { FIndex = value; }
    void Assign(const TkwMaterialMap& source) override;

private:
    double FIndex = 0;
};

class TkwDXFMaterial : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFMaterial();

    TkwAmbientMaterialMap* Ambient() const { return FMaps ? &FMaps->Ambient : nullptr; }
    TkwDiffuseMaterialMap* Diffuse() const { return FMaps ? &FMaps->Diffuse : nullptr; }
    TkwSpecularMaterialMap* Specular() const { return FMaps ? &FMaps->Specular : nullptr; }
    TkwReflectionMaterialMap* Reflection() const { return FMaps ? &FMaps->Reflection : nullptr; }
    TkwOpacityMaterialMap* Opacity() const { return FMaps ? &FMaps->Opacity : nullptr; }
    TkwBumpMaterialMap* Bump() const { return FMaps ? &FMaps->Bump : nullptr; }
    TkwRefractionMaterialMap* Refraction() const { return FMaps ? &FMaps->Refraction : nullptr; }

    // The maps let go of their XRECORDs while the drawing still holds them.
    void BeforeFree() override;
    void ReleaseItems() override;
    void AssignEntity(const TkwDXFEntity* source) override;

private:
    // The seven channels in the order they are stored; null once released.
    std::array<TkwMaterialMap*, 7> Maps() const;

    // One block for the seven: a drawing has a material for each of many objects.
    struct TkwMaps {
        TkwAmbientMaterialMap Ambient;
        TkwDiffuseMaterialMap Diffuse;
        TkwSpecularMaterialMap Specular;
        TkwReflectionMaterialMap Reflection;
        TkwOpacityMaterialMap Opacity;
        TkwBumpMaterialMap Bump;
        TkwRefractionMaterialMap Refraction;
    };
    std::unique_ptr<TkwMaps> FMaps;
};

}  // namespace ravlin
