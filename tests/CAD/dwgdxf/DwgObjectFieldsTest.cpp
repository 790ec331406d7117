// The descriptions of the non-graphical objects serve reading and writing alike: what the
// writer's visitor writes, the reader's reads back, in every version, with the fields a version
// lacks read as their defaults.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/model/LinePattern.h"
#include "tests/CAD/dwgdxf/DwgFieldsRoundTrip.h"

using namespace ravlin;
using namespace ravlin::dwgfields;

namespace {

// A generic lambda, because the same visitor has to accept the writing io and the reading io,
// which are different types. Passing one visitor for both directions is what ties the two field
// orders together.
const auto kVisit = [](auto& io, auto& d) { DwgFields(io, d); };

// D read back in every version as EXPECTED(version, D) says.
template <class TData>
void ExpectReadsBack(const TData& d, const std::function<void(TkwDWGVersion, TData&)>& expected) {
    // Each version starts from an untouched copy of d, and the callback takes away what that
    // version does not store. Without the fresh copy, a field cleared for an early version would
    // be expected to stay cleared in the later ones.
    for (TkwDWGVersion v : kVersions) {
        TData want = d;
        expected(v, want);
        EXPECT_EQ(RoundTrip(v, d, kVisit), want) << "version " << int(v);
    }
}

TEST(DwgObjectFields, EntryHeadKeepsItsFlagsAsTheVersionStoresThem) {
    // Before R2007 only the referenced and external-reference bits are stored, with the index
    // of the reference; later the flags are stored whole and the index not at all.
    ExpectReadsBack<TdwgEntryHead>({"WALLS", 64 | 16 | 1, 3}, [](TkwDWGVersion v, auto& d) {
        // The flags 64 | 16 | 1 make 81. Before R2007 the lowest bit is lost and 80 comes back,
        // together with the index 3; from R2007 on all of 81 comes back and the index reads as 0.
        if (v < acR2007)
            d.Flags = 64 | 16;
        else
            d.XrefIndex = 0;
    });
    ExpectReadsBack<TdwgEntryHead>({"", 0, 0}, [](TkwDWGVersion, auto&) {});
}

TEST(DwgObjectFields, ControlsCountTheirEntries) {
    for (bool dimStyles : {false, true}) {
        SCOPED_TRACE(dimStyles);
        for (TkwDWGVersion v : kVersions) {
            const TdwgControlData d{7, 2};
            TdwgControlData want = d;
            // The second count survives for dimension styles alone, and there just in R2000 and
            // R2004. In all other combinations the 2 that was written must read back as 0.
            if (!dimStyles || (v != acR2000 && v != acR2004)) want.HardOwned = 0;
            EXPECT_EQ(
                RoundTrip(v, d,
                          [dimStyles](auto& io, auto& data) { DwgFields(io, data, dimStyles); }),
                want)
                << "version " << int(v);
        }
    }
}

TEST(DwgObjectFields, TableEntriesReadBackInEveryVersion) {
    ExpectReadsBack<TdwgAppIdData>({5}, [](TkwDWGVersion, auto&) {});
    // R13 and R14 store the four state bits alone.
    const int32_t state = dlbFrozen | dlbOff | dlbLocked | dlbPlotting | (13 << 5);
    ExpectReadsBack<TdwgLayerData>({state, IndexColor(3)}, [](TkwDWGVersion v, auto& d) {
        if (v <= acR14) d.State &= 15;
    });
    // True colours from R2004.
    for (TkwDWGVersion v : kVersions) {
        if (v < acR2004) continue;
        const TdwgLayerData layer{dlbPlotting, {acRGBColor, 0x123456, {}}};
        EXPECT_EQ(RoundTrip(v, layer, kVisit), layer) << "version " << int(v);
    }
    ExpectReadsBack<TdwgStyleData>({true, false, 2.5, 0.8, 0.25, 4, 3.5, "txt.shx", "big.shx"},
                                   [](TkwDWGVersion, auto&) {});
    // The flag behind the dimension variables, which the caller visits between.
    for (TkwDWGVersion v : kVersions) {
        double scale = 0;
        TdwgDimStyleData d{true};
        // The description calls back at the point where the dimension variables belong, and the
        // flag of d follows them. A single real stands in for the variables; were it read in a
        // different place than it was written, both checks below would fail.
        const auto visit = [&scale](auto& io, TdwgDimStyleData& data) {
            DwgFields(io, data, [&scale](auto& variables) { variables.BD(scale); });
        };
        scale = 1.5;
        const std::vector<uint8_t> file = WriteFields(v, d, visit);
        // The same variable is the source when writing and the target when reading. Setting it to
        // zero between the two makes sure that the 1.5 found at the end came out of the file.
        scale = 0;
        EXPECT_EQ(ReadFields<TdwgDimStyleData>(v, file, visit), d);
        EXPECT_EQ(scale, 1.5);
    }
}

TEST(DwgObjectFields, LineTypeTextsAreaAsTheVersionStoresIt) {
    TdwgLTypeData d;
    d.Description = "__ . __";
    d.PatternLength = 1.5;
    d.Dashes = {{1.0, 0, {}, 0, 0, 0}, {-0.25, 4, {0.1, -0.2}, 2, 0.5, ltcText | ltcOwnRotation}};
    d.Area.assign(kLTypeStringsArea, '\0');
    d.Area[4] = 'A';
    // From R2007 the area is twice as large.
    for (TkwDWGVersion v : kVersions) {
        TdwgLTypeData written = d;
        // The area has to have the size of the version before it is written, because it is
        // compared as a whole. The added part is filled with zeros and the letter stays at its
        // place.
        if (v >= acR2007) written.Area.resize(kLTypeStringsAreaWide);
        EXPECT_EQ(RoundTrip(v, written, kVisit), written) << "version " << int(v);
    }
    // Without a text dash R2007 and later store no area.
    d.Dashes[1].Kind = ltcShape;
    ExpectReadsBack<TdwgLTypeData>(d, [](TkwDWGVersion v, auto& want) {
        if (v >= acR2007) want.Area.clear();
    });
}

TEST(DwgObjectFields, ViewportRecordReadsBackWithTheFieldsOfTheVersion) {
    TdwgVPortData d;
    // Neighbouring fields get different values, such as 20 and 30 for height and width, so that
    // two fields read in the wrong order show up and do not compare equal by chance.
    d.ViewHeight = 20;
    d.ViewWidth = 30;
    d.Center = {5, 6};
    d.Target = {1, 2, 3};
    d.Direction = {0, 1, 0};
    d.Twist = 0.5;
    d.LensLength = 35;
    d.FrontClip = 1;
    d.BackClip = 2;
    d.ViewMode = 9;
    d.RenderMode = 2;
    d.DefaultLights = true;
    d.LightingType = 1;
    d.Brightness = 0.5;
    d.Contrast = 0.25;
    d.Ambient = IndexColor(250);
    d.LowerLeft = {0.5, 0.5};
    d.UCSFollow = true;
    d.CircleZoom = 1000;
    d.FastZoom = false;
    d.UCSIcon = 3;
    d.GridOn = true;
    d.GridSpacing = {10, 10};
    d.SnapOn = true;
    d.SnapStyle = true;
    d.SnapIsopair = 2;
    d.SnapRotation = 0.1;
    d.SnapBase = {1, 1};
    d.SnapSpacing = {5, 5};
    d.Unknown = true;
    d.UCSPerViewport = true;
    d.UCSOrigin = {7, 8, 9};
    d.UCSXAxis = {0, 1, 0};
    d.UCSYAxis = {-1, 0, 0};
    d.UCSElevation = 4;
    d.OrthoType = 3;
    d.GridFlags = 6;
    d.GridMajor = 5;
    ExpectReadsBack<TdwgVPortData>(d, [](TkwDWGVersion v, auto& want) {
        // The origin, the axes and some flags are taken from a fresh object because their defaults
        // need not be zero. A version before R2000 passes both conditions below and so loses the
        // fields of both blocks.
        const TdwgVPortData none;
        if (v < acR2000) {
            want.RenderMode = 0;
            want.Unknown = none.Unknown;
            want.UCSPerViewport = none.UCSPerViewport;
            want.UCSOrigin = none.UCSOrigin;
            want.UCSXAxis = none.UCSXAxis;
            want.UCSYAxis = none.UCSYAxis;
            want.UCSElevation = 0;
            want.OrthoType = 0;
        }
        if (v < acR2007) {
            want.DefaultLights = false;
            want.LightingType = 0;
            want.Brightness = want.Contrast = 0;
            want.Ambient = none.Ambient;
            want.GridFlags = want.GridMajor = 0;
        }
    });
}

TEST(DwgObjectFields, BlockRecordReadsBackWithTheFieldsOfTheVersion) {
    TdwgBlockRecordData d;
    d.Anonymous = true;
    d.HasAttribs = true;
    d.Loaded = true;
    d.OwnedCount = 12;
    d.Base = {1, 2, 3};
    d.XrefPath = "parts.dwg";
    d.Inserts = 3;
    d.Description = "a door";
    d.Preview = {1, 2, 3, 4, 5};
    d.InsertUnits = 4;
    d.Explodable = true;
    d.Scaling = 1;
    // The callback looks at the flags of the copy it is given, so it serves the plain block and
    // the overlay alike. For the plain block the count of 12 is expected from R2004 on.
    const auto expected = [](TkwDWGVersion v, TdwgBlockRecordData& want) {
        if (v < acR2000) {
            want.Loaded = false;
            want.Inserts = 0;
            want.Description.clear();
            want.Preview.clear();
        }
        // An external reference counts no owned objects.
        if (v < acR2004 || want.Xref || want.Overlay) want.OwnedCount = 0;
        if (v < acR2007) want.InsertUnits = 0, want.Explodable = false, want.Scaling = 0;
    };
    ExpectReadsBack<TdwgBlockRecordData>(d, expected);
    // With the overlay flag set, the count of 12 must read back as 0 in the later versions too;
    // everything else stays as before.
    d.Overlay = true;
    ExpectReadsBack<TdwgBlockRecordData>(d, expected);
}

TEST(DwgObjectFields, CountPastTheObjectRaisesBeforeAnythingIsMade) {
    // A preview longer than what is left of the object.
    TdwgBlockRecordData d;
    d.Preview.assign(64, '\7');
    std::vector<uint8_t> file = WriteFields(acR2000, d, kVisit);
    // The stored length still says 64 bytes, but 32 bytes are cut from the end. The reader has to
    // notice this from the length and raise, and not return a shorter preview.
    file.resize(file.size() - 32);
    EXPECT_THROW(ReadFields<TdwgBlockRecordData>(acR2000, file, kVisit), EdwgError);
}

TEST(DwgObjectFields, DictionariesAndTheirVariables) {
    TdwgDictionaryData d;
    d.R14Byte = 1;
    d.HardOwner = 1;
    // The empty name in the middle must keep its place, since dropping it would move "Layout1" to
    // another position.
    d.Names = {"ACAD_GROUP", "", "Layout1"};
    ExpectReadsBack<TdwgDictionaryData>(d, [](TkwDWGVersion v, auto& want) {
        if (v != acR14) want.R14Byte = 0;
        if (v < acR2000) want.HardOwner = 0;
    });
    // A cloning flag of 256 is followed by one more byte.
    d.Cloning = 256;
    d.CloningByte = 5;
    // Both cloning values are missing before R2000, where the flag reads as its default 1 and the
    // extra byte as 0. The first check could leave them alone because d still held the defaults
    // then.
    ExpectReadsBack<TdwgDictionaryData>(d, [](TkwDWGVersion v, auto& want) {
        if (v != acR14) want.R14Byte = 0;
        if (v < acR2000) want.HardOwner = 0, want.Cloning = 1, want.CloningByte = 0;
    });
    ExpectReadsBack<TdwgDictionaryVarData>({3, "1:1"}, [](TkwDWGVersion, auto&) {});
    ExpectReadsBack<TdwgDbColorData>({IndexColor(42)}, [](TkwDWGVersion, auto&) {});
    // True colours from R2004.
    for (TkwDWGVersion v : kVersions) {
        if (v < acR2004) continue;
        const TdwgDbColorData color{{acRGBColor, 0xFF8000, {}}};
        EXPECT_EQ(RoundTrip(v, color, kVisit), color) << "version " << int(v);
    }
}

TEST(DwgObjectFields, MultilineStyleNamesItsLineTypesByIndexBeforeR2018) {
    TdwgMLineStyleData d;
    d.Name = "WALL";
    d.Description = "two lines";
    d.Flags = 1 | 32;
    d.Color = IndexColor(5);
    d.StartAngle = 1;
    d.EndAngle = 2;
    d.Lines = {{0.5, IndexColor(1), 0}, {-0.5, IndexColor(256), 32767}};
    // From R2018 on these fields carry no line-type index, so the second line's 32767 is expected
    // back as 0; offsets and colours must survive in all versions.
    ExpectReadsBack<TdwgMLineStyleData>(d, [](TkwDWGVersion v, auto& want) {
        if (v >= acR2018)
            for (TdwgMLineStyleLine& line : want.Lines) line.LineType = 0;
    });
}

TEST(DwgObjectFields, LayoutScaleAndImageObjects) {
    TdwgLayoutData layout;
    layout.Name = "Sheet 1";
    layout.TabOrder = 2;
    layout.Flags = 3;
    layout.UCSOrigin = {1, 2, 3};
    layout.LimMin = {-1, -2};
    layout.LimMax = {420, 297};
    layout.InsBase = {0, 0, 1};
    layout.UCSXAxis = {0, 1, 0};
    layout.UCSYAxis = {-1, 0, 0};
    layout.Elevation = 5;
    layout.OrthoType = 1;
    layout.ExtMin = {1, 1, 0};
    layout.ExtMax = {400, 280, 0};
    layout.Viewports = 4;
    ExpectReadsBack<TdwgLayoutData>(layout, [](TkwDWGVersion v, auto& want) {
        if (v < acR2004) want.Viewports = 0;
    });
    ExpectReadsBack<TdwgScaleData>({0, "1:50", 1, 50, false}, [](TkwDWGVersion, auto&) {});
    ExpectReadsBack<TdwgScaleData>({0, "1:1", 1, 1, true}, [](TkwDWGVersion, auto&) {});
    ExpectReadsBack<TdwgWipeoutVarsData>({1}, [](TkwDWGVersion, auto&) {});
    ExpectReadsBack<TdwgRasterVarsData>({0, 1, 1, 4}, [](TkwDWGVersion, auto&) {});
    // The handles need one, two, three and no bytes for their values, so an entry read with the
    // wrong length would spoil the ones behind it. The empty list below checks that a zero count
    // is accepted.
    ExpectReadsBack<TdwgSortEntsData>({{0x2A, 0x1F3, 0x10000, 0}}, [](TkwDWGVersion, auto&) {});
    ExpectReadsBack<TdwgSortEntsData>({}, [](TkwDWGVersion, auto&) {});
}

TEST(DwgObjectFields, TableStyleCellsBeforeR2010AndTheirFormatInR2007Only) {
    TdwgTableStyleData d;
    d.Description = "schedule";
    d.FlowDirection = 1;
    d.Flags = 3;
    d.HorzMargin = 0.06;
    d.VertMargin = 0.09;
    d.HeaderSuppressed = true;
    // The cells are filled differently by position, with heights of 0.18 and 0.36 and alignments
    // of 4 and 5 for the first two, so that cells read in the wrong order are noticed.
    for (size_t i = 0; i < d.Cells.size(); ++i) {
        TdwgTableCellStyleData& cell = d.Cells[i];
        cell.TextHeight = 0.18 * double(i + 1);
        cell.Alignment = int32_t(i + 4);
        cell.TextColor = IndexColor(uint32_t(i + 1));
        cell.FillColor = IndexColor(254);
        cell.FillOn = i == 1;
        // Negative weights are the special ones (by layer).
        cell.Borders[0] = {-2, true, IndexColor(256)};
        cell.Borders[5] = {50, i != 0, IndexColor(7)};
        cell.DataType = 4;
        cell.UnitType = 2;
        cell.Format = "%lu2";
    }
    const TdwgTableStyleData none;
    ExpectReadsBack<TdwgTableStyleData>(d, [&none](TkwDWGVersion v, TdwgTableStyleData& want) {
        if (v >= acR2010) want = none;
        // R2007 is the one version that returns everything. Those before it lose the data type,
        // the unit type and the format text, and from R2010 on the whole object has already been
        // replaced by the defaults.
        if (v == acR2007) return;
        for (TdwgTableCellStyleData& cell : want.Cells) {
            cell.DataType = cell.UnitType = 0;
            cell.Format.clear();
        }
    });
}

TEST(DwgObjectFields, ImageDefinitionStopsAfterItsClassVersionWhenNotPlain) {
    const TdwgImageDefData d{0, {640, 480}, "photo.png", true, 2, {0.5, 0.25}};
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain);
        // The callback receives the class version and decides whether the fields behind it are
        // visited. Writing and reading use the same answer, so with false neither touches the
        // rest, and the object read back equals a default one.
        const auto visit = [plain](auto& io, TdwgImageDefData& data) {
            DwgFields(io, data, [plain](int32_t) { return plain; });
        };
        for (TkwDWGVersion v : kVersions)
            EXPECT_EQ(RoundTrip(v, d, visit), plain ? d : TdwgImageDefData{})
                << "version " << int(v);
    }
}

