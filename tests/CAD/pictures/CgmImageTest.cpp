// The image of CGM files: its picture format, the load as a picture (marked as the thread's
// loading image, stoppable, never raising) and the drawing of what it read.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/MText.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/pictures/CgmImage.h"
#include "CAD/render/StretchToBitmap.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/import/cgm/CgmFiles.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the address sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__,
// so both are asked. The two definitions are identical, so meeting both would be a legal
// redefinition.
#define QEL_CGM_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QEL_CGM_TEST_LSAN 1
#endif
#ifdef QEL_CGM_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace ravlin;

namespace {

// Counts the top-level entries of the first layout's paper space block. An insert counts as one
// entry here, whatever its block holds. A missing layout or block gives 0, so a failed load shows
// up as an empty drawing instead of a null dereference.
int32_t EntitiesDrawn(TkwCGMImage& image) {
    auto* layout = dynamic_cast<TkwDXFLayout*>(image.GetLayout(0));
    TkwDXFEntity* block = layout ? layout->PaperSpaceBlock() : nullptr;
    return block ? block->Count() : 0;
}

cgmtest::Bytes Lines(int count) {
    cgmtest::Writer w;
    w.BeginMetafile("lines");
    for (int i = 0; i < count; ++i) w.Line({{0, i * 100}, {1000, i * 100}});
    w.EndMetafile();
    return w.bytes;
}

TEST(CgmImageFormat, CgmFilesMakeCgmImages) {
    RegisterCgmImageFormat();
    const auto format = platform::TPicture::FindFormat("cgm");
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->Description, "CGM image");
    // The capital extension checks that the lookup ignores case; the format was found as "cgm"
    // above.
    auto graphic = platform::TPicture::CreateGraphic("plan.CGM");
    EXPECT_NE(dynamic_cast<TkwCGMImage*>(graphic.get()), nullptr);
    EXPECT_EQ(FileExtensionClass("dir/plan.cgm"), &TkwCGMImage::ImageClass());
    EXPECT_NE(TkwCGMImage::ClipboardFormat(), 0);
    // One call has to clear both registries, the picture formats and the extension classes, so
    // each is asked again afterwards.
    UnregisterCgmImageFormat();
    EXPECT_FALSE(platform::TPicture::FindFormat("cgm").has_value());
    EXPECT_EQ(FileExtensionClass("plan.cgm"), nullptr);
}

TEST(CgmImage, LoadsAndDraws) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    const cgmtest::Bytes bytes = Lines(3);
    platform::TMemoryViewStream stream(bytes);
    image.LoadFromStream(stream);
    EXPECT_FALSE(image.Error());
    EXPECT_EQ(EntitiesDrawn(image), 3);
    EXPECT_FALSE(image.IsLoading());
    // Each line runs from x = 0 to x = 1000, so the measured width must be 1000 however many lines
    // there are.
    EXPECT_NEAR(image.PureExtents().Right - image.PureExtents().Left, 1000, 1e-6);
    platform::Bitmap picture(64, 64);
    StretchGraphicToBitmap(image, picture);
    int32_t dark = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) dark += (picture.Pixel(x, y) & 0xFFFFFF) == 0;
    // A line one pixel thick across this bitmap covers at most 64 pixels, so a count above 64
    // needs more than one such line to be drawn.
    EXPECT_GT(dark, 64) << "the lines are drawn";
}

// Dark pixels of the image drawn into a small bitmap.
int32_t DarkPixels(TkwCGMImage& image) {
    // A pixel counts only when its red, green and blue are all zero. The mask drops the top byte,
    // so alpha has no say, and grey pixels at blended edges are not counted.
    platform::Bitmap picture(64, 64);
    StretchGraphicToBitmap(image, picture);
    int32_t dark = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) dark += (picture.Pixel(x, y) & 0xFFFFFF) == 0;
    return dark;
}

