/*
 * Draws small drawings built in memory through the real pass and checks how inserts, composite
 * entities and external references steer it. A test builds its scene with the fixture's helpers,
 * usually calls Render, and then reads the pixels, the pick bitmap or the log that RecordingImage
 * keeps of the pass's state at each entity. Render empties the log and sets up the mapping that
 * Device and GetPoint rely on, so both are used after it. Blocks are mostly blue, clip frames red
 * and the lines around them magenta, which lets a count of one colour tell the parts apart.
 */
#include "CAD/render/DrawInserts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/model/Group.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Table.h"
#include "CAD/model/Xref.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/SelectionMatrix.h"
#include "RenderScene.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/Golden.h"

using namespace ravlin;
using platform::Bitmap;
using DevPoint = platform::TPoint;
using rendertest::CountColor;
using rendertest::InsertOfKind;

namespace {

// Red sits in the lowest byte. The index numbers below have to name the same colours, since
// entities are painted by index while pixels are compared with these values exactly.
constexpr platform::TColor kRed = 0x0000FF, kBlue = 0xFF0000, kMagenta = 0xFF00FF;
constexpr int32_t kIndexRed = 1, kIndexGreen = 3, kIndexBlue = 5, kIndexMagenta = 6;

// What the pass stood on when it drew each entity, and which entities it finished.
class RecordingImage : public TkwCADImage {
public:
    // One entry for each entity the pass was handed, taken after the base class has dealt with it.
    // For an insert it therefore shows the state inside: a clip level the insert pushed is already
    // counted in depth.
    struct Call {
        TkwDXFEntity* entity;
        // What the draw callback returned: 1 is expected for an insert that was entered and 0 for
        // one that was not.
        int32_t result;
        platform::TRect view;  // the device box the pass culls against
        int32_t depth;         // clip levels
        const TkwDXFEntity* complex;
        const TkwCADImage* services;
        // How many external drawings were open around the entity.
        size_t xrefs;
    };

    int32_t DrawEntityByType(TkwDXFEntity* e) override {
        // The base class goes first, so that the entry holds the clip, the mark and the services
        // the entity has just set. An entry taken earlier would shift the depths that the tests
        // compare.
        const int32_t result = TkwCADImage::DrawEntityByType(e);
        const TkwDrawInserts& inserts = Pass().Inserts;
        calls.push_back({e, result, Pass().FDrawRect, Pass().FRegionStack->Count(),
                         inserts.OnComplexEntity(), &inserts.ServicesImage(),
                         inserts.XrefStack().size()});
        return result;
    }
    void FinishEntityByType(TkwDXFEntity* e) override {
        finished.push_back(e);
        TkwCADImage::FinishEntityByType(e);
    }
    // Gives the first entry, so an entity drawn several times, such as a line in a block with many
    // inserts, is judged by its first visit. The pointer goes into calls and is dead after the
    // next Render. Null means that the pass never handed the entity over.
    const Call* Find(const TkwDXFEntity* e) const {
        for (const Call& c : calls)
            if (c.entity == e) return &c;
        return nullptr;
    }
    bool Finished(const TkwDXFEntity* e) const {
        return std::find(finished.begin(), finished.end(), e) != finished.end();
    }

    std::vector<Call> calls;
    std::vector<TkwDXFEntity*> finished;
};

// An insert whose block is gone, with a box of its own so that the pass judges it.
class InsertWithBox : public TkwDXFInsert {
public:
    // The order is left, top, z, right, bottom, z: a square from (10, 10) to (20, 20).
    TFRect Box() const override { return {10, 20, 0, 20, 10, 0}; }
};

// A composite entity: it walks its own parts between its callback and its finish.
template <TkwCADEntities Kind>
class StandInComposite : public TkwDXFGroup {
public:
    TkwCADEntities EntType() const override { return Kind; }
    // Fixed over the whole 0..100 scene, whatever parts are inside.
    TFRect Box() const override { return {0, 100, 0, 100, 0, 0}; }
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override {
        // The answer of the callback is dropped, so the parts are walked whatever it is, and the
        // finish comes only after the last part. The checks on which parts are marked rest on this
        // order.
        if (proc) proc(this);
        Iterate(converter, proc, finishProc);
        if (finishProc) finishProc(this);
        return 0;
    }
};

using StandInProxy = StandInComposite<ceProxy>;

struct PixelCounts {
    int inside = 0, outside = 0;
};
// Splits the pixels of exactly this colour by the rectangle, whose four edges count as inside. A
// blended pixel is counted on neither side.
PixelCounts CountInAndOut(const Bitmap& b, platform::TColor c, const platform::TRect& r) {
    PixelCounts n;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            if (b.Pixel(x, y) != c) continue;
            const bool in = x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
            (in ? n.inside : n.outside)++;
        }
    return n;
}

