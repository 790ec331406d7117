/*
 * Tests how raster images, wipeouts, image definitions and OLE frames of the CAD model are placed,
 * shared, copied, turned, exported and read from XML. A frame has an insertion point, a size in
 * pixels and vectors U and V, the drawing step of one pixel, so expected positions follow from
 * point + x * U + y * V with y counted from the bottom. Clip points are added in pixels and
 * LoadHooks turns them into the drawing outline, so it runs before the outline is read. Fake
 * pictures record their turns, and PictureServices().Load is a global loader that a test installs
 * and must clear again.
 */
#include "CAD/model/RasterImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/model/Lines.h"
#include "CAD/model/Ole2Frame.h"
#include "FakePicture.h"
#include "ModelFakes.h"
#include "tests/support/CompoundFileBuilder.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::FakePicture;
using testing::GeneratedGroups;

// Compares X and Y to within 1e-9, since decimals such as 0.05 have no exact binary form. Z is not
// looked at.
void ExpectPoint(const TFPoint& p, double x, double y, const std::string& what) {
    EXPECT_NEAR(p.X, x, 1e-9) << what;
    EXPECT_NEAR(p.Y, y, 1e-9) << what;
}

// Builds a wipeout of 100 by 50 pixels at 0.1 drawing units each, so the frame measures 10 by 5.
// With type 1 two clip points are opposite corners of a rectangle; with type 2 the points are the
// vertices of a polygon. The caller still has to run LoadHooks to get the outline.
TkwOwned<TkwCADWipeout> Frame100x50(std::vector<TF2DPoint> clip, uint8_t type = 1) {
    auto w = MakeEntity<TkwCADWipeout>();
    for (const TF2DPoint& p : clip) w->AddPoint(p.X, p.Y);
    w->SetClippingBoundaryType(type);
    w->SetSize({100, 50, 0});
    w->SetUVector({0.1, 0, 0});
    w->SetVVector({0, 0.1, 0});
    return w;
}

// A clip coordinate names a pixel centre, hence the half pixel, and its row counts down from the
// top, hence the subtraction from the height. Corner (0, 0) gives x = (0 + 0.5) * 0.1 = 0.05 and y
// = (50 - 0 - 0.5) * 0.1 = 4.95; corner (100, 50) gives 10.05 and -0.05.
TEST(Wipeout, OutlineMapsClipPointsAtPixelCentresCountingRowsFromTheTop) {
    FakeConverter conv;
    auto rect = Frame100x50({{0, 0}, {100, 50}});
    rect->LoadHooks(&conv);
    // Two stored corners become four outline points, running from the first corner along its row
    // and then down to the second corner's row.
    ASSERT_EQ(rect->PointCount(), 4);
    ExpectPoint(rect->GetPolyPoint(0), 0.05, 4.95, "first corner");
    ExpectPoint(rect->GetPolyPoint(1), 10.05, 4.95, "second");
    ExpectPoint(rect->GetPolyPoint(2), 10.05, -0.05, "third");
    ExpectPoint(rect->GetPolyPoint(3), 0.05, -0.05, "fourth");

    auto polygon = Frame100x50({{0, 0}, {99, 0}, {50, 49}}, 2);
    polygon->LoadHooks(&conv);
    ASSERT_EQ(polygon->PointCount(), 3);
    // Polygon vertices take the same mapping: (50 + 0.5) * 0.1 = 5.05 and (50 - 49 - 0.5) * 0.1 =
    // 0.05.
    ExpectPoint(polygon->GetPolyPoint(2), 5.05, 0.05, "polygonal point");

    auto single = Frame100x50({{0, 0}});
    single->LoadHooks(&conv);
    EXPECT_EQ(single->PointCount(), 0) << "one corner makes no rectangle";
}

// A wipeout stays closed whatever SetClosed is told, and a new width changes the height by the
// same factor. The width is 100 pixels * 0.1 = 10, so doubling it to 20 takes the height from 5 to
// 10.
TEST(Wipeout, StaysClosedAndScalesUniformly) {
    auto w = Frame100x50({});
    w->SetClosed(false);
    EXPECT_TRUE(w->Closed());
    EXPECT_DOUBLE_EQ(w->Width(), 10);
    EXPECT_DOUBLE_EQ(w->Height(), 5);
    w->SetWidth(2 * w->Width());
    EXPECT_DOUBLE_EQ(w->Width(), 20);
    EXPECT_DOUBLE_EQ(w->Height(), 10);
    EXPECT_EQ(w->Flags(), 7);
}

