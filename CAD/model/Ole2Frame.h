#pragma once
// OLE2FRAME: an embedded or linked object of another program placed in a rectangle. The object
// is never started here: the frame keeps the bytes and the object type the file gives, and is
// drawn as its rectangle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CAD/model/Vertices.h"

namespace ravlin {

class TkwDXFOle2Frame : public TkwDXFCustomVertex {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr uint8_t kTypeLink = 1;
    static constexpr uint8_t kTypeEmbedded = 2;
    static constexpr uint8_t kTypeStatic = 3;
    // The header the files put before the object's bytes, and where its values stand.
    static constexpr size_t kHeaderSize = 128;
    static constexpr size_t kHeaderFirstCorner = 2;
    static constexpr size_t kHeaderSecondCorner = 50;
    static constexpr size_t kHeaderTileMode = 102;
    static constexpr size_t kHeaderObjectType = 110;
    static constexpr size_t kHeaderAspect = 120;

    TkwDXFOle2Frame() = default;

    TkwCADEntities EntType() const override { return ceOle2Frame; }
    // The box of the two corners.
    TFRect Box() const override;
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // The object's compound-file bytes, as read.
    const std::string& BinaryData() const { return FBinaryData; }
    void SetBinaryData(std::string value) { FBinaryData = std::move(value); }
    // The corner opposite Point.
    const TFPoint& Point1() const { return FPoint1; }
    void SetPoint1(const TFPoint& value) { FPoint1 = value; }
    uint8_t OLEObjectType() const { return FOLEObjectType; }
    void SetOLEObjectType(uint8_t value) { FOLEObjectType = value; }
    uint8_t Aspect() const { return FAspect; }
    void SetAspect(uint8_t value) { FAspect = value; }
    int32_t TileModeDescriptor() const { return FTileModeDescriptor; }
    void SetTileModeDescriptor(int32_t value) { FTileModeDescriptor = value; }

private:
    std::string FBinaryData;
    TFPoint FPoint1{};
    uint8_t FOLEObjectType = kTypeEmbedded;
    uint8_t FAspect = 1;
    int32_t FTileModeDescriptor = 0;
};

}  // namespace ravlin
