#pragma once
// A field description written through the DWG writer's visitor and read back through the
// reader's, in a stream of the version's own kind: colours as the version codes them, texts
// 8-bit and inline on the data cursor, handle references from the same cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgStringReader.h"

namespace ravlin::dwgfields {

inline constexpr TkwDWGVersion kVersions[] = {acR13,   acR14,   acR2000, acR2004,
                                              acR2007, acR2010, acR2013, acR2018};

class TFieldsObject : public TdwgObject {
public:
    TFieldsObject(TkwBitCursor* c, TkwDWGVersion AVersion) {
        FStringReader.Make(acR2004, c, 1252, false);
        FColorReader = MakeDwgColorReader(AVersion);
        FPHnds = c;
    }
    void ReadData(TkwBitCursor&) override {}
};

inline TkwColorCAD IndexColor(uint32_t AIndex) {
    return {acIndexColor, AIndex, {}};
}

inline std::unique_ptr<TkwDWGBits> BitsOf(TkwDWGVersion AVersion) {
    if (AVersion >= acR2004) return std::make_unique<TkwDWG2004Bits>();
    return std::make_unique<TkwDWGBits>();
}

// The bytes VISIT writes of D in AVersion.
template <class TData, class TVisit>
std::vector<uint8_t> WriteFields(TkwDWGVersion AVersion, TData d, TVisit visit,
                                 int64_t* ABits = nullptr) {
    auto bits = BitsOf(AVersion);
    TdwgFieldOut out(*bits, AVersion, 1252);
    visit(out, d);
    if (ABits) *ABits = bits->Position();
    const std::span<const uint8_t> bytes = bits->Bytes();
    return {bytes.begin(), bytes.end()};
}

// VISIT reads a value from AFile in AVersion into a default one.
template <class TData, class TVisit>
TData ReadFields(TkwDWGVersion AVersion, const std::vector<uint8_t>& AFile, TVisit visit,
                 uint64_t* APos = nullptr) {
    TkwBitCursor c = MakeBitCursor(AFile);
    TFieldsObject object(&c, AVersion);
    TdwgFieldIn in(c, AVersion, object);
    TData back;
    visit(in, back);
    if (APos) *APos = c.Pos;
    return back;
}

// D written and read back in AVersion; the reader must stop where the writer did.
template <class TData, class TVisit>
TData RoundTrip(TkwDWGVersion AVersion, const TData& d, TVisit visit) {
    int64_t written = 0;
    const std::vector<uint8_t> file = WriteFields(AVersion, d, visit, &written);
    uint64_t read = 0;
    TData back = ReadFields<TData>(AVersion, file, visit, &read);
    EXPECT_EQ(int64_t(read), written) << "version " << int(AVersion);
    return back;
}

}  // namespace ravlin::dwgfields