// A database's image definitions and images, freed through the database's own path.
struct ImageScene {
    // Members are destroyed in reverse order, so both images go before the definition they refer
    // to. A test that needs another order resets a member by hand.
    FakeConverter conv;
    TkwOwned<TkwDXFImageDef> def = MakeEntity<TkwDXFImageDef>();
    TkwOwned<TkwDXFImageEnt> a = MakeEntity<TkwDXFImageEnt>();
    TkwOwned<TkwDXFImageEnt> b = MakeEntity<TkwDXFImageEnt>();
    ImageScene() {
        // The definition takes ownership of the picture through the unique_ptr; the images get
        // only a plain pointer to the definition.
        def->SetPicture(std::make_unique<FakePicture>(640, 480));
        a->SetImageDef(def.get());
        b->SetImageDef(def.get());
    }
};

// Equal pointers show that one picture is shared and not copied, and the image does not own it, so
// it must not free it. Each SetImageDef adds the image to the definition's References, two here.
// Freeing the definition has to clear the definition and picture pointers of both images, which
// would otherwise point at freed memory.
TEST(ImageEnt, ImagesShareTheirDefinitionsPictureAndLoseItWithTheDefinition) {
    ImageScene s;
    EXPECT_EQ(s.a->Picture(), s.def->Picture());
    EXPECT_EQ(s.b->Picture(), s.def->Picture());
    EXPECT_FALSE(s.a->OwnsPicture());
    EXPECT_EQ(s.def->References().size(), 2u);
    EXPECT_EQ(s.a->EntName(), "IMAGEENT 640 x 480");

    s.def.reset();
    for (const TkwDXFImageEnt* image : {s.a.get(), s.b.get()}) {
        EXPECT_EQ(image->ImageDef(), nullptr);
        EXPECT_EQ(image->Picture(), nullptr);
        EXPECT_TRUE(image->Empty());
    }
}

// The opposite order of destruction: the freed image must take itself out of References, or the
// definition would keep a pointer to a dead image. The other image's entry has to survive.
TEST(ImageEnt, AnImageFreedFirstLeavesItsDefinition) {
    ImageScene s;
    s.a.reset();
    ASSERT_EQ(s.def->References().size(), 1u);
    EXPECT_EQ(s.def->References()[0], s.b.get());
}

// SetImage gives one image a picture of its own, which takes the place of the definition's without
// breaking the link to it. The temporary FakePicture dies at the end of its statement, so the
// image has to hold a copy for the later calls to be valid.
TEST(ImageEnt, SetImageShowsItsOwnPictureAndKeepsTheDefinition) {
    ImageScene s;
    s.a->SetImage(FakePicture(10, 20, true));
    EXPECT_EQ(s.a->ImageDef(), s.def.get());
    EXPECT_TRUE(s.a->OwnsPicture());
    EXPECT_EQ(s.a->Picture()->Width(), 10);
    EXPECT_TRUE(s.a->IsMonoChrome());
    EXPECT_EQ(s.b->Picture(), s.def->Picture());
}

