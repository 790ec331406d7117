// The codes of the header's fields and the dimension field lists of the header and of DIMSTYLE
// serve reading and writing alike: what the writer's visitor writes, the reader's reads back in
// every version, and the reader stops where the writer did.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "CAD/dwgdxf/DwgDimFields.h"
#include "CAD/dwgdxf/DwgHeaderFields.h"
#include "tests/CAD/dwgdxf/DwgFieldsRoundTrip.h"

using namespace ravlin;
using namespace ravlin::dwgfields;

namespace {

struct TCodeCase {
    const char* Name;
    TdwgHeadType Type;
    TdwgHeadValue Value;
};

TdwgHeadValue Number(double AReal) {
    TdwgHeadValue v;
    v.Real = AReal;
    return v;
}

TdwgHeadValue PointValue(TFPoint APoint) {
    TdwgHeadValue v;
    v.Point = APoint;
    return v;
}

TdwgHeadValue TextValue(std::string AText) {
    TdwgHeadValue v;
    v.Text = std::move(AText);
    return v;
}

TdwgHeadValue HandleValue(double AReal, uint64_t AHandle) {
    TdwgHeadValue v;
    v.Real = AReal;
    v.Handle = AHandle;
    return v;
}

TdwgHeadValue ColorValue(uint32_t AIndex) {
    TdwgHeadValue v;
    v.Color = {acIndexColor, AIndex, {}};
    return v;
}

TdwgHeadValue StampValue(int32_t ADate, int32_t ATime) {
    TdwgHeadValue v;
    v.Stamp.Date = ADate;
    v.Stamp.Time = ATime;
    return v;
}

void ExpectSameValue(const TdwgHeadValue& AGot, const TdwgHeadValue& AWant) {
    EXPECT_EQ(AGot.Real, AWant.Real);
    EXPECT_EQ(AGot.Point, AWant.Point);
    EXPECT_EQ(AGot.Text, AWant.Text);
    EXPECT_EQ(AGot.Handle, AWant.Handle);
    EXPECT_EQ(AGot.Color, AWant.Color);
    EXPECT_EQ(AGot.Stamp, AWant.Stamp);
}

// Every code, in each width its code chooses, read back as written.
TEST(DwgHeaderFields, EveryCodeReadsBackAsWritten) {
    using HT = TdwgHeadType;
    const TCodeCase cases[] = {
        {"B on", HT::B, Number(1)},
        {"B off", HT::B, Number(0)},
        {"BB", HT::BB, Number(3)},
        {"BS byte", HT::BS, Number(200)},
        {"BS word", HT::BS, Number(-7)},
        {"BS zero", HT::BS, Number(0)},
        {"BL", HT::BL, Number(70000)},
        {"BL negative", HT::BL, Number(-1)},
        {"BLL none", HT::BLL, Number(0)},
        {"BLL one byte", HT::BLL, Number(0x1B)},
        {"BLL five bytes", HT::BLL, Number(double(0x123456789AULL))},
        {"RC", HT::RC, Number(200)},
        {"BD", HT::BD, Number(2.5)},
        {"BD one", HT::BD, Number(1)},
        {"RD2", HT::RD2, PointValue({1.5, -2.25, 0})},
        {"BD3", HT::BD3, PointValue({1, 0, -3.75})},
        {"T", HT::T, TextValue("ISO-25")},
        {"T empty", HT::T, TextValue("")},
        {"CMC", HT::CMC, ColorValue(5)},
        {"Stamp", HT::Stamp, StampValue(2460000, 43200000)},
        {"HandSeed", HT::HandSeed, HandleValue(0, 0x2A1)},
        {"H", HT::H, HandleValue(0, 0x1F)},
        {"HOwner", HT::HOwner, HandleValue(0, 0x40)},
        {"PlotStyle by handle", HT::PlotStyle, HandleValue(3, 0x7E)},
        // Another kind has no handle behind it.
        {"PlotStyle by layer", HT::PlotStyle, HandleValue(0, 0)},
        // The loops around the fields code these; the fields themselves are nothing.
        {"Dims", HT::Dims, Number(0)},
        {"ReaderEnd", HT::ReaderEnd, Number(0)},
    };
    const auto visit = [](HT AType) {
        return [AType](auto& io, TdwgHeadValue& v) { DwgHeadFieldCode(io, AType, v); };
    };
    for (const TCodeCase& k : cases) {
        SCOPED_TRACE(k.Name);
        for (TkwDWGVersion v : kVersions) {
            SCOPED_TRACE(int(v));
            ExpectSameValue(RoundTrip(v, k.Value, visit(k.Type)), k.Value);
        }
    }
}

// A value of each field of a list, told apart by its place, in the field's own kind.
TdwgHeadValue ValueOfField(const TdwgDimField& f, int32_t AIndex) {
    TdwgHeadValue v;
    switch (f.Type) {
        case TdwgHeadType::B:
            v.Real = AIndex % 2;
            break;
        case TdwgHeadType::BB:
            v.Real = AIndex % 4;
            break;
        case TdwgHeadType::RC:
            v.Real = AIndex % 256;
            break;
        case TdwgHeadType::BS:
        case TdwgHeadType::BL:
            v.Real = AIndex * 3 - 40;
            break;
        case TdwgHeadType::CMC:
            v.Color = {acIndexColor, uint32_t(AIndex % 250 + 1), {}};
            break;
        case TdwgHeadType::T:
            v.Text = "field " + std::to_string(AIndex);
            break;
        case TdwgHeadType::H:
            v.Handle = uint64_t(AIndex) + 0x100;
            break;
        default:
            v.Real = AIndex + 0.25;
            break;
    }
    return v;
}

// One value serves every field of a list: only what the field's type codes is compared.
void ExpectSameCoded(TdwgHeadType AType, const TdwgHeadValue& AGot, const TdwgHeadValue& AWant) {
    switch (AType) {
        case TdwgHeadType::CMC:
            EXPECT_EQ(AGot.Color, AWant.Color);
            break;
        case TdwgHeadType::T:
            EXPECT_EQ(AGot.Text, AWant.Text);
            break;
        case TdwgHeadType::H:
            EXPECT_EQ(AGot.Handle, AWant.Handle);
            break;
        default:
            EXPECT_EQ(AGot.Real, AWant.Real);
            break;
    }
}

struct TVisited {
    const TdwgDimField* Field;
    const TkwDimVarRow* Row;
    TdwgHeadValue Value;
};

// Every field of the list the version has, loaded with a value of its own, written, then read
// back into the same field with the same value: a field coded in another width on one side
// would shift every field behind it.
void ExpectListReadsBack(std::span<const TdwgDimField> AList) {
    for (TkwDWGVersion v : kVersions) {
        SCOPED_TRACE(int(v));
        std::vector<TVisited> written, read;
        int32_t n = 0;
        const auto load = [&](const TdwgDimField& f, const TkwDimVarRow* row, TdwgHeadValue& x) {
            x = ValueOfField(f, n++);
            written.push_back({&f, row, x});
        };
        const auto store = [&](const TdwgDimField& f, const TkwDimVarRow* row, TdwgHeadValue& x) {
            read.push_back({&f, row, x});
        };
        int32_t unused = 0;
        RoundTrip(v, unused, [&](auto& io, int32_t&) {
            if constexpr (std::is_same_v<std::decay_t<decltype(io)>, TdwgFieldOut>)
                DwgDimFieldsVisit(io, AList, load, kDimFieldNothing);
            else
                DwgDimFieldsVisit(io, AList, kDimFieldNothing, store);
        });
        int32_t inVersion = 0;
        for (const TdwgDimField& f : AList) inVersion += f.In(v);
        ASSERT_EQ(int32_t(written.size()), inVersion);
        ASSERT_EQ(read.size(), written.size());
        for (size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(read[i].Field, written[i].Field);
            EXPECT_EQ(read[i].Row, written[i].Row);
            EXPECT_EQ(read[i].Row == nullptr, written[i].Field->Var.empty());
            ExpectSameCoded(read[i].Field->Type, read[i].Value, written[i].Value);
        }
    }
}

TEST(DwgHeaderFields, DimensionListsReadBackInEveryVersion) {
    {
        SCOPED_TRACE("DIMSTYLE");
        ExpectListReadsBack(DwgDimStyleFields());
    }
    {
        SCOPED_TRACE("header");
        ExpectListReadsBack(DwgHeaderDimFields());
    }
}

}  // namespace
