/*
 * Checks the registry that maps file extensions to image classes: how extensions are stored, what
 * a lookup by name or path finds, and how a class is removed together with its descendants. The
 * classes are linked by base pointers, two under one base and a third standing apart.
 * Registrations outlive a single test, so the fixture clears them.
 */
#include "CAD/model/FileExtensionRegistry.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"

namespace ravlin {
namespace {

class TestImage : public TkwConverterOwner {
public:
    explicit TestImage(std::string kind) : Kind(std::move(kind)) {}
    TkwDXFConverter* Converter() const override { return nullptr; }
    std::string Kind;
};

// Has no factory, so Create gives null; it serves as the common ancestor of the next two.
const TkwImageClass BaseImage("TestCADImage", nullptr, nullptr);
const TkwImageClass DrawingImage("TestDrawingImage", &BaseImage,
                                 [] { return std::make_unique<TestImage>("drawing"); });
const TkwImageClass PlotImage("TestPlotImage", &BaseImage,
                              [] { return std::make_unique<TestImage>("plot"); });
const TkwImageClass OtherImage("TestOtherImage", nullptr,
                               [] { return std::make_unique<TestImage>("other"); });

class FileExtensions : public ::testing::Test {
protected:
    // Two calls are enough, since the base takes its two descendants along. A leftover extension
    // would keep its first class and defeat the next test's registration.
    void TearDown() override {
        UnregisterFileExtensions(BaseImage);
        UnregisterFileExtensions(OtherImage);
    }
};

TEST_F(FileExtensions, ExtensionsGetTheirDotAndAreFoundWithoutRegardToCase) {
    RegisterFileExtension("tq1", DrawingImage);
    RegisterFileExtension(".Tq2", PlotImage);
    // An empty extension adds nothing, hence two entries below, each in the spelling it was given.
    RegisterFileExtension("", OtherImage);
    EXPECT_EQ(RegisteredFileExtensions(), (std::vector<std::string>{".tq1", ".Tq2"}));
    struct Case {
        const char* name;
        const TkwImageClass* found;
    } cases[] = {
        {"TQ1", &DrawingImage},
        {".tq1", &DrawingImage},
        {"/drawings/Plan.TQ1", &DrawingImage},
        {"C:\\plots\\a.b\\sheet.tq2", &PlotImage},
        {"sheet.tq3", nullptr},
        {"folder.tq1/plan", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    // A bare word counts as an extension, but a dot in a folder name does not: "folder.tq1/plan"
    // finds nothing.
    for (const Case& c : cases) EXPECT_EQ(FileExtensionClass(c.name), c.found) << c.name;
    auto image = FileExtensionClass("x.tq2")->Create();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(static_cast<TestImage*>(image.get())->Kind, "plot");
}

TEST_F(FileExtensions, AnExtensionKeepsItsFirstClass) {
    RegisterFileExtension("tq1", DrawingImage);
    // Differs only in case, so it counts as a duplicate and is ignored instead of replacing the
    // first.
    RegisterFileExtension("TQ1", OtherImage);
    EXPECT_EQ(FileExtensionClass("tq1"), &DrawingImage);
    EXPECT_EQ(RegisteredFileExtensions().size(), 1u);
}

TEST_F(FileExtensions, UnregisteringABaseRemovesItsDescendantsOnly) {
    RegisterFileExtension("tq1", DrawingImage);
    RegisterFileExtension("tq2", PlotImage);
    RegisterFileExtension("tq3", OtherImage);
    UnregisterFileExtensions(PlotImage);
    EXPECT_EQ(RegisteredFileExtensions(), (std::vector<std::string>{".tq1", ".tq3"}));
    UnregisterFileExtensions(BaseImage);
    EXPECT_EQ(RegisteredFileExtensions(), (std::vector<std::string>{".tq3"}));
    EXPECT_TRUE(PlotImage.InheritsFrom(BaseImage));
    EXPECT_FALSE(BaseImage.InheritsFrom(PlotImage));
    EXPECT_EQ(BaseImage.Create(), nullptr);
}

}  // namespace
}  // namespace ravlin
