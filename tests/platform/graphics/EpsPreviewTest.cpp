// The previews of EPS files with a binary header, built here around a TIFF made by the image
// writers and a few bytes standing for a WMF.
#include "platform/graphics/EpsPreview.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Clipboard.h"

using namespace platform;

namespace {

// The image is one flat colour, so any pixel can be compared after decoding.
std::vector<uint8_t> Tiff(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return {bytes.begin(), bytes.end()};
}

// Writes the low byte first whatever the host's byte order: 0xC6D3D0C5 is stored as C5 D0 D3 C6.
// The vector must already hold at + 4 bytes, since nothing is grown here.
void Store32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The resize may move the storage, so data must not point into b itself. The check on n keeps
// memcpy from being given the null pointer an empty source may have.
void Append(std::vector<uint8_t>& b, const void* data, size_t n) {
    const size_t at = b.size();
    b.resize(at + n);
    if (n) std::memcpy(b.data() + at, data, n);
}

// Header, PostScript, then the WMF and the TIFF when given.
std::vector<uint8_t> Eps(const std::vector<uint8_t>& wmf, const std::vector<uint8_t>& tiff) {
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
    // Zero filling leaves offset and length at 0 for a preview that is not given.
    std::vector<uint8_t> b(30, 0);
    Store32(b, 0, 0xC6D3D0C5);
    Store32(b, 4, 30);
    Store32(b, 8, uint32_t(ps.size()));
    Append(b, ps.data(), ps.size());
    if (!wmf.empty()) {
        // The offset has to be taken before Append, while the size is still the place where the
        // block will land. With 49 bytes of PostScript after the 30 of header, a WMF starts at 79,
        // and a TIFF behind a 4-byte WMF at 83.
        Store32(b, 12, uint32_t(b.size()));
        Store32(b, 16, uint32_t(wmf.size()));
        Append(b, wmf.data(), wmf.size());
    }
    if (!tiff.empty()) {
        Store32(b, 20, uint32_t(b.size()));
        Store32(b, 24, uint32_t(tiff.size()));
        Append(b, tiff.data(), tiff.size());
    }
    b[28] = b[29] = 0xFF;  // no checksum
    return b;
}

TEST(EpsPreview, TheTiffPreviewComesFirst) {
    const std::vector<uint8_t> tiff = Tiff(12, 7);
    const std::vector<uint8_t> wmf = {1, 2, 3, 4};
    std::vector<uint8_t> file = Eps(wmf, tiff);
    TEpsPreview preview = FindEpsPreview(file);
    ASSERT_EQ(preview.Kind, TEpsPreviewKind::Tiff);
    // The four-iterator form also fails when the lengths differ.
    EXPECT_TRUE(std::equal(preview.Bytes.begin(), preview.Bytes.end(), tiff.begin(), tiff.end()));
    Bitmap picture = ReadEpsTiffPreview(file);
    EXPECT_EQ(picture.Width(), 12);
    EXPECT_EQ(picture.Height(), 7);
    EXPECT_EQ(picture.Pixel(3, 3), RGBColor(10, 200, 30));
    const std::vector<uint8_t> wmfOnly = Eps(wmf, {});
    TEpsPreview only = FindEpsPreview(wmfOnly);
    EXPECT_EQ(only.Kind, TEpsPreviewKind::Wmf);
    EXPECT_EQ(std::vector<uint8_t>(only.Bytes.begin(), only.Bytes.end()), wmf);
    EXPECT_THROW(ReadEpsTiffPreview(wmfOnly), EInvalidGraphic);
}

TEST(EpsPreview, PlainPostScriptHasNone) {
    std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n";
    EXPECT_EQ(FindEpsPreview({reinterpret_cast<const uint8_t*>(ps.data()), ps.size()}).Kind,
              TEpsPreviewKind::None);
    // A header whose preview fields are all 0 means no preview, not a bad range.
    EXPECT_EQ(FindEpsPreview(Eps({}, {})).Kind, TEpsPreviewKind::None);
    EXPECT_EQ(FindEpsPreview({}).Kind, TEpsPreviewKind::None);
}

TEST(EpsPreview, HeadersPointingOutsideAreRefused) {
    // The TIFF starts at 82 here (30 + 49 + 3). In the wrapping case 82 + 0xFFFFFFF0 is 66 in 32
    // bits, which lies inside the file, so a bounds check on a 32-bit sum would accept it.
    const std::vector<uint8_t> good = Eps({5, 6, 7}, Tiff(2, 2));
    struct Case {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Spoil;
    } cases[] = {
        {"TIFF past the end", [](auto& b) { Store32(b, 24, uint32_t(b.size())); }},
        {"TIFF offset past the end", [](auto& b) { Store32(b, 20, uint32_t(b.size() + 1)); }},
        {"TIFF inside the header", [](auto& b) { Store32(b, 20, 4); }},
        {"length that wraps", [](auto& b) { Store32(b, 24, 0xFFFFFFF0u); }},
        {"WMF past the end",
         [](auto& b) {
             // With length 0 the TIFF no longer reaches past the end, which leaves the WMF,
             // starting at 79 and claiming the whole file's size, as the range that does.
             Store32(b, 24, 0);
             Store32(b, 16, uint32_t(b.size()));
         }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        std::vector<uint8_t> spoilt = good;
        c.Spoil(spoilt);
        EXPECT_THROW(FindEpsPreview(spoilt), EInvalidGraphic) << c.Name;
    }
}

}  // namespace
