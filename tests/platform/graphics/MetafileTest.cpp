#include "platform/graphics/Metafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfReader.h"
#include "platform/graphics/EmfWriter.h"

using namespace platform;

namespace {

// A scene of every kind of output a drawing makes, without antialiasing.
void DrawScene(Canvas& c) {
    c.SetPenColor(RGBColor(200, 0, 0));
    c.MoveTo(2, 2);
    c.LineTo(60, 30);
    c.SetPixel(5, 50, RGBColor(0, 128, 0));
    c.SetBrushColor(RGBColor(0, 0, 200));
    std::vector<TPoint> tri{{10, 60}, {40, 90}, {5, 95}};
    c.Polygon(tri);
    c.SetBrush({RGBColor(0, 120, 0), bsDiagCross});
    c.Ellipse({50, 50, 90, 80});
    c.SetPen(MakeGeometricPen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 3, RGBColor(90, 40, 10)));
    c.Arc(60, 5, 110, 45, 110, 25, 60, 25);
    c.SaveDC();
    c.IntersectClipRect({0, 0, 70, 70});
    c.SetViewportOrg({4, 3});
    c.SetPenColor(RGBColor(10, 10, 10));
    c.SetPenWidth(1);
    c.SetPenStyle(psSolid);
    TPoint pp[] = {{0, 40}, {100, 40}, {0, 44}, {100, 44}};
    int32_t n[] = {2, 2};
    c.PolyPolyline(pp, n, 2);
    c.SetBrush({RGBColor(250, 250, 0), bsSolid});
    c.Rectangle({20, 20, 34, 30});
    c.RestoreDC(-1);
    TFont f;
    f.Height = -15;
    f.Color = RGBColor(0, 0, 90);
    f.Escapement = 300;
    c.SetFont(f);
    c.SetBrushStyle(bsClear);
    c.SetTextAlign(TA_LEFT | TA_BASELINE);
    int32_t dx[] = {9, 12, 9};
    c.ExtTextOut(20, 110, 0, nullptr, "Axz", dx);
    f.Escapement = 0;
    f.Style.Include(fsBold);
    c.SetFont(f);
    c.SetBrush({RGBColor(255, 220, 220), bsSolid});
    c.TextOut(70, 110, "plain");
    TRect box{2, 100, 18, 118};
    c.ExtTextOut(3, 102, ETO_OPAQUE | ETO_CLIPPED, &box, "WW", nullptr);
    Bitmap bmp(3, 2, pf24bit);
    bmp.SetPixel(0, 0, RGBColor(255, 255, 0));
    bmp.SetPixel(2, 1, RGBColor(0, 255, 255));
    c.StretchDraw({100, 60, 118, 72}, bmp);
    c.StretchBlt({100, 74, 109, 80}, bmp, {1, 0, 3, 2}, SRCINVERT);
    c.FillRectF({70, 80, 40, 8},
                TFill::Linear({70, 80}, {110, 80}, {{0, 0xFFFF0000}, {1, 0xFF0000FF}}, false));
    c.DrawLineF({0, 119}, {119, 100}, 2.5, TFill::Solid(0xFFFF00FF));
    TPointF dest[3] = {{90, 90}, {110, 95}, {85, 110}};
    c.DrawImage(bmp, dest, {0, 0, 3, 2}, {});
    c.SetPenColor(RGBColor(0, 90, 0));
    c.BeginPath();
    c.MoveTo(30, 30);
    c.LineTo(45, 30);
    c.LineTo(45, 45);
    c.CloseFigure();
    c.EndPath();
    c.SetBrush({RGBColor(250, 200, 0), bsSolid});
    c.StrokeAndFillPath();
    Region r(TRect{0, 112, 10, 120});
    c.FillRegion(r);
    c.FillRect({112, 40, 118, 46});
    c.SetWorldTransform({2, 0, 0, 2, 0, 0});
    c.SetBrush({RGBColor(128, 0, 128), bsHorizontal});
    c.SetBkMode(bkTransparent);
    c.Rectangle({40, 2, 52, 10});
    c.SetWorldTransform({});
    c.SetPenMode(pmXor);
    c.SetPenColor(RGBColor(255, 255, 255));
    c.MoveTo(0, 70);
    c.LineTo(120, 70);
    c.InvertRect({112, 0, 120, 8});
}

int CountDifferences(const Bitmap& a, const Bitmap& b) {
    int d = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) d += a.Pixel(x, y) != b.Pixel(x, y);
    return d;
}

Bitmap White(int32_t w, int32_t h) {
    Bitmap b(w, h, pf32bit);
    b.Fill(clWhite);
    return b;
}

void SaveForLooking(const Bitmap& b, const std::string& name) {
    if (const char* out = std::getenv("QEL_RENDER_OUT"))
        b.SaveToFile(std::string(out) + "/" + name);
}

}  // namespace

