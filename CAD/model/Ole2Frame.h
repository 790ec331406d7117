#pragma once
// OLE2FRAME: an embedded or linked object of another program placed in a rectangle. The object
// is never started here: the frame keeps the bytes and the object type the file gives, and is
// drawn as the picture the object keeps of itself, or as its rectangle without one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CAD/model/Vertices.h"

namespace ravlin {

// The picture an OLE object keeps of itself, so that it can be shown without its program.
struct TkwOlePresentation {
    enum TKind : uint8_t { opNone, opMetafile, opDib };
    TKind Kind = opNone;
    std::vector<uint8_t> Data;  // a WMF or an EMF; or a packed device-independent bitmap
};

// The presentation picture of an object's compound-file bytes (which may follow a header of the
// drawing's own): the content picture of its presentation streams, else any of them, else a
// picture its contents stream holds whole. None for data without one or damaged data.
TkwOlePresentation FindOlePresentation(std::span<const uint8_t> data);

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
    void SetBinaryData(std::string value) {
        FBinaryData = std::move(value);
        FPresentation.reset();
    }
    // The object's presentation picture, found in the bytes once.
    const TkwOlePresentation& Presentation() const;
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
    mutable std::unique_ptr<TkwOlePresentation> FPresentation;
    TFPoint FPoint1{};
    uint8_t FOLEObjectType = kTypeEmbedded;
    uint8_t FAspect = 1;
    int32_t FTileModeDescriptor = 0;
};

}  // namespace ravlin
