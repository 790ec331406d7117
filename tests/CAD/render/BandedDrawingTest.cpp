// Frames drawn in bands on threads of their own against the same frames drawn by one pass: every
// pixel alike, on drawings of every kind the bands draw, and frames the bands must leave to one
// pass left to it.
#include <gtest/gtest.h>
#include <optional>

#include <functional>
#include <limits>
#include <random>

#include "CAD/model/ConverterFonts.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/MText.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/render/BandedDrawing.h"
#include "CAD/render/SelectionMatrix.h"
#include "RenderScene.h"
#include "platform/graphics/NullCanvas.h"
#include "tests/CAD/base/ShxWriter.h"
#include "tests/support/ShxFolder.h"
#include "tests/support/TestFonts.h"

namespace rendertest {
namespace {

class BandsTest : public SceneTest {
protected:
    void SetUp() override {
        qeltest::PinTestFonts();
        dir.Write("txt.shx",
                  shxtest::NormalFont({shxtest::Info("txt", 10, 2),
                                       {'A', "", {1, 0xA4, 0x60, 0xAC, 0x68, 2, 0x80, 0}},
                                       {'B', "", {1, 0xA4, 0x6E, 0x68, 2, 0x80, 0}}}));
        shx.emplace(dir.Path().string(), "txt.shx");
        SceneTest::SetUp();
        // The extents: 0..200 both ways.
        AddLine(model, {0, 0, 0}, {0, 0, 0}, "0");
        AddLine(model, {200, 200, 0}, {200, 200, 0}, "0");
    }
    void TearDown() override {
        SceneTest::TearDown();
        shx.reset();
    }

public:
    TkwDXFLayout* Model() const { return model; }

    double Random(double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    }
    TFPoint RandomPoint() { return {Random(0, 200), Random(0, 200), 0}; }
    int32_t RandomColor() { return std::uniform_int_distribution<int32_t>(1, 254)(random); }

