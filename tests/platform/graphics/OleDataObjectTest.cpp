/*
 * Checks two ways of handing a graphic over as OLE data. TkwOleDataObject answers a request for a
 * medium with a bitmap, a metafile picture or an enhanced metafile, and refuses its other calls;
 * GraphicToOleStorage wraps a picture in a compound file. The helpers supply the sources: a
 * two-coloured bitmap, a green metafile and an icon file built byte by byte. The storage test
 * takes the file apart at fixed offsets and then, where a second reader is available, compares
 * that reader's listing.
 */
#include "platform/graphics/OleDataObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/CompoundFile.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/RasterPictures.h"
#include "platform/graphics/base/Dib.h"
#include "tests/support/OleFileCheck.h"
#include "tests/support/TempFolder.h"

using namespace platform;

namespace {

// A bitmap picture whose left half is red and right half blue.
std::unique_ptr<TkwBitmap> TwoColourBitmap(int32_t w, int32_t h) {
    Bitmap source(w, h, pf24bit);
    source.Fill(RGBColor(0, 0, 255));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w / 2; ++x) source.SetPixel(x, y, RGBColor(255, 0, 0));
    auto picture = std::make_unique<TkwBitmap>();
    picture->Assign(source);
    return picture;
}

std::unique_ptr<Metafile> GreenMetafile() {
    auto emf = std::make_unique<Metafile>();
    // In hundredths of a millimetre, so 20 by 10 mm. The same numbers have to come back as the
    // extents of the metafile picture.
    emf->SetMMWidth(2000);
    emf->SetMMHeight(1000);
    {
        MetafileCanvas canvas(*emf);
        canvas.SetBrushColor(RGBColor(0, 160, 0));
        canvas.FillRect({0, 0, 40, 20});
    }
    return emf;
}

// An icon file of one 16 x 12 32-bit image, all of one opaque colour.
std::vector<uint8_t> IconFile(int32_t w, int32_t h) {
    std::vector<uint8_t> out;
    // Both helpers write the low byte first, as the icon format wants it.
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // The mask has one bit for each pixel and its rows are padded to 32 bits: a width of 16 gives
    // (47 / 32) * 4 = 4 bytes. For 16 x 12 the image size is then 40 + 768 + 48 = 856.
    const uint32_t maskRow = ((uint32_t(w) + 31) / 32) * 4;
    const uint32_t imageSize = 40 + uint32_t(w * h * 4) + maskRow * uint32_t(h);
    u16(0), u16(1), u16(1);
    out.push_back(uint8_t(w)), out.push_back(uint8_t(h)), out.push_back(0), out.push_back(0);
    // The image starts at 22, behind the 6-byte file header and the single 16-byte directory
    // entry.
    u16(1), u16(32), u32(imageSize), u32(22);
    // The height is doubled because it counts the colour rows and the mask rows together.
    u32(40), u32(uint32_t(w)), u32(uint32_t(h * 2)), u16(1), u16(32), u32(0), u32(0), u32(0),
        u32(0), u32(0), u32(0);
    // Low byte first, this stores A0, 60, 20, FF: blue, green, red and full alpha.
    for (int32_t i = 0; i < w * h; ++i) u32(0xFF2060A0);
    out.resize(out.size() + maskRow * uint32_t(h), 0);
    return out;
}

