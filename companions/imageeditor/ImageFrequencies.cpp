/*
 * Filters a picture by spatial frequency, one colour channel at a time. Each channel is copied
 * into a grid of complex numbers with power-of-two sides, transformed forward, stripped of the
 * frequencies outside the wanted ring, transformed back and written over the same channel. Fft2
 * builds the two-dimensional transform from calls to Fft, which handles a single line.
 */
#include "companions/imageeditor/ImageFrequencies.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "companions/imageeditor/ImageGeometry.h"

namespace rastiv {

namespace {

using TComplex = std::complex<double>;

// In place, radix 2; inverse without the 1/n, which the caller applies once.
void Fft(std::vector<TComplex>& a, bool inverse) {
    // The length must be a power of two. This first loop puts the elements in bit-reversed order,
    // with j as the reversed counter: for n = 8, i = 1 pairs with 4 and i = 3 with 6. Testing i <
    // j swaps each pair once; without it the second visit would undo the first.
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of length len, doubling until the whole line
    // is covered. Only the sign of the angle separates forward from inverse.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / double(len) * (inverse ? 1 : -1);
        const TComplex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            TComplex w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const TComplex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Rows, then columns, of a w x h grid.
void Fft2(std::vector<TComplex>& grid, size_t w, size_t h, bool inverse) {
    std::vector<TComplex> line(w);
    for (size_t y = 0; y < h; ++y) {
        std::copy_n(grid.begin() + std::ptrdiff_t(y * w), w, line.begin());
        Fft(line, inverse);
        std::copy(line.begin(), line.end(), grid.begin() + std::ptrdiff_t(y * w));
    }
    line.resize(h);
    for (size_t x = 0; x < w; ++x) {
        for (size_t y = 0; y < h; ++y) line[y] = grid[y * w + x];
        Fft(line, inverse);
        for (size_t y = 0; y < h; ++y) grid[y * w + x] = line[y];
    }
}

// A frequency index's distance from the mean, as a share of the highest (0 to 1).
double Reach(size_t i, size_t n) {
    // Indices i and n - i are the same frequency in opposite directions, so the nearer end counts:
    // for n = 8, index 6 gives 2 / 4 = 0.5. A side of one pixel has the mean alone and would
    // otherwise divide by zero.
    const double f = double(std::min(i, n - i));
    return n > 1 ? f / double(n / 2) : 0;
}

}  // namespace

QImage FrequencyFiltered(const QImage& image, int32_t lowPercent, int32_t highPercent) {
    QImage out = Rgb32(image);
    if (out.isNull() || (lowPercent <= 0 && highPercent >= 100)) return out;
    // Fft needs powers of two, so 300 pixels become 512.
    const size_t w = std::bit_ceil(size_t(out.width())), h = std::bit_ceil(size_t(out.height()));
    const double low = lowPercent / 100.0, high = highPercent / 100.0;
    for (int shift : {16, 8, 0}) {
        // The padding repeats the last row and column, so no edge appears where it begins.
        std::vector<TComplex> grid(w * h);
        for (size_t y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(
                out.constScanLine(std::min(int(y), out.height() - 1)));
            for (size_t x = 0; x < w; ++x)
                grid[y * w + x] = double((line[std::min(int(x), out.width() - 1)] >> shift) & 0xFF);
        }
        Fft2(grid, w, h, false);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                // The corner with the highest frequency both ways has length sqrt 2; dividing
                // brings it to 1. Mirrored indices have equal reach and are kept or dropped
                // together, which keeps the inverse transform real apart from rounding.
                const double r = std::hypot(Reach(x, w), Reach(y, h)) / std::numbers::sqrt2;
                if ((x || y) && (r < low || r > high)) grid[y * w + x] = 0;
            }
        Fft2(grid, w, h, true);
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                // Dividing by w * h supplies the factor Fft leaves out. Dropping frequencies can
                // overshoot the channel's range, so the value is clamped before it replaces its
                // byte.
                const double v = grid[size_t(y) * w + size_t(x)].real() / double(w * h);
                const auto c = uint32_t(std::clamp(std::lround(v), 0L, 255L));
                line[x] = (line[x] & ~(0xFFu << shift)) | c << shift;
            }
        }
    }
    return out;
}

}  // namespace rastiv
