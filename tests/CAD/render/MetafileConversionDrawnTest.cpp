// A metafile converted into a drawing and drawn shows what the metafile player shows of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/TextGlyphs.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Text.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/base/Dib.h"
#include "platform/graphics/base/EmfWriter.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

// The side of the metafile and of both bitmaps, so that the player draws one unit as one pixel.
constexpr int32_t kSide = 200;

// The bitmaps are filled with white before drawing, so any other colour counts as ink. White that
// a shape paints does not count.
bool Inked(const platform::Bitmap& m, int x, int y) {
    return m.Pixel(x, y) != platform::clWhite;
}

// The box of a picture's ink: its frame, which both pictures draw on the metafile's bounds.
platform::TRect InkBox(const platform::Bitmap& m) {
    // Starts inside out, so the first inked pixel sets all four sides. Right and Bottom are the
    // last inked pixel, not one past it. A blank picture keeps Right at -1 and so has a negative
    // width.
    platform::TRect box{m.Width(), m.Height(), -1, -1};
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            if (Inked(m, x, y)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

// The share of the inked pixels of one picture that have an inked pixel of the other within
// `reach` pixels, each picture taken relative to its frame (the renderer leaves a margin).
double Covered(const platform::Bitmap& a, const platform::Bitmap& b, int reach) {
    const platform::TRect fa = InkBox(a), fb = InkBox(b);
    // A blank picture covers nothing, so it fails the test instead of dividing by zero below.
    if (fa.Width() <= 0 || fb.Width() <= 0) return 0;
    // Maps a's frame onto b's. With frames from 0 to 199 and from 10 to 189, sx is 179 / 199, and
    // x = 100 goes to 10 + 90 = 100.
    const double sx = double(fb.Width()) / fa.Width(), sy = double(fb.Height()) / fa.Height();
    int total = 0, covered = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            if (!Inked(a, x, y)) continue;
            ++total;
            const int bx = fb.Left + int(std::lround((x - fa.Left) * sx));
            const int by = fb.Top + int(std::lround((y - fa.Top) * sy));
            bool near = false;
            // Searches a square around the mapped point, 5 x 5 pixels for a reach of 2 and 11 x 11
            // for 5, and stops at the first ink.
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int u = bx + dx, v = by + dy;
                    // The bounds are tested first, so that no pixel outside b is read.
                    near = u >= 0 && v >= 0 && u < b.Width() && v < b.Height() && Inked(b, u, v);
                }
            covered += near;
        }
    return total == 0 ? 1 : double(covered) / total;
}

