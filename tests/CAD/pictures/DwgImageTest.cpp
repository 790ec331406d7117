// The image of DWG drawings: loading from a stream, its picture formats, and a stored preview
// that stands for the drawing: decoded when drawn or measured, copied by Assign, and passed
// over for the drawing when it does not decode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "CAD/model/XrefFiles.h"
#include "CAD/pictures/DwgImage.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/dwgdxf/Dwg12Files.h"
#include "tests/CAD/dwgdxf/DwgObjectFiles.h"
#include "tests/CAD/pictures/ImageFileChecks.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// The preview setting belongs to the whole library and outlives a test. TearDown also runs after a
// failed assertion, so it switches the setting off for the tests that follow.
class DwgImageTest : public RecordDecoderTest {
protected:
    void TearDown() override {
        SetReadDwgPreviewImages(false);
        RecordDecoderTest::TearDown();
    }
};

// The image's view of a DWG database: one layout, the database's own header measurement.
class DwgDrawing : public TkwImageDrawing {
public:
    // The drawing owns its converter and its single layout; the accessors below hand out plain
    // pointers that are valid as long as the drawing lives.
    TkwConverterRef<TkwDWGConverter> conv = MakeConverter<TkwDWGConverter>();
    TkwOwned<> layout = MakeEntity<TkwDXFEntity>();
    TFRect box = EmptyFRect();
    // Counts the calls of DoExtents, so that a test can tell whether a load measured the drawing.
    int extentsRuns = 0;

    TkwDXFConverter* Converter() const override { return conv.get(); }
    int32_t LayoutsCount() const override { return 1; }
    TkwDXFEntity* GetLayout(int32_t i) const override { return i == 0 ? layout.get() : nullptr; }
    TkwDXFEntity* ActiveLayout() const override { return layout.get(); }
    TkwDXFEntity* AddEmptyLayout() override { return nullptr; }
    // One box serves whatever layout is asked for, which is enough because there is a single
    // layout.
    TFRect LayoutBox(const TkwDXFEntity*) const override { return box; }
    void SetLayoutBox(TkwDXFEntity*, const TFRect& b) override { box = b; }
    bool LayoutIsEmpty(const TkwDXFEntity*) const override { return false; }
    TkwCADSpace LayoutSpace(const TkwDXFEntity*) const override { return cs2D; }
    TFMatrix RotMatrix(const TkwDXFEntity*) const override { return IdentityMatrix(); }
    void SetRotMatrix(TkwDXFEntity*, const TFMatrix&) override {}
    double RotZAngle(const TkwDXFEntity*) const override { return 0; }
    TFRect PlotPaperArea(const TkwDXFEntity*) const override { return EmptyFRect(); }
    TFMatrix GetUCS(const TkwDXFEntity*) const override { return IdentityMatrix(); }
    // Takes the box from the extents in the file's header and not from the entities. The top is
    // the larger Y and the bottom the smaller, as Y runs upward in a drawing.
    void DoExtents() override {
        ++extentsRuns;
        const TkwHeadVarStruct& h = conv->HeadVarStruct();
        box = {h.ExtMim.X, h.ExtMax.Y, 0, h.ExtMax.X, h.ExtMim.Y, 0};
    }
    TFMatrix ViewTwistMatrix() const override { return IdentityMatrix(); }
    // The image's GetMillimetres is tested through this value, so it has to come from the header
    // of the file that was read.
    int32_t Measurement() const override { return conv->HeadVarStruct().Measurement ? 1 : 0; }
    bool IsCrossoverMatrix() const override { return true; }
    void StopLoading() override { conv->StopLoading(); }
    const platform::TCustomMemoryStream* Source() const override { return nullptr; }
    void ReleaseSource() override {}
    void SetFileName(std::string_view) override {}
    void SetBaseFolder(const std::string&) override {}
    int64_t Pos() const override { return 0; }
    int64_t Count() const override { return 1; }
    void HookReadProgress(std::function<void(platform::TProgressStage)>) override {}
};

}  // namespace

