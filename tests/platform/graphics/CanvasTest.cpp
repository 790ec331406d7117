/*
 * Draws on small bitmaps through their canvases and checks the resulting pixels. For exact shapes,
 * a bitmap starts white, every pixel that is no longer white counts as ink, and the ink is
 * compared with a set built from blocks by union and difference. Text and arcs are held to bounds
 * instead, as their exact pixels depend on the font or the curve. The Bitmap tests cover row size,
 * format changes, resizing and copying.
 */
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"

using namespace platform;

namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);

using PixelSet = std::set<std::pair<int, int>>;

// The pixels of a bitmap that differ from white.
PixelSet Inked(const Bitmap& b) {
    // Only positions are collected, so a comparison of ink says nothing about colour; that is
    // checked separately with Pixel. Something drawn in white goes unseen.
    PixelSet s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != clWhite) s.insert({x, y});
    return s;
}

// Right and bottom are left out, as in a TRect: Block(2, 3, 7, 4) is the five pixels x = 2 to 6 in
// row 3.
PixelSet Block(int l, int t, int r, int b) {
    PixelSet s;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) s.insert({x, y});
    return s;
}

PixelSet Union(PixelSet a, const PixelSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Points of b that a does not hold are ignored. The first set is passed by value, so the caller's
// copy stays as it was.
PixelSet Minus(PixelSet a, const PixelSet& b) {
    for (auto& p : b) a.erase(p);
    return a;
}

Bitmap White(int w, int h) {
    Bitmap b(w, h, pf32bit);
    b.Fill(clWhite);
    return b;
}

}  // namespace

TEST(Canvas, ColoursKeepRedInTheLowByte) {
    Bitmap b = White(4, 4);
    b.GetCanvas().SetPixel(1, 2, RGBColor(10, 20, 30));
    // Red 10 is 0A in the low byte, green 20 is 14 above it and blue 30 is 1E above that.
    EXPECT_EQ(b.Pixel(1, 2), 0x001E140Au);
    // A pixel takes four bytes here, so the one at x = 1 starts at offset 4 of its row.
    const uint8_t* row = b.ScanLine(2);
    EXPECT_EQ(row[4], 30);  // blue first in memory, as device bitmaps store it
    EXPECT_EQ(row[5], 20);
    EXPECT_EQ(row[6], 10);
    EXPECT_EQ(b.GetCanvas().GetPixel(1, 2), RGBColor(10, 20, 30));
    // (9, 9) lies outside the 4 by 4 bitmap, which gives clInvalid and no exception.
    EXPECT_EQ(b.GetCanvas().GetPixel(9, 9), clInvalid);
}

