#include "CAD/dwgdxf/DwgFileLayout.h"

#include <algorithm>
#include <cstring>

#include "CAD/base/Constants.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBitCursor.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgR2004Container.h"
#include "CAD/dwgdxf/DwgR2007Container.h"
#include "CAD/dwgdxf/DwgTypes.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool StartsWith(std::span<const uint8_t> data, const uint8_t (&sentinel)[16]) {
    return data.size() >= 16 && std::memcmp(data.data(), sentinel, 16) == 0;
}

// An inline 8-bit text (BS length, bytes in the file's code page); one trailing NUL dropped.
std::string ReadAnsiTV(TkwBitCursor& c, uint32_t codePage) {
    const int32_t count = DwgReadBS(c);
    if (count <= 0) return {};
    if (uint64_t(count) * 8 > BitCursorRemaining(c)) DwgThrowPastEnd();
    std::string bytes(static_cast<size_t>(count), '\0');
    DwgReadRaw(c, bytes.data(), bytes.size());
    if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    return platform::CodePageToUtf8(bytes, static_cast<int32_t>(codePage));
}

struct ClassNameRow {
    std::string_view Name;  // in capitals
    DwgType Type;
};
constexpr ClassNameRow ClassNameTable[] = {
    {"LWPOLYLINE", DwgType::LWPolyline},
    {"HATCH", DwgType::Hatch},
    {"LAYOUT", DwgType::Layout},
    {"IMAGE", DwgType::Image},
    {"IMAGEDEF", DwgType::ImageDef},
    {"SORTENTSTABLE", DwgType::SortEntsTable},
    {"OLE2FRAME", DwgType::Ole2Frame},
    {"ACAD_TABLE", DwgType::AcadTable},
    {"WIPEOUT", DwgType::Wipeout},
    {"WIPEOUTVARIABLES", DwgType::WipeoutVariables},
    {"MPOLYGON", DwgType::MPolygon},
    {"SURFACE", DwgType::Surface},
    {"PLANESURFACE", DwgType::Surface},
    {"EXTRUDEDSURFACE", DwgType::Surface},
    {"LOFTEDSURFACE", DwgType::Surface},
    {"NURBSURFACE", DwgType::Surface},
    {"REVOLVEDSURFACE", DwgType::Surface},
    {"SWEPTSURFACE", DwgType::Surface},
    {"DBCOLOR", DwgType::DbColor},
    {"TABLESTYLE", DwgType::TableStyle},
    {"RASTERVARIABLES", DwgType::RasterVariables},
    {"PLOTSETTINGS", DwgType::PlotSettings},
    {"ACIDBLOCKREFERENCE", DwgType::Insert},
    {"DICTIONARYVAR", DwgType::DictionaryVar},
    {"XRECORD", DwgType::XRecord},
    {"MESH", DwgType::Mesh},
    {"SCALE", DwgType::Scale},
    {"MATERIAL", DwgType::Material},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", DwgType::ObjectContextData},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", DwgType::ObjectContextData},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", DwgType::ObjectContextData},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", DwgType::ObjectContextData},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", DwgType::ObjectContextData},
    {"SPATIAL_FILTER", DwgType::SpatialFilter},
};

constexpr int32_t EntityClassId = 0x1F2;
// Classes are numbered from 500 with 16-bit numbers; a number above this is damage.
constexpr int32_t MaxClassNumber = 0xFFFF;

}  // namespace

void DwgRaiseCorrupted() {
    throw EdwgError(DwgCorruptedMessage);
}

int DwgSectionSlot(std::string_view name, TkwDWGVersion version) {
    static constexpr std::string_view names[] = {"AcDb:Header",      "AcDb:Classes",
                                                 "AcDb:Handles",     "AcDb:AcDbObjects",
                                                 "AcDb:SummaryInfo", "AcDb:Template"};
    for (int i = 0; i < 6; ++i)
        if (name == names[i]) return i;
    if (name == "AcDb:AcDsPrototype_1b" && version >= acR2013) return 6;
    return -1;
}

