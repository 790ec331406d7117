// Pictures as layouts, picture bodies as inserts that map VDC units and carry the background,
// and clipping as inserts inside them.
#include <gtest/gtest.h>

#include <string>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "platform/core/Streams.h"

namespace ravlin {
namespace {

// Loads clear-text pictures and follows the structure they make: layout, paper space block, the
// insert of the picture body, that insert's block, and the entities or clipping inserts in it.
// Load wraps the text in BEGMF and ENDMF and starts with a new converter and loader, so a test
// that loads several texts gets a separate drawing for each. LayoutBlock and InsertIn go down one
// level at a time and give null where the expected object is missing, which lets a test assert on
// it before going deeper.
class CgmPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }
    void Load(std::string_view text) {
        Conv = MakeConverter<TkwDXFConverter>();
        TkwCGMLoader::PrepareDrawing(*Conv);
        Loader = std::make_unique<TkwCGMLoader>(*Conv);
        // The stream is given a span into this string, so the text needs a name that lives until
        // the load is over.
        const std::string file = "BEGMF 't'; " + std::string(text) + " ENDMF;";
        platform::TMemoryViewStream stream(
            {reinterpret_cast<const uint8_t*>(file.data()), file.size()});
        Loader->LoadFromStream(stream);
        EXPECT_FALSE(Loader->Error()) << text;
    }
    TkwDXFEntity* LayoutBlock(int32_t i) const {
        auto* layout = dynamic_cast<TkwDXFLayout*>(Conv->GetLayout(i));
        return layout ? layout->PaperSpaceBlock() : nullptr;
    }
    TkwConverterRef<> Conv;
    std::unique_ptr<TkwCGMLoader> Loader;
};

// Accepts the null that LayoutBlock may return, and gives null as well for an index past the end
// or an entity of another type.
TkwCADClipInsert* InsertIn(TkwDXFEntity* block, int32_t i = 0) {
    return block && i < block->Count() ? dynamic_cast<TkwCADClipInsert*>(block->GetEntity(i))
                                       : nullptr;
}

TEST_F(CgmPictures, EachPictureHasALayoutAndTheFirstReusesTheEmptyOne) {
    Load(
        "BEGPIC 'one'; BEGPICBODY; LINE (0,0) (1,1); ENDPIC; "
        "BEGPIC 'two'; BEGPICBODY; LINE (0,0) (2,2); ENDPIC; "
        "BEGPIC 'two'; BEGPICBODY; LINE (0,0) (3,3); ENDPIC;");
    const int32_t before = 1;  // the model, which the first picture takes
    // Three pictures make three layouts, not four, because the first one takes the layout that was
    // already there.
    ASSERT_EQ(Conv->LayoutsCount(), before + 2);
    EXPECT_EQ(Conv->GetLayout(before)->Name(), "two");
    // A name already taken gets the number of layouts in parentheses.
    const std::string second = Conv->GetLayout(before + 1)->Name();
    // The number itself is left open here; the test asks just for the name followed by something
    // in parentheses.
    EXPECT_TRUE(second.starts_with("two(") && second.ends_with(")")) << second;
    EXPECT_EQ(Loader->CurrentLayout(), Conv->GetLayout(before + 1));
    // Each layout holds its picture body, which holds the background and the line.
    for (int32_t i : {0, before, before + 1}) {
        TkwCADClipInsert* body = InsertIn(LayoutBlock(i));
        ASSERT_NE(body, nullptr) << i;
        ASSERT_NE(body->Block(), nullptr);
        // The background comes first in the block and the line after it; the two casts below
        // depend on that order.
        ASSERT_EQ(body->Block()->Count(), 2);
        EXPECT_NE(dynamic_cast<TkwDXFSolid*>(body->Block()->GetEntity(0)), nullptr);
        EXPECT_NE(dynamic_cast<TkwDXFLWPolyline*>(body->Block()->GetEntity(1)), nullptr);
        EXPECT_EQ(body->Block()->Name().substr(0, 3), "CGM");
    }
    EXPECT_NE(Conv->LTypeByName("CGM ISO dash"), nullptr);
}