// Thin primitives without antialiasing: exactly the pixels a device context gives.
TEST(Canvas, ThinPrimitivesGiveExactPixels) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and must set up all
        // they need on the canvas they get.
        void (*draw)(Canvas&);
        PixelSet expected;
    };
    const std::vector<Case> cases = {
        {"horizontal line leaves its end out",
         [](Canvas& c) {
             c.MoveTo(2, 3);
             c.LineTo(7, 3);
         },
         Block(2, 3, 7, 4)},
        {"vertical line leaves its end out",
         [](Canvas& c) {
             c.MoveTo(4, 1);
             c.LineTo(4, 6);
         },
         Block(4, 1, 5, 6)},
        {"polyline joins its parts",
         [](Canvas& c) {
             // The first leg inks x = 1 to 4 and leaves the corner (5, 1) to the second, which
             // starts there and leaves out the last point (5, 5).
             std::vector<TPoint> p{{1, 1}, {5, 1}, {5, 5}};
             c.Polyline(p);
         },
         Union(Block(1, 1, 5, 2), Block(5, 1, 6, 5))},
        {"diagonal line",
         [](Canvas& c) {
             c.MoveTo(0, 0);
             c.LineTo(4, 4);
         },
         PixelSet{{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"poly-polyline draws each part",
         [](Canvas& c) {
             TPoint p[] = {{0, 0}, {3, 0}, {0, 5}, {3, 5}};
             // Each count takes that many points from p in turn, so no line joins (3, 0) to (0,
             // 5).
             int32_t n[] = {2, 2};
             c.PolyPolyline(p, n, 2);
         },
         Union(Block(0, 0, 3, 1), Block(0, 5, 3, 6))},
        {"rectangle outline sits inside its right and bottom edges",
         [](Canvas& c) {
             c.SetBrushStyle(bsClear);
             // The outline runs through x = 1 to 5 and y = 1 to 4. The clear brush leaves the
             // inside, x = 2 to 4 and y = 2 to 3, white.
             c.Rectangle({1, 1, 6, 5});
         },
         Minus(Block(1, 1, 6, 5), Block(2, 2, 5, 4))},
        {"filled rectangle with a clear pen is one pixel smaller",
         [](Canvas& c) {
             c.SetPenStyle(psClear);
             c.SetBrushColor(kBlue);
             // Same rectangle as above, but without a pen the fill stops at x = 4 and y = 3, one
             // short of where the outline would run.
             c.Rectangle({1, 1, 6, 5});
         },
         Block(1, 1, 5, 4)},
        {"FillRect fills up to its right and bottom edges",
         [](Canvas& c) {
             c.SetBrushColor(kBlue);
             // FillRect takes no account of the pen, so unlike Rectangle it loses no row or column
             // to it.
             c.FillRect({2, 2, 5, 7});
         },
         Block(2, 2, 5, 7)},
        {"polygon with pen and brush covers outline and inside",
         [](Canvas& c) {
             c.SetBrushColor(kBlue);
             // The pen inks the vertices themselves, so the shape reaches x = 6 and y = 6, where a
             // Rectangle with these corners would stop at 5.
             std::vector<TPoint> p{{1, 1}, {6, 1}, {6, 6}, {1, 6}};
             c.Polygon(p);
         },
         Block(1, 1, 7, 7)},
        {"poly-polygon of nested squares leaves the hole under alternate fill",
         [](Canvas& c) {
             c.SetPenStyle(psClear);
             c.SetBrushColor(kBlue);
             // A point in the inner square lies inside two outlines, and an even count is outside
             // under alternate fill. 64 pixels less 16 remain.
             TPoint p[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {2, 2}, {6, 2}, {6, 6}, {2, 6}};
             int32_t n[] = {4, 4};
             c.PolyPolygon(p, n, 2);
         },
         Minus(Block(0, 0, 8, 8), Block(2, 2, 6, 6))},
        {"pixels ignore the pen",
         [](Canvas& c) {
             c.SetPenStyle(psClear);
             c.SetPixel(3, 3, kRed);
             c.SetPixel(0, 9, kRed);
         },
         PixelSet{{3, 3}, {0, 9}}},
        {"viewport origin moves output",
         [](Canvas& c) {
             // The origin is added to logical coordinates: the line from x = 0 to 2 in row 0 lands
             // on x = 3 and 4 in row 2.
             c.SetViewportOrg({3, 2});
             c.MoveTo(0, 0);
             c.LineTo(2, 0);
         },
         Block(3, 2, 5, 3)},
        {"clip region limits output",
         [](Canvas& c) {
             Region r(TRect{0, 0, 4, 10});
             c.SelectClipRegion(&r);
             c.MoveTo(0, 5);
             // The line asks for x = 0 to 8, and the region lets through 0 to 3.
             c.LineTo(9, 5);
         },
         Block(0, 5, 4, 6)},
    };
    for (const Case& k : cases) {
        // A fresh bitmap for each case keeps pens, clips and origins from reaching the next one.
        // The red pen is only the start; a case may change it.
        Bitmap b = White(10, 10);
        Canvas& c = b.GetCanvas();
        c.SetPenColor(kRed);
        k.draw(c);
        EXPECT_EQ(Inked(b), k.expected) << k.name;
    }
}

TEST(Canvas, PenColourAndBrushColourLandExactly) {
    Bitmap b = White(8, 8);
    Canvas& c = b.GetCanvas();
    c.SetPenColor(kRed);
    c.SetBrushColor(kBlue);
    c.Rectangle({0, 0, 8, 8});
    EXPECT_EQ(b.Pixel(0, 0), kRed);
    EXPECT_EQ(b.Pixel(7, 7), kRed);
    EXPECT_EQ(b.Pixel(3, 3), kBlue);
}

TEST(Canvas, FillingTheBitmapWhileItsCanvasDrawsCoversItAndDrawingGoesOn) {
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        Bitmap b(8, 8, format);
        Canvas& c = b.GetCanvas();
        c.SetBrushColor(kBlue);
        c.FillRect({0, 0, 4, 4});
        // This fill goes to the bitmap directly, past the canvas that has just painted (1, 1)
        // blue. The blue must not return, neither now nor when the same canvas draws again.
        b.Fill(kRed);
        EXPECT_EQ(b.Pixel(1, 1), kRed) << "format " << int(format);
        EXPECT_EQ(b.Pixel(7, 7), kRed) << "format " << int(format);
        // The canvas keeps its brush for the next drawing.
        c.FillRect({4, 4, 8, 8});
        EXPECT_EQ(b.Pixel(6, 6), kBlue) << "format " << int(format);
        EXPECT_EQ(b.Pixel(1, 1), kRed) << "format " << int(format);
    }
}

