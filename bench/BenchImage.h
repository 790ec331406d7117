#pragma once
// The drawing the render benchmarks draw: the largest DXF of the corpus, the smallest with
// QEL_BENCH_SMALL, or the file named by QEL_BENCH_FILE (any format with a drawing image).
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/CADImage.h"
#include "bench/BenchFiles.h"
#include "platform/graphics/PictureFormats.h"

namespace benchfiles {

inline std::string DrawingFile() {
    if (const char* file = std::getenv("QEL_BENCH_FILE")) return file;
    return CorpusFile(".dxf", std::getenv("QEL_BENCH_SMALL") != nullptr).string();
}

// Loaded once for every benchmark of the program; null with the reason when there is no file
// (Missing says so) or it does not load.
inline ravlin::TkwCADImage* LoadedImage(const char* missing, std::string& error) {
    static std::string loadError;
    static const std::unique_ptr<platform::TGraphic> graphic = [missing]() {
        ravlin::RegisterDxfImageFormat();
        ravlin::RegisterDwgImageFormat();
        const std::string file = DrawingFile();
        if (file.empty()) {
            loadError = missing;
            return std::unique_ptr<platform::TGraphic>();
        }
        std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(file);
        try {
            if (!dynamic_cast<ravlin::TkwCADImage*>(g.get()))
                throw std::runtime_error("not a drawing");
            g->LoadFromFile(file);
        } catch (const std::exception& e) {
            loadError = file + ": " + e.what();
            g.reset();
        }
        return g;
    }();
    error = loadError;
    return dynamic_cast<ravlin::TkwCADImage*>(graphic.get());
}

}  // namespace benchfiles
