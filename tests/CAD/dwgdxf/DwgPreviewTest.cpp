// Loads that only show a file: its stored preview stands for the drawing, which is not read;
// a file without a usable preview is read whole. On files built here and the sample drawings.
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/Sections.h"
#include "DwgObjectFiles.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// The tests built on this fixture tell the two kinds of load apart by SeenObjects: an entry for
// 0x30 means the drawing's records were decoded, none means the preview took their place.
class DwgPreviewTest : public RecordDecoderTest {
protected:
    // The loads within one test share this converter, so a preview left over from one load would
    // show in the next. gtest builds a new fixture for the next test.
    TkwConverterRef<TkwDWGConverter> conv = MakeConverter<TkwDWGConverter>();
};

TEST_F(DwgPreviewTest, APreviewStandsForTheDrawingOnlyWhenAskedFor) {
    const Bytes file = FileWithPreview();
    TdwgLoadResult result = LoadDwg(*conv, file, {}, true);
    EXPECT_EQ(result.Warning, "");
    // Kept as a BMP file: its own 14-byte head, then the stored header, palette and pixels.
    const std::vector<uint8_t>& bmp = conv->Preview();
    // That makes 1086 bytes. The size has to hold before bytes 0 and 1 are looked at, so a
    // mismatch ends the test here.
    ASSERT_EQ(bmp.size(), 14u + 40 + 256 * 4 + 8);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(SeenObjects().count(0x30), 0u) << "the drawing is not read";

    // SeenObjects is not cleared between the two loads; the check above has shown that the first
    // one left no 0x30, so the count of 1 below comes from this load.
    result = LoadDwg(*conv, file);
    EXPECT_TRUE(conv->Preview().empty()) << "a later load does not keep the old preview";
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
        // Without this, an entry from the case before could stand in for a drawing that this case
        // failed to read.
        SeenObjects().clear();
        // An unusable preview is no error: the load falls back to the drawing, gives no warning
        // and leaves Preview empty.
        const TdwgLoadResult result = LoadDwg(*conv, c.file, {}, true);
        EXPECT_EQ(result.Warning, "");
        EXPECT_TRUE(conv->Preview().empty());
        EXPECT_EQ(SeenObjects().count(0x30), 1u);
    }
}

TEST_F(DwgPreviewTest, AShortFileStillRaisesInPreviewLoads) {
    // The fallback covers bad previews, not broken files: with 20 bytes left the load must raise
    // rather than return an empty result.
    Bytes file = FileWithPreview();
    file.resize(20);
    EXPECT_THROW(LoadDwg(*conv, file, {}, true), EdwgError);
}

TEST(DwgPreviewCorpus, SamplesWithAPreviewShowItInPlaceOfTheirDrawing) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    // The layer count of a converter that has loaded nothing, which a preview load must leave
    // unchanged.
    const int32_t unread = MakeConverter<TkwDWGConverter>()->GetCount(csLayers);
    qeltest::VersionTally checked, previews;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::string version = qeltest::DwgVersionText(path);
        // Files before R13 have neither this structure nor its preview.
        if (qeltest::DwgBeforeR13(version)) continue;
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        TdwgFileStructure structure;
        auto whole = MakeConverter<TkwDWGConverter>();
        // Both reads run inside the check, so a refused sample is left out of the tallies and of
        // the preview load below.
        if (!qeltest::LoadsOrIsRefused(path, [&] {
                structure.Read(file);
                LoadDwg(*whole, file);
            }))
            continue;
        checked.Add(version);
        // Taken from the file structure alone, so the expected outcome does not depend on the
        // preview load under test.
        const bool stored = !structure.Preview().empty();
        auto conv = MakeConverter<TkwDWGConverter>();
        const TdwgLoadResult result = LoadDwg(*conv, file, {}, true);
        EXPECT_EQ(result.Warning, "");
        const int32_t layers = whole->GetCount(csLayers);
        if (stored) {
            previews.Add(version);
            EXPECT_EQ(conv->Preview(), structure.Preview());
            EXPECT_EQ(conv->GetCount(csLayers), unread) << "the drawing was not read";
        } else {
            EXPECT_TRUE(conv->Preview().empty());
            EXPECT_EQ(conv->GetCount(csLayers), layers) << "the drawing was read";
        }
    }
    std::cout << "[ corpus   ] DWG " << checked.Text() << "; with a preview " << previews.Text()
              << "\n";
}

}  // namespace