// A drawing of one image built in code: blocks of horizontal lines placed by inserts.
class InsertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class registry is global. It is emptied first, so that nothing left by another test
        // counts, and filled before the image is made, because NewBlock asks for its block by
        // class name.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        image = std::make_unique<RecordingImage>();
        conv = image->Converter();
        conv->InitializeSectionsBegin();
        model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(Space(), nullptr);
        // Render draws the layout while the helpers add to its block, so that block has to be the
        // converter's model space as well.
        ASSERT_EQ(Space(), conv->ModelSpaceBlock());
    }
    void TearDown() override {
        // The image goes first, while the classes of its entities are still registered. One test
        // runs TearDown and SetUp by hand, so the pair has to work more than once.
        image.reset();
        SetBlockFactory(nullptr);
        FreeEntityClassRegistry();
    }

    TkwDXFGroup* Space() const { return dynamic_cast<TkwDXFGroup*>(model->PaperSpaceBlock()); }
    static void Paint(TkwDXFEntity* e, int32_t color) {
        e->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
    }
    // Layer and colour are set before the owner takes the entity, and loading comes last, when it
    // already stands in its place. What a test changes on the returned entity afterwards has not
    // been through Loads, which is why some tests call it again.
    template <class T>
    T* Add(TkwDXFEntity* owner, TkwOwned<T> e, int32_t color) {
        e->SetLayer(conv->LayerByName("0"));
        Paint(e.get(), color);
        T* raw = e.get();
        // AddOwnedEntity answers with the position in the owner, 0 for the first entity.
        EXPECT_GE(AddOwnedEntity(owner, std::move(e)), 0);
        conv->Loads(raw);
        return raw;
    }
    TkwDXFLine* AddLine(TkwDXFEntity* owner, TFPoint a, TFPoint b, int32_t color) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({a, b});
        return Add(owner, std::move(line), color);
    }
    TkwDXFBlock* NewBlock(std::string_view name) {
        // The block lands in the blocks section and shows only where an insert places it. The cast
        // gives null if no such block was made.
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name));
    }
    // Horizontal lines every two units across 0..100 in both directions.
    TkwDXFBlock* StripesBlock(std::string_view name, int32_t color) {
        // This makes 51 lines, all on even y, so the clip edges at 25 and 75 used below fall
        // between two stripes.
        TkwDXFBlock* block = NewBlock(name);
        for (int y = 0; y <= 100; y += 2)
            AddLine(block, {0, double(y), 0}, {100, double(y), 0}, color);
        return block;
    }
    // An insert with a handle, so an extension dictionary can be found for it.
    template <class T = TkwDXFInsert>
    T* AddInsert(TkwDXFEntity* owner, TkwDXFBlock* block, TFPoint at = {0, 0, 0},
                 TFPoint scale = {1, 1, 1}, std::vector<TFPoint> bounds = {},
                 int32_t color = kIndexRed) {
        // The order matters: the handle comes before Filter, which files the dictionary under it,
        // and the filter comes before Add, which loads the insert together with its clip. The
        // default colour is red, so a clip frame stands out from a blue block.
        auto insert = MakeEntity<T>();
        insert->SetHandle(nextHandle++);
        insert->AttachConverter(conv);
        if (block) insert->SetBlock(block);
        insert->SetPoint(at);
        insert->SetScale(scale);
        if (!bounds.empty()) Filter(*insert, bounds);
        return Add(owner, std::move(insert), color);
    }
    // The spatial filter of the insert, under ACAD_FILTER / SPATIAL of its extension dictionary.
    TkwCADSpatialFilter* Filter(TkwDXFEntity& insert, const std::vector<TFPoint>& bounds) {
        // The bounds are in the block's own units, before the insert moves or scales them: 15..60
        // in x under an insert at x = 10 clips at 25..70.
        auto spatial = MakeEntity<TkwCADSpatialFilter>();
        spatial->SetName("SPATIAL");
        spatial->SetDisplayBounds(true);
        for (const TFPoint& p : bounds) spatial->Bounds()->Add(p);
        TkwCADSpatialFilter* raw = spatial.get();
        // Built from the inside out: the filter goes into ACAD_FILTER, and that goes into the
        // outer dictionary. The converter keeps the outer one and ties it to the insert by handle,
        // so the insert owns none of it.
        auto filters = MakeEntity<TkwDXFDictionary>();
        filters->SetName("ACAD_FILTER");
        AddOwnedEntity(filters.get(), std::move(spatial));
        auto dictionary = MakeEntity<TkwDXFDictionary>();
        AddOwnedEntity(dictionary.get(), std::move(filters));
        conv->SetDictionary(insert.Handle(), conv->Keep(std::move(dictionary)));
        return raw;
    }
    Bitmap Render(int w = 120, int h = 120) {
        // Emptied here so that Find and Finished speak of the latest pass only.
        image->calls.clear();
        image->finished.clear();
        image->SetCurrentLayout(model);
        // Asked for on each call, when the scene is complete. Scenes that need a known scale
        // contain lines reaching across the whole area, whatever a clip or a hidden layer leaves
        // of the rest.
        image->GetExtents();
        image->SetIsWithoutBorder(true);
        Bitmap b(w, h, platform::pf32bit);
        b.Fill(platform::clWhite);
        image->Draw(b.GetCanvas(), {0, 0, w - 1, h - 1});
        return b;
    }
    // The device box of a drawing box, one pixel wider on each side.
    platform::TRect Device(const TFRect& r) const {
        // Y runs down on the device, so the top of the drawing box gives the smaller row; min and
        // max put the corners in order. The mapping is that of the last pass. The extra pixel
        // takes up rounding at the edges.
        const DevPoint a = image->Pass().GetPoint({r.Left, r.Top, 0});
        const DevPoint c = image->Pass().GetPoint({r.Right, r.Bottom, 0});
        return {std::min(a.X, c.X) - 1, std::min(a.Y, c.Y) - 1, std::max(a.X, c.X) + 1,
                std::max(a.Y, c.Y) + 1};
    }
    static void Keep(const Bitmap& b, const std::string& name) {
        // Replaces a file of the same name in the system's temporary folder. The tests call this
        // only after a failure.
        b.SaveToFile((std::filesystem::temp_directory_path() / (name + ".png")).string());
    }

    std::unique_ptr<RecordingImage> image;
    // conv and model point into image and are dead once TearDown has released it.
    TkwDXFConverter* conv = nullptr;
    TkwDXFLayout* model = nullptr;
    // Counts on from insert to insert, because extension dictionaries are found by handle and two
    // inserts with one handle would share a clip.
    uint64_t nextHandle = 0x100;
};

// ----- clipping

struct XClipCase {
    const char* name;
    // The switch of the whole drawing. A frame is expected only when this and the filter's
    // displayBounds both allow it.
    uint8_t xclipFrame;
    bool displayBounds;
    bool frameDrawn;
};

class XClipTest : public InsertsTest, public ::testing::WithParamInterface<XClipCase> {};

