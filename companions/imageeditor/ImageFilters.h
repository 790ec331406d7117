#pragma once
// The editor's neighbourhood commands on a picture, apart from any window: noise removal, edge
// detection and the measurement of a scan's skew.
#include <QImage>

namespace rastiv {

// Each channel the median of the pixel's 3 x 3 neighbourhood (edges repeated): single stray
// pixels go, edges stay.
QImage NoiseRemoved(const QImage& image);

// The grey level's gradient (Sobel) as a grey picture: bright where the picture changes, black
// where it is flat.
QImage Edges(const QImage& image);

// The picture's dark pixels taken as text lines or rules: the angle in degrees, within ±10 to
// 0.1, that turns them level (positive to the left, as Rotated takes it); 0 for a picture with
// nothing dark on a light ground.
double SkewAngle(const QImage& image);

}  // namespace rastiv
