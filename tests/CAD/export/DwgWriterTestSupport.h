#pragma once
// What the DWG writer's tests share: a drawing written into memory and read back through our
// DWG reader, and an object of the objects section taken apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgBitCursor.h"
#include "CAD/export/DwgExport.h"
#include "CAD/pictures/DwgImage.h"
#include "platform/core/Streams.h"

namespace ravlin::dwgtest {

using TFileBytes = std::vector<uint8_t>;

inline TFileBytes SaveDwg(TkwCADtoDWG& AWriter) {
    platform::TMemoryStream stream;
    AWriter.SaveToStream(stream);
    return TFileBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Reads the file with our DWG reader; a warning names an object it could not read.
inline std::unique_ptr<TkwDWGImage> LoadDwgBytes(const TFileBytes& AFile) {
    auto image = std::make_unique<TkwDWGImage>();
    platform::TMemoryStream stream;
    stream.Write(AFile.data(), static_cast<int64_t>(AFile.size()));
    stream.SetPosition(0);
    image->LoadFromStream(stream);
    EXPECT_EQ(image->LoadWarning(), "");
    return image;
}

inline uint64_t ReadRef(TkwBitCursor& c) {
    uint8_t code = 0;
    return DwgReadH(c, code);
}

// One object of the objects section taken apart: its type, handle, data after the common head
// and handle references.
struct TDecodedObject {
    int32_t Type = 0;
    uint64_t Handle = 0;
    TkwBitCursor Data;
    TkwBitCursor Refs;
    std::vector<uint8_t> Bytes;
};

inline TDecodedObject DecodeObject(const std::vector<uint8_t>& AObjects,
                                   const TkwDWGCreatedElement& AAt, TkwDWGVersion AVersion,
                                   bool AEntity = false) {
    TDecodedObject o;
    size_t at = size_t(AAt.Location);
    uint32_t size = 0;
    for (int shift = 0;; shift += 15) {
        const uint16_t w = uint16_t(AObjects[at] | (AObjects[at + 1] << 8));
        at += 2;
        size |= uint32_t(w & 0x7FFF) << shift;
        if (!(w & 0x8000)) break;
    }
    o.Bytes.assign(AObjects.begin() + long(at), AObjects.begin() + long(at + size));
    TkwBitCursor c = MakeBitCursor(o.Bytes);
    o.Type = DwgReadBS(c);
    const uint32_t bits = uint32_t(DwgReadRL(c));
    uint8_t code = 0;
    o.Handle = DwgReadH(c, code);
    if (AEntity) {
        // An entity's extended data, passed over.
        for (int32_t size = DwgReadBS(c); size != 0; size = DwgReadBS(c)) {
            ReadRef(c);
            c.Pos += uint64_t(size) * 8;
        }
    } else {
        EXPECT_EQ(DwgReadBS(c), 0);  // no extended data
    }
    if (AEntity) {
        DwgReadB(c);
        DwgReadBB(c);
    }
    DwgReadBL(c);
    if (!AEntity && AVersion == acR2004) DwgReadB(c);
    if (AEntity) {
        DwgReadB(c);
        // R2004 keeps the colour's value after its flags.
        if ((DwgReadBS(c) & 0x8000) && AVersion == acR2004) DwgReadBL(c);
        DwgReadBD(c);
        DwgReadBB(c);
        DwgReadBB(c);
        DwgReadBS(c);
        DwgReadRC(c);
    }
    o.Data = c;
    o.Refs = MakeBitCursor(o.Bytes);
    o.Refs.Pos = bits;
    return o;
}

inline std::string ReadTV(TkwBitCursor& c) {
    const int32_t n = DwgReadBS(c);
    std::string s(size_t(n), '\0');
    if (n > 0) DwgReadRaw(c, s.data(), size_t(n));
    return s;
}

}  // namespace ravlin::dwgtest
