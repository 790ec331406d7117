/*
 * Holds a metafile as a recording, as EMF bytes, or as both, and derives the one it lacks on
 * demand. Loading stores bytes and drops the recording, while SetPicture stores a recording and
 * drops the bytes; GetPicture and EmfData then fill in the other form and keep it. The size lives
 * in hundredths of a millimetre, and the pixel getters and setters convert it. A MetafileCanvas
 * reads that size when built and delivers its recording when destroyed, so set the size first and
 * end the canvas before using the result.
 */
#include "platform/graphics/Metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/EmfExport.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/base/EmfReader.h"
#include "platform/graphics/base/WmfTranslator.h"
#include "platform/graphics/base/WmfWriter.h"

namespace platform {

namespace {

constexpr double kHundredthsPerPixel = 2540.0 / 96;
// Loaded pictures are recorded at most this many units a side: scaled down beyond it, so that
// what is made per line (clip regions) stays bounded whatever size a file claims.
constexpr int32_t kMaxRecordingSide = 16384;
// Only its address matters here: it is the one identity under which both extensions are
// registered.
const char kMetafileClassId = 0;

int32_t ToPixels(int32_t mm100) {
    return int32_t(std::lround(mm100 / kHundredthsPerPixel));
}

// 100 pixels give 2645.83, rounded to 2646, which ToPixels turns back into 100. The clamp works on
// the double, before the cast, so a huge pixel count cannot overflow and a negative one becomes 0.
int32_t ToHundredths(int32_t pixels) {
    return int32_t(std::clamp(std::round(pixels * kHundredthsPerPixel), 0.0, double(INT32_MAX)));
}

}  // namespace

Metafile::Metafile() = default;
Metafile::~Metafile() = default;

// Zero stands for "no size yet": SetPicture fills in such a side from the recording.
void Metafile::SetMMWidth(int32_t value) {
    mmWidth_ = std::max(value, 0);
    Changed();
}

void Metafile::SetMMHeight(int32_t value) {
    mmHeight_ = std::max(value, 0);
    Changed();
}

bool Metafile::GetEmpty() const {
    return !picture_ && !emf_;
}

int32_t Metafile::GetWidth() const {
    return ToPixels(mmWidth_);
}

int32_t Metafile::GetHeight() const {
    return ToPixels(mmHeight_);
}

void Metafile::SetWidthImpl(int32_t value) {
    SetMMWidth(ToHundredths(value));
}

void Metafile::SetHeightImpl(int32_t value) {
    SetMMHeight(ToHundredths(value));
}

// The reference points into the shared buffer held by emf_. SetPicture, Clear, a load or an Assign
// replaces that buffer, so don't keep the reference across them.
const std::vector<uint8_t>& Metafile::EmfData() const {
    if (!emf_) {
        std::vector<uint8_t> bytes;
        if (picture_) bytes = WriteEmf(*picture_, {mmWidth_, mmHeight_});
        emf_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    }
    return *emf_;
}

EmfHeader Metafile::Header() const {
    const std::vector<uint8_t>& data = EmfData();
    if (data.empty()) return {};
    return ReadEmfHeader(FrameEmfRecord(data, 0));
}

// Plays the EMF records once into a recording and keeps it; without usable bytes the result is
// null.
std::shared_ptr<const Picture> Metafile::GetPicture() const {
    if (!picture_ && emf_ && !emf_->empty()) {
        EmfReader reader(*emf_);
        // A box of 32768 x 8192 gives scale 0.5 and a recording of 16384 x 4096. A very thin side
        // could round to 0, hence the minimum of 1.
        TRect box = EmfPictureBox(reader.Header());
        double scale =
            std::min(1.0, double(kMaxRecordingSide) / std::max(box.Width(), box.Height()));
        RecordingCanvas recording({std::max(1, int32_t(std::lround(box.Width() * scale))),
                                   std::max(1, int32_t(std::lround(box.Height() * scale)))});
        // Has to be in place before the records are played, so that their coordinates shrink along
        // with the recording.
        if (scale < 1) recording.SetWorldTransform({scale, 0, 0, scale, 0, 0});
        PlayEmf(reader, recording);
        picture_ = std::make_shared<const Picture>(recording.TakePicture());
    }
    return picture_;
}

// The old bytes describe another drawing and are dropped. A size that is already set is kept, so
// the exact hundredths given before drawing are not replaced by values rounded through pixels.
void Metafile::SetPicture(Picture picture) {
    picture_ = std::make_shared<const Picture>(std::move(picture));
    emf_.reset();
    TSize size = picture_->Size();
    if (mmWidth_ <= 0) mmWidth_ = ToHundredths(size.cx);
    if (mmHeight_ <= 0) mmHeight_ = ToHundredths(size.cy);
    Changed();
}

void Metafile::Clear() {
    picture_.reset();
    emf_.reset();
    mmWidth_ = mmHeight_ = 0;
    skipped_ = 0;
    loadError_.clear();
    Changed();
}

// Parsing works on locals, and the header is read before any member changes, so input refused up
// to that point leaves the previous picture in place.
void Metafile::LoadFromBytes(std::span<const uint8_t> data) {
    std::vector<uint8_t> emf;
    size_t skipped = 0;
    std::string error;
    if (IsEmfData(data)) {
        EmfReader reader(data);  // refuses a damaged header
        skipped = reader.DamagedCount();
        error = reader.Error();
        emf.assign(data.begin(), data.end());
    } else if (IsWmfData(data)) {
        WmfTranslation t = TranslateWmf(data);
        skipped = t.Skipped;
        error = t.Error;
        emf = std::move(t.Emf);
    } else {
        throw EMetafileError("Metafile is not an enhanced or a Windows metafile");
    }
    EmfHeader h = ReadEmfHeader(FrameEmfRecord(emf, 0));
    // The old recording must go, or GetPicture would keep returning it instead of playing the new
    // bytes.
    picture_.reset();
    emf_ = std::make_shared<const std::vector<uint8_t>>(std::move(emf));
    TRect box = EmfPictureBox(h);
    // The header's frame gives the size only when both its sides are positive; otherwise the
    // picture box, taken as pixels, does.
    bool framed = h.Frame.Right > h.Frame.Left && h.Frame.Bottom > h.Frame.Top;
    // The subtraction is done in 64 bits because two int32 edges can lie further apart than int32
    // holds: -2000000000 to 2000000000 is 4000000000, capped to 1073741824.
    auto span = [](int32_t from, int32_t to) {
        return int32_t(std::min<int64_t>(int64_t(to) - from, 1 << 30));
    };
    mmWidth_ = framed ? span(h.Frame.Left, h.Frame.Right) : ToHundredths(box.Width());
    mmHeight_ = framed ? span(h.Frame.Top, h.Frame.Bottom) : ToHundredths(box.Height());
    skipped_ = skipped;
    loadError_ = std::move(error);
    Changed();
}

void Metafile::LoadFromStream(TStream& stream) {
    // Reads from the current position to the end, so a metafile may follow other data in the
    // stream.
    int64_t size = stream.Size() - stream.Position();
    // Record sizes and offsets are 32-bit: no metafile is larger.
    if (size < 0 || size > int64_t(UINT32_MAX)) throw EMetafileError("Metafile is too large");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (size) stream.ReadBuffer(data.data(), size);
    LoadFromBytes(data);
}

void Metafile::SaveToStream(TStream& stream) {
    const std::vector<uint8_t>& data = EmfData();
    if (!data.empty()) stream.WriteBuffer(data.data(), int64_t(data.size()));
}

void Metafile::Draw(Canvas& canvas, const TRect& rect) {
    // The local pointer keeps the recording alive during the replay, even if the metafile is
    // changed meanwhile.
    std::shared_ptr<const Picture> picture = GetPicture();
    if (picture) picture->Replay(canvas, rect);
}

void Metafile::Assign(const TGraphic* source) {
    if (const auto* other = dynamic_cast<const Metafile*>(source)) {
        if (other == this) return;
        // Both forms are shared pointers to const data, so copying is cheap, and a later change to
        // one metafile only swaps its own pointers.
        picture_ = other->picture_;
        emf_ = other->emf_;
        mmWidth_ = other->mmWidth_;
        mmHeight_ = other->mmHeight_;
        skipped_ = other->skipped_;
        loadError_ = other->loadError_;
        Changed();
        return;
    }
    if (!source || source->Empty()) return Clear();
    // The order matters: clear the old size, set the new one, then build the canvas that reads it.
    // The recording arrives when the canvas goes out of scope.
    Clear();
    SetWidth(source->Width());
    SetHeight(source->Height());
    MetafileCanvas canvas(*this);
    const_cast<TGraphic*>(source)->Draw(canvas, {0, 0, source->Width(), source->Height()});
}

MetafileCanvas::MetafileCanvas(Metafile& target)
    : RecordingCanvas({std::max(target.Width(), 1), std::max(target.Height(), 1)}),
      target_(target) {}

// Runs while the RecordingCanvas base still exists, so the picture can still be taken. The target
// must outlive the canvas.
MetafileCanvas::~MetafileCanvas() {
    target_.SetPicture(TakePicture());
}

std::vector<uint8_t> GraphicToWmf(TGraphic& graphic) {
    const TSize size{std::max(graphic.Width(), 0), std::max(graphic.Height(), 0)};
    // Coordinates in a Windows metafile are signed 16-bit.
    if (size.cx > INT16_MAX || size.cy > INT16_MAX)
        throw EWriteError("The picture is too large for a Windows metafile");
    DibImage pixels;
    if (size.cx > 0 && size.cy > 0) {
        // Only the pixels shrink: 8192 x 2048 is drawn as 4096 x 1024, while the full size still
        // goes to WriteWmfImage. A graphic with a zero side passes an empty image.
        const double shrink = std::min(1.0, double(MaxWmfBitmapSide) / std::max(size.cx, size.cy));
        const int32_t w = std::max(1, int32_t(std::lround(size.cx * shrink)));
        const int32_t h = std::max(1, int32_t(std::lround(size.cy * shrink)));
        Bitmap bitmap(w, h, pf24bit);
        bitmap.Fill(clWhite);
        bitmap.GetCanvas().StretchDraw({0, 0, w, h}, graphic);
        pixels = BitmapToDib(bitmap);
    }
    return WriteWmfImage(pixels, size);
}

void RegisterMetafileFormats() {
    // Both extensions create the same class, since LoadFromBytes tells the formats apart by
    // content.
    for (const auto& [ext, description] :
         {std::pair{"emf", "Enhanced Metafiles"}, std::pair{"wmf", "Windows Metafiles"}})
        TPicture::RegisterFileFormat(
            ext, description, [] { return std::make_unique<Metafile>(); }, &kMetafileClassId);
}

}  // namespace platform