TEST(CgmImage, APictureBodyDrawsItsContentAtItsScale) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    // A cross over the whole extent, the lines a hundredth of it wide: thin, but seen.
    const std::string text =
        "BEGMF 'p'; BEGPIC 'p'; VDCEXT (0,0) (1000,1000); LINEWIDTH 10; BEGPICBODY; "
        "LINE (0,0) (1000,1000); LINE (0,1000) (1000,0); ENDPIC; ENDMF;";
    // The stream is built on the string's own bytes, so the string is declared first and outlives
    // it.
    platform::TMemoryViewStream stream(
        {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    image.LoadFromStream(stream);
    EXPECT_FALSE(image.Error());
    const int32_t dark = DarkPixels(image);
    // The two bounds hold the line width from both sides. Each diagonal covers about 64 pixels of
    // the 64 x 64 bitmap, so more than 64 means both are there. A width of 10 in 1000 is about
    // 0.64 of a pixel; a width taken at the wrong scale would flood the picture and pass 1024 dark
    // pixels, a quarter of it.
    EXPECT_GT(dark, 64);
    EXPECT_LT(dark, 64 * 64 / 4);
}

TEST(CgmImage, ATileArrayIsDrawnWithItsCells) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    // Two tiles of 8 x 8 cells, white background and black foreground, in blocks of 4 x 4
    // cells: a check pattern, then black over white.
    cgmtest::Writer w;
    w.BeginMetafile("tiles");
    // The colour table starts at index 0 with two RGB triples, so index 0 is white and index 1 is
    // black. The tiles below refer to these two indexes.
    w.Element(5, 34, cgmtest::Params{}.U8(0).Raw({255, 255, 255, 0, 0, 0}));
    cgmtest::Params array;
    // The counts have to agree with each other: 2 tiles by 1, each of 8 by 8 cells, make the 16 by
    // 8 cells given at the end of the element.
    array.Point(0, 8).I16(0).I16(1).I16(2).I16(1).I16(8).I16(8).Raw({0, 0, 0, 0, 0, 0, 0, 0});
    w.Element(0, 19, array.I16(0).I16(0).I16(16).I16(8));
    for (int tile = 0; tile < 2; ++tile) {
        cgmtest::Params cells;
        // The 0 and 1 written as single bytes are the background and foreground indexes of the
        // colour table above: a clear bit shows white and a set bit black.
        cells.I16(5).I16(0).U8(0).U8(1).U8(0);
        // Each row of a tile is one byte, one bit a cell with the leftmost cell in the highest
        // bit. In the first tile rows 0 to 3 are 0xF0, black on the left half, and rows 4 to 7 are
        // 0x0F, black on the right half. The second tile is all black for four rows and then all
        // white.
        for (int y = 0; y < 8; ++y)
            cells.U8(tile == 0 ? (y < 4 ? 0xF0 : 0x0F) : (y < 4 ? 0xFF : 0));
        w.Element(4, 28, cells);
    }
    w.Element(0, 20).EndMetafile();
    platform::TMemoryViewStream stream(w.bytes);
    image.LoadFromStream(stream);
    EXPECT_FALSE(image.Error());
    // The array is 16 x 8 cells, so this size gives 4 pixels a cell and 16 pixels for each block
    // of 4 cells.
    platform::Bitmap picture(64, 32);
    StretchGraphicToBitmap(image, picture);
    // Setting the variable to a folder keeps the picture for looking at; the checks do not depend
    // on it.
    if (const char* out = std::getenv("QEL_RENDER_OUT"))
        picture.SaveToFile(std::string(out) + "/cgm-tile-array.png");
    // The middle of each block of cells.
    for (int32_t by = 0; by < 2; ++by)
        for (int32_t bx = 0; bx < 4; ++bx) {
            // Blocks 0 and 1 come from the first tile and alternate: (0,0) and (1,1) are black,
            // (1,0) and (0,1) white. Blocks 2 and 3 come from the second tile and are black in the
            // upper row alone.
            const bool black = bx < 2 ? (bx + by) % 2 == 0 : by == 0;
            // Sampling 8 pixels into a 16 pixel block stays clear of its edges, where stretching
            // could mix colours. Block (3,1), for example, is read at (56,24).
            const uint32_t pixel = picture.Pixel(bx * 16 + 8, by * 16 + 8) & 0xFFFFFF;
            EXPECT_EQ(pixel, black ? 0u : 0xFFFFFFu) << bx << ", " << by;
        }
}