TEST_P(XClipTest, ARectangleShowsOnlyTheBlockInsideItAndTheFrameWhenAsked) {
    const XClipCase& c = GetParam();
    conv->HeadVarStructPtr()->XClipFrame = c.xclipFrame;
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    // Two points stand for the rectangle; the block is placed 10 units to the right.
    auto* insert = AddInsert(Space(), stripes, {10, 0, 0}, {1, 1, 1}, {{15, 25, 0}, {60, 75, 0}});
    // AddInsert made the filter with its bounds displayed and has loaded the insert already, so
    // the insert is loaded again after the change.
    insert->FindInsertClip()->SetDisplayBounds(c.displayBounds);
    conv->Loads(insert);
    // Drawn after the clipped insert, across the whole drawing.
    AddLine(Space(), {0, 0, 0}, {110, 100, 0}, kIndexMagenta);
    const Bitmap b = Render();
    // The corners of the clip moved by the insert: 15 + 10 = 25 and 60 + 10 = 70, with y
    // unchanged.
    const platform::TRect clip = Device({25, 75, 0, 70, 25, 0});
    const PixelCounts blue = CountInAndOut(b, kBlue, clip);
    EXPECT_EQ(blue.outside, 0);
    // The clip holds 25 stripes, from y = 26 to 74, each 45 units long. That is 1125 units of line
    // at about a pixel per unit, so 500 is a loose limit.
    EXPECT_GT(blue.inside, 500);
    // Entities after the insert are clipped as before it.
    const PixelCounts magenta = CountInAndOut(b, kMagenta, clip);
    EXPECT_GT(magenta.outside, 40);
    const PixelCounts frame = CountInAndOut(b, kRed, clip);
    EXPECT_EQ(frame.outside, 0);
    if (c.frameDrawn)
        EXPECT_GT(frame.inside, 100);  // the four sides, about 45 + 50 pixels twice
    else
        EXPECT_EQ(frame.inside, 0);
    if (HasFailure()) Keep(b, std::string("qel-xclip-") + c.name);
}

TEST_F(InsertsTest, AClipTurnedOffKeepsItsBoundaryAndCutsNothing) {
    conv->HeadVarStructPtr()->XClipFrame = 1;
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    auto* insert = AddInsert(Space(), stripes, {10, 0, 0}, {1, 1, 1}, {{15, 25, 0}, {60, 75, 0}});
    TkwCADSpatialFilter* filter = insert->FindInsertClip();
    // The drawing's own switch asks for frames, so a missing frame must come from the filter,
    // which still has its two points.
    filter->SetClipEnabled(false);
    filter->SetDisplayBounds(false);
    conv->Loads(insert);
    // The insert's box is its whole block placed 10 units to the right, not the boundary's.
    EXPECT_DOUBLE_EQ(insert->Box().Left, 10);
    EXPECT_DOUBLE_EQ(insert->Box().Right, 110);
    const Bitmap b = Render();
    const platform::TRect clip = Device({25, 75, 0, 70, 25, 0});
    const PixelCounts blue = CountInAndOut(b, kBlue, clip);
    EXPECT_GT(blue.outside, 200);
    EXPECT_GT(blue.inside, 500);
    EXPECT_EQ(CountInAndOut(b, kRed, clip).inside, 0);  // no frame
    EXPECT_EQ(filter->Bounds()->Count(), 2);
    if (HasFailure()) Keep(b, "qel-xclip-off");
}

