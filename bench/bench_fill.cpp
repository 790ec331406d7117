// Drawing areas and pictures at 1920 x 1080: a generated drawing of cross and pattern-line
// hatches with holes, gradients, translucent solid fills and turned raster images, or the file
// named by QEL_BENCH_FILE. QEL_BENCH_SMALL generates a tenth of the entities.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/RasterImages.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/GraphicPicture.h"
#include "bench/BenchFrames.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"

namespace {

using namespace ravlin;

// Builds a grid of area-filling entities in memory and times the drawing of it. MakeAreas sets up
// a converter and layout, asks MakeCell for one entity per grid cell and hands each to the layout,
// then to the converter. The cell index alone decides kind, colour and angle, so equal counts give
// equal drawings.
int32_t CellCount() {
    return std::getenv("QEL_BENCH_SMALL") ? 100 : 1000;
}

void AddSquareLoop(TkwCADCurvePolygon& area, double x, double y, double side) {
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (const TF2DPoint& p : {TF2DPoint{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}})
        poly->AddVertex(p);
    poly->SetClosed(true);
    area.AddBoundaryList(kBoundaryExternal | kBoundaryPolyline)->Add(std::move(poly));
}

// The remainder of i by 5 picks the kind, so 1000 cells give 200 crossed hatches, 200 patterned
// ones and 200 each of gradients, solids and images.
TkwOwned<> MakeCell(int32_t i, double x, double y, const platform::Bitmap& picture) {
    switch (i % 5) {
        case 0:
        case 1: {
            auto hatch = MakeEntity<TkwCADHatch>();
            if (i % 5 == 0) {
                hatch->SetFillStyle(fsCross);
            } else {
                // The offset is at right angles to the 45 degree lines and about 0.99 long, which
                // is the distance between them. DashNum matches the two entries of Lines, a 1.5
                // dash and a 0.5 gap.
                TkwHatchPatternData& f = hatch->AddPatternData({0, 0, 0}, 45, 1);
                f.Offset = {-0.7, 0.7, 0};
                f.Lines = {1.5, -0.5};
                f.IsDash = true;
                f.DashNum = 2;
            }
            AddSquareLoop(*hatch, x, y, 8);
            AddSquareLoop(*hatch, x + 3, y + 3, 2);
            hatch->SetColorCAD({acIndexColor, uint32_t(1 + i % 6), {}});
            return hatch;
        }
        case 2: {
            auto gradient = MakeEntity<TkwCADCurvePolygon>();
            const char* names[] = {"LINEAR", "CYLINDER", "SPHERICAL", "HEMISPHERICAL", "CURVED"};
            // Gradient cells come at i = 2, 7, 12 and so on, so i / 5 moves to the next name each
            // time: 7 gives CYLINDER and 27 is back at LINEAR.
            gradient->SetGradientName(names[(i / 5) % 5]);
            gradient->SetGradientAngle(15.0 * (i % 7));
            gradient->SetGradientColorCAD(0, {acRGBColor, 0x2050F0, {}});
            gradient->SetGradientColorCAD(1, {acRGBColor, 0xF0E060, {}});
            AddSquareLoop(*gradient, x, y, 8);
            return gradient;
        }
        case 3: {
            auto solid = MakeEntity<TkwCADCurvePolygon>();
            solid->SetColorCAD({acRGBColor, 0x8000A0F0, {}});
            AddSquareLoop(*solid, x, y, 8);
            return solid;
        }
        default: {
            auto image = MakeEntity<TkwDXFImageEnt>();
            image->SetImage(TkwGraphicPicture(picture));
            image->SetSize({double(picture.Width()), double(picture.Height()), 0});
            // px scales the picture's 64 pixel width to 8 units, 0.125 per pixel, so its 48 rows
            // span 6. U and V stay perpendicular at 0, 30 or 60 degrees.
            const double a = (i % 3) * 30 * M_PI / 180, px = 8.0 / picture.Width();
            image->SetUVector({px * std::cos(a), px * std::sin(a), 0});
            image->SetVVector({-px * std::sin(a), px * std::cos(a), 0});
            image->SetPoint({x, y, 0});
            return image;
        }
    }
}

std::unique_ptr<TkwCADImage> MakeAreas() {
    FreeEntityClassRegistry();
    RegisterModelClasses();
    auto image = std::make_unique<TkwCADImage>();
    TkwDXFConverter* conv = image->Converter();
    conv->InitializeSectionsBegin();
    auto* model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
    platform::Bitmap picture(64, 48, platform::pf24bit);
    // Both ramps stay within a byte, 63 * 4 = 252 and 47 * 5 = 235, so neither spills into the
    // next colour channel.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, platform::TColor(x * 4 | (y * 5) << 8));
    const int32_t count = CellCount(), columns = 40;
    for (int32_t i = 0; i < count; ++i) {
        TkwOwned<> cell = MakeCell(i, (i % columns) * 10.0, (i / columns) * 10.0, picture);
        // release() ends the ownership held by cell, so the entity is not freed when this pass of
        // the loop ends.
        TkwDXFEntity* raw = cell.release();
        model->AddEntity(raw);
        conv->Loads(raw);
    }
    image->SetCurrentLayout(model);
    image->GetExtents();
    return image;
}

void DrawAreas(benchmark::State& state) {
    benchframes::DrawFrames(state, [] { return MakeAreas(); });
}
BENCHMARK(DrawAreas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
