// Opens arbitrary bytes as a DWG file: the fixed header, the section directory (locator
// records or either paged container), classes, object map, summary information and preview;
// then the whole load into a drawing database: the header variables and every object through
// the map, each object's head read by a decoder that follows its owner, reactors and texts;
// and the load that shows only the file's stored preview.
// Every fault must come back as the reader's error or as a failed object.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgR2004Container.h"
#include "CAD/dwgdxf/DwgR2007Container.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/HatchLines.h"

namespace {

using namespace ravlin;

class HeadDecoder : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override {
        int32_t flags = 0;
        std::string name;
        ReadTableEntryCommon(c, flags, name);
        ReadColor(c);
        ReadOwnerAndReactors(c);
        FSubEnts = DwgReadBL(c);
        ReadChildHandles(c, flags);
    }
};

bool RegisterHeadDecoders() {
    // The built-in decoders stay; every other type gets one that reads a head.
    for (int32_t type = 1; type <= 98; ++type)
        if (!FindDwgObjectClass(type))
            RegisterDwgObjectClass(type, {[]() -> std::unique_ptr<TdwgObject> {
                                              return std::make_unique<HeadDecoder>();
                                          },
                                          [] { return MakeEntity<TkwDXFEntity>(); }});
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Hatch patterns generate under small limits on a clock that moves a millisecond at each
    // look, so that no input waits for the real limits.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    ravlin::SetHatchLimits({std::chrono::milliseconds(500), 1 << 20,
                            [now] { return *now += std::chrono::milliseconds(1); }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    const std::span<const uint8_t> file(data, size);
    bool preview = false;
    try {
        TdwgFileStructure s;
        s.Read(file);
        preview = !s.Preview().empty();
        // Every record the reader kept lies inside its source.
        for (const auto& r : s.Records())
            if (r.Size > 0) (void)s.Section(r.Number);
        for (int32_t i = 0; i <= s.ObjectMap().Count(); ++i) {
            const auto e = s.ObjectMap().GetMapElement(i);
            if (e.Location < 0 || uint64_t(e.Location) >= s.Source().size()) abort();
        }
    } catch (const EdwgError&) {
    }
    static const bool registered = RegisterHeadDecoders();
    (void)registered;
    try {
        auto conv = MakeConverter<TkwDWGConverter>();
        LoadDwg(*conv, file);
    } catch (const platform::Exception&) {
    }
    // A load that only shows the file's stored preview.
    if (preview) {
        try {
            auto conv = MakeConverter<TkwDWGConverter>();
            LoadDwg(*conv, file, {}, true);
        } catch (const platform::Exception&) {
        }
    }
    // Both containers whatever the version code says.
    int32_t count = 0;
    try {
        ReadR2004Container(acR2013, file, count);
    } catch (const EdwgError&) {
    }
    try {
        ReadR2007Container(file, count);
    } catch (const EdwgError&) {
    }
    return 0;
}
