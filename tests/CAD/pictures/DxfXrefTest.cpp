// External references between real DXF files: the referenced file loads through the DXF image
// class its extension is registered with and is drawn as the content of its block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/Group.h"
#include "CAD/model/Xref.h"
#include "CAD/pictures/DxfImage.h"

using namespace ravlin;

namespace {

namespace fs = std::filesystem;

// The callers list group codes and values in turn, one string each, and every string becomes a
// line of its own. An odd number of strings in a list would shift all the pairs after it.
std::string Lines(const std::vector<std::string>& pairs) {
    std::string text;
    for (const std::string& p : pairs) text += p + "\n";
    return text;
}

// A vertical line on layer 0 from (x, 0) to (x, 1); std::to_string writes 1 as "1.000000".
std::string LineEntity(double x) {
    const std::string v = std::to_string(x);
    return Lines(
        {"0", "LINE", "8", "0", "10", v, "20", "0", "30", "0", "11", v, "21", "1", "31", "0"});
}

// A drawing with one line and an insert of a block referencing the given file.
std::string HostDxf(const std::string& xrefPath) {
    // The 4 under code 70 marks the block as an external reference and code 1 carries the path.
    // The block has no entities of its own, so whatever the insert adds to the count came from the
    // referenced file.
    return Lines({"0",  "SECTION", "2",  "BLOCKS",  "0",  "BLOCK",   "8",  "0",
                  "2",  "PLAN",    "70", "4",       "10", "0",       "20", "0",
                  "30", "0",       "3",  "PLAN",    "1",  xrefPath,  "0",  "ENDBLK",
                  "0",  "ENDSEC",  "0",  "SECTION", "2",  "ENTITIES"}) +
           LineEntity(0) +
           Lines({"0", "INSERT", "8", "0", "2", "PLAN", "10", "5", "20", "0", "30", "0", "0",
                  "ENDSEC", "0", "EOF"});
}

std::string PlanDxf() {
    return Lines({"0", "SECTION", "2", "ENTITIES"}) + LineEntity(1) + LineEntity(2) +
           Lines({"0", "ENDSEC", "0", "EOF"});
}

class DxfXref : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterDxfImageFormat();
        // The process id keeps test processes running side by side apart. Tests of one process
        // share the folder name, so the folder is emptied before each.
        dir = fs::temp_directory_path() / ("dxf-xref-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        FreeEntityClassRegistry();
    }
    fs::path Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed on for loading.
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    // Loads a file as the host drawing and counts the lines one drawing pass meets.
    int LinesDrawn(const fs::path& file) {
        image = TkwCADdxfImage::ImageClass().Create();
        image->LoadFromFile(file.string());
        TkwDXFConverter* conv = image->Converter();
        // These parameters live on the stack while the image outlives the call, so the converter's
        // pointer to them is reset before returning.
        TkwCADIterate params{};
        conv->SetParams(&params);
        int lines = 0;
        dynamic_cast<TkwDXFGroup*>(conv->ModelSpaceBlock())
            ->Iterate(conv,
                      [&](TkwDXFEntity* e) {
                          if (e->EntType() == ceLine) ++lines;
                          return 1;
                      },
                      {});
        conv->SetParams(nullptr);
        return lines;
    }

    fs::path dir;
    // Kept after LinesDrawn so that a test can look into the converter of the host it has just
    // drawn.
    std::unique_ptr<TkwConverterOwner> image;
};

TEST_F(DxfXref, ReferencedDxfFileIsDrawnInItsBlock) {
    Write("plan.dxf", PlanDxf());
    // The folder in the path is not where the test writes, so the file has to be found by its name
    // beside the host. One line of the host and two of the plan make 3.
    EXPECT_EQ(LinesDrawn(Write("host.dxf", HostDxf("C:\\project\\plan.dxf"))), 3);
    TkwDXFConverter* conv = image->Converter();
    ASSERT_EQ(conv->XRefs().size(), 1u);
    auto* xref = dynamic_cast<TkwDXFXref*>(conv->XRefs()[0]);
    ASSERT_NE(xref, nullptr);
    // The name follows the file, "plan", and not the block, "PLAN".
    EXPECT_EQ(xref->Name(), "plan");
    ASSERT_NE(xref->CADImage(), nullptr);
    EXPECT_EQ(xref->CADImage()->Converter()->OwnerConverter, conv);
}

TEST_F(DxfXref, MissingReferencedFileLeavesAnEmptyBlock) {
    // Only the host's own line is left: the load goes through and the insert adds nothing.
    EXPECT_EQ(LinesDrawn(Write("host.dxf", HostDxf("gone.dxf"))), 1);
    EXPECT_TRUE(image->Converter()->XRefs().empty());
}

TEST_F(DxfXref, DrawingReferencingItselfIsDrawnOnce) {
    // The one line is the host's own; the reference back to the same file must neither add a
    // second nor recurse without end.
    EXPECT_EQ(LinesDrawn(Write("self.dxf", HostDxf("self.dxf"))), 1);
}

TEST_F(DxfXref, TwoDrawingsReferencingEachOtherAreEachDrawnOnce) {
    Write("b.dxf", HostDxf("a.dxf"));
    // b.dxf already exists when a.dxf loads. The 2 is one line from each file; the reference from
    // b back to a adds nothing.
    EXPECT_EQ(LinesDrawn(Write("a.dxf", HostDxf("b.dxf"))), 2);
}

}  // namespace
