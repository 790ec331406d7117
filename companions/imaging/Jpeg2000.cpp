/*
 * Decodes a JPEG 2000 picture held in memory into 32-bit ARGB pixels with OpenJPEG. ReadJpeg2000
 * leads the way: it recognises the format, checks the size marker itself, lets the library read
 * the header, checks that too, and only then decodes and converts. Both checks measure the picture
 * against the caller's sample limit before the costly step that follows them. The library reads
 * through callbacks on a TMemoryStream, and its first error message becomes the error text where
 * there is one.
 */
#include "companions/imaging/Jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

namespace imaging {

namespace {

constexpr uint8_t Jp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t CodeStreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

// The size comparison comes first, so input shorter than the head is simply no match and
// std::equal stays within it.
bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

uint32_t BigEndian32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The code stream's size marker, read before the decoder allocates anything for its tiles.
struct TSizeMarker {
    uint32_t Width, Height, XOffset, YOffset, TileWidth, TileHeight, TileXOffset, TileYOffset;
    uint16_t Components;
};

// Where the code stream starts: at once, or in a JP2 file as the content of its "jp2c" box.
size_t CodeStreamOffset(std::span<const uint8_t> bytes) {
    if (StartsWith(bytes, CodeStreamStart)) return 0;
    static constexpr uint8_t box[] = {'j', 'p', '2', 'c'};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(box), std::end(box));
    // The size of the input stands for "not found" and leaves ReadSizeMarker zero bytes to look
    // at. Otherwise the four letters are skipped: a name at byte 81 gives 85.
    return at == bytes.end() ? bytes.size() : size_t(at - bytes.begin()) + 4;
}

bool ReadSizeMarker(std::span<const uint8_t> bytes, TSizeMarker& size) {
    const size_t at = CodeStreamOffset(bytes);
    // SOC, SIZ, its length and capabilities, eight 32-bit fields and the component count.
    constexpr size_t need = 8 + 8 * 4 + 2;
    // The offset is at most the size, so the subtraction cannot wrap. 42 bytes are needed, which
    // covers every read below.
    if (bytes.size() - at < need || !StartsWith(bytes.subspan(at), CodeStreamStart)) return false;
    const uint8_t* p = bytes.data() + at + 8;
    // The fields stand in the order of the marker, so this list must keep it.
    uint32_t* fields[] = {&size.Width,     &size.Height,     &size.XOffset,     &size.YOffset,
                          &size.TileWidth, &size.TileHeight, &size.TileXOffset, &size.TileYOffset};
    for (uint32_t* field : fields) {
        *field = BigEndian32(p);
        p += 4;
    }
    size.Components = uint16_t(p[0] << 8 | p[1]);
    return true;
}

// A code stream numbers its tiles in 16 bits.
constexpr uint64_t MaxTiles = 65535;

bool CheckSizeMarker(const TSizeMarker& s, uint64_t maxSamples, std::string& error) {
    // These comparisons also protect the unsigned subtractions below: the tile offset is at most
    // the picture offset, which is less than the size, so no difference wraps. Zero tile sizes
    // would divide by zero.
    if (s.Width <= s.XOffset || s.Height <= s.YOffset || s.TileWidth == 0 || s.TileHeight == 0 ||
        s.TileXOffset > s.XOffset || s.TileYOffset > s.YOffset) {
        error = "Damaged JPEG 2000 header";
        return false;
    }
    const uint64_t samples = uint64_t(s.Width - s.XOffset) * (s.Height - s.YOffset) * s.Components;
    // Tiles across times tiles down, both rounded up: 1000 by 600 with 256-sized tiles gives 4 * 3
    // = 12. The limit grows with the sample limit: 1,000,000 samples allow 15,625 tiles, and
    // 65,535 is the ceiling.
    const uint64_t tiles = (uint64_t(s.Width - s.TileXOffset) + s.TileWidth - 1) / s.TileWidth *
                           ((uint64_t(s.Height - s.TileYOffset) + s.TileHeight - 1) / s.TileHeight);
    // Tiles of fewer than 64 samples on the average are no picture's but a decoder trap.
    if (samples > maxSamples ||
        tiles > std::min(MaxTiles, std::max<uint64_t>(1, maxSamples / 64))) {
        error = "JPEG 2000 picture too large";
        return false;
    }
    return true;
}

// The decoder reads the file from memory through these.
struct TMemoryStream {
    // A view only: the caller's bytes must stay alive while the stream is in use. At never passes
    // the end of Bytes, which the callbacks rely on when they subtract.
    std::span<const uint8_t> Bytes;
    size_t At = 0;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& s = *static_cast<TMemoryStream*>(user);
    const size_t left = s.Bytes.size() - s.At;
    // OpenJPEG takes -1 as the end of the stream; a shorter last read is fine before that.
    if (left == 0) return OPJ_SIZE_T(-1);
    count = std::min<size_t>(count, left);
    std::memcpy(buffer, s.Bytes.data() + s.At, count);
    s.At += count;
    return count;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
    auto& s = *static_cast<TMemoryStream*>(user);
    // A skip beyond either end is refused without moving: at 10 of 100 bytes, both 91 and -11
    // return -1.
    if (count < 0 ? size_t(-count) > s.At : size_t(count) > s.Bytes.size() - s.At) return -1;
    s.At = size_t(OPJ_OFF_T(s.At) + count);
    return count;
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* user) {
    auto& s = *static_cast<TMemoryStream*>(user);
    // The position just behind the last byte is allowed; the next read then reports the end.
    if (offset < 0 || uint64_t(offset) > s.Bytes.size()) return OPJ_FALSE;
    s.At = size_t(offset);
    return OPJ_TRUE;
}

void KeepMessage(const char* message, void* user) {
    auto& error = *static_cast<std::string*>(user);
    // Only the first message is kept, as later ones tend to be consequences of it.
    if (error.empty() && message) {
        error = message;
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    }
}

using TCodec = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
using TStream = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;
using TImage = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;

// The stream keeps a pointer to `memory`, which must therefore outlive it. No release function is
// given, so destroying the stream leaves `memory` alone.
TStream MemoryStream(TMemoryStream& memory) {
    TStream stream(opj_stream_create(64 * 1024, OPJ_TRUE), opj_stream_destroy);
    if (!stream) return stream;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), memory.Bytes.size());
    opj_stream_set_read_function(stream.get(), ReadBytes);
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);
    return stream;
}