TEST(DwgObjectFields, SpatialFilterStoresAClipDistanceOnlyWhenItClips) {
    TdwgSpatialFilterData d;
    d.Bounds = {{0, 0}, {10, 0}, {10, 5}};
    d.Extrusion = {0, 0, -1};
    d.Origin = {1, 2, 3};
    d.Enabled = 1;
    d.FrontDist = 2;
    d.BackDist = -3;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // Each element gets its own number, and the second matrix the same numbers negated:
            // row 1, column 2 holds 6 in one and -6 in the other. A transposed matrix or a swap of
            // the two therefore cannot pass.
            d.Inverse.M(column, row) = row * 4 + column;
            d.Clip.M(column, row) = -(row * 4 + column);
        }
    // All four combinations are run because each flag governs its own distance. With front 1 and
    // back 0, the front distance 2 comes back while the back distance -3 reads as 0.
    for (int32_t front : {0, 1})
        for (int32_t back : {0, 1}) {
            d.Front = front;
            d.Back = back;
            ExpectReadsBack<TdwgSpatialFilterData>(d, [](TkwDWGVersion, auto& want) {
                if (want.Front != 1) want.FrontDist = 0;
                if (want.Back != 1) want.BackDist = 0;
            });
        }
}

TEST(DwgObjectFields, XRecordItemsStoreTheirValueAsTheirCodeSays) {
    struct TCase {
        int16_t Code;
        TdwgXValue Value;
    };
    // Pairs each code with the kind of value it must select. Codes 160 and -1 select none, so
    // their items consist of the code alone, and the reader still has to find the item behind
    // them.
    constexpr TCase kCases[] = {
        {1, dxvText},    {300, dxvText}, {1004, dxvBinary}, {310, dxvBinary}, {319, dxvBinary},
        {280, dxvByte},  {290, dxvByte}, {70, dxvShort},    {1070, dxvShort}, {90, dxvLong},
        {1071, dxvLong}, {5, dxvLong64}, {330, dxvLong64},  {40, dxvReal},    {1010, dxvReal},
        {10, dxvPoint},  {13, dxvPoint}, {160, dxvNone},    {-1, dxvNone},
    };
    TdwgXRecordData<> d;
    d.Cloning = 3;
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(DwgXRecordValue(c.Code), c.Value);
        // Just the member that belongs to the code's kind is filled and the others keep their
        // defaults. Comparing whole items then also shows that the reader put the value into the
        // right member.
        TdwgXRecordItem item{.Code = c.Code};
        switch (c.Value) {
            case dxvText:
                // The text contains a letter of two bytes in UTF-8, so it has to survive the
                // conversion to and from the code page 1252 in the versions that store text that
                // way. The other text code checks an empty string.
                item.Text = c.Code == 1 ? "Wand \xC3\xA9" : "";
                break;
            // The shorter chunk begins with a zero byte, so its length of 5 has to be given; built
            // from the literal alone the string would be empty. Binary data must come back byte
            // for byte, without being treated as text.
            case dxvBinary:
                // The longest chunk, and one with a zero byte and the bytes a text would escape.
                item.Text =
                    c.Code == 1004 ? std::string(255, '\xAB') : std::string("\0\xFF\\U+", 5);
                break;
            case dxvByte:
                item.Byte = 0xFE;
                break;
            case dxvShort:
                item.Short = -2;
                break;
            case dxvLong:
                // The value does not fit into 16 bits, so reading it as a short would show. The
                // 64-bit value below uses both halves and the top bit for the same reason.
                item.Long = -70000;
                break;
            case dxvLong64:
                item.Long64 = int64_t(0x8000000100000002ULL);
                break;
            case dxvReal:
                item.Real = -1.5e10;
                break;
            case dxvPoint:
                item.Point = {1, -2, 3.5};
                break;
            case dxvNone:
                break;
        }
        d.Items.push_back(item);
    }
    // R13 and R14 store no cloning flag.
    ExpectReadsBack<TdwgXRecordData<>>(d, [](TkwDWGVersion v, auto& want) {
        if (v < acR2000) want.Cloning = 1;
    });
    ExpectReadsBack<TdwgXRecordData<>>({}, [](TkwDWGVersion, auto&) {});
}

