#pragma once
// Small R13 to R2000 files of objects read by a test decoder, for the object and load tests.
#include <gtest/gtest.h>
#include <algorithm>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Lines.h"
#include "DwgTestFiles.h"

namespace dwgtest {

using namespace ravlin;

// What the test decoder saw of each object, by handle.
struct Seen {
    std::string Name;
    uint64_t Owner = 0, XDict = 0;
    std::vector<uint64_t> Reactors;
    int32_t AnnotativeFlags = 0;
};
inline std::map<uint64_t, Seen>& SeenObjects() {
    static std::map<uint64_t, Seen> seen;
    return seen;
}

// Common head, a name, a mode byte (0 fine, 1 raise, 2 reject, 3 read past the end, 4 a line
// placed in the model space whatever its owner, 5 a line left to its owner), then the owner and
// reactors.
class RecordDecoder : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override {
        if (FPlaced) return reader->ModelBlock();
        return TdwgObject::GetOwnerEntity(reader);
    }
    void ReadData(TkwBitCursor& c) override {
        ReadObjectCommon(c);
        Seen s;
        ReadText(s.Name);
        s.AnnotativeFlags = AnnotativeFlags();
        const uint8_t mode = DwgReadRC(c);
        if (mode == 1) throw EdwgError("bad record");
        if (mode == 2) MarkIncorrect();
        if (mode == 3) BitCursorAdvance(c, 1 << 20);
        FPlaced = mode == 4;
        if (mode == 4 || mode == 5) {
            SetEntity(MakeEntity<TkwDXFLine>());
            Entity()->SetHandle(Handle());
        }
        ReadOwnerAndReactors(c);
        s.Owner = Owner();
        s.XDict = XDict();
        s.Reactors.assign(Reactors().begin(), Reactors().end());
        SeenObjects()[Handle()] = s;
    }

private:
    bool FPlaced = false;
};

constexpr int32_t kRecordType = 79;

inline void RegisterRecordDecoder() {
    RegisterDwgObjectClass(kRecordType, {[]() -> std::unique_ptr<TdwgObject> {
                                             return std::make_unique<RecordDecoder>();
                                         },
                                         [] { return MakeEntity<TkwDXFEntity>(); }});
}

// The test decoder registered for the length of a test, which starts with nothing seen.
class RecordDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeenObjects().clear();
        RegisterRecordDecoder();
    }
    void TearDown() override { UnregisterDwgObjectClass(kRecordType); }
};

struct ObjectSpec {
    int32_t Type = kRecordType;
    uint64_t Handle = 0;
    std::string Name;
    uint8_t Mode = 0;
    std::function<void(TkwDWGBits&)> EED = {};      // default: no extended data
    std::function<void(TkwDWGBits&)> Handles = {};  // default: owner 0, extension dictionary 0
};

inline void WriteDefaultHandles(TkwDWGBits& b) {
    b.WriteHandle(0, 4);
    b.WriteHandle(0, 3);
}

// Writes a part of an object record.
using ObjectBody = std::function<void(TkwDWGBits&)>;

