// Loading DXF files through the picture-format registry into a DXF image: text and binary
// files, the file's comment, the per-thread loading marker, and loads on two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

using namespace ravlin;

namespace {

// A binary DXF file with two-byte group codes.
class BinaryDxf {
public:
    // The sentinel opens a binary DXF file and tells it from a text one, so the bytes start with
    // it before a group is added.
    BinaryDxf() : FBytes(kBinaryDXFSentinel) {}
    // Strings in a binary DXF file end with a zero byte and carry no length, so the value itself
    // must not contain one.
    BinaryDxf& Text(uint16_t code, std::string_view value) {
        Code(code);
        FBytes.append(value).push_back('\0');
        return *this;
    }
    // Writes the eight bytes of the double as the machine holds them. The format wants the low
    // byte first, which is the native order on little-endian machines.
    BinaryDxf& Real(uint16_t code, double value) {
        Code(code);
        char raw[8];
        std::memcpy(raw, &value, 8);
        FBytes.append(raw, 8);
        return *this;
    }
    std::string Bytes() const { return FBytes; }

private:
    // The low byte goes first: group code 40 becomes the bytes 28 00 in hexadecimal.
    void Code(uint16_t code) {
        FBytes.push_back(char(code & 0xFF));
        FBytes.push_back(char(code >> 8));
    }
    std::string FBytes;
};

// The smallest file the tests need: a comment in group 999, then a header with the version and the
// line type scale. In the text form each group is two lines, the code and then the value. A scale
// of 2.5 is written as 2.500000.
std::string TextDxf(double ltScale, std::string_view comment = "made by hand") {
    return "999\n" + std::string(comment) +
           "\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$LTSCALE\n40\n" +
           std::to_string(ltScale) + "\n0\nENDSEC\n0\nEOF\n";
}

// Goes through the format registry, so the image is made as a program would make it. The type is
// tested before the ownership moves: if it is wrong, the graphic is still owned and is freed on
// the return of null.
std::unique_ptr<TkwCADdxfImage> NewDxfImage() {
    std::unique_ptr<platform::TGraphic> graphic = platform::TPicture::CreateGraphic("plan.DXF");
    auto* image = dynamic_cast<TkwCADdxfImage*>(graphic.get());
    if (!image) return nullptr;
    (void)graphic.release();
    return std::unique_ptr<TkwCADdxfImage>(image);
}

void Load(TkwCADdxfImage& image, const std::string& bytes) {
    platform::TMemoryStream stream;
    stream.WriteBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    stream.SetPosition(0);
    image.LoadFromStream(stream);
}

// The real model classes, whatever another test of this program registered before.
class DxfImage : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterDxfImageFormat();
    }
    void TearDown() override { FreeEntityClassRegistry(); }
};

TEST_F(DxfImage, TheDxfExtensionMakesADxfImage) {
    const auto format = platform::TPicture::FindFormat("dxf");
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->Description, "AutoCAD DXF");
    auto image = NewDxfImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsNativeCADFormat());
    // External references find the class through the drawing's extension registry.
    const TkwImageClass* byExtension = FileExtensionClass("site/PLAN.Dxf");
    ASSERT_EQ(byExtension, &TkwCADdxfImage::ImageClass());
    EXPECT_NE(dynamic_cast<TkwCADdxfImage*>(byExtension->Create().get()), nullptr);
    UnregisterDxfImageFormat();
    EXPECT_FALSE(platform::TPicture::FindFormat("dxf").has_value());
    EXPECT_EQ(FileExtensionClass(".dxf"), nullptr);
    // Puts the format back as SetUp had left it, since the checks above removed it.
    RegisterDxfImageFormat();
}

