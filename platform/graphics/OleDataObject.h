#pragma once
// A static OLE object made from a graphic. The data object hands out one graphic as a bitmap, a
// metafile picture or an enhanced metafile, chosen by the requested medium alone; the storage
// function turns the graphic into the bytes of a compound file holding a static OLE object,
// which is what the OLE frames of drawings carry. There is no COM here: the data object is a
// plain class with the interface's methods and result codes, and the compound file is written
// by our own writer with the streams such an object holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/graphics/base/EmfRecords.h"

namespace platform {

class Bitmap;
class Metafile;
class TGraphic;

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003);
inline constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064);
inline constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070);

// Clipboard formats of pictures.
inline constexpr uint16_t CF_BITMAP = 2;
inline constexpr uint16_t CF_METAFILEPICT = 3;
inline constexpr uint16_t CF_DIB = 8;
inline constexpr uint16_t CF_ENHMETAFILE = 14;

enum TTymed : uint32_t { TYMED_NULL = 0, TYMED_GDI = 16, TYMED_MFPICT = 32, TYMED_ENHMF = 64 };
inline constexpr uint32_t DVASPECT_CONTENT = 1;

struct TFormatEtc {
    uint16_t cfFormat = 0;
    const void* ptd = nullptr;  // target device: none
    uint32_t dwAspect = DVASPECT_CONTENT;
    int32_t lindex = -1;
    uint32_t tymed = TYMED_NULL;
};

// A Windows metafile with its mapping mode and extent in hundredths of a millimetre; Bits is
// the metafile without a placeable header.
struct TMetafilePict {
    int32_t mm = int32_t(MM_ANISOTROPIC);
    int32_t xExt = 0, yExt = 0;
    std::vector<uint8_t> Bits;
};

// What GetData hands out; the caller owns it.
struct TStgMedium {
    uint32_t tymed = TYMED_NULL;
    std::unique_ptr<Bitmap> hBitmap;
    std::unique_ptr<TMetafilePict> hMetaFilePict;
    std::unique_ptr<Metafile> hEnhMetaFile;
    const void* pUnkForRelease = nullptr;

    TStgMedium();
    TStgMedium(TStgMedium&&) noexcept;
    TStgMedium& operator=(TStgMedium&&) noexcept;
    ~TStgMedium();
};

// A failed step of making an OLE object, with the system's message.
class EOleError : public Exception {
public:
    using Exception::Exception;
};

class TkwOleDataObject {
public:
    // The graphic is not owned and must outlive the object.
    explicit TkwOleDataObject(TGraphic& AGraphic) : FGraphic(AGraphic) {}

    // By the medium type alone: TYMED_GDI a new bitmap (a copy of an engine bitmap, anything
    // else drawn over a 24-bit bitmap of its size); TYMED_MFPICT a Windows metafile picture;
    // TYMED_ENHMF a copy of an enhanced metafile. DV_E_FORMATETC for anything else.
    HRESULT GetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) const;
    HRESULT GetDataHere(const TFormatEtc&, TStgMedium&) const { return E_NOTIMPL; }
    HRESULT QueryGetData(const TFormatEtc&) const { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc& FormatEtcOut) const {
        FormatEtcOut.ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(const TFormatEtc&, TStgMedium&, bool) { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(uint32_t, const void*& EnumFormatEtc) const {
        EnumFormatEtc = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DAdvise(const TFormatEtc&, uint32_t, const void*, uint32_t&) {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT DUnadvise(uint32_t) { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(const void*& EnumAdvise) const {
        EnumAdvise = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    TGraphic& FGraphic;
};

// The compound file of a static OLE object of the graphic in a clipboard format: CF_BITMAP,
// CF_METAFILEPICT or CF_ENHMETAFILE. Its streams: "\1Ole", "\1CompObj" and the presentation
// "\2OlePres000" of the content, under a root of the static object's class. Raises EOleError
// when the graphic cannot be had in that format.
std::vector<uint8_t> GraphicToOleStorage(TGraphic& AGraphic, uint32_t AFormat);

}  // namespace platform
