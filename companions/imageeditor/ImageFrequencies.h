#pragma once
// The FFT page of Color Adjust: each channel taken into frequencies (a two-dimensional fast
// Fourier transform over the picture padded to powers of two), a ring of them kept, and back.
#include <QImage>
#include <cstdint>

namespace rastiv {

// Keeps the frequencies whose distance from the mean lies from lowPercent to highPercent of the
// highest (0 and 100 keep the picture); the mean itself is always kept.
QImage FrequencyFiltered(const QImage& image, int32_t lowPercent, int32_t highPercent);

}  // namespace rastiv