TEST(CgmImage, TheLoadIsTheThreadsLoadingImageAndStops) {
    RegisterCgmImageFormat();
    TkwCGMImage image;
    int32_t made = 0;
    // The callback runs inside the load, which is the one place where the loading state can be
    // observed; after LoadFromStream returns it is already cleared.
    image.Converter()->OnCreate = [&](TkwObject* object) {
        EXPECT_TRUE(image.IsLoading());
        EXPECT_EQ(TkwCADImage::LoadingImage(), &image);
        // The short circuit keeps other objects out of the count, so the stop is asked for exactly
        // when the second line's polyline is made.
        if (dynamic_cast<TkwDXFLWPolyline*>(object) && ++made == 2) image.StopLoading();
    };
    const cgmtest::Bytes bytes = Lines(6);
    platform::TMemoryViewStream stream(bytes);
    image.LoadFromStream(stream);
    // The line that was being made when the stop came is kept and the other four are not read,
    // which gives 2 of 6. A stop is no error, and it must clear the thread's mark just as a full
    // load does.
    EXPECT_EQ(EntitiesDrawn(image), 2);
    EXPECT_FALSE(image.Error());
    EXPECT_EQ(TkwCADImage::LoadingImage(), nullptr);
}

TEST(CgmImage, DataThatIsNoMetafileGivesAnEmptyDrawingAndTheErrorFlag) {
    TkwCGMImage image;
    // The start of a PDF file followed by two bytes above 0x7F: neither a binary metafile nor the
    // clear text one.
    const cgmtest::Bytes bytes = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 0xE2, 0xE3};
    platform::TMemoryViewStream stream(bytes);
    EXPECT_NO_THROW(image.LoadFromStream(stream));
    EXPECT_TRUE(image.Error());
    EXPECT_EQ(EntitiesDrawn(image), 0);
}

// ----- a drawing of GNU plotutils' libplot, written as CGM in both encodings and as PNG

// The few documented libplot calls the drawing needs, found at run time: the library has no
// development files here.
class TLibplot {
public:
    // RTLD_NOW resolves the library's symbols while opening it, so an unusable library fails here
    // and leaves a null handle instead of failing in the middle of a drawing.
    TLibplot() : FHandle(dlopen("libplot.so.2", RTLD_NOW)) {}
    ~TLibplot() {
        if (FHandle) dlclose(FHandle);
    }
    // The handle and one symbol of the re-entrant interface stand for the whole library. Draw
    // calls what it looks up without testing it, so this must have returned true first.
    explicit operator bool() const { return FHandle && Sym("pl_newpl_r"); }

