#include "platform/graphics/QtCanvas.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtSupport.h"
#include "platform/graphics/Region.h"

using namespace platform;

// The same canvas draws on any paint device: here a PDF page, as albums and plots are written.
TEST(QtCanvas, DrawsOnAPdfWriter) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(72);
        QtCanvas c(&pdf);
        EXPECT_GT(c.DeviceSize().cx, 0);
        EXPECT_EQ(c.DpiX(), 72);
        c.SetPenColor(RGBColor(255, 0, 0));
        c.MoveTo(10, 10);
        c.LineTo(200, 100);
        c.TextOut(20, 40, "Plan");
        c.Flush();
    }
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 500);
}

TEST(QtCanvas, DrawsOnAQtImageAndLetsItBeReadBetweenCalls) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QtCanvas c(&img);
    c.SetBrushColor(RGBColor(0, 0, 255));
    c.FillRect({0, 0, 5, 5});
    c.Flush();
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 255));
    c.FillRect({5, 5, 10, 10});  // the painter starts again after a flush
    c.Flush();
    EXPECT_EQ(img.pixel(7, 7), qRgb(0, 0, 255));
}

// A clip of several rectangles, set after a rectangle clip was dropped and something was drawn
// without a clip, still limits what is drawn: a sheet's second viewport with a hole in it.
TEST(QtCanvas, ARegionClipHoldsAfterTheClipWasDropped) {
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QtCanvas c(&img);
    c.SetPenColor(RGBColor(255, 0, 0));
    const int32_t saved = c.SaveDC();
    const Region first(TRect{0, 0, 5, 10});
    c.SelectClipRegion(&first);
    c.MoveTo(0, 1);
    c.LineTo(20, 1);
    c.RestoreDC(saved);
    c.MoveTo(0, 3);
    c.LineTo(2, 3);
    Region band(TRect{5, 0, 15, 10});
    const Region hole(TRect{8, 0, 12, 10});
    band.CombineWith(hole, RGN_XOR);
    c.SelectClipRegion(&band);
    c.MoveTo(0, 5);
    c.LineTo(20, 5);
    c.Flush();
    std::string row;
    for (int x = 0; x < 20; ++x) row += img.pixel(x, 5) == qRgb(255, 255, 255) ? '.' : '#';
    EXPECT_EQ(row, ".....###....###.....");
}

namespace {

// Lines of a fixed seed, some leaving the device, with the pen changed now and then.
void DrawScene(Canvas& c, int32_t kind) {
    uint32_t seed = 7;
    auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(range)) - 10;
    };
    const TColor colours[] = {RGBColor(255, 0, 0), RGBColor(0, 128, 0), RGBColor(0, 0, 255)};
    for (int32_t i = 0; i < 300; ++i) {
        if (i % 7 == 0) c.SetPenColor(colours[(i / 7) % 3]);
        if (kind == 1 && i == 150) {
            // A clip set in the middle of a run of one pen.
            const Region band(TRect{10, 5, 50, 40});
            c.SelectClipRegion(&band);
        }
        if (kind == 2 && i % 50 == 25) {
            c.SetBrush({RGBColor(200, 200, 0), bsSolid});
            c.FillRect({next(60), next(60), next(60) + 20, next(60) + 20});
        }
        if (kind == 3 && i == 100) c.SetPenMode(pmXor);
        if (kind == 4 && i % 40 == 0) c.SetPenWidth(i % 80 == 0 ? 3 : 1);
        if (i % 5 == 3) {
            const TPoint poly[4] = {{next(80), next(80)},
                                    {next(80), next(80)},
                                    {next(80), next(80)},
                                    {next(80), next(80)}};
            if (i % 2) {
                c.Polyline(poly, 4);
            } else {
                // A closed outline, as curves are stroked.
                c.BeginPath();
                c.Polyline(poly, 4);
                c.CloseFigure();
                c.EndPath();
                c.StrokePath();
            }
        } else {
            c.MoveTo(next(80), next(80));
            c.LineTo(next(80), next(80));
        }
    }
}

}  // namespace

// Lines held back in a batch come out as the same pixels as lines drawn one call each, whatever
// changes between them: pens, clips, fills, raster modes and widths.
TEST(QtCanvas, ABatchDrawsThePixelsOfSingleCalls) {
    for (int32_t kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        QImage single(64, 64, QImage::Format_RGB32), batched(64, 64, QImage::Format_RGB32);
        single.fill(Qt::white);
        batched.fill(Qt::white);
        {
            QtCanvas c(&single);
            DrawScene(c, kind);
        }
        {
            QtCanvas c(&batched);
            c.BeginBatch();
            DrawScene(c, kind);
            c.EndBatch();
            c.Flush();
        }
        EXPECT_TRUE(single == batched);
    }
}