TEST(MetafileConversionDrawn, EachShapeLandsWhereThePlayerDrawsIt) {
    qeltest::PinTestFonts();
    struct Case {
        const char* name;
        // Writes only the shape. The loop below selects a pen and a brush before it and draws the
        // common frame after it.
        std::function<void(platform::EmfWriter&)> draw;
        // Pixels two inks may lie apart: rounding and line widths differ, places do not. Texts
        // are a little smaller in the drawing (their height is 0.605 of the font's), so their
        // strokes may lie further in.
        int reach = 2;
    } cases[] = {
        {"a filled polygon with an outline",
         [](platform::EmfWriter& w) {
             w.Poly(platform::EMR_POLYGON, {{}, {{20, 20}, {180, 40}, {90, 170}}});
         }},
        {"a ring with a hole",
         [](platform::EmfWriter& w) {
             // The counts {4, 4} split the eight points into two squares. Both run the same way
             // round, so the hole depends on the alternate fill that is the default; a winding
             // fill would paint it over.
             w.PolyPoly(platform::EMR_POLYPOLYGON, {{},
                                                    {4, 4},
                                                    {{20, 20},
                                                     {180, 20},
                                                     {180, 180},
                                                     {20, 180},
                                                     {70, 70},
                                                     {130, 70},
                                                     {130, 130},
                                                     {70, 130}}});
         }},
        {"arcs both ways and an ellipse",
         [](platform::EmfWriter& w) {
             // With no fill only the curves leave ink, so an arc swept the wrong way is not hidden
             // under a painted area.
             w.Value(platform::EMR_SELECTOBJECT, platform::ENHMETA_STOCK_OBJECT | 5);  // no fill
             // Arcs run counterclockwise by default, so this one goes from the right to the top
             // over a quarter of the circle.
             w.Arc(platform::EMR_ARC, {{20, 20, 180, 180}, {180, 100}, {100, 20}});
             w.Value(platform::EMR_SETARCDIRECTION, platform::AD_CLOCKWISE);
             // The start and end are again at the right and the top, but clockwise the arc takes
             // the long way, three quarters round.
             w.Arc(platform::EMR_ARC, {{50, 50, 150, 150}, {150, 100}, {100, 50}});
             w.Rect(platform::EMR_ELLIPSE, {30, 120, 170, 170});
         }},
        {"a turned square under a window and viewport mapping",
         [](platform::EmfWriter& w) {
             // Turns by 45 degrees and moves 200 to the right; the mapping then takes off 20 and
             // halves. The corner (40, 40) goes to (200, 56.6) and so to (90, 28.3), and (240, 40)
             // ends at about (160.7, 99), so the square stays within the picture.
             w.SetWorldTransform({0.7071f, 0.7071f, -0.7071f, 0.7071f, 200, 0});
             // Set before the extents, which have no effect in a mode with fixed scales such as
             // MM_TEXT.
             w.Value(platform::EMR_SETMAPMODE, platform::MM_ANISOTROPIC);
             w.Point(platform::EMR_SETWINDOWORGEX, {20, 0});
             w.Point(platform::EMR_SETWINDOWEXTEX, {20, 20});
             w.Point(platform::EMR_SETVIEWPORTEXTEX, {10, 10});
             w.Rect(platform::EMR_RECTANGLE, {40, 40, 240, 240});
         }},
        {"a bitmap, and one turned over",
         [](platform::EmfWriter& w) {
             platform::DibImage image;
             image.Width = image.Height = 4;
             // The lower half is white and leaves no ink, so the blue half shows which way up the
             // bitmap was drawn.
             for (int i = 0; i < 16; ++i)
                 image.Pixels.push_back(i < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);  // blue top half
             static const std::vector<uint8_t> info = platform::EncodeDibInfo(4, 4, 24);
             static const std::vector<uint8_t> bits = platform::EncodeDibBits(image, 24, false);
             platform::EmfBlit b;
             b.SrcSize = {4, 4};
             b.Rop = 0x00CC0020;
             b.Bitmap = {info, bits};
             b.Dest = {20, 20};
             b.DestSize = {60, 60};
             w.Blit(platform::EMR_STRETCHDIBITS, b);
             b.Dest = {120, 180};
             // A negative height runs upwards from y = 180 to 120 and turns the picture over, so
             // its blue half lies from 150 to 180.
             b.DestSize = {60, -60};
             w.Blit(platform::EMR_STRETCHDIBITS, b);
         }},
        {"a polygon cut by a clip rectangle within another, then by a clip path",
         [](platform::EmfWriter& w) {
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {20, 20, 120, 120});
             // Clip rectangles intersect, so only (60, 60)-(120, 120) remains of the two, and the
             // much larger polygon is painted there alone.
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {60, 60, 180, 180});
             w.Poly(platform::EMR_POLYGON, {{}, {{10, 10}, {190, 10}, {190, 190}, {10, 190}}});
             // Saves the state so that the clip path below can be undone.
             w.Empty(platform::EMR_SAVEDC);
             w.Empty(platform::EMR_BEGINPATH);
             w.Poly(platform::EMR_POLYGON, {{}, {{130, 130}, {190, 130}, {160, 190}}});
             w.Empty(platform::EMR_ENDPATH);
             // Copying replaces the clip. Intersected with the square above, which ends at 120,
             // the triangle that starts at 130 would leave nothing to paint.
             w.Value(platform::EMR_SELECTCLIPPATH, 5);  // RGN_COPY
             w.Rect(platform::EMR_RECTANGLE, {100, 100, 200, 200});
             // -1 stands for the state saved last, here the one from before the path.
             w.Value(platform::EMR_RESTOREDC, uint32_t(-1));
         }},
        {"regions painted, filled, framed and inverted",
         [](platform::EmfWriter& w) {
             platform::EmfRegionPaint p;
             // The brush that the loop creates under index 2.
             p.BrushIndex = 2;
             p.Stroke = {3, 3};
             // Fills in the one record p for each call, so the brush and the stroke stay the same.
             // A rectangle takes four 32-bit numbers, hence 16 bytes each in RegionSize.
             const auto paint = [&](uint32_t type, std::vector<platform::TRect> rects) {
                 p.Region.Rects = std::move(rects);
                 p.Region.RegionSize = uint32_t(p.Region.Rects.size() * 16);
                 p.Bounds = {0, 0, 199, 199};
                 w.RegionPaint(type, p);
             };
             // The two rectangles meet at y = 50 and together make an L.
             paint(platform::EMR_PAINTRGN, {{20, 20, 80, 50}, {20, 50, 50, 80}});
             paint(platform::EMR_FILLRGN, {{120, 20, 180, 80}});
             paint(platform::EMR_FRAMERGN, {{20, 120, 80, 150}, {20, 150, 50, 180}});
             // Nothing was painted here before, so inverting the white paper gives black, which
             // counts as ink.
             paint(platform::EMR_INVERTRGN, {{120, 120, 180, 180}});
         }},
        {"a text on its baseline",
         [](platform::EmfWriter& w) {
             platform::EmfCreateFont f;
             // The pen and the brush already hold the indexes 1 and 2.
             f.Index = 3;
             // A negative height asks for the size of the characters themselves, without the
             // internal leading of the cell.
             f.Font.Height = -40;
             f.Font.Weight = 400;
             f.Font.FaceName = "Arial";
             w.CreateFont(f);
             w.Value(platform::EMR_SELECTOBJECT, 3);
             w.Value(platform::EMR_SETBKMODE, platform::TRANSPARENT);
             // With this alignment the reference (20, 100) is the left end of the baseline, so the
             // letters stand above y = 100.
             w.Value(platform::EMR_SETTEXTALIGN, 24);  // TA_BASELINE
             platform::EmfExtTextOut t;
             t.Bounds = {20, 70, 180, 110};
             t.Text.Reference = {20, 100};
             t.Text.Text = "HEX";
             w.ExtTextOut(platform::EMR_EXTTEXTOUTW, t);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::EmfWriter w;
        // Objects are created under an index and then selected by it, so each creation has to come
        // before its selection.
        w.CreatePen({1, 0, {1, 0}, 0});
        w.Value(platform::EMR_SELECTOBJECT, 1);
        w.CreateBrush({2, {platform::BS_SOLID, 0x00C000, 0}});
        w.Value(platform::EMR_SELECTOBJECT, 2);
        c.draw(w);
        // A frame on the bounds, so that both pictures fit the same box.
        w.SelectClipRegion({});
        // A shape may leave a transform, a mapping or a clip behind. Each is reset, because a
        // turned, scaled or cut frame would spoil the box that Covered measures by.
        w.SetWorldTransform({});
        w.Point(platform::EMR_SETWINDOWORGEX, {0, 0});
        w.Value(platform::EMR_SETMAPMODE, platform::MM_TEXT);
        // Without this the frame's rectangle would be filled and cover the shape drawn before it.
        w.Value(platform::EMR_SELECTOBJECT, platform::ENHMETA_STOCK_OBJECT | 5);
        w.Rect(platform::EMR_RECTANGLE, {0, 0, kSide - 1, kSide - 1});
        const std::vector<uint8_t> file = w.Finish(platform::EmfPictureHeader({kSide, kSide}));

        platform::Bitmap played(kSide, kSide);
        played.Fill(platform::clWhite);
        // The player's picture is the reference against which the converted drawing is held.
        platform::PlayEmf(platform::EmfReader(file), played.GetCanvas());

        // The registry is shared by the process, so each case empties it and registers the classes
        // anew.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        TkwCADImage image;
        image.Converter()->InitializeSectionsBegin();
        TkwConvertMetafileToCad converter(image.Converter(), TFRect{});
        // Keeps one unit of the metafile as one unit of the drawing.
        converter.SetScale(1);
        ASSERT_TRUE(converter.Convert(file)) << converter.Error();
        image.GetExtents();
        platform::Bitmap drawn(kSide, kSide);
        drawn.Fill(platform::clWhite);
        // The drawing is fitted to the bitmap and not placed pixel for pixel, which is why the
        // pictures are compared relative to their frames.
        StretchGraphicToBitmap(image, drawn);

        // Asked both ways: the first fails when the drawing lacks ink that the player shows, the
        // second when the drawing has ink that the player does not show.
        EXPECT_GE(Covered(played, drawn, c.reach), 0.97);
        EXPECT_GE(Covered(drawn, played, c.reach), 0.97);
        // HasFailure speaks of the whole test, so after one bad case the pictures of the later
        // cases are saved as well. The number in the name is the index of the case.
        if (HasFailure()) {
            const std::string name = std::to_string(&c - cases);
            played.SaveToFile("/tmp/qel-mf-played-" + name + ".png");
            drawn.SaveToFile("/tmp/qel-mf-drawn-" + name + ".png");
        }
    }
    FreeEntityClassRegistry();
}