// Each switch is turned off once while the other is on, so neither can stand in for the other.
INSTANTIATE_TEST_SUITE_P(Frames, XClipTest,
                         ::testing::Values(XClipCase{"FrameShown", 1, true, true},
                                           XClipCase{"FramesOffInTheDrawing", 0, true, false},
                                           XClipCase{"FilterHidesItsFrame", 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture of a rectangular clip with its frame: stripes and a diagonal of the block cut at
// the rectangle, a line drawn after the insert running on through it.
TEST_F(InsertsTest, RectangularClipPicture) {
    conv->HeadVarStructPtr()->XClipFrame = 1;
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    AddLine(stripes, {0, 100, 0}, {100, 0, 0}, kIndexGreen);
    AddInsert(Space(), stripes, {10, 0, 0}, {1, 1, 1}, {{15, 25, 0}, {60, 75, 0}});
    AddLine(Space(), {0, 0, 0}, {110, 100, 0}, kIndexMagenta);
    qeltest::ExpectMatchesReference(Render(160, 140), "xclip-rectangle");
}

// ----- patterns and line weights through inserts

// The lengths of the runs of `c` along device row y.
std::vector<int> Runs(const Bitmap& b, int y, platform::TColor c) {
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x < b.Width(); ++x) {
        if (b.Pixel(x, y) == c) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    // A run that touches the right edge meets no other pixel to end it and would be lost without
    // this.
    if (run > 0) runs.push_back(run);
    return runs;
}

// A dashed line inside an insert scaled 3 x 1 draws its dashes as long as the same pattern on
// a line of the same drawn length outside it, and as many.
TEST_F(InsertsTest, DashesInAScaledInsertKeepTheirDrawnLength) {
    // A dash of 6 and a gap of 4 make 10 units, so the 90 units drawn hold nine dashes. If the
    // insert's scale of 3 stretched the pattern, one period would take 30 units and only three
    // would fit.
    const double dashes[] = {6, -4};
    TkwDXFEntity* dashed = conv->AddStandardLineType("DASH6", false, 1, dashes);
    TkwDXFBlock* block = NewBlock("DASHED");
    AddLine(block, {0, 0, 0}, {30, 0, 0}, kIndexBlue)->SetLineType(dashed);
    // The 30 units times 3, starting at x = 5, end at 95, just like the plain line below.
    AddInsert(Space(), block, {5, 20, 0}, {3, 1, 1});
    AddLine(Space(), {5, 0, 0}, {95, 0, 0}, kIndexRed)->SetLineType(dashed);
    const Bitmap b = Render(200, 60);
    const int inside = image->Pass().GetPoint({50, 20, 0}).Y;
    const int outside = image->Pass().GetPoint({50, 0, 0}).Y;
    const std::vector<int> scaled = Runs(b, inside, kBlue), plain = Runs(b, outside, kRed);
    // Checked first, because two rows without any dash would agree with each other too.
    ASSERT_GE(plain.size(), 9u);
    ASSERT_EQ(scaled.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(scaled[i], plain[i], 1) << i;
    qeltest::ExpectMatchesReference(b, "dashes-in-scaled-insert");
}

// A by-block line takes the line weight of the insert it is drawn through.
TEST_F(InsertsTest, AByBlockLineDrawsWithTheInsertsLineWeight) {
    TkwDXFBlock* block = NewBlock("WEIGHTED");
    TkwDXFLine* line = AddLine(block, {0, 0, 0}, {10, 0, 0}, kIndexBlue);
    line->SetLineWeight(fLineWeightByBlock);
    TkwDXFInsert* insert = AddInsert(Space(), block, {0, 5, 0});
    // Lines that set the extents to 10 by 10 units, away from the middle column.
    AddLine(Space(), {0, 0, 0}, {1, 0, 0}, kIndexRed);
    AddLine(Space(), {0, 10, 0}, {1, 10, 0}, kIndexRed);
    image->SetIsShowLineWeight(true);
    // How many rows the line covers at its middle.
    const auto thickness = [&](const Bitmap& b) {
        // The column at x = 5 crosses the blue line only, as the red ones end at x = 1.
        const int x = image->Pass().GetPoint({5, 5, 0}).X;
        int rows = 0;
        for (int y = 0; y < b.Height(); ++y) rows += b.Pixel(x, y) == kBlue;
        return rows;
    };
    // The weight changes between the passes without loading the insert again, so it has to be read
    // while drawing.
    insert->SetLineWeight(0.5);
    const int wide = thickness(Render());
    // The insert now defers to its layer, to which this test gives no weight, so the line is
    // expected to be a single pixel thick.
    insert->SetLineWeight(fLineWeightByLayer);
    const int thin = thickness(Render());
    EXPECT_EQ(thin, 1);
    EXPECT_GE(wide, 2);
}

// An entity of layer "0" in a block nested in another stands on the layer of the outer insert
// it is reached through: one inner insert, reached through an insert on a shown layer and one
// on a layer turned off, shows its line once, in the shown layer's colour, in either order.
TEST_F(InsertsTest, ANestedBlockStandsOnTheLayerOfEachOuterInsertInTurn) {
    for (const bool offFirst : {false, true}) {
        SCOPED_TRACE(offFirst ? "off first" : "shown first");
        // Each order needs a fresh drawing. gtest has run SetUp once already and runs TearDown
        // after the last turn, so the calls stay paired.
        TearDown();
        SetUp();
        TkwDXFBlock* inner = NewBlock("INNER");
        // Index 256 means by layer. The line and the inner insert both have it and both lie on
        // layer 0, so the colour can only come from the outer insert's layer.
        AddLine(inner, {0, 0, 0}, {10, 0, 0}, 256);
        TkwDXFBlock* outer = NewBlock("OUTER");
        AddInsert(outer, inner, {0, 0, 0}, {1, 1, 1}, {}, 256);
        TkwDXFEntity* shownLayer = conv->LayerByName("SHOWN");
        Paint(shownLayer, kIndexRed);
        TkwDXFEntity* offLayer = conv->LayerByName("OFF");
        Paint(offLayer, kIndexBlue);
        offLayer->SetVisible(false);
        // The two values are opposites, so each turn has one insert on each layer and only their
        // order differs. Add has put the insert on layer 0, which SetLayer then replaces.
        for (const bool off : {offFirst, !offFirst})
            AddInsert(Space(), outer, {0, off ? 8.0 : 2.0, 0}, {1, 1, 1}, {}, 256)
                ->SetLayer(off ? offLayer : shownLayer);
        // Fixes the extents at 0..10 in y, whichever of the two inserts is seen.
        AddLine(Space(), {0, 0, 0}, {0, 10, 0}, kIndexMagenta);
        const Bitmap b = Render();
        EXPECT_GT(CountColor(b, kRed), 0);
        // Blue is the colour of the layer that is off, so a blue pixel would mean that the line
        // was drawn on the wrong layer or in spite of it.
        EXPECT_EQ(CountColor(b, kBlue), 0);
    }
}

// A drawing built in code shows the attributes of its inserts: its attribute mode starts
// normal, and only a mode of off hides them.
TEST_F(InsertsTest, AttributesOfADrawingBuiltInCodeAreDrawn) {
    // The bare structure and the converter's own copy are both checked, since the converter could
    // start with another value.
    EXPECT_EQ(TkwHeadVarStruct{}.AttMode, attNormal);
    EXPECT_EQ(conv->HeadVarStruct().AttMode, attNormal);
    TkwDXFInsert* insert = AddInsert(Space(), StripesBlock("TAGGED", kIndexBlue));
    auto attrib = MakeEntity<TkwDXFAttrib>();
    attrib->SetTag("NUMBER");
    attrib->SetValue("A-1");
    attrib->SetHeight(5);
    attrib->SetPoint({10, 10, 0});
    attrib->SetLayer(conv->LayerByName("0"));
    TkwDXFAttrib* raw = attrib.get();
    // The attribute belongs to the insert and not to the block, and is the first entity the insert
    // owns.
    ASSERT_EQ(AddOwnedEntity(insert, std::move(attrib)), 0);
    conv->Loads(insert);
    raw->LoadHooks(conv);
    // The pass judges entities by their boxes, so a bad box could keep the attribute out of the
    // log for a reason that has nothing to do with the mode.
    ASSERT_FALSE(IsBadFRect(raw->Box()));
    Render();
    EXPECT_NE(image->Find(raw), nullptr);
    // Only the mode changes and nothing is loaded again. Render empties the log, so the next Find
    // speaks of the second pass alone.
    conv->HeadVarStructPtr()->AttMode = attDisable;
    Render();
    EXPECT_EQ(image->Find(raw), nullptr);
}

TEST_F(InsertsTest, AClipInsertIsClippedByItsOwnBoxWithItsEdgesKept) {
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    auto* insert = AddInsert<TkwCADClipInsert>(Space(), stripes);
    // Left 20, top 60, right 50, bottom 30. The box is set on the insert itself, so no filter or
    // dictionary is involved.
    insert->SetClipBox({20, 60, 0, 50, 30, 0});
    AddLine(Space(), {0, 0, 0}, {100, 100, 0}, kIndexMagenta);
    const Bitmap b = Render();
    const platform::TRect box = Device(insert->ClipBox());
    const PixelCounts blue = CountInAndOut(b, kBlue, box);
    EXPECT_EQ(blue.outside, 0);
    // Rows 30 and 60 lie on the box's edges: with every row from 30 to 60, sixteen are drawn.
    const int width = image->Pass().GetPoint({50, 0, 0}).X - image->Pass().GetPoint({20, 0, 0}).X;
    // A row that keeps both its end pixels has width + 1 of them, which leaves 16 to spare. The
    // magenta diagonal is drawn later and crosses the 11 stripes from y = 30 to 50 inside the box,
    // so it takes about 11.
    EXPECT_GE(blue.inside, 16 * width);
    EXPECT_GT(CountInAndOut(b, kMagenta, box).outside, 40);
    if (HasFailure()) Keep(b, "qel-clip-insert");
}

TEST_F(InsertsTest, NestedClipsNarrowInsideAndComeBackAfter) {
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    TkwDXFBlock* outer = NewBlock("OUTER");
    // This clip covers 40..100 in x and the outer one 0..70 by 20..80, so both together leave
    // 40..70 by 20..80.
    auto* inner = AddInsert(outer, stripes, {0, 0, 0}, {1, 1, 1}, {{40, 0, 0}, {100, 100, 0}});
    TkwDXFLine* after = AddLine(outer, {0, 50, 0}, {100, 50, 0}, kIndexMagenta);
    auto* top = AddInsert(Space(), outer, {0, 0, 0}, {1, 1, 1}, {{0, 20, 0}, {70, 80, 0}});
    TkwDXFLine* outside = AddLine(Space(), {0, 0, 0}, {100, 100, 0}, kIndexMagenta);
    const Bitmap b = Render();

    const RecordingImage::Call* t = image->Find(top);
    const RecordingImage::Call* i = image->Find(inner);
    const RecordingImage::Call* a = image->Find(after);
    const RecordingImage::Call* o = image->Find(outside);
    ASSERT_TRUE(t && i && a && o);
    // Entries are taken inside an insert. With the outer insert at level n, the inner one shows n
    // + 1, the line behind it n again, and the line after both n - 1.
    EXPECT_EQ(i->depth, t->depth + 1);
    EXPECT_EQ(a->depth, t->depth);
    EXPECT_EQ(o->depth, t->depth - 1);
    // The box for culling has to come back together with the level. One left narrow would drop
    // entities that follow the inner insert.
    EXPECT_EQ(a->view, t->view);
    // Inside both: the stripes show only where the two rectangles meet.
    const PixelCounts blue = CountInAndOut(b, kBlue, Device({40, 80, 0, 70, 20, 0}));
    EXPECT_EQ(blue.outside, 0);
    EXPECT_GT(blue.inside, 300);
    EXPECT_TRUE(image->Finished(top));
    EXPECT_TRUE(image->Finished(inner));
    if (HasFailure()) Keep(b, "qel-nested-clips");
}

TEST_F(InsertsTest, AnInsertScaledToNothingInXIsEnteredWithoutAClip) {
    conv->HeadVarStructPtr()->XClipFrame = 1;
    TkwDXFBlock* posts = NewBlock("POSTS");
    TkwDXFLine* post = AddLine(posts, {0, 0, 0}, {0, 100, 0}, kIndexBlue);
    TkwDXFLine* before = AddLine(Space(), {0, 0, 0}, {100, 100, 0}, kIndexMagenta);
    // At scale 0 the clip from x = 0 to 10 has no width left. Its y range of 20..30 would show 10
    // of the post's 100 units, so the count of more than 80 blue pixels below proves that it was
    // not applied.
    auto* flat = AddInsert(Space(), posts, {50, 0, 0}, {0, 1, 1}, {{0, 20, 0}, {10, 30, 0}});
    const Bitmap b = Render();
    const RecordingImage::Call* entered = image->Find(flat);
    const RecordingImage::Call* inside = image->Find(post);
    ASSERT_TRUE(entered && inside && image->Find(before));
    EXPECT_EQ(entered->result, 1);
    // The level is pushed, so leaving pops it, but it narrows nothing and draws no frame.
    EXPECT_EQ(inside->depth, image->Find(before)->depth + 1);
    EXPECT_EQ(inside->view, image->Find(before)->view);
    EXPECT_TRUE(image->Finished(flat));
    EXPECT_EQ(CountColor(b, kRed), 0);
    EXPECT_GT(CountColor(b, kBlue), 80);
}

// ----- entering

TEST_F(InsertsTest, AnInsertWithoutABlockIsNeitherEnteredNorFinished) {
    TkwDXFLine* before = AddLine(Space(), {0, 0, 0}, {100, 100, 0}, kIndexMagenta);
    // The insert carries a filter although it has no block, to see that no clip is pushed for an
    // insert that is not entered.
    auto* lost =
        AddInsert<InsertWithBox>(Space(), nullptr, {10, 10, 0}, {1, 1, 1}, {{0, 0, 0}, {5, 5, 0}});
    TkwDXFLine* after = AddLine(Space(), {0, 100, 0}, {100, 0, 0}, kIndexMagenta);
    Render();
    const RecordingImage::Call* c = image->Find(lost);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->result, 0);
    // Leaving an insert pops a clip level, so a finish without an entry would take away a level
    // that belongs to something else.
    EXPECT_FALSE(image->Finished(lost));
    // Its spatial filter pushed nothing that would stay behind for the entities after it.
    ASSERT_TRUE(image->Find(before) && image->Find(after));
    EXPECT_EQ(image->Find(after)->depth, image->Find(before)->depth);
}

struct DimensionCase {
    bool visible;
    // The expected return value of the draw callback.
    int32_t entered;
};

class DimensionsTest : public InsertsTest, public ::testing::WithParamInterface<DimensionCase> {};

TEST_P(DimensionsTest, ADimensionIsDrawnOnlyWhileDimensionsAreShown) {
    image->SetDimensionsVisible(GetParam().visible);
    TkwDXFBlock* arrows = NewBlock("*D1");
    TkwDXFLine* part = AddLine(arrows, {0, 0, 0}, {100, 100, 0}, kIndexBlue);
    auto* dimension = AddInsert<InsertOfKind<ceDimension>>(Space(), arrows);
    const Bitmap b = Render();
    // The callback is made for a hidden dimension too and answers 0; what is left out is the walk
    // through its parts.
    const RecordingImage::Call* c = image->Find(dimension);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->result, GetParam().entered);
    EXPECT_EQ(image->Find(part) != nullptr, GetParam().visible);
    EXPECT_EQ(CountColor(b, kBlue) > 0, GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Shown, DimensionsTest,
                         ::testing::Values(DimensionCase{true, 1}, DimensionCase{false, 0}));

TEST_F(InsertsTest, InsertLikeKindsAreEnteredAndLeftAsInserts) {
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    // Each kind clipped, then a line: a clip a kind failed to take back would deepen the rest.
    auto place = [&](auto* insert) -> std::pair<TkwDXFEntity*, TkwDXFLine*> {
        // The insert is an argument, so it is already in the model when the line is added behind
        // it. The braced list below is worked through from left to right, so the kinds stand in
        // the drawing in the order written.
        return {insert, AddLine(Space(), {0, 0, 0}, {100, 100, 0}, kIndexMagenta)};
    };
    // The kind is a template parameter that no argument can supply, hence the spelled-out
    // operator() calls below.
    auto clipped = [&]<TkwCADEntities Kind>() {
        return AddInsert<InsertOfKind<Kind>>(Space(), stripes, {0, 0, 0}, {1, 1, 1},
                                             {{0, 0, 0}, {50, 50, 0}});
    };
    const std::pair<TkwDXFEntity*, TkwDXFLine*> placed[] = {
        place(clipped.operator()<ceInsert>()), place(clipped.operator()<ceTolerance>()),
        place(clipped.operator()<ceMText>()),  place(clipped.operator()<ceACADTable>()),
        place(clipped.operator()<ceMLine>()),
    };
    Render();
    for (const auto& [insert, after] : placed) {
        SCOPED_TRACE(int(insert->EntType()));
        ASSERT_NE(image->Find(insert), nullptr);
        EXPECT_EQ(image->Find(insert)->result, 1);
        EXPECT_TRUE(image->Finished(insert));
        ASSERT_NE(image->Find(after), nullptr);
        // The line shows one level less than the inside of its insert. A kind that left its clip
        // behind would make the two equal.
        EXPECT_EQ(image->Find(after)->depth, image->Find(insert)->depth - 1);
    }
}

// ----- composite entities

TEST_F(InsertsTest, PartsOfANestedCompositeBelongToTheOuterOne) {
    auto outer = MakeEntity<StandInProxy>();
    auto inner = MakeEntity<StandInProxy>();
    // The parts are added while the composites are still held here. The raw pointers stay good,
    // because moving the ownership does not move the entities.
    TkwDXFLine* deep = AddLine(inner.get(), {0, 0, 0}, {100, 100, 0}, kIndexBlue);
    TkwDXFLine* shallow = AddLine(outer.get(), {0, 100, 0}, {100, 0, 0}, kIndexBlue);
    TkwDXFEntity* innerRaw = Add(outer.get(), std::move(inner), kIndexBlue);
    TkwDXFEntity* outerRaw = Add(Space(), std::move(outer), kIndexBlue);
    TkwDXFLine* next = AddLine(Space(), {0, 50, 0}, {100, 50, 0}, kIndexBlue);
    Render();
    // The inner composite counts as a part too, so its own entry has to name the outer one and not
    // itself.
    for (const TkwDXFEntity* part :
         {static_cast<TkwDXFEntity*>(deep), static_cast<TkwDXFEntity*>(shallow), innerRaw}) {
        const RecordingImage::Call* c = image->Find(part);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->complex, outerRaw);
    }
    // Leaving the inner one does not end the outer one; after the outer one nothing is marked.
    ASSERT_NE(image->Find(next), nullptr);
    EXPECT_EQ(image->Find(next)->complex, nullptr);
    EXPECT_EQ(image->Pass().Inserts.OnComplexEntity(), nullptr);
}

TEST_F(InsertsTest, EveryCompositeKindMarksItsPartsUntilItIsLeft) {
    auto compose = [&]<TkwCADEntities Kind>() {
        auto composite = MakeEntity<StandInComposite<Kind>>();
        TkwDXFLine* part = AddLine(composite.get(), {0, 0, 0}, {100, 100, 0}, kIndexBlue);
        TkwDXFEntity* raw = Add(Space(), std::move(composite), kIndexBlue);
        // Each kind gets a line behind it, so a mark that is not taken back shows there and not
        // only at the end of the pass.
        TkwDXFLine* after = AddLine(Space(), {0, 50, 0}, {100, 50, 0}, kIndexBlue);
        return std::tuple<TkwDXFEntity*, TkwDXFLine*, TkwDXFLine*>{raw, part, after};
    };
    const std::tuple<TkwDXFEntity*, TkwDXFLine*, TkwDXFLine*> placed[] = {
        compose.operator()<ceProxy>(), compose.operator()<ceRegion>(),
        compose.operator()<ceBody>(),  compose.operator()<ce3DSolid>(),
        compose.operator()<ceIges>(),  compose.operator()<ceStep>(),
        compose.operator()<ceBrep>(),
    };
    Render();
    for (const auto& [composite, part, after] : placed) {
        SCOPED_TRACE(int(composite->EntType()));
        ASSERT_NE(image->Find(part), nullptr);
        EXPECT_EQ(image->Find(part)->complex, composite);
        ASSERT_NE(image->Find(after), nullptr);
        EXPECT_EQ(image->Find(after)->complex, nullptr);
    }
}

// ----- exporters

TEST_F(InsertsTest, AnExportersPassSavesAndRestoresOncePerClippedInsert) {
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    AddInsert(Space(), stripes, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {50, 50, 0}});
    AddInsert(Space(), stripes, {0, 0, 0}, {1, 1, 1}, {{50, 50, 0}, {100, 100, 0}});
    AddInsert(Space(), stripes);
    image->SetCurrentLayout(model);
    image->GetExtents();
    TkwDrawingPass& pass = image->Pass();
    int saves = 0, restores = 0, polylines = 0;
    pass.FIsIterator = true;
    // The callbacks play the part of an exporter. They refer to counters of this test body, so the
    // pass must not draw again once the body has returned.
    pass.ExpSaveDC = [&] { ++saves; };
    pass.ExpRestoreDC = [&] { ++restores; };
    pass.Exp.ExpPolyline = [&](const DevPoint*, int32_t) { ++polylines; };
    // Drawn straight through the pass and not by Render, which is why the layout and the extents
    // are set by hand above.
    pass.DrawRectInt({0, 0, 100, 100}, -1);
    // Two of the three inserts are clipped; the third must cause neither a save nor a restore.
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(restores, 2);
    EXPECT_GT(polylines, 100);  // every row of all three: an exporter gets no clip of its own
}

// ----- external references

class ImageClassForTests {
public:
    static const TkwImageClass& Get() {
        // Static, so it is made once and the address handed to AddXRef stays good after the test
        // that first asked for it.
        static const TkwImageClass cls("TkwCADImage", nullptr,
                                       [] { return std::make_unique<TkwCADImage>(); });
        return cls;
    }
};

// A drawing of its own, in memory, with lines in its model space.
class OtherDrawing {
public:
    // The drawing has a converter of its own, with layers and a model space apart from those of
    // the fixture.
    OtherDrawing() : image(std::make_unique<TkwCADImage>()) {
        conv = image->Converter();
        conv->InitializeSectionsBegin();
        space = dynamic_cast<TkwDXFGroup*>(conv->ModelSpaceBlock());
    }
    TkwDXFLine* Line(TFPoint a, TFPoint b, int32_t color) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({a, b});
        // The layer is looked up in this drawing's converter and not in the host's, since the line
        // belongs here.
        line->SetLayer(conv->LayerByName("0"));
        line->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
        TkwDXFLine* raw = line.get();
        AddOwnedEntity(space, std::move(line));
        conv->Loads(raw);
        return raw;
    }
    // Places the drawing in another one; this object lets the image go.
    TkwDXFInsert* PlaceIn(TkwDXFConverter& host, std::string_view name, TFPoint at, TFPoint scale) {
        // The extents are taken before the move, as image is empty after it. conv and space still
        // point into the drawing, but it is the host that holds it from then on.
        image->GetExtents();
        return AddXRef(host, std::move(image), &ImageClassForTests::Get(), name, at, scale, 0,
                       nullptr);
    }

    std::unique_ptr<TkwCADImage> image;
    TkwDXFConverter* conv = nullptr;
    TkwDXFGroup* space = nullptr;
};