namespace {

// Figures that stress where segments meet: steps of a pixel or two in every direction, turns
// back on themselves, long lines leaving the device far out, rings closed by a repeated point.
std::vector<std::vector<TPoint>> Figures(uint32_t seed, int32_t size) {
    auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(range));
    };
    std::vector<std::vector<TPoint>> figures;
    for (int32_t i = 0; i < 400; ++i) {
        std::vector<TPoint> f{{next(size), next(size)}};
        const int32_t kind = i % 4, count = 2 + next(12);
        for (int32_t k = 1; k < count; ++k) {
            const TPoint& p = f.back();
            if (kind == 0)
                f.push_back({p.X + next(7) - 3, p.Y + next(7) - 3});
            else if (kind == 1)
                f.push_back({next(size * 3) - size, next(size * 3) - size});
            else if (kind == 2)
                f.push_back({p.X + (k % 2 ? 9 : -8), p.Y + next(3) - 1});
            else
                f.push_back({next(size), next(size)});
        }
        if (i % 7 == 0) f.push_back(f.front());
        if (i % 50 == 0) f = {{-2000000, 5}, {size / 2, size / 3}, {size + 900000, -700000}};
        figures.push_back(std::move(f));
    }
    return figures;
}

// Figures of eight seeds: thousands of parts for the large batches.
std::vector<std::vector<TPoint>> ManyFigures(int32_t size) {
    std::vector<std::vector<TPoint>> figures;
    for (uint32_t seed = 1; seed <= 8; ++seed)
        for (auto& f : Figures(seed * 977, size)) figures.push_back(std::move(f));
    return figures;
}

// The clips and origins the large batches are drawn under.
struct ClipAndOrigin {
    TRect clip;
    TPoint origin;
};
constexpr ClipAndOrigin kLargeBatchCases[] = {{{0, 0, 0, 0}, {0, 0}}, {{5, 9, 70, 61}, {-7, 4}}};

// The large batches' parts of one pixel and small boxes, each in a colour of its own.
void DrawPixelOrBox(Canvas& canvas, size_t i, TPoint at, TColor colour, bool pixel) {
    if (pixel) return canvas.SetPixel(at.X, at.Y, colour ^ 0x00FF00);
    canvas.SetBrush({colour ^ 0xFF, bsSolid});
    const int32_t w = int32_t(i % 6), h = int32_t(i % 4);
    const TPoint box[4] = {{at.X, at.Y + h}, {at.X + w, at.Y + h}, {at.X + w, at.Y}, at};
    canvas.Polygon(box, 4);
}

int32_t DifferingPixels(const QImage& a, const QImage& b) {
    int32_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

}  // namespace

// Thin lines of a batch, written without the painter, set exactly the pixels Qt sets for the
// same figures: in each 32-bit format, under a clip rectangle or none, shifted by the origin.
TEST(QtCanvas, BatchedThinLinesSetThePixelsOfQtsStroker) {
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied};
    struct Case {
        TRect clip;
        TPoint origin;
    };
    const Case cases[] = {{{0, 0, 0, 0}, {0, 0}},
                          {{7, 3, 61, 50}, {0, 0}},
                          {{0, 0, 0, 0}, {-13, 21}},
                          {{20, 0, 90, 90}, {5, -6}}};
    const int32_t size = 90;
    for (QImage::Format format : formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << format << " clip " << c.clip.Left << " origin " << c.origin.X);
            const auto figures = Figures(uint32_t(format) * 31 + uint32_t(c.clip.Left), size);
            QImage expected(size, size, format), written(size, size, format);
            expected.fill(qRgb(255, 255, 255));
            written.fill(qRgb(255, 255, 255));
            {
                QPainter p(&expected);
                if (c.clip.Right > 0)
                    p.setClipRect(QRect(c.clip.Left, c.clip.Top, c.clip.Width(), c.clip.Height()));
                p.translate(c.origin.X, c.origin.Y);
                QPen pen(Qt::black, 0);
                pen.setCosmetic(true);
                pen.setCapStyle(Qt::FlatCap);
                for (size_t i = 0; i < figures.size(); ++i) {
                    pen.setColor(ToQColor(TColor(i * 0x2F1B07u) & 0xFFFFFF));
                    p.setPen(pen);
                    std::vector<QPoint> q;
                    for (const TPoint& t : figures[i]) q.emplace_back(t.X, t.Y);
                    if (i % 3 == 2)
                        p.drawPolygon(q.data(), int(q.size()));
                    else
                        p.drawPolyline(q.data(), int(q.size()));
                }
            }
            {
                QtCanvas canvas(&written);
                if (c.clip.Right > 0) canvas.IntersectClipRect(c.clip);
                canvas.SetViewportOrg(c.origin);
                canvas.BeginBatch();
                for (size_t i = 0; i < figures.size(); ++i) {
                    canvas.SetPenColor(TColor(i * 0x2F1B07u) & 0xFFFFFF);
                    const auto& f = figures[i];
                    if (i % 6 == 5) {
                        canvas.ClosedPolyline(f.data(), f.size());
                    } else if (i % 3 == 2) {
                        canvas.BeginPath();
                        canvas.Polyline(f.data(), f.size());
                        canvas.CloseFigure();
                        canvas.EndPath();
                        canvas.StrokePath();
                    } else {
                        canvas.Polyline(f.data(), f.size());
                    }
                }
                canvas.EndBatch();
                canvas.Flush();
            }
            EXPECT_EQ(DifferingPixels(expected, written), 0);
        }
    }
}