TEST_F(DwgImageTest, ImageLoadsFromAStream) {
    // Shared ownership lets the test go on looking at the drawing after handing it to the image.
    auto drawing = std::make_shared<DwgDrawing>();
    TkwDWGImage image(drawing);
    EXPECT_TRUE(image.IsNativeCADFormat());

    platform::TMemoryStream empty;
    // A stream without a byte counts as an empty drawing: nothing is raised, no warning is left,
    // and the extents are still computed.
    EXPECT_NO_THROW(image.LoadFromStream(empty));
    EXPECT_EQ(image.LoadWarning(), "");
    EXPECT_GE(drawing->extentsRuns, 1);

    // Two records: the one with handle 0x2F raises while it is decoded and the one with 0x30
    // decodes normally.
    const Bytes file =
        FileOf(acR2000, {{kRecordType, 0x2F, "raises", 1}, {kRecordType, 0x30, "kept"}});
    platform::TMemoryStream stream;
    stream.WriteBytes(file);
    // Writing leaves the position at the end, so without the rewind the load would find nothing to
    // read.
    stream.SetPosition(0);
    ASSERT_NO_THROW(image.LoadFromStream(stream));
    // A failing object does not end the load. Its error is kept as the warning, with the handle in
    // hexadecimal, and the record after it is still read, as the check for 0x30 shows.
    EXPECT_EQ(image.LoadWarning(), "EdwgError: Entity handle = $2F.");
    EXPECT_TRUE(image.GetMillimetres());  // the file's measurement record says metric
    EXPECT_EQ(SeenObjects().count(0x30), 1u);

    // The text begins like a DWG version mark, but one the reader does not accept.
    const std::string newer = "AC1040 and more";
    platform::TMemoryStream bad;
    bad.WriteBytes({reinterpret_cast<const uint8_t*>(newer.data()), newer.size()});
    bad.SetPosition(0);
    // A file whose version is not accepted is raised to the caller, unlike the failing single
    // object above, which became a warning.
    EXPECT_THROW(image.LoadFromStream(bad), EdwgError);
}

TEST(DwgImageFormat, TheThreeExtensionsMakeDwgImages) {
    RegisterDwgImageFormat();
    // The three extensions lead to the same image class; the template extension alone has a
    // description of its own.
    for (const auto& [ext, description] :
         {std::pair{"dwg", "AutoCAD DWG"}, std::pair{"dwt", "AutoCAD DWT"},
          std::pair{"gp2", "AutoCAD DWG"}}) {
        SCOPED_TRACE(ext);
        const auto format = platform::TPicture::FindFormat(ext);
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->Description, description);
        auto image = platform::TPicture::CreateGraphic(std::string("plan.") + ext);
        auto* dwg = dynamic_cast<TkwDWGImage*>(image.get());
        ASSERT_NE(dwg, nullptr);
        // An image made by the registry has to bring a converter of its own for DWG, ready to load
        // without further setting up.
        EXPECT_NE(dynamic_cast<TkwDWGConverter*>(dwg->Converter()), nullptr);
        // External references find the class through the drawing's extension registry.
        EXPECT_EQ(FileExtensionClass(std::string("site/PLAN.") + ext), &TkwDWGImage::ImageClass());
    }
    EXPECT_NE(TkwDWGImage::ClipboardFormat(), 0);
    // One call takes back all three extensions from both registries. Two different ones are
    // probed, one in each registry, and the second lookup also shows that a bare extension is
    // accepted as a name.
    UnregisterDwgImageFormat();
    EXPECT_FALSE(platform::TPicture::FindFormat("dwg").has_value());
    EXPECT_EQ(FileExtensionClass(".dwt"), nullptr);
}

// A drawing before R13 goes through the same picture format to its own reader.
TEST(DwgImageFormat, AnR12DrawingLoadsThroughThePictureFormat) {
    RegisterDwgImageFormat();
    dwg12test::Dwg12File file;
    dwg12test::Dwg12Ent line;
    line.Type = 1;
    // The body holds the two end points, (0,0,0) and (10,5,0), and the entity is the only one in
    // the file.
    line.Body = dwg12test::Dwg12Writer().P3(0, 0, 0).P3(10, 5, 0).Data();
    file.Entities = {line.Build()};
    auto image = platform::TPicture::CreateGraphic("old.dwg");
    auto* dwg = dynamic_cast<TkwDWGImage*>(image.get());
    ASSERT_NE(dwg, nullptr);
    platform::TMemoryStream stream;
    stream.WriteBytes(file.Build());
    stream.SetPosition(0);
    ASSERT_NO_THROW(dwg->LoadFromStream(stream));
    EXPECT_EQ(dwg->LoadWarning(), "");
    // The version in the header and the single entity in model space show that the old format was
    // really read and not passed over as empty.
    EXPECT_EQ(dwg->Converter()->HeadVarStruct().Version, acR12);
    ASSERT_NE(dwg->Converter()->ModelSpaceBlock(), nullptr);
    EXPECT_EQ(dwg->Converter()->ModelSpaceBlock()->Count(), 1);
    UnregisterDwgImageFormat();
}