    // The two pages drawn by a plotter of the type ("cgm", "png") into bytes; without texts
    // when asked, one page alone when APage is 0 or 1.
    std::vector<uint8_t> Draw(const char* AType, const char* AEncoding, bool ATexts,
                              int APage = -1) const {
        using TPlotter = void;
        using TParams = void;
        // The plotter and its parameters are opaque to the caller, so void stands for both types.
        // The compiler cannot check these casts against the library: each signature has to match
        // its C declaration exactly.
        const auto newParams = reinterpret_cast<TParams* (*)()>(Sym("pl_newplparams"));
        const auto setParam =
            reinterpret_cast<int (*)(TParams*, const char*, void*)>(Sym("pl_setplparam"));
        const auto deleteParams = reinterpret_cast<int (*)(TParams*)>(Sym("pl_deleteplparams"));
        const auto newPlotter =
            reinterpret_cast<TPlotter* (*)(const char*, FILE*, FILE*, FILE*, TParams*)>(
                Sym("pl_newpl_r"));
        // These helpers differ in the argument types alone. The right one has to be chosen for
        // each function, since an int passed where the library expects a double would arrive as
        // garbage.
        const auto call = [this](const char* name) {
            return reinterpret_cast<int (*)(TPlotter*)>(Sym(name));
        };
        const auto callName = [this](const char* name) {
            return reinterpret_cast<int (*)(TPlotter*, const char*)>(Sym(name));
        };
        const auto callInt = [this](const char* name) {
            return reinterpret_cast<int (*)(TPlotter*, int)>(Sym(name));
        };
        const auto call2 = [this](const char* name) {
            return reinterpret_cast<int (*)(TPlotter*, double, double)>(Sym(name));
        };
        const auto call4 = [this](const char* name) {
            return reinterpret_cast<int (*)(TPlotter*, double, double, double, double)>(Sym(name));
        };
#ifdef QEL_CGM_TEST_LSAN
        // libplot's PNG writer leaves its info structures behind; they are not ours to judge.
        const __lsan::ScopedDisabler foreign;
#endif
        char* bytes = nullptr;
        size_t size = 0;
        // The stream allocates its buffer itself and sets bytes and size dependably only on a
        // flush or close, so neither may be read before the fclose below.
        FILE* out = open_memstream(&bytes, &size);
        TParams* params = newParams();
        // The size equals the 300 x 300 bitmap that the comparison draws into, so pixels can be
        // compared one to one. The casts serve the library's void* parameter.
        setParam(params, "BITMAPSIZE", const_cast<char*>("300x300"));
        setParam(params, "CGM_ENCODING", const_cast<char*>(AEncoding));
        TPlotter* p = newPlotter(AType, nullptr, out, nullptr, params);
        for (int page = 0; page < 2; ++page) {
            // A PNG holds a single picture, so each page is asked for alone there. The page number
            // still counts through the loop, so a page drawn alone has the same shapes as in the
            // two-page file.
            if (APage >= 0 && page != APage) continue;
            call("pl_openpl_r")(p);
            // Both pages use a square of 100 x 100 units, which makes a unit 3 pixels in the
            // bitmap.
            call4("pl_fspace_r")(p, 0, 0, 100, 100);
            reinterpret_cast<int (*)(TPlotter*, double)>(Sym("pl_flinewidth_r"))(p, 1);
            callName("pl_pencolorname_r")(p, "red");
            // The page number changes the slope here and the circle's radius below: the line ends
            // at y = 20 on the first page and 30 on the second, the radius is 10 and then 15.
            // Swapped pages would therefore be seen in the pixels.
            call4("pl_fline_r")(p, 10, 10, 90, 20 + 10 * page);
            callName("pl_pencolorname_r")(p, "blue");
            callName("pl_fillcolorname_r")(p, "yellow");
            // Fill type 1 fills solidly and 0 not at all. It is set back after the box and after
            // the ellipse, or the shapes that follow would be filled too.
            callInt("pl_filltype_r")(p, 1);
            call4("pl_fbox_r")(p, 10, 30, 40, 50);
            callInt("pl_filltype_r")(p, 0);
            callName("pl_pencolorname_r")(p, "green");
            reinterpret_cast<int (*)(TPlotter*, double, double, double)>(Sym("pl_fcircle_r"))(
                p, 70, 40, 10 + 5 * page);
            callName("pl_pencolorname_r")(p, "black");
            callName("pl_fillcolorname_r")(p, "cyan");
            callInt("pl_filltype_r")(p, 1);
            // Centre (30,75), half axes 15 and 8, turned by 30 degrees, so the rotation of an
            // ellipse is tested as well.
            reinterpret_cast<int (*)(TPlotter*, double, double, double, double, double)>(
                Sym("pl_fellipse_r"))(p, 30, 75, 15, 8, 30);
            callInt("pl_filltype_r")(p, 0);
            callName("pl_pencolorname_r")(p, "magenta");
            // The centre comes first, then the two ends: a quarter circle of radius 15 from
            // (85,75) to (70,90).
            reinterpret_cast<int (*)(TPlotter*, double, double, double, double, double, double)>(
                Sym("pl_farc_r"))(p, 70, 75, 85, 75, 70, 90);
            // The three strokes return to the start and form a triangle. Ending the path keeps it
            // apart from the label that follows.
            call2("pl_fmove_r")(p, 50, 5);
            call2("pl_fcont_r")(p, 60, 15);
            call2("pl_fcont_r")(p, 70, 5);
            call2("pl_fcont_r")(p, 50, 5);
            call("pl_endpath_r")(p);
            if (ATexts) {
                callName("pl_pencolorname_r")(p, "black");
                reinterpret_cast<int (*)(TPlotter*, double)>(Sym("pl_ffontsize_r"))(p, 6);
                call2("pl_fmove_r")(p, 50, 60);
                reinterpret_cast<int (*)(TPlotter*, int, int, const char*)>(Sym("pl_alabel_r"))(
                    p, 'c', 'c', page == 0 ? "First" : "Second");
            }
            call("pl_closepl_r")(p);
        }
        // The order matters: deleting the plotter lets it finish its output into the stream,
        // closing the stream settles bytes and size, and after that the buffer can be copied. It
        // came from malloc, so free releases it.
        call("pl_deletepl_r")(p);
        deleteParams(params);
        fclose(out);
        std::vector<uint8_t> result(bytes, bytes + size);
        free(bytes);
        return result;
    }

private:
    void* Sym(const char* AName) const {
        return FHandle ? dlsym(FHandle, AName) : nullptr;
    }
    void* FHandle;
};

