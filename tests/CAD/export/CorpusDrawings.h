#pragma once
// A corpus drawing loaded for a writer's test: a DWG file through the DWG load, anything else
// through the DXF load; the load's error reaches the caller.
#include <filesystem>
#include <string>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"

namespace ravlin::exporttest {

inline TkwConverterRef<> LoadCorpusDrawing(const std::filesystem::path& APath) {
    if (qeltest::LowerExtension(APath) == ".dwg") {
        auto dwg = MakeConverter<TkwDWGConverter>();
        LoadDwg(*dwg, platform::ReadFileBytes(APath));
        return TkwConverterRef<>(dwg.release());
    }
    TkwConverterRef<> dxf = MakeConverter<TkwDXFConverter>();
    platform::TMemoryStream file;
    file.LoadFromFile(APath.string());
    std::string info;
    LoadDxf(*dxf, file, info);
    return dxf;
}

}  // namespace ravlin::exporttest
