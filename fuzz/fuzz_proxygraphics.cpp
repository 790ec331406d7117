// Decodes any bytes as a proxy graphics stream, hangs what it gives under a proxy and loads it,
// then reads the same bytes as a MESH face list over a few points.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/ProxyGraphics.h"

namespace {

using namespace ravlin;

void DecodeGraphics(const uint8_t* data, size_t size) {
    std::vector<TkwOwned<>> entities;
    std::vector<TkwProxyProps> props;
    TCustomAlignedDataReader reader(std::span<const uint8_t>(data, size), acR2010);
    try {
        ParseProxyGraphics(entities, props, nullptr, reader);
    } catch (const EAlignedDataError&) {
        // What was built before the damage still loads below.
    }
    TkwOwned<TkwDXFProxy> proxy = MakeEntity<TkwDXFProxy>();
    for (TkwOwned<>& e : entities) AddOwnedEntity(proxy.get(), std::move(e));
    proxy->AfterLoad(nullptr);
}

void BuildFaces(const uint8_t* data, size_t size) {
    TFPointList points;
    for (int i = 0; i < 8; ++i) points.Add(TFPoint{double(i), double(i % 3), double(i % 2)});
    TkwIntegerList faces;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        int32_t v;
        std::memcpy(&v, data + i, 4);
        faces.Add(v);
    }
    TkwOwned<TkwDXFProxy> mesh = MakeEntity<TkwDXFProxy>();
    BuildMeshFaces(mesh.get(), points, faces);
    mesh->AfterLoad(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeGraphics(data, size);
    BuildFaces(data, size);
    return 0;
}