    TkwDXFStyle* Style(const char* name, const char* primary, const char* face = "") {
        auto* style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName(name));
        style->SetPrimaryFont(primary);
        style->SetFontName(face);
        style->LoadHooks(conv);
        return style;
    }
    TkwDXFBlock* NewBlock(std::string_view name) {
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name));
    }
    // Into a layout or a block.
    template <class T>
    T* Put(TkwDXFEntity* owner, TkwOwned<T> e, int32_t color) {
        e->SetLayer(Layer(color % 3 == 0 ? "WALLS" : "0"));
        e->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
        T* raw = e.get();
        EXPECT_GE(AddOwnedEntity(owner, std::move(e)), 0);
        conv->Loads(raw);
        return raw;
    }

    void Lines(TkwDXFEntity* owner, int count) {
        for (int i = 0; i < count; ++i) {
            auto line = MakeEntity<TkwDXFLine>();
            line->SetLine({RandomPoint(), RandomPoint()});
            Put(owner, std::move(line), RandomColor());
        }
    }
    // Short lines and circles of wide pens, whose pixels reach well past their boxes: the image
    // shows line weights, or every pen would be thin, and scales them up.
    void WideLines(TkwDXFEntity* owner, int count) {
        image->SetIsShowLineWeight(true);
        image->SetLineWeightScale(3);
        const double weights[] = {0.5, 1.0, 2.11};
        for (int i = 0; i < count; ++i) {
            const TFPoint a = RandomPoint();
            auto line = MakeEntity<TkwDXFLine>();
            line->SetLine({a, {a.X + Random(-9, 9), a.Y + Random(-2, 2), 0}});
            line->SetLineWeight(weights[i % 3]);
            Put(owner, std::move(line), RandomColor());
            auto circle = MakeEntity<TkwDXFCircle>();
            circle->SetPoint(RandomPoint());
            circle->SetRadius(Random(0.5, 6));
            circle->SetLineWeight(weights[(i + 1) % 3]);
            Put(owner, std::move(circle), RandomColor());
        }
    }
    // Lines and circles that shrink to one pixel, two pixels apart by rows, each pair spoken
    // for in turn: a speck at the first, a long line of another colour over it, a speck at the
    // second, a speck at the first again. That last one is drawn only because the second came
    // between: a band that missed the second would leave the line's colour there.
    void Specks(TkwDXFEntity* owner, int count) {
        const auto speck = [&](TFPoint at, int32_t color) {
            if (i++ % 2) {
                auto circle = MakeEntity<TkwDXFCircle>();
                circle->SetPoint(at);
                circle->SetRadius(0.1);
                Put(owner, std::move(circle), color);
            } else {
                auto line = MakeEntity<TkwDXFLine>();
                line->SetLine({at, {at.X + 0.1, at.Y, 0}});
                Put(owner, std::move(line), color);
            }
        };
        for (int k = 0; k < count; ++k) {
            const TFPoint first{std::round(Random(5, 195)) + 0.5, std::round(Random(5, 195)) + 0.5,
                                0};
            const TFPoint second{std::round(Random(5, 195)) + 0.5, std::round(Random(5, 195)) + 0.5,
                                 0};
            const int32_t color = RandomColor();
            speck(first, color);
            auto across = MakeEntity<TkwDXFLine>();
            across->SetLine({{0, first.Y, 0}, {200, first.Y, 0}});
            Put(owner, std::move(across), color % 254 + 1);
            speck(second, color);
            speck(first, color);
        }
    }
    void Circles(TkwDXFEntity* owner, int count) {
        for (int i = 0; i < count; ++i) {
            auto circle = MakeEntity<TkwDXFCircle>();
            circle->SetPoint(RandomPoint());
            circle->SetRadius(Random(0.2, 30));
            Put(owner, std::move(circle), RandomColor());
            auto arc = MakeEntity<TkwDXFArc>();
            arc->SetPoint(RandomPoint());
            arc->SetRadius(Random(1, 40));
            arc->SetStartAngle(Random(0, 360));
            arc->SetEndAngle(Random(0, 360));
            Put(owner, std::move(arc), RandomColor());
        }
    }
    void Polylines(TkwDXFEntity* owner, int count) {
        for (int i = 0; i < count; ++i) {
            auto poly = MakeEntity<TkwDXFPolyline>();
            for (int v = 0; v < 5; ++v) AddVertex(*poly, RandomPoint());
            poly->SetClosed(i % 2 == 0);
            Put(owner, std::move(poly), RandomColor());
        }
    }
    void Texts(TkwDXFEntity* owner, int count) {
        TkwDXFStyle* styles[] = {Style("SHX", "txt.shx"), Style("TT", "arial.ttf", "Arial")};
        for (int i = 0; i < count; ++i) {
            auto t = MakeEntity<TkwDXFText>();
            t->SetStyle(styles[i % 2]);
            t->SetText(i % 3 ? "AB" : "Abc BA");
            t->SetPoint(RandomPoint());
            t->SetHeight(Random(0.5, 25));
            t->SetRotation(i % 4 ? 0 : Random(0, 360));
            Put(owner, std::move(t), RandomColor());
        }
    }
    void MTexts(TkwDXFEntity* owner, int count) {
        for (int i = 0; i < count; ++i) {
            auto m = MakeEntity<TkwDXFMText>();
            m->SetPoint(RandomPoint());
            m->SetHeight(Random(2, 12));
            m->SetText(i % 2 ? "AB\\PBA AB" : "{\\C1;A}B\\PAB");
            Put(owner, std::move(m), RandomColor());
        }
    }
    void Hatches(TkwDXFEntity* owner, int count) {
        const TkwFillStyle styles[] = {fsCross, fsSolid, fsDiagCross, fsHorizontal};
        for (int i = 0; i < count; ++i) {
            auto hatch = MakeEntity<TkwCADHatch>();
            if (i % 5 == 4) {
                TkwHatchPatternData& f = hatch->AddPatternData({0, 0, 0}, 30, 1);
                f.Offset = {-4, 4, 0};
                f.Lines = {5, -2};
                f.IsDash = true;
                f.DashNum = 2;
            } else {
                hatch->SetFillStyle(styles[i % 4]);
            }
            const TFPoint c = RandomPoint();
            const double s = Random(5, 60);
            auto loop = std::make_unique<Tkw2DPolyline>();
            for (TF2DPoint p :
                 {TF2DPoint{c.X, c.Y}, TF2DPoint{c.X + s, c.Y}, TF2DPoint{c.X + s / 2, c.Y + s}})
                loop->AddVertex(p);
            loop->SetClosed(true);
            hatch->AddBoundaryList(kBoundaryExternal | kBoundaryPolyline)->Add(std::move(loop));
            Put(owner, std::move(hatch), RandomColor());
        }
    }
    void Rays(TkwDXFEntity* owner, int count) {
        for (int i = 0; i < count; ++i) {
            TkwOwned<TkwDXFRay> ray =
                i % 2 ? MakeEntity<TkwDXFRay>() : TkwOwned<TkwDXFRay>(MakeEntity<TkwDXFXline>());
            ray->SetStartPoint(RandomPoint());
            const double a = Random(0, 6.3);
            ray->SetDirection({std::cos(a), std::sin(a), 0});
            Put(owner, std::move(ray), RandomColor());
        }
    }
    TkwDXFInsert* Insert(TkwDXFEntity* owner, TkwDXFBlock* block, TFPoint at, double scale,
                         float angle) {
        auto insert = MakeEntity<TkwDXFInsert>();
        insert->AttachConverter(conv);
        insert->SetBlock(block);
        insert->SetPoint(at);
        insert->SetScale({scale, scale, 1});
        insert->SetAngle(angle);
        return Put(owner, std::move(insert), i++ % 2 ? 0 : RandomColor());
    }
    // A block of every kind, inserted many times, with a block nested in it.
    void Inserts(int count) {
        TkwDXFBlock* inner = NewBlock("INNER");
        Lines(inner, 4);
        Circles(inner, 2);
        TkwDXFBlock* outer = NewBlock("OUTER");
        Lines(outer, 5);
        Texts(outer, 2);
        MTexts(outer, 1);
        Hatches(outer, 2);
        Rays(outer, 1);
        Insert(outer, inner, {30, 30, 0}, 0.5, 15);
        for (int k = 0; k < count; ++k)
            Insert(model, outer, RandomPoint(), Random(0.1, 0.6), float(Random(0, 360)));
    }