// An XRecord's run is read from plain bytes: in place when it starts on a byte boundary, else
// from a shifted copy. Each is read the same at every bit offset, in every version, and the
// reader stops where the writer did; a run larger than the copy the thread keeps, and a small
// one read after it, too.
TEST(DwgObjectFields, XRecordRunReadsBackAtEveryBitOffset) {
    TdwgXRecordData<> mixed;
    mixed.Items = {{.Code = 1, .Text = "Wand \xC3\xA9"},
                   {.Code = 310, .Text = std::string(255, '\x5A')},
                   {.Code = 70, .Short = -2},
                   {.Code = 160},
                   {.Code = 330, .Long64 = int64_t(0x8000000100000002ULL)},
                   {.Code = 10, .Point = {1, -2, 3.5}},
                   {.Code = 300, .Text = ""},
                   {.Code = 311, .Text = std::string("\0\xFF", 2)},
                   {.Code = 280, .Byte = 0xFE},
                   {.Code = 40, .Real = -1.5e10}};
    // 1200 chunks of 255 bytes make at least 306000 bytes of run. The fill byte changes from one
    // chunk to the next, so a piece copied from the wrong place is noticed.
    TdwgXRecordData<> large;
    for (int i = 0; i < 1200; ++i)
        large.Items.push_back({.Code = 310, .Text = std::string(255, char(i))});
    struct TCase {
        const TdwgXRecordData<>* Data;
        std::vector<TkwDWGVersion> Versions;
        std::vector<unsigned> Leads;  // bits before the record
    };
    const std::vector<unsigned> allLeads = {0, 1, 2, 3, 4, 5, 6, 7};
    // The order of the cases matters: the last one repeats the mixed record right after the large
    // one, so that it is read with whatever the large one left behind. Sorting or merging the
    // cases would lose that check.
    const TCase cases[] = {
        {&mixed, {std::begin(kVersions), std::end(kVersions)}, allLeads},
        {&large, {acR2000, acR2018}, {0, 3}},
        {&mixed, {acR2000, acR2018}, {0, 3}},
    };
    for (const TCase& c : cases)
        for (TkwDWGVersion v : c.Versions)
            for (unsigned lead : c.Leads) {
                SCOPED_TRACE(testing::Message()
                             << "version " << int(v) << ", " << lead << " bits before, "
                             << c.Data->Items.size() << " items");
                auto bits = BitsOf(v);
                // The lead bits alternate between one and zero, so a reader that starts too early
                // meets set bits and not harmless zeros.
                for (unsigned i = 0; i < lead; ++i) bits->WriteBit(i % 2 == 0);
                TdwgFieldOut out(*bits, v, 1252);
                // The visitor takes its data by reference and not as const, so the shared case
                // data is copied first. The copy serves as the expectation afterwards, once its
                // cloning flag is adjusted for the versions before R2000.
                TdwgXRecordData<> d = *c.Data;
                DwgFields(out, d);
                // The position has to be taken before the filler is added. It counts from the
                // start of the stream, lead bits included, and so does the cursor, which is set to
                // lead; the two can therefore be compared directly.
                const uint64_t written = uint64_t(bits->Position());
                bits->WriteBytes(uint8_t(0xA5), 16);  // what follows the record
                const std::vector<uint8_t> file(bits->Bytes().begin(), bits->Bytes().end());
                TkwBitCursor cursor = MakeBitCursor(file);
                cursor.Pos = lead;
                TFieldsObject object(&cursor, v);
                TdwgFieldIn in(cursor, v, object);
                TdwgXRecordData<> back;
                DwgFields(in, back);
                EXPECT_EQ(cursor.Pos, written);
                if (v < acR2000) d.Cloning = 1;
                EXPECT_EQ(back, d);
            }
}

