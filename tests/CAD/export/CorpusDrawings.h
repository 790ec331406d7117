#pragma once
// A corpus drawing loaded for a writer's test, held as the image a writer takes, and model space
// drawn for the pixel rule. The drawing: a DWG file
// through the DWG load, anything else through the DXF load; the load's error reaches the caller.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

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

// The corpus's drawings a writer's corpus check writes: the DXF files, then the DWG files.
inline std::vector<std::filesystem::path> WriterCorpusFiles() {
    std::vector<std::filesystem::path> files = qeltest::CorpusFiles(".dxf");
    for (const auto& dwg : qeltest::CorpusFiles(".dwg")) files.push_back(dwg);
    return files;
}

// The drawing of a corpus file; null for one our readers refuse with a clear error.
inline TkwConverterRef<> LoadCorpusDrawingOrRefused(const std::filesystem::path& APath) {
    TkwConverterRef<> drawing;
    qeltest::LoadsOrIsRefused(APath, [&] { drawing = LoadCorpusDrawing(APath); });
    return drawing;
}

// A drawing loaded by the test, handed to the writer as its image.
class THeldDrawing : public TkwConverterOwner {
public:
    explicit THeldDrawing(TkwDXFConverter& AConv) : FConv(AConv) {}
    TkwDXFConverter* Converter() const override { return &FConv; }

private:
    TkwDXFConverter& FConv;
};

// Model space drawn at 300 x 300 pixels.
inline platform::Bitmap DrawModel(TkwCADImage& AImage) {
    AImage.SetCurrentLayout(AImage.Converter()->GetLayout(0));
    AImage.GetExtents();
    AImage.SetIsWithoutBorder(true);
    platform::Bitmap b(300, 300, platform::pf32bit);
    b.Fill(platform::clWhite);
    AImage.Draw(b.GetCanvas(), {0, 0, 299, 299});
    return b;
}

// Pixels of which a channel differs by more than 40; the rule allows fewer than 1 %.
inline int32_t PixelsOff(const platform::Bitmap& A, const platform::Bitmap& B) {
    int32_t off = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            const uint32_t a = A.Pixel(x, y), b = B.Pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 40) {
                    ++off;
                    break;
                }
        }
    return off;
}

// A corpus file loaded as the image its format opens as.
inline std::unique_ptr<TkwCADImage> LoadImage(const std::filesystem::path& AFile) {
    std::unique_ptr<TkwCADImage> image;
    if (qeltest::LowerExtension(AFile) == ".dwg")
        image = std::make_unique<TkwDWGImage>();
    else
        image = std::make_unique<TkwCADdxfImage>();
    platform::TMemoryStream stream;
    stream.LoadFromFile(AFile.string());
    image->LoadFromStream(stream);
    return image;
}

}  // namespace ravlin::exporttest