TEST_F(CgmPictures, TheBodyMapsTheExtent) {
    struct Case {
        const char* Text;
        TFPoint Scale;
    };
    // The sign of a scale follows the direction of the extent: from 100 to 0 gives -1 on that
    // axis. The metric factor multiplies all three axes, and Z stays positive. In the last case x
    // runs upwards and y downwards with factor 2, which gives 2, -2, 2.
    const Case cases[] = {
        {"VDCEXT (0,0) (100,100);", {1, 1, 1}},
        {"SCALEMODE METRIC 0.1;", {0.1, 0.1, 0.1}},
        {"VDCEXT (100,100) (0,0);", {-1, -1, 1}},
        {"VDCEXT (0,100) (100,0); SCALEMODE METRIC 2;", {2, -2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The body has no elements, so this also shows that an empty picture still gets its
        // insert.
        Load(std::string("BEGPIC 'p'; ") + c.Text + " BEGPICBODY; ENDPIC;");
        TkwCADClipInsert* body = InsertIn(LayoutBlock(0));
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->Scale().X, c.Scale.X, 1e-12);
        EXPECT_NEAR(body->Scale().Y, c.Scale.Y, 1e-12);
        EXPECT_NEAR(body->Scale().Z, c.Scale.Z, 1e-12);
    }
}

TEST_F(CgmPictures, TheBackgroundColoursTheBody) {
    Load("COLRMODE direct; BACKCOLR 0 0 255; BEGPIC 'p'; BEGPICBODY; ENDPIC;");
    TkwCADClipInsert* body = InsertIn(LayoutBlock(0));
    ASSERT_NE(body, nullptr);
    // Blue is the high byte of the colour value, so 0 0 255 becomes 0xFF0000. The colour is set
    // before BEGPIC and still reaches the body of the picture.
    EXPECT_EQ(body->ColorCAD(), (TkwColorCAD{acRGBColor, 0xFF0000, {}}));
}

TEST_F(CgmPictures, ClipRectangleAndIndicatorOpenOneClippingInsert) {
    Load(
        "BEGPIC 'p'; BEGPICBODY; CLIPRECT (10,20) (5,2); CLIP ON; LINE (0,0) (1,1); "
        "CLIP OFF; LINE (3,3) (4,4); ENDPIC;");
    TkwCADClipInsert* body = InsertIn(LayoutBlock(0));
    ASSERT_NE(body, nullptr);
    // The background, the clipping insert, then the second line.
    ASSERT_EQ(body->Block()->Count(), 3);
    TkwCADClipInsert* clip = InsertIn(body->Block(), 1);
    ASSERT_NE(clip, nullptr);
    // The corners (10,20) and (5,2) arrive in the wrong order in x and are sorted: Left is the
    // smaller x, 5, and Top is the larger y, 20.
    EXPECT_EQ(clip->ClipBox().Left, 5);
    EXPECT_EQ(clip->ClipBox().Top, 20);
    EXPECT_EQ(clip->ClipBox().Right, 10);
    EXPECT_EQ(clip->ClipBox().Bottom, 2);
    // The line drawn between CLIP ON and CLIP OFF is inside the insert; the one after CLIP OFF
    // goes back to the body's block.
    ASSERT_EQ(clip->Block()->Count(), 1);
    EXPECT_NE(dynamic_cast<TkwDXFLWPolyline*>(body->Block()->GetEntity(2)), nullptr);
}

TEST_F(CgmPictures, AFigureLeftOpenEndsWithItsPicture) {
    // Picture a has neither an end of its figure nor an ENDPIC, so BEGPIC 'b' has to finish both.
    Load(
        "BEGPIC 'a'; BEGPICBODY; INTSTYLE SOLID; BEGFIGURE; LINE (0,0) (10,0) (10,10); "
        "BEGPIC 'b'; BEGPICBODY; LINE (0,0) (5,5); ENDPIC;");
    TkwCADClipInsert* a = InsertIn(LayoutBlock(0));
    TkwCADClipInsert* b = InsertIn(LayoutBlock(1));
    ASSERT_TRUE(a && b);
    // Returns the first filled polygon directly in the block, or null; it does not look inside
    // inserts, and the block itself must not be null.
    const auto fillIn = [](TkwDXFEntity* block) -> TkwCADCurvePolygon* {
        for (int32_t i = 0; i < block->Count(); ++i)
            if (auto* fill = dynamic_cast<TkwCADCurvePolygon*>(block->GetEntity(i))) return fill;
        return nullptr;
    };
    TkwCADCurvePolygon* fill = fillIn(a->Block());
    ASSERT_NE(fill, nullptr);
    // One boundary with the edges (0,0)-(10,0), (10,0)-(10,10) and, as the figure is closed for
    // filling, (10,10)-(0,0).
    ASSERT_EQ(fill->BoundaryDataCount(), 1);
    EXPECT_EQ(fill->GetBoundaryData(0)->Count(), 3)
        << "the polyline's two edges and the closing one";
    // A figure still open when b starts would collect b's line as an edge and leave a fill here.
    EXPECT_EQ(fillIn(b->Block()), nullptr);
    ASSERT_EQ(b->Block()->Count(), 2) << "the background and the line";
    // Outside a figure the line takes the line attributes: drawn, not a hidden edge.
    EXPECT_TRUE(b->Block()->GetEntity(1)->Visibility());
}

}  // namespace
}  // namespace ravlin
