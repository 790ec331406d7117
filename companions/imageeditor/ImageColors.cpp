/*
 * Changes or cuts down a picture's colours and builds selection masks from them. Plain recolouring
 * runs through one mapping loop, which also passes the position for the dither pattern. Colour
 * reduction counts the distinct colours, splits the list into boxes and paints each box in its
 * mean colour. The automatic threshold comes from the grey histogram. Masks hold 255 for selected
 * and 0 for not, and one flood routine both grows the wand's area and finds what lies outside it.
 */
#include "companions/imageeditor/ImageColors.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <vector>

#include "companions/imageeditor/ImageGeometry.h"

namespace rastiv {

namespace {

// Runs f over every pixel of a 32-bit copy.
template <typename F>
QImage MapPixels(const QImage& image, F f) {
    QImage out = Rgb32(image);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] = f(line[x], x, y);
    }
    return out;
}

int32_t Grey(QRgb c) {
    return qGray(c);
}

QRgb BlackOrWhite(bool white) {
    return white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

struct TColorCount {
    QRgb Color;
    int64_t Count;
};

// One box of the median cut: a run of the colour list.
struct TBox {
    size_t From, To;
    int Channel = 0;  // 0 red, 1 green, 2 blue: the widest
    int Range = 0;
};

int ChannelOf(QRgb c, int channel) {
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

void Measure(const std::vector<TColorCount>& colors, TBox& box) {
    // Starting below zero lets the first channel win even in a box of a single colour, whose range
    // is 0. On equal ranges the earlier channel stays.
    box.Range = -1;
    for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (size_t i = box.From; i < box.To; ++i) {
            lo = std::min(lo, ChannelOf(colors[i].Color, ch));
            hi = std::max(hi, ChannelOf(colors[i].Color, ch));
        }
        if (hi - lo > box.Range) {
            box.Range = hi - lo;
            box.Channel = ch;
        }
    }
}

// Splits the box at the pixel-weighted median of its widest channel.
TBox Split(std::vector<TColorCount>& colors, TBox& box) {
    const auto first = colors.begin() + std::ptrdiff_t(box.From);
    const auto last = colors.begin() + std::ptrdiff_t(box.To);
    const int ch = box.Channel;
    // Only the box's own run is reordered, so the bounds of all other boxes stay valid.
    std::sort(first, last, [ch](const TColorCount& a, const TColorCount& b) {
        return ChannelOf(a.Color, ch) < ChannelOf(b.Color, ch);
    });
    int64_t total = 0, half = 0;
    for (auto i = first; i != last; ++i) total += i->Count;
    size_t cut = box.From + 1;
    // Stopping one short of the end leaves at least one colour for the upper box. The box must
    // hold two or more colours on entry. With counts 10, 50 and 40 the running sum reaches 60 of
    // 100 at the second colour, so the cut falls after it.
    for (size_t i = box.From; i + 1 < box.To; ++i) {
        half += colors[i].Count;
        cut = i + 1;
        if (2 * half >= total) break;
    }
    TBox upper{cut, box.To};
    box.To = cut;
    // Both parts cover fewer colours than before, so the old range and widest channel no longer
    // hold.
    Measure(colors, box);
    Measure(colors, upper);
    return upper;
}

QRgb MeanColor(const std::vector<TColorCount>& colors, const TBox& box) {
    int64_t r = 0, g = 0, b = 0, n = 0;
    for (size_t i = box.From; i < box.To; ++i) {
        const int64_t k = colors[i].Count;
        r += qRed(colors[i].Color) * k;
        g += qGreen(colors[i].Color) * k;
        b += qBlue(colors[i].Color) * k;
        n += k;
    }
    // Adding n / 2 rounds to the nearest level: a sum of 5 over 2 pixels gives 3. The division
    // needs a box with at least one colour, which Split guarantees.
    return qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}

}  // namespace

QImage Negative(const QImage& image) {
    return MapPixels(image, [](QRgb c, int, int) {
        return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
    });
}

