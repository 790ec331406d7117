/*
 * Exercises the program-wide table of picture formats and the graphics made from it. A format ties
 * an extension to a function that makes a graphic and to a class key; a file name finds the format
 * by extension, and the key removes it again. TPicture uses the same table to load files and to
 * copy graphics, and passes changes on to its own handler. Since the table outlives a test, each
 * test that registers formats must unregister them at its end, or they would be there for the
 * tests after it.
 */
#include "platform/graphics/PictureFormats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Exception.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/DibBitmap.h"

using namespace platform;

namespace {

// A graphic that remembers what it was given, standing in for a reader's image class.
class TTestGraphic : public TGraphic {
public:
    void Draw(Canvas&, const TRect&) override {}
    // Notes the stream's size without reading it, so a test can compare it with the file's length
    // in bytes.
    void LoadFromStream(TStream& s) override { loaded = s.Size(); }
    void SaveToStream(TStream&) override {}
    // Below zero means nothing was loaded; a stream of 0 bytes would still count as loaded in
    // GetEmpty.
    int64_t loaded = -1;

protected:
    bool GetEmpty() const override { return loaded < 0; }
    int32_t GetWidth() const override { return 1; }
    int32_t GetHeight() const override { return 1; }
};

// Used by address as class keys. Both hold 0, but their addresses differ, so removing one class
// leaves the other.
const int kTestClass = 0;
const int kOtherClass = 0;

}  // namespace

TEST(PictureFormats, ExtensionsFindTheirGraphicClass) {
    TPicture::RegisterFileFormat(
        "qtst", "Test drawing", [] { return std::make_unique<TTestGraphic>(); }, &kTestClass);
    // Registered with a dot and in capitals, yet found below as "qts2" and as "a.qts2" until it is
    // removed.
    TPicture::RegisterFileFormat(
        ".QTS2", "Test drawing 2", [] { return std::make_unique<TTestGraphic>(); }, &kTestClass);
    TPicture::RegisterFileFormat(
        "qoth", "Other", [] { return std::make_unique<TkwBitmap>(); }, &kOtherClass);

    // The dot in the folder's name must not be taken for the start of the extension.
    auto g = TPicture::CreateGraphic("/some/Folder.x/plan.QTST");
    ASSERT_NE(g, nullptr);
    EXPECT_NE(dynamic_cast<TTestGraphic*>(g.get()), nullptr);
    EXPECT_NE(TPicture::CreateGraphic("qts2"), nullptr);
    EXPECT_EQ(TPicture::CreateGraphic("plan.dxfx"), nullptr);
    auto f = TPicture::FindFormat("x.qoth");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Description, "Other");
    EXPECT_NE(TPicture::GraphicFilter().find("Test drawing (*.qtst)|*.qtst"), std::string::npos);

    // One call drops both formats registered under this key, while qoth stays.
    TPicture::UnregisterGraphicClass(&kTestClass);
    EXPECT_EQ(TPicture::CreateGraphic("a.qtst"), nullptr);
    EXPECT_EQ(TPicture::CreateGraphic("a.qts2"), nullptr);
    EXPECT_NE(TPicture::CreateGraphic("a.qoth"), nullptr);
    TPicture::UnregisterGraphicClass(&kOtherClass);
}

TEST(PictureFormats, GraphicsLoadWholeFilesAndReportChanges) {
    auto dir = std::filesystem::temp_directory_path() / "qel-graphic-test";
    std::filesystem::create_directories(dir);
    TkwBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 3);
    int changes = 0;
    // Set after the format and size, so the count starts with SetTransparent.
    b.OnChange = [&](TGraphic*) { ++changes; };
    b.SetTransparent(true);
    EXPECT_EQ(changes, 1);
    b.SaveToFile((dir / "b.bmp").string());
    TTestGraphic t;
    t.LoadFromFile((dir / "b.bmp").string());
    // A file header of 14 bytes, an info header of 40, and three lines of 5 * 3 = 15 bytes padded
    // to 16: 102 in all.
    EXPECT_EQ(t.loaded, 14 + 40 + 16 * 3);
    EXPECT_THROW(t.Assign(&b), Exception);
    EXPECT_THROW(t.LoadFromFile((dir / "missing.bmp").string()), Exception);
    std::filesystem::remove_all(dir);
}

namespace {

// A graphic that copies its load count on Assign, so copies can be told apart.
class TCopyableGraphic : public TTestGraphic {
public:
    void Assign(const TGraphic* source) override {
        const auto* s = dynamic_cast<const TCopyableGraphic*>(source);
        // Relies on the base raising for a source of another class; if it returned, the next line
        // would read through a null pointer.
        if (!s) TGraphic::Assign(source);
        loaded = s->loaded;
    }
};

const int kCopyableClass = 0;

}  // namespace

TEST(PictureFormats, PictureReadsFilesByExtensionAndTellsOfChanges) {
    TPicture::RegisterFileFormat(
        "qcpy", "Copyable", [] { return std::make_unique<TCopyableGraphic>(); }, &kCopyableClass);
    auto dir = std::filesystem::temp_directory_path() / "qel-picture-object-test";
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // picture loads them.
    std::ofstream(dir / "a.QCPY") << "twelve bytes";
    std::ofstream(dir / "a.unknown") << "x";

    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TPicture*) { ++changes; };
    picture.LoadFromFile((dir / "a.QCPY").string());
    auto* g = dynamic_cast<TCopyableGraphic*>(picture.Graphic());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->loaded, 12);
    EXPECT_EQ(changes, 1);
    // A change of the graphic is a change of the picture.
    g->SetTransparent(true);
    EXPECT_EQ(changes, 2);
    // An unknown extension raises and leaves the picture as it was.
    EXPECT_THROW(picture.LoadFromFile((dir / "a.unknown").string()), EInvalidGraphic);
    // The same address shows that the old graphic was kept and not replaced by an equal one.
    EXPECT_EQ(picture.Graphic(), g);
    // A copy is a new graphic of the same class.
    TCopyableGraphic other;
    other.loaded = 99;
    picture.AssignGraphic(&other);
    auto* copy = dynamic_cast<TCopyableGraphic*>(picture.Graphic());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &other);
    EXPECT_EQ(copy->loaded, 99);
    // One more than before: the assignment reported once and the failed load not at all.
    EXPECT_EQ(changes, 3);
    // A class no format makes cannot be copied.
    TTestGraphic unregistered;
    // The registered TCopyableGraphic derives from this class, but a maker of a derived class does
    // not count as a match.
    EXPECT_EQ(TPicture::CreateGraphicLike(unregistered), nullptr);
    EXPECT_THROW(picture.AssignGraphic(&unregistered), EInvalidGraphic);
    picture.SetGraphic(nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 0);
    TPicture::UnregisterGraphicClass(&kCopyableClass);
    std::filesystem::remove_all(dir);
}