// The record of these bits: their MS size in front (from R2010 also the size of the handle
// stream, HandleBits), a CRC that is not checked behind.
inline Bytes FramedRecord(const TkwDWGBits& b, std::optional<uint64_t> handleBits = {}) {
    TkwDWGBits head;
    head.WriteMS(b.Size());
    if (handleBits) head.WriteMCHandle(*handleBits);
    Bytes out(head.Bytes().begin(), head.Bytes().end());
    Append(out, Bytes(b.Bytes().begin(), b.Bytes().end()));
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A non-graphical object of R13 to R2004 with its strings inline: type, handle, the extended
// data (default: none), no reactors, then the body.
inline Bytes PlainObjectRecord(TkwDWGVersion v, int32_t type, uint64_t handle,
                               const ObjectBody& body, const ObjectBody& eed = {}) {
    TkwDWGBits b;
    b.WriteBS(type);
    if (v >= acR2000) b.WriteRL(0);
    b.WriteHandle(handle, 0);
    if (eed)
        eed(b);
    else
        b.WriteBS(0);
    if (v <= acR14) b.WriteRL(0);
    b.WriteBL(0);  // reactor count
    body(b);
    return FramedRecord(b);
}

inline Bytes ObjectRecord(TkwDWGVersion v, const ObjectSpec& o) {
    return PlainObjectRecord(
        v, o.Type, o.Handle,
        [&o](TkwDWGBits& b) {
            b.WriteT(o.Name, 1252, false);
            b.WriteRC(o.Mode);
            if (o.Handles)
                o.Handles(b);
            else
                WriteDefaultHandles(b);
        },
        o.EED);
}

// Bits of one stream appended to another.
inline void AppendBits(TkwDWGBits& to, const TkwDWGBits& from) {
    const auto bytes = from.Bytes();
    for (int64_t i = 0; i < from.BitSize(); ++i)
        to.WriteBit(static_cast<bool>((bytes[size_t(i >> 3)] >> (7 - (i & 7))) & 1));
}

// What an object record of any version from R13 holds.
struct VersionedParts {
    int32_t Type = 0;
    uint64_t Handle = 0;
    ObjectBody EED;  // the blocks and the closing 0; default: none
    // The data behind the extended data. R13 and R14 keep in it the bit where the data ends,
    // DataEnd; it is 0 while the data is measured.
    std::function<void(TkwDWGBits&, uint32_t dataEnd)> Data;
    ObjectBody Strings;  // R2007 and later: the string stream, written after Data; default none
    ObjectBody Handles;  // every handle of the object
};

// One object record of version V: the head of that version, the data, the string stream from
// R2007 (empty unless given), then the handles.
inline Bytes VersionedRecord(TkwDWGVersion v, const VersionedParts& p) {
    const auto data = [&](uint32_t dataEnd) {
        auto d = std::make_unique<TkwDWGBits>();
        if (p.Data) p.Data(*d, dataEnd);
        return d;
    };
    TkwDWGBits handleAndEED;
    handleAndEED.WriteHandle(p.Handle, 0);
    if (p.EED)
        p.EED(handleAndEED);
    else
        handleAndEED.WriteBS(0);
    TkwDWGBits type;
    if (v >= acR2010) {
        // The type in its shortest form: a byte, a byte above 0x1F0 (the classes), or a short.
        if (p.Type < 256) {
            type.WriteBB(0);
            type.WriteRC(uint8_t(p.Type));
        } else if (p.Type >= 0x1F0 && p.Type < 0x2F0) {
            type.WriteBB(1);
            type.WriteRC(uint8_t(p.Type - 0x1F0));
        } else {
            type.WriteBB(2);
            type.WriteRS(uint16_t(p.Type));
        }
    } else {
        type.WriteBS(p.Type);
    }
    const bool sized = v >= acR2000 && v <= acR2007;
    const uint64_t before = uint64_t(type.BitSize() + (sized ? 32 : 0) + handleAndEED.BitSize());
    const uint64_t probeBits = uint64_t(data(0)->BitSize());
    // The texts, their size in bits and the flag that says they are there.
    TkwDWGBits strings;
    if (p.Strings && v >= acR2007) p.Strings(strings);
    const uint64_t stringBits = uint64_t(strings.BitSize());
    const uint64_t tail = v < acR2007 ? 0 : stringBits > 0 ? stringBits + 17 : 1;
    const uint64_t dataEnd = before + probeBits + tail;
    TkwDWGBits b;
    AppendBits(b, type);
    if (sized) b.WriteRL(uint32_t(dataEnd));
    AppendBits(b, handleAndEED);
    AppendBits(b, *data(uint32_t(dataEnd)));
    if (v >= acR2007 && stringBits > 0) {
        AppendBits(b, strings);
        b.WriteRS(uint16_t(stringBits));
        b.WriteBit(true);
    } else if (v >= acR2007) {
        b.WriteBit(false);  // no string stream
    }
    if (p.Handles) p.Handles(b);
    std::optional<uint64_t> handleBits;
    if (v >= acR2010) handleBits = uint64_t(b.Size()) * 8 - dataEnd;
    return FramedRecord(b, handleBits);
}

// A file of version V with the objects in the given order; Extra is placed behind the objects
// and Locations overrides a handle's location. The header variables are the given section, or
// its sentinel alone.
inline Bytes ObjectFile(TkwDWGVersion v, const std::vector<Bytes>& records,
                        const std::vector<uint64_t>& handles,
                        std::map<uint64_t, int32_t> locations = {}, Bytes header = {}) {
    if (header.empty()) header.assign(std::begin(DwgHeaderSentinel), std::end(DwgHeaderSentinel));
    auto classes = SampleClasses();
    classes.push_back({504, "AcDbXrecord", "XRECORD", 499});
    classes.push_back({505, "AcDbRasterImage", "IMAGE", 498});
    classes.push_back({506, "AcDbRasterImageDef", "IMAGEDEF", 499});
    classes.push_back({507, "AcDbExtrudedSurface", "EXTRUDEDSURFACE", 498});
    classes.push_back({508, "AcDbLoftedSurface", "LOFTEDSURFACE", 498});
    classes.push_back({509, "AcDbRevolvedSurface", "REVOLVEDSURFACE", 498});
    classes.push_back({510, "AcDbSweptSurface", "SWEPTSURFACE", 498});
    classes.push_back({511, "AcDbPlaneSurface", "PLANESURFACE", 498});
    const Bytes classSection = ClassesSection(v, classes);
    Bytes meas;
    Append32(meas, 1);
    Bytes file(25 + 5 * 9, 0);
    std::memcpy(file.data(), v <= acR14 ? "AC1014" : "AC1015", 6);
    file[0x13] = 30;
    Put32(file, 0x15, 5);
    auto place = [&](int i, const Bytes& section) {
        file[25 + 9 * i] = static_cast<uint8_t>(i);
        Put32(file, 25 + 9 * i + 1, static_cast<uint32_t>(file.size()));
        Put32(file, 25 + 9 * i + 5, static_cast<uint32_t>(section.size()));
        Append(file, section);
    };
    place(0, header);
    place(1, classSection);
    place(3, header);
    place(4, meas);
    // The map in blocks of at most 500 entries; each block counts from handle 0, location 0.
    Bytes map;
    for (size_t first = 0; first < records.size(); first += 500) {
        TkwDWGBits body;
        uint64_t lastHandle = 0;
        int32_t lastLocation = 0;
        for (size_t i = first; i < std::min(records.size(), first + 500); ++i) {
            int32_t at = static_cast<int32_t>(file.size());
            Append(file, records[i]);
            if (locations.count(handles[i])) at = locations[handles[i]];
            body.WriteMCHandle(handles[i] - lastHandle);
            body.WriteMC(at - lastLocation);
            lastHandle = handles[i];
            lastLocation = at;
        }
        AppendMapBlock(map, body);
    }
    for (uint8_t b : {0, 2, 0, 0}) map.push_back(b);  // the closing block
    place(2, map);
    return file;
}

// A file of version V (in the layout of R13 to R2000) holding one record for each item of the list,
// made by the record maker and kept under that item's Handle.
template <class Spec, class MakeRecord>
Bytes FileOfSpecs(TkwDWGVersion v, const std::vector<Spec>& specs, const MakeRecord& record,
                  std::map<uint64_t, int32_t> locations = {}) {
    std::vector<Bytes> records;
    std::vector<uint64_t> handles;
    for (const Spec& s : specs) {
        records.push_back(record(s));
        handles.push_back(s.Handle);
    }
    return ObjectFile(v, records, handles, std::move(locations));
}

inline Bytes FileOf(TkwDWGVersion v, const std::vector<ObjectSpec>& objects,
                    std::map<uint64_t, int32_t> locations = {}) {
    return FileOfSpecs(
        v, objects, [v](const ObjectSpec& o) { return ObjectRecord(v, o); }, std::move(locations));
}

// The record object 0x30 "drawn", then the 2 x 2 preview of PreviewBlock named by the image
// seeker (or by Seeker when given); with a patch, one byte of the preview (counted from its
// start) changed.
inline Bytes FileWithPreview(std::optional<uint32_t> seeker = {},
                             std::pair<size_t, uint8_t> patch = {}) {
    Bytes file = FileOf(acR2000, {{kRecordType, 0x30, "drawn"}});
    const uint32_t at = static_cast<uint32_t>(file.size());
    Append(file, PreviewBlock(at));
    Put32(file, 0x0D, seeker.value_or(at));
    if (patch.first) file[at + patch.first] = patch.second;
    return file;
}

// An R2010 object: type, handle, no extended data, no reactors, no extension dictionary, then
// the data, the string stream with its size and flag, and the handle stream.
inline Bytes R2010Object(int32_t type, uint64_t handle, const ObjectBody& data,
                         const ObjectBody& strings, const ObjectBody& handles) {
    TkwDWGBits b;
    b.WriteBB(0);  // type as BOT: one byte
    b.WriteRC(uint8_t(type));
    b.WriteHandle(handle, 0);
    b.WriteBS(0);
    b.WriteBL(0);
    b.WriteBit(true);
    data(b);
    const int64_t stringStart = b.Position();
    strings(b);
    const int64_t stringBits = b.Position() - stringStart;
    if (stringBits > 0) b.WriteRS(static_cast<uint16_t>(stringBits));
    b.WriteBit(stringBits > 0);
    const int64_t handleStart = b.Position();
    handles(b);
    return FramedRecord(b, uint64_t(b.Size()) * 8 - uint64_t(handleStart));
}

}  // namespace dwgtest