// D written in AVersion, and more behind it, with the count of its run's bytes replaced by what
// COUNT makes of it.
std::vector<uint8_t> XRecordWithCount(TkwDWGVersion AVersion, const TdwgXRecordData<>& d,
                                      const std::function<int32_t(int32_t)>& count) {
    // The record is written once in the normal way, taken apart into count and run, and then put
    // together again. The count cannot be patched in place, because a BL takes a different number
    // of bits depending on its value: 100000 needs the long form while a small count does not.
    const std::vector<uint8_t> whole = WriteFields(AVersion, d, kVisit);
    TkwBitCursor c = MakeBitCursor(whole);
    const int32_t bytes = DwgReadBL(c);
    // The items are whole bytes behind the count.
    std::vector<uint8_t> run(static_cast<size_t>(bytes));
    DwgReadRaw(c, run.data(), run.size());
    auto bits = BitsOf(AVersion);
    bits->WriteBL(count(bytes));
    bits->WriteBytes(run.data(), uint32_t(run.size()));
    // The flag follows the run just from R2000 on. Writing it for the earlier versions too would
    // put bits behind the run that their reader does not expect.
    if (AVersion >= acR2000) bits->WriteBS(d.Cloning);
    // What follows the object's data, the handles among it.
    bits->WriteBytes(uint8_t(0), 16);
    const std::span<const uint8_t> out = bits->Bytes();
    return {out.begin(), out.end()};
}