TEST(Canvas, XorPenDrawsTwiceToNothing) {
    Bitmap b = White(8, 4);
    Canvas& c = b.GetCanvas();
    c.SetPenColor(RGBColor(0, 255, 255));
    c.SetPenMode(pmXor);
    c.MoveTo(0, 1);
    c.LineTo(8, 1);
    EXPECT_EQ(b.Pixel(2, 1), RGBColor(255, 0, 0));  // white xor cyan
    c.MoveTo(0, 1);
    c.LineTo(8, 1);
    // The second pass turns red back to white, as FF0000 xor 00FFFF is FFFFFF.
    EXPECT_EQ(Inked(b), PixelSet{});
}

TEST(Canvas, SaveAndRestoreBringBackPenBrushFontAndClip) {
    Bitmap b = White(10, 10);
    Canvas& c = b.GetCanvas();
    c.SetPenColor(kRed);
    TFont f;
    f.Height = -20;
    c.SetFont(f);
    // The saved state has the red pen, height -20, the brush as it was and no clip. SaveDC answers
    // the new depth of the stack, which RestoreDC takes as a level.
    int32_t level = c.SaveDC();
    EXPECT_EQ(level, 1);
    c.SetPenColor(kBlue);
    c.SetBrushStyle(bsClear);
    c.IntersectClipRect({0, 0, 2, 2});
    TFont g = f;
    g.Height = -8;
    c.SetFont(g);
    EXPECT_EQ(c.SaveDC(), 2);
    // A negative level counts back from the newest state. That one was saved after the pen had
    // turned blue, so the colour stays blue.
    EXPECT_TRUE(c.RestoreDC(-1));
    EXPECT_EQ(c.Pen().Color, kBlue);
    EXPECT_TRUE(c.RestoreDC(level));
    EXPECT_EQ(c.Pen().Color, kRed);
    EXPECT_EQ(c.Brush().Style, bsSolid);
    EXPECT_EQ(c.Font().Height, -20);
    EXPECT_FALSE(c.HasClipRegion());
    // Restoring level 1 took it off the stack, so there is nothing left to restore.
    EXPECT_FALSE(c.RestoreDC(1));  // already gone
    EXPECT_FALSE(c.RestoreDC(0));
}

