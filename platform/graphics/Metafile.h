#pragma once
// The metafile of the system: a vector picture drawn through a MetafileCanvas or loaded from an
// EMF or WMF file. It keeps the two forms it is used in: the recording that canvases replay
// (Picture), and the enhanced-metafile bytes that files, the clipboard, OLE frames and the
// metafile converter take. Each form is made from the other on first use.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Graphic.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/base/EmfRecords.h"

namespace platform {

class Metafile : public TGraphic {
public:
    Metafile();
    ~Metafile() override;

    // The size in hundredths of a millimetre. Set before drawing, it sizes the metafile canvas.
    int32_t MMWidth() const { return mmWidth_; }
    int32_t MMHeight() const { return mmHeight_; }
    void SetMMWidth(int32_t value);
    void SetMMHeight(int32_t value);

    // The EMF form: the loaded file's bytes (a WMF translated), or the recording written out.
    const std::vector<uint8_t>& EmfData() const;
    EmfHeader Header() const;
    // The size in bytes that the header states.
    uint32_t EmfSize() const { return Header().Bytes; }
    // The recording: the drawing of a metafile canvas, or the loaded records played.
    std::shared_ptr<const Picture> GetPicture() const;
    void SetPicture(Picture picture);
    void Clear();

    // An EMF or a WMF (placeable or not), told apart by their signatures. Raises EMetafileError
    // for anything else and for a damaged header; damaged records are passed over.
    void LoadFromBytes(std::span<const uint8_t> data);
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(Canvas& canvas, const TRect& rect) override;
    // From another metafile (sharing its forms), or any other graphic drawn into a recording.
    void Assign(const TGraphic* source) override;

    // What the last load passed over, and why its records ended early (empty when they did not).
    size_t SkippedRecords() const { return skipped_; }
    const std::string& LoadError() const { return loadError_; }

protected:
    bool GetEmpty() const override;
    // Pixels at 96 an inch.
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void SetWidthImpl(int32_t value) override;
    void SetHeightImpl(int32_t value) override;

private:
    mutable std::shared_ptr<const Picture> picture_;
    mutable std::shared_ptr<const std::vector<uint8_t>> emf_;
    int32_t mmWidth_ = 0;
    int32_t mmHeight_ = 0;
    size_t skipped_ = 0;
    std::string loadError_;
};

// A canvas that records into a metafile: its device is the metafile's size at 96 pixels an inch,
// and the metafile takes the drawing when the canvas ends.
class MetafileCanvas : public RecordingCanvas {
public:
    explicit MetafileCanvas(Metafile& target);
    ~MetafileCanvas() override;

private:
    Metafile& target_;
};

// A picture as a placeable Windows metafile of its own size at 96 units an inch. The Windows form
// cannot hold what enhanced records and recordings draw (world transforms, alpha, paths), so it
// keeps the picture drawn on white as one stretched bitmap of at most MaxWmfBitmapSide pixels a
// side. Raises EWriteError for a picture wider or higher than 32767 pixels.
constexpr int32_t MaxWmfBitmapSide = 4096;
std::vector<uint8_t> GraphicToWmf(TGraphic& graphic);

// Registers .emf and .wmf for Metafile, so that pictures load metafiles like any other format.
// Calling it again changes nothing.
void RegisterMetafileFormats();

}  // namespace platform