TEST(DwgObjectFields, XRecordRunThatPassesItsDataOrItsCountRaises) {
    TdwgXRecordData<> d, chunk;
    d.Items = {{.Code = 1, .Text = "first"}, {.Code = 40, .Real = 2.5}};
    // A chunk after a text and a short: cut short by fewer bytes than were read since the text.
    chunk.Items = {{.Code = 1, .Text = "first"},
                   {.Code = 70, .Short = 3},
                   {.Code = 310, .Text = std::string(20, 'c')}};
    for (const TdwgXRecordData<>* data : {&d, &chunk})
        for (TkwDWGVersion v : kVersions) {
            SCOPED_TRACE(int(v));
            // Takes the result by reference so that the caller still sees the items made before an
            // exception; a returned value would be lost with it.
            const auto read = [v](const std::vector<uint8_t>& file, TdwgXRecordData<>& back) {
                TkwBitCursor c = MakeBitCursor(file);
                TFieldsObject object(&c, v);
                TdwgFieldIn in(c, v, object);
                DwgFields(in, back);
            };
            TdwgXRecordData<> back;
            // The unchanged count comes first and must read without error. This shows that the
            // rebuilt record itself is sound, so the errors below are due to the count alone.
            ASSERT_NO_THROW(read(XRecordWithCount(v, *data, [](int32_t n) { return n; }), back));
            EXPECT_EQ(back.Items, data->Items);
            // A count beyond the data: no item is made.
            back = {};
            // The run is far shorter than 100000 bytes, so the count must be refused before the
            // first item is read, which the empty list confirms.
            EXPECT_THROW(read(XRecordWithCount(v, *data, [](int32_t) { return 100000; }), back),
                         EdwgError);
            EXPECT_TRUE(back.Items.empty());
            // A count that ends inside the last item: the item does not read on into the cloning
            // flag and the handles.
            back = {};
            EXPECT_THROW(read(XRecordWithCount(v, *data, [](int32_t n) { return n - 4; }), back),
                         EdwgError);
            // Four bytes less ends the run inside the last item, a real or a chunk of 20 bytes.
            // The items in front of it are kept: one of two in the first record, two of three in
            // the second.
            EXPECT_EQ(back.Items.size(), data->Items.size() - 1);
        }
}

