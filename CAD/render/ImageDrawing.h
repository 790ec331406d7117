#pragma once
// What the drawing image reads and changes of the drawing it shows: the database's layouts,
// extents, header and loading state. The image holds one of these, shared between images that
// show the same drawing; the binding to the database class lives beside it, so the image's own
// logic can be tested with a small drawing of the test's making.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Graphic.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

class TkwImageDrawing {
public:
    TkwImageDrawing() = default;
    TkwImageDrawing(const TkwImageDrawing&) = delete;
    TkwImageDrawing& operator=(const TkwImageDrawing&) = delete;
    virtual ~TkwImageDrawing() = default;

    // The database itself, for the model's services; null when the drawing is not one.
    virtual TkwDXFConverter* Converter() const = 0;

    // Layouts: the model first.
    virtual int32_t LayoutsCount() const = 0;
    virtual TkwDXFEntity* GetLayout(int32_t Index) const = 0;
    // The layout the drawing was saved showing (null when none is known).
    virtual TkwDXFEntity* ActiveLayout() const = 0;
    virtual TkwDXFEntity* AddEmptyLayout() = 0;
    virtual TFRect LayoutBox(const TkwDXFEntity* Layout) const = 0;
    virtual void SetLayoutBox(TkwDXFEntity* Layout, const TFRect& Box) = 0;
    virtual bool LayoutIsEmpty(const TkwDXFEntity* Layout) const = 0;
    virtual TkwCADSpace LayoutSpace(const TkwDXFEntity* Layout) const = 0;
    virtual TFMatrix RotMatrix(const TkwDXFEntity* Layout) const = 0;
    virtual void SetRotMatrix(TkwDXFEntity* Layout, const TFMatrix& Value) = 0;
    // The layout's own rotation about Z, degrees.
    virtual double RotZAngle(const TkwDXFEntity* Layout) const = 0;
    // The paper of the layout's plot settings, Top the larger Y.
    virtual TFRect PlotPaperArea(const TkwDXFEntity* Layout) const = 0;
    virtual TFMatrix GetUCS(const TkwDXFEntity* Layout) const = 0;

    // Recomputes the extents of every layout.
    virtual void DoExtents() = 0;
    virtual TFMatrix ViewTwistMatrix() const = 0;
    // The header's MEASUREMENT: 0 English, 1 metric.
    virtual int32_t Measurement() const = 0;
    virtual bool IsCrossoverMatrix() const = 0;

    // Loading.
    virtual void StopLoading() = 0;
    // The bytes of the file read, when the database kept them.
    virtual const platform::TCustomMemoryStream* Source() const = 0;
    virtual void ReleaseSource() = 0;
    virtual void SetFileName(std::string_view Name) = 0;
    // The folder the drawing was read from: searched first for fonts and for external
    // references given without a folder.
    virtual void SetBaseFolder(const std::string& Folder) = 0;
    // Read position and size, for progress in percent.
    virtual int64_t Pos() const = 0;
    virtual int64_t Count() const = 0;
    // Called at the start, on each step and at the end of a read.
    virtual void HookReadProgress(std::function<void(platform::TProgressStage)> Report) = 0;
};

}  // namespace ravlin