TEST(DwgImageCorpus, AFileLoadsThroughItsPictureFormat) {
    const auto files = qeltest::CorpusFiles(".dwg");
    // Without sample files there is nothing to check, so the test skips here and does not pass
    // unseen.
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterDwgImageFormat();
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto image = platform::TPicture::CreateGraphic(path.string());
        auto* dwg = dynamic_cast<TkwDWGImage*>(image.get());
        ASSERT_NE(dwg, nullptr);
        platform::TMemoryStream stream;
        stream.WriteBytes(platform::ReadFileBytes(path));
        stream.SetPosition(0);
        // A false result means the file did not load and the helper has dealt with that, so the
        // loop goes on. The tally below therefore counts loaded files alone.
        if (!qeltest::LoadsOrIsRefused(path, [&] { dwg->LoadFromStream(stream); })) continue;
        EXPECT_EQ(dwg->LoadWarning(), "");
        EXPECT_GE(dwg->Converter()->LayoutsCount(), 1);
        checked.Add(qeltest::DwgVersionText(path));
    }
    UnregisterDwgImageFormat();
    std::cout << "[ corpus   ] DWG pictures: " << checked.Text() << "\n";
}

TEST(DwgImageCorpus, ImagesShowThePictureFilesBesideTheDrawing) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterDwgImageFormat();
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto image = platform::TPicture::CreateGraphic(path.string());
        auto* dwg = dynamic_cast<TkwDWGImage*>(image.get());
        ASSERT_NE(dwg, nullptr);
        // Loaded by path this time and not from a stream: the pictures lie beside the drawing, and
        // a stream would not tell where that is.
        if (!qeltest::LoadsOrIsRefused(path, [&] { dwg->LoadFromFile(path.string()); })) continue;
        qeltest::ExpectImagesShowTheirFiles(*dwg->Converter(), path);
        checked.Add(qeltest::DwgVersionText(path));
    }
    UnregisterDwgImageFormat();
    std::cout << "[ corpus   ] DWG images beside the drawing: " << checked.Text() << "\n";
}

TEST_F(DwgImageTest, ThePreviewDrawsAndMeasuresAndAssignsOnlyThat) {
    const Bytes file = FileWithPreview();
    TkwDWGImage image;
    // A borrowed pointer to the converter that the image owns. Loading through it directly allows
    // the preview to be asked for without the library-wide setting.
    auto* own = dynamic_cast<TkwDWGConverter*>(image.Converter());
    ASSERT_NE(own, nullptr);
    LoadDwg(*own, file, {}, true);
    ASSERT_NE(image.Preview(), nullptr);
    // The stored preview is 2 x 2 pixels, so these numbers show that the image measures the
    // preview and not the drawing.
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_FALSE(image.Empty());

    // The target is twice the preview's size in both directions, so a preview copied without
    // stretching would leave white pixels and fail the loop below.
    platform::Bitmap target(4, 4, platform::pf24bit);
    target.Fill(platform::clWhite);
    image.Draw(target.GetCanvas(), {0, 0, 4, 4});
    // The preview's rows are palette grey levels 1..8: nothing of the white stays.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_NE(target.Pixel(x, y), platform::clWhite);

    TkwDWGImage copy;
    // Assign has to give the copy a preview object of its own, so that either image can be changed
    // or destroyed without touching the other. The converter stays the one the copy was made with.
    copy.Assign(&image);
    ASSERT_NE(copy.Preview(), nullptr);
    EXPECT_NE(copy.Preview(), image.Preview()) << "a copy of its own";
    EXPECT_NE(copy.Converter(), image.Converter()) << "the drawing is not shared";
    EXPECT_EQ(copy.Width(), 2);

    // A later load without a preview leaves nothing of the old one.
    LoadDwg(*own, file);
    // The file is the same one as before and still stores its preview; this load merely does not
    // ask for it. The old preview must go all the same, or the image would show a picture that
    // does not belong to its last load.
    EXPECT_EQ(image.Preview(), nullptr);
}