TEST(DwgObjectFields, MaterialReadsProceduralDataOfItsDiffuseMapOnly) {
    TdwgMaterialData d;
    d.Name = "Brick";
    d.Description = "red";
    d.Ambient = {1, 0.5, int32_t(0xC2123456)};
    // A colour without bit 0 in its method stores no value.
    d.Diffuse = {2, 0.75, int32_t(0xC3000005)};
    // Method 3 has bit 0 set like method 1, so this colour keeps its value, while the diffuse one
    // with method 2 reads back with the value 0.
    d.Specular = {3, 1.0, int32_t(0xC1000000)};
    for (size_t i = 0; i < d.DiffuseMap.Transform.size(); ++i)
        d.DiffuseMap.Transform[i] = double(i) - 7.5;
    d.DiffuseMap.Blend = 0.25;
    d.DiffuseMap.Projection = 1;
    d.DiffuseMap.Tiling = 2;
    d.DiffuseMap.AutoTransform = 4;
    d.DiffuseMap.FileName = "brick.png";
    // The two maps are the same up to here, file name included, so any difference that is expected
    // later follows from the source each case gives them.
    d.SpecularMap = d.DiffuseMap;
    d.Gloss = 0.5;
    d.Opacity = 0.9;
    d.RefractionIndex = 1.33;
    // The source of this map stays at its default, so the expectation below keeps the name only if
    // that default is the file source.
    d.BumpMap.FileName = "bump.png";
    d.Procedural = {1, 3, {1, 0.1, 7}, {1, 0.2, 8}, 0.4, 0.6, {1, 0.3, 9}, {0, 0.4, 0}, 1, 2, 3};
    struct TCase {
        uint8_t DiffuseSource, SpecularSource, Kind;
    };
    // The sources of the two maps vary independently, so a case in which just the specular map
    // could ask for procedural data is covered too. The kind decides which of the procedural
    // values are stored.
    constexpr TCase kCases[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 2, 2}, {2, 1, 3}, {0, 2, 2}};
    for (const TCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.DiffuseSource) << int(c.SpecularSource) << int(c.Kind));
        TdwgMaterialData m = d;
        m.DiffuseMap.Source = c.DiffuseSource;
        m.SpecularMap.Source = c.SpecularSource;
        m.Procedural.Kind = c.Kind;
        ExpectReadsBack<TdwgMaterialData>(m, [](TkwDWGVersion, TdwgMaterialData& want) {
            want.Diffuse.Value = 0;
            // Only a map with a file source names its file.
            for (TdwgMaterialMapData* map :
                 {&want.DiffuseMap, &want.SpecularMap, &want.ReflectionMap, &want.OpacityMap,
                  &want.BumpMap, &want.RefractionMap})
                if (map->Source != kDwgMapSourceFile) map->FileName.clear();
            TdwgMaterialProceduralData& p = want.Procedural;
            // The reset comes first so that the two tests below look at the kind that is really
            // expected back. Kind 1 keeps the first group of values, kind 2 the second, and kind 3
            // passes both tests and loses both.
            if (want.DiffuseMap.Source != kDwgMapSourceProcedural) p = {};
            if (p.Kind != 1) {
                p.Type = 0;
                p.Normal1 = p.Normal2 = {};
                p.Value1 = p.Value2 = 0;
            }
            if (p.Kind != 2) {
                p.Bleed = p.IndirectDump = {};
                p.Reflectance = p.Transmittance = p.Luminance = 0;
            }
        });
    }
}

