/*
 * Reads wipeouts, raster images, image definitions, their drawing-wide settings and OLE frames
 * from DWG object data into the matching drawing entities. Wipeouts, images and image definitions
 * come in two layouts, plain fields or group codes; a class number near the start of the data,
 * looked up in the reader's class list, decides which. The object's size in bits limits the group
 * codes in files before R2007. An image keeps the handle of its definition while reading, and
 * Finish turns it into a pointer.
 */
#include "CAD/dwgdxf/DwgImages.h"

#include "CAD/dwgdxf/DwgObjectFields.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/DwgTypes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"

namespace ravlin {

namespace {

// The internal types that tell the group-code layouts from the plain ones.
constexpr int32_t kFirstClassNumber = 500;

// Tells a value the data gave from one left at its default. The group-code readers call a setter
// only after this test, so the entity keeps its own value for a code that is missing.
bool HasCode(const std::vector<int32_t>& codes, int32_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Copies 24 bytes, because a corner inside the header need not be aligned for doubles. The caller
// must make sure that offset + 24 stays within the buffer.
TFPoint OleCorner(const uint8_t* header, size_t offset) {
    double v[3];
    std::memcpy(v, header + offset, sizeof v);
    return {v[0], v[1], v[2]};
}

// A class number the class list gives the internal type.
bool IsPictureClass(const TdwgReader* reader, int32_t number, int32_t type) {
    // The range test comes first: 499 is refused without a lookup, and 500 is the first number
    // looked up in the class list. A null reader gives false, which selects the plain layout.
    return number >= kFirstClassNumber && reader && reader->ResolveObjectType(number) == type;
}

TkwDXFEntity* PictureOwnerSection(TdwgReader* reader, TConvSection section) {
    return reader->Conv() ? reader->Conv()->GetSection(section) : nullptr;
}

}  // namespace

// ----- wipeouts and images

uint64_t TdwgWipeOut::EntityDataEnd(const TkwBitCursor& c) const {
    // Takes the cursor's end when no bit size applies, otherwise the nearer of the two ends. An
    // object beginning at bit 1000 with size 400 and a cursor end of 1600 stops at 1400; with size
    // 900 it stops at 1600.
    if (Version() >= acR2007 || GetBitSize() <= 0) return c.End;
    return std::min(c.End, GetObjectBeginning() + uint64_t(GetBitSize()));
}

void TdwgWipeOut::ReadEntityData(TkwBitCursor& c) {
    auto& frame = EntityAs<TkwCADWipeout>();
    // The number is read through a copy, so c still stands in front of it and either layout starts
    // from the same bit.
    TkwBitCursor behindClass = c;
    if (IsPictureClass(FReader, DwgReadBL(behindClass), int32_t(DwgType::Image))) {
        ReadGroupCodeData(c);
        return;
    }
    TdwgImageData d;
    ReadFields(c, d);
    frame.SetPoint(d.Point);
    frame.SetUVector(d.UVector);
    frame.SetVVector(d.VVector);
    frame.SetSize(d.Size);
    frame.SetFlags(d.Flags);
    frame.SetUseClipping(d.Clipping);
    frame.SetClippingBoundaryType(uint8_t(d.BoundaryType));
    for (const TFPoint& corner : d.ClipPoints) frame.AddPoint(corner.X, corner.Y);
}

void TdwgWipeOut::ReadGroupCodeData(TkwBitCursor& c) {
    auto& frame = EntityAs<TkwCADWipeout>();
    TdwgImageGroupsData d;
    TdwgFieldIn in(c, Version(), *this);
    DwgFields(in, d, EntityDataEnd(c));
    // A value given more than once counts as last given.
    const std::vector<int32_t>& codes = d.Codes;
    if (HasCode(codes, 10)) frame.SetPoint(d.Point);
    if (HasCode(codes, 11)) frame.SetUVector(d.UVector);
    if (HasCode(codes, 12)) frame.SetVVector(d.VVector);
    if (HasCode(codes, 13)) frame.SetSize(d.Size);
    for (const TFPoint& p : d.ClipPoints) frame.AddPoint(p.X, p.Y);
    if (HasCode(codes, 70)) frame.SetFlags(d.Flags);
    if (HasCode(codes, 71)) frame.SetClippingBoundaryType(uint8_t(d.BoundaryType));
    // Just the value 1 turns clipping on; a stored 2 turns it off.
    if (HasCode(codes, 280)) frame.SetUseClipping(d.Clipping == 1);
}

void TdwgImageEnt::ReadData(TkwBitCursor& c) {
    TdwgWipeOut::ReadData(c);
    // When the base read failed, the position of the handle cannot be relied on, so none is read.
    if (!FCorrectData) return;
    FImageDef = ReadHandleRef();
}

void TdwgImageEnt::Finish(TdwgReader* reader) {
    TdwgWipeOut::Finish(reader);
    auto* image = dynamic_cast<TkwDXFImageEnt*>(Entity());
    if (!image) return;
    // A zero handle, an object that is not found and one of another type all leave the image with
    // a null definition.
    image->SetImageDef(FImageDef != 0 ? dynamic_cast<TkwDXFImageDef*>(reader->FindObject(FImageDef))
                                      : nullptr);
}

// ----- image definitions

TkwDXFEntity* TdwgImageDef::GetOwnerEntity(TdwgReader* reader) {
    // An owner already found for the object wins; otherwise the definition goes to the image
    // definitions section, or gets null when the reader has no converter.
    return FOwnerObject ? FOwnerObject : PictureOwnerSection(reader, csImageDefs);
}

void TdwgImageDef::ReadData(TkwBitCursor& c) {
    auto* def = dynamic_cast<TkwDXFImageDef*>(FEntityPtr);
    if (!def) throw EdwgError("DWG image definition without its drawing object");
    const TkwDWGVersion v = FReader->Version();
    // R13 and R14 give the object's size in bits at the start of its data.
    if (v <= acR14) {
        // Read through a copy, so ReadObjectCommon still starts at the same bit; the size is kept
        // for the end of the group codes below.
        TkwBitCursor size = c;
        FBitSize = DwgReadRL(size);
    }
    ReadObjectCommon(c);
    TdwgImageDefData d;
    bool plain = false;
    // The callback receives the class version and answers whether plain fields follow. A version
    // of 0 is below the class numbers and so means plain; a number the class list resolves to
    // ImageDef means group codes.
    ReadObjectFields(c, d, [&](int32_t classVersion) {
        plain = !IsPictureClass(FReader, classVersion, int32_t(DwgType::ImageDef));
        return plain;
    });
    if (plain) {
        def->SetFileName(d.FileName);
    } else {
        // Before R2007 a positive bit size stops the group codes at the end of the object's data,
        // so that they do not run into what is stored behind it.
        const uint64_t end = v < acR2007 && FBitSize > 0
                                 ? std::min(c.End, FObjectBeginning + uint64_t(FBitSize))
                                 : c.End;
        ReadGroupCodeData(c, end);
    }
    ReadOwnerAndReactors(c);
    if (def->Name().empty()) def->SetName(def->EntName());
}

void TdwgImageDef::ReadGroupCodeData(TkwBitCursor& c, uint64_t dataEnd) {
    // The unchecked cast relies on ReadData having tested the entity's type before calling this.
    auto& def = *static_cast<TkwDXFImageDef*>(FEntityPtr);
    TdwgImageDefGroupsData d;
    ReadObjectFields(c, d, dataEnd);
    if (HasCode(d.Codes, 1)) def.SetFileName(d.FileName);
}

// ----- drawing-wide settings

TkwDXFEntity* TdwgWipeoutVar::GetOwnerEntity(TdwgReader* reader) {
    return FOwnerObject ? FOwnerObject : PictureOwnerSection(reader, csObjects);
}

void TdwgWipeoutVar::ReadData(TkwBitCursor& c) {
    auto* vars = dynamic_cast<TkwCADWipeoutVariables*>(FEntityPtr);
    if (!vars) throw EdwgError("DWG wipeout variables without their drawing object");
    ReadObjectCommon(c);
    TdwgWipeoutVarsData d;
    ReadObjectFields(c, d);
    vars->SetDisplayImageFrame(d.DisplayFrame != 0);
    ReadOwnerAndReactors(c);
}

TkwDXFEntity* TdwgRasterVariables::GetOwnerEntity(TdwgReader* reader) {
    return FOwnerObject ? FOwnerObject : PictureOwnerSection(reader, csObjects);
}

void TdwgRasterVariables::ReadData(TkwBitCursor& c) {
    auto* vars = dynamic_cast<TkwCADRasterVariables*>(FEntityPtr);
    if (!vars) throw EdwgError("DWG raster variables without their drawing object");
    ReadObjectCommon(c);
    TdwgRasterVarsData d;
    ReadObjectFields(c, d);
    // Frame and quality are on for exactly 1, unlike the wipeout setting above, where any non-zero
    // value counts: a 2 is off here and on there.
    vars->SetDisplayImageFrame(d.DisplayFrame == 1);
    vars->SetImageDisplayQuality(d.Quality == 1);
    vars->SetUnitsForInsertingImages(d.Units);
    ReadOwnerAndReactors(c);
}

// ----- OLE frames

void TdwgOLE2Frame::ReadEntityData(TkwBitCursor& c) {
    auto& frame = EntityAs<TkwDXFOle2Frame>();
    TdwgFieldIn in(c, Version(), *this);
    TdwgOle2FrameData d;
    DwgOle2FrameHead(in, d);
    // A frame needs its header and at least one byte of the object.
    constexpr size_t kHeaderSize = TkwDXFOle2Frame::kHeaderSize;
    // Casting the header size keeps the comparison signed, so a negative length is refused too;
    // unsigned, -1 would pass as a huge size. The check also guarantees that the header offsets
    // read below exist.
    if (d.Length <= int32_t(kHeaderSize)) {
        MarkIncorrect();
        return;
    }
    DwgOle2FrameBytes(in, d);
    const auto* header = reinterpret_cast<const uint8_t*>(d.Bytes.data());
    frame.SetPoint(OleCorner(header, TkwDXFOle2Frame::kHeaderFirstCorner));
    frame.SetPoint1(OleCorner(header, TkwDXFOle2Frame::kHeaderSecondCorner));
    frame.SetOLEObjectType(header[TkwDXFOle2Frame::kHeaderObjectType]);
    frame.SetAspect(header[TkwDXFOle2Frame::kHeaderAspect]);
    // The header pointer looks into this string, so all header fields must be read before the
    // erase moves the bytes. What remains is the object itself, one byte at the least.
    d.Bytes.erase(0, kHeaderSize);
    frame.SetBinaryData(std::move(d.Bytes));
}

}  // namespace ravlin
