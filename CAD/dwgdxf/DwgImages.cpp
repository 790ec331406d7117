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
// What comes before the first group code of those layouts.
constexpr uint64_t kGroupCodeLead = 103;

TFPoint OleCorner(const uint8_t* header, size_t offset) {
    double v[3];
    std::memcpy(v, header + offset, sizeof v);
    return {v[0], v[1], v[2]};
}

// A class number the class list gives the internal type.
bool IsPictureClass(const TdwgReader* reader, int32_t number, int32_t type) {
    return number >= kFirstClassNumber && reader && reader->ResolveObjectType(number) == type;
}

TkwDXFEntity* PictureOwnerSection(TdwgReader* reader, TConvSection section) {
    return reader->Conv() ? reader->Conv()->GetSection(section) : nullptr;
}

}  // namespace

// ----- wipeouts and images

uint64_t TdwgWipeOut::EntityDataEnd(const TkwBitCursor& c) const {
    if (Version() >= acR2007 || GetBitSize() <= 0) return c.End;
    return std::min(c.End, GetObjectBeginning() + uint64_t(GetBitSize()));
}

void TdwgWipeOut::ReadEntityData(TkwBitCursor& c) {
    auto& frame = EntityAs<TkwCADWipeout>();
    TkwBitCursor behindClass = c;
    if (IsPictureClass(FReader, DwgReadBL(behindClass), int32_t(DwgType::Image))) {
        c.Pos = behindClass.Pos;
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
    BitCursorAdvance(c, kGroupCodeLead);
    const uint64_t end = EntityDataEnd(c);
    int32_t left = 1;  // clip points still to come
    int32_t code = -1;
    TFPoint p;
    std::string text;
    while (c.Pos < end && left != 0 && code != 0) {
        code = DwgReadBS(c);
        switch (code) {
            case 10:
                DwgRead3BD(c, p);
                frame.SetPoint(p);
                break;
            case 11:
                DwgRead3BD(c, p);
                frame.SetUVector(p);
                break;
            case 12:
                DwgRead3BD(c, p);
                frame.SetVVector(p);
                break;
            case 13:
                DwgRead3BD(c, p);
                frame.SetSize(p);
                break;
            case 14:
                DwgRead3BD(c, p);
                frame.AddPoint(p.X, p.Y);
                --left;
                break;
            case 70:
                frame.SetFlags(DwgReadBS(c));
                break;
            case 71:
                frame.SetClippingBoundaryType(uint8_t(DwgReadBS(c)));
                break;
            case 91:
                left = DwgReadBL(c);
                break;
            case 100:
                ReadText(text);
                ReadText(text);
                break;
            case 280:
                frame.SetUseClipping(DwgReadBS(c) == 1);
                break;
            case 281:
            case 282:
            case 283:
                DwgReadBS(c);
                break;
            case 290:
                if (Version() >= acR2010) DwgReadB(c);
                break;
            default:
                break;
        }
    }
}

void TdwgImageEnt::ReadData(TkwBitCursor& c) {
    TdwgWipeOut::ReadData(c);
    if (!FCorrectData) return;
    FImageDef = ReadHandleRef();
}

void TdwgImageEnt::Finish(TdwgReader* reader) {
    TdwgWipeOut::Finish(reader);
    auto* image = dynamic_cast<TkwDXFImageEnt*>(Entity());
    if (!image) return;
    image->SetImageDef(FImageDef != 0 ? dynamic_cast<TkwDXFImageDef*>(reader->FindObject(FImageDef))
                                      : nullptr);
}

// ----- image definitions

TkwDXFEntity* TdwgImageDef::GetOwnerEntity(TdwgReader* reader) {
    return FOwnerObject ? FOwnerObject : PictureOwnerSection(reader, csImageDefs);
}

void TdwgImageDef::ReadData(TkwBitCursor& c) {
    auto* def = dynamic_cast<TkwDXFImageDef*>(FEntityPtr);
    if (!def) throw EdwgError("DWG image definition without its drawing object");
    const TkwDWGVersion v = FReader->Version();
    // R13 and R14 give the object's size in bits at the start of its data.
    if (v <= acR14) {
        TkwBitCursor size = c;
        FBitSize = DwgReadRL(size);
    }
    ReadObjectCommon(c);
    TdwgImageDefData d;
    bool plain = false;
    ReadObjectFields(c, d, [&](int32_t classVersion) {
        plain = !IsPictureClass(FReader, classVersion, int32_t(DwgType::ImageDef));
        return plain;
    });
    if (plain) {
        def->SetFileName(d.FileName);
    } else {
        const uint64_t end = v < acR2007 && FBitSize > 0
                                 ? std::min(c.End, FObjectBeginning + uint64_t(FBitSize))
                                 : c.End;
        ReadGroupCodeData(c, end);
    }
    ReadOwnerAndReactors(c);
    if (def->Name().empty()) def->SetName(def->EntName());
}

void TdwgImageDef::ReadGroupCodeData(TkwBitCursor& c, uint64_t dataEnd) {
    auto& def = *static_cast<TkwDXFImageDef*>(FEntityPtr);
    BitCursorAdvance(c, kGroupCodeLead);
    int32_t code = -1;
    std::string text;
    while (c.Pos < dataEnd && code != 0) {
        code = DwgReadBS(c);
        switch (code) {
            case 1:
                ReadText(text);
                def.SetFileName(text);
                break;
            case 10:
            case 11: {
                static constexpr uint8_t kPoint[] = {dfk3BD};
                DwgSkipFields(c, kPoint);
                break;
            }
            case 90:
                DwgReadBL(c);
                break;
            case 100:
                ReadText(text);
                ReadText(text);
                break;
            case 280:
            case 281:
                DwgReadBS(c);
                break;
            default:
                break;
        }
    }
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
    d.Bytes.erase(0, kHeaderSize);
    frame.SetBinaryData(std::move(d.Bytes));
}

}  // namespace ravlin