TEST(Canvas, ClipBoxIsLogicalAndBoundedByTheDevice) {
    Bitmap b = White(20, 10);
    Canvas& c = b.GetCanvas();
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, 20, 10}));
    c.IntersectClipRect({5, 2, 50, 8});
    // The right edge asked for is 50, and the bitmap's width cuts it to 20.
    EXPECT_EQ(c.ClipBox(), (TRect{5, 2, 20, 8}));
    c.SetViewportOrg({5, 0});
    // With the origin at x = 5, the device edges 5 and 20 are 0 and 15 in logical terms.
    EXPECT_EQ(c.ClipBox(), (TRect{0, 2, 15, 8}));
    Region out;
    EXPECT_EQ(c.GetClipRegion(out), 1);
    // The region comes back in device coordinates, so the moved origin does not change it. The
    // result is 1 with a clip region and 0 without one.
    EXPECT_EQ(out.Box(), (TRect{5, 2, 20, 8}));
    c.SelectClipRegion(nullptr);
    EXPECT_EQ(c.GetClipRegion(out), 0);
}

TEST(Canvas, ClosedPathJoinsItsCorners) {
    // A thick closed path has a joined corner where the figure closes; an open polyline ends with
    // caps.
    Bitmap path = White(30, 30), open = White(30, 30);
    std::vector<TPoint> pts{{5, 5}, {25, 5}, {25, 25}, {5, 25}, {5, 5}};
    for (Bitmap* b : {&path, &open}) {
        Canvas& c = b->GetCanvas();
        c.SetPen(MakeGeometricPen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, kRed));
        if (b == &path) {
            c.BeginPath();
            // Only four of the five points go in, and CloseFigure adds the last edge. That makes
            // the start a corner to join, where the open polyline merely returns to its first
            // point.
            c.Polyline(pts.data(), 4);
            c.CloseFigure();
            c.EndPath();
            c.StrokePath();
        } else {
            c.Polyline(pts);
        }
    }
    // The pen is 6 wide and reaches 3 to each side of the lines at 5, so (3, 3) is in the outer
    // corner that only a join covers.
    EXPECT_EQ(path.Pixel(3, 3), kRed);     // the mitred corner reaches out
    EXPECT_EQ(open.Pixel(3, 3), clWhite);  // flat caps leave the corner open
}

TEST(Canvas, ArcRunsCounterClockwiseFromStartToEnd) {
    Bitmap b = White(21, 21);
    Canvas& c = b.GetCanvas();
    c.SetPenColor(kRed);
    // From the right (3 o'clock) to the top (12 o'clock): the upper right quarter only.
    c.Arc(0, 0, 21, 21, 20, 10, 10, 0);
    PixelSet ink = Inked(b);
    ASSERT_FALSE(ink.empty());
    for (auto [x, y] : ink) {
        // The centre is at 10, and the bounds leave one pixel of play around it.
        EXPECT_GE(x, 9);
        EXPECT_LE(y, 11);
    }
}