// A point repeated inside a figure draws nothing, whether Qt or the batch draws it: texts'
// outlines, rounded to the device, leave such repeats out but keep the last two points, on which
// the joint where a ring closes depends. Filled figures and lines, batched and not.
TEST(QtCanvas, APointRepeatedInsideAFigureDrawsNothing) {
    const int32_t size = 70;
    const auto figures = Figures(11, size);
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        auto draw = [&](bool repeats) {
            QImage img(size, size, QImage::Format_RGB32);
            img.fill(qRgb(255, 255, 255));
            QtCanvas canvas(&img);
            if (batch) canvas.BeginBatch();
            for (size_t i = 0; i < figures.size(); ++i) {
                std::vector<TPoint> f;
                const auto& from = figures[i];
                for (size_t k = 0; k < from.size(); ++k) {
                    f.push_back(from[k]);
                    if (repeats && k % 3 == 0 && k + 2 < from.size()) f.push_back(from[k]);
                }
                canvas.SetPenColor(TColor(i * 0x2F1B07u) & 0xFFFFFF);
                canvas.SetBrush({TColor(i * 0x0B3C61u) & 0xFFFFFF, bsSolid});
                const int32_t count = int32_t(f.size());
                if (i % 2)
                    canvas.PolyPolygon(f.data(), &count, 1);
                else
                    canvas.Polyline(f.data(), f.size());
            }
            if (batch) canvas.EndBatch();
            canvas.Flush();
            return img;
        };
        EXPECT_TRUE(draw(false) == draw(true));
    }
}

