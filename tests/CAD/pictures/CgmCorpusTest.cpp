// Every .cgm file of the corpus folder loads through the picture format or ends with the error
// flag, never with a crash, a hang or a silent empty drawing; each drawing is written as a PNG
// (into QEL_RENDER_OUT when set, else under the build folder) so it can be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/pictures/CgmImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

// How many elements of the file the reader turns into entities.
int32_t ConvertedElements(const fs::path& file) {
    static const int32_t kConverted[] = {CgmElementByCode(4, 1), CgmElementByCode(4, 7)};
    auto conv = MakeConverter<TkwDXFConverter>();
    TkwCGMLoader::PrepareDrawing(*conv);
    TkwCGMLoader loader(*conv);
    int32_t count = 0;
    loader.OnElement = [&](int32_t index, TkwCGMReader&) {
        for (int32_t k : kConverted) count += index == k;
    };
    platform::TMemoryStream data;
    data.LoadFromFile(file.string());
    loader.LoadFromStream(data);
    return count;
}

TEST(CgmCorpus, EveryMetafileLoadsOrEndsWithTheErrorFlag) {
    const auto files = qeltest::CorpusFiles(".cgm");
    if (files.empty()) GTEST_SKIP() << "no .cgm files in " << qeltest::CorpusFolder();
    RegisterCgmImageFormat();
    const fs::path out = qeltest::RenderOutputFolder();
    fs::create_directories(out);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        auto graphic = platform::TPicture::CreateGraphic(".cgm");
        auto* image = dynamic_cast<TkwCGMImage*>(graphic.get());
        ASSERT_NE(image, nullptr);
        ASSERT_NO_THROW(image->LoadFromFile(file.string()));
        auto* layout = dynamic_cast<TkwDXFLayout*>(image->GetLayout(0));
        TkwDXFEntity* block = layout ? layout->PaperSpaceBlock() : nullptr;
        const int32_t drawn = block ? block->Count() : 0;
        if (image->Error()) {
            if (qeltest::MustLoad(file))
                ADD_FAILURE() << file.filename() << " does not load";
            else
                std::cout << "[ refused  ] " << file.filename().string() << ": damaged or no CGM, "
                          << drawn << " entities kept\n";
        } else if (drawn == 0) {
            EXPECT_EQ(ConvertedElements(file), 0)
                << file.filename() << " loads as an empty drawing";
        }
        const std::string name = qeltest::CorpusPictureStem(file);
        platform::Bitmap picture(640, 480);
        StretchGraphicToBitmap(*image, picture);
        EXPECT_TRUE(picture.SaveToFile((out / (name + ".png")).string()));
        std::cout << "[ corpus   ] " << file.filename().string() << ": " << drawn << " entities\n";
    }
    UnregisterCgmImageFormat();
}

}  // namespace
