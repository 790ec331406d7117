/*
 * Implements the region value on top of a QRegion, which does the geometry, while the methods here
 * convert rectangles, points and modes at the border. Every constructor allocates an Impl and
 * moves only swap pointers, so impl_ is never null and no method tests it. Rectangles leave with
 * their right and bottom sides one past the last pixel, since FromQRect adds width and height to
 * the corner.
 */
#include "platform/graphics/Region.h"

#include <QPolygon>
#include <QRegion>

#include "platform/graphics/RegionImpl.h"

namespace platform {

Region::Region() : impl_(std::make_unique<Impl>()) {}

Region::Region(const TRect& rect) : Region() {
    if (!rect.IsEmpty()) impl_->region = QRegion(rect.Left, rect.Top, rect.Width(), rect.Height());
}

Region::Region(const TPoint* points, size_t count, TPolyFillMode mode) : Region() {
    // Fewer than three points enclose no area, so the region stays empty.
    if (count < 3) return;
    QPolygon poly(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) poly.setPoint(int(i), points[i].X, points[i].Y);
    impl_->region = QRegion(poly, mode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
}

Region Region::FromRects(const std::vector<TRect>& rects) {
    Region r;
    for (const TRect& rc : rects)
        if (!rc.IsEmpty()) r.impl_->region += QRect(rc.Left, rc.Top, rc.Width(), rc.Height());
    return r;
}

Region::Region(const Region& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
// Allocates first, so the swap leaves other with an empty region rather than a null pointer.
Region::Region(Region&& other) noexcept : impl_(std::make_unique<Impl>()) {
    std::swap(impl_, other.impl_);
}
Region& Region::operator=(const Region& other) {
    if (this != &other) impl_->region = other.impl_->region;
    return *this;
}
Region& Region::operator=(Region&& other) noexcept {
    // The source ends up with this region's former pixels.
    std::swap(impl_, other.impl_);
    return *this;
}
Region::~Region() = default;

TRegionType Region::Type() const {
    // Tested first because an empty region has no rectangles and would otherwise come out as
    // rtComplex.
    if (impl_->region.isEmpty()) return rtNull;
    return impl_->region.rectCount() == 1 ? rtSimple : rtComplex;
}

bool Region::IsEmpty() const {
    return impl_->region.isEmpty();
}

TRect Region::Box() const {
    if (impl_->region.isEmpty()) return {};
    return FromQRect(impl_->region.boundingRect());
}

std::vector<TRect> Region::Rects() const {
    std::vector<TRect> out;
    out.reserve(size_t(impl_->region.rectCount()));
    for (const QRect& r : impl_->region) out.push_back(FromQRect(r));
    return out;
}

bool Region::Contains(TPoint p) const {
    return impl_->region.contains(QPoint(p.X, p.Y));
}

bool Region::operator==(const Region& other) const {
    return impl_->region == other.impl_->region;
}

void Region::Offset(int32_t dx, int32_t dy) {
    impl_->region.translate(dx, dy);
}

TRegionType Region::Combine(const Region& a, const Region& b, TCombineMode mode) {
    // The result is built apart from impl_, since CombineWith passes this region as a, and an
    // unknown mode must return with nothing changed.
    QRegion r;
    switch (mode) {
        case RGN_AND:
            r = a.impl_->region.intersected(b.impl_->region);
            break;
        case RGN_OR:
            r = a.impl_->region.united(b.impl_->region);
            break;
        case RGN_XOR:
            r = a.impl_->region.xored(b.impl_->region);
            break;
        case RGN_DIFF:
            r = a.impl_->region.subtracted(b.impl_->region);
            break;
        case RGN_COPY:
            r = a.impl_->region;
            break;
        default:
            return rtError;
    }
    impl_->region = r;
    return Type();
}

}  // namespace platform
