// Loading a DWG file into its drawing database: the version check, the empty and short files,
// stopping, and objects that fail without emptying the drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CAD/dwgdxf/DwgImage.h"
#include "DwgObjectFiles.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// The handles seen by the decoder and the decoder registration outlive a single test, so the
// fixture resets both around each one. Tests written with plain TEST run without the registered
// record type.
class DwgImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, handles recorded by an earlier test would still be counted by the size and
        // count checks of the next.
        SeenObjects().clear();
        RegisterRecordDecoder();
    }
    void TearDown() override { UnregisterDwgObjectClass(kRecordType); }

    // googletest builds a new fixture object for each test, so the converter is new per test but
    // shared by the successive loads inside one.
    TkwConverterRef<TkwDWGConverter> conv = MakeConverter<TkwDWGConverter>();
};

// Turns a throwing call into a comparable text: the message of an EdwgError, or an empty string
// when f returns. Other exception types pass through and fail the test, so an EReadError cannot be
// mistaken for a version error.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EdwgError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(DwgImageTest, VersionTexts) {
    struct Case {
        // Text that is no version ID at all, such as ABCDEF, is expected to be reported as an old
        // version.
        const char* text;
        const char* error;
        // Compared only in rows with an empty error; acR09 in the refused rows just fills the
        // field.
        TkwDWGVersion version;
    } cases[] = {
        {"AC1000", "Unsupported old DWG version ID: \"AC1000\"", acR09},
        {"ABCDEF", "Unsupported old DWG version ID: \"ABCDEF\"", acR09},
        {"AC1040", "Unsupported new DWG version ID: \"AC1040\"", acR09},
        {"AC1015", "", acR2000},
        {"AC1032", "", acR2018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorOf([&] { DwgVersionFromText(c.text); }), c.error);
        // ErrorOf drops the return value, so an accepted text is converted a second time to
        // compare the version itself.
        if (!*c.error) {
            EXPECT_EQ(DwgVersionFromText(c.text), c.version);
            EXPECT_EQ(conv->VersionFromString(c.text), 0);
        }
    }
}

// One converter goes through all four loads, so the status checks also show that a refused file
// does not leave it in the middle of a load. Zero bytes count as an empty drawing, not as an
// error.
TEST_F(DwgImageTest, EmptyShortAndOldFiles) {
    EXPECT_NO_THROW(LoadDwg(*conv, {}));
    EXPECT_EQ(conv->Status(), stDefault);
    const uint8_t shortFile[] = {'A', 'C', '1'};
    // Three bytes cannot hold the six-character version ID, so this ends in the stream's read
    // error and not in an EdwgError about the version.
    EXPECT_THROW(LoadDwg(*conv, shortFile), platform::EReadError);
    // Only the first six characters may appear in the message; the text behind them shows that the
    // ID is cut out of a longer file.
    const std::string newer = "AC1040 and more";
    EXPECT_EQ(ErrorOf([&] {
                  LoadDwg(*conv, {reinterpret_cast<const uint8_t*>(newer.data()), newer.size()});
              }),
              "Unsupported new DWG version ID: \"AC1040\"");
    const std::string r12 = "AC1009 and more";
    EXPECT_EQ(ErrorOf([&] {
                  LoadDwg(*conv, {reinterpret_cast<const uint8_t*>(r12.data()), r12.size()});
              }),
              "Unsupported old DWG version ID: \"AC1009\"");
    EXPECT_EQ(conv->Status(), stDefault);
}

TEST_F(DwgImageTest, FailedObjectLeavesTheRestAndAWarning) {
    // The two records with a trailing 1 are the ones expected to fail, one on each side of a good
    // record, so the load has to carry on after a failure to reach 0x30.
    const Bytes file = FileOf(acR2000, {{kRecordType, 0x2F, "raises", 1},
                                        {kRecordType, 0x30, "kept"},
                                        {kRecordType, 0x31, "raises too", 1}});
    TdwgLoadResult result;
    ASSERT_NO_THROW(result = LoadDwg(*conv, file));
    // The warning keeps the first failure, with its handle in hexadecimal, while the counter
    // covers both: 0x31 shows up only in ObjectsFailed.
    EXPECT_EQ(result.Warning, "EdwgError: Entity handle = $2F.");
    EXPECT_EQ(result.ObjectsFailed, 2);
    EXPECT_EQ(SeenObjects().count(0x30), 1u);
    EXPECT_EQ(conv->Status(), stDefault);
}