// Only the stored preview is read from a file, whatever the preview setting says.
TEST_F(DwgImageTest, LoadPreviewFromFileReadsOnlyThePreview) {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel-dwg-preview-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        platform::WriteFileBytes(dir / name, bytes);
        return dir / name;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool preview;
    };
    const std::string text = "not a drawing at all";
    // In the third case the byte at 39 + 12 = 51, the number of planes in the bitmap header, is
    // set to 0. The last two cases are not DWG files at all: plain text, and two bytes that end
    // inside the version mark.
    const Case cases[] = {
        {"a stored preview", FileWithPreview(), true},
        {"no preview", FileOf(acR2000, {{kRecordType, 0x30, "drawn"}}), false},
        {"a preview that does not decode", FileWithPreview({}, {39 + 12, 0}), false},
        {"no DWG file", Bytes(text.begin(), text.end()), false},
        {"too short", Bytes{'A', 'C'}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkwDWGImage image;
        // Content that gives no preview is answered with false and not with an exception, whether
        // the file is a drawing or not. Each case is written under a new name, f0.dwg, f1.dwg and
        // so on.
        EXPECT_EQ(image.LoadPreviewFromFile(write("f" + std::to_string(n++) + ".dwg", c.file)),
                  c.preview);
        EXPECT_EQ(image.Preview() != nullptr, c.preview);
        // The list of seen objects is not cleared between the cases, so an object decoded in one
        // of them would also show up in those after it.
        EXPECT_TRUE(SeenObjects().empty()) << "the drawing is not read";
        if (c.preview) {
            // The width is known for the stored preview alone, so it is checked where there is
            // one.
            EXPECT_EQ(image.Width(), 2);
        }
    }
    TkwDWGImage image;
    // A file that cannot be opened is raised to the caller, in contrast to the unusable contents
    // above, which give false.
    EXPECT_THROW(image.LoadPreviewFromFile(dir / "missing.dwg"), platform::EFOpenError);
    std::filesystem::remove_all(dir);
}

TEST_F(DwgImageTest, APreviewThatDoesNotDecodeLeavesTheDrawingToShow) {
    SetReadDwgPreviewImages(true);
    // The bitmap header starts 39 bytes into the preview.
    struct Case {
        const char* name;
        // An offset into the preview and the byte to put there. 39 + 12 = 51 is the plane count of
        // the bitmap header and 39 + 14 = 53 its bits per pixel; no planes and seven bits are
        // values that a bitmap cannot have.
        std::pair<size_t, uint8_t> patch;
        bool shown;
    } cases[] = {
        {"a sound preview", {}, true},
        {"no planes", {39 + 12, 0}, false},
        {"seven bits a pixel", {39 + 14, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = FileWithPreview({}, c.patch);
        platform::TMemoryStream stream;
        stream.WriteBytes(file);
        stream.SetPosition(0);
        // Without this, the object read in the second case would still be listed in the third and
        // hide a drawing that was not read.
        SeenObjects().clear();
        TkwDWGImage image;
        image.LoadFromStream(stream);
        EXPECT_EQ(image.Preview() != nullptr, c.shown);
        // Preview and drawing exclude each other: when the preview decodes, the object 0x30 is
        // never read, and when it does not, the load falls back to reading the drawing.
        EXPECT_EQ(SeenObjects().count(0x30), c.shown ? 0u : 1u) << "the drawing is read";
    }
}

TEST(DwgImageCorpus, StoredPreviewsDecodeAndStandForTheirDrawing) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    SetReadDwgPreviewImages(true);
    // One tally counts the files whose structure could be read, the other those among them that
    // store a preview.
    qeltest::VersionTally checked, previews;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        // Drawings before R13 keep no preview section.
        if (qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        // The file's structure is read separately first, so that the test knows whether a preview
        // is stored without relying on the image it checks.
        TdwgFileStructure structure;
        if (!qeltest::LoadsOrIsRefused(path, [&] { structure.Read(file); })) continue;
        checked.Add(qeltest::DwgVersionText(path));
        if (structure.Preview().empty()) continue;
        previews.Add(qeltest::DwgVersionText(path));
        TkwDWGImage image;
        platform::TMemoryStream stream;
        stream.WriteBytes(file);
        stream.SetPosition(0);
        image.LoadFromStream(stream);
        // A stored preview has to decode. The fallback to the drawing, harmless in a viewer,
        // counts as a failure here.
        ASSERT_NE(image.Preview(), nullptr);
        EXPECT_GT(image.Width(), 0);
        EXPECT_GT(image.Height(), 0);
    }
    // There is no fixture to switch the setting off for this test, so it is done here, ahead of
    // the summary and the possible skip.
    SetReadDwgPreviewImages(false);
    std::cout << "[ corpus   ] DWG previews: " << checked.Text() << "; with a preview "
              << previews.Text() << "\n";
    // Files without a preview pass through the loop unchecked, so a run that met none is reported
    // as skipped and not as passed.
    if (previews.Total() == 0) GTEST_SKIP() << "no sample stores a preview";
}
