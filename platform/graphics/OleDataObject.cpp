/*
 * Hands out a graphic as a bitmap, a metafile picture or an enhanced metafile, and packs that
 * content into a compound file. GraphicToOleStorage maps the clipboard format to a kind, asks
 * GetData for that kind's medium, and takes bytes and extent from whichever handle was filled. It
 * then writes these into the presentation stream beside two small descriptive ones. GetData
 * reports refusals as result codes, which the storage function turns into EOleError.
 */
#include "platform/graphics/OleDataObject.h"

#include <string_view>
#include <typeinfo>

#include "platform/core/CompoundFileWriter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/ScreenMetrics.h"
#include "platform/graphics/base/Dib.h"

namespace platform {

// These are defined here, where Bitmap and Metafile are complete types: the header only declares
// them, and unique_ptr needs the full type to delete its object.
TStgMedium::TStgMedium() = default;
TStgMedium::TStgMedium(TStgMedium&&) noexcept = default;
TStgMedium& TStgMedium::operator=(TStgMedium&&) noexcept = default;
TStgMedium::~TStgMedium() = default;

namespace {

// A placeable header stands before the Windows metafile that a metafile picture holds bare.
constexpr size_t kPlaceableHeaderSize = 22;

// Pixels to hundredths of a millimetre at the screen's resolution.
int32_t PixelsToHiMetric(int32_t pixels) {
    // Falls back to 96 when the screen reports no resolution, which also avoids dividing by zero.
    // The product is 64-bit, and the division truncates: 100 pixels at 96 give 254000 / 96 = 2645.
    const int32_t ppi = ScreenSettings().PixelsPerInch > 0 ? ScreenSettings().PixelsPerInch : 96;
    return int32_t(int64_t(pixels) * 2540 / ppi);
}

HRESULT MakeMetafilePict(TGraphic& graphic, TStgMedium& medium) {
    auto pict = std::make_unique<TMetafilePict>();
    // A metafile with both sides set keeps its exact extent instead of a value rounded through
    // pixels.
    if (const auto* emf = dynamic_cast<const Metafile*>(&graphic);
        emf && emf->MMWidth() > 0 && emf->MMHeight() > 0) {
        pict->xExt = emf->MMWidth();
        pict->yExt = emf->MMHeight();
    } else {
        pict->xExt = PixelsToHiMetric(graphic.Width());
        pict->yExt = PixelsToHiMetric(graphic.Height());
    }
    std::vector<uint8_t> wmf;
    try {
        wmf = GraphicToWmf(graphic);
    } catch (const Exception&) {
        return E_UNEXPECTED;
    }
    // Something must remain after the placeable header is cut off. The medium is filled only past
    // this point, so a failure leaves it as it was.
    if (wmf.size() <= kPlaceableHeaderSize) return E_UNEXPECTED;
    pict->Bits.assign(wmf.begin() + kPlaceableHeaderSize, wmf.end());
    medium.tymed = TYMED_MFPICT;
    medium.hMetaFilePict = std::move(pict);
    return S_OK;
}

void Append32(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 0x00000A03 is written as 03 0A 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void AppendAnsi(std::vector<uint8_t>& out, std::string_view text) {
    // The length counts the closing zero: "abc" is written as 4, the three letters and a 0.
    Append32(out, uint32_t(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

struct StaticKind {
    uint32_t Tymed;
    uint16_t PresentationFormat;
    uint8_t ClassByte;  // of {000003xx-0000-0000-C000-000000000046}
    std::string_view UserType;
};

// The static object classes of the three formats.
const StaticKind* KindOfFormat(uint32_t format) {
    static const StaticKind kinds[] = {
        {TYMED_GDI, CF_DIB, 0x16, "Picture (Device Independent Bitmap)"},
        {TYMED_MFPICT, CF_METAFILEPICT, 0x15, "Picture (Metafile)"},
        {TYMED_ENHMF, CF_ENHMETAFILE, 0x19, "Picture (Enhanced Metafile)"},
    };
    switch (format) {
        // A bitmap is requested by handle but stored as device-independent bytes, so its
        // presentation format is CF_DIB.
        case CF_BITMAP:
            return &kinds[0];
        case CF_METAFILEPICT:
            return &kinds[1];
        case CF_ENHMETAFILE:
            return &kinds[2];
        default:
            return nullptr;
    }
}

std::string_view OleMessage(HRESULT result) {
    switch (result) {
        case DV_E_FORMATETC:
            return "Invalid FORMATETC structure";
        case STG_E_MEDIUMFULL:
            return "There is insufficient disk space to complete operation";
        default:
            return "Catastrophic failure";
    }
}

}  // namespace

HRESULT TkwOleDataObject::GetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) const {
    switch (FormatEtcIn.tymed) {
        case TYMED_GDI: {
            auto bitmap = std::make_unique<Bitmap>();
            // An exact type match: a class derived from TkwBitmap takes the drawing route below.
            if (typeid(FGraphic) == typeid(TkwBitmap)) {
                static_cast<TkwBitmap&>(FGraphic).AssignTo(*bitmap);
            } else {
                *bitmap =
                    Bitmap(std::max(1, FGraphic.Width()), std::max(1, FGraphic.Height()), pf24bit);
                bitmap->Fill(clWhite);
                bitmap->GetCanvas().StretchDraw({0, 0, bitmap->Width(), bitmap->Height()},
                                                FGraphic);
            }
            Medium.tymed = TYMED_GDI;
            Medium.hBitmap = std::move(bitmap);
            return S_OK;
        }
        case TYMED_MFPICT:
            return MakeMetafilePict(FGraphic, Medium);
        case TYMED_ENHMF: {
            const auto* emf = dynamic_cast<const Metafile*>(&FGraphic);
            // Other graphics are refused rather than recorded into a new metafile.
            if (!emf) return DV_E_FORMATETC;
            auto copy = std::make_unique<Metafile>();
            copy->Assign(emf);
            Medium.tymed = TYMED_ENHMF;
            Medium.hEnhMetaFile = std::move(copy);
            return S_OK;
        }
        default:
            return DV_E_FORMATETC;
    }
}

std::vector<uint8_t> GraphicToOleStorage(TGraphic& AGraphic, uint32_t AFormat) {
    // An unknown format leaves kind null and the medium TYMED_NULL, which GetData refuses. The
    // throw below therefore guarantees that kind is not null in the rest of the function.
    const StaticKind* kind = KindOfFormat(AFormat);
    TFormatEtc format;
    format.cfFormat = uint16_t(AFormat);
    format.tymed = kind ? kind->Tymed : TYMED_NULL;
    TStgMedium medium;
    const HRESULT result = TkwOleDataObject(AGraphic).GetData(format, medium);
    if (result != S_OK) throw EOleError(std::string(OleMessage(result)));

    std::vector<uint8_t> data;
    int32_t width = 0, height = 0;
    // GetData fills one handle on success, so the last branch can rely on the enhanced metafile
    // being there.
    if (medium.hBitmap) {
        const DibImage image = BitmapToDib(*medium.hBitmap);
        // The info block is followed directly by the pixel bits, always at 24 bits, whatever depth
        // the bitmap had.
        data = EncodeDibInfo(image.Width, image.Height, 24);
        const std::vector<uint8_t> bits = EncodeDibBits(image, 24, false);
        data.insert(data.end(), bits.begin(), bits.end());
        width = PixelsToHiMetric(image.Width);
        height = PixelsToHiMetric(image.Height);
    } else if (medium.hMetaFilePict) {
        // Only Bits is moved out; the extents are still read from the same object below.
        data = std::move(medium.hMetaFilePict->Bits);
        width = medium.hMetaFilePict->xExt;
        height = medium.hMetaFilePict->yExt;
    } else {
        data = medium.hEnhMetaFile->EmfData();
        width = medium.hEnhMetaFile->MMWidth();
        height = medium.hEnhMetaFile->MMHeight();
    }

    CompoundClassId clsid{0, 3, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // The first field of a class id is stored lowest byte first, so 0x16 followed by 3 reads as
    // 00000316.
    clsid[0] = kind->ClassByte;

    std::vector<uint8_t> ole;
    for (uint32_t v : {0x02000001u, 0u, 0u, 0u, 0u}) Append32(ole, v);

    std::vector<uint8_t> compObj;
    Append32(compObj, 0xFFFE0001);
    Append32(compObj, 0x00000A03);
    Append32(compObj, 0xFFFFFFFF);
    compObj.insert(compObj.end(), clsid.begin(), clsid.end());
    AppendAnsi(compObj, kind->UserType);
    Append32(compObj, 0xFFFFFFFF);
    Append32(compObj, kind->PresentationFormat);
    Append32(compObj, 0);
    Append32(compObj, 0x71B239F4);
    for (int i = 0; i < 3; ++i) Append32(compObj, 0);

    // The fields are positional, so their order is the stream's layout. The byte count has to come
    // directly before the content.
    std::vector<uint8_t> pres;
    Append32(pres, 0xFFFFFFFF);
    Append32(pres, kind->PresentationFormat);
    Append32(pres, 4);  // no target device
    Append32(pres, DVASPECT_CONTENT);
    Append32(pres, 0xFFFFFFFF);  // index
    Append32(pres, 0);           // advise flags
    Append32(pres, 0);
    Append32(pres, uint32_t(width));
    Append32(pres, uint32_t(height));
    Append32(pres, uint32_t(data.size()));
    pres.insert(pres.end(), data.begin(), data.end());

    // The CompObj name is split into two literals because C is a hex digit: written together, the
    // escape would read on as \x01C. The O in the other two names is not one, so they need no
    // split.
    return BuildCompoundFile(clsid, {{"\x01Ole", std::move(ole)},
                                     {"\x01"
                                      "CompObj",
                                      std::move(compObj)},
                                     {"\x02OlePres000", std::move(pres)}});
}

}  // namespace platform