TEST(Canvas, TextHonoursAlignmentAdvancesAndEscapement) {
    TFont f;
    f.Height = -16;
    f.Color = kRed;
    Bitmap plain = White(120, 60);
    Canvas& c = plain.GetCanvas();
    c.SetFont(f);
    // A clear brush leaves the text cell unfilled, so the ink is that of the glyphs alone.
    c.SetBrushStyle(bsClear);
    c.TextOut(10, 10, "Hi");
    PixelSet ink = Inked(plain);
    ASSERT_FALSE(ink.empty());
    for (auto [x, y] : ink) {
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 10);  // top alignment: everything below the reference point
        EXPECT_LT(y, 30);
    }
    TSize ext = c.TextExtent("Hi");
    EXPECT_GT(ext.cx, 5);
    EXPECT_GE(ext.cy, 16);

    // Wide advances spread the characters: the second one starts 40 pixels on.
    Bitmap spaced = White(120, 60);
    Canvas& s = spaced.GetCanvas();
    s.SetFont(f);
    s.SetBrushStyle(bsClear);
    s.SetTextAlign(TA_LEFT | TA_BASELINE);
    // Each entry is the distance to the next character and replaces the font's own advance, so the
    // second letter starts at x = 50.
    int32_t dx[] = {40, 40};
    s.ExtTextOut(10, 40, 0, nullptr, "ll", dx);
    PixelSet ink2 = Inked(spaced);
    int left = 1000, right = -1;
    for (auto [x, y] : ink2) {
        left = std::min(left, x);
        right = std::max(right, x);
        EXPECT_LT(y, 41);  // baseline alignment: above the reference point
    }
    // The two stems are 40 apart; two pixels are allowed for their drawn edges.
    EXPECT_GE(right - left, 38);

    // Escapement of 90 degrees turns the baseline upward.
    Bitmap turned = White(60, 120);
    Canvas& t = turned.GetCanvas();
    // Escapement counts tenths of a degree, counter-clockwise, so 900 is a quarter turn.
    f.Escapement = 900;
    t.SetFont(f);
    t.SetBrushStyle(bsClear);
    t.SetTextAlign(TA_LEFT | TA_BASELINE);
    t.TextOut(30, 100, "HHHH");
    int top = 1000, bottom = -1, l2 = 1000, r2 = -1;
    for (auto [x, y] : Inked(turned)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        l2 = std::min(l2, x);
        r2 = std::max(r2, x);
    }
    EXPECT_LE(bottom, 100);
    // The run must now be tall and narrow; text left horizontal would fail both this check and the
    // width check.
    EXPECT_GT(bottom - top, 30);
    EXPECT_LT(r2 - l2, 20);
}

TEST(Canvas, OpaqueTextFillsItsCellWithTheBrushColour) {
    Bitmap b = White(80, 40);
    Canvas& c = b.GetCanvas();
    TFont f;
    f.Height = -14;
    c.SetFont(f);
    c.SetBrushColor(kBlue);
    c.TextOut(5, 5, "ab");
    // One pixel inside the corner of the cell that starts at (5, 5).
    EXPECT_EQ(b.Pixel(6, 6), kBlue);
}

TEST(Canvas, StretchDrawScalesAndRasterOpsCombine) {
    Bitmap src(2, 2, pf24bit);
    src.SetPixel(0, 0, kRed);
    src.SetPixel(1, 0, kBlue);
    src.SetPixel(0, 1, clBlack);
    src.SetPixel(1, 1, clWhite);
    Bitmap dst = White(8, 8);
    Canvas& c = dst.GetCanvas();
    // Each source pixel becomes a 4 by 4 block without blending, so the colours change sharply
    // between 3 and 4.
    c.StretchDraw({0, 0, 8, 8}, src);
    EXPECT_EQ(dst.Pixel(0, 0), kRed);
    EXPECT_EQ(dst.Pixel(3, 3), kRed);
    EXPECT_EQ(dst.Pixel(4, 3), kBlue);
    EXPECT_EQ(dst.Pixel(3, 4), clBlack);
    EXPECT_EQ(dst.Pixel(7, 7), clWhite);

    Bitmap and_ = White(2, 2);
    and_.GetCanvas().SetPixel(0, 0, RGBColor(0, 255, 255));
    // SRCAND joins source and target bit by bit. White in the target lets the source through, so
    // (1, 0) becomes blue.
    and_.GetCanvas().StretchBlt({0, 0, 2, 2}, src, {0, 0, 2, 2}, SRCAND);
    EXPECT_EQ(and_.Pixel(0, 0), clBlack);  // cyan and red
    EXPECT_EQ(and_.Pixel(1, 0), kBlue);

    Bitmap inv = White(2, 2);
    // The rectangle covers the single pixel (0, 0), since its right and bottom edges are left out.
    inv.GetCanvas().InvertRect({0, 0, 1, 1});
    EXPECT_EQ(inv.Pixel(0, 0), clBlack);
    EXPECT_EQ(inv.Pixel(1, 1), clWhite);
}