TEST(OleDataObject, HandsOutWhatTheRequestedMediumHolds) {
    auto bitmap = TwoColourBitmap(100, 50);
    auto emf = GreenMetafile();
    const TkwOleDataObject onBitmap(*bitmap), onMetafile(*emf);
    TFormatEtc request;

    request.tymed = TYMED_GDI;
    TStgMedium gdi;
    ASSERT_EQ(onBitmap.GetData(request, gdi), S_OK);
    EXPECT_EQ(gdi.tymed, TYMED_GDI);
    ASSERT_TRUE(gdi.hBitmap);
    EXPECT_EQ(gdi.hBitmap->Width(), 100);
    EXPECT_EQ(gdi.hBitmap->Height(), 50);
    EXPECT_EQ(gdi.hBitmap->Pixel(10, 10), RGBColor(255, 0, 0));
    EXPECT_EQ(gdi.hBitmap->Pixel(90, 40), RGBColor(0, 0, 255));
    // With no object named here, the receiver has to free the medium itself.
    EXPECT_EQ(gdi.pUnkForRelease, nullptr);

    request.tymed = TYMED_MFPICT;
    TStgMedium pict;
    ASSERT_EQ(onBitmap.GetData(request, pict), S_OK);
    ASSERT_TRUE(pict.hMetaFilePict);
    EXPECT_EQ(pict.hMetaFilePict->mm, MM_ANISOTROPIC);
    // Pixels at 96 to the inch turned into hundredths of a millimetre in whole numbers: 254000 /
    // 96 gives 2645 across and 127000 / 96 gives 1322 down.
    EXPECT_EQ(pict.hMetaFilePict->xExt, 100 * 2540 / 96);
    EXPECT_EQ(pict.hMetaFilePict->yExt, 50 * 2540 / 96);
    // A bare Windows metafile: its header (type 1, nine words) and no placeable header.
    ASSERT_GE(pict.hMetaFilePict->Bits.size(), 18u);
    EXPECT_EQ(pict.hMetaFilePict->Bits[0], 1);
    EXPECT_EQ(pict.hMetaFilePict->Bits[2], 9);
    TStgMedium emfPict;
    ASSERT_EQ(onMetafile.GetData(request, emfPict), S_OK);
    // A metafile reports its own millimetres, not a size worked out from pixels.
    EXPECT_EQ(emfPict.hMetaFilePict->xExt, 2000);
    EXPECT_EQ(emfPict.hMetaFilePict->yExt, 1000);

    request.tymed = TYMED_ENHMF;
    TStgMedium none;
    // A bitmap has no enhanced metafile to give, and the medium must stay unset on refusal.
    EXPECT_EQ(onBitmap.GetData(request, none), DV_E_FORMATETC);
    EXPECT_EQ(none.tymed, TYMED_NULL);
    TStgMedium enh;
    ASSERT_EQ(onMetafile.GetData(request, enh), S_OK);
    ASSERT_TRUE(enh.hEnhMetaFile);
    EXPECT_EQ(enh.hEnhMetaFile->EmfData(), emf->EmfData());

    // Zero and single bits other than the three media handed out, which are 16, 32 and 64.
    for (const uint32_t other : {0u, 1u, 2u, 4u, 8u, 128u}) {
        request.tymed = other;
        TStgMedium refused;
        EXPECT_EQ(onBitmap.GetData(request, refused), DV_E_FORMATETC) << other;
    }
}

TEST(OleDataObject, AnIconComesOutAsA24BitBitmapOfItsSize) {
    const std::vector<uint8_t> ico = IconFile(16, 12);
    TRasterPicture icon;
    TMemoryViewStream stream(ico);
    icon.LoadFromStream(stream);
    ASSERT_EQ(icon.Width(), 16);
    TFormatEtc request;
    request.tymed = TYMED_GDI;
    TStgMedium medium;
    // The data object is gone after this statement, so the bitmap in the medium has to stand on
    // its own.
    ASSERT_EQ(TkwOleDataObject(icon).GetData(request, medium), S_OK);
    EXPECT_EQ(medium.hBitmap->PixelFormat(), pf24bit);
    EXPECT_EQ(medium.hBitmap->Width(), 16);
    EXPECT_EQ(medium.hBitmap->Height(), 12);
    EXPECT_EQ(medium.hBitmap->Pixel(8, 6), RGBColor(0x20, 0x60, 0xA0));
}