// Lines under a clip rectangle set exactly the pixels of the same lines drawn without it that lie
// inside it: lines of every slope (flat, steep, diagonal, one pixel off either axis) crossing
// clips of one row or column, bands, small boxes and clips at the device's edges, some leaving
// the device far out, written forward (few parts) and from the batch's end (many), shifted.
TEST(QtCanvas, ThinLinesUnderAClipSetTheUncutLinesPixelsInsideIt) {
    const int32_t w = 180, h = 120;
    struct Lines {
        int32_t count;
        TPoint origin;
    };
    const Lines batches[] = {{300, {0, 0}}, {1500, {0, 0}}, {1500, {-17, 11}}};
    static const TRect clips[] = {{0, 37, w, 38},    {0, 50, w, 52},    {0, 40, w, 60},
                                  {61, 0, 62, h},    {70, 0, 79, h},    {33, 21, 34, 22},
                                  {29, 17, 101, 83}, {0, 0, 9, 7},      {w - 5, h - 3, w, h},
                                  {0, 112, w, h},    {-50, -50, 3, 200}};
    const auto draw = [&](QImage& img, const Lines& b, const TRect* clip) {
        img.fill(qRgb(255, 255, 255));
        QtCanvas canvas(&img);
        if (clip) canvas.IntersectClipRect(*clip);
        canvas.SetViewportOrg(b.origin);
        canvas.BeginBatch();
        uint32_t seed = uint32_t(b.count) + uint32_t(b.origin.X);
        auto next = [&seed](int32_t lo, int32_t hi) {
            seed = seed * 1103515245u + 12345u;
            return lo + int32_t((seed >> 8) % uint32_t(hi - lo + 1));
        };
        for (int32_t i = 0; i < b.count; ++i) {
            canvas.SetPenColor(TColor(i * 0x2F1B07u + 1) & 0xFFFFFF);
            const TPoint from{next(-30, w + 30), next(-30, h + 30)};
            TPoint to;
            switch (i % 6) {
                case 0:  // flat
                    to = {next(-30, w + 30), from.Y + next(-4, 4)};
                    break;
                case 1:  // steep
                    to = {from.X + next(-4, 4), next(-30, h + 30)};
                    break;
                case 2: {  // diagonal, and a pixel off it either way
                    const int32_t d = next(-100, 100);
                    to = {from.X + d, from.Y + (i % 4 == 0 ? d : -d) + next(-1, 1)};
                    break;
                }
                case 3:  // far out
                    to = {next(-900000, 900000), next(-900000, 900000)};
                    break;
                default:
                    to = {next(-30, w + 30), next(-30, h + 30)};
            }
            const TPoint line[3] = {from, to, {to.X + next(-9, 9), to.Y + next(-9, 9)}};
            canvas.Polyline(line, i % 5 == 0 ? 3 : 2);
        }
        // Last, so that they show: upright lines on and beside every clip's edges.
        canvas.SetPenColor(RGBColor(200, 0, 0));
        for (const TRect& c : clips)
            for (const int32_t d : {-1, 0}) {
                const TPoint upright[4][2] = {{{-5, c.Top + d}, {w + 5, c.Top + d}},
                                              {{w / 3, c.Bottom + d}, {-5, c.Bottom + d}},
                                              {{c.Left + d, -5}, {c.Left + d, h / 2}},
                                              {{c.Right + d, h + 5}, {c.Right + d, -5}}};
                for (const auto& line : upright) canvas.Polyline(line, 2);
            }
        canvas.EndBatch();
        canvas.Flush();
    };
    for (const Lines& b : batches) {
        QImage uncut(w, h, QImage::Format_RGB32);
        draw(uncut, b, nullptr);
        for (const TRect& clip : clips) {
            SCOPED_TRACE(testing::Message()
                         << b.count << " lines, clip " << clip.Left << "," << clip.Top << " "
                         << clip.Right << "," << clip.Bottom << " origin " << b.origin.X);
            QImage cut(w, h, QImage::Format_RGB32);
            draw(cut, b, &clip);
            int32_t differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool inside =
                        x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
                    differing +=
                        cut.pixel(x, y) != (inside ? uncut.pixel(x, y) : qRgb(255, 255, 255));
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

// A canvas split into bands gives each about its share of the visible rows, a row at least and
// no more bands than rows, top to bottom with none left out; each band draws only into its rows.
TEST(QtCanvas, BandsTakeTheirShareOfTheVisibleRows) {
    struct Case {
        const char* name;
        TRect clip;
        std::vector<double> shares;
        std::vector<int32_t> tops;  // and the visible rows' end
    };
    const Case cases[] = {
        {"equal", {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 25, 50, 75, 100}},
        {"unequal", {0, 0, 0, 0}, {1, 3}, {0, 25, 100}},
        {"under the clip", {0, 10, 8, 30}, {.2, .3, .5}, {10, 14, 20, 30}},
        {"a row at least", {0, 0, 0, 0}, {0, 1000, 0}, {0, 1, 99, 100}},
        {"more bands than rows", {0, 40, 8, 43}, {1, 1, 1, 1, 1}, {40, 41, 42, 43}},
        {"no share", {0, 0, 0, 0}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp(8, 100, pf32bit);
        bmp.Fill(clWhite);
        Canvas& canvas = bmp.GetCanvas();
        if (c.clip.Right > 0) canvas.IntersectClipRect(c.clip);
        std::vector<std::unique_ptr<Canvas>> bands = canvas.SplitIntoBands(c.shares);
        ASSERT_EQ(bands.size() + (c.tops.empty() ? 0 : 1), c.tops.size());
        for (size_t k = 0; k < bands.size(); ++k) {
            bands[k]->SetBrush({TColor(k + 1), bsSolid});
            bands[k]->FillRect({0, 0, 8, 100});
        }
        bands.clear();
        for (int32_t y = 0; y < 100; ++y) {
            TColor expected = clWhite;
            for (size_t k = 0; k + 1 < c.tops.size(); ++k)
                if (y >= c.tops[k] && y < c.tops[k + 1]) expected = TColor(k + 1);
            EXPECT_EQ(bmp.Pixel(3, y), expected) << "row " << y;
        }
    }
}

// A closed polyline draws what the path of its one closed figure draws, whether the batch takes
// it straight or it goes through the path: thin and wide pens, in a batch and outside one, a
// path begun before it dropped.
TEST(QtCanvas, AClosedPolylineDrawsAsThePathOfItsFigure) {
    const int32_t size = 70;
    const auto figures = Figures(77, size);
    for (const int32_t width : {1, 3}) {
        for (const bool batched : {true, false}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " batched " << batched);
            QImage expected(size, size, QImage::Format_RGB32),
                written(size, size, expected.format());
            const auto draw = [&](QImage& img, bool asPolyline) {
                img.fill(qRgb(255, 255, 255));
                QtCanvas canvas(&img);
                canvas.SetPenWidth(width);
                if (batched) canvas.BeginBatch();
                for (size_t i = 0; i < figures.size(); ++i) {
                    const auto& f = figures[i];
                    canvas.SetPenColor(TColor(i * 0x2F1B07u) & 0xFFFFFF);
                    // An unfinished path left open before the figure is dropped either way.
                    canvas.BeginPath();
                    canvas.Polyline(f.data(), f.size());
                    if (asPolyline) {
                        canvas.ClosedPolyline(f.data(), f.size());
                        continue;
                    }
                    canvas.BeginPath();
                    canvas.Polyline(f.data(), f.size());
                    canvas.CloseFigure();
                    canvas.EndPath();
                    canvas.StrokePath();
                }
                if (batched) canvas.EndBatch();
                canvas.Flush();
            };
            draw(expected, false);
            draw(written, true);
            EXPECT_TRUE(written == expected);
        }
    }
}

// Upright boxes of a solid brush that a batch holds back with its lines (tiny texts are drawn
// so) and the outlines of filled figures come out as Qt fills and outlines them one by one, in
// the order drawn: boxes of no width or height, across the clip and the device's edges, of
// either winding, among lines, slanted four-corner figures and rings round a hole, in each
// 32-bit format, under a clip or none, shifted.
TEST(QtCanvas, BatchedBoxesComeOutAsDrawnOneByOne) {
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied};
    const TRect clips[] = {{0, 0, 0, 0}, {7, 3, 41, 50}};
    const TPoint origins[] = {{0, 0}, {-9, 13}};
    const int32_t size = 60;
    for (QImage::Format format : formats)
        for (const TRect& clip : clips)
            for (const TPoint& origin : origins) {
                SCOPED_TRACE(testing::Message()
                             << format << " clip " << clip.Left << " origin " << origin.X);
                auto draw = [&](QImage& img, bool batch) {
                    img.fill(qRgb(255, 255, 255));
                    QtCanvas canvas(&img);
                    if (clip.Right > 0) canvas.IntersectClipRect(clip);
                    canvas.SetViewportOrg(origin);
                    if (batch) canvas.BeginBatch();
                    uint32_t seed = 7;
                    auto next = [&seed](int32_t range) {
                        seed = seed * 1103515245u + 12345u;
                        return int32_t((seed >> 8) % uint32_t(range));
                    };
                    for (int32_t i = 0; i < 600; ++i) {
                        canvas.SetPenColor(TColor(i * 0x2F1B07u) & 0xFFFFFF);
                        const int32_t x = next(size + 20) - 10, y = next(size + 20) - 10;
                        if (i % 5 == 0) {
                            const TPoint line[2] = {{x, y}, {next(size), next(size)}};
                            canvas.Polyline(line, 2);
                            continue;
                        }
                        const int32_t w = next(7), h = next(7);
                        canvas.SetBrush({TColor(i * 0x0B3C61u) & 0xFFFFFF, bsSolid});
                        TPoint box[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
                        if (i % 4 == 1) std::swap(box[1], box[3]);
                        if (i % 9 == 2) box[2].X += 1;  // slanted: filled by Qt
                        if (i % 11 == 3) {
                            // A letter's outline: a ring round a hole, filled by winding.
                            const TPoint parts[8] = {box[0],
                                                     box[1],
                                                     box[2],
                                                     box[3],
                                                     {x + 1, y + 1},
                                                     {x + w - 1, y + 1},
                                                     {x + w - 1, y + h - 1},
                                                     {x + 1, y + h - 1}};
                            const int32_t counts[2] = {4, 4};
                            canvas.SetPolyFillMode(i % 2 ? pfmWinding : pfmAlternate);
                            canvas.PolyPolygon(parts, counts, 2);
                            continue;
                        }
                        canvas.Polygon(box, 4);
                    }
                    if (batch) canvas.EndBatch();
                    canvas.Flush();
                };
                QImage expected(size, size, format), written(size, size, format);
                draw(expected, false);
                draw(written, true);
                EXPECT_EQ(DifferingPixels(expected, written), 0);
            }
}

// A batch of thousands of parts over a small device is written from its last part to its
// first, each pixel by the last part to set it, and parts under later ones are skipped: it
// comes out as the same parts drawn one by one in order, with figures of every kind (long,
// far out, of one-pixel steps, rings), closed figures, boxes and single pixels, under a clip or
// none, shifted by the origin. Few parts cover the device at first, so both the drawn and the
// skipped ways are taken.
TEST(QtCanvas, ALargeBatchWrittenFromItsEndComesOutAsDrawnInOrder) {
    const int32_t size = 72;
    const std::vector<std::vector<TPoint>> figures = ManyFigures(size);
    for (const ClipAndOrigin& c : kLargeBatchCases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip.Left << " origin " << c.origin.X);
        auto draw = [&](QImage& img, bool batch) {
            img.fill(qRgb(255, 255, 255));
            QtCanvas canvas(&img);
            if (c.clip.Right > 0) canvas.IntersectClipRect(c.clip);
            canvas.SetViewportOrg(c.origin);
            if (batch) canvas.BeginBatch();
            for (size_t i = 0; i < figures.size(); ++i) {
                const TColor colour = TColor(i * 0x2F1B07u) & 0xFFFFFF;
                canvas.SetPenColor(colour);
                const std::vector<TPoint>& f = figures[i];
                const TPoint at = f.front();
                switch (i % 5) {
                    case 0:
                    case 1:
                        DrawPixelOrBox(canvas, i, at, colour, i % 5 == 0);
                        break;
                    case 2:
                        canvas.BeginPath();
                        canvas.Polyline(f.data(), f.size());
                        canvas.CloseFigure();
                        canvas.EndPath();
                        canvas.StrokePath();
                        break;
                    default:
                        canvas.Polyline(f.data(), f.size());
                        break;
                }
            }
            if (batch) canvas.EndBatch();
            canvas.Flush();
        };
        QImage expected(size, size, QImage::Format_RGB32),
            written(size, size, QImage::Format_RGB32);
        draw(expected, false);
        draw(written, true);
        EXPECT_EQ(DifferingPixels(expected, written), 0);
    }
}

// Parts given from the front, the last drawn first, each pixel keeping the first colour to
// reach it, come out as the same parts drawn in order: figures of every kind, closed ones,
// boxes with their outline and single pixels, under a clip or none, shifted. A pixel forced
// shows over whatever set it.
TEST(QtCanvas, PartsGivenFromTheFrontComeOutAsDrawnInOrder) {
    const int32_t size = 72;
    const std::vector<std::vector<TPoint>> figures = ManyFigures(size);
    const auto part = [&figures](Canvas& canvas, size_t i) {
        const TColor colour = TColor(i * 0x2F1B07u) & 0xFFFFFF;
        canvas.SetPenColor(colour);
        const std::vector<TPoint>& f = figures[i];
        const TPoint at = f.front();
        switch (i % 4) {
            case 0:
            case 1:
                DrawPixelOrBox(canvas, i, at, colour, i % 4 == 0);
                break;
            case 2:
                canvas.ClosedPolyline(f.data(), f.size());
                break;
            default:
                canvas.Polyline(f.data(), f.size());
                break;
        }
    };
    for (const ClipAndOrigin& c : kLargeBatchCases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip.Left << " origin " << c.origin.X);
        QImage expected(size, size, QImage::Format_RGB32),
            written(size, size, QImage::Format_RGB32);
        for (QImage* img : {&expected, &written}) {
            img->fill(qRgb(255, 255, 255));
            QtCanvas canvas(img);
            if (c.clip.Right > 0) canvas.IntersectClipRect(c.clip);
            canvas.SetViewportOrg(c.origin);
            canvas.BeginBatch();
            if (img == &expected) {
                for (size_t i = 0; i < figures.size(); ++i) part(canvas, i);
                // The last pixel again, after a figure over it.
                canvas.SetPixel(20, 20, 0x123456);
            } else {
                ASSERT_TRUE(canvas.BeginFrontFirst());
                const bool before = canvas.PixelSetFromFront(20, 20);
                for (size_t i = figures.size(); i-- > 0;) part(canvas, i);
                if (!before) canvas.ForcePixelFromFront(20, 20, 0x123456);
                EXPECT_TRUE(canvas.PixelSetFromFront(20, 20));
                EXPECT_TRUE(canvas.PixelSetFromFront(-500, 20));
                EXPECT_TRUE(canvas.EndFrontFirst());
            }
            canvas.EndBatch();
            canvas.Flush();
        }
        EXPECT_EQ(DifferingPixels(expected, written), 0);
    }
}

// A device of ragged size whose every pixel is set from the front but one: no box holding that
// pixel counts as covered, wherever it lies among the tiles the canvas counts by; with none
// left out, every box does.
TEST(QtCanvas, NoBoxHoldingAnUnsetPixelCountsAsCoveredFromTheFront) {
    const int32_t width = 38, height = 22;
    QImage img(width, height, QImage::Format_RGB32);
    for (int32_t hole = -1; hole < width * height; ++hole) {
        const int32_t hx = hole % width, hy = hole / width;
        QtCanvas canvas(&img);
        canvas.BeginBatch();
        ASSERT_TRUE(canvas.BeginFrontFirst());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (y * width + x != hole) canvas.ForcePixelFromFront(x, y, 0x445566);
        const TRect boxes[] = {{0, 0, width - 1, height - 1},    {hx, hy, hx, hy},
                               {hx - 1, hy - 1, hx + 1, hy + 1}, {0, hy, width - 1, hy},
                               {hx, 0, hx, height - 1},          {hx - 5, hy - 9, hx + 7, hy + 3}};
        for (const TRect& box : boxes)
            EXPECT_EQ(canvas.CoveredFromFront(box), hole < 0)
                << "hole " << hx << ", " << hy << " box " << box.Left << ", " << box.Top;
        EXPECT_TRUE(canvas.EndFrontFirst());
        canvas.EndBatch();
    }
}

// A figure asked about from the front counts as covered exactly when drawing it afterwards
// changes no pixel: figures of two and three points, long and short, some running off the
// device, over lines drawn from the front that leave gaps between them.
TEST(QtCanvas, AFigureIsCoveredFromTheFrontExactlyWhenDrawingItChangesNothing) {
    const int32_t width = 40, height = 30;
    std::mt19937 random(7);
    const auto coordinate = [&](int32_t size) {
        return std::uniform_int_distribution<int32_t>(-4, size + 4)(random);
    };
    std::vector<std::array<TPoint, 2>> under(70);
    for (auto& line : under)
        line = {TPoint{coordinate(width), coordinate(height)},
                TPoint{coordinate(width), coordinate(height)}};
    int32_t covered = 0;
    for (int32_t k = 0; k < 300; ++k) {
        const TPoint a{coordinate(width), coordinate(height)};
        // Most figures short, so that some fall wholly on the lines.
        const int32_t reach = k % 3 == 0 ? width : 3;
        const auto near = [&](TPoint p) {
            return TPoint{p.X + std::uniform_int_distribution<int32_t>(-reach, reach)(random),
                          p.Y + std::uniform_int_distribution<int32_t>(-reach, reach)(random)};
        };
        const TPoint b = near(a);
        const TPoint figure[3] = {a, b, near(b)};
        const int32_t count = k % 2 == 0 ? 2 : 3;
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::white);
        QtCanvas canvas(&img);
        canvas.BeginBatch();
        ASSERT_TRUE(canvas.BeginFrontFirst());
        canvas.SetPenColor(0x000000);
        for (const auto& line : under) canvas.Polyline(line.data(), 2);
        const bool asked = canvas.FigureCoveredFromFront(figure, count);
        const QImage before = img.copy();
        canvas.SetPenColor(0x0000FF);
        canvas.Polyline(figure, size_t(count));
        EXPECT_TRUE(canvas.EndFrontFirst());
        canvas.EndBatch();
        canvas.Flush();
        EXPECT_EQ(asked, img == before) << "figure " << k;
        covered += asked;
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(covered, 30);
    EXPECT_LT(covered, 270);
}

// A part that cannot be written straight (a wide pen, a fill Qt draws) fails drawing from the
// front: nothing more is written, every box counts as covered, and the end puts back the pixels
// as they were before it began. A canvas with no batch open, or antialiased, does not begin.
TEST(QtCanvas, DrawingFromTheFrontFailsWholeAndPutsThePixelsBack) {
    const int32_t size = 40;
    QImage before(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) before.setPixel(x, y, qRgb(x * 6, y * 6, 99));
    const auto spoilers = std::vector<std::function<void(Canvas&)>>{
        [](Canvas& c) {
            c.SetPenWidth(3);
            const TPoint line[2] = {{0, 0}, {30, 30}};
            c.Polyline(line, 2);
        },
        [](Canvas& c) {
            const TPoint slanted[4] = {{2, 2}, {20, 3}, {22, 20}, {3, 18}};
            c.SetBrush({0x00FF00, bsSolid});
            c.Polygon(slanted, 4);
        }};
    {
        // A box over the whole device covers every box within it.
        QImage img = before.copy();
        QtCanvas canvas(&img);
        canvas.BeginBatch();
        ASSERT_TRUE(canvas.BeginFrontFirst());
        EXPECT_FALSE(canvas.CoveredFromFront({3, 3, 9, 9}));
        canvas.SetBrush({0x00FF00, bsSolid});
        const TPoint box[4] = {{0, size}, {size, size}, {size, 0}, {0, 0}};
        canvas.Polygon(box, 4);
        EXPECT_TRUE(canvas.CoveredFromFront({3, 3, 9, 9}));
        EXPECT_TRUE(canvas.EndFrontFirst());
        canvas.EndBatch();
    }
    for (const auto& spoil : spoilers) {
        QImage img = before.copy();
        {
            QtCanvas canvas(&img);
            canvas.BeginBatch();
            ASSERT_TRUE(canvas.BeginFrontFirst());
            canvas.SetPenColor(0x0000FF);
            const TPoint first[2] = {{0, 10}, {39, 10}};
            canvas.Polyline(first, 2);
            EXPECT_FALSE(canvas.CoveredFromFront({0, 0, 5, 5}));
            spoil(canvas);
            EXPECT_TRUE(canvas.CoveredFromFront({0, 0, 5, 5}));
            canvas.SetPenWidth(0);
            const TPoint after[2] = {{0, 20}, {39, 20}};
            canvas.Polyline(after, 2);
            EXPECT_FALSE(canvas.EndFrontFirst());
            canvas.EndBatch();
            canvas.Flush();
        }
        EXPECT_TRUE(img == before);
    }
    QImage img = before.copy();
    QtCanvas canvas(&img);
    EXPECT_FALSE(canvas.BeginFrontFirst());
    canvas.BeginBatch();
    canvas.SetAntialiasing(true);
    EXPECT_FALSE(canvas.BeginFrontFirst());
    canvas.EndBatch();
}

// What a batch holds back is drawn before anything reads or draws over it.
TEST(QtCanvas, ABatchIsDrawnBeforeAPixelIsReadOrCovered) {
    Bitmap bmp(20, 20);
    bmp.Fill(clWhite);
    Canvas& c = bmp.GetCanvas();
    c.BeginBatch();
    c.SetPenColor(RGBColor(255, 0, 0));
    c.MoveTo(0, 5);
    c.LineTo(20, 5);
    EXPECT_EQ(c.GetPixel(10, 5), RGBColor(255, 0, 0));
    c.MoveTo(0, 10);
    c.LineTo(20, 10);
    // A fill over the second line comes after it.
    c.SetBrush({RGBColor(0, 0, 255), bsSolid});
    c.FillRect({8, 8, 12, 12});
    c.EndBatch();
    EXPECT_EQ(bmp.Pixel(10, 10), RGBColor(0, 0, 255));
    EXPECT_EQ(bmp.Pixel(3, 10), RGBColor(255, 0, 0));
}

namespace {

struct TextCase {
    const char* text;
    const char* font;
    int32_t height;
    int32_t escapement;
    uint32_t align;
    bool advances;  // each character placed 9 pixels on from the last
    TFontStyles style;
    bool noAntialias;
};

TFont FontOf(const TextCase& c) {
    TFont f;
    f.Name = c.font;
    f.Height = c.height;
    f.Escapement = c.escapement;
    f.Style = c.style;
    f.NoAntialias = c.noAntialias;
    f.Color = RGBColor(20, 40, 200);
    return f;
}

// The text as Qt's own drawText puts it on the image, placed the way the canvas places it.
QImage QtsText(const TextCase& c, QSize size, QPoint at) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont font = ToQFont(FontOf(c));
    const QFontMetricsF fm(font);
    const QString s = QString::fromUtf8(c.text);
    std::vector<QString> chars;
    for (char32_t u : s.toUcs4()) chars.push_back(QString::fromUcs4(&u, 1));
    const double width = c.advances ? 9.0 * double(chars.size()) : fm.horizontalAdvance(s);
    const uint32_t h = c.align & TA_HMASK, v = c.align & TA_VMASK;
    const double x0 = h == TA_CENTER ? -width / 2 : h == TA_RIGHT ? -width : 0;
    const double y = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -fm.descent() : fm.ascent();
    p.translate(at);
    p.rotate(-c.escapement / 10.0);
    p.setFont(font);
    p.setPen(ToQColor(FontOf(c).Color));
    if (!c.advances) {
        p.drawText(QPointF(x0, y), s);
        return img;
    }
    for (size_t i = 0; i < chars.size(); ++i)
        p.drawText(QPointF(x0 + 9.0 * double(i), y), chars[i]);
    return img;
}

void CanvasText(QtCanvas& canvas, const TextCase& c, QPoint at) {
    canvas.SetFont(FontOf(c));
    canvas.SetTextAlign(c.align);
    canvas.SetBrushStyle(bsClear);
    const std::string text = c.text;
    if (!c.advances) {
        canvas.TextOut(at.x(), at.y(), text);
        return;
    }
    const std::vector<int32_t> advances(text.size(), 9);
    canvas.ExtTextOut(at.x(), at.y(), 0, nullptr, text, advances.data());
}

const TextCase kTexts[] = {
    {"Plan 1:50", "DejaVu Sans", -13, 0, TA_LEFT | TA_BASELINE, false, {}, false},
    {"AVATAR To Wa office", "Liberation Serif", -17, 450, TA_CENTER | TA_TOP, false, {}, false},
    {"\xc3\x98 12.5 \xc2\xb1"
     "0.1\xc2\xb0",
     "DejaVu Sans",
     -11,
     300,
     TA_RIGHT | TA_BOTTOM,
     false,
     {},
     false},
    {"Section A-A", "Liberation Sans", -9, 900, TA_LEFT | TA_BASELINE, true, {fsBold}, false},
    {"Kote", "DejaVu Sans Mono", -15, 1800, TA_CENTER | TA_BASELINE, true, {}, true},
    {"Fil\xc3\xa9 fi", "No Such Family", -12, 100, TA_CENTER | TA_TOP, false, {fsItalic}, false},
    {"\xe4\xb8\xad\xe6\x96\x87",
     "WenQuanYi Zen Hei",
     -14,
     0,
     TA_LEFT | TA_BASELINE,
     false,
     {},
     false},
    // Mixed scripts, marks, right-to-left text and decorations keep to Qt's drawText.
    {"Plan \xe4\xb8\xad\xe6\x96\x87",
     "DejaVu Sans",
     -13,
     0,
     TA_LEFT | TA_BASELINE,
     false,
     {},
     false},
    {"e\xcc\x81\xcc\xa3 x", "DejaVu Sans", -16, 0, TA_LEFT | TA_BASELINE, false, {}, false},
    {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc",
     "DejaVu Sans",
     -13,
     0,
     TA_RIGHT | TA_BASELINE,
     false,
     {},
     false},
    {"Under",
     "DejaVu Sans",
     -13,
     150,
     TA_LEFT | TA_BASELINE,
     false,
     {fsUnderline, fsStrikeOut},
     false},
};

}  // namespace