TEST(Canvas, ImageThroughAnAffineTransformWithAColourKey) {
    Bitmap src(4, 4, pf32bit);
    src.Fill(clWhite);
    src.SetPixel(0, 0, kRed);
    src.SetPixel(3, 0, kBlue);
    Bitmap dst(8, 8, pf32bit);
    dst.Fill(clBlack);
    // Turned a quarter clockwise and doubled: source top-left lands at the right-top corner.
    TPointF dest[3] = {{8, 0}, {8, 8}, {0, 0}};
    TImageOptions o;
    o.UseColorKey = true;
    // Equal ends make the key a range of one value, opaque white.
    o.KeyLow = o.KeyHigh = 0xFFFFFFFF;
    // The three points are where the source's top-left, top-right and bottom-left corners go.
    // Source (x, y) starts at (8 - 2y, 2x) and extends left and down: red (0, 0) covers x = 6 to
    // 7, y = 0 to 1, and blue (3, 0) covers x = 6 to 7, y = 6 to 7.
    dst.GetCanvas().DrawImage(src, dest, {0, 0, 4, 4}, o);
    EXPECT_EQ(dst.Pixel(7, 0), kRed);
    EXPECT_EQ(dst.Pixel(6, 1), kRed);
    EXPECT_EQ(dst.Pixel(7, 7), kBlue);
    EXPECT_EQ(dst.Pixel(3, 3), clBlack);  // white was keyed out
}

TEST(Bitmap, SizesFormatsAndLimits) {
    Bitmap b(3, 2, pf24bit);
    // Three pixels of 3 bytes make 9, rounded up to 12. In 32 bits they take 12 without padding,
    // so the next check expects the same number.
    EXPECT_EQ(b.BytesPerLine(), 12);  // rows stay 4-byte aligned
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(b.BytesPerLine(), 12);
    b.SetPixel(2, 1, kRed);
    // Growing keeps the old pixels in place and fills the new area with white.
    b.SetSize(5, 5);
    EXPECT_EQ(b.Pixel(2, 1), kRed);
    EXPECT_EQ(b.Pixel(4, 4), clWhite);
    EXPECT_THROW(b.SetSize(Bitmap::MaxSide + 1, 1), Exception);
    EXPECT_THROW(b.SetPixelFormat(pf8bit), Exception);
    Bitmap e;
    EXPECT_TRUE(e.Empty());
    Bitmap copy = b;
    // The copy has pixels of its own, so painting it leaves b white here.
    copy.SetPixel(0, 0, kBlue);
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
}

TEST(Canvas, GradientFillRectRunsFromTheFirstColourToTheSecond) {
    Bitmap b = White(4, 40);
    b.GetCanvas().GradientFillRect({0, 0, 4, 40}, RGBColor(0, 0, 0), RGBColor(0, 0, 200), true);
    EXPECT_LT(GetBValue(b.Pixel(2, 0)), 10);
    EXPECT_GT(GetBValue(b.Pixel(2, 39)), 190);
    // Row 20 of 40 is halfway, so blue is near 100 of 200. One row is a step of about 5, which the
    // tolerance of 8 covers.
    EXPECT_NEAR(GetBValue(b.Pixel(2, 20)), 100, 8);
    EXPECT_EQ(b.Pixel(0, 20), b.Pixel(3, 20));  // vertical: rows are even
}

TEST(Bitmap, ANewBitmapTakesASizeAs32Bits) {
    Bitmap b;
    // The format is set even while the bitmap has no pixels, so SetSize alone makes it ready to
    // use.
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    b.SetSize(3, 3);
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Pixel(1, 1), clWhite);
}