protected:
    // The model drawn in bands, the first time before any pass has drawn it (what is made on
    // first draw is made then), and by one pass.
    void ExpectBandsDrawAsOnePass(int w, int h, std::initializer_list<int32_t> bandCounts) {
        image->SetCurrentLayout(model);
        image->GetExtents();
        image->SetIsWithoutBorder(true);
        const auto draw = [&](int32_t bands) {
            image->FrameBands = bands;
            Bitmap b(w, h, platform::pf32bit);
            b.Fill(platform::clWhite);
            if (bands == 1)
                image->Draw(b.GetCanvas(), {0, 0, w - 1, h - 1});
            else
                EXPECT_TRUE(image->DrawInBands(b.GetCanvas(), {0, 0, w - 1, h - 1}));
            return b;
        };
        std::vector<Bitmap> banded;
        for (int32_t bands : bandCounts) banded.push_back(draw(bands));
        const Bitmap one = draw(1);
        EXPECT_LT(CountColor(one, platform::clWhite), w * h);
        for (size_t k = 0; k < banded.size(); ++k) {
            SCOPED_TRACE(bandCounts.begin()[k]);
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) differ += banded[k].Pixel(x, y) != one.Pixel(x, y);
            EXPECT_EQ(differ, 0);
        }
    }

    // What frames drawn with picking on leave, one after another into the same pick bitmap:
    // the pixels, the pick bitmap's pixels, its list's length, the entity at each pixel and the
    // one a click finds around every third pixel.
    struct PickedFrame {
        Bitmap picture, pick;
        int32_t colors;
        std::vector<TkwDXFEntity*> exact, clicked;
    };
    // On a canvas that draws nothing (AOnNothing) the picture stays blank.
    std::vector<PickedFrame> DrawPickedFrames(int32_t bands, int w, int h,
                                              bool AOnNothing = false) {
        image->SetCurrentLayout(model);
        image->GetExtents();
        image->SetIsWithoutBorder(true);
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetSelectionMode(smEnabled);
        image->FrameBands = bands;
        TkwSelectionMatrix& pick = *image->SelectionMatrix();
        std::vector<PickedFrame> frames;
        // The whole bitmap, then under a clip inside it: the pick list goes on from the first.
        for (bool clipped : {false, true}) {
            Bitmap b(w, h, platform::pf32bit);
            b.Fill(platform::clWhite);
            platform::NullCanvas nothing({w, h});
            platform::Canvas& canvas = AOnNothing ? nothing : b.GetCanvas();
            if (clipped) canvas.IntersectClipRect({9, 17, w - 30, h - 12});
            if (bands == 1)
                image->Draw(canvas, {0, 0, w - 1, h - 1});
            else
                EXPECT_TRUE(image->DrawInBands(canvas, {0, 0, w - 1, h - 1}));
            PickedFrame f{b, pick.Bitmap(), pick.CurrColor(), {}, {}};
            for (int32_t precision : {0, TkwSelectionMatrix::DefaultPrecision}) {
                pick.SetPrecision(precision);
                const int step = precision ? 3 : 1;
                for (int y = 0; y < h; y += step)
                    for (int x = 0; x < w; x += step)
                        (precision ? f.clicked : f.exact)
                            .push_back(pick.GetElementInMatrix(x, y).Entity);
            }
            frames.push_back(std::move(f));
        }
        image->SetSelectionMode(smDisabled);
        return frames;
    }
    void ExpectBandsPickAsOnePass(int w, int h, std::initializer_list<int32_t> bandCounts) {
        const std::vector<PickedFrame> one = DrawPickedFrames(1, w, h);
        EXPECT_GT(one[1].colors, one[0].colors);
        for (int32_t bands : bandCounts) {
            SCOPED_TRACE(bands);
            const std::vector<PickedFrame> banded = DrawPickedFrames(bands, w, h);
            for (size_t k = 0; k < one.size(); ++k) {
                SCOPED_TRACE("frame " + std::to_string(k));
                int differ = 0, pickDiffer = 0, picked = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        differ += banded[k].picture.Pixel(x, y) != one[k].picture.Pixel(x, y);
                        pickDiffer += banded[k].pick.Pixel(x, y) != one[k].pick.Pixel(x, y);
                        picked += one[k].pick.Pixel(x, y) != platform::clWhite;
                    }
                EXPECT_GT(picked, w * h / 50);
                EXPECT_EQ(differ, 0);
                EXPECT_EQ(pickDiffer, 0);
                EXPECT_EQ(banded[k].colors, one[k].colors);
                EXPECT_TRUE(banded[k].exact == one[k].exact);
                EXPECT_TRUE(banded[k].clicked == one[k].clicked);
            }
        }
    }

    // A frame's pass over a canvas that draws nothing, in one pass and in bands, leaves the
    // pick bitmap and list a picture's pass leaves.
    void ExpectPicksWithoutThePicture(int w, int h, std::initializer_list<int32_t> bandCounts) {
        for (int32_t bands : bandCounts) {
            SCOPED_TRACE(bands);
            const std::vector<PickedFrame> withPicture = DrawPickedFrames(bands, w, h);
            const std::vector<PickedFrame> alone = DrawPickedFrames(bands, w, h, true);
            for (size_t k = 0; k < withPicture.size(); ++k) {
                SCOPED_TRACE("frame " + std::to_string(k));
                int pickDiffer = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        pickDiffer += alone[k].pick.Pixel(x, y) != withPicture[k].pick.Pixel(x, y);
                EXPECT_EQ(pickDiffer, 0);
                EXPECT_EQ(CountColor(alone[k].picture, platform::clWhite), w * h);
                EXPECT_EQ(alone[k].colors, withPicture[k].colors);
                EXPECT_TRUE(alone[k].exact == withPicture[k].exact);
                EXPECT_TRUE(alone[k].clicked == withPicture[k].clicked);
            }
        }
    }

    shxtest::TempFolder dir;
    std::optional<qeltest::ScopedShxFolder> shx;
    std::mt19937 random{7};
    int i = 0;
};

