// Every .svg and .svgz file of the corpus folder loads through the picture format, or fails with
// the reader's own error, never with a crash, a hang or any other exception; each drawing is
// written as a PNG (into QEL_RENDER_OUT when set, else under the build folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "CAD/import/svg/SvgReader.h"
#include "CAD/pictures/SvgImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

TEST(SvgCorpus, EveryDocumentLoadsOrFailsWithTheReadersError) {
    auto files = qeltest::CorpusFiles(".svg");
    const auto packed = qeltest::CorpusFiles(".svgz");
    files.insert(files.end(), packed.begin(), packed.end());
    if (files.empty()) GTEST_SKIP() << "no .svg or .svgz files in " << qeltest::CorpusFolder();
    RegisterSvgImageFormat();
    const fs::path out = qeltest::RenderOutputFolder();
    fs::create_directories(out);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        auto graphic = platform::TPicture::CreateGraphic(file.extension().string());
        auto* image = dynamic_cast<TkwSVGImage*>(graphic.get());
        ASSERT_NE(image, nullptr);
        try {
            image->LoadFromFile(file.string());
        } catch (const EsvgParsedError& e) {
            if (qeltest::MustLoad(file)) ADD_FAILURE() << file.filename() << ": " << e.what();
            std::cout << "[ refused  ] " << file.filename().string() << ": " << e.what() << "\n";
            continue;
        } catch (const EsvgLoadError& e) {
            if (qeltest::MustLoad(file)) ADD_FAILURE() << file.filename() << ": " << e.what();
            std::cout << "[ refused  ] " << file.filename().string() << ": " << e.what() << "\n";
        }
        TkwDXFEntity* model = image->Converter()->ModelSpaceBlock();
        const int32_t elements = model ? model->Count() : 0;
        if (elements == 0)
            std::cout << "[ empty    ] " << file.filename().string()
                      << ": no document the parser takes, or nothing drawn\n";
        const std::string name = qeltest::CorpusPictureStem(file);
        platform::Bitmap picture(640, 480);
        StretchGraphicToBitmap(*image, picture);
        EXPECT_TRUE(picture.SaveToFile((out / (name + ".png")).string()));
        std::cout << "[ corpus   ] " << file.filename().string() << ": " << elements
                  << " elements\n";
    }
    UnregisterSvgImageFormat();
}

}  // namespace