// Names one text wherever it is asked, or nothing.
class NamingFinder : public IkwTextRectFinder {
public:
    NamingFinder(std::optional<TextItem> item, bool partial)
        : FItem(std::move(item)), FPartial(partial) {}
    std::optional<TextItem> FindTextRect(const TFRect& bounds, bool& partial) override {
        Asked.push_back(bounds);
        // Set on each call, also when there is no text to return.
        partial = FPartial;
        return FItem;
    }
    std::vector<TFRect> Asked;

private:
    std::optional<TextItem> FItem;
    bool FPartial;
};

// The outlines of a text in Arial as a filled path, 30 units high from (20, 100) up.
void GlyphPath(platform::EmfWriter& w, std::string_view text) {
    // The contours come in the font's own units with y upwards, so they are measured first and
    // then scaled into the metafile.
    TkwPolyPolyline contours;
    ContainerOfTextGlyphs()
        .FindOrAdd("Arial", {})
        ->GetPolyPolylineW(text, {}, {}, nullptr, &contours);
    TFRect box = EmptyFRect();
    for (const auto& contour : contours)
        for (const TFPoint& p : contour) ExpandFRectXY(box, p);
    // Top is above Bottom in the font, so the height is positive. For glyphs 600 units high k is
    // 0.05, and a point at their top lands at y = 100 - 30 = 70, since y runs downwards in the
    // metafile.
    const double k = 30 / (box.Top - box.Bottom);
    // Between this and EMR_ENDPATH the polygons are collected into one path and not drawn. The
    // path has to be ended before it can be filled.
    w.Empty(platform::EMR_BEGINPATH);
    for (const auto& contour : contours) {
        platform::EmfPoly poly;
        for (const TFPoint& p : contour)
            poly.Points.push_back({int32_t(std::lround(20 + (p.X - box.Left) * k)),
                                   int32_t(std::lround(100 - (p.Y - box.Bottom) * k))});
        w.Poly(platform::EMR_POLYGON, poly);
        w.Empty(platform::EMR_CLOSEFIGURE);
    }
    w.Empty(platform::EMR_ENDPATH);
    w.Rect(platform::EMR_FILLPATH, {});
}

