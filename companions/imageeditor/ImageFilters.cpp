/*
 * Filters a picture through each pixel's 3 x 3 neighbourhood and estimates how far a scanned page
 * is tilted. The two filters read from an RGB32 copy and write to a separate picture, so pixels
 * already done do not influence later ones. The skew search collects the dark pixels, thins them
 * if there are many, and scores every candidate angle with Sharpness. Level text lines pile their
 * pixels into few rows, which makes the sum of squared row counts largest at the right angle.
 */
#include "companions/imageeditor/ImageFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "companions/imageeditor/ImageColors.h"
#include "companions/imageeditor/ImageGeometry.h"

namespace rastiv {

namespace {

constexpr double MaxSkew = 10;
constexpr double SkewStep = 0.1;
// Enough dark pixels to measure a page; more are sampled evenly.
constexpr size_t MaxSkewSamples = 40000;

// Takes the array by value because nth_element reorders it. Index 4 is the fifth of nine in order:
// eight values of 10 and one of 255 give 10.
int Median9(std::array<int, 9> v) {
    std::nth_element(v.begin(), v.begin() + 4, v.end());
    return v[4];
}

// How sharply the dark pixels gather into rows when measured along the angle: the sum of the
// squared counts of their rows.
double Sharpness(const std::vector<QPoint>& dark, double degrees, int height, int width) {
    const double slope = std::tan(degrees * std::numbers::pi / 180);
    // The slant can push a pixel above the first row or below the last, so the margin is added at
    // both ends. At 10 degrees and a width of 1000 the shift reaches 176.3 rows, giving a margin
    // of 178.
    const int margin = int(std::ceil(std::abs(slope) * width)) + 1;
    std::vector<int64_t> rows(size_t(height + 2 * margin), 0);
    for (const QPoint& p : dark) {
        const auto row = int(std::lround(p.y() + p.x() * slope)) + margin;
        if (row >= 0 && row < int(rows.size())) ++rows[size_t(row)];
    }
    double sum = 0;
    for (int64_t n : rows) sum += double(n) * double(n);
    return sum;
}

}  // namespace

QImage NoiseRemoved(const QImage& image) {
    const QImage in = Rgb32(image);
    QImage out(in.size(), QImage::Format_RGB32);
    for (int y = 0; y < in.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            std::array<int, 9> r{}, g{}, b{};
            for (int i = 0; i < 9; ++i) {
                // i runs through the neighbourhood row by row: 0 is the upper left pixel, 4 the
                // pixel itself, 8 the lower right.
                const QRgb c = ClampedPixel(in, x + i % 3 - 1, y + i / 3 - 1);
                r[size_t(i)] = qRed(c);
                g[size_t(i)] = qGreen(c);
                b[size_t(i)] = qBlue(c);
            }
            line[x] = qRgb(Median9(r), Median9(g), Median9(b));
        }
    }
    return out;
}

QImage Edges(const QImage& image) {
    const QImage in = Rgb32(image);
    QImage out(in.size(), QImage::Format_RGB32);
    auto grey = [&](int x, int y) { return qGray(ClampedPixel(in, x, y)); };
    for (int y = 0; y < in.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            const int gx = grey(x + 1, y - 1) + 2 * grey(x + 1, y) + grey(x + 1, y + 1) -
                           grey(x - 1, y - 1) - 2 * grey(x - 1, y) - grey(x - 1, y + 1);
            const int gy = grey(x - 1, y + 1) + 2 * grey(x, y + 1) + grey(x + 1, y + 1) -
                           grey(x - 1, y - 1) - 2 * grey(x, y - 1) - grey(x + 1, y - 1);
            // A straight black to white edge gives 4 * 255 = 1020, which the division brings to
            // 255. A corner can give 765 both ways, about 270 after dividing, hence the limit.
            const int v = std::min(255, int(std::lround(std::hypot(gx, gy) / 4)));
            line[x] = qRgb(v, v, v);
        }
    }
    return out;
}

double SkewAngle(const QImage& image) {
    if (image.isNull()) return 0;
    const QImage in = Rgb32(image);
    const int threshold = AutomaticThreshold(in);
    std::vector<QPoint> dark;
    for (int y = 0; y < in.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < in.width(); ++x)
            if (qGray(line[x]) < threshold) dark.emplace_back(x, y);
    }
    // Dark pixels beyond half the picture: the ground is dark, there are no lines to follow.
    if (dark.empty() || dark.size() * 2 > size_t(in.width()) * size_t(in.height())) return 0;
    // Caps the cost of the angle search. With 100000 dark pixels the step is 2.5, taking indices
    // 0, 2, 5, 7 and so on, spread over the whole page.
    if (dark.size() > MaxSkewSamples) {
        std::vector<QPoint> sampled;
        const double step = double(dark.size()) / MaxSkewSamples;
        for (double i = 0; size_t(i) < dark.size(); i += step) sampled.push_back(dark[size_t(i)]);
        dark.swap(sampled);
    }
    double best = 0, bestSharpness = -1;
    // 100 steps each way, 201 angles in all. Counting in integers makes the middle angle exactly
    // 0, which adding up 0.1 would not ensure.
    const int steps = int(std::lround(MaxSkew / SkewStep));
    for (int i = -steps; i <= steps; ++i) {
        const double angle = i * SkewStep;
        const double s = Sharpness(dark, angle, in.height(), in.width());
        // Equal sharpness: the smaller turn.
        if (s > bestSharpness || (s == bestSharpness && std::abs(angle) < std::abs(best))) {
            bestSharpness = s;
            best = angle;
        }
    }
    // Rows along y + x tan(a) level the lines that rise by tan(a): turning right by a levels them.
    return -best;
}

}  // namespace rastiv