TEST(OleDataObject, EverythingButGetDataIsRefused) {
    auto bitmap = TwoColourBitmap(4, 4);
    TkwOleDataObject object(*bitmap);
    TFormatEtc request, out;
    // The out values start as something other than null, so the checks below prove that the
    // refusing calls clear them.
    out.ptd = &request;
    TStgMedium medium;
    uint32_t connection = 7;
    const void* enumerator = &request;
    EXPECT_EQ(object.GetDataHere(request, medium), E_NOTIMPL);
    EXPECT_EQ(object.QueryGetData(request), E_NOTIMPL);
    EXPECT_EQ(object.GetCanonicalFormatEtc(request, out), E_NOTIMPL);
    EXPECT_EQ(out.ptd, nullptr);
    EXPECT_EQ(object.SetData(request, medium, true), E_NOTIMPL);
    EXPECT_EQ(object.EnumFormatEtc(1, enumerator), E_NOTIMPL);
    EXPECT_EQ(enumerator, nullptr);
    EXPECT_EQ(object.DAdvise(request, 0, nullptr, connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(object.DUnadvise(connection), OLE_E_ADVISENOTSUPPORTED);
    enumerator = &request;
    EXPECT_EQ(object.EnumDAdvise(enumerator), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(enumerator, nullptr);
}

// Copies the bytes because the offset need not be aligned. The caller makes sure that at + 4 bytes
// exist; the value is right on a little-endian machine.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Each format gives a compound file of a static object whose presentation holds the picture:
// read back by our reader and by an independent one.
TEST(OleDataObject, StorageHoldsAStaticObjectWithThePicture) {
    auto bitmap = TwoColourBitmap(100, 50);
    auto emf = GreenMetafile();
    struct Case {
        uint32_t format;
        TGraphic* graphic;
        uint32_t presentationFormat;
        uint8_t classByte;
    };
    // Only the bitmap is stored under another format than the one asked for: CF_BITMAP goes in as
    // CF_DIB.
    const Case cases[] = {
        {CF_BITMAP, bitmap.get(), CF_DIB, 0x16},
        {CF_METAFILEPICT, bitmap.get(), CF_METAFILEPICT, 0x15},
        {CF_ENHMETAFILE, emf.get(), CF_ENHMETAFILE, 0x19},
    };
    qeltest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::vector<uint8_t> bytes = GraphicToOleStorage(*c.graphic, c.format);
        const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        ASSERT_GE(bytes.size(), 512u);
        EXPECT_EQ(std::memcmp(bytes.data(), signature, 8), 0);
        const CompoundFile file(bytes);
        EXPECT_EQ(file.Entries()[0].Type, CompoundFile::etRoot);
        // The name is split into two literals because a hex escape takes every hex digit that
        // follows, and the C of CompObj is one.
        const auto compObj = file.ReadRootStream(
            "\x01"
            "CompObj");
        ASSERT_TRUE(compObj);
        EXPECT_EQ((*compObj)[12], c.classByte);
        EXPECT_TRUE(file.ReadRootStream("\x01Ole"));
        const auto pres = file.ReadRootStream("\x02OlePres000");
        ASSERT_TRUE(pres);
        EXPECT_EQ(U32(*pres, 0), 0xFFFFFFFFu);
        EXPECT_EQ(U32(*pres, 4), c.presentationFormat);
        EXPECT_EQ(U32(*pres, 12), DVASPECT_CONTENT);
        // The picture follows a presentation header of 40 bytes, whose last four give its length.
        const std::vector<uint8_t> data(pres->begin() + 40, pres->end());
        ASSERT_EQ(U32(*pres, 36), data.size());
        if (c.format == CF_BITMAP) {
            const DibParts parts = SplitPackedDib(data);
            const DibImage image = DecodeDib(parts.Info, parts.Bits);
            ASSERT_EQ(image.Width, 100);
            // The mask drops the top byte, so only the colour is compared.
            EXPECT_EQ(image.At(10, 10) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(image.At(90, 10) & 0xFFFFFF, 0x0000FFu);
        } else if (c.format == CF_ENHMETAFILE) {
            EXPECT_EQ(data, emf->EmfData());
        }

        const auto path = folder.Path() / ("object" + std::to_string(c.format) + ".ole");
        WriteFileBytes(path, bytes);
        const qeltest::OleFileListing listing = qeltest::ListWithOleFile(path);
        // Without the second reader the case rests on the checks above.
        if (!listing.Available) continue;
        // The listing spells out the control characters, so a literal backslash, x, 0 and 1 are
        // expected here. The Ole stream has a fixed 20 bytes.
        EXPECT_EQ(listing.Text, "\\x01CompObj " + std::to_string(compObj->size()) +
                                    "\n\\x01Ole 20\n\\x02OlePres000 " +
                                    std::to_string(pres->size()) + "\n");
    }
    // CF_DIB can be found inside a storage but cannot be asked for, and a bitmap cannot be stored
    // as an enhanced metafile.
    EXPECT_THROW(GraphicToOleStorage(*bitmap, CF_DIB), EOleError);
    EXPECT_THROW(GraphicToOleStorage(*bitmap, CF_ENHMETAFILE), EOleError);
}

}  // namespace