QImage GreyScale(const QImage& image) {
    return MapPixels(image, [](QRgb c, int, int) {
        const int g = Grey(c);
        return qRgb(g, g, g);
    });
}

QImage ReduceColors(const QImage& image, int32_t colors) {
    QImage out = Rgb32(image);
    if (colors < 2) return out;
    QHash<QRgb, int64_t> counts;
    for (int y = 0; y < out.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        // The top byte is set to 255 so that it cannot split one colour into two entries. The
        // palette lookup at the end must form its key in the same way.
        for (int x = 0; x < out.width(); ++x) ++counts[line[x] | 0xFF000000u];
    }
    // A picture that already has few enough colours comes back with its colours exact.
    if (counts.size() <= colors) return out;
    std::vector<TColorCount> list;
    list.reserve(size_t(counts.size()));
    for (auto i = counts.cbegin(); i != counts.cend(); ++i) list.push_back({i.key(), i.value()});
    std::vector<TBox> boxes{{0, list.size()}};
    Measure(list, boxes[0]);
    while (boxes.size() < size_t(colors)) {
        auto widest =
            std::max_element(boxes.begin(), boxes.end(), [](const TBox& a, const TBox& b) {
                // The box with the largest channel range is split next, and among equals the one
                // with more distinct colours.
                return a.Range < b.Range || (a.Range == b.Range && a.To - a.From < b.To - b.From);
            });
        // Two distinct colours differ in some channel, so a box of several has a range above 0. If
        // the best box holds just one colour, no box can be split further.
        if (widest->To - widest->From < 2) break;
        // Split shortens the chosen box in place and returns the other half by value before
        // push_back can move the vector's storage. The iterator is not used after that and is
        // found anew in each round.
        boxes.push_back(Split(list, *widest));
    }
    QHash<QRgb, QRgb> palette;
    for (const TBox& box : boxes) {
        const QRgb mean = MeanColor(list, box);
        for (size_t i = box.From; i < box.To; ++i) palette.insert(list[i].Color, mean);
    }
    return MapPixels(out, [&](QRgb c, int, int) { return palette.value(c | 0xFF000000u); });
}

// Otsu's method: it tries every level as the border and keeps the one where the dark and light
// groups lie furthest apart, weighted by their sizes.
int32_t AutomaticThreshold(const QImage& image) {
    std::array<int64_t, 256> histogram{};
    const QImage rgb = Rgb32(image);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++histogram[size_t(Grey(line[x]))];
    }
    int64_t total = 0;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[size_t(i)];
        sum += double(i) * histogram[size_t(i)];
    }
    double sumBelow = 0, best = -1;
    int64_t below = 0;
    // Stays in force when the picture has one grey level or no pixels, since no border then has
    // pixels on both sides.
    int32_t threshold = 128;
    for (int t = 0; t < 256; ++t) {
        // Pixels below t are dark; t is the first light level.
        if (below > 0 && below < total) {
            const double mDark = sumBelow / double(below);
            const double mLight = (sum - sumBelow) / double(total - below);
            const double between =
                double(below) * double(total - below) * (mDark - mLight) * (mDark - mLight);
            // Being strict, this keeps the lowest of equal borders. With half the pixels at 50 and
            // half at 200, every t from 51 to 200 scores the same and 51 is returned.
            if (between > best) {
                best = between;
                threshold = t;
            }
        }
        // Added after the test, so that at the top of the next round the sums cover exactly the
        // levels below t.
        below += histogram[size_t(t)];
        sumBelow += double(t) * histogram[size_t(t)];
    }
    return threshold;
}

QImage ThresholdBW(const QImage& image, int32_t threshold) {
    // Any negative value asks for the automatic level. Otherwise 0 turns everything white, and a
    // value above 255 turns everything black.
    if (threshold < 0) threshold = AutomaticThreshold(image);
    return MapPixels(image,
                     [threshold](QRgb c, int, int) { return BlackOrWhite(Grey(c) >= threshold); });
}

