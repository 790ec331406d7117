// The small sections of a DWG file: auxiliary header, template, object free space, preview and,
// in paged files, summary information, application information and file dependencies.
#include <cmath>
#include <cstring>

#include "CAD/base/DwgStamp.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgRawBytes.h"
#include "CAD/model/Converter.h"

namespace ravlin {

using namespace dwgraw;

namespace {

// WritePreview hands these bytes to WriteSectionData apart from the section body, so the size
// field patched there does not count them.
constexpr uint8_t kPreviewEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                     0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
// The width must stay a multiple of four: PreviewBitmap lays its one-byte pixels out without
// padding, while BMP rows end on a four-byte boundary.
constexpr int32_t kPreviewWidth = 180, kPreviewHeight = 85;
constexpr uint32_t kPreviewHeaderDataSize = 80;
// Only PreviewBitmap fills this header; WritePreview cuts it off again, because the section stores
// the bitmap from its info header on.
constexpr size_t kBmpFileHeaderSize = 14;

// A version other than acR2004 gets 23, so support for a further format needs its own case here.
uint16_t VersionCode(TkwDWGVersion AVersion) {
    return AVersion == acR2004 ? 25 : 23;
}

}  // namespace

// The record carries no tags: a reader knows each value by its position and width alone, so the
// calls must keep their order and their RC, RS or RL size.
void TkwCADtoDWG::WriteAuxHeader(uint64_t AHandSeed, double ACreated, double AModified) {
    auto bits = NewBits();
    const uint16_t code = VersionCode(Version());
    bits->WriteRC(uint8_t(0xFF));
    bits->WriteRC(uint8_t(0x77));
    bits->WriteRC(uint8_t(0x01));
    bits->WriteRS(code);
    bits->WriteRS(FMaintenanceVersion);
    bits->WriteRL(1);
    bits->WriteRL(0xFFFFFFFF);
    bits->WriteRS(1);
    bits->WriteRS(0);
    bits->WriteRL(0);
    for (int i = 0; i < 2; ++i) {
        bits->WriteRS(code);
        bits->WriteRS(FMaintenanceVersion);
    }
    for (int i = 0; i < 2; ++i) {
        bits->WriteRS(5);
        bits->WriteRS(0x893);
    }
    bits->WriteRS(0);
    bits->WriteRS(1);
    for (int i = 0; i < 5; ++i) bits->WriteRL(0);
    bits->WriteJulianDateInt(ACreated, false, true);
    bits->WriteJulianDateInt(AModified, false, true);
    // The field has 32 bits. A seed of 0x7FFFFFFE is written as it is, while 0x7FFFFFFF and above
    // become 0xFFFFFFFF instead of being cut to their low half.
    bits->WriteRL(AHandSeed < 0x7FFFFFFF ? static_cast<uint32_t>(AHandSeed) : 0xFFFFFFFF);
    bits->WriteRL(0);
    bits->WriteRS(0);
    bits->WriteRS(1);
    for (int i = 0; i < 3; ++i) bits->WriteRL(0);
    bits->WriteRL(1);
    for (int i = 0; i < 4; ++i) bits->WriteRL(0);
    WriteSectionData(dsbAuxHeader, *bits, true);
}

void TkwCADtoDWG::WriteTemplate(bool AMetric) {
    auto bits = NewBits();
    bits->WriteRS(0);
    bits->WriteRS(AMetric ? 1 : 0);
    WriteSectionData(dsbTemplate, *bits, true);
}

// The tail takes 32 bytes in both branches, a padded name for R2000 and eight 32-bit values
// otherwise.
void TkwCADtoDWG::WriteObjFreeSpace(uint32_t AObjectCount, uint32_t AObjectsOffset,
                                    double AModified) {
    auto bits = NewBits();
    bits->WriteRL(0);
    bits->WriteRL(AObjectCount);
    bits->WriteJulianDateInt(AModified, false, true);
    bits->WriteRL(AObjectsOffset);
    bits->WriteRC(uint8_t(4));
    if (Version() == acR2000) {
        // The initializer zero-fills the rest of the array, so sizeof name writes the text and
        // then defined padding.
        char name[32] = "Dravolt";
        bits->WriteBytes(name, sizeof name);
    } else {
        for (uint32_t v : {50u, 0u, 100u, 0u, 0u, 0u, 0xFFFFFFFFu, 0u}) bits->WriteRL(v);
    }
    WriteSectionData(dsbObjFreeSpace, *bits, true);
}

// The property texts have no labels in the section, so their order in the list below is part of
// the format.
void TkwCADtoDWG::WriteSummaryInfo(double ACreated, double AModified) {
    auto bits = NewBits();
    for (TkwDrwProp prop : {dpTitle, dpSubject, dpAuthor, dpKeywords, dpComments, dpSavedBy,
                            dpRevisionNumber, dpHyperlinkBase})
        bits->WriteSummaryInfoText(DrwProp(prop));
    // The editing time is in days with a fraction, stored as whole days and milliseconds of the
    // last day: 1.25 gives 1 and 21600000.
    const double editing = GetConverter()->DrwPropTotalEditingTime;
    const double days = std::floor(editing);
    bits->WriteRL(static_cast<uint32_t>(days));
    bits->WriteRL(static_cast<uint32_t>(std::lround((editing - days) * 86400000.0)));
    bits->WriteJulianDateInt(ACreated, false, true);
    bits->WriteJulianDateInt(AModified, false, true);
    const TkwStringList& custom = DrwPropCustomSummaryInfo();
    const int count = custom.Count();
    bits->WriteRS(count > 0xFFFE ? 0xFFFF : static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string& entry = custom.Strings(i);
        // The first equals sign divides name from value, so "Client=A=B" gives "Client" and "A=B".
        // Without one the whole entry is the name and the value is empty.
        const size_t at = entry.find('=');
        bits->WriteSummaryInfoText(entry.substr(0, at));
        bits->WriteSummaryInfoText(at == std::string::npos ? std::string() : entry.substr(at + 1));
    }
    bits->WriteRL(0);
    bits->WriteRL(0);
    WriteSectionData(dsbSummaryInfo, *bits, true);
}

// Nothing here comes from the drawing; the block is made of constants.
void TkwCADtoDWG::WriteAppInfo() {
    auto bits = NewBits();
    bits->WriteAppInfoText("AppInfoDataList");
    bits->WriteRL(2);
    bits->WriteAppInfoText("4001");
    bits->WriteAppInfoText(
        "<ProductInformation name =\"Quorrin\" build_version=\"0.0\" registry_version=\"10.1\" "
        "install_id_string=\"Dravolt\" registry_localeID=\"1033\"/>");
    bits->WriteAppInfoText("10.1.0.0");
    WriteSectionData(dsbAppInfo, *bits, true);
}

// Each count stands before the names it counts, first the feature and then the file, so another
// name needs a higher count as well.
void TkwCADtoDWG::WriteFileDepList() {
    auto bits = NewBits();
    bits->WriteRL(1);
    bits->WriteFileDepListText("Acad:Text");
    bits->WriteRL(1);
    bits->WriteFileDepListText("txt.shx");
    for (int i = 0; i < 3; ++i) bits->WriteFileDepListText("");
    bits->WriteRL(0);
    bits->WriteRL(0xFFFFFFFF);
    bits->WriteRL(0);
    bits->WriteRS(0);
    bits->WriteRL(1);
    WriteSectionData(dsbFileDepList, *bits, true);
}

// Builds a complete BMP with 8-bit pixels: 14 + 40 + 1024 + 15300 = 16378 bytes. The buffer starts
// zeroed, and header fields not set below, such as compression, rely on that.
std::vector<uint8_t> TkwCADtoDWG::PreviewBitmap() {
    constexpr uint32_t info = 40, palette = 256 * 4, pixels = kPreviewWidth * kPreviewHeight;
    std::vector<uint32_t> drawn;
    // Without an image or a converter the vector stays empty, and the size test below then treats
    // it like a drawing of the wrong size.
    if (CADImage() && GetConverter()) drawn = CADImage()->DrawPixels(kPreviewWidth, kPreviewHeight);
    // White when the image cannot draw.
    if (drawn.size() != pixels) drawn.assign(pixels, 0xFFFFFFFF);
    std::vector<uint8_t> bmp(kBmpFileHeaderSize + info + palette + pixels, 0);
    uint8_t* p = bmp.data();
    p[0] = 'B', p[1] = 'M';
    Put32(p + 2, static_cast<uint32_t>(bmp.size()));
    // Offset of the pixels from the file's start: 14 + 40 + 1024 = 1078.
    Put32(p + 10, kBmpFileHeaderSize + info + palette);
    p += kBmpFileHeaderSize;
    Put32(p, info);
    Put32(p + 4, kPreviewWidth);
    // A positive height tells BMP readers that the bottom row comes first, which the row loop
    // below follows.
    Put32(p + 8, kPreviewHeight);
    Put16(p + 12, 1);
    Put16(p + 14, 8);
    Put32(p + 20, pixels);
    Put32(p + 32, 256);
    // A colour cube of six levels a channel; the last 40 entries stay black.
    uint8_t* table = p + info;
    // BMP palette entries hold blue, green, red and a spare byte. Entry i stands for red * 36 +
    // green * 6 + blue, the same formula that picks the pixel index below, so the two must change
    // together.
    for (int i = 0; i < 216; ++i) {
        table[4 * i] = uint8_t(51 * (i % 6));
        table[4 * i + 1] = uint8_t(51 * (i / 6 % 6));
        table[4 * i + 2] = uint8_t(51 * (i / 36));
    }
    // Rounds a channel to the nearest of the six levels: 127 gives 762 / 255 = 2, shown as 102,
    // and 128 gives 767 / 255 = 3, shown as 153.
    auto level = [](uint32_t AChannel) { return (AChannel * 5 + 127) / 255; };
    uint8_t* rows = table + palette;
    for (int32_t y = 0; y < kPreviewHeight; ++y) {
        // Rows go bottom-up; 180 bytes need no padding.
        uint8_t* row = rows + size_t(kPreviewHeight - 1 - y) * kPreviewWidth;
        for (int32_t x = 0; x < kPreviewWidth; ++x) {
            const uint32_t c = drawn[size_t(y) * kPreviewWidth + x];
            // The top byte of the pixel is ignored. White has level 5 in all three channels and so
            // gets index 5 * 36 + 5 * 6 + 5 = 215.
            const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            row[x] = static_cast<uint8_t>(level(r) * 36 + level(g) * 6 + level(b));
        }
    }
    return bmp;
}

// Addresses are not known until the parts before them are written, so zeros hold their places and
// are patched later. The two results count from the section's start, whereas the patched fields
// add AFileOffset and count from the file's start.
void TkwCADtoDWG::WritePreview(uint32_t AFileOffset, uint32_t& AHeaderAt, uint32_t& ABitmapAt) {
    const std::vector<uint8_t> bmp = PreviewBitmap();
    const uint32_t dibSize = bmp.size() > kBmpFileHeaderSize
                                 ? static_cast<uint32_t>(bmp.size() - kBmpFileHeaderSize)
                                 : 0;
    auto bits = NewBits();
    bits->WriteBytes(DwgPreviewSentinel, 16);
    const int64_t sizeAt = bits->Position();
    bits->WriteRL(0);
    // Two entries follow, each a type code, an address and a size: the blank header data, then the
    // bitmap.
    bits->WriteRC(uint8_t(2));
    bits->WriteRC(uint8_t(1));
    const int64_t headerAddressAt = bits->Position();
    bits->WriteRL(0);
    bits->WriteRL(kPreviewHeaderDataSize);
    bits->WriteRC(uint8_t(2));
    const int64_t bitmapAddressAt = bits->Position();
    bits->WriteRL(0);
    bits->WriteRL(dibSize);
    AHeaderAt = bits->Size();
    bits->UpdateRL(headerAddressAt, AFileOffset + AHeaderAt);
    bits->WriteBytes(uint8_t(0), kPreviewHeaderDataSize);
    ABitmapAt = bits->Size();
    bits->UpdateRL(bitmapAddressAt, AFileOffset + ABitmapAt);
    if (dibSize > 0) bits->WriteBytes(bmp.data() + kBmpFileHeaderSize, dibSize);
    // The size leaves out the 16 sentinel bytes and its own 4, hence 20. It has to be patched
    // last, once the bitmap is in.
    bits->UpdateRL(sizeAt, bits->Size() - 20);
    WriteSectionData(dsbPreview, *bits, true, nullptr, kPreviewEnd);
}

}  // namespace ravlin