std::span<const uint8_t> DwgCheckedBlock(std::span<const uint8_t> source, int64_t offset,
                                         int64_t size) {
    if (offset < 0 || size < 0 || uint64_t(offset) > source.size() ||
        uint64_t(size) > source.size() - uint64_t(offset))
        DwgRaiseCorrupted();
    return source.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

void ReadDWGMetadata(std::span<const uint8_t> file, TkwDWGMeatadata& m) {
    if (file.size() < 0x2C) DwgRaiseCorrupted();
    const uint8_t* p = file.data();
    m.ReleaseVersion = p[0x0B];
    m.PreviewAddress = LoadU32(p + 0x0D);
    m.OrigFileSavedVer = p[0x11];
    m.OrigFileSavedReleaseVer = p[0x12];
    m.CodePage = LoadU16(p + 0x13);
    m.SecurityFlags = LoadU32(p + 0x18);
    m.SummaryInfoAddress = LoadU32(p + 0x20);
    m.VBAProjectAddress = LoadU32(p + 0x24);
}

TdwgDirectoryBuilder::TdwgDirectoryBuilder(const char (&versionCode)[7], size_t records,
                                           size_t expected)
    : FRecords(records) {
    if (DwgLocatorsOffset + 9 * records > DwgRebuiltHeaderSize) DwgRaiseCorrupted();
    FOut.reserve(DwgRebuiltHeaderSize + std::min<size_t>(expected, 0x7FFFFFFF));
    FOut.assign(DwgRebuiltHeaderSize, 0);
    std::memcpy(FOut.data(), versionCode, 6);
}

bool TdwgDirectoryBuilder::Filled(size_t record) const {
    if (record >= FRecords) return false;
    uint32_t size;
    std::memcpy(&size, FOut.data() + DwgLocatorsOffset + 9 * record + 5, 4);
    return size != 0;
}

void TdwgDirectoryBuilder::End(size_t record, size_t start) {
    if (record >= FRecords || FOut.size() <= start) return;
    // Locator offsets and sizes are 32-bit: Finish refuses a directory that outgrows them.
    const auto offset = static_cast<uint32_t>(std::min<size_t>(start, 0xFFFFFFFF));
    const auto size = static_cast<uint32_t>(std::min<size_t>(FOut.size() - start, 0xFFFFFFFF));
    uint8_t* rec = FOut.data() + DwgLocatorsOffset + 9 * record;
    std::memcpy(rec + 1, &offset, 4);
    std::memcpy(rec + 5, &size, 4);
}

TdwgRebuiltBytes TdwgDirectoryBuilder::Finish(size_t count) {
    if (FOut.size() > 0x7FFFFFFF) DwgRaiseCorrupted();
    for (size_t i = 0; i < std::min(count, FRecords); ++i)
        FOut[DwgLocatorsOffset + 9 * i] = static_cast<uint8_t>(i);
    return std::move(FOut);
}

int32_t DwgClassTypeByName(std::string_view dxfName) {
    // Most rows differ in length from the name: that is compared here, without a call.
    for (const auto& row : ClassNameTable)
        if (row.Name.size() == dxfName.size() && SameTextAscii(dxfName, row.Name))
            return int32_t(row.Type);
    return 0;
}

TdwgClassList::TdwgClassList() {
    AcDbClasses.SetCaseSensitive(false);
    AcDbClasses.SetSorted(true);
}

void TdwgClassList::Clear() {
    Records.clear();
    Classes.clear();
    AcDbClasses.Clear();
}

void ReadDWGClasses(std::span<const uint8_t> section, TkwDWGVersion version, uint8_t releaseVersion,
                    uint32_t codePage, TdwgClassList& classes) {
    classes.Clear();
    if (!StartsWith(section, DwgClassesSentinel) || section.size() < 20) return;
    TkwBitCursor c = MakeBitCursor(section);
    c.Pos = 16 * 8;
    const uint32_t size = static_cast<uint32_t>(DwgReadRL(c));
    if (!(size > 19 && size <= section.size() - 20)) return;
    if ((version == acR2010 && releaseVersion > 3) || version >= acR2013) {
        if (DwgReadRL(c) != 0)
            throw EdwgError("Unexpected error has occurred while DWG file decompressing");
    }
    TkwBitCursor end = c;
    TkwBitCursor strings = c;
    bool wide = version >= acR2007;
    if (wide) {
        // The size in bits locates the string stream as for an object: counted from the RL,
        // the last bit of the data flags texts and the sizes stand before it.
        const uint64_t start = c.Pos;
        const uint64_t bits = static_cast<uint32_t>(DwgReadRL(c));
        if (bits == 0 || bits > c.End - start) return;
        const uint64_t flagPos = start + bits - 1;
        TkwBitCursor f = BitCursorAt(c, flagPos);
        if (!DwgReadB(f)) return;
        if (flagPos < start + 16) return;
        TkwBitCursor s = BitCursorAt(c, flagPos - 16);
        uint64_t strSize = static_cast<uint16_t>(DwgReadRS(s));
        uint64_t firstRS = flagPos - 16;
        if (strSize & 0x8000) {
            if (firstRS < start + 16) return;
            TkwBitCursor h = BitCursorAt(c, firstRS - 16);
            const uint64_t high = static_cast<uint16_t>(DwgReadRS(h));
            strSize = (strSize & 0x7FFF) | (high << 15);
            firstRS -= 16;
        }
        if (strSize > firstRS - c.Pos) return;
        strings = BitCursorAt(c, firstRS - strSize);
        end = BitCursorLimited(c, firstRS);  // the string stream's end bounds its texts
        end.Pos = firstRS;
    } else {
        end.Pos = std::min<uint64_t>(16 * 8 + 32 + uint64_t(size) * 8, c.End);
    }
    if (version >= acR2004) {
        DwgReadBS(c);  // maximum class number
        DwgReadRC(c);
        DwgReadRC(c);
        DwgReadB(c);
    }
    const TkwBitCursor dataEnd = wide ? strings : end;
    const TkwBitCursor textEnd = end;
    while (wide ? BitCursorLess(c, dataEnd) : BitCursorHasRoom(c, dataEnd, 20)) {
        TdwgClassRecord rec;
        rec.Number = DwgReadBS(c);
        DwgReadBS(c);  // proxy flags
        std::string appName;
        if (wide) {
            DwgReadTUBounded(strings, textEnd, 8, appName);
            DwgReadTUBounded(strings, textEnd, 8, rec.ClassName);
            DwgReadTUBounded(strings, textEnd, 8, rec.DXFName);
        } else {
            appName = ReadAnsiTV(c, codePage);
            rec.ClassName = ReadAnsiTV(c, codePage);
            rec.DXFName = ReadAnsiTV(c, codePage);
        }
        rec.DXFName = UpperCaseAscii(std::move(rec.DXFName));
        DwgReadB(c);  // was a zombie
        rec.ItemClassId = DwgReadBS(c);
        if (version >= acR2004) {
            DwgReadBL(c);
            DwgReadBL(c);
            DwgReadBL(c);
            DwgReadBL(c);
            DwgReadBL(c);
        }
        if (rec.Number < 500 || rec.Number > MaxClassNumber) continue;
        int32_t type = DwgClassTypeByName(rec.DXFName);
        if (type == 0 && rec.ItemClassId == EntityClassId) type = int32_t(DwgType::ProxyEntity);
        rec.InternalType = type;
        if (type != 0) {
            const size_t index = static_cast<size_t>(rec.Number - 500);
            if (classes.Classes.size() <= index) classes.Classes.resize(index + 1, 0);
            classes.Classes[index] = type;
            if (type != int32_t(DwgType::ProxyEntity) && !rec.ClassName.empty())
                classes.AcDbClasses.AddObject(rec.ClassName,
                                              TkwStringList::IntToObject(rec.Number));
        }
        classes.Records.push_back(std::move(rec));
    }
}

namespace {

// Hands each handle and file offset of the map's blocks to the visitor.
template <class Visit>
void WalkDWGObjectMap(std::span<const uint8_t> section, int64_t baseLocation, uint64_t sourceSize,
                      Visit visit) {
    const uint8_t* p = section.data();
    const uint8_t* const end = p + section.size();
    while (end - p >= 2) {
        const uint32_t blockSize = (uint32_t(p[0]) << 8) | p[1];
        if (blockSize <= 2) break;
        const uint8_t* const blockEnd = p + std::min<size_t>(blockSize, size_t(end - p));
        const uint8_t* q = p + 2;
        uint64_t handle = 0;
        int64_t location = baseLocation;
        while (q < blockEnd) {
            handle += DwgReadUMCBytes(q, blockEnd);
            // A sum past the 64 bits means nothing any more: the block ends there.
            if (__builtin_add_overflow(location, DwgReadMCBytes(q, blockEnd), &location)) break;
            if (location >= 0 && uint64_t(location) < sourceSize && location <= INT32_MAX)
                visit(handle, static_cast<int32_t>(location));
        }
        p = blockEnd;
        if (end - p < 2) break;
        p += 2;  // the block's CRC
    }
}

}  // namespace

void ReadDWGObjectMap(std::span<const uint8_t> section, int64_t baseLocation, uint64_t sourceSize,
                      TkwObjectsMap& map) {
    // Room made once for as many entries as the section can hold (two bytes each at the least):
    // growing a map of a few hundred thousand entries step by step copies it again and again,
    // and each copy touches fresh memory; the room not taken is never touched. A map whose
    // reading fails is dropped with its reader.
    map.Reserve(size_t(map.Count() + 1) + section.size() / 2);
    WalkDWGObjectMap(section, baseLocation, sourceSize, [&map](uint64_t handle, int32_t location) {
        map.AddDwgElement(handle, location, nullptr);
    });
    map.Sort();
}

static void ReadSummaryInfoFields(std::span<const uint8_t> section, TkwDWGVersion version,
                                  TkwDWGSummaryInfo& info);

void ReadDWGSummaryInfo(std::span<const uint8_t> section, TkwDWGVersion version,
                        TkwDWGSummaryInfo& info) {
    info = {};
    if (section.empty() || section.size() > 0x7FFFFFFF) return;
    try {
        ReadSummaryInfoFields(section, version, info);
    } catch (const platform::Exception&) {
        info = {};  // a damaged section leaves the drawing without its summary
    }
}

static void ReadSummaryInfoFields(std::span<const uint8_t> section, TkwDWGVersion version,
                                  TkwDWGSummaryInfo& info) {
    // R2018 keeps the section as R2013 does; the bit-stream family ends there.
    auto bits = CreateDWGBitsFromMemory(std::min(version, acR2013), section.data(),
                                        static_cast<uint32_t>(section.size()));
    if (!bits) return;
    std::string* texts[] = {&info.Title,          &info.Subject,      &info.Author,
                            &info.Keywords,       &info.Comments,     &info.LastSavedBy,
                            &info.RevisionNumber, &info.HyperlinkBase};
    for (std::string* t : texts) *t = bits->ReadSummaryInfoText();
    info.TotalEditingTime.Date = bits->ReadRL();
    info.TotalEditingTime.Time = bits->ReadRL();
    info.Created = bits->ReadJulianDateIntAsDateTime(true, false);
    info.Modified = bits->ReadJulianDateIntAsDateTime(true, false);
    const int32_t count = static_cast<uint16_t>(bits->ReadRS());
    for (int32_t i = 0; i < count && bits->Position() < bits->BitSize(); ++i) {
        std::string name = bits->ReadSummaryInfoText();
        std::string value = bits->ReadSummaryInfoText();
        info.Custom.emplace_back(std::move(name), std::move(value));
    }
    info.Read = true;
}

int32_t ReadDWGTemplateMeasurement(std::span<const uint8_t> section, TkwDWGVersion version) {
    if (section.size() < 2) return -1;
    const uint32_t length = LoadU16(section.data());
    const uint64_t skip = version >= acR2007 ? uint64_t(length) * 2 : length;
    if (section.size() < 2 + skip + 2) return -1;
    return LoadU16(section.data() + 2 + skip) != 0 ? 1 : 0;
}

std::vector<uint8_t> ReadDWGPreviewBitmap(std::span<const uint8_t> file, uint32_t imageSeeker) {
    const TkwDwgPreviewImage image =
        ReadDwgPreviewImage(DwgMemoryReader(file), file.size(), imageSeeker, false);
    return DwgBmpOfDib(image.Bytes);
}

std::span<const uint8_t> TdwgFileStructure::Section(uint8_t number) const {
    for (const auto& r : FRecords)
        if (r.Number == number && r.Size > 0) return DwgCheckedBlock(FSource, r.Offset, r.Size);
    return {};
}

void TdwgFileStructure::Read(std::span<const uint8_t> file) {
    FMetadata = {};
    FRebuilt.clear();
    FRecords.clear();
    FClasses.Clear();
    FObjectMap.Clear();
    FSummaryInfo = {};
    FMeasurement = -1;
    FFile = {};

    if (file.size() < 25) DwgRaiseCorrupted();
    TkwDWGVersion version;
    const std::string_view code(reinterpret_cast<const char*>(file.data()), 6);
    if (GetDWGVersionFromHeader(code, version) != 0 || version < acR13)
        throw EdwgError("Unsupported DWG version");
    FVersion = version;
    FImageSeeker = LoadU32(file.data() + 0x0D);
    FFile = file;
    FCodePageIndex = LoadU16(file.data() + 0x13);
    const uint32_t count = LoadU32(file.data() + 0x15);

    if (version >= acR2004) {
        if ((count >> 24) != 0) throw EdwgError("Encrypted by password");
        ReadDWGMetadata(file, FMetadata);
        int32_t records = 0;
        FRebuilt = version == acR2007 ? ReadR2007Container(file, records)
                                      : ReadR2004Container(version, file, records);
        FSource = FRebuilt;
        if (FRebuilt.size() < DwgRebuiltHeaderSize) DwgRaiseCorrupted();
        for (int32_t i = 0; i < records && i < 7; ++i) {
            const uint8_t* rec = FRebuilt.data() + DwgLocatorsOffset + 9 * i;
            FRecords.push_back({rec[0], static_cast<int32_t>(LoadU32(rec + 1)),
                                static_cast<int32_t>(LoadU32(rec + 5))});
        }
    } else {
        FSource = file;
        if (uint64_t(count) * 9 > file.size() - 25) DwgRaiseCorrupted();
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* rec = file.data() + 25 + 9 * size_t(i);
            FRecords.push_back({rec[0], static_cast<int32_t>(LoadU32(rec + 1)),
                                static_cast<int32_t>(LoadU32(rec + 5))});
        }
    }

    int64_t objectsBase = 0;
    if (version >= acR2004)
        for (const auto& r : FRecords)
            if (r.Number == dsiObjects) objectsBase = r.Offset;

    for (const auto& r : FRecords) {
        switch (r.Number) {
            case dsiClasses:
                ReadDWGClasses(DwgCheckedBlock(FSource, r.Offset, r.Size), version,
                               FMetadata.ReleaseVersion, CodePage(), FClasses);
                break;
            case dsiObjectMap:
                ReadDWGObjectMap(DwgCheckedBlock(FSource, r.Offset, r.Size), objectsBase,
                                 FSource.size(), FObjectMap);
                break;
            case dsiSummaryInfo:
                if (version >= acR2004) {
                    ReadDWGSummaryInfo(DwgCheckedBlock(FSource, r.Offset, r.Size), version,
                                       FSummaryInfo);
                } else {
                    const auto data = DwgCheckedBlock(FSource, r.Offset, r.Size);
                    if (data.size() >= 4) FMeasurement = LoadU32(data.data()) != 0 ? 1 : 0;
                }
                break;
            case dsiTemplate:
                if (version >= acR2007) {
                    const int32_t m = ReadDWGTemplateMeasurement(
                        DwgCheckedBlock(FSource, r.Offset, r.Size), version);
                    if (m >= 0) FMeasurement = m;
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace ravlin