// Each layout's entities as seen through the inserts: class and colour.
std::string Dump(TkwCGMImage& image) {
    std::ostringstream out;
    // The walk names itself to recurse, hence std::function. The depth limit of 8 ends the descent
    // even if a block should insert itself, and a null block ends the loop at once.
    const std::function<void(const TkwDXFEntity*, int)> walk = [&](const TkwDXFEntity* block,
                                                                   int depth) {
        for (int32_t i = 0; block && depth < 8 && i < block->Count(); ++i) {
            const TkwDXFEntity* e = block->GetEntity(i);
            // Inserts are followed but not written, so the dump shows the shapes alone and does
            // not depend on how they are nested in blocks.
            if (const auto* insert = dynamic_cast<const TkwDXFInsert*>(e)) {
                walk(insert->Block(), depth + 1);
                continue;
            }
            const TkwColorCAD c = e->ColorCAD();
            // Colours are printed in hexadecimal, so pure red appears as ff and cyan as ffff00.
            // The stream is set back to decimal afterwards.
            out << ' ' << e->ClassType().ClassName << '/' << std::hex << c.Color << std::dec;
            if (const auto* text = dynamic_cast<const TkwDXFText*>(e))
                out << " '" << text->Text() << "'";
        }
    };
    for (int32_t i = 0; i < image.Converter()->LayoutsCount(); ++i) {
        auto* layout = dynamic_cast<TkwDXFLayout*>(image.Converter()->GetLayout(i));
        out << layout->Name() << ':';
        walk(layout->PaperSpaceBlock(), 0);
        out << '\n';
    }
    return out.str();
}

// Hides the texts of a block and the blocks it inserts.
void HideTexts(TkwDXFEntity* block, int depth = 0) {
    // The entities themselves are changed, so a hidden text stays hidden wherever its block is
    // inserted. The depth limit guards against blocks that insert each other.
    for (int32_t i = 0; block && depth < 8 && i < block->Count(); ++i) {
        TkwDXFEntity* e = block->GetEntity(i);
        if (auto* insert = dynamic_cast<TkwDXFInsert*>(e)) HideTexts(insert->Block(), depth + 1);
        if (dynamic_cast<TkwDXFText*>(e) || dynamic_cast<TkwDXFMText*>(e)) e->SetVisibility(false);
    }
}