TEST_F(DwgImageTest, StopEndsTheLoadAndALaterLoadStartsAfresh) {
    std::vector<ObjectSpec> objects;
    // Eight objects, handles 0x10 to 0x17.
    for (uint64_t h = 0x10; h < 0x18; ++h) objects.push_back({kRecordType, h, "o"});
    const Bytes file = FileOf(acR2000, objects);
    int32_t read = 0;
    // The counter is captured by reference, so the test can reset it between loads and reuse the
    // same callback.
    const TdwgProgressEvent progress = [&](TProgressStage stage, int32_t, int32_t) {
        if (stage == psRunning && ++read == 3) conv->StopLoading();
    };
    TdwgLoadResult result;
    ASSERT_NO_THROW(result = LoadDwg(*conv, file, progress));
    // A requested stop is not a failure: the load returns normally and without a warning, and only
    // Stopped() tells that it was cut short.
    EXPECT_EQ(result.Warning, "");
    EXPECT_EQ(SeenObjects().size(), 3u);
    EXPECT_TRUE(conv->Stopped());

    // The next load into the same database reads the whole file.
    SeenObjects().clear();
    // From -100 the counter would need 103 running calls to reach 3, and the file has only eight
    // objects, so this time the callback never asks for a stop.
    read = -100;
    LoadDwg(*conv, file, progress);
    EXPECT_EQ(SeenObjects().size(), 8u);
}

namespace {

// The image's view of a DWG database: one layout, the database's own header measurement.
class DwgDrawing : public TkwImageDrawing {
public:
    // Separate from the fixture's converter: what the image loads ends up here, not in the
    // fixture's conv.
    TkwConverterRef<TkwDWGConverter> conv = MakeConverter<TkwDWGConverter>();
    TkwOwned<> layout = MakeEntity<TkwDXFEntity>();
    // The one box kept for the one layout; LayoutBox and SetLayoutBox ignore which layout they are
    // given.
    TFRect box = EmptyFRect();
    // Lets a test see that loading asked for the extents.
    int extentsRuns = 0;

