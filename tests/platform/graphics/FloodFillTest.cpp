// Flood fill on a bitmap's canvas: the area of one colour, or up to a border colour, with the
// brush; nothing outside the device or where the start pixel does not belong.
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

using namespace platform;

namespace {

// A white bitmap with a black ring (a square outline) whose inside holds a grey bar: the
// surface inside the ring is white around the bar.
Bitmap RingPicture() {
    Bitmap bmp(60, 40, pf32bit);
    bmp.Fill(clWhite);
    for (int32_t x = 10; x < 50; ++x) {
        bmp.SetPixel(x, 5, clBlack);
        bmp.SetPixel(x, 34, clBlack);
    }
    for (int32_t y = 5; y < 35; ++y) {
        bmp.SetPixel(10, y, clBlack);
        bmp.SetPixel(49, y, clBlack);
    }
    for (int32_t x = 20; x < 40; ++x) bmp.SetPixel(x, 20, RGBColor(128, 128, 128));
    return bmp;
}

TEST(FloodFill, FillsTheConnectedAreaOnly) {
    const TColor red = RGBColor(255, 0, 0);
    struct Case {
        const char* name;
        TPoint start;
        TColor color;
        TFillStyle style;
        TPoint filled, kept;  // a pixel that becomes red, one that stays as it was
        int32_t redCount;     // -1: not counted
    };
    const Case cases[] = {
        // The white inside the ring, around the grey bar: 38 x 28 less the bar's 20.
        {"surface inside", {15, 15}, clWhite, fsSurface, {48, 33}, {5, 5}, 38 * 28 - 20},
        // Outside the ring: everything white there, round the corners.
        {"surface outside", {0, 0}, clWhite, fsSurface, {59, 39}, {15, 15}, 60 * 40 - 40 * 30},
        // Up to the black border: the inside and the bar together.
        {"border inside", {15, 15}, clBlack, fsBorder, {30, 20}, {10, 5}, 38 * 28},
        // A start pixel not of the surface colour fills nothing.
        {"wrong start", {10, 5}, clWhite, fsSurface, {-1, -1}, {15, 15}, 0},
        // A start on the border colour fills nothing.
        {"start on border", {10, 5}, clBlack, fsBorder, {-1, -1}, {15, 15}, 0},
        {"outside the device", {-3, 100}, clWhite, fsSurface, {-1, -1}, {15, 15}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp = RingPicture();
        const TColor kept = bmp.Pixel(c.kept.X, c.kept.Y);
        Canvas& canvas = bmp.GetCanvas();
        canvas.SetBrushColor(red);
        canvas.FloodFill(c.start.X, c.start.Y, c.color, c.style);
        Bitmap copy = bmp;  // the canvas has drawn into the pixels read here
        if (c.filled.X >= 0) {
            EXPECT_EQ(copy.Pixel(c.filled.X, c.filled.Y), red);
        }
        EXPECT_EQ(copy.Pixel(c.kept.X, c.kept.Y), kept);
        int32_t reds = 0;
        for (int32_t y = 0; y < copy.Height(); ++y)
            for (int32_t x = 0; x < copy.Width(); ++x) reds += copy.Pixel(x, y) == red;
        EXPECT_EQ(reds, c.redCount);
    }
}

TEST(FloodFill, FollowsAWindingCorridorToItsEnd) {
    // A spiral corridor of white between black walls: a fill reaches its far end.
    Bitmap bmp(41, 41, pf32bit);
    bmp.Fill(clBlack);
    for (int32_t ring = 0; ring < 10; ++ring) {
        const int32_t lo = 1 + 2 * ring, hi = 39 - 2 * ring;
        if (lo > hi) break;
        for (int32_t x = lo; x <= hi; ++x) bmp.SetPixel(x, lo, clWhite);
        for (int32_t y = lo; y <= hi; ++y) bmp.SetPixel(hi, y, clWhite);
        for (int32_t x = lo; x <= hi; ++x) bmp.SetPixel(x, hi, clWhite);
        for (int32_t y = lo + 2; y <= hi; ++y) bmp.SetPixel(lo, y, clWhite);
        if (lo + 2 <= hi) bmp.SetPixel(lo + 1, lo + 2, clWhite);
    }
    int32_t whites = 0;
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x) whites += bmp.Pixel(x, y) == clWhite;
    Canvas& canvas = bmp.GetCanvas();
    canvas.SetBrushColor(RGBColor(0, 0, 255));
    canvas.FloodFill(1, 1, clWhite, fsSurface);
    Bitmap copy = bmp;
    int32_t blues = 0;
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x) blues += copy.Pixel(x, y) == RGBColor(0, 0, 255);
    EXPECT_EQ(blues, whites);
}

}  // namespace
