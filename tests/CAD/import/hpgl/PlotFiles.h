/*
 * Text goes in and readable text comes out. A test packs or re-encodes its plot text with one of
 * the string builders, hands the bytes to TPlot, and looks at the result through TPlot's accessors
 * or Dump. TPlot does the whole read in its constructor, so a finished object already holds its
 * pages and its reader's state. The pages and entities are reached through the converter it holds,
 * so the pointers it gives out are for use while it lives.
 */
#pragma once
// Plot files made in the tests: packed forms of the same text, a reader run over bytes into a
// fresh plot drawing, and a dump of what the pages hold.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Layouts.h"
#include "platform/core/Streams.h"

namespace ravlin::testing {

inline std::string Gzip(std::string_view data) {
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own. The
    // buffer is at least deflateBound long, so one deflate call with Z_FINISH can take the whole
    // input, and total_out then cuts off the unused tail.
    deflateInit2(&z, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A ZIP archive of stored members; a name ending in "/" is a folder.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
    // ZIP numbers are stored low byte first. Through put32 the value 0x04034B50 goes out as 50 4B
    // 03 04, the mark of a local header.
    auto put16 = [](std::string& s, uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    std::string zip, directory;
    for (const auto& [name, data] : members) {
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        // Taken before the header is appended, because the directory entry must point at the
        // header's first byte.
        const uint32_t offset = uint32_t(zip.size());
        put32(zip, 0x04034B50);
        put16(zip, 10), put16(zip, 0), put16(zip, 0), put32(zip, 0);
        // Stored data is not compressed, so both size fields hold the same number.
        put32(zip, crc), put32(zip, uint32_t(data.size())), put32(zip, uint32_t(data.size()));
        put16(zip, uint32_t(name.size())), put16(zip, 0);
        zip += name + data;
        put32(directory, 0x02014B50);
        put16(directory, 20), put16(directory, 10), put16(directory, 0), put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc), put32(directory, uint32_t(data.size()));
        put32(directory, uint32_t(data.size()));
        put16(directory, uint32_t(name.size())), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0);
        // 0x10 is the MS-DOS attribute of a folder.
        put32(directory, name.ends_with('/') ? 0x10 : 0);
        put32(directory, offset);
        directory += name;
    }
    // The end record names the directory's start, so it is noted before the directory is appended.
    const uint32_t at = uint32_t(zip.size());
    zip += directory;
    put32(zip, 0x06054B50);
    put16(zip, 0), put16(zip, 0);
    put16(zip, uint32_t(members.size())), put16(zip, uint32_t(members.size()));
    put32(zip, uint32_t(directory.size())), put32(zip, at);
    put16(zip, 0);
    return zip;
}

// Two bytes a character, low first, after the mark FF FE when asked.
inline std::string Utf16LE(std::string_view text, bool mark) {
    std::string out = mark ? std::string("\xFF\xFE", 2) : std::string();
    // Each char becomes one unit with a zero high byte: "A" gives 41 00. The text has to be ASCII,
    // as a UTF-8 sequence would fall apart into separate units.
    for (char c : text) out += {c, '\0'};
    return out;
}

inline std::string Utf16BE(std::string_view text) {
    std::string out("\xFE\xFF", 2);
    for (char c : text) out += {'\0', c};
    return out;
}

// One plot file read into a new plot drawing, the reader kept for its state.
struct TPlot {
    // Declared before Reader, so it is destroyed after the reader that was given its pointer.
    TkwConverterRef<TkwHPGLConverter> Conv = MakeConverter<TkwHPGLConverter>();
    std::unique_ptr<TkwHPGLReader> Reader;
    // Stages in the order reported, repeats in a row kept once: 1, 1, 2, 1 is held as 1, 2, 1.
    std::vector<int> Stages;

    explicit TPlot(std::string_view bytes, bool usePS = false) {
        platform::TMemoryViewStream stream(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        Conv->SetLoading(true);
        Reader = std::make_unique<TkwHPGLReader>(Conv.get(), &stream);
        // The option and the callback must be set before ReadFile, which runs the whole read while
        // the local stream still exists. The callback keeps this, so the object has to stay at its
        // address while Reader can report.
        Reader->SetUsePSInstruction(usePS);
        Reader->OnProgress = [this](uint8_t stage, int64_t, int64_t) {
            if (Stages.empty() || Stages.back() != stage) Stages.push_back(stage);
        };
        Reader->ReadFile();
        Conv->SetLoading(false);
    }

    TkwDXFLayout* Page(int32_t index) const {
        // Null for a layout of another class; Entity and Count rely on that.
        return dynamic_cast<TkwDXFLayout*>(Conv->GetLayout(index));
    }
    // The entities of page 1, null when there is none.
    TkwDXFEntity* Entity(int32_t index, int32_t page = 0) const {
        TkwDXFLayout* layout = Page(page);
        return layout && index < layout->Count() ? layout->GetEntity(index) : nullptr;
    }
    int32_t Count(int32_t page = 0) const {
        TkwDXFLayout* layout = Page(page);
        // A missing page counts 0 like an empty one; Page tells them apart.
        return layout ? layout->Count() : 0;
    }
    // The points of the flat polyline at an index, in parts.
    std::vector<std::vector<TFPoint>> FlatParts(int32_t index, int32_t page = 0) const {
        std::vector<std::vector<TFPoint>> parts;
        auto* flat = dynamic_cast<TkwFlatEntity*>(Entity(index, page));
        if (!flat) return parts;
        // The parts share one run of points, and this is where the next part starts: counts of 3
        // and 2 take points 0 to 2 and 3 to 4.
        int32_t at = 0;
        for (int32_t count : flat->Counts()) {
            parts.emplace_back();
            for (int32_t i = 0; i < count; ++i) parts.back().push_back(flat->GetPointAt(at + i));
            at += count;
        }
        return parts;
    }
};

// What the pages hold, one line an entity: page, kind, layer, colour, weight and points.
inline std::string Dump(const TkwDXFConverter& conv) {
    std::string out;
    // Refilled for the head and for each point, so a polyline's length is not limited by it;
    // snprintf cuts a head with very long names.
    char line[160];
    for (int32_t i = 0; i < conv.LayoutsCount(); ++i) {
        const TkwDXFEntity* layout = conv.GetLayout(i);
        for (int32_t j = 0; j < layout->Count(); ++j) {
            const TkwDXFEntity* e = layout->GetEntity(j);
            std::snprintf(line, sizeof line, "%s %s %s c%u/%u w%.2f", layout->Name().c_str(),
                          e->EntName().c_str(), e->Layer() ? e->Layer()->Name().c_str() : "-",
                          unsigned(e->ColorCAD().Active), unsigned(e->ColorCAD().Color),
                          e->LineWeight());
            out += line;
            if (auto* flat = dynamic_cast<const TkwFlatEntity*>(e))
                for (int32_t k = 0; k < flat->PCount(); ++k) {
                    const TFPoint p = flat->GetPointAt(k);
                    std::snprintf(line, sizeof line, " (%.3f,%.3f)", p.X, p.Y);
                    out += line;
                }
            out += '\n';
        }
    }
    return out;
}

}  // namespace ravlin::testing