// Texts drawn again in a later frame come out of what the first frame laid out: both frames
// set the pixels of Qt's drawText, whatever the script, font, angle, alignment or advances.
TEST(QtCanvas, TextKeptFromAnEarlierFrameSetsThePixelsOfQtsText) {
    const QSize size(160, 120);
    const QPoint at(80, 60);
    QImage img(size, QImage::Format_RGB32);
    QtCanvas canvas(&img);
    for (int frame = 0; frame < 2; ++frame) {
        for (const TextCase& c : kTexts) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " '" << c.text << "'");
            img.fill(Qt::white);
            CanvasText(canvas, c, at);
            canvas.Flush();
            EXPECT_TRUE(img == QtsText(c, size, at));
        }
    }
}

// A canvas that laid a text out shows no stale glyphs when the next frame changes the text,
// its font, style or size: it draws what a fresh canvas draws.
TEST(QtCanvas, ALaidOutTextFollowsChangesOfTextFontAndSize) {
    const TextCase first = {"Plan 1:50",           "DejaVu Sans", -13, 0,
                            TA_LEFT | TA_BASELINE, true,          {},  false};
    TextCase changes[] = {first, first, first, first, first, first, first};
    changes[0].text = "Plan 1:20";
    changes[1].font = "Liberation Serif";
    changes[2].height = -14;
    changes[3].style = {fsBold};
    changes[4].noAntialias = true;
    changes[5].advances = false;
    changes[6].escapement = 450;
    const QSize size(120, 80);
    const QPoint at(10, 60);
    for (const TextCase& next : changes) {
        SCOPED_TRACE(testing::Message() << next.text << " " << next.font << " " << next.height);
        QImage img(size, QImage::Format_RGB32), fresh(size, QImage::Format_RGB32);
        fresh.fill(Qt::white);
        {
            QtCanvas canvas(&fresh);
            CanvasText(canvas, next, at);
        }
        QtCanvas canvas(&img);
        img.fill(Qt::white);
        CanvasText(canvas, first, at);
        canvas.Flush();
        img.fill(Qt::white);
        CanvasText(canvas, next, at);
        canvas.Flush();
        EXPECT_TRUE(img == fresh);
    }
}

// A bitmap handed on drops its canvas's laid-out texts; its texts drawn afterwards, in a font
// the canvas already had, are laid out again and come out as on a fresh bitmap.
TEST(QtCanvas, AMovedBitmapLaysItsTextsOutAgain) {
    const TextCase c = {"Plan 1:50", "DejaVu Sans", -13, 0, TA_LEFT | TA_BASELINE, true, {}, false};
    auto draw = [&c](Bitmap& bmp) {
        bmp.Fill(clWhite);
        auto& canvas = static_cast<QtCanvas&>(bmp.GetCanvas());
        CanvasText(canvas, c, {5, 20});
        canvas.Flush();
    };
    Bitmap fresh(80, 30), first(80, 30);
    draw(fresh);
    draw(first);
    Bitmap moved(std::move(first));
    draw(moved);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(moved.Pixel(x, y), fresh.Pixel(x, y));
}
