#pragma once
// Writing enhanced metafiles: records are appended in drawing order from their typed form, and
// Finish puts the header in front and EMR_EOF at the end. Free of Qt.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/base/EmfRecords.h"

namespace platform {

class EmfWriter {
public:
    // The poly records of 16-bit type take points that fit 16 bits; others raise EWriteError.
    void Poly(uint32_t type, const EmfPoly& r);
    void PolyPoly(uint32_t type, const EmfPolyPoly& r);
    void PolyDraw(uint32_t type, const EmfPolyDraw& r);
    // Records of one value, one point (or size), one rectangle, or none.
    void Value(uint32_t type, uint32_t value);
    void Point(uint32_t type, TPoint p);
    void Rect(uint32_t type, const TRect& r);
    void Empty(uint32_t type);
    void Pixel(const EmfPixel& r);
    void RoundRect(const EmfRoundRect& r);
    void Arc(uint32_t type, const EmfArc& r);
    void AngleArc(const EmfAngleArc& r);
    void ScaleExtent(uint32_t type, const EmfScaleExtent& r);
    void SetWorldTransform(const EmfXForm& r);
    void ModifyWorldTransform(const EmfModifyWorldTransform& r);
    void CreatePen(const EmfCreatePen& r);
    void ExtCreatePen(const EmfExtCreatePen& r);
    void CreateBrush(const EmfCreateBrush& r);
    void CreateDibBrush(uint32_t type, const EmfCreateDibBrush& r);
    void CreateFont(const EmfCreateFont& r);
    // EMR_CREATEPALETTE and EMR_SETPALETTEENTRIES.
    void Palette(uint32_t type, const EmfPalette& r);
    void ResizePalette(const EmfPalette& r);
    void RegionPaint(uint32_t type, const EmfRegionPaint& r);
    void SelectClipRegion(const EmfSelectClipRegion& r);
    void Blit(uint32_t type, const EmfBlit& r);
    void ExtTextOut(uint32_t type, const EmfExtTextOut& r);
    void PolyTextOut(uint32_t type, const EmfPolyTextOut& r);
    void Comment(std::span<const uint8_t> data);
    void GradientFill(const EmfGradientFill& r);
    void FloodFill(const EmfFloodFill& r);
    // Any record from its fields after type and size, padded to whole words.
    void Raw(uint32_t type, std::span<const uint8_t> fields);

    size_t RecordCount() const { return records_; }
    // The file: the header (its sizes, counts and description offset filled in, HeaderSize 88,
    // 100 or 108 bytes of fixed fields, 108 when 0), the records, and EMR_EOF.
    std::vector<uint8_t> Finish(EmfHeader header, const EmfEof& eof = {});

private:
    // Starts a record; End pads it and fills in its size.
    std::vector<uint8_t>& Begin(uint32_t type);
    void End();
    void UseIndex(uint32_t index);

    std::vector<uint8_t> body_;
    size_t start_ = 0;
    size_t records_ = 0;
    uint32_t handles_ = 1;
};

// The header of a picture of `pixels` device units at 96 an inch: its bounds, its frame (or the
// given one, in hundredths of a millimetre) and a reference device to match.
EmfHeader EmfPictureHeader(TSize pixels, TSize frame = {});

// RGNDATA of rectangles (their bound computed).
std::vector<uint8_t> WriteEmfRegionData(const std::vector<TRect>& rects);

}  // namespace platform