TEST_F(InsertsTest, AnExternalDrawingIsDrawnWhereItsInsertPlacesIt) {
    AddLine(Space(), {0, 0, 0}, {100, 0, 0}, kIndexMagenta);
    AddLine(Space(), {0, 100, 0}, {100, 100, 0}, kIndexMagenta);
    OtherDrawing plan;
    TkwDXFLine* wall = plan.Line({0, 0, 0}, {0, 20, 0}, kIndexRed);
    // Noted now, because plan.image is empty once PlaceIn has run.
    TkwCADImage* planImage = plan.image.get();
    // The scale of 2 and the shift of 10 take the wall's end from y = 20 to 2 * 20 + 10 = 50.
    ASSERT_NE(plan.PlaceIn(*conv, "plan.dxf", {50, 10, 0}, {2, 2, 1}), nullptr);
    const Bitmap b = Render();
    // The wall runs up from (50, 10) to (50, 50) in the host.
    const PixelCounts red = CountInAndOut(b, kRed, Device({50, 50, 0, 50, 10, 0}));
    EXPECT_GT(red.inside, 30);
    EXPECT_EQ(red.outside, 0);
    // While the external drawing is drawn, its image serves fonts and selection.
    const RecordingImage::Call* c = image->Find(wall);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->services, planImage);
    EXPECT_EQ(c->xrefs, 1u);
    // Entity 0 is the first magenta line, which belongs to the host and lies before the reference.
    // The checks after it show that the host's image serves again when the pass is over.
    ASSERT_NE(image->Find(Space()->GetEntity(0)), nullptr);
    EXPECT_EQ(image->Find(Space()->GetEntity(0))->services, image.get());
    EXPECT_EQ(&image->Pass().Inserts.ServicesImage(), image.get());
    EXPECT_TRUE(image->Pass().Inserts.XrefStack().empty());
    if (HasFailure()) Keep(b, "qel-xref");
}

