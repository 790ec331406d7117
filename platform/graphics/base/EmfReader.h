#pragma once
// Reading enhanced metafiles from bytes. The reader frames the records of a file: every record
// size is checked against the file, and every record of a known type is checked field by field
// against its own size (counts, offsets and sizes of points, texts, bitmaps and region data)
// before anyone reads it. A record that fails is kept but marked damaged, so that callers pass
// over it; a record whose size cannot be trusted ends the read with a clear error, keeping the
// records before it. Free of Qt.
//
// The typed readers below answer the fields of one record; each raises EMetafileError for a
// record of another type or a damaged one, and never reads outside the record.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/StreamErrors.h"
#include "platform/graphics/base/EmfRecords.h"

namespace platform {

class EMetafileError : public EReadError {
public:
    using EReadError::EReadError;
};

// One framed record: a view into the file.
struct EmfRecord {
    uint32_t Type = 0;
    size_t Offset = 0;               // of the record in the file
    std::span<const uint8_t> Bytes;  // the whole record, type and size included
    std::string Problem;             // why the record cannot be used; empty when it can
    bool Damaged() const { return !Problem.empty(); }
    uint32_t Size() const { return uint32_t(Bytes.size()); }
};

class EmfReader {
public:
    // Raises EMetafileError when the data does not begin with a sound EMF header.
    explicit EmfReader(std::span<const uint8_t> file);

    const EmfHeader& Header() const { return header_; }
    // The records in file order, from the header to EMR_EOF (or to where the read ended).
    const std::vector<EmfRecord>& Records() const { return records_; }
    // Why the read ended before EMR_EOF; empty when it did not.
    const std::string& Error() const { return error_; }
    size_t DamagedCount() const { return damaged_; }

private:
    EmfHeader header_;
    std::vector<EmfRecord> records_;
    std::string error_;
    size_t damaged_ = 0;
};

// The picture's frame in device units of its reference device: the area that players show. The
// bounds stand in for a frame that is empty or a reference device that is unknown.
TRect EmfPictureBox(const EmfHeader& header);

// True when the bytes begin like an EMF file (a header record with the signature).
bool IsEmfData(std::span<const uint8_t> data);

// Frames one record at an offset of a buffer without checking its fields: the record a caller
// builds or walks by hand. Raises EMetafileError when the size field does not fit.
EmfRecord FrameEmfRecord(std::span<const uint8_t> data, size_t offset);
// Runs the field checks of the record's type; the problem found, or an empty text.
std::string CheckEmfRecord(const EmfRecord& record);

EmfHeader ReadEmfHeader(const EmfRecord& record);
// EMR_POLYBEZIER .. EMR_POLYLINETO and their 16-bit forms.
EmfPoly ReadEmfPoly(const EmfRecord& record);
// EMR_POLYPOLYLINE, EMR_POLYPOLYGON and their 16-bit forms.
EmfPolyPoly ReadEmfPolyPoly(const EmfRecord& record);
// EMR_POLYDRAW and EMR_POLYDRAW16.
EmfPolyDraw ReadEmfPolyDraw(const EmfRecord& record);
// Records of one 32-bit value: the modes (map, background, fill, ROP2, stretch, text alignment,
// ICM, arc direction, mapper flags, layout, miter limit, clip path), the colours (text and
// background), the object indexes (select, delete, select palette) and EMR_RESTOREDC's count.
uint32_t ReadEmfValue(const EmfRecord& record);
// Records of one point or size: window and viewport origins and extents, brush origin, move,
// line and clip offset.
TPoint ReadEmfPoint(const EmfRecord& record);
// Records of one rectangle: the clip rectangles, ellipse and rectangle, and the bounds of the
// path records.
TRect ReadEmfRect(const EmfRecord& record);
EmfPixel ReadEmfPixel(const EmfRecord& record);
EmfRoundRect ReadEmfRoundRect(const EmfRecord& record);
// EMR_ARC, EMR_ARCTO, EMR_CHORD and EMR_PIE.
EmfArc ReadEmfArc(const EmfRecord& record);
EmfAngleArc ReadEmfAngleArc(const EmfRecord& record);
// EMR_SCALEVIEWPORTEXTEX and EMR_SCALEWINDOWEXTEX.
EmfScaleExtent ReadEmfScaleExtent(const EmfRecord& record);
EmfXForm ReadEmfSetWorldTransform(const EmfRecord& record);
EmfModifyWorldTransform ReadEmfModifyWorldTransform(const EmfRecord& record);
EmfCreatePen ReadEmfCreatePen(const EmfRecord& record);
EmfExtCreatePen ReadEmfExtCreatePen(const EmfRecord& record);
EmfCreateBrush ReadEmfCreateBrush(const EmfRecord& record);
// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT.
EmfCreateDibBrush ReadEmfCreateDibBrush(const EmfRecord& record);
EmfCreateFont ReadEmfCreateFont(const EmfRecord& record);
// EMR_CREATEPALETTE and EMR_SETPALETTEENTRIES.
EmfPalette ReadEmfPalette(const EmfRecord& record);
// EMR_RESIZEPALETTE: the palette index and its new entry count.
EmfPalette ReadEmfResizePalette(const EmfRecord& record);
// EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN and EMR_PAINTRGN.
EmfRegionPaint ReadEmfRegionPaint(const EmfRecord& record);
EmfSelectClipRegion ReadEmfSelectClipRegion(const EmfRecord& record);
EmfBlit ReadEmfBlit(const EmfRecord& record);
// EMR_EXTTEXTOUTA and EMR_EXTTEXTOUTW.
EmfExtTextOut ReadEmfExtTextOut(const EmfRecord& record);
// EMR_POLYTEXTOUTA and EMR_POLYTEXTOUTW.
EmfPolyTextOut ReadEmfPolyTextOut(const EmfRecord& record);
EmfComment ReadEmfComment(const EmfRecord& record);
EmfGradientFill ReadEmfGradientFill(const EmfRecord& record);
EmfFloodFill ReadEmfFloodFill(const EmfRecord& record);
EmfEof ReadEmfEof(const EmfRecord& record);

// RGNDATA of a given size: the header, and rectangles checked against that size.
EmfRegionData ReadEmfRegionData(std::span<const uint8_t> data);

}  // namespace platform
