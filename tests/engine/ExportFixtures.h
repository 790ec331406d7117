#pragma once
// What the export tests share: small DXF files written in the test, and a stand-in for the
// plot-file image that runs a hook in the middle of its load.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CAD/render/CADImage.h"
#include "engine/EngineStart.h"
#include "platform/graphics/PictureFormats.h"

namespace exporttest {

// A DXF of lines, each given as x1, y1, x2, y2.
inline std::string LinesDxf(const std::vector<std::array<double, 4>>& lines) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (const auto& l : lines)
        text += "0\nLINE\n8\n0\n10\n" + std::to_string(l[0]) + "\n20\n" + std::to_string(l[1]) +
                "\n30\n0\n11\n" + std::to_string(l[2]) + "\n21\n" + std::to_string(l[3]) +
                "\n31\n0\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

// A header section whose extents say (x0, y0) to (x1, y1), whatever the entities after it span.
inline std::string ExtentsHeaderDxf(double x0, double y0, double x1, double y1) {
    return "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n" + std::to_string(x0) + "\n20\n" +
           std::to_string(y0) + "\n30\n0\n9\n$EXTMAX\n10\n" + std::to_string(x1) + "\n20\n" +
           std::to_string(y1) + "\n30\n0\n0\nENDSEC\n";
}

// The outline of a W x H box.
inline std::string BoxDxf(double W, double H) {
    return LinesDxf({{0, 0, W, 0}, {W, 0, W, H}, {W, H, 0, H}, {0, H, 0, 0}});
}

// A DXF whose only entity is a RAY or an XLINE (Kind) from (x, y) along (dx, dy).
inline std::string RayDxf(const std::string& kind, double x, double y, double dx, double dy) {
    return "0\nSECTION\n2\nENTITIES\n0\n" + kind + "\n8\n0\n10\n" + std::to_string(x) + "\n20\n" +
           std::to_string(y) + "\n30\n0\n11\n" + std::to_string(dx) + "\n21\n" +
           std::to_string(dy) + "\n31\n0\n0\nENDSEC\n0\nEOF\n";
}

inline std::filesystem::path Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// The plot image of the tests: an empty drawing whose load runs Hook, so a test can act as
// the host does while a load lets events run.
class FakePlotImage : public ravlin::TkwCADImage {
public:
    static inline std::function<void()> Hook;
    static inline int Loads = 0;
    void LoadFromStream(platform::TStream&) override {
        ++Loads;
        if (Hook) Hook();
    }
};

// In place of the plot format the engine registers when it starts.
inline void RegisterFakePlot() {
    ravlin::StartEngine();
    static const int id = 0;
    platform::TPicture::RegisterFileFormat(
        "plt", "Plot file", [] { return std::make_unique<FakePlotImage>(); }, &id);
    FakePlotImage::Hook = nullptr;
    FakePlotImage::Loads = 0;
}

}  // namespace exporttest