QImage OrderedDitherBW(const QImage& image) {
    static constexpr uint8_t bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
    };
    // The pattern repeats every 8 pixels each way, and each cell sets its own limit. Grey 128
    // gives 8192, which exceeds the limit of a cell holding 31 (8032) but not of one holding 32
    // (8287).
    return MapPixels(image, [](QRgb c, int x, int y) {
        // Level 255 is always white, level 0 always black.
        return BlackOrWhite(Grey(c) * 64 > bayer[y & 7][x & 7] * 255 + 127);
    });
}

namespace {

// Marks, from the pixels already marked in `mask`, every 4-connected pixel `take` accepts.
template <class TTake>
void Grow(QImage& mask, std::vector<QPoint> stack, TTake take) {
    // An explicit stack is used so that a large area cannot exhaust the call stack through
    // recursion. Its starting pixels must already be marked, as only their neighbours are marked
    // here.
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = p + d;
            // The bounds test must come first, since the mask is read right after it. Marked
            // pixels are skipped before `take` is asked, and marking before the push means no
            // pixel is pushed twice.
            if (!mask.rect().contains(n) || mask.constScanLine(n.y())[n.x()] || !take(n)) continue;
            mask.scanLine(n.y())[n.x()] = 255;
            stack.push_back(n);
        }
    }
}

// Sets every pixel of `mask` that no path of unmarked pixels joins to the picture's border.
void FillHoles(QImage& mask) {
    QImage outside(mask.size(), QImage::Format_Grayscale8);
    outside.fill(0);
    std::vector<QPoint> border;
    auto start = [&](int x, int y) {
        // Skips border pixels that belong to the mask, and corners, which both loops below visit.
        if (mask.constScanLine(y)[x] || outside.constScanLine(y)[x]) return;
        outside.scanLine(y)[x] = 255;
        border.emplace_back(x, y);
    };
    for (int x = 0; x < mask.width(); ++x) start(x, 0), start(x, mask.height() - 1);
    for (int y = 0; y < mask.height(); ++y) start(0, y), start(mask.width() - 1, y);
    // The flood runs from the border through unmarked pixels. It moves in four directions only, so
    // a gap that is open just diagonally still counts as closed.
    Grow(outside, std::move(border),
         [&](const QPoint& n) { return !mask.constScanLine(n.y())[n.x()]; });
    for (int y = 0; y < mask.height(); ++y) {
        uchar* m = mask.scanLine(y);
        const uchar* o = outside.constScanLine(y);
        // Whatever the flood did not reach is either in the mask already or enclosed by it, so
        // both can be set alike.
        for (int x = 0; x < mask.width(); ++x)
            if (!o[x]) m[x] = 255;
    }
}

}  // namespace

QImage MagicWandMask(const QImage& image, const QPoint& seed, int32_t tolerance, int32_t mode) {
    QImage mask(image.size(), QImage::Format_Grayscale8);
    // A new QImage holds undefined bytes, and Grow would take any that are not zero for marked
    // pixels.
    mask.fill(0);
    if (!image.rect().contains(seed)) return mask;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb from = rgb.pixel(seed);
    // Colours are compared with the seed's and not with the neighbour's, so the area cannot creep
    // along a gradual change. With tolerance 10 and a seed channel of 100, levels 90 to 110 pass,
    // and all three channels must.
    auto near = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(from)) <= tolerance &&
               std::abs(qGreen(c) - qGreen(from)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(from)) <= tolerance;
    };
    // This mode takes matching pixels anywhere in the picture, joined to the seed or not.
    if (mode == wmGeneral) {
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uchar* m = mask.scanLine(y);
            for (int x = 0; x < rgb.width(); ++x) m[x] = near(line[x]) ? 255 : 0;
        }
        return mask;
    }
    // Grow marks neighbours only, so the seed has to be marked here.
    mask.scanLine(seed.y())[seed.x()] = 255;
    Grow(mask, {seed}, [&](const QPoint& n) { return near(rgb.pixel(n)); });
    // Adds the enclosed spots whose colour did not match, so that the selection has no holes.
    if (mode == wmInclusive) FillHoles(mask);
    return mask;
}

}  // namespace rastiv
