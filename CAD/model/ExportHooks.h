#pragma once
// What a drawing pass hands an exporter instead of a device: every primitive, colour, pen, clip
// and fill, each through its hook while the hook is set. The renderer calls them; exporters set
// them and hand them to an image's replay (TkwConverterOwner::ReplayDraw), so that the writers
// include nothing of the renderer. Hooks belong to one pass of one image: a replay never
// disturbs another image drawing on another thread.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/graphics/base/DrawingTools.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwModelPicture;

enum TkwColorType : uint8_t { ctPen, ctBrush, ctFont, ctBrushClear };

// Device points of the primitives.
struct TkwExportHooks {
    std::function<void(platform::TPoint P, uint32_t AColor)> ExpPixel;
    std::function<void(const platform::TPoint* APoints, int32_t ACount)> ExpPolyline;
    std::function<void(const platform::TPoint* APoints, const int32_t* ACounts, int32_t ACount)>
        ExpPolyPolyline;
    std::function<void(const platform::TPoint* APoints, int32_t ACount)> ExpPolygon;
    std::function<void(const platform::TPoint* APoints, const int32_t* ACounts, int32_t ACount)>
        ExpPolyPolygon;
    // The bounding box corners, then the points giving the start and end directions.
    std::function<void(const std::array<int32_t, 8>& ACoords)> ExpArc;
    // A picture stretched into a device rectangle.
    std::function<void(const platform::TRect& ARect, const TkwModelPicture& AImage)> ExpImage;
    // A picture into the device parallelogram of its frame: the insertion corner, the corner
    // along U, the corner along V and the far corner.
    std::function<void(platform::TPoint P, platform::TPoint P1, platform::TPoint P2,
                       platform::TPoint P3, const TkwModelPicture& AImage)>
        ExpImageUV;
    // A closed figure ends: its last point repeated the first.
    std::function<void()> ExpCloseFigure;
    // Called once per entity of an exporter's pass.
    std::function<void()> ExpProgress;
};

// The colours and pens of the entities.
struct TkwPenHooks {
    std::function<void(uint32_t AColor, TkwColorType AType)> ExpSetColor;
    std::function<void(int32_t AStyle, TkwColorType AType)> ExpSetStyle;
    std::function<void(const platform::TFont& AFont)> ExpSetFont;
    std::function<void(double AWidth)> ExpSetPenWidth;
    std::function<void(uint32_t AStyle)> ExpSetPenGeometric;
    std::function<void(float ALimit)> ExpSetPenMiterLimit;
};

// Clips and fills as the rectangles of their regions; a clip is entered (save) and left
// (restore) around what it clips.
struct TkwRegionHooks {
    std::function<void()> ExpSaveDC;
    std::function<void()> ExpRestoreDC;
    std::function<void(const platform::TRect* ARects, int32_t ACount)> ExpClipRgn;
    std::function<void(const platform::TRect* ARects, int32_t ACount)> ExpFillRgn;
};

struct TkwReplayHooks {
    TkwExportHooks Exp;
    TkwPenHooks Pen;
    TkwRegionHooks Region;
};

}  // namespace ravlin
