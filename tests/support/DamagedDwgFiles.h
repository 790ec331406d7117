#pragma once
// DWG files damaged as some public drawings are, made from a drawing our own DWG writer saves:
// an object map whose entries point into the middle of other objects. The reader's tests and
// the load benchmark read them.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/export/DwgExport.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace damageddwg {

using namespace ravlin;
using Bytes = std::vector<uint8_t>;

class THeldDrawing : public TkwConverterOwner {
public:
    explicit THeldDrawing(TkwConverterRef<> AConv) : FConv(std::move(AConv)) {}
    TkwDXFConverter* Converter() const override { return FConv.get(); }

private:
    TkwConverterRef<> FConv;
};

// An R2000 file of count lines and count circles in model space, on layers L0 to L9.
inline Bytes WrittenDrawing(int32_t count) {
    RegisterModelClasses();
    auto conv = MakeConverter<TkwDXFConverter>();
    conv->InitializeSectionsBegin();
    TkwDXFEntity* model = conv->GetLayout(0);
    TkwDXFEntity* layers[10];
    for (int32_t i = 0; i < 10; ++i)
        layers[i] = conv->LayerByName(std::string("L").append(std::to_string(i)));
    auto add = [&](auto entity, int32_t i) {
        entity->SetLayer(layers[i % 10]);
        TkwDXFEntity* raw = entity.get();
        AddOwnedEntity(model, std::move(entity));
        conv->Loads(raw);
    };
    for (int32_t i = 0; i < count; ++i) {
        const double x = i % 100, y = i / 100;
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{x, y, 0}, {x + 0.5, y + 0.5, 0}});
        add(std::move(line), i);
        auto circle = MakeEntity<TkwDXFCircle>();
        circle->SetPoint({x, y, 0});
        circle->SetRadius(0.25);
        add(std::move(circle), i);
    }
    conv->InitializeSectionsEnd(true);
    THeldDrawing held(std::move(conv));
    TkwCADtoDWG writer(&held);
    writer.SetVersion(acR2000);
    platform::TMemoryStream stream;
    writer.SaveToStream(stream);
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

// The map entries of an R2000 file, by handle.
inline std::vector<std::pair<uint64_t, int32_t>> MapEntries(std::span<const uint8_t> file) {
    TdwgFileStructure s;
    s.Read(file);
    std::vector<std::pair<uint64_t, int32_t>> entries;
    for (int32_t i = 0; i <= s.ObjectMap().Count(); ++i) {
        const TdwgMapElementList e = s.ObjectMap().GetMapElement(i);
        entries.emplace_back(e.Handle, e.Location);
    }
    return entries;
}

// The object map section of these entries, in pages of at most 400 entries as the format keeps
// them below 2 KB; each page starts its deltas again. The pages' CRCs are not checked.
inline Bytes MapSection(const std::vector<std::pair<uint64_t, int32_t>>& entries) {
    Bytes out;
    for (size_t first = 0; first < entries.size(); first += 400) {
        TkwDWGBits body;
        uint64_t handle = 0;
        int64_t location = 0;
        for (size_t i = first; i < entries.size() && i < first + 400; ++i) {
            body.WriteMCHandle(entries[i].first - handle);
            body.WriteMC(int32_t(entries[i].second - location));
            handle = entries[i].first;
            location = entries[i].second;
        }
        const uint32_t size = body.Size() + 2;
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(size));
        out.insert(out.end(), body.Bytes().begin(), body.Bytes().end());
        out.push_back(0);
        out.push_back(0);
    }
    // The closing page: its size (2) alone.
    for (uint8_t b : {0, 2, 0, 0}) out.push_back(b);
    return out;
}

// The file with every third object past the first `kept` of the map (the tables and their
// entries) moved into the middle of the object before it, and the handles moved. The new map
// goes behind the file's end and the locator names it.
struct TDamagedFile {
    Bytes File;
    std::vector<uint64_t> Moved;
};

inline TDamagedFile WithMapIntoOtherObjects(const Bytes& file, size_t kept = 40) {
    auto entries = MapEntries(file);
    TDamagedFile damaged{file, {}};
    for (size_t i = kept; i < entries.size(); i += 3) {
        const int32_t before = entries[i - 1].second, at = entries[i].second;
        if (at <= before + 4) continue;
        entries[i].second = before + (at - before) / 2;
        damaged.Moved.push_back(entries[i].first);
    }
    const Bytes map = MapSection(entries);
    const uint32_t offset = uint32_t(damaged.File.size()), size = uint32_t(map.size());
    damaged.File.insert(damaged.File.end(), map.begin(), map.end());
    // Locator records from 0x19, nine bytes each: number, offset, size.
    uint32_t records = 0;
    std::memcpy(&records, damaged.File.data() + 0x15, 4);
    for (uint32_t r = 0; r < records; ++r) {
        uint8_t* rec = damaged.File.data() + 0x19 + 9 * size_t(r);
        if (rec[0] != dsiObjectMap) continue;
        std::memcpy(rec + 1, &offset, 4);
        std::memcpy(rec + 5, &size, 4);
    }
    return damaged;
}

}  // namespace damageddwg
