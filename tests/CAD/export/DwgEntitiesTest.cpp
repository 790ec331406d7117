// The DWG writer's entities, read back through our DWG reader: each family's fields, the
// objects that belong to an entity, the spaces and blocks they are written in, and what stands
// for the kinds a DWG file cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "tests/CAD/export/DwgWriterTestSupport.h"
#include "tests/CAD/render/RenderScene.h"

namespace ravlin {
namespace {

using namespace dwgtest;

constexpr TkwDWGVersion kDwgVersions[] = {acR2000, acR2004};

class DwgEntitiesTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SceneTest::SetUp();
        RegisterDwgImageFormat();
    }
    TFileBytes Write(TkwDWGVersion AVersion) {
        TkwCADtoDWG writer(image.get());
        writer.SetVersion(AVersion);
        return SaveDwg(writer);
    }
    TkwDXFBlock* Block(std::string_view AName) {
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", std::string(AName)));
    }
};

std::vector<TkwDXFLine*> LinesOf(const TkwDXFEntity* AList) {
    std::vector<TkwDXFLine*> lines;
    for (int32_t i = 0; AList && i < AList->Count(); ++i)
        if (auto* line = dynamic_cast<TkwDXFLine*>(AList->GetEntity(i)))
            if (line->EntType() == ceLine) lines.push_back(line);
    return lines;
}

void ExpectSameLines(const std::vector<TkwDXFLine*>& ARead,
                     const std::vector<TkwDXFLine*>& AWritten) {
    ASSERT_EQ(ARead.size(), AWritten.size());
    for (size_t i = 0; i < ARead.size(); ++i) {
        SCOPED_TRACE(i);
        const TkwDXFLine &r = *ARead[i], &w = *AWritten[i];
        for (const auto& [got, want] :
             {std::pair{r.Point(), w.Point()}, {r.Point1(), w.Point1()}}) {
            EXPECT_NEAR(got.X, want.X, 1e-9);
            EXPECT_NEAR(got.Y, want.Y, 1e-9);
            EXPECT_NEAR(got.Z, want.Z, 1e-9);
        }
        EXPECT_DOUBLE_EQ(r.ZThick(), w.ZThick());
        EXPECT_EQ(r.ColorCAD().Color, w.ColorCAD().Color);
        ASSERT_NE(r.Layer(), nullptr);
        EXPECT_EQ(r.Layer()->Name(), w.Layer()->Name());
    }
}

// Lines of the model, of the sheet and of a block come back in their order, through the chain
// of neighbours in R2000 and the owners' lists in R2004; what stands on a REDLINE layer is
// left out with the layer, and the handles the export gave are taken back.
TEST_F(DwgEntitiesTest, LinesReadBackInEverySpace) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");
    AddLine(model, {1, 2, 3}, {-4, 5.5, -6}, "0", 3)->SetZThick(2.5);
    AddLine(model, {7, 7, 0}, {8, 8, 0}, "REDLINE", 1);
    AddLine(model, {1e6, -1e-6, 0}, {1e6 + 1, 0, 0}, "WALLS", 4);
    AddLine(sheet, {0, 0, 0}, {200, 0, 0}, "0", 6);
    AddLine(sheet, {200, 0, 0}, {200, 140, 0}, "REDLINE", 6);
    AddLine(sheet, {200, 140, 0}, {0, 140, 0}, "0", 6);
    TkwDXFBlock* door = Block("DOOR");
    for (TFPoint end : {TFPoint{0, 1, 0}, TFPoint{1, 1, 0}}) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{0, 0, 0}, end});
        line->SetLayer(conv->LayerByName("0"));
        AddOwnedEntity(door, std::move(line));
    }
    image->SetCurrentLayout(sheet);
    std::vector<TkwDXFLine*> modelLines = LinesOf(model), sheetLines = LinesOf(sheet);
    std::erase_if(modelLines, [](auto* L) { return L->Layer()->Name() == "REDLINE"; });
    std::erase_if(sheetLines, [](auto* L) { return L->Layer()->Name() == "REDLINE"; });
    std::vector<uint64_t> handles;
    for (const TkwDXFEntity* e : LinesOf(model)) handles.push_back(e->Handle());
    for (TkwDWGVersion version : kDwgVersions) {
        SCOPED_TRACE(int(version));
        auto read = LoadDwgBytes(Write(version));
        TkwDXFConverter& back = *read->Converter();
        ExpectSameLines(LinesOf(back.GetLayout(0)), modelLines);
        ASSERT_GE(back.LayoutsCount(), 2);
        ExpectSameLines(LinesOf(back.GetLayout(1)), sheetLines);
        ExpectSameLines(LinesOf(back.BlockByName("DOOR")), LinesOf(door));
        EXPECT_EQ(back.GetSection(csLayers)->FindEntByName("REDLINE"), nullptr);
        std::vector<uint64_t> after;
        for (const TkwDXFEntity* e : LinesOf(model)) after.push_back(e->Handle());
        EXPECT_EQ(after, handles);
    }
}

}  // namespace
}  // namespace ravlin