TEST_F(DxfImage, TextAndBinaryFilesLoadIntoTheDrawing) {
    const std::string binary = BinaryDxf()
                                   .Text(0, "SECTION")
                                   .Text(2, "HEADER")
                                   .Text(9, "$ACADVER")
                                   .Text(1, "AC1015")
                                   .Text(9, "$LTSCALE")
                                   .Real(40, 4.5)
                                   .Text(0, "ENDSEC")
                                   .Text(0, "EOF")
                                   .Bytes();
    const struct Case {
        const char* name;
        // The two files carry different scales, 2.5 and 4.5, so a value left over from the other
        // load would not pass.
        std::string bytes;
        double ltScale;
    } cases[] = {{"text", TextDxf(2.5), 2.5}, {"binary", binary, 4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = NewDxfImage();
        ASSERT_NE(image, nullptr);
        Load(*image, c.bytes);
        TkwDXFConverter* conv = image->Converter();
        EXPECT_DOUBLE_EQ(conv->HeadVarStruct().LTScale, c.ltScale);
        EXPECT_EQ(conv->Status(), stDefault);
        // Neither file has a layout or an entity, yet the image must end up with a layout and a
        // current one.
        EXPECT_GE(image->LayoutsCount(), 1);
        EXPECT_NE(image->CurrentLayout(), nullptr);
        EXPECT_EQ(conv->Source(), nullptr) << "the copy of the file goes after the read";
    }
}

TEST_F(DxfImage, TheLastCommentIsTheFileInformationInUpperCase) {
    auto image = NewDxfImage();
    // The file has two comments, "first" and the one from TextDxf. The later replaces the earlier,
    // and its letters are raised to capitals.
    Load(*image, "999\nfirst\n" + TextDxf(1, "drawn by Hand 2"));
    EXPECT_EQ(image->FileInfo(), "DRAWN BY HAND 2");
}

TEST_F(DxfImage, TheLoadingMarkIsSetOnlyWhileTheReadRuns) {
    auto image = NewDxfImage();
    int reads = 0;
    // OnRead is called while the read runs, so the checks inside see the state that is gone once
    // Load returns.
    image->Converter()->OnRead = [&](TkwObject*) {
        ++reads;
        EXPECT_TRUE(image->IsLoading());
        EXPECT_EQ(TkwCADdxfImage::LoadingImage(), image.get());
    };
    EXPECT_FALSE(image->IsLoading());
    Load(*image, TextDxf(1));
    // Without this the test would pass even if the callback had never run and its checks had never
    // been made.
    EXPECT_GT(reads, 0);
    EXPECT_FALSE(image->IsLoading());
    EXPECT_EQ(TkwCADdxfImage::LoadingImage(), nullptr);
}

TEST_F(DxfImage, AFailedReadEndsTheLoadAndReachesTheCaller) {
    // A binary double cut short.
    std::string truncated =
        BinaryDxf().Text(0, "SECTION").Text(2, "HEADER").Text(9, "$LTSCALE").Bytes();
    // The bytes 28 00 are group code 40, followed by two of the eight bytes its double needs. The
    // length is given because the zero byte would otherwise end the string early.
    truncated += std::string("\x28\x00\x01\x02", 4);
    auto image = NewDxfImage();
    bool seenAtEnd = false;
    // Each call overwrites the flag, so it keeps the state at the last report before the failure.
    image->Converter()->OnRead = [&](TkwObject*) { seenAtEnd = image->IsLoading(); };
    try {
        Load(*image, truncated);
        ADD_FAILURE() << "a truncated file must not load";
    } catch (const platform::EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("DXF read error on line"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(seenAtEnd);
    // The exception leaves through the load, so the mark on the image, the thread's loading image
    // and the converter's status all have to be reset on that path as well.
    EXPECT_FALSE(image->IsLoading());
    EXPECT_EQ(TkwCADdxfImage::LoadingImage(), nullptr);
    EXPECT_EQ(image->Converter()->Status(), stDefault);
}

// Turns the exception for invalid graphics into text that can be compared. Other exceptions pass
// through and fail the test.
std::string ClipboardError(TkwCADdxfImage& image, uint16_t format) {
    try {
        image.LoadFromClipboardFormat(format);
    } catch (const platform::EInvalidGraphic& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(DxfImage, TheClipboardCarriesDxfAsTextMarkedByItsFormat) {
    const uint16_t dxf = TkwCADdxfImage::ClipboardFormat();
    // Formats registered by name have numbers from 0xC000 upward, apart from the predefined ones
    // such as CF_TEXT. Registering the same name again gives the same number.
    EXPECT_GE(dxf, 0xC000);
    EXPECT_EQ(platform::RegisterClipboardFormat("Belmarsk DXF Image"), dxf);
    EXPECT_NE(platform::RegisterClipboardFormat("Belmarsk DWG Image"), dxf);

    platform::TClipboard::Clear();
    auto image = NewDxfImage();
    EXPECT_EQ(ClipboardError(*image, dxf), "Invalid DXF data") << "no text on the clipboard";
    const std::string text = TextDxf(6.5);
    platform::TClipboard::SetAsHandle(platform::CF_TEXT, {text.begin(), text.end()});
    // The clipboard now holds valid DXF text, but a load asked for as plain text is still turned
    // down. The image's own format has to be named, though the data itself is then taken from the
    // text.
    EXPECT_EQ(ClipboardError(*image, platform::CF_TEXT), "Invalid DXF data");
    EXPECT_EQ(ClipboardError(*image, dxf), "no error");
    EXPECT_DOUBLE_EQ(image->Converter()->HeadVarStruct().LTScale, 6.5);

    // Without its file the drawing puts nothing on the clipboard.
    uint16_t format = 99;
    // The byte here and the 99 above are there to be overwritten: the save must set the format to
    // 0 and empty the data, not merely leave them alone.
    std::vector<uint8_t> data{1};
    image->SaveToClipboardFormat(format, data);
    EXPECT_EQ(format, 0);
    EXPECT_TRUE(data.empty());

    platform::TClipboard::Clear();
    platform::TMemoryStream file;
    file.WriteString(text);
    file.SetPosition(0);
    // With the file attached as the converter's source, the save has something to give: its text
    // is returned unchanged under CF_TEXT.
    image->Converter()->SetSourceStream(file);
    image->SaveToClipboardFormat(format, data);
    EXPECT_EQ(format, platform::CF_TEXT);
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    // The save itself puts this marker on the clipboard under the image's own format; the DXF text
    // travels separately through the returned data.
    EXPECT_EQ(platform::TClipboard::GetAsHandle(dxf).size(), 4u) << "the marker";
    platform::TClipboard::Clear();
}

// Many header sections, so that each read reports progress many times.
std::string LongDxf(double ltScale, int sections) {
    // The header with the scale comes last, so a reader reaches it after passing all the sections
    // before it.
    std::string s;
    for (int i = 0; i < sections; ++i)
        s += "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nC" + std::to_string(i) + "\n0\nENDSEC\n";
    return s + TextDxf(ltScale);
}

TEST_F(DxfImage, LoadsOnTwoThreadsDoNotMeet) {
    constexpr int kRounds = 20;
    // Both threads add to these counters, so they are atomic. The workers count mismatches and
    // leave the comparing to the test's own thread.
    std::atomic<int> foreignMarks{0};
    std::atomic<int> wrongScales{0};
    auto worker = [&](double ltScale) {
        const std::string file = LongDxf(ltScale, 300);
        for (int round = 0; round < kRounds; ++round) {
            auto image = NewDxfImage();
            // The callback keeps a plain pointer to its image. A mark shared between the threads
            // would show the other worker's image here and be counted.
            image->Converter()->OnRead = [&, self = image.get()](TkwObject*) {
                if (TkwCADdxfImage::LoadingImage() != self || !self->IsLoading()) ++foreignMarks;
            };
            Load(*image, file);
            if (image->IsLoading()) ++foreignMarks;
            // An exact comparison is right here: 3 and 7 are written and read back without
            // rounding. A scale that came from the other thread's file would differ.
            if (image->Converter()->HeadVarStruct().LTScale != ltScale) ++wrongScales;
        }
    };
    std::thread first(worker, 3.0);
    std::thread second(worker, 7.0);
    // Both threads have to end before the counters are read and before the locals they refer to go
    // out of scope.
    first.join();
    second.join();
    EXPECT_EQ(foreignMarks.load(), 0);
    EXPECT_EQ(wrongScales.load(), 0);
}

}  // namespace