TEST(MetafileConversionDrawn, AGlyphPathTheFinderNamesAndThatLooksLikeItBecomesAText) {
    qeltest::PinTestFonts();
    // The finder's name is taken only if its glyphs look like the path: blanks around it are
    // dropped, XEH is turned round to HEX, and OOO is refused. An unknown font does not stand in
    // the way, but a partial match does, even with the right letters.
    struct Case {
        const char* name;
        const char* named;  // null: the finder knows no text there
        bool partial;
        bool fontFound;
        const char* made;  // null: the glyphs stay a fill
    } cases[] = {
        {"named", "HEX", false, true, "HEX"},
        {"named with blanks around it", " HEX ", false, true, "HEX"},
        {"named backwards", "XEH", false, true, "HEX"},
        {"named by an unknown font", "HEX", false, false, "HEX"},
        {"not named", nullptr, false, true, nullptr},
        {"named as another text", "OOO", false, true, nullptr},
        {"named in part", "HEX", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeEntityClassRegistry();
        RegisterModelClasses();
        platform::EmfWriter w;
        // Red, so that the text made from the fill can be checked for colour 1.
        w.CreateBrush({1, {platform::BS_SOLID, 0x0000FF, 0}});
        w.Value(platform::EMR_SELECTOBJECT, 1);
        w.Value(platform::EMR_SELECTOBJECT, platform::ENHMETA_STOCK_OBJECT | 8);  // no pen
        w.Value(platform::EMR_SETTEXTALIGN, 24);                                  // TA_BASELINE
        GlyphPath(w, "HEX");
        const std::vector<uint8_t> file = w.Finish(platform::EmfPictureHeader({kSide, kSide}));
        // Stays empty when the case names nothing, and the finder then returns no text.
        std::optional<IkwTextRectFinder::TextItem> item;
        if (c.named) {
            item.emplace();
            item->Text = c.named;
            item->Face.FontName = "Arial";
            item->Face.FontFound = c.fontFound;
            // Far too high for the place: fitting brings it down to the glyphs' size.
            item->Face.Height = 200;
        }
        // The test keeps its own share of the finder, so that it can read Asked after the
        // conversion.
        auto finder = std::make_shared<NamingFinder>(item, c.partial);
        TkwCADImage image;
        image.Converter()->InitializeSectionsBegin();
        TkwConvertMetafileToCad converter(image.Converter(), TFRect{}, {}, finder);
        converter.SetScale(1);
        ASSERT_TRUE(converter.Convert(file)) << converter.Error();
        // The three letters are one filled path, so the finder is asked once for all of them and
        // not once a letter.
        ASSERT_EQ(finder->Asked.size(), 1u);
        // Where the glyphs lie in logical units.
        EXPECT_NEAR(finder->Asked[0].Left, 20, 1);
        EXPECT_NEAR(finder->Asked[0].Bottom, 100, 1);
        std::vector<TkwDXFText*> texts;
        int32_t fills = 0;
        const TkwDXFEntity* model = image.Converter()->ModelSpaceBlock();
        for (int32_t i = 0; i < model->Count(); ++i) {
            // Only texts and curve polygons are looked at, the two forms that the glyphs can take
            // here.
            TkwDXFEntity* e = model->GetEntity(i);
            if (e->EntType() == ceText) texts.push_back(dynamic_cast<TkwDXFText*>(e));
            if (e->EntType() == ceCurvePolygon) ++fills;
        }
        // A name that is refused must leave the glyphs as the one fill they were.
        if (!c.made) {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(fills, 1);
            continue;
        }
        // The text takes the place of the fill and is not added to it.
        EXPECT_EQ(fills, 0);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text(), c.made);
        EXPECT_EQ(texts[0]->ColorCAD().Color, 1u) << "the fill's red";
        // Fitted into the glyphs' box: its diagonal within a tenth of the box's.
        const TFRect b = texts[0]->Box();
        // Y runs downwards in the box the finder got and upwards in the drawing, so the heights
        // are subtracted in opposite orders.
        const double glyphs = std::hypot(finder->Asked[0].Right - finder->Asked[0].Left,
                                         finder->Asked[0].Bottom - finder->Asked[0].Top);
        EXPECT_NEAR(std::hypot(b.Right - b.Left, b.Top - b.Bottom), glyphs, glyphs / 10);
    }
    // Leaves no classes registered for the tests that follow.
    FreeEntityClassRegistry();
}

}  // namespace
}  // namespace ravlin