// The header's grid and components, checked before anything is decoded.
bool CheckHeader(const opj_image_t& image, uint64_t maxSamples, std::string& error) {
    // A reversed or empty range counts as 0 instead of wrapping round to a huge unsigned size.
    const uint64_t width = image.x1 > image.x0 ? image.x1 - image.x0 : 0;
    const uint64_t height = image.y1 > image.y0 ? image.y1 - image.y0 : 0;
    if (width == 0 || height == 0 || image.numcomps == 0 || image.numcomps > 4 || !image.comps) {
        error = "JPEG 2000 picture without pixels or with more than four components";
        return false;
    }
    if (width * height * image.numcomps > maxSamples) {
        error = "JPEG 2000 picture too large";
        return false;
    }
    // Sample shifts by the precision and by one less, so 0 must not get through. The limit of four
    // components above matches the sample array in ToPixels.
    for (uint32_t c = 0; c < image.numcomps; ++c)
        if (image.comps[c].prec == 0 || image.comps[c].prec > 31) {
            error = "JPEG 2000 component with an unknown precision";
            return false;
        }
    return true;
}

// One component's sample at the picture's (x, y), brought to 0..255.
int32_t Sample(const opj_image_comp_t& comp, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Components may be stored coarser than the picture: with 50 columns for a width of 100, x =
    // 99 reads column 49. As x is below the width, the column stays below comp.w; rows work alike.
    const uint32_t cx = uint32_t(uint64_t(x) * comp.w / uint32_t(width));
    const uint32_t cy = uint32_t(uint64_t(y) * comp.h / uint32_t(height));
    int64_t v = comp.data[size_t(cy) * comp.w + cx];
    // Signed samples are moved up to start at zero before scaling: at 8 bits -128 becomes 0 and
    // 127 becomes 255.
    if (comp.sgnd) v += int64_t(1) << (comp.prec - 1);
    // Deep samples lose their low bits, 12-bit 4095 >> 4 being 255. Shallow ones are stretched so
    // that their maximum reaches 255: 4-bit 15 gives 15 * 255 / 15.
    if (comp.prec > 8)
        v >>= comp.prec - 8;
    else if (comp.prec < 8)
        v = v * 255 / ((int64_t(1) << comp.prec) - 1);
    return int32_t(std::clamp<int64_t>(v, 0, 255));
}