// In colour the longer side comes down to 4096 and the other keeps the proportion: 6000 * 4096 /
// 8000 = 3072. The mode passed in has no effect there, and ScaleMode reads 0. For a 1-bit picture
// the mode is the divisor: 8000 / 8 = 1000 and 6000 / 8 = 750.
TEST(ImageEnt, AReducedCopyIsMadeOnlyForVeryLargePictures) {
    struct Case {
        int32_t w, h;
        bool mono;
        int32_t mode;
        // A size of 0 by 0 stands for no copy at all, because the checks below report a null
        // ScaledBitmap as zero.
        int32_t expectW, expectH, expectMode;
    };
    const Case cases[] = {
        {8000, 6000, false, 0, 4096, 3072, 0},  // longer side to 4096
        {6000, 8000, false, 8, 3072, 4096, 0},
        {4000, 4000, false, 4, 0, 0, 0},      // 16 million pixels: drawn as it is
        {8000, 6000, true, 8, 1000, 750, 8},  // 1-bit: reduced by the mode
        {8000, 6000, true, 0, 0, 0, 0},       // 1-bit without a mode: nothing
    };
    for (const Case& c : cases) {
        auto image = MakeEntity<TkwDXFImageEnt>();
        image->SetImage(FakePicture(c.w, c.h, c.mono));
        image->PrepareScaledBitmap(c.mode);
        const TkwModelPicture* copy = image->ScaledBitmap();
        EXPECT_EQ(copy ? copy->Width() : 0, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(copy ? copy->Height() : 0, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(image->ScaleMode(), c.expectMode) << c.w << "x" << c.h;
    }
}

// The angle must come to whole quarter turns: 450 is 360 + 90 and 89.6 is taken as 90, while 45 is
// refused and 360 leaves nothing to do. An angle of 90 shows up as 3 turns of the picture, and -90
// as 1.
TEST(ImageEnt, RotationTurnsByWholeQuarterTurnsAndLeavesTheFrameWhereItWas) {
    struct Case {
        double angle;
        bool turned;
        int32_t pictureTurns;  // counter-clockwise, against the frame's turn
    };
    const Case cases[] = {{450, true, 3}, {45, false, 0},  {-90, true, 1},
                          {180, true, 2}, {360, false, 0}, {89.6, true, 3}};
    for (const Case& c : cases) {
        ImageScene s;
        s.a->SetSize({640, 480, 0});
        s.a->SetPoint({10, 20, 0});
        // The middle of the frame, 640 / 2 and 480 / 2 in pixels, kept in drawing units. It stays
        // the middle when the sides are swapped, so it can be compared after any turn.
        const TFPoint centre = s.a->PixelToDrawing(320, 240);
        EXPECT_EQ(s.a->RotateQuarterTurns(c.angle, &s.conv), c.turned) << c.angle;
        // When nothing is turned, the image must not be given a private copy, so it still shows
        // the shared picture.
        if (!c.turned) {
            EXPECT_EQ(s.a->Picture(), s.def->Picture()) << c.angle;
            continue;
        }
        EXPECT_TRUE(s.a->OwnsPicture()) << "the shared picture stays as it was";
        EXPECT_EQ(static_cast<FakePicture*>(s.def->Picture())->Turns, 0);
        EXPECT_EQ(static_cast<FakePicture*>(s.a->Picture())->Turns, c.pictureTurns) << c.angle;
        const TFPoint now = s.a->PixelToDrawing(s.a->Size().X / 2, s.a->Size().Y / 2);
        ExpectPoint(now, centre.X, centre.Y, "centre");
        // An odd number of quarter turns swaps the sides, so 640 by 480 becomes 480 by 640. The
        // picture's own width has to agree with the frame's size in pixels.
        EXPECT_EQ(s.a->Size().X, c.pictureTurns % 2 ? 480 : 640) << c.angle;
        EXPECT_EQ(s.a->Picture()->Width(), int32_t(s.a->Size().X)) << c.angle;
    }
}

// Where a pixel of the picture lies after the picture turned ATurns quarter turns
// counter-clockwise; (a, b) counts from the lower-left corner.
TF2DPoint PixelAfterTurns(TF2DPoint p, TF2DPoint size, int32_t turns) {
    // One turn takes (x, y) in a w by h picture to (h - y, x) in an h by w one, so the size is
    // swapped along with the point for the next pass. In a 4 by 2 picture (3.5, 0.5) goes to (1.5,
    // 3.5) after one turn and to (0.5, 1.5) after two.
    for (int32_t i = 0; i < turns; ++i) {
        p = {size.Y - p.Y, p.X};
        size = {size.Y, size.X};
    }
    return p;
}

// Turning the picture and changing the frame must cancel out, so sampled pixels and clip points
// are placed in the drawing before the turn and again after it. The picture is 4 by 2 because
// unequal sides make a forgotten swap of width and height visible.
TEST(ImageEnt, QuarterTurnsKeepEveryPixelAndClipPointWhereItWasDrawn) {
    struct Frame {
        const char* what;
        TFPoint u, v;
    };
    // The upright frame alone would hide mistakes in lengths and signs. Pixels with unequal sides,
    // a mirrored V and slanted axes bring them out.
    const Frame frames[] = {
        {"upright", {1, 0, 0}, {0, 1, 0}},
        {"oblong pixels at 90 degrees", {0, 0.5, 0}, {-2, 0, 0}},
        {"mirrored", {1, 0, 0}, {0, -1, 0}},
        {"oblique", {0.6, 0.8, 0}, {-0.8, 0.6, 0}},
    };
    // Pixel centres counted from the lower-left corner, hence the halves. The clip points below
    // are whole numbers, as their half pixel is added when the outline is made.
    const TF2DPoint pixels[] = {{0.5, 0.5}, {3.5, 0.5}, {0.5, 1.5}, {2.5, 1.5}};
    for (const Frame& f : frames) {
        for (double angle : {90.0, 180.0, 270.0}) {
            const std::string what = std::string(f.what) + " by " + std::to_string(angle);
            FakeConverter conv;
            auto image = MakeEntity<TkwDXFImageEnt>();
            image->SetImage(FakePicture(4, 2));
            image->SetSize({4, 2, 0});
            image->SetUVector(f.u);
            image->SetVVector(f.v);
            image->SetPoint({5, 7, 0});
            image->SetClippingBoundaryType(2);
            for (const TF2DPoint& c : {TF2DPoint{0, 0}, {3, 0}, {3, 1}, {1, 1}})
                image->AddPoint(c.X, c.Y);
            image->LoadHooks(&conv);
            // Copied out before the turn, so that the later comparison is against the old outline
            // and not the image's current one.
            const std::vector<TFPoint> outline(image->PolyPoints().begin(),
                                               image->PolyPoints().end());
            std::vector<TFPoint> before;
            for (const TF2DPoint& p : pixels) before.push_back(image->PixelToDrawing(p.X, p.Y));

            ASSERT_TRUE(image->RotateQuarterTurns(angle, &conv)) << what;
            // The number of turns is read from the fake picture, so the check follows what the
            // picture really underwent and does not assume which way an angle goes.
            const int32_t turns = static_cast<FakePicture*>(image->Picture())->Turns;
            for (size_t i = 0; i < std::size(pixels); ++i) {
                const TF2DPoint q = PixelAfterTurns(pixels[i], {4, 2}, turns);
                ExpectPoint(image->PixelToDrawing(q.X, q.Y), before[i].X, before[i].Y,
                            what + ", pixel " + std::to_string(i));
            }
            // Points are compared index by index, so a turn must keep the order of the vertices as
            // well as their places.
            ASSERT_EQ(image->PointCount(), int32_t(outline.size())) << what;
            for (size_t i = 0; i < outline.size(); ++i)
                ExpectPoint(image->GetPolyPoint(int32_t(i)), outline[i].X, outline[i].Y,
                            what + ", clip point " + std::to_string(i));
        }
    }
}

// At one unit a pixel the two corners map to x = 9.5 + 0.5 = 10 and 29.5 + 0.5 = 30, and to y = 50
// - 4.5 - 0.5 = 45 and 50 - 44.5 - 0.5 = 5. The test compares the extremes of the outline and not
// its order, because the rectangle may start at another corner after the turn.
TEST(ImageEnt, QuarterTurnKeepsARectangularClipOverTheSamePixels) {
    FakeConverter conv;
    auto image = MakeEntity<TkwDXFImageEnt>();
    image->SetImage(FakePicture(100, 50));
    image->SetSize({100, 50, 0});
    image->AddPoint(9.5, 4.5);
    image->AddPoint(29.5, 44.5);
    image->LoadHooks(&conv);
    const TFRect box = image->Box();
    ASSERT_TRUE(image->RotateQuarterTurns(90, &conv));
    EXPECT_EQ(image->Size().X, 50);
    ASSERT_EQ(image->PointCount(), 4);
    // Starting values far outside the coordinates used here, so the first point replaces all four.
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (const TFPoint& p : image->PolyPoints()) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        bottom = std::min(bottom, p.Y);
        top = std::max(top, p.Y);
    }
    // Columns 10 to 30 and rows 5 to 45 from the top, as before the turn.
    EXPECT_NEAR(left, 10, 1e-9);
    EXPECT_NEAR(right, 30, 1e-9);
    EXPECT_NEAR(bottom, 5, 1e-9);
    EXPECT_NEAR(top, 45, 1e-9);
    EXPECT_NEAR(image->Box().Left, box.Left, 1e-9);
    EXPECT_NEAR(image->Box().Right, box.Right, 1e-9);
}

// Writes an image to XML and reads it into a second one. Both vectors have X and Y parts, and one
// part is negative, so a lost component or sign shows in the comparison.
TEST(ImageEnt, XmlKeepsTheFrameAndTransparency) {
    FakeConverter conv;
    auto image = MakeEntity<TkwDXFImageEnt>();
    image->SetUVector({0.5, 0.25, 0});
    image->SetVVector({-0.25, 0.5, 0});
    image->SetSize({64, 32, 0});
    image->SetTransparency(true);
    image->SetTransparentColor(0x00FF00);
    TkwNode parent;
    TkwNode* node = image->ToXML(&parent, {});
    // The frame's width and height are written for readers of the file, never read back.
    for (const char* name : {"Width", "Height"}) ASSERT_NE(node->GetAttributeByName(name), nullptr);
    EXPECT_DOUBLE_EQ(node->GetAttributeByName("Width")->ValueAsDouble(), image->Width());
    EXPECT_DOUBLE_EQ(node->GetAttributeByName("Height")->ValueAsDouble(), image->Height());
    auto read = MakeEntity<TkwDXFImageEnt>();
    read->AttachConverter(&conv);
    TkwNode errors;
    TkwResultNode result(&errors);
    EXPECT_EQ(read->FromXML(node, &result), 0);
    EXPECT_EQ(read->UVector(), image->UVector());
    EXPECT_EQ(read->VVector(), image->VVector());
    EXPECT_EQ(read->Size(), image->Size());
    EXPECT_TRUE(read->Transparency());
    EXPECT_EQ(read->TransparentColor(), 0x00FF00u);
}

// A wipeout read back from its own XML finds every attribute it wrote known: the width and
// height written for people are taken without complaint, and the frame is kept.
TEST(Wipeout, XmlRoundTripReportsNothing) {
    auto wipeout = MakeEntity<TkwCADWipeout>();
    wipeout->SetUVector({0.5, 0, 0});
    wipeout->SetVVector({0, 0.25, 0});
    wipeout->SetSize({10, 20, 0});
    TkwNode parent;
    TkwNode* node = wipeout->ToXML(&parent, {});
    auto read = MakeEntity<TkwCADWipeout>();
    TkwNode errors;
    TkwResultNode result(&errors);
    EXPECT_EQ(read->FromXML(node, &result), 0);
    // Each child of errors is one message from reading; its text goes into the failure, so the
    // attribute complained about can be seen.
    for (int32_t i = 0; i < errors.ChildNodesCount(); ++i)
        ADD_FAILURE()
            << errors.GetChildNode(i)->GetAttributeByName("Message")->GetValueData()->ValueAsStr();
    EXPECT_EQ(read->UVector(), wipeout->UVector());
    EXPECT_EQ(read->VVector(), wipeout->VVector());
    EXPECT_EQ(read->Size(), wipeout->Size());
}

// The "Calc" element sets the frame from two corners (Mode 0) or a width, a height and an angle
// (Mode 1), in pixels of the size read before it.
TEST(ImageEnt, XmlCalcSetsTheFrame) {
    struct Attribute {
        const char* name;
        TFPoint point;  // for points
        double number;  // for the others
    };
    // The frame that the images in this table start with. A Calc that lacks a value or has an
    // unknown mode, or a size of zero, must leave it as it is.
    const TFPoint unchangedU{0.5, 0, 0}, unchangedV{0, 0.5, 0};
    // With 200 by 100 pixels, width 20 gives U = 20 / 200 = 0.1 and height 10 gives V = 10 / 100 =
    // 0.1; an angle of 90 turns them to (0, 0.1) and (-0.1, 0). In Mode 0 the corners are measured
    // from the insertion point (1, 2): Point2 ends U, so (41 - 1) / 200 = 0.2, and Point1 ends V,
    // so (22 - 2) / 100 = 0.2. A zero size leaves nothing to divide by.
    const struct Case {
        const char* name;
        TFPoint size;
        std::vector<Attribute> attributes;
        TFPoint u, v;
    } cases[] = {
        {"width and height",
         {200, 100, 0},
         {{"Mode", {}, 1}, {"Width", {}, 20}, {"Height", {}, 10}},
         {0.1, 0, 0},
         {0, 0.1, 0}},
        {"turned a quarter",
         {200, 100, 0},
         {{"Mode", {}, 1}, {"Width", {}, 20}, {"Height", {}, 10}, {"Angle", {}, 90}},
         {0, 0.1, 0},
         {-0.1, 0, 0}},
        {"corners along U and V",
         {200, 100, 0},
         {{"Mode", {}, 0}, {"Point2", {41, 2, 0}, 0}, {"Point1", {1, 22, 0}, 0}},
         {0.2, 0, 0},
         {0, 0.2, 0}},
        {"no height", {200, 100, 0}, {{"Mode", {}, 1}, {"Width", {}, 20}}, unchangedU, unchangedV},
        {"one corner",
         {200, 100, 0},
         {{"Mode", {}, 0}, {"Point2", {41, 2, 0}, 0}},
         unchangedU,
         unchangedV},
        {"no size",
         {0, 100, 0},
         {{"Mode", {}, 1}, {"Width", {}, 20}, {"Height", {}, 10}},
         unchangedU,
         unchangedV},
        {"unknown mode",
         {200, 100, 0},
         {{"Mode", {}, 7}, {"Width", {}, 20}, {"Height", {}, 10}},
         unchangedU,
         unchangedV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeEntity<TkwDXFImageEnt>();
        image->SetPoint({1, 2, 0});
        image->SetSize(c.size);
        image->SetUVector(unchangedU);
        image->SetVVector(unchangedV);
        TkwNode parent;
        TkwNode* node = image->ToXML(&parent, {});
        // Calc is added to a node that ToXML has already filled, so the size it divides by is
        // there when the node is read.
        TkwNode* calc = node->AddChildNV("Calc", {});
        for (const Attribute& a : c.attributes) {
            TkwData* d = calc->AddAttribNV(a.name, {})->ValueData();
            if (std::string(a.name).starts_with("Point"))
                d->SetValueAsFPoint(a.point);
            else if (std::string(a.name) == "Mode")
                d->SetValueAsInt(int32_t(a.number));
            else
                d->SetValueAsDouble(a.number);
        }
        auto read = MakeEntity<TkwDXFImageEnt>();
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(read->FromXML(node, &result), 0);
        // Width and Height are written for reading by people and not read back.
        for (int32_t i = 0; i < errors.ChildNodesCount(); ++i) {
            const std::string message =
                errors.GetChildNode(i)->GetAttributeByName("Message")->GetValueData()->ValueAsStr();
            // Only a message that mentions Calc fails the test; messages about other attributes
            // are let through.
            EXPECT_EQ(message.find("Calc"), std::string::npos) << message;
        }
        ExpectPoint(read->UVector(), c.u.X, c.u.Y, "U");
        ExpectPoint(read->VVector(), c.v.X, c.v.Y, "V");
    }
}

// "FileName" gives the image a picture of its own, and its size in pixels.
TEST(ImageEnt, XmlFileNameLoadsAPictureOfItsOwn) {
    FakeConverter conv;
    std::vector<std::string> asked;
    // The loader is global and holds references to locals of this test, so it has to be set back
    // to nullptr before they go out of scope. It knows one file and answers null for any other
    // name.
    PictureServices().Load = [&](std::string_view name, const TkwDXFConverter*) {
        asked.emplace_back(name);
        return std::unique_ptr<TkwModelPicture>(
            name == "site.png" ? std::make_unique<FakePicture>(64, 32) : nullptr);
    };
    for (const char* file : {"site.png", "gone.png"}) {
        SCOPED_TRACE(file);
        TkwNode parent;
        TkwNode* node = parent.AddChildNV("ImageEnt", {});
        node->AddAttribNV("FileName", {})->ValueData()->SetValueAsStr(file);
        auto read = MakeEntity<TkwDXFImageEnt>();
        read->AttachConverter(&conv);
        // A size that neither outcome may keep: the loaded picture brings 64 by 32, and a failed
        // load leaves the default TFPoint.
        read->SetSize({5, 5, 0});
        TkwNode errors;
        TkwResultNode result(&errors);
        EXPECT_EQ(read->FromXML(node, &result), 0);
        // A picture that can't be loaded is no reading error: FromXML still returns 0 and no
        // message is added.
        EXPECT_EQ(errors.ChildNodesCount(), 0);
        const bool loaded = std::string(file) == "site.png";
        EXPECT_EQ(read->OwnsPicture(), loaded);
        EXPECT_EQ(read->Size(), (loaded ? TFPoint{64, 32, 0} : TFPoint{}));
    }
    PictureServices().Load = nullptr;
    EXPECT_EQ(asked, (std::vector<std::string>{"site.png", "gone.png"}));
}

// The single entry in asked shows that the file was requested once, so the image's own LoadHooks
// did not try again. Null from the loader is an ordinary outcome: nothing throws and the size
// stays at its default, while the name still comes from the path.
TEST(ImageDef, APictureThatCannotBeLoadedLeavesAnEmptyImage) {
    FakeConverter conv;
    std::vector<std::string> asked;
    PictureServices().Load = [&](std::string_view name, const TkwDXFConverter*) {
        asked.emplace_back(name);
        return std::unique_ptr<TkwModelPicture>();
    };
    auto def = MakeEntity<TkwDXFImageDef>();
    def->SetFileName("C:\\pictures\\missing.png");
    auto image = MakeEntity<TkwDXFImageEnt>();
    image->SetImageDef(def.get());
    EXPECT_NO_THROW(def->LoadHooks(&conv));
    EXPECT_NO_THROW(image->LoadHooks(&conv));
    PictureServices().Load = nullptr;
    EXPECT_EQ(asked, std::vector<std::string>{"C:\\pictures\\missing.png"});
    EXPECT_TRUE(image->Empty());
    EXPECT_EQ(def->Size(), TFPoint{});
    EXPECT_EQ(def->EntName(), "missing");
}

TEST(ImageDef, NameIsTheFileNameWithoutFoldersOrExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b\\photo.jpg", "photo"},
        {"http://example.com/maps/site.plan.png", "site.plan"},
        {"plain", "plain"},
    };
    for (const auto& [file, name] : cases) {
        TkwDXFImageDef def;
        def.SetFileName(file);
        EXPECT_EQ(def.EntName(), name) << file;
    }
}

// The result is 0 for the definition, 1 for OLE and 2 for a picture file. A definition wins even
// with index -1 and OLE asked for. Without one, index -1 gives 1 although OLE was not asked for,
// and a frame off the axes gives 2 although it was. An upright frame with a file index follows
// toOle.
TEST(ImageEnt, ExportModeFollowsTheDefinitionTheFileIndexAndTheFramesTurn) {
    struct Case {
        const char* what;
        bool withDef;
        int32_t fileIndex;
        double angle;
        bool toOle;
        int32_t expected;
    };
    const Case cases[] = {
        {"a definition comes first", true, -1, 30, true, 0},
        {"no picture file to write", false, -1, 30, false, 1},
        {"turned off the axes", false, 0, 30, true, 2},
        {"upright, OLE asked for", false, 0, 0, true, 1},
        {"upright, no OLE", false, 0, 0, false, 2},
        {"a quarter turn is upright", false, 3, 90, true, 1},
        {"a half turn is upright", false, 3, 180, false, 2},
    };
    ImageScene s;
    for (const Case& c : cases) {
        auto image = MakeEntity<TkwDXFImageEnt>();
        if (c.withDef) image->SetImageDef(s.def.get());
        const double a = c.angle * M_PI / 180;
        // U and V stay at right angles and 0.5 long for any angle. At 90 degrees the computed
        // cosine is a tiny number and not exactly 0, so the test for an upright frame has to allow
        // for rounding.
        image->SetUVector({0.5 * std::cos(a), 0.5 * std::sin(a), 0});
        image->SetVVector({-0.5 * std::sin(a), 0.5 * std::cos(a), 0});
        EXPECT_EQ(GetImageExportMode(*image, c.fileIndex, c.toOle), c.expected) << c.what;
    }
}

TEST(ImageEnt, APictureWrittenInPiecesAsOleGetsAPlaceholderPointPerPiece) {
    GeneratedGroups groups;
    FakeConverter conv;
    FakePicture picture(5000, 4000);
    // Set before SetImage, since the image works on its own copy of the picture.
    picture.Tiles = 4;
    auto image = MakeEntity<TkwDXFImageEnt>();
    image->SetImage(picture);
    image->LoadHooks(&conv);
    EXPECT_EQ(image->TileCount(), 4);
    EXPECT_TRUE(image->UsesGeneratedGroup()) << "without a picture file it goes as OLE frames";
    image->SetDirectExportImageFileIndex(2);
    EXPECT_FALSE(image->UsesGeneratedGroup()) << "written as a picture file";
    image->SetDirectExportConverImageToOLE(true);
    ASSERT_TRUE(image->UsesGeneratedGroup());
    // A build returns 1 and makes one point for each of the four tiles. The second build below
    // must replace them, as adding would give 8.
    ASSERT_EQ(image->BuildGeneratedGroup(), 1);
    TkwDXFEntity* group = image->GeneratedGroup();
    ASSERT_EQ(group->Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<TkwDXFPoint*>(group->GetEntity(i)), nullptr) << i;
    ASSERT_EQ(image->BuildGeneratedGroup(), 1) << "built again, not added to";
    EXPECT_EQ(image->GeneratedGroup()->Count(), 4);

    image->SetImage(FakePicture(100, 100));
    EXPECT_FALSE(image->UsesGeneratedGroup()) << "one piece";
    auto empty = MakeEntity<TkwDXFImageEnt>();
    EXPECT_EQ(empty->TileCount(), 0);
}

// Image properties are copied by value: the copy has the same numbers at another address, so
// either image can be freed first. Assigning from an image without properties clears them.
// DropReference with the export definition clears that pointer alone, although the image also
// refers to a definition for display.
TEST(ImageEnt, CopiesTakeTheImagePropertiesAndTheExportDefinitionGoesWithItsObject) {
    ImageScene s;
    const TkwImageProperties props{{300, 150}, {640, 480}};
    s.a->SetImageProperties(&props);
    s.b->AssignEntity(s.a.get());
    ASSERT_NE(s.b->ImageProperties(), nullptr);
    EXPECT_NE(s.b->ImageProperties(), s.a->ImageProperties()) << "a copy of its own";
    EXPECT_EQ(s.b->ImageProperties()->DPI.X, 300);
    EXPECT_EQ(s.b->ImageProperties()->Size.Y, 480);
    auto plain = MakeEntity<TkwDXFImageEnt>();
    s.b->AssignEntity(plain.get());
    EXPECT_EQ(s.b->ImageProperties(), nullptr);

    auto exported = MakeEntity<TkwDXFImageDef>();
    s.a->SetImageDefExport(exported.get());
    s.a->DropReference(exported.get());
    EXPECT_EQ(s.a->ImageDefExport(), nullptr);
    EXPECT_EQ(s.a->ImageDef(), s.def.get()) << "the definition it shows stays";
}

TEST(Ole2Frame, KeepsItsBytesAndIsBoxedByItsCorners) {
    FakeConverter conv;
    // The length 7 is given because the data contains a zero byte; without it the string would end
    // after four bytes. Comparing the whole string later shows that nothing is cut there.
    std::string bytes("\xD0\xCF\x11\xE0\0\x01\xFF", 7);
    auto frame = MakeEntity<TkwDXFOle2Frame>();
    frame->SetBinaryData(bytes);
    frame->SetPoint({10, 20, 0});
    // This corner lies to the left of and above the first, so the box has to sort the coordinates:
    // Left 2 comes from here and Bottom 20 from the other corner.
    frame->SetPoint1({2, 40, 0});
    frame->SetOLEObjectType(TkwDXFOle2Frame::kTypeStatic);
    frame->LoadHooks(&conv);
    auto copy = MakeEntity<TkwDXFOle2Frame>();
    copy->AssignEntity(frame.get());
    for (const TkwDXFOle2Frame* f : {frame.get(), copy.get()}) {
        EXPECT_EQ(f->BinaryData(), bytes);
        EXPECT_EQ(f->OLEObjectType(), TkwDXFOle2Frame::kTypeStatic);
        const TFRect box = f->Box();
        EXPECT_EQ(box.Left, 2);
        EXPECT_EQ(box.Right, 10);
        EXPECT_EQ(box.Bottom, 20);
        EXPECT_EQ(box.Top, 40);
    }
}

// ----- the presentation picture of an OLE object

namespace {

// Splits a number into four bytes, lowest first, as the stream stores it: 0x01020304 gives 4, 3,
// 2, 1. Each cast keeps only the low eight bits of the shifted value.
std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A presentation stream of a standard clipboard format and aspect around the data.
std::vector<uint8_t> PresentationStream(uint32_t format, uint32_t aspect,
                                        const std::vector<uint8_t>& data) {
    // The header is ten 32-bit numbers, 40 bytes, and the last is the length of the data that
    // follows. A reader can check that length against what the stream really holds.
    std::vector<uint8_t> s;
    for (uint32_t v :
         {0xFFFFFFFFu, format, 4u, aspect, 0xFFFFFFFFu, 2u, 0u, 100u, 50u, uint32_t(data.size())}) {
        const auto b = Le32(v);
        s.insert(s.end(), b.begin(), b.end());
    }
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

}  // namespace

// Builds a compound file per case and expects the kind and exact bytes of the picture found.
// Aspect 1 is the content and 4 an icon, which is taken only when no content is there, even if its
// stream comes first. Format 8 gives a bitmap, 3 and 14 a metafile.
TEST(Ole2Frame, ThePresentationPictureIsFoundInTheObjectsStreams) {
    const std::vector<uint8_t> dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    std::vector<uint8_t> emf(88, 0);
    emf[0] = 1;
    // The signature of an enhanced metafile, at byte 40. The CONTENTS case needs it, as that
    // stream has no header to name a format.
    emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
    using TKind = TkwOlePresentation::TKind;
    struct Case {
        const char* name;
        std::vector<qeltest::CompoundStream> streams;
        size_t leadIn;
        TKind kind;
        std::vector<uint8_t> data;
    };
    // Starts with a name length of 5, four letters and a zero, in place of the marker for a
    // standard format. Such a stream gives no picture.
    std::vector<uint8_t> named = {5, 0, 0, 0, 'N', 'a', 'm', 'e', 0};
    std::vector<uint8_t> cut = PresentationStream(8, 1, dib);
    // Drops the last 4 bytes, so the header still promises 16 bytes of data while 12 are left.
    cut.resize(cut.size() - 4);
    // The CompObj name is written as two literals because C is a hex digit and would otherwise be
    // read as part of the \x01 escape.
    const Case cases[] = {
        {"bitmap", {{"\x02OlePres000", PresentationStream(8, 1, dib)}}, 0, TKind::opDib, dib},
        {"metafile after the drawing's header",
         {{"\x01"
           "CompObj",
           {1, 2, 3}},
          {"\x02OlePres000", PresentationStream(3, 1, emf)}},
         128,
         TKind::opMetafile,
         emf},
        {"the content before the icon",
         {{"\x02OlePres000", PresentationStream(8, 4, dib)},
          {"\x02OlePres001", PresentationStream(14, 1, emf)}},
         0,
         TKind::opMetafile,
         emf},
        {"only an icon", {{"\x02OlePres000", PresentationStream(8, 4, dib)}}, 0, TKind::opDib, dib},
        {"a picture as the contents", {{"CONTENTS", emf}}, 0, TKind::opMetafile, emf},
        {"a named format", {{"\x02OlePres000", named}}, 0, TKind::opNone, {}},
        {"a stream cut short", {{"\x02OlePres000", cut}}, 0, TKind::opNone, {}},
        {"no presentation", {{"Data", {1, 2, 3}}}, 0, TKind::opNone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filler in front of the compound file. With 128 bytes of it, the search has to find where
        // the file starts and can't rely on offset 0.
        std::vector<uint8_t> bytes(c.leadIn, 0x55);
        const std::vector<uint8_t> file = qeltest::BuildCompoundFile(c.streams);
        bytes.insert(bytes.end(), file.begin(), file.end());
        const TkwOlePresentation found = FindOlePresentation(bytes);
        EXPECT_EQ(found.Kind, c.kind);
        EXPECT_EQ(found.Data, c.data);
    }
    // Damaged or foreign bytes give no picture and raise nothing.
    const std::vector<uint8_t> signatureOnly = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    EXPECT_EQ(FindOlePresentation(signatureOnly).Kind, TKind::opNone);
    EXPECT_EQ(FindOlePresentation({}).Kind, TKind::opNone);
}

}  // namespace
}  // namespace ravlin
