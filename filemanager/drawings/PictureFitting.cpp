/*
 * Scales one rectangle into another by comparing cross products in 64-bit integers, so that no
 * rounding decides which side is filled.
 */
#include "filemanager/drawings/PictureFitting.h"

#include <cstdint>
#include <cstdlib>

namespace qeldesk {

QRect FitRectKeepAspect(const QRect& frame, const QRect& picture, bool centre) {
    const int64_t w = std::abs(frame.right() - frame.left() + 1);
    const int64_t h = std::abs(frame.bottom() - frame.top() + 1);
    const int64_t pw = std::abs(picture.right() - picture.left() + 1);
    const int64_t ph = std::abs(picture.bottom() - picture.top() + 1);
    if (w == 0 || h == 0 || pw == 0 || ph == 0) return QRect(frame.topLeft(), QSize(0, 0));
    QRect fitted;
    int64_t dx = 0, dy = 0;
    // Whole numbers throughout: w / h >= pw / ph, and the other side rounded up.
    if (w * ph >= pw * h) {
        const int64_t d = (h * pw + ph - 1) / ph;
        fitted = QRect(0, 0, int(d), int(h));
        dx = (w - d) / 2;
    } else {
        // A 300 by 200 picture in a 100 by 100 frame gets height (100 * 200 + 299) / 300 = 67 and
        // dy 16; rounding up cannot pass the frame and leaves a thin picture at least one pixel.
        const int64_t d = (w * ph + pw - 1) / pw;
        fitted = QRect(0, 0, int(w), int(d));
        dy = (h - d) / 2;
    }
    if (centre) fitted.translate(int(dx), int(dy));
    return fitted.translated(frame.left(), frame.top());
}

}  // namespace qeldesk