uint8_t Clamp(double v) {
    // Rounded and limited before the cast, since a value such as 260 would otherwise wrap to 4.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

uint32_t Colour(const opj_image_t& image, const int32_t* s) {
    const uint32_t n = image.numcomps;
    // Two components are grey and alpha; the last of four is alpha unless the picture is CMYK.
    // ToPixels sets HasAlpha by the same condition, so the two must change together.
    const bool alpha = n == 2 || (n == 4 && image.color_space != OPJ_CLRSPC_CMYK);
    const uint32_t a = alpha ? uint32_t(s[n - 1]) : 255;
    // The multiplication copies grey into all three channels: 0x80 becomes 0x808080.
    if (n < 3) return a << 24 | uint32_t(s[0]) * 0x010101u;
    uint8_t r = uint8_t(s[0]), g = uint8_t(s[1]), b = uint8_t(s[2]);
    if (image.color_space == OPJ_CLRSPC_SYCC) {
        // Chroma is centred on 128. With s = 100, 128, 228 red is 100 + 140.2, so 240, green 29
        // and blue 100.
        const double y = s[0], cb = s[1] - 128.0, cr = s[2] - 128.0;
        r = Clamp(y + 1.402 * cr);
        g = Clamp(y - 0.344136 * cb - 0.714136 * cr);
        b = Clamp(y + 1.772 * cb);
    } else if (image.color_space == OPJ_CLRSPC_CMYK && n == 4) {
        // Ink is turned into light and dimmed by black: s = 0, 128, 255, 55 gives k = 200 and the
        // colour 200, 99, 0.
        const int32_t k = 255 - s[3];
        r = uint8_t((255 - s[0]) * k / 255);
        g = uint8_t((255 - s[1]) * k / 255);
        b = uint8_t((255 - s[2]) * k / 255);
    }
    return a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

bool ToPixels(const opj_image_t& image, TJpeg2000Picture& picture, std::string& error) {
    const auto width = int32_t(image.x1 - image.x0), height = int32_t(image.y1 - image.y0);
    // Checked for all components before the picture is touched, as Sample indexes the data without
    // looking.
    for (uint32_t c = 0; c < image.numcomps; ++c)
        if (!image.comps[c].data || image.comps[c].w == 0 || image.comps[c].h == 0) {
            error = "JPEG 2000 component without samples";
            return false;
        }
    picture.Width = width;
    picture.Height = height;
    picture.HasAlpha =
        image.numcomps == 2 || (image.numcomps == 4 && image.color_space != OPJ_CLRSPC_CMYK);
    picture.Pixels.resize(size_t(width) * size_t(height));
    int32_t samples[4] = {};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < image.numcomps; ++c)
                samples[c] = Sample(image.comps[c], x, y, width, height);
            picture.Pixels[size_t(y) * size_t(width) + size_t(x)] = Colour(image, samples);
        }
    return true;
}

}  // namespace

bool IsJpeg2000(std::span<const uint8_t> bytes) {
    return StartsWith(bytes, Jp2Signature) || StartsWith(bytes, CodeStreamStart);
}

bool ReadJpeg2000(std::span<const uint8_t> bytes, TJpeg2000Picture& picture, std::string& error,
                  uint64_t maxSamples) {
    // Emptied first, so a failed read never leaves an earlier picture in place.
    picture = {};
    if (!IsJpeg2000(bytes)) {
        error = "Not a JPEG 2000 picture";
        return false;
    }
    TSizeMarker size{};
    // A size marker that cannot be read is not refused here; the decoder and CheckHeader judge
    // such a file next.
    if (ReadSizeMarker(bytes, size) && !CheckSizeMarker(size, maxSamples, error)) return false;
    TCodec codec(
        opj_create_decompress(StartsWith(bytes, Jp2Signature) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K),
        opj_destroy_codec);
    std::string message;
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Declared before the stream, so it is destroyed after it.
    TMemoryStream memory{bytes};
    TStream stream = MemoryStream(memory);
    if (!codec || !stream || !opj_set_error_handler(codec.get(), KeepMessage, &message) ||
        !opj_setup_decoder(codec.get(), &parameters)) {
        error = "JPEG 2000 decoder not available";
        return false;
    }
    opj_image_t* header = nullptr;
    const bool read = opj_read_header(stream.get(), codec.get(), &header);
    // Takes ownership before the result is looked at, so an image from a failed read is freed as
    // well.
    TImage image(header, opj_image_destroy);
    if (!read || !image) {
        error = message.empty() ? "Damaged JPEG 2000 header" : message;
        return false;
    }
    if (!CheckHeader(*image, maxSamples, error)) return false;
    // Both steps must succeed: the decoding and the reading of the stream to its end.
    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) {
        error = message.empty() ? "Damaged JPEG 2000 picture" : message;
        return false;
    }
    return ToPixels(*image, picture, error);
}

}  // namespace imaging
