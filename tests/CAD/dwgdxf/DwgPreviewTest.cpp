// Loads that only show a file: its stored preview stands for the drawing, which is not read;
// a file without a usable preview is read whole. On files built here and the sample drawings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CAD/dwgdxf/DwgImage.h"
#include "CAD/model/Sections.h"
#include "DwgObjectFiles.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// One object, then the 2 x 2 preview of PreviewBlock at the image seeker (unless seeker says
// otherwise).
Bytes FileWithPreview(std::optional<uint32_t> seeker = {}) {
    Bytes file = FileOf(acR2000, {{kRecordType, 0x30, "drawn"}});
    const uint32_t at = static_cast<uint32_t>(file.size());
    Append(file, PreviewBlock(at));
    Put32(file, 0x0D, seeker.value_or(at));
    return file;
}

class DwgPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeenObjects().clear();
        RegisterRecordDecoder();
    }
    void TearDown() override { UnregisterDwgObjectClass(kRecordType); }

    TkwConverterRef<TkwDWGConverter> conv = MakeConverter<TkwDWGConverter>();
};

TEST_F(DwgPreviewTest, APreviewStandsForTheDrawingOnlyWhenAskedFor) {
    const Bytes file = FileWithPreview();
    TdwgLoadResult result = LoadDwg(*conv, file, {}, true);
    EXPECT_EQ(result.Warning, "");
    ASSERT_NE(conv->Preview(), nullptr);
    EXPECT_EQ(conv->Preview()->Width(), 2);
    EXPECT_EQ(conv->Preview()->Height(), 2);
    EXPECT_EQ(SeenObjects().count(0x30), 0u) << "the drawing is not read";

    result = LoadDwg(*conv, file);
    EXPECT_EQ(conv->Preview(), nullptr) << "a later load does not show the old preview";
    EXPECT_EQ(SeenObjects().count(0x30), 1u);
}

TEST_F(DwgPreviewTest, WithoutAUsablePreviewTheDrawingIsRead) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes cut = FileWithPreview();
    cut.resize(cut.size() - 4);  // the bitmap runs past the file
    const Case cases[] = {
        {"no preview", FileOf(acR2000, {{kRecordType, 0x30, "drawn"}})},
        {"seeker outside the file", FileWithPreview(0xFFFFFF00)},
        {"seeker beside the sentinel", FileWithPreview(64)},
        {"bitmap cut short", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenObjects().clear();
        const TdwgLoadResult result = LoadDwg(*conv, c.file, {}, true);
        EXPECT_EQ(result.Warning, "");
        EXPECT_EQ(conv->Preview(), nullptr);
        EXPECT_EQ(SeenObjects().count(0x30), 1u);
    }
}

TEST_F(DwgPreviewTest, AShortFileStillRaisesInPreviewLoads) {
    Bytes file = FileWithPreview();
    file.resize(20);
    EXPECT_THROW(LoadDwg(*conv, file, {}, true), EdwgError);
}

TEST_F(DwgPreviewTest, TheImageDrawsAndMeasuresItsPreviewAndAssignsOnlyThat) {
    const Bytes file = FileWithPreview();
    TkwDWGImage image;
    auto* own = dynamic_cast<TkwDWGConverter*>(image.Converter());
    ASSERT_NE(own, nullptr);
    LoadDwg(*own, file, {}, true);
    ASSERT_NE(image.Preview(), nullptr);
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_FALSE(image.Empty());

    platform::Bitmap target(4, 4, platform::pf24bit);
    target.Fill(platform::clWhite);
    image.Draw(target.GetCanvas(), {0, 0, 4, 4});
    // The preview's rows are palette grey levels 1..8: nothing of the white stays.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_NE(target.Pixel(x, y), platform::clWhite);

    TkwDWGImage copy;
    copy.Assign(&image);
    ASSERT_NE(copy.Preview(), nullptr);
    EXPECT_NE(copy.Preview(), image.Preview()) << "a copy of its own";
    EXPECT_NE(copy.Converter(), image.Converter()) << "the drawing is not shared";
    EXPECT_EQ(copy.Width(), 2);
}

TEST(DwgPreviewCorpus, SamplesWithAPreviewShowItInPlaceOfTheirDrawing) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    const int32_t unread = MakeConverter<TkwDWGConverter>()->GetCount(csLayers);
    int32_t previews = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream f(path, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(f), {}};
        TdwgFileStructure structure;
        structure.Read(file);
        const bool stored = !structure.Preview().empty();
        auto conv = MakeConverter<TkwDWGConverter>();
        const TdwgLoadResult result = LoadDwg(*conv, file, {}, true);
        EXPECT_EQ(result.Warning, "");
        auto whole = MakeConverter<TkwDWGConverter>();
        LoadDwg(*whole, file);
        const int32_t layers = whole->GetCount(csLayers);
        if (stored) {
            ++previews;
            ASSERT_NE(conv->Preview(), nullptr);
            EXPECT_GT(conv->Preview()->Width(), 0);
            EXPECT_GT(conv->Preview()->Height(), 0);
            EXPECT_EQ(conv->GetCount(csLayers), unread) << "the drawing was not read";
        } else {
            EXPECT_EQ(conv->Preview(), nullptr);
            EXPECT_EQ(conv->GetCount(csLayers), layers) << "the drawing was read";
        }
    }
    EXPECT_GT(previews, 0) << "no sample stores a preview";
}

}  // namespace