TEST(DwgObjectFields, ImageGroupCodesStopAtCodeZeroOrOnceTheClipPointsCame) {
    TdwgImageGroupsData d;
    d.ClassNumber = 501;
    d.Point = {1, 2, 3};
    d.UVector = {0.5, 0, 0};
    d.VVector = {0, 0.5, 0};
    d.Size = {640, 480, 0};
    d.Flags = 7;
    d.BoundaryType = 2;
    // Each code 100 takes two texts, so the two of them in the list need these four entries.
    d.Markers = {"AcDbEntity", "", "AcDbWipeout", ""};
    d.Clipping = 1;
    d.Brightness = 50;
    d.Contrast = 60;
    d.Fade = 10;
    d.ClipMode = true;
    d.ClipPoints = {{0, 0, 0}, {640, 0, 0}, {640, 480, 0}};
    d.ClipCount = 3;
    // 999 has no value.
    d.Codes = {100, 10, 11, 12, 13, 70, 100, 280, 281, 282, 283, 290, 999, 71, 91, 14, 14, 14};
    // The last argument is the bit position at which the object's data ends. The largest possible
    // value switches that limit off, so just the codes themselves can end the reading.
    const auto visit = [](auto& io, TdwgImageGroupsData& data) { DwgFields(io, data, UINT64_MAX); };
    for (TkwDWGVersion v : kVersions) {
        TdwgImageGroupsData want = d;
        // Code 290 stays in the list for every version, but before R2010 its value is not kept and
        // the clip mode reads as false.
        if (v < acR2010) want.ClipMode = false;
        EXPECT_EQ(RoundTrip(v, d, visit), want) << "version " << int(v);
        // What follows the last clip point is not read.
        TdwgImageGroupsData more = d;
        // A further 70 is written behind the last clip point. The result must be the same as
        // without it, so the extra code may not appear in the list read back.
        more.Codes.push_back(70);
        EXPECT_EQ(ReadFields<TdwgImageGroupsData>(v, WriteFields(v, more, visit), visit), want)
            << "version " << int(v);
        // Code 0 ends the codes before the clip points came.
        TdwgImageGroupsData ended = d;
        // The point of code 10 is read, then the zero ends the list and is itself kept in it. Code
        // 13 would set the size, which therefore stays at zero.
        ended.Codes = {10, 0, 13};
        TdwgImageGroupsData back =
            ReadFields<TdwgImageGroupsData>(v, WriteFields(v, ended, visit), visit);
        EXPECT_EQ(back.Codes, (std::vector<int32_t>{10, 0}));
        EXPECT_EQ(back.Point, d.Point);
        EXPECT_EQ(back.Size, TFPoint{});
    }
}