TEST_F(InsertsTest, AfterANestedReferenceTheOuterDrawingServesAgain) {
    OtherDrawing detail;
    TkwDXFLine* bolt = detail.Line({0, 0, 0}, {10, 0, 0}, kIndexBlue);
    TkwCADImage* detailImage = detail.image.get();
    OtherDrawing plan;
    TkwCADImage* planImage = plan.image.get();
    // The detail goes into the plan before the wall does, so the wall is drawn after the nested
    // reference has been left. The plan goes into the host last, when it is complete.
    ASSERT_NE(detail.PlaceIn(*plan.conv, "detail.dxf", {0, 0, 0}, {1, 1, 1}), nullptr);
    TkwDXFLine* wall = plan.Line({0, 0, 0}, {0, 20, 0}, kIndexRed);
    ASSERT_NE(plan.PlaceIn(*conv, "plan.dxf", {0, 0, 0}, {1, 1, 1}), nullptr);
    AddLine(Space(), {0, 0, 0}, {40, 40, 0}, kIndexMagenta);
    const Bitmap b = Render();
    const RecordingImage::Call* inner = image->Find(bolt);
    const RecordingImage::Call* after = image->Find(wall);
    ASSERT_TRUE(inner && after);
    EXPECT_EQ(inner->services, detailImage);
    // Two drawings are open around the bolt, the plan and the detail, but only the plan around the
    // wall.
    EXPECT_EQ(inner->xrefs, 2u);
    EXPECT_EQ(after->services, planImage);
    EXPECT_EQ(after->xrefs, 1u);
    EXPECT_GT(CountColor(b, kBlue), 0);
    EXPECT_GT(CountColor(b, kRed), 0);
}

}  // namespace