    TkwDXFConverter* Converter() const override { return conv.get(); }
    int32_t LayoutsCount() const override { return 1; }
    TkwDXFEntity* GetLayout(int32_t i) const override { return i == 0 ? layout.get() : nullptr; }
    TkwDXFEntity* ActiveLayout() const override { return layout.get(); }
    TkwDXFEntity* AddEmptyLayout() override { return nullptr; }
    TFRect LayoutBox(const TkwDXFEntity*) const override { return box; }
    void SetLayoutBox(TkwDXFEntity*, const TFRect& b) override { box = b; }
    bool LayoutIsEmpty(const TkwDXFEntity*) const override { return false; }
    TkwCADSpace LayoutSpace(const TkwDXFEntity*) const override { return cs2D; }
    TFMatrix RotMatrix(const TkwDXFEntity*) const override { return IdentityMatrix(); }
    void SetRotMatrix(TkwDXFEntity*, const TFMatrix&) override {}
    double RotZAngle(const TkwDXFEntity*) const override { return 0; }
    TFRect PlotPaperArea(const TkwDXFEntity*) const override { return EmptyFRect(); }
    TFMatrix GetUCS(const TkwDXFEntity*) const override { return IdentityMatrix(); }
    // Takes the box straight from the header extents, without measuring entities. The larger Y
    // goes second and the smaller fifth, so extents from (0, 0) to (40, 30) give {0, 30, 0, 40, 0,
    // 0}.
    void DoExtents() override {
        ++extentsRuns;
        const TkwHeadVarStruct& h = conv->HeadVarStruct();
        box = {h.ExtMim.X, h.ExtMax.Y, 0, h.ExtMax.X, h.ExtMim.Y, 0};
    }
    TFMatrix ViewTwistMatrix() const override { return IdentityMatrix(); }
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

// The same image object takes an empty stream, a file with one failing object and a file of a
// refused version, in that order. A failing object ends up in the warning; a refused version is
// thrown to the caller.
TEST_F(DwgImageTest, ImageLoadsFromAStream) {
    // The test keeps its own reference to the drawing so that it can read the extents counter
    // after the image has used it.
    auto drawing = std::make_shared<DwgDrawing>();
    TkwDWGImage image(drawing);
    EXPECT_TRUE(image.IsNativeCADFormat());

    platform::TMemoryStream empty;
    EXPECT_NO_THROW(image.LoadFromStream(empty));
    EXPECT_EQ(image.LoadWarning(), "");
    EXPECT_GE(drawing->extentsRuns, 1);

    const Bytes file =
        FileOf(acR2000, {{kRecordType, 0x2F, "raises", 1}, {kRecordType, 0x30, "kept"}});
    platform::TMemoryStream stream;
    stream.WriteBytes(file);
    // Writing leaves the position behind the last byte; the rewind lets the load start at the
    // version ID.
    stream.SetPosition(0);
    ASSERT_NO_THROW(image.LoadFromStream(stream));
    EXPECT_EQ(image.LoadWarning(), "EdwgError: Entity handle = $2F.");
    EXPECT_TRUE(image.GetMillimetres());  // the file's measurement record says metric
    EXPECT_EQ(SeenObjects().count(0x30), 1u);

    const std::string newer = "AC1040 and more";
    platform::TMemoryStream bad;
    bad.WriteBytes({reinterpret_cast<const uint8_t*>(newer.data()), newer.size()});
    bad.SetPosition(0);
    EXPECT_THROW(image.LoadFromStream(bad), EdwgError);
}

TEST(DwgImageCorpus, SamplesLoadIntoTheDatabase) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream f(path, std::ios::binary);
        // The empty braces make a default istreambuf_iterator, which marks the end of the stream,
        // so the vector takes the whole file byte by byte, white space included.
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(f), {}};
        // A new converter for each sample, so no header value or handle of the previous file can
        // satisfy the checks below.
        auto conv = MakeConverter<TkwDWGConverter>();
        TdwgLoadResult result;
        ASSERT_NO_THROW(result = LoadDwg(*conv, file));
        EXPECT_EQ(result.Warning, "");
        EXPECT_EQ(conv->HeadVarStruct().Version, result.Version);
        EXPECT_GT(conv->MaxHandle(), 0u);
        EXPECT_GT(conv->HeadVarStruct().TextSize, 0.0);
        EXPECT_EQ(conv->Status(), stDefault);
    }
}

TEST(DwgImageFormat, TheThreeExtensionsMakeDwgImages) {
    // Registration reaches beyond this test, so it is undone at the end, where the picture formats
    // and the extension registry are both checked to have let go.
    RegisterDwgImageFormat();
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
        EXPECT_NE(dynamic_cast<TkwDWGConverter*>(dwg->Converter()), nullptr);
        // External references find the class through the drawing's extension registry.
        EXPECT_EQ(FileExtensionClass(std::string("site/PLAN.") + ext), &TkwDWGImage::ImageClass());
    }
    EXPECT_NE(TkwDWGImage::ClipboardFormat(), 0);
    UnregisterDwgImageFormat();
    EXPECT_FALSE(platform::TPicture::FindFormat("dwg").has_value());
    EXPECT_EQ(FileExtensionClass(".dwt"), nullptr);
}

// Takes the whole route by file name: the extension picks the registered class, the new image
// reads the bytes from a stream, and the converter must then offer at least one layout.
TEST(DwgImageCorpus, AFileLoadsThroughItsPictureFormat) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterDwgImageFormat();
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto image = platform::TPicture::CreateGraphic(path.string());
        auto* dwg = dynamic_cast<TkwDWGImage*>(image.get());
        ASSERT_NE(dwg, nullptr);
        platform::TMemoryStream stream;
        stream.WriteBytes(platform::ReadFileBytes(path));
        stream.SetPosition(0);
        ASSERT_NO_THROW(dwg->LoadFromStream(stream));
        EXPECT_EQ(dwg->LoadWarning(), "");
        EXPECT_GE(dwg->Converter()->LayoutsCount(), 1);
    }
    UnregisterDwgImageFormat();
}
