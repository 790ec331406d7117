/*
 * Finds the picture an OLE object stores of itself and gives the frame its box.
 * FindOlePresentation locates the compound file in the raw bytes, prefers its presentation streams
 * and falls back to the CONTENTS stream; read errors there end as an empty result instead of
 * reaching the caller. The frame runs this search on the first call of Presentation and keeps the
 * outcome until its bytes are replaced.
 */
#include "CAD/model/Ole2Frame.h"

#include <algorithm>
#include <optional>

#include "CAD/base/Boxes.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/CompoundFile.h"

namespace ravlin {

namespace {

constexpr uint32_t kClipboardMetafilePict = 3;
constexpr uint32_t kClipboardDib = 8;
constexpr uint32_t kClipboardEnhMetafile = 14;
constexpr uint32_t kAspectContent = 1;
// The frame's own header stands before the compound file; the signature is looked for this far.
constexpr size_t kMaxLeadIn = 4096;

struct PresentationStream {
    uint32_t Aspect = 0;
    TkwOlePresentation Picture;
};

// A presentation stream: its clipboard format (a standard one: a named format is no picture
// known here), target device, aspect, extent and data.
std::optional<PresentationStream> ReadPresentationStream(std::span<const uint8_t> bytes) {
    platform::ByteCursor c(bytes);
    const uint32_t marker = c.ReadU32();
    // Only after these two markers is the next field a format number, so any other value ends the
    // reading here.
    if (marker != 0xFFFFFFFF && marker != 0xFFFFFFFE) return std::nullopt;
    const uint32_t format = c.ReadU32();
    const uint32_t targetDevice = c.ReadU32();
    // The device size counts its own 4 bytes: 20 means 16 more to skip, 4 means none.
    if (targetDevice >= 4) c.Skip(targetDevice - 4);
    PresentationStream out;
    out.Aspect = c.ReadU32();
    c.Skip(4 * 5);  // index, advise flags, reserved, width and height in 0.01 mm
    const uint32_t size = c.ReadU32();
    const std::span<const uint8_t> data = c.ReadBytes(size);
    if (format == kClipboardMetafilePict || format == kClipboardEnhMetafile)
        out.Picture.Kind = TkwOlePresentation::opMetafile;
    else if (format == kClipboardDib)
        out.Picture.Kind = TkwOlePresentation::opDib;
    else
        return std::nullopt;
    if (data.empty()) return std::nullopt;
    // Copied, because data is only a view of the stream's bytes.
    out.Picture.Data.assign(data.begin(), data.end());
    return out;
}

// A contents stream that is a picture file whole: an EMF, a WMF or a bitmap file.
TkwOlePresentation PictureFile(const std::vector<uint8_t>& bytes) {
    TkwOlePresentation out;
    const auto u32 = [&bytes](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // Each size test comes first since u32 checks no bounds: reading at 40 needs 44 bytes.
    if (bytes.size() >= 44 && u32(0) == 1 && u32(40) == 0x464D4520) {  // " EMF"
        out.Kind = TkwOlePresentation::opMetafile;
    } else if (bytes.size() >= 22 && u32(0) == 0x9AC6CDD7) {  // placeable WMF
        out.Kind = TkwOlePresentation::opMetafile;
    } else if (bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M') {
        out.Kind = TkwOlePresentation::opDib;
        // Data is to be a packed bitmap, so the 14-byte file header is dropped; the smallest
        // accepted file, 54 bytes, leaves 40.
        out.Data.assign(bytes.begin() + 14, bytes.end());
        return out;
    } else {
        return out;
    }
    out.Data = bytes;
    return out;
}

}  // namespace

TkwOlePresentation FindOlePresentation(std::span<const uint8_t> data) {
    const size_t lead = std::min(kMaxLeadIn, data.size());
    for (size_t at = 0; at < lead; ++at) {
        // The first offset with a signature decides: if that compound file is damaged or has no
        // picture, the scan does not go on.
        if (!platform::CompoundFile::HasSignature(data.subspan(at))) continue;
        try {
            const platform::CompoundFile file(data.subspan(at));
            std::optional<PresentationStream> found;
            for (const platform::CompoundFile::Entry* e : file.RootChildren()) {
                // "\2OlePres000" to "\2OlePres999".
                if (e->Type != platform::CompoundFile::etStream || e->Name.size() != 11 ||
                    e->Name[0] != '\x02' || e->Name.compare(1, 7, "OlePres") != 0)
                    continue;
                std::optional<PresentationStream> p;
                try {
                    p = ReadPresentationStream(file.ReadStream(*e));
                } catch (const platform::EReadError&) {
                    // One unreadable stream is skipped so that the others can still supply the
                    // picture.
                    continue;
                }
                // The first picture is kept unless it has another aspect and a content one
                // follows: with aspects 4, 1, 1 the second wins.
                if (p &&
                    (!found || (found->Aspect != kAspectContent && p->Aspect == kAspectContent)))
                    found = std::move(p);
            }
            if (found) return std::move(found->Picture);
            if (const auto contents = file.ReadRootStream("CONTENTS"))
                return PictureFile(*contents);
        } catch (const platform::EReadError&) {
            // Damaged: no picture.
        }
        return {};
    }
    return {};
}

KW_DEFINE_OBJECT_CLASS(TkwDXFOle2Frame, TkwDXFCustomVertex, {})

const TkwOlePresentation& TkwDXFOle2Frame::Presentation() const {
    // An empty result is stored too, so bytes without a picture are searched only once. The
    // returned reference lasts until SetBinaryData or AssignEntity drops the cache.
    if (!FPresentation)
        FPresentation = std::make_unique<TkwOlePresentation>(FindOlePresentation(
            {reinterpret_cast<const uint8_t*>(FBinaryData.data()), FBinaryData.size()}));
    return *FPresentation;
}

TFRect TkwDXFOle2Frame::Box() const {
    // Growing an empty box by both points gives the same result whichever corner comes first.
    TFRect box = EmptyFRect();
    ExpandFRect(box, Point());
    ExpandFRect(box, FPoint1);
    return box;
}

bool TkwDXFOle2Frame::GetBoxPoints(const TFPointProc& proc, bool full) const {
    EmitBoxCorners(Box(), proc, full);
    return true;
}

void TkwDXFOle2Frame::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    const auto* frame = dynamic_cast<const TkwDXFOle2Frame*>(source);
    if (!frame) return;
    FAspect = frame->FAspect;
    FBinaryData = frame->FBinaryData;
    // The cached picture belongs to the former bytes and must go with them; the next call of
    // Presentation searches the new ones.
    FPresentation.reset();
    FOLEObjectType = frame->FOLEObjectType;
    FPoint1 = frame->FPoint1;
}

}  // namespace ravlin
