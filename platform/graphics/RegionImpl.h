#pragma once
// Qt side of Region, for the canvas implementations only.
#include <QRect>
#include <QRegion>

#include "platform/graphics/Region.h"

namespace platform {

struct Region::Impl {
    QRegion region;
};

inline TRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
inline QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace platform
