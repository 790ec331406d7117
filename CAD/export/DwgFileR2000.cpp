// The R2000 file: the file header with its locators, the sections in file order, the second
// header near the end, and the object map that paged files carry too.
#include <cstring>

#include "CAD/base/Checksums.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgRawBytes.h"

namespace ravlin {

using namespace dwgraw;

namespace {

// WriteSectionData puts these 16 bytes before the second header and kSecondHeaderEnd after it, so
// both count in the buffer size from which the template's offset is derived.
constexpr uint8_t kSecondHeaderBegin[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                            0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
constexpr uint8_t kSecondHeaderEnd[16] = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                          0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};
// Tested before an entry is added, so a page can pass this by one entry: at 2031 bytes it still
// takes another. The count includes the two size bytes at its start but not the checksum.
constexpr uint32_t kObjectMapPageLimit = 2032;
// The fixed fields end at 0x51, after the checksum. The file header buffer must already have this
// full size, since ObjectsFileOffset adds up the buffer's real length while WriteR2000File uses
// this constant.
constexpr uint32_t kFileHeaderSize = 97;
// The classes buffer must end with this many extra bytes. The classes locator leaves them out, but
// the offset of the objects after them counts them.
constexpr uint32_t kClassesPadding = 512;
constexpr uint16_t kDictionaryCode = DwgCode(DwgType::Dictionary);

// The checksum of the file header is xored with a value fixed by its number of locators.
struct TLocatorSeed {
    uint32_t Count;
    uint16_t Xor;
};
constexpr TLocatorSeed kLocatorSeeds[] = {{3, 0xA598}, {4, 0x8101}, {5, 0x3CC4}, {6, 0x8461}};

// One locator takes 9 bytes in the file: number, offset, size. The struct is padded in memory, so
// records() packs it field by field instead of copying it whole.
struct TLocator {
    uint8_t Number;
    uint32_t Offset;
    uint32_t Size;
};

// The objects the second header names, by record index: control objects by type code,
// dictionaries by name.
struct TNamedHandle {
    uint16_t Code;
    const char* Name;
};
// The order matters: an entry's position plus 1 is its record index, since index 0 holds the
// handle seed. Code 48 thus gets 1 and ACAD_GROUP 13.
constexpr TNamedHandle kSecondHeaderHandles[] = {
    {48, ""},
    {50, ""},
    {52, ""},
    {56, ""},
    {60, ""},
    {62, ""},
    {64, ""},
    {66, ""},
    {68, ""},
    {70, ""},
    {kDictionaryCode, "DICTIONARY (NAMED OBJECTS)"},
    {kDictionaryCode, "ACAD_MLINESTYLE"},
    {kDictionaryCode, "ACAD_GROUP"},
};

}  // namespace

// Adds up the buffers that precede the objects in the file, so all five must have their final size
// before the object map is written. A later change in any of them would make every R2000 location
// in the map wrong.
uint32_t TkwCADtoDWG::ObjectsFileOffset() const {
    size_t offset = 0;
    for (int32_t index : {dsbFileHeader, dsbAuxHeader, dsbPreview, dsbHeaderVars, dsbClasses})
        offset += FSections[size_t(index)].size();
    return static_cast<uint32_t>(offset);
}

void TkwCADtoDWG::WriteObjectMap() {
    Buffer(dsbObjectMap).clear();
    // Handles are stored as unsigned differences, so they must ascend; a smaller handle after a
    // larger one would wrap around.
    FObjectsMap.SetSortBy(seHandle);
    FObjectsMap.Sort();
    // Element locations count from the start of the objects buffer. R2000 needs them from the
    // start of the file; otherwise they stay as they are.
    const int64_t base = Version() == acR2000 ? ObjectsFileOffset() : 0;
    auto page = NewBits();
    uint64_t lastHandle = 0;
    int64_t lastLocation = 0;
    // Each page starts its differences from zero again, so it can be read without the one before.
    // The 0xFFFF only holds the place of the size.
    auto start = [&] {
        page->Clear();
        page->WriteRS(0xFFFF);
        lastHandle = 0;
        lastLocation = 0;
    };
    // The size and the checksum go high byte first.
    auto finish = [&] {
        const uint16_t size = static_cast<uint16_t>(page->Size());
        // A size of 2034 is 0x07F2; swapped to 0xF207, it comes out of the low-byte-first write as
        // 07 F2.
        page->UpdateRS(0, static_cast<uint16_t>((size >> 8) | (size << 8)));
        page->SeekInBits(page->BitSize(), soBeginning);
        page->WriteCRC8(0xC0C1, true);
        WriteSectionData(dsbObjectMap, *page, false);
    };
    start();
    for (int32_t i = 0; i < FObjectsMap.Count(); ++i) {
        const TkwDWGCreatedElement& e = FObjectsMap.GetElement(i);
        if (page->Size() >= kObjectMapPageLimit) {
            finish();
            start();
        }
        const int64_t location = base + e.Location;
        page->WriteMCHandle(e.Handle - lastHandle);
        // Signed, because handle order need not be writing order: locations 1000 and then 940 are
        // stored as 1000 and -60.
        page->WriteMC(static_cast<int32_t>(location - lastLocation));
        lastHandle = e.Handle;
        lastLocation = location;
    }
    finish();
    // A last page without entries, its size just 2, ends the map. It follows even when the drawing
    // gave no objects.
    start();
    finish();
}

void TkwCADtoDWG::WriteSecondHeader(uint32_t ALocation, const std::vector<uint8_t>& ARecords,
                                    uint64_t AHandSeed) {
    auto bits = NewBits();
    bits->WriteRL(0);
    bits->WriteBL(static_cast<int32_t>(ALocation));
    bits->WriteBytes("AC1015", 6);
    bits->WriteBytes(uint8_t(0), 5);
    bits->WriteRC(FMaintenanceVersion);
    bits->WriteRC(uint8_t(1));
    bits->WriteBS(1559);
    bits->WriteRS(FDWGCodePage);
    // The number of 9-byte records that follow; it must change together with the locators in
    // WriteR2000File.
    bits->WriteBS(6);
    for (size_t at = 0; at + 9 <= ARecords.size(); at += 9) {
        uint32_t offset, size;
        std::memcpy(&offset, ARecords.data() + at + 1, 4);
        std::memcpy(&size, ARecords.data() + at + 5, 4);
        bits->WriteRC(ARecords[at]);
        bits->WriteBL(static_cast<int32_t>(offset));
        bits->WriteBL(static_cast<int32_t>(size));
    }
    // The handle seed and the 13 entries of kSecondHeaderHandles; adding an entry there means
    // raising this count.
    bits->WriteBS(14);
    bits->WriteHandleRecord(AHandSeed, 0);
    uint8_t index = 1;
    for (const TNamedHandle& named : kSecondHeaderHandles)
        bits->WriteHandleRecord(ResolveHandle(nullptr, false, false, false, named.Name, named.Code),
                                index++);
    bits->SeekInBits(bits->BitSize(), soBeginning);
    bits->UpdateRL(0, bits->Size() + 14);
    bits->WriteCRC8(0xC0C1, false);
    bits->WriteBytes(uint8_t(0), 8);
    WriteSectionData(dsbSecondHeader, *bits, true, kSecondHeaderBegin, kSecondHeaderEnd);
}

void TkwCADtoDWG::WriteR2000File(platform::TStream& S, uint64_t AHandSeed) {
    auto size = [this](int32_t AIndex) { return static_cast<uint32_t>(FSections[AIndex].size()); };
    // These sums must follow the order of the write loop at the end. With an auxiliary header of
    // 123 bytes, for example, the preview begins at 97 + 123 = 220.
    const uint32_t preview = kFileHeaderSize + size(dsbAuxHeader);
    const uint32_t header = preview + size(dsbPreview);
    const uint32_t classes = header + size(dsbHeaderVars);
    const uint32_t objects = classes + size(dsbClasses);
    const uint32_t objectMap = objects + size(dsbObjects);
    const uint32_t freeSpace = objectMap + size(dsbObjectMap);
    const uint32_t second = freeSpace + size(dsbObjFreeSpace);
    TLocator locators[] = {
        {0, header, size(dsbHeaderVars)},   {1, classes, size(dsbClasses) - kClassesPadding},
        {2, objectMap, size(dsbObjectMap)}, {3, freeSpace, size(dsbObjFreeSpace)},
        {4, 0, size(dsbTemplate)},          {5, kFileHeaderSize, size(dsbAuxHeader)},
    };
    // Reads the locators by reference, so the second call picks up the template offset set in
    // between.
    auto records = [&locators] {
        std::vector<uint8_t> out(9 * std::size(locators));
        for (size_t i = 0; i < std::size(locators); ++i) {
            out[9 * i] = locators[i].Number;
            Put32(out.data() + 9 * i + 1, locators[i].Offset);
            Put32(out.data() + 9 * i + 5, locators[i].Size);
        }
        return out;
    };
    // The second header keeps the template's offset 0.
    WriteSecondHeader(second, records(), AHandSeed);
    // Known only now: the second header holds numbers of variable length, so its size is settled
    // once it has been built.
    locators[4].Offset = second + size(dsbSecondHeader);

    std::vector<uint8_t>& head = Buffer(dsbFileHeader);
    std::memcpy(head.data(), "AC1015", 6);
    const uint8_t fixed[7] = {0, 0, 0, 0, 0, 6, 1};
    std::memcpy(head.data() + 6, fixed, 7);
    Put32(head.data() + 0x0D, preview);
    Put16(head.data() + 0x11, 1565);
    Put16(head.data() + 0x13, FDWGCodePage);
    Put32(head.data() + 0x15, uint32_t(std::size(locators)));
    const std::vector<uint8_t> locatorBytes = records();
    std::memcpy(head.data() + 0x19, locatorBytes.data(), locatorBytes.size());
    uint16_t seed = 0;
    for (const TLocatorSeed& s : kLocatorSeeds)
        if (s.Count == std::size(locators)) seed = s.Xor;
    // Must come after all other header fields, as it covers the 0x4F bytes before it: 0x19 plus
    // six records of 9 bytes. Six locators select the seed 0x8461.
    Put16(head.data() + 0x4F, static_cast<uint16_t>(UpdateCRC16(head.data(), 0, 0x4F) ^ seed));

    DoProgress(psRunning, 95);
    for (int32_t index :
         {dsbFileHeader, dsbAuxHeader, dsbPreview, dsbHeaderVars, dsbClasses, dsbObjects,
          dsbObjectMap, dsbObjFreeSpace, dsbSecondHeader, dsbTemplate}) {
        const std::vector<uint8_t>& buffer = FSections[size_t(index)];
        if (!buffer.empty()) S.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
    }
}

}  // namespace ravlin