struct BandScene {
    const char* name;
    std::function<void(BandsTest&)> build;
};

class EveryKindInBands : public BandsTest, public ::testing::WithParamInterface<BandScene> {};

TEST_P(EveryKindInBands, ShowsWhatOnePassShows) {
    GetParam().build(*this);
    ExpectBandsDrawAsOnePass(211, 197, {2, 3, 7});
    ExpectBandsDrawAsOnePass(64, 333, {4});
}

// With picking on, each band fills its rows of the pick bitmap and a list of its own; joined,
// they are what one pass leaves, colour for colour.
TEST_P(EveryKindInBands, PicksWhatOnePassPicks) {
    GetParam().build(*this);
    ExpectBandsPickAsOnePass(211, 197, {3, 7});
}

// The pick bitmap drawn on its own, for a reader after a frame that left it out of date.
TEST_P(EveryKindInBands, PicksWithoutThePictureWhatItPicksWithIt) {
    GetParam().build(*this);
    ExpectPicksWithoutThePicture(211, 197, {1, 3, 7});
}

INSTANTIATE_TEST_SUITE_P(
    Bands, EveryKindInBands,
    ::testing::Values(BandScene{"lines_circles",
                                [](BandsTest& t) {
                                    t.Lines(t.Model(), 300);
                                    t.Circles(t.Model(), 100);
                                    t.Polylines(t.Model(), 20);
                                }},
                      BandScene{"specks", [](BandsTest& t) { t.Specks(t.Model(), 40); }},
                      BandScene{"wide_pens", [](BandsTest& t) { t.WideLines(t.Model(), 150); }},
                      BandScene{"texts", [](BandsTest& t) { t.Texts(t.Model(), 60); }},
                      BandScene{"mtexts", [](BandsTest& t) { t.MTexts(t.Model(), 20); }},
                      BandScene{"hatches", [](BandsTest& t) { t.Hatches(t.Model(), 20); }},
                      BandScene{"rays", [](BandsTest& t) { t.Rays(t.Model(), 12); }},
                      BandScene{"inserts", [](BandsTest& t) { t.Inserts(25); }},
                      BandScene{"everything",
                                [](BandsTest& t) {
                                    t.Inserts(10);
                                    t.Lines(t.Model(), 100);
                                    t.Texts(t.Model(), 20);
                                    t.MTexts(t.Model(), 5);
                                    t.Hatches(t.Model(), 6);
                                    t.Rays(t.Model(), 4);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller's clip (the strip a pan uncovers) holds in every band.
TEST_F(BandsTest, AClippedFrameShowsWhatOnePassShows) {
    Inserts(6);
    Lines(model, 80);
    Rays(model, 4);
    image->SetCurrentLayout(model);
    image->GetExtents();
    std::vector<Bitmap> pictures;
    for (int32_t bands : {1, 3}) {
        image->FrameBands = bands;
        Bitmap b(151, 151, platform::pf32bit);
        b.Fill(platform::clWhite);
        b.GetCanvas().IntersectClipRect({40, 10, 97, 140});
        image->Draw(b.GetCanvas(), {0, 0, 150, 150});
        pictures.push_back(b);
    }
    int differ = 0;
    for (int y = 0; y < 151; ++y)
        for (int x = 0; x < 151; ++x) differ += pictures[0].Pixel(x, y) != pictures[1].Pixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_LT(CountColor(pictures[1], platform::clWhite), 151 * 151);
}

// What writes into the drawing or is heard in drawing order stays with one pass.
TEST_F(BandsTest, FramesBandsCannotDrawAreLeftToOnePass) {
    Lines(model, 10);
    BuildSheet();
    const auto banded = [&](TkwDXFLayout* layout) {
        image->SetCurrentLayout(layout);
        image->GetExtents();
        image->FrameBands = 3;
        Bitmap b(120, 120, platform::pf32bit);
        return image->DrawInBands(b.GetCanvas(), {0, 0, 119, 119});
    };
    EXPECT_TRUE(banded(model));
    // A viewport walks the model under frozen layers of its own.
    EXPECT_FALSE(banded(sheet));
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    EXPECT_FALSE(banded(model));
    image->SetObjectSnapMask(TObjectSnapState{});
    image->Pass().Exp.ExpPolyline = [](const DevPoint*, int32_t) {};
    EXPECT_FALSE(banded(model));
    image->Pass().Exp.ExpPolyline = nullptr;
    EXPECT_TRUE(banded(model));
}

// A frame's rows are shared so that each band costs about what the others do by the last
// frame's costs over the same rows; rows where little was drawn still count, no band falls under
// a quarter of an equal share, and a record that cannot be read gives equal bands.
TEST(BandShares, EachBandGetsAnEqualPartOfTheLastFramesCost) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> lastShares, lastCosts;
        int32_t count;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"no record", {}, {}, 3, {1 / 3., 1 / 3., 1 / 3.}},
        {"even costs", {1, 1, 1, 1}, {2, 2, 2, 2}, 4, {.25, .25, .25, .25}},
        {"another count", {1, 1, 1, 1}, {2, 2, 2, 2}, 3, {1 / 3., 1 / 3., 1 / 3.}},
        {"lower band dearer", {1, 1}, {1, 3}, 2, {2 / 3., 1 / 3.}},
        {"unequal last shares", {3, 1}, {3, 3}, 2, {.75, .25}},
        // Outside the middle a twentieth of the mean: 1/6 a row against 10.
        {"all in the middle", {1, 1, 1}, {0, 10, 0}, 3, {.44259, .11481, .44259}},
        {"nothing anywhere", {1, 1}, {0, 0}, 2, {.5, .5}},
        {"no rows", {0, 1}, {1, 1}, 2, {.5, .5}},
        {"not a number", {1, 1}, {nan, 1}, 2, {.5, .5}},
        {"sizes differ", {1, 1}, {1}, 2, {.5, .5}},
        {"one band", {1, 1}, {1, 5}, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> shares = BalancedBandShares(c.lastShares, c.lastCosts, c.count);
        ASSERT_EQ(shares.size(), c.expected.size());
        for (size_t k = 0; k < shares.size(); ++k) EXPECT_NEAR(shares[k], c.expected[k], 1e-5);
    }
    // Nearly all in one band of eight: the others keep a quarter of an equal share each.
    std::vector<double> lastShares(8, 1), lastCosts(8, 0);
    lastCosts[2] = 1e9;
    const std::vector<double> shares = BalancedBandShares(lastShares, lastCosts, 8);
    double sum = 0;
    for (double share : shares) {
        EXPECT_GE(share, 0.25 / 8 - 1e-12);
        sum += share;
    }
    EXPECT_NEAR(sum, 1, 1e-12);
}

// A new view's rows are shared by what the parts of the drawing it shows cost the frames that
// showed them; a frame's thread times are matched to the level kept where the two overlap. Two
// bands over 800 rows; the fitted drawing lies on rows 0 to 800.
TEST(BandShares, ANewViewIsSharedByThePartsOfTheDrawingItShows) {
    using platform::TRect;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TRect rows{0, 0, 100, 800}, fitted{0, 0, 100, 800};
    const TRect lowerHalf{0, -800, 100, 800}, middleThird{0, -800, 100, 1600},
        middleHalf{0, -400, 100, 1200}, upperHalf{0, 0, 100, 1600};
    struct Frame {
        TRect drawing;
        std::vector<double> costs;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        TRect view;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"the same view", {{fitted, {1, 3}}}, fitted, {2 / 3., 1 / 3.}},
        {"zoomed into the dear half", {{fitted, {1, 3}}}, lowerHalf, {.5, .5}},
        // Two thirds of the fitted view were never shown: each part there costs the mean.
        {"zoomed out", {{middleThird, {1, 3}}}, fitted, {.5557, .4443}},
        {"levels matched", {{fitted, {1, 1}}, {middleHalf, {10, 10}}}, upperHalf, {.5, .5}},
        {"a record that cannot be read",
         {{fitted, {1, 3}}, {middleHalf, {nan, 1}}},
         fitted,
         {2 / 3., 1 / 3.}},
        {"nothing recorded", {}, lowerHalf, {.5, .5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBandCosts costs;
        const std::vector<double> even{.5, .5};
        for (const Frame& f : c.frames) costs.Record(rows, f.drawing, even, f.costs);
        const std::vector<double> shares = costs.Shares(rows, c.view, 2);
        ASSERT_EQ(shares.size(), 2u);
        EXPECT_NEAR(shares[0], c.expected[0], 1e-3);
        EXPECT_NEAR(shares[1], c.expected[1], 1e-3);
    }
}

// A frame's rows are shared by where its entities lie: each band judges every entity whose rows
// meet its own, so an entity across every band costs each the same, and what lies in a few rows
// is what moves the edges. Loads of 100 rows, two bands, no pixels' cost unless said.
TEST(BandLoad, TheDearestBandCostsAsLittleAsItCan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(TBandLoad&)> add;
        int32_t rows, count, width;
        std::vector<double> expected;
    };
    const auto eachRow = [](TBandLoad& l, int32_t from, int32_t to) {
        for (int32_t r = from; r < to; ++r) l.AddEntity(r + .5, r + .5);
    };
    const Case cases[] = {
        {"nothing", [](TBandLoad&) {}, 100, 2, 0, {}},
        {"one a row", [&](TBandLoad& l) { eachRow(l, 0, 100); }, 100, 2, 0, {50, 50}},
        {"all in the top rows", [&](TBandLoad& l) { eachRow(l, 0, 10); }, 100, 2, 0, {5, 95}},
        {"all in the bottom rows", [&](TBandLoad& l) { eachRow(l, 90, 100); }, 100, 2, 0, {95, 5}},
        {"across every band",
         [&](TBandLoad& l) {
             eachRow(l, 0, 10);
             for (int k = 0; k < 500; ++k) l.AddEntity(-3, 140);
         },
         100,
         2,
         0,
         {5, 95}},
        {"not a number meets every row",
         [&](TBandLoad& l) {
             eachRow(l, 0, 10);
             for (int k = 0; k < 50; ++k) l.AddEntity(nan, nan);
         },
         100,
         2,
         0,
         {5, 95}},
        {"the rows' pixels alone",
         [](TBandLoad& l) { l.AddEntity(0, 99); },
         100,
         4,
         1920,
         {25, 25, 25, 25}},
        {"off the rows",
         [](TBandLoad& l) { l.AddEntity(-50, -0.5), l.AddEntity(100, 300); },
         100,
         2,
         1920,
         {}},
        {"more bands than rows", [](TBandLoad& l) { l.AddEntity(0, 2); }, 3, 5, 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBandLoad load;
        load.Start(0, c.rows);
        c.add(load);
        EXPECT_EQ(load.Shares(c.count, c.width), c.expected);
    }
}

// A text drawn in a band costs it more than a line judged there: the band that holds it gets
// fewer rows. Parts of the entities gathered apart and merged share the rows alike.
TEST(BandLoad, TextsWeighMoreAndPartsMergeAsOne) {
    TBandLoad lines, texts;
    for (TBandLoad* l : {&lines, &texts}) {
        l->Start(-20, 80);
        for (int32_t r = -20; r < 80; ++r) l->AddEntity(r, r);
    }
    texts.AddText(70, 71);
    const std::vector<double> even = lines.Shares(2, 0), withTexts = texts.Shares(2, 0);
    EXPECT_EQ(even, (std::vector<double>{50, 50}));
    ASSERT_EQ(withTexts.size(), 2u);
    EXPECT_GT(withTexts[0], 55);
    EXPECT_EQ(withTexts[0] + withTexts[1], 100);

    TBandLoad whole, first, second;
    for (TBandLoad* l : {&whole, &first, &second}) l->Start(0, 300);
    std::mt19937 random{11};
    std::uniform_real_distribution<double> row(-40, 340);
    for (int k = 0; k < 400; ++k) {
        const double a = row(random), b = row(random);
        whole.AddEntity(std::min(a, b), std::max(a, b));
        (k % 2 ? first : second).AddEntity(std::min(a, b), std::max(a, b));
    }
    first.Merge(second);
    EXPECT_EQ(first.Added(), whole.Added());
    EXPECT_EQ(first.Shares(7, 640), whole.Shares(7, 640));
}

// Against every way of cutting 30 rows into three bands: the dearest band of the shares costs
// what the dearest of the best cut costs, counted in entities met.
TEST(BandLoad, NoOtherCutHasACheaperDearestBand) {
    std::mt19937 random{5};
    std::uniform_int_distribution<int32_t> row(-5, 34), length(0, 3);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TBandLoad load;
        load.Start(0, 30);
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (int k = 0, n = 5 + round; k < n; ++k) {
            const int32_t top = row(random), bottom = top + (k % 4 ? length(random) : 20);
            spans.push_back({top, bottom});
            load.AddEntity(top, bottom);
        }
        const auto met = [&](int32_t a, int32_t b) {
            int32_t count = 0;
            for (const auto& [top, bottom] : spans)
                count += top < b && bottom >= a && bottom >= 0 && top < 30;
            return count;
        };
        int32_t best = INT32_MAX;
        for (int32_t e1 = 1; e1 < 29; ++e1)
            for (int32_t e2 = e1 + 1; e2 < 30; ++e2)
                best = std::min(best, std::max({met(0, e1), met(e1, e2), met(e2, 30)}));
        const std::vector<double> shares = load.Shares(3, 0);
        if (load.Added() == 0) continue;
        ASSERT_EQ(shares.size(), 3u);
        const int32_t e1 = int32_t(shares[0]), e2 = e1 + int32_t(shares[1]);
        EXPECT_EQ(e2 + int32_t(shares[2]), 30);
        EXPECT_EQ(std::max({met(0, e1), met(e1, e2), met(e2, 30)}), best);
    }
}

}  // namespace
}  // namespace rendertest
