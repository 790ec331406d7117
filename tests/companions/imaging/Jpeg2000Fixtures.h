/*
 * Turns pixel formulas into JPEG 2000 bytes. Each TComponentSpec gives one channel's depth, sign
 * and value at a point; Encode fills an OpenJPEG image from them, compresses it to a file in a
 * temporary folder and returns that file's bytes. Coder failures are reported through EXPECT_TRUE,
 * so Encode belongs inside a running test.
 */
#pragma once
// JPEG 2000 pictures for tests, encoded losslessly by OpenJPEG's own coder.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "tests/support/TempFolder.h"

namespace qeltest {

struct TComponentSpec {
    uint32_t Precision;
    bool Signed;
    // The result must fit the depth: 0 to 255 for 8 unsigned bits, -128 to 127 for 8 signed ones.
    std::function<int32_t(int32_t x, int32_t y)> Value;
};

// A lossless JP2 file or bare code stream of the given components, made through a file because
// that is the stream the coder offers.
inline std::vector<uint8_t> Encode(int32_t width, int32_t height,
                                   const std::vector<TComponentSpec>& specs, OPJ_COLOR_SPACE space,
                                   bool jp2) {
    std::vector<opj_image_cmptparm_t> parts(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        parts[i] = {};
        parts[i].dx = parts[i].dy = 1;
        parts[i].w = uint32_t(width);
        parts[i].h = uint32_t(height);
        parts[i].prec = specs[i].Precision;
        parts[i].sgnd = specs[i].Signed;
    }
    std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(
        opj_image_create(uint32_t(parts.size()), parts.data(), space), opj_image_destroy);
    // opj_image_create does not derive the picture's extent from the components, so it is set
    // here.
    image->x1 = uint32_t(width);
    image->y1 = uint32_t(height);
    for (size_t i = 0; i < specs.size(); ++i) {
        // With 2 or 4 components the last one is alpha.
        if (specs.size() == 4 || specs.size() == 2) image->comps[i].alpha = i + 1 == specs.size();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                image->comps[i].data[y * width + x] = specs[i].Value(x, y);
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // The colour transform works on the first three components, so it is off for grey with or
    // without alpha.
    parameters.tcp_mct = specs.size() >= 3 ? 1 : 0;
    parameters.numresolution = 2;  // the default needs 32 pixels a side
    std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(
        opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K), opj_destroy_codec);
    EXPECT_TRUE(opj_setup_encoder(codec.get(), &parameters, image.get()));
    TempFolder folder("qel-jp2");
    const std::string path = (folder.Path() / "x.jp2").string();
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    EXPECT_TRUE(opj_start_compress(codec.get(), image.get(), stream) &&
                opj_encode(codec.get(), stream) && opj_end_compress(codec.get(), stream));
    // Closes the file, so that its bytes are complete before they are read back.
    opj_stream_destroy(stream);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace qeltest
