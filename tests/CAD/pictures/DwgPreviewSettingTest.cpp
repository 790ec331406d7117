// The library-wide setting that makes DWG images show a file's stored preview, and the
// external-reference loads that always read the drawing whole.
#include <gtest/gtest.h>

#include "CAD/model/XrefFiles.h"
#include "CAD/pictures/DwgImage.h"
#include "platform/core/Streams.h"
#include "tests/CAD/dwgdxf/DwgObjectFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

class DwgPreviewSettingTest : public RecordDecoderTest {
protected:
    void TearDown() override {
        SetReadDwgPreviewImages(false);
        RecordDecoderTest::TearDown();
    }

    // One object and a 2 x 2 preview, loaded through the image as a picture would be.
    static bool LoadShowsPreview() {
        platform::TMemoryStream stream;
        stream.WriteBytes(FileWithPreview());
        stream.SetPosition(0);
        SeenObjects().clear();
        TkwDWGImage image;
        image.LoadFromStream(stream);
        const bool preview = image.Preview() != nullptr;
        EXPECT_EQ(SeenObjects().count(0x30), preview ? 0u : 1u);
        return preview;
    }
};

TEST_F(DwgPreviewSettingTest, ImagesShowThePreviewOnlyWhileTheSettingIsOnOutsideReferenceLoads) {
    EXPECT_FALSE(LoadShowsPreview());
    SetReadDwgPreviewImages(true);
    EXPECT_TRUE(LoadShowsPreview());
    {
        const TkwXrefLoadScope referenceLoad;
        EXPECT_FALSE(LoadShowsPreview());
    }
    EXPECT_TRUE(LoadShowsPreview());
}

}  // namespace