TEST(CgmImage, ADrawingOfPlotutilsLoadsAlikeInBothEncodingsAndLooksAsItsPng) {
    const TLibplot libplot;
    // The library is optional on a test machine, so its absence skips the test and does not fail
    // it.
    if (!libplot) GTEST_SKIP() << "GNU plotutils' libplot is not installed";
    RegisterCgmImageFormat();
    std::string dumps[2];
    const char* encodings[] = {"binary", "clear_text"};
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(encodings[e]);
        TkwCGMImage image;
        const std::vector<uint8_t> cgm = libplot.Draw("cgm", encodings[e], true);
        platform::TMemoryViewStream stream(cgm);
        image.LoadFromStream(stream);
        EXPECT_FALSE(image.Error());
        dumps[e] = Dump(image);
        // The loop below takes layouts 0 and 1 without checking them, so the test ends here if
        // there are not two.
        ASSERT_EQ(image.Converter()->LayoutsCount(), 2);
        image.SetIsWithoutBorder(true);
        for (int page = 0; page < 2; ++page) {
            SCOPED_TRACE(page);
            TkwDXFEntity* layout = image.Converter()->GetLayout(page);
            // The PNG is drawn without labels because letter shapes depend on the fonts used;
            // hiding them here makes both sides alike. The dump with the texts was taken before.
            HideTexts(dynamic_cast<TkwDXFLayout*>(layout)->PaperSpaceBlock());
            image.SetCurrentLayout(layout);
            platform::Bitmap drawn(300, 300, platform::pf32bit);
            drawn.Fill(0xFFFFFF);
            drawn.GetCanvas().StretchDraw({0, 0, 299, 299}, image);
            platform::Bitmap want;
            const std::vector<uint8_t> png = libplot.Draw("png", "binary", false, page);
            // Asserted and not merely expected: the pixel loop below needs a decoded picture.
            ASSERT_TRUE(want.LoadFromMemory(png.data(), png.size()));
            ASSERT_EQ(want.Width(), 300);
            if (const char* folder = std::getenv("QEL_RENDER_OUT")) {
                const std::string name = std::string(folder) + "/cgm-plotutils-" + encodings[e] +
                                         "-" + std::to_string(page);
                drawn.SaveToFile(name + ".png");
                want.SaveToFile(name + "-plotutils.png");
            }
            int32_t off = 0;
            for (int32_t y = 0; y < 300; ++y)
                for (int32_t x = 0; x < 300; ++x) {
                    // The three lower bytes are compared one by one and the top byte is left out.
                    // A difference of up to 40 passes, which allows for softened edges: 0xFF
                    // against 0xE0 differs by 31 and passes, against 0xD0 by 47 and does not.
                    const uint32_t a = drawn.Pixel(x, y), b = want.Pixel(x, y);
                    for (int shift : {0, 8, 16})
                        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 40) {
                            // The break after this counts a pixel once, even when several of its
                            // channels differ.
                            ++off;
                            break;
                        }
                }
            // One per cent of 300 x 300 is 900 pixels, enough for edges placed slightly
            // differently but little for a shape that is missing or misplaced.
            EXPECT_LT(off, 300 * 300 / 100) << "pixels off by more than 40";
        }
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // Per page, under the background: the red line, the yellow box with its blue edge, the green
    // circle, the cyan ellipse with its black edge, the magenta arc and triangle, the label.
    // Colours hold red in the low byte.
    const std::string page =
        " TkwDXFSolid/0 TkwDXFLWPolyline/ff TkwCADCurvePolygon/ffff TkwDXFLWPolyline/ff0000 "
        "TkwDXFCircle/ff00 TkwCADCurvePolygon/ffff00 TkwDXFEllipse/0 TkwDXFArc/ff00ff "
        "TkwDXFLWPolyline/ff00ff TkwDXFText/0 ";
    // The pages differ here in name and label alone, since the dump holds no coordinates. Their
    // different line ends and radii are checked by the pixel comparison above.
    EXPECT_EQ(dumps[0], "Model:" + page + "'First'\npicture_2:" + page + "'Second'\n");
}

}  // namespace