TEST(Metafile, SceneThroughEmfDrawsLikeTheSceneDrawnDirectly) {
    Bitmap direct = White(120, 120);
    DrawScene(direct.GetCanvas());

    Metafile recorded;
    recorded.SetWidth(120);
    recorded.SetHeight(120);
    {
        MetafileCanvas canvas(recorded);
        DrawScene(canvas);
    }
    std::vector<uint8_t> emf = recorded.EmfData();
    ASSERT_FALSE(emf.empty());
    EmfReader reader(emf);
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(reader.DamagedCount(), 0u);

    Bitmap played = White(120, 120);
    PlayEmf(reader, played.GetCanvas());
    SaveForLooking(direct, "metafile-scene-direct.png");
    SaveForLooking(played, "metafile-scene-played.png");
    EXPECT_EQ(CountDifferences(direct, played), 0);

    Metafile loaded;
    loaded.LoadFromBytes(emf);
    EXPECT_EQ(loaded.Width(), 120);
    EXPECT_EQ(loaded.Height(), 120);
    Bitmap drawn = White(120, 120);
    drawn.GetCanvas().StretchDraw({0, 0, 120, 120}, loaded);
    EXPECT_EQ(CountDifferences(direct, drawn), 0);
}

TEST(Metafile, SizeAndHeaderFollowTheMillimetres) {
    Metafile m;
    EXPECT_TRUE(m.Empty());
    m.SetMMWidth(2540);
    m.SetMMHeight(1270);
    EXPECT_EQ(m.Width(), 96);
    EXPECT_EQ(m.Height(), 48);
    {
        MetafileCanvas c(m);
        EXPECT_EQ(c.DeviceSize(), (TSize{96, 48}));
        c.FillRect({0, 0, 10, 10});
    }
    EXPECT_FALSE(m.Empty());
    EmfHeader h = m.Header();
    EXPECT_EQ(h.Frame, (TRect{0, 0, 2540, 1270}));
    EXPECT_EQ(h.Device, (TSize{96, 48}));
    EXPECT_EQ(m.EmfSize(), m.EmfData().size());
    EXPECT_EQ(h.Records, EmfReader(m.EmfData()).Records().size());
}

TEST(Metafile, StreamsKeepTheFileAndRefuseOtherData) {
    Metafile m;
    m.SetWidth(20);
    m.SetHeight(10);
    {
        MetafileCanvas c(m);
        c.SetBrushColor(RGBColor(0, 0, 255));
        c.FillRect({0, 0, 10, 10});
    }
    TMemoryStream s;
    m.SaveToStream(s);
    s.SetPosition(0);
    Metafile back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.EmfData(), m.EmfData());
    Bitmap b = White(40, 20);
    back.Draw(b.GetCanvas(), {0, 0, 40, 20});
    EXPECT_EQ(b.Pixel(19, 19), RGBColor(0, 0, 255)) << "scaled two to one";
    EXPECT_EQ(b.Pixel(20, 5), clWhite);

    std::vector<uint8_t> junk(300, 7);
    TMemoryViewStream bad({junk.data(), junk.size()});
    Metafile refused;
    EXPECT_THROW(refused.LoadFromStream(bad), EMetafileError);
    EXPECT_TRUE(refused.Empty());
}

TEST(Metafile, DamagedRecordsArePassedOverAndTheRestDrawn) {
    EmfWriter w;
    w.CreateBrush({1, {BS_SOLID, RGBColor(255, 0, 0), 0}});
    w.Value(EMR_SELECTOBJECT, 1);
    w.Poly(EMR_POLYGON16, {{}, {{0, 0}, {5, 0}, {5, 5}}});
    w.Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | 8);  // null pen
    w.Rect(EMR_RECTANGLE, {10, 0, 20, 10});
    EmfHeader h;
    h.Bounds = {0, 0, 19, 9};
    h.Device = {20, 10};
    std::vector<uint8_t> bytes = w.Finish(h);
    EmfReader framed(bytes);
    size_t polygon = framed.Records()[3].Offset;
    uint32_t count = 5000;
    std::memcpy(bytes.data() + polygon + 24, &count, 4);

    Metafile m;
    m.LoadFromBytes(bytes);
    EXPECT_EQ(m.SkippedRecords(), 1u);
    Bitmap b = White(20, 10);
    m.Draw(b.GetCanvas(), {0, 0, 20, 10});
    EXPECT_EQ(b.Pixel(2, 1), clWhite) << "the damaged polygon";
    EXPECT_EQ(b.Pixel(15, 5), RGBColor(255, 0, 0)) << "the rectangle after it";
}

TEST(Metafile, AssignSharesAnotherMetafileOrRecordsAnyGraphic) {
    Metafile a;
    a.SetWidth(10);
    a.SetHeight(10);
    {
        MetafileCanvas c(a);
        c.SetBrushColor(RGBColor(0, 200, 0));
        c.FillRect({0, 0, 10, 10});
    }
    Metafile b;
    b.Assign(&a);
    EXPECT_EQ(b.EmfData(), a.EmfData());
    Bitmap green(8, 4, pf24bit);
    green.Fill(RGBColor(0, 200, 0));
    TkwBitmap dib;
    dib.Assign(green);
    Metafile c;
    c.Assign(&dib);
    EXPECT_EQ(c.Width(), 8);
    EXPECT_EQ(c.Height(), 4);
    Bitmap out = White(8, 4);
    c.Draw(out.GetCanvas(), {0, 0, 8, 4});
    EXPECT_EQ(out.Pixel(5, 3), RGBColor(0, 200, 0));
}