// ----- the pick bitmap

namespace {

TEST_F(InsertsTest, EntitiesPickAsThemselvesAndABlocksPartsAsTheirInsert) {
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    TkwDXFLine* before = AddLine(Space(), {0, 0, 0}, {0, 100, 0}, kIndexRed);
    // At half size the stripes fill 10..60 by 0..50, one on every unit.
    TkwDXFInsert* insert = AddInsert(Space(), stripes, {10, 0, 0}, {0.5, 0.5, 1});
    TkwDXFLine* after = AddLine(Space(), {100, 0, 0}, {100, 100, 0}, kIndexRed);
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    // The same size as the bitmap Render makes by default, so a device point of the pass is also a
    // point of the pick bitmap.
    image->SetVisibleArea({120, 120});
    Render();
    TkwSelectionMatrix& pick = *image->SelectionMatrix();
    // The numbers 0 to 2 have been given out and 3 is the next. The 51 stripes of the block take
    // none of their own.
    ASSERT_EQ(pick.CurrColor(), 3);
    pick.SetPrecision(0);
    const auto at = [&](TFPoint p) {
        const DevPoint d = image->Pass().GetPoint(p);
        return pick.GetElementInMatrix(d.X, d.Y).Entity;
    };
    EXPECT_EQ(at({0, 50, 0}), before);
    EXPECT_EQ(at({30, 20, 0}), insert);   // a stripe of the block
    EXPECT_EQ(at({30, 70, 0}), nullptr);  // the block ends at 50
    EXPECT_EQ(at({100, 50, 0}), after);
    // Each in the colour of its place in the list.
    const auto colour = [&](TFPoint p) {
        const DevPoint d = image->Pass().GetPoint(p);
        return pick.Bitmap().Pixel(d.X, d.Y);
    };
    EXPECT_EQ(colour({0, 50, 0}), platform::TColor(0));
    EXPECT_EQ(colour({30, 20, 0}), platform::TColor(1));
    EXPECT_EQ(colour({100, 50, 0}), platform::TColor(2));
    EXPECT_EQ(colour({30, 70, 0}), TkwSelectionMatrix::EmptyColor);
    // Nothing picks while picking is off; the bitmap starts again with every pass.
    image->SetMatrixMode(0);
    Render();
    // A pass without picking leaves the counter as it was. The next one with picking counts from 0
    // and ends at 3 again; going on from the old value would give 6.
    EXPECT_EQ(pick.CurrColor(), 3);
    image->SetMatrixMode(1);
    Render();
    EXPECT_EQ(pick.CurrColor(), 3);
}

TEST_F(InsertsTest, AProxysPartsPickAsTheProxy) {
    auto proxy = MakeEntity<StandInProxy>();
    TkwDXFLine* part = AddLine(proxy.get(), {0, 0, 0}, {0, 100, 0}, kIndexBlue);
    AddLine(proxy.get(), {0, 100, 0}, {100, 100, 0}, kIndexBlue);
    TkwDXFEntity* whole = Add(Space(), std::move(proxy), kIndexBlue);
    TkwDXFLine* alone = AddLine(Space(), {100, 0, 0}, {100, 90, 0}, kIndexRed);
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    image->SetVisibleArea({120, 120});
    Render();
    TkwSelectionMatrix& pick = *image->SelectionMatrix();
    pick.SetPrecision(0);
    const auto at = [&](TFPoint p) {
        const DevPoint d = image->Pass().GetPoint(p);
        return pick.GetElementInMatrix(d.X, d.Y).Entity;
    };
    EXPECT_EQ(at({0, 50, 0}), whole);
    EXPECT_EQ(at({50, 100, 0}), whole);
    EXPECT_NE(at({0, 50, 0}), part);
    EXPECT_EQ(at({100, 40, 0}), alone);
    // One number went to the proxy with its two lines and one to the line outside it.
    EXPECT_EQ(pick.CurrColor(), 2);
}

TEST_F(InsertsTest, AClippedInsertPicksOnlyInsideItsClip) {
    TkwDXFBlock* stripes = StripesBlock("STRIPES", kIndexBlue);
    auto* insert = AddInsert(Space(), stripes, {0, 0, 0}, {1, 1, 1}, {{20, 20, 0}, {60, 60, 0}});
    conv->Loads(insert);
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    image->SetVisibleArea({120, 120});
    Render();
    TkwSelectionMatrix& pick = *image->SelectionMatrix();
    const platform::TRect clip = Device({20, 60, 0, 60, 20, 0});
    int inside = 0, outside = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            // The insert is the first and only entity in the model space, so its pixels hold the
            // number 0; all others are passed over.
            if (pick.Bitmap().Pixel(x, y) != 0) continue;
            const bool in = x >= clip.Left && x <= clip.Right && y >= clip.Top && y <= clip.Bottom;
            (in ? inside : outside)++;
        }
    // The clip holds 21 stripes, from y = 20 to 60, each 40 units long, so 200 pixels are well
    // within reach.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

}  // namespace
