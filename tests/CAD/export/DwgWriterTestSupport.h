#pragma once
// What the DWG writer's tests share: a drawing written into memory and read back through our
// DWG reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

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

}  // namespace ravlin::dwgtest