TEST(DwgObjectFields, ImageDefinitionGroupCodesStopAtCodeZeroOrTheEnd) {
    TdwgImageDefGroupsData d;
    d.FileName = "scan.tif";
    d.Size = {1024, 768, 0};
    d.PixelSize = {0.1, 0.1, 0};
    d.ClassVersion = 2;
    d.Markers = {"AcDbRasterImageDef", ""};
    d.Loaded = 1;
    d.Units = 5;
    // The closing zero is part of the list and must be read back with the others. As in the image
    // groups, 999 is kept as a code without a value.
    d.Codes = {90, 1, 10, 11, 280, 281, 100, 999, 0};
    const auto visit = [](auto& io, TdwgImageDefGroupsData& data) {
        DwgFields(io, data, UINT64_MAX);
    };
    for (TkwDWGVersion v : kVersions) {
        EXPECT_EQ(RoundTrip(v, d, visit), d) << "version " << int(v);
        // The end of the object's data ends the codes too: the group that starts before it is
        // read whole.
        int64_t bits = 0;
        TdwgImageDefGroupsData twoCodes = d;
        twoCodes.Codes = {90, 1};
        const std::vector<uint8_t> file = WriteFields(v, d, visit);
        // Called for its size alone: bits receives the length of a record with just the first two
        // codes, which is where the third code begins in the full file.
        WriteFields(v, twoCodes, visit, &bits);
        const auto cut = [bits](auto& io, TdwgImageDefGroupsData& data) {
            // One bit less than that length puts the limit inside the second group. That group
            // starts before the limit and is read to its end, file name included, while the third
            // starts behind it and is left out. The file holds all the codes, so nothing but the
            // limit can stop the reading.
            DwgFields(io, data, uint64_t(bits) - 1);
        };
        const TdwgImageDefGroupsData back = ReadFields<TdwgImageDefGroupsData>(v, file, cut);
        EXPECT_EQ(back.Codes, twoCodes.Codes);
        EXPECT_EQ(back.FileName, d.FileName);
    }
}

TEST(DwgObjectFields, TableHeadIsItsInsertionPoint) {
    ExpectReadsBack<TdwgAcadTableHeadData>({{12.5, -3, 0.25}}, [](TkwDWGVersion, auto&) {});
}

}  // namespace
