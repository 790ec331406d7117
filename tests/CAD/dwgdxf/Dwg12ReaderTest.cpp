// Drawings of R9, R10 and R12 built here and loaded whole: the header, the tables, the block
// section, every decoded record type, the layout blocks and the faults of damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/dwgdxf/Dwg12Reader.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/Viewport.h"
#include "Dwg12Files.h"
#include "platform/core/StreamErrors.h"

using namespace ravlin;
using namespace dwg12test;

namespace {

// Pairs the version text that Dwg12File::Build copies to offset 0 of the file with the enum value
// the loader has to report for it. Text also serves as the test-name suffix of the parameterized
// suites, so it has to stay unique and hold nothing but letters, digits and underscores.
struct Dwg12Version {
    const char* Text;
    TkwDWGVersion Value;
};

// The tests split on Value >= acR10, which has to hold for the first two rows and fail for AC1004.
// An added release needs the matching answers from R12(), R9(), NameSize() and HasVPortTable(),
// because the builders choose their layouts by those and not by this table.
const Dwg12Version kDwg12Versions[] = {{"AC1009", acR12}, {"AC1006", acR10}, {"AC1004", acR09}};

// Sizes of the table entries of the files built here.
constexpr uint16_t kDwg12BlockEntry = 48, kDwg12LayerEntry = 48, kDwg12LTypeEntry = 200,
                   kDwg12StyleEntry = 200, kDwg12VPortEntry = 256;

// A file being made: the entry and record builders know its version.
struct Dwg12Drawing {
    // Version has to be set before a builder below runs. E, LinePoints, DimPoint and the table
    // methods read it at the moment of the call, and a later change would leave records and name
    // fields in the layout of the old release. The default is AC1009.
    Dwg12File F;
    bool R12() const { return F.Version == "AC1009"; }
    bool R9() const { return F.Version == "AC1004"; }
    // Width of a table entry's name field: 34 bytes for AC1009, 32 for the others. The data after
    // the name shifts by the same two bytes, so the table methods below pass this on to Dwg12Entry
    // instead of a constant.
    size_t N() const { return F.NameSize(); }

    // Starts a record with the two layout choices of the release: from AC1009 a 2-byte line-type
    // index and the thickness ahead of the elevation, otherwise a 1-byte index and the elevation
    // first. ElevationStored stays true, so a flat LINE or POINT after R9 has to clear it itself.
    Dwg12Ent E(uint8_t type, Bytes body = {}) const {
        Dwg12Ent e;
        e.Type = type;
        e.Body = std::move(body);
        e.WideLType = R12();
        e.ThicknessFirst = R12();
        return e;
    }
    // The points of a LINE or POINT: 2-D in R9, 3-D after it (flag bit 2 clear).
    Bytes LinePoints(std::initializer_list<TFPoint> points) const {
        // Takes 3-D points in both cases and drops Z for R9, so a point costs 16 bytes there and
        // 24 later. Callers can pass one list for all releases, but must then expect Z to come
        // back as 0 in R9.
        Dwg12Writer w;
        for (const TFPoint& p : points) R9() ? w.P2(p.X, p.Y) : w.P3(p.X, p.Y, p.Z);
        return w.Data();
    }
    // A point of a dimension: 2-D in R9.
    Dwg12Writer& DimPoint(Dwg12Writer& w, const TFPoint& p) const {
        // Returns the writer it was given, so a call can stand in the middle of a chain: the
        // caller writes the block index, passes the writer in, and goes on with the text point.
        return R9() ? w.P2(p.X, p.Y) : w.P3(p.X, p.Y, p.Z);
    }
    // The offset counts from the start of the block section, not of the file, so the first record
    // there is 0. It directly follows the name. Tests that need just the name of a block pass
    // 0xFFFF, an offset at which no record of theirs begins.
    void Block(uint8_t flags, const std::string& name, uint32_t offset) {
        // The entry size is set along with the first entry. A table that gets none keeps size 0
        // and count 0. A test that wants a wrong size has to assign it after the last call, or it
        // is overwritten here.
        F.Blocks.Size = kDwg12BlockEntry;
        F.Blocks.Entries.push_back(Dwg12Entry(kDwg12BlockEntry, N(), flags, name,
                                              Dwg12Writer().I32(int32_t(offset)).Data()));
    }
    // A negative color turns the layer off and its absolute value is the color: -3 loads as an
    // invisible layer of color 3. lineType is an index into the line types in the order LType()
    // was called, counted from 0.
    void Layer(const std::string& name, int16_t color, uint16_t lineType) {
        F.Layers.Size = kDwg12LayerEntry;
        F.Layers.Entries.push_back(Dwg12Entry(kDwg12LayerEntry, N(), 0, name,
                                              Dwg12Writer().I16(color).U16(lineType).Data()));
    }
    // count is written as given and is not checked against dashes, so a test can make the two
    // disagree. Entries longer than 200 bytes are cut by Dwg12Entry: with the 34-byte name, 93
    // bytes come before the dashes and 13 whole ones fit.
    void LType(const std::string& name, uint8_t count, const std::vector<double>& dashes) {
        F.LTypes.Size = kDwg12LTypeEntry;
        Dwg12Writer w;
        w.Zeros(49).U8(count);
        // The pattern length takes its 8 bytes only when there are dashes. A continuous line type
        // ends at its count byte, and the rest of the entry is zero padding.
        if (count) w.D(1.0);
        for (double d : dashes) w.D(d);
        F.LTypes.Entries.push_back(Dwg12Entry(kDwg12LTypeEntry, N(), 0, name, w.Data()));
    }
    void Style(const std::string& name, const std::string& font) {
        F.Styles.Size = kDwg12StyleEntry;
        Dwg12Writer w;
        // The second and third doubles come back as the width factor 0.8 and the oblique angle,
        // stored as 0.25 radians and reported in degrees. With the 34-byte name the entry fills 1
        // + 34 + 33 + 128 = 196 bytes, so a longer font field would be cut at 200.
        w.D(0).D(0.8).D(0.25).U8(2).D(3.5).Fixed(font, 128);
        F.Styles.Entries.push_back(Dwg12Entry(kDwg12StyleEntry, N(), 0, name, w.Data()));
    }
    void VPort(const std::string& name) {
        F.VPorts.Size = kDwg12VPortEntry;
        Dwg12Writer w;
        // Fields have fixed places, so the gap is computed: 32 zeros and 88 bytes of values make
        // 120, and 26 more zeros bring the next byte to 146, where the circle zoom percent of 100
        // is read. Adding or removing a value means changing the 120 too.
        w.Zeros(32).P3(1, 2, 3).P3(0, 0, 1).D(0.5).D(50).P2(5, 6).D(1.5).Zeros(146 - 120).U8(100);
        F.VPorts.Entries.push_back(Dwg12Entry(kDwg12VPortEntry, N(), 0, name, w.Data()));
    }
};

// Sets the release before handing the drawing out, because the builders take their field widths
// from it.
Dwg12Drawing EmptyDwg12(const std::string& version) {
    Dwg12Drawing d;
    d.F.Version = version;
    return d;
}

// The byte offsets of records laid back to back.
std::vector<uint32_t> Dwg12Offsets(const std::vector<std::vector<Bytes>>& groups) {
    // Gives one offset for a group, that of its first record, and not one for a single record.
    // Groups of 80, 30 and 40 bytes give 0, 80 and 110. The result fits block entries as long as
    // the groups are later written in this same order with nothing between them.
    std::vector<uint32_t> at;
    uint32_t pos = 0;
    for (const auto& group : groups) {
        at.push_back(pos);
        for (const Bytes& r : group) pos += uint32_t(r.size());
    }
    return at;
}

// Keeps the converter together with the load result. The tests hold this object in a local while
// they use entity pointers taken from it.
struct Dwg12Loaded {
    TkwConverterRef<TkwDWGConverter> Conv = MakeConverter<TkwDWGConverter>();
    TdwgLoadResult Result;
    // Goes from a layout to the block that holds its entities. A layout that is null or has no
    // link interface gives null, which Dwg12Classes and Dwg12Nth accept as a group. Index 0 is the
    // model space.
    TkwDXFEntity* Layout(int32_t i) const {
        auto* link = dynamic_cast<IkwLayoutLink*>(Conv->GetLayout(i));
        return link ? link->AssignedPaperSpaceBlock() : nullptr;
    }
    TkwDXFEntity* Section(TConvSection s) const { return Conv->GetSection(s); }
};

// Lets a load error escape into the test, which then fails. Files that are meant to be refused go
// through Dwg12LoadError or EXPECT_THROW instead.
std::unique_ptr<Dwg12Loaded> LoadDwg12(const Bytes& file) {
    auto l = std::make_unique<Dwg12Loaded>();
    l->Result = LoadDwg(*l->Conv, file);
    return l;
}

// Folds success and failure into one string, so a table of cases can put "" next to the messages
// it expects. The converter ends with the call, so a test that also wants the loaded drawing has
// to load the file a second time.
std::string Dwg12LoadError(const Bytes& file) {
    auto conv = MakeConverter<TkwDWGConverter>();
    try {
        LoadDwg(*conv, file);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Lists class names in storage order, so one comparison checks the number, the kinds and the order
// of the entities together. A null group gives an empty list.
std::vector<std::string> Dwg12Classes(const TkwDXFEntity* group) {
    std::vector<std::string> names;
    for (int32_t i = 0; group && i < group->Count(); ++i)
        names.emplace_back(group->GetEntity(i)->ClassType().ClassName);
    return names;
}

// Gives null for a null group, an index past the end or an entity of another class. The cast also
// accepts a base class: the sample's dimension is fetched once as TkwDXFInsert to reach its block
// and once as TkwDXFDimension.
template <class T>
T* Dwg12Nth(const TkwDXFEntity* group, int32_t i) {
    return group && i < group->Count() ? dynamic_cast<T*>(group->GetEntity(i)) : nullptr;
}

// Compares with the tolerance of EXPECT_DOUBLE_EQ, a few units in the last place, and checks the
// remaining coordinates after one fails, so a mix-up of axes shows in a single run.
void ExpectDwg12Point(const TFPoint& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.X, x);
    EXPECT_DOUBLE_EQ(p.Y, y);
    EXPECT_DOUBLE_EQ(p.Z, z);
}

// One drawing with every decoded record type, the same in each version.
Bytes Dwg12Sample(const std::string& version) {
    // Indexes in the records below refer to the order of the table calls: layer 1 is WALLS, line
    // type 1 is DASHED, style 1 is NOTES, block 0 is BOX. Inserting an entry ahead of these
    // silently moves the references, and the expectations of Dwg12SampleTest have to follow.
    Dwg12Drawing d = EmptyDwg12(version);
    const bool r10 = !d.R9();
    d.Layer("0", 7, 0);
    d.Layer("WALLS", -3, 1);
    d.LType("CONTINUOUS", 0, {});
    d.LType("DASHED", 2, {0.5, -0.25});
    d.Style("STANDARD", "txt");
    d.Style("NOTES", "romans");
    // Added for all three releases, but Dwg12File::Build writes the table from R10 on, which is
    // why the test expects no *ACTIVE in R9.
    d.VPort("*ACTIVE");

    // Blocks: BOX with a line and an attribute definition, the paper space with a line, and
    // the block a dimension draws.
    Dwg12Ent boxLine = d.E(1, d.LinePoints({{0, 0, 0}, {1, 1, 0}}));
    Dwg12Ent attdef =
        d.E(15, Dwg12Writer().P2(0, 0).D(1.0).Str("dflt").Str("Prompt?").Str("TAG").U8(0).Data());
    // A block is a type 12 record with its base point, then its entities, then an end record of
    // type 13. The base point (1, 1) comes back as the offset of BOX.
    const std::vector<Bytes> box = {d.E(12, Dwg12Writer().P2(1, 1).Data()).Build(), boxLine.Build(),
                                    attdef.Build(), Dwg12EndRecord(13)};
    const std::vector<Bytes> paper = {d.E(12, Dwg12Writer().P2(0, 0).Data()).Build(),
                                      d.E(1, d.LinePoints({{0, 0, 0}, {9, 9, 0}})).Build(),
                                      Dwg12EndRecord(13)};
    const std::vector<Bytes> dim = {d.E(12, Dwg12Writer().P2(0, 0).Data()).Build(),
                                    d.E(1, d.LinePoints({{0, 0, 0}, {5, 0, 0}})).Build(),
                                    Dwg12EndRecord(13)};
    // The order of this list, of the Block() calls and of the loop that appends the records has to
    // agree. Otherwise an entry would point into another block.
    const std::vector<uint32_t> at = Dwg12Offsets({box, paper, dim});
    d.Block(0, "BOX", at[0]);
    d.Block(0, "$PAPER_SPACE", at[1]);
    // Flag bit 0 makes the reader append the number of entries before this one. Two come first, so
    // the block loads as *D2, the name under which the test looks it up.
    d.Block(1, "*D", at[2]);
    for (const auto* group : {&box, &paper, &dim})
        for (const Bytes& r : *group) d.F.BlockRecords.push_back(r);

    std::vector<Bytes>& e = d.F.Entities;
    Dwg12Ent line = d.E(1, d.LinePoints({{1, 2, 3}, {4, 5, 6}}));
    // With both flags set the color byte precedes the line-type index. Build emits the fields in
    // its own fixed order, so the order of the assignments here does not matter.
    line.Flags = kEntLType | kEntColor;
    line.Color = 3;
    line.LType = 1;
    line.Layer = 1;
    e.push_back(line.Build());
    Dwg12Ent point = d.E(2, d.LinePoints({{7, 8, 9}}));
    point.Flags = kEntThickness;
    point.Thickness = 2.5;
    e.push_back(point.Build());
    // Center and radius are flat in the record. The elevation from the common header supplies Z,
    // so the center loads as (10, 10, 12).
    Dwg12Ent circle = d.E(3, Dwg12Writer().P2(10, 10).D(4).Data());
    circle.Flags = kEntElevation;
    circle.Elevation = 12;
    e.push_back(circle.Build());
    e.push_back(d.E(8, Dwg12Writer().P2(0, 0).D(2).D(0).D(M_PI / 2).Data()).Build());
    Dwg12Ent text =
        d.E(7, Dwg12Writer().P2(3, 4).D(2.0).Str("Hello").D(M_PI / 2).U8(1).U8(2).Data());
    // These bits announce the rotation, the style index and the horizontal alignment, in the order
    // the body writes them after the string: a quarter turn, style 1 and alignment 2. The option
    // bits and the body have to change together, since nothing else marks an optional field.
    text.Options = 0x1 | 0x8 | 0x20;
    e.push_back(text.Build());
    e.push_back(d.E(11, Dwg12Writer().P2(0, 0).P2(1, 0).P2(0, 1).P2(1, 1).Data()).Build());
    e.push_back(d.E(9, Dwg12Writer().P2(0, 0).P2(2, 0).P2(0, 2).P2(2, 2).Data()).Build());
    // 3DFACE: Z values after R9 unless flag bit 2; in R9 where the options say.
    Dwg12Ent face = d.E(22);
    // The later form stores four full points. The R9 form puts a Z after just the corners its
    // options name: 0x1 the first and 0x4 the third. The second corner therefore loads with Z 1 in
    // the later releases and 0 in R9.
    if (r10) {
        face.Body = Dwg12Writer().P3(0, 0, 1).P3(1, 0, 1).P3(1, 1, 1).P3(0, 1, 1).Data();
    } else {
        face.Options = 0x1 | 0x4;
        face.Body = Dwg12Writer().P2(0, 0).D(1).P2(1, 0).P2(1, 1).D(1).P2(0, 1).Data();
    }
    e.push_back(face.Build());
    // The body begins with the index of the block entry, here BOX. Option 0x1 adds an X scale of
    // 2, and the scales left out load as 1. The items flag makes the reader take the records up to
    // the next type 17 as attributes of this insert.
    Dwg12Ent insert = d.E(14, Dwg12Writer().U16(0).P2(20, 20).D(2).Data());
    insert.Flags = kEntItems;
    insert.Options = 0x1;
    e.push_back(insert.Build());
    // An attribute holds its value before its tag, so "42" is the value. It belongs to the insert
    // by position alone: it stands between the flagged insert and the end record.
    e.push_back(d.E(16, Dwg12Writer().P2(20, 20).D(1).Str("42").Str("TAG").U8(0).Data()).Build());
    e.push_back(Dwg12EndRecord(17));
    // The four option bits add columns, rows, column spacing and row spacing in that order: 3 by 2
    // at distances 5 and 6. An insert that carries them is expected to load as TkwCADMInsert
    // instead of TkwDXFInsert.
    Dwg12Ent array = d.E(14, Dwg12Writer().U16(0).P2(0, 0).U16(3).U16(2).D(5).D(6).Data());
    array.Options = 0x10 | 0x20 | 0x40 | 0x80;
    e.push_back(array.Build());
    // Option 0x1 announces the flag byte, whose value 1 closes the polyline. The items flag
    // attaches the vertices that follow, up to the type 17 record after the loop.
    Dwg12Ent pline = d.E(19, Dwg12Writer().U8(1).Data());
    pline.Options = 0x1;
    pline.Flags = kEntItems;
    e.push_back(pline.Build());
    // Vertices lie on the diagonal, so the third one is (2, 2). Option 0x4 announces the bulge,
    // which stands directly after the point when no widths are given.
    for (double x : {0.0, 1.0, 2.0}) {
        Dwg12Ent vertex = d.E(20, Dwg12Writer().P2(x, x).D(0.5).Data());
        vertex.Options = 0x4;
        e.push_back(vertex.Build());
    }
    e.push_back(Dwg12EndRecord(17));
    Dwg12Writer dimBody;
    // Block index 2 is the *D entry. After it come the definition point, flat in R9, the text
    // point, flat in all three releases, and the type byte 1.
    d.DimPoint(dimBody.U16(2), {0, 0, 0}).P2(0, 0).U8(1);
    Dwg12Ent dimension = d.E(23, dimBody.Data());
    dimension.Options = 0x2;  // the dimension type follows
    e.push_back(dimension.Build());
    // A viewport on the paper space: its extended data names layout 1 and sets the view.
    Dwg12Writer x;
    // In extended data a group code byte precedes its value. The fifth of these 16-bit values is
    // the layout number; the four zeros before it are needed to put it in that place.
    for (int16_t i : {0, 0, 0, 0, 1}) x.U8(60).I16(i);
    // The reader tells these values apart by their order under the same code: the first is the
    // twist in radians, read back as 180 degrees, and the second the model-space height 30.
    x.U8(40).D(M_PI).U8(40).D(30).U8(40).D(2).U8(40).D(3);
    // Code 10 carries the view target, and code 5 an 8-byte handle that the test expects back as
    // 0x77.
    x.U8(10).P3(7, 8, 9).U8(11).P3(0, 0, 1).U8(5).I64(0x77);
    Dwg12Ent viewport = d.E(24, Dwg12Writer().P3(10, 10, 0).D(20).D(15).U16(1).Data());
    // The flag, the extra byte and the fields it names have to be set together. The flag announces
    // the extra byte, and the extra byte in turn announces the extended data ahead of the body
    // fields and the layout word behind them.
    viewport.Flags = kEntExtra;
    viewport.Extra = kExtraExtData | kExtraPaper;
    viewport.ExtData = x.Data();
    viewport.PaperLayout = 1;
    e.push_back(viewport.Build());
    Dwg12Ent handled = d.E(1, d.LinePoints({{0, 0, 0}, {1, 0, 0}}));
    handled.Flags = kEntHandle;
    // A handle is stored as a length byte and then its bytes, highest first, unlike the
    // little-endian numbers elsewhere: 01 2A reads as 0x12A.
    handled.Handle = {0x01, 0x2A};
    e.push_back(handled.Build());
    return d.F.Build();
}

}  // namespace

// ----- the whole drawing, in each version

class Dwg12SampleTest : public ::testing::TestWithParam<Dwg12Version> {};

// Runs one set of expectations over the three releases and uses r10 where they differ: Z values of
// lines, Z of a face corner and the viewport table. A new kind of record needs an entry in the
// class list of the model space, and the later indexes move with it.
TEST_P(Dwg12SampleTest, ReadsHeaderTablesBlocksAndEveryRecord) {
    const Dwg12Version v = GetParam();
    const bool r10 = v.Value >= acR10;
    auto l = LoadDwg12(Dwg12Sample(v.Text));
    EXPECT_EQ(l->Result.Version, v.Value);
    EXPECT_EQ(l->Result.Warning, "");
    const TkwHeadVarStruct& h = l->Conv->HeadVarStruct();
    // The header values are the defaults of Dwg12File and the points its Build writes at fixed
    // offsets. They are exact binary copies, so plain equality is right here.
    EXPECT_EQ(h.LTScale, 1.5);
    EXPECT_EQ(h.TextSize, 2.5);
    ExpectDwg12Point(h.InsBase, 1, 2, 3);
    ExpectDwg12Point(h.ExtMim, -10, -20, 0);
    ExpectDwg12Point(h.ExtMax, 100, 200, 0);

    // Tables.
    auto* walls = dynamic_cast<TkwDXFLayer*>(l->Section(csLayers)->FindEntByName("WALLS"));
    ASSERT_NE(walls, nullptr);
    // The stored color -3 splits into the hidden state and the color 3.
    EXPECT_FALSE(walls->Visible());
    EXPECT_EQ(walls->ColorCAD().Color, 3u);
    auto* dashed = dynamic_cast<TkwDXFLineType*>(l->Section(csLTypes)->FindEntByName("DASHED"));
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(walls->LineType(), dashed);
    ASSERT_EQ(dashed->Lines()->ElementsCount(), 2);
    EXPECT_EQ(dashed->Lines()->GetElement(1)->Dash, -0.25);
    auto* notes = dynamic_cast<TkwDXFStyle*>(l->Section(csStyles)->FindEntByName("NOTES"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->PrimaryFont(), "romans");
    EXPECT_FLOAT_EQ(notes->WidthFactor(), 0.8f);
    // The file holds 0.25 radians and the style reports degrees, about 14.32. The comparison is in
    // float.
    EXPECT_FLOAT_EQ(notes->ObliqueAngle(), float(RadiansToDegrees(0.25)));
    auto* active = dynamic_cast<TkwDXFVport*>(l->Section(csVPorts)->FindEntByName("*ACTIVE"));
    EXPECT_EQ(active != nullptr, r10) << "the viewport table exists from R10 on";
    if (active) {
        EXPECT_EQ(active->ViewHeight(), 50);
        ExpectDwg12Point(active->ViewCenterPoint(), 5, 6, 0);
        ExpectDwg12Point(active->ViewTarget(), 1, 2, 3);
        EXPECT_EQ(active->CircleZoomPercent(), 100);
        EXPECT_EQ(l->Conv->ActiveVPort, active);
    }

    // Blocks and layouts.
    auto* box = dynamic_cast<TkwDXFBlock*>(l->Conv->BlockByName("BOX"));
    ASSERT_NE(box, nullptr);
    ExpectDwg12Point(box->Offset(), 1, 1, 0);
    EXPECT_EQ(Dwg12Classes(box), (std::vector<std::string>{"TkwDXFLine", "TkwDXFAttdef"}));
    auto* attdef = Dwg12Nth<TkwDXFAttdef>(box, 1);
    ASSERT_NE(attdef, nullptr);
    EXPECT_EQ(attdef->Tag(), "TAG");
    EXPECT_EQ(attdef->Value(), "dflt");
    EXPECT_NE(l->Conv->BlockByName("*D2"), nullptr);
    // Layout 0 comes from no block entry, because the sample names no model space; the loader
    // makes it. Layout 1 is the $PAPER_SPACE entry under its new name.
    ASSERT_GE(l->Conv->LayoutsCount(), 2);
    TkwDXFEntity* model = l->Layout(0);
    TkwDXFEntity* paper = l->Layout(1);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(model->Name(), "*[Model]");
    EXPECT_EQ(paper->Name(), "*[Layout1]");
    // The line comes from the block section and the viewport from the entity section. The list
    // therefore also fixes the order: the contents of the block first, then the entities whose
    // layout word sends them there.
    EXPECT_EQ(Dwg12Classes(paper), (std::vector<std::string>{"TkwDXFLine", "TkwDXFViewport"}));

    // Entities of the model space, in file order.
    EXPECT_EQ(Dwg12Classes(model),
              (std::vector<std::string>{"TkwDXFLine", "TkwDXFPoint", "TkwDXFCircle", "TkwDXFArc",
                                        "TkwDXFText", "TkwDXFSolid", "TkwDXFTrace", "TkwDXF3dFace",
                                        "TkwDXFInsert", "TkwCADMInsert", "TkwDXFPolyline",
                                        "TkwDXFDimension", "TkwDXFLine"}));
    auto* line = Dwg12Nth<TkwDXFLine>(model, 0);
    ASSERT_NE(line, nullptr);
    ExpectDwg12Point(line->Point(), 1, 2, r10 ? 3 : 0);
    ExpectDwg12Point(line->Point1(), 4, 5, r10 ? 6 : 0);
    EXPECT_EQ(line->Layer(), walls);
    EXPECT_EQ(line->LineType(), dashed);
    EXPECT_EQ(line->ColorCAD().Color, 3u);
    EXPECT_EQ(Dwg12Nth<TkwDXFPoint>(model, 1)->ZThick(), 2.5);
    auto* circle = Dwg12Nth<TkwDXFCircle>(model, 2);
    ExpectDwg12Point(circle->Point(), 10, 10, 12);
    EXPECT_EQ(circle->Radius(), 4);
    EXPECT_DOUBLE_EQ(Dwg12Nth<TkwDXFArc>(model, 3)->EndAngle(), 90);
    auto* text = Dwg12Nth<TkwDXFText>(model, 4);
    EXPECT_EQ(text->Text(), "Hello");
    EXPECT_FLOAT_EQ(text->Rotation(), 90.0f);
    EXPECT_EQ(text->HAlign(), 2);
    EXPECT_EQ(text->Style(), notes);
    ExpectDwg12Point(Dwg12Nth<TkwDXF3dFace>(model, 7)->Point2(), 1, 1, 1);
    ExpectDwg12Point(Dwg12Nth<TkwDXF3dFace>(model, 7)->Point1(), 1, 0, r10 ? 1 : 0);
    auto* insert = Dwg12Nth<TkwDXFInsert>(model, 8);
    EXPECT_EQ(insert->Block(), box);
    // The record stores an X scale of 2 and nothing for Y and Z, which therefore keep 1 instead of
    // copying X.
    ExpectDwg12Point(insert->Scale(), 2, 1, 1);
    ASSERT_EQ(insert->Count(), 1);
    auto* attrib = dynamic_cast<TkwDXFAttrib*>(insert->GetEntity(0));
    ASSERT_NE(attrib, nullptr);
    EXPECT_EQ(attrib->Value(), "42");
    EXPECT_EQ(attrib->Tag(), "TAG");
    auto* array = Dwg12Nth<TkwCADMInsert>(model, 9);
    EXPECT_EQ(array->NumCols(), 3);
    EXPECT_EQ(array->NumRows(), 2);
    EXPECT_EQ(array->ColSpacing(), 5);
    EXPECT_EQ(array->RowSpacing(), 6);
    ExpectDwg12Point(array->Scale(), 1, 1, 1);
    auto* pline = Dwg12Nth<TkwDXFPolyline>(model, 10);
    EXPECT_TRUE(pline->Closed());
    ASSERT_EQ(pline->VertexCount(), 3);
    ExpectDwg12Point(pline->GetVertex(2)->Point(), 2, 2, 0);
    EXPECT_EQ(pline->GetVertex(1)->Bulge(), 0.5);
    // A dimension draws from the block its record names.
    EXPECT_EQ(Dwg12Nth<TkwDXFInsert>(model, 11)->Block(), l->Conv->BlockByName("*D2"));
    EXPECT_EQ(Dwg12Nth<TkwDXFDimension>(model, 11)->Flags(), 1);
    EXPECT_EQ(Dwg12Nth<TkwDXFLine>(model, 12)->Handle(), 0x12Au);
    auto* viewport = Dwg12Nth<TkwDXFViewport>(paper, 1);
    ASSERT_NE(viewport, nullptr);
    ExpectDwg12Point(viewport->ViewTarget(), 7, 8, 9);
    EXPECT_FLOAT_EQ(viewport->ViewTwistAngle(), 180.0f);
    EXPECT_EQ(viewport->MSpaceHeight(), 30);
    EXPECT_EQ(viewport->PSpaceWidth(), 20);
    EXPECT_EQ(viewport->Handle(), 0x77u);
}

// Names the instances after the version text, so a failure reads as AC1004 and not as an index
// into the table.
INSTANTIATE_TEST_SUITE_P(Versions, Dwg12SampleTest, ::testing::ValuesIn(kDwg12Versions),
                         [](const auto& info) { return std::string(info.param.Text); });

// ----- layouts and the block table

TEST(Dwg12Layouts, ReadersOnSeveralThreadsRegisterTheModelClassesAgainWhenEmptied) {
    // One paper space with a line on it, so that the database keeps both layouts.
    Dwg12Drawing d = EmptyDwg12("AC1009");
    // The entry supplies the name alone. The layout gets its content from the entity below, whose
    // layout word is 1.
    d.Block(0, "*PAPER_SPACE", 0xFFFF);
    Dwg12Ent e = d.E(2, Dwg12Writer().P3(0, 0, 0).Data());
    e.Flags = kEntExtra;
    e.Extra = kExtraPaper;
    e.PaperLayout = 1;
    d.F.Entities.push_back(e.Build());
    const Bytes file = d.F.Build();
    // Emptying the registry before each round makes the four loads meet while the entity classes
    // have to be registered again. The second round repeats this after a full load in the same
    // process.
    for (int round = 0; round < 2; ++round) {
        FreeEntityClassRegistry();
        // The start value of -1 shows a thread that stored no count. A thread writes to its own
        // element alone and shares just the constant file, so the vector needs no lock but must
        // not be resized while the threads run.
        std::vector<int32_t> layouts(4, -1);
        std::vector<std::thread> readers;
        for (int32_t& count : layouts)
            readers.emplace_back(
                [&file, &count] { count = LoadDwg12(file)->Conv->LayoutsCount(); });
        // Joining has to come before the counts are read and before the next round empties the
        // registry, since a running loader may still use it.
        for (std::thread& t : readers) t.join();
        for (int32_t count : layouts) EXPECT_EQ(count, 2) << "round " << round;
    }
}

// Covers the three ways a file can name its spaces. Without such names the loader still supplies
// the model space and Layout1; names starting with a dollar sign count like the starred ones; a
// second paper space becomes Layout2. Ordinary blocks such as A keep their names.
TEST(Dwg12Layouts, ModelSpaceIsMadeAndPaperSpacesBecomeLayoutBlocks) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> gone;          // file names that became layout block names
        std::vector<std::string> layoutBlocks;  // the layout blocks 0, 1, ...
    } cases[] = {
        {"no model space", {"A"}, {}, {"*[Model]", "*[Layout1]"}},
        {"dollar names",
         {"$PAPER_SPACE", "$MODEL_SPACE"},
         {"*PAPER_SPACE", "*MODEL_SPACE"},
         {"*[Model]", "*[Layout1]"}},
        {"two paper spaces",
         {"*MODEL_SPACE", "*PAPER_SPACE", "*PAPER_SPACE0"},
         {"*PAPER_SPACE", "*PAPER_SPACE0"},
         {"*[Model]", "*[Layout1]", "*[Layout2]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dwg12Drawing d = EmptyDwg12("AC1009");
        for (const std::string& name : c.blocks) d.Block(0, name, 0xFFFF);
        // One line on each paper space, so that the database keeps the layouts.
        for (uint16_t i = 1; i < c.layoutBlocks.size(); ++i) {
            // The point goes to layout i through the word behind the extra byte. The loop starts
            // at 1 because 0 is the model space, which stays even when empty.
            Dwg12Ent e = d.E(2, Dwg12Writer().P3(0, 0, 0).Data());
            e.Flags = kEntExtra;
            e.Extra = kExtraPaper;
            e.PaperLayout = i;
            d.F.Entities.push_back(e.Build());
        }
        auto l = LoadDwg12(d.F.Build());
        ASSERT_EQ(l->Conv->LayoutsCount(), int32_t(c.layoutBlocks.size()));
        for (size_t i = 0; i < c.layoutBlocks.size(); ++i) {
            ASSERT_NE(l->Layout(int32_t(i)), nullptr);
            EXPECT_EQ(l->Layout(int32_t(i))->Name(), c.layoutBlocks[i]);
            // Looks the block up by its new name too, so the renaming has to reach the name lookup
            // and not just the block itself.
            EXPECT_EQ(l->Conv->BlockByName(c.layoutBlocks[i]), l->Layout(int32_t(i)));
        }
        for (const std::string& name : c.gone) EXPECT_EQ(l->Conv->BlockByName(name), nullptr);
        if (c.blocks[0] == "A") {
            EXPECT_NE(l->Conv->BlockByName("A"), nullptr);
        }
    }
}

TEST(Dwg12Layouts, BlockEntryNames) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    d.Block(0, "FIRST", 0xFFFF);
    // One entry comes before this one, so the name becomes *X1.
    d.Block(1, "*X", 0xFFFF);  // bit 0: the count of entries before it is appended
    d.Block(0, "THIRD", 0xFFFF);
    // With bit 7 the stored name is ignored and the place is used instead: three entries come
    // first, which gives *U3.
    d.Block(0x80, "ANY", 0xFFFF);  // bit 7: named after its place
    // A name filling the whole 32 characters runs on into the 2 bytes after it.
    d.Block(0, std::string(32, 'N') + "XY", 0xFFFF);
    auto l = LoadDwg12(d.F.Build());
    for (const char* name : {"FIRST", "*X1", "THIRD", "*U3"})
        EXPECT_NE(l->Conv->BlockByName(name), nullptr) << name;
    EXPECT_NE(l->Conv->BlockByName(std::string(32, 'N') + "XY"), nullptr);
}

// A paper-space entity names its layout; a viewport's extended data may first make layouts
// up to the number it holds.
TEST(Dwg12Layouts, PaperSpaceIndexes) {
    // In a case, viewportLayout goes into the extended data and paperWord into the word behind the
    // extra byte. The two differ in the last row, where the number in the extended data is the one
    // that fails.
    struct Case {
        const char* name;
        int16_t viewportLayout;  // -1: a line, no viewport
        uint16_t paperWord;
        const char* error;
    } cases[] = {
        {"line on layout 1", -1, 1, ""},
        {"line beyond the layouts", -1, 2, "List index out of bounds (2)"},
        {"viewport making layout 3", 3, 3, ""},
        {"viewport naming a layout beyond any drawing", 300, 1, "List index out of bounds (300)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dwg12Drawing d = EmptyDwg12("AC1009");
        Dwg12Ent e = d.E(1, Dwg12Writer().P3(0, 0, 0).P3(1, 1, 1).Data());
        if (c.viewportLayout >= 0) {
            Dwg12Writer x;
            for (int16_t i : std::initializer_list<int16_t>{0, 0, 0, 0, c.viewportLayout})
                x.U8(60).I16(i);
            // Replaces the whole record, so the flags, the extra byte and the layout word are set
            // after this choice. Set earlier, they would be lost for viewports.
            e = d.E(24, Dwg12Writer().P3(0, 0, 0).D(1).D(1).U16(1).Data());
            e.ExtData = x.Data();
        }
        e.Flags = kEntExtra;
        e.Extra = kExtraPaper | (c.viewportLayout >= 0 ? kExtraExtData : 0);
        e.PaperLayout = c.paperWord;
        d.F.Entities = {e.Build()};
        const Bytes file = d.F.Build();
        EXPECT_EQ(Dwg12LoadError(file), c.error);
        // A file that is refused has nothing further to check, and LoadDwg12 would throw for it.
        if (*c.error) continue;
        auto l = LoadDwg12(file);
        // The database drops the empty layouts between once the load ends.
        const TkwDXFEntity* block =
            l->Conv->BlockByName("*[Layout" + std::to_string(c.paperWord) + "]");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->Count(), 1);
        // Holds for layout 3 as well: the empty ones before it are gone, so the block named
        // Layout3 stands at index 1.
        EXPECT_EQ(l->Layout(1), block);
    }
}

// ----- the file's structure

TEST(Dwg12Structure, ViewportTableFromR10On) {
    for (const Dwg12Version& v : kDwg12Versions) {
        SCOPED_TRACE(v.Text);
        Dwg12Drawing d = EmptyDwg12(v.Text);
        d.F.VPorts.Size = kDwg12VPortEntry;
        d.VPort("*ACTIVE");
        Bytes file = d.F.Build();
        if (v.Value == acR09) {
            // A viewport table record at 0x500 is not looked at.
            Dwg12Writer rec;
            // The table address is the file size before the entry is appended, so the record
            // points exactly at the entry added next. A reader that did look at 0x500 would find a
            // complete table and the test would fail.
            rec.U16(kDwg12VPortEntry).I16(1).I16(0).I32(int32_t(file.size()));
            std::copy(rec.Data().begin(), rec.Data().end(), file.begin() + 0x500);
            const Bytes entry = Dwg12Entry(kDwg12VPortEntry, 32, 0, "*ACTIVE", Bytes(216, 0));
            file.insert(file.end(), entry.begin(), entry.end());
            // Leaves the same 32 bytes after the last entry as Build does, so the entry is not
            // passed over merely for lying too near the end.
            file.resize(file.size() + 32, 0);
        }
        auto l = LoadDwg12(file);
        EXPECT_EQ(l->Section(csVPorts)->FindEntByName("*ACTIVE") != nullptr, v.Value >= acR10);
    }
}

// With the end written as 0 the reader has to find the limit itself. The drawing has no entities,
// so the file ends with the 32 zero bytes Build adds after the block records, and the limit falls
// right behind the end record.
TEST(Dwg12Structure, BlockEndZeroReadsBlocksUpTo32BytesBeforeTheEnd) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    d.F.BlockEndZero = true;
    d.Block(0, "B", 0);
    d.F.BlockRecords = {d.E(12, Dwg12Writer().P2(0, 0).Data()).Build(),
                        d.E(1, Dwg12Writer().P3(0, 0, 0).P3(1, 1, 1).Data()).Build(),
                        Dwg12EndRecord(13)};
    auto l = LoadDwg12(d.F.Build());
    EXPECT_EQ(Dwg12Classes(l->Conv->BlockByName("B")), std::vector<std::string>{"TkwDXFLine"});
}

TEST(Dwg12Structure, ShortAndTruncatedFilesRaiseTheReadError) {
    const Bytes file = Dwg12Sample("AC1009");
    // The cuts fall after the version text, inside the header values at 100, further on at 355,
    // inside the viewport table record at 0x500, and inside the last entity. Each has to end in
    // the read error, and not in a partly loaded drawing.
    for (size_t size : {size_t(6), size_t(100), size_t(355), size_t(0x500 + 4), file.size() - 3}) {
        SCOPED_TRACE(size);
        auto conv = MakeConverter<TkwDWGConverter>();
        EXPECT_THROW(LoadDwg(*conv, Bytes(file.begin(), file.begin() + ptrdiff_t(size))),
                     platform::EReadError);
        // The converter has to be back in its resting state after the throw. That is why the test
        // keeps its own converter and does not use Dwg12LoadError.
        EXPECT_EQ(conv->Status(), stDefault);
    }
}

// A table whose entries are shorter than a flag byte and a name is damaged: it adds no entry,
// and the rest of the drawing loads.
TEST(Dwg12Structure, EntriesShorterThanTheirNameMakeAnEmptyTable) {
    // A flag byte and the 34-byte name need 35 bytes, so 34 is the largest size that is still too
    // small.
    for (uint16_t size : {uint16_t(0), uint16_t(3), uint16_t(34)}) {
        SCOPED_TRACE(size);
        Dwg12Drawing d = EmptyDwg12("AC1009");
        d.Style("LONG", "txt");
        d.Layer("WALLS", 1, 0);
        // Set after Style(), which writes the regular size. The count of 2000 is far above the
        // single entry, so at 34 bytes the claimed 68000 bytes would reach well past the end of
        // the file.
        d.F.Styles.Size = size;
        d.F.Styles.CountOverride = 2000;
        auto l = LoadDwg12(d.F.Build());
        EXPECT_EQ(l->Section(csStyles)->FindEntByName("LONG"), nullptr);
        EXPECT_LE(l->Section(csStyles)->Count(), 1);  // the drawing's own STANDARD at most
        EXPECT_NE(l->Section(csLayers)->FindEntByName("WALLS"), nullptr);
    }
}

TEST(Dwg12Structure, EightBitNamesAndTextsComeFromTheSystemCodePage) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    // In Windows-1252 the bytes 0xC9 and 0xE0 are É and à, so the expectations need a system code
    // page that maps them that way. In the literals a hexadecimal digit right after such an escape
    // would be taken into it.
    d.Layer("CAF\xC9", 1, 0);
    d.F.Entities = {d.E(7, Dwg12Writer().P2(0, 0).D(1).Str("\xE0 la carte").Data()).Build()};
    auto l = LoadDwg12(d.F.Build());
    EXPECT_NE(l->Section(csLayers)->FindEntByName("CAF\u00C9"), nullptr);
    auto* text = Dwg12Nth<TkwDXFText>(l->Layout(0), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "\u00E0 la carte");
}

TEST(Dwg12Structure, AStopEndsTheRecordLoops) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    for (int i = 0; i < 10; ++i)
        d.F.Entities.push_back(d.E(2, Dwg12Writer().P3(i, 0, 0).Data()).Build());
    auto conv = MakeConverter<TkwDWGConverter>();
    int32_t running = 0;
    const TdwgProgressEvent progress = [&](TProgressStage stage, int32_t, int32_t) {
        // Counts just the reports of the running stage and asks for the stop at the third. That
        // record is still kept and the next one is not read, so 3 of the 10 points remain. A stop
        // is not an error: the load returns normally.
        if (stage == psRunning && ++running == 3) conv->StopLoading();
    };
    ASSERT_NO_THROW(LoadDwg(*conv, d.F.Build(), progress));
    EXPECT_EQ(conv->ModelSpaceBlock()->Count(), 3);
}

// ----- records

TEST(Dwg12Records, InsertWithoutFlagBit7ReadsNoAttributes) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    d.Block(0, "B", 0xFFFF);
    // No flag is set, so the attribute that follows loads as an entity of the model space and the
    // insert stays empty. The end record without an open group adds nothing.
    d.F.Entities = {d.E(14, Dwg12Writer().U16(0).P2(0, 0).Data()).Build(),
                    d.E(16, Dwg12Writer().P2(0, 0).D(1).Str("v").Str("T").U8(0).Data()).Build(),
                    Dwg12EndRecord(17)};
    auto l = LoadDwg12(d.F.Build());
    EXPECT_EQ(Dwg12Classes(l->Layout(0)),
              (std::vector<std::string>{"TkwDXFInsert", "TkwDXFAttrib"}));
    EXPECT_EQ(Dwg12Nth<TkwDXFInsert>(l->Layout(0), 0)->Count(), 0);
}

TEST(Dwg12Records, VertexFlagsAndFaceIndexes) {
    // Flags 128 alone mark a face record with vertex indexes, where option 0x100 adds the fourth;
    // without it the fourth reads as 0. A negative index keeps its sign. With 192 the record is a
    // position and has no indexes.
    struct Case {
        uint8_t flags;
        uint16_t options;
        int32_t indexes[4];
        double width;
    } cases[] = {
        {128, 0x100, {1, 2, -3, 4}, 0},
        {128, 0, {1, 2, -3, 0}, 0},
        {192, 0, {0, 0, 0, 0}, 0},
        {1, 0, {0, 0, 0, 0}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags) * 1000 + c.options);
        Dwg12Drawing d = EmptyDwg12("AC1009");
        Dwg12Ent pline = d.E(19);
        pline.Flags = kEntItems;
        Dwg12Writer body;
        // Widths of 0.5 are stored in each case, but just the vertex with flags 1 gives them back.
        // For 128 and 192 the test expects 0.
        body.P2(1, 1).D(0.5).D(0.5).U8(c.flags);
        if (c.flags == 128) body.I16(1).I16(2).I16(-3);
        if (c.flags == 128 && (c.options & 0x100)) body.I16(4);
        Dwg12Ent vertex = d.E(20, body.Data());
        // Bits 0x1 and 0x2 announce the two widths and 0x8 the flag byte, matching the body above.
        // The case adds 0x100 when a fourth index is written.
        vertex.Options = 0x1 | 0x2 | 0x8 | c.options;
        d.F.Entities = {pline.Build(), vertex.Build(), Dwg12EndRecord(17)};
        auto l = LoadDwg12(d.F.Build());
        auto* poly = Dwg12Nth<TkwDXFPolyline>(l->Layout(0), 0);
        ASSERT_NE(poly, nullptr);
        ASSERT_EQ(poly->VertexCount(), 1);
        TkwDXFVertex* v = poly->GetVertex(0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v->PolyFaceVertexIndex(i + 1), c.indexes[i]) << i;
        EXPECT_EQ(v->StartWidth(), c.width);
        EXPECT_EQ(v->EndWidth(), c.width);
    }
}

TEST(Dwg12Records, LineTypeCountAbove12ReadsTwelveDashesAndGoesOnAtTheEntrySize) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    std::vector<double> dashes;
    for (int i = 0; i < 20; ++i) dashes.push_back(i + 1);
    // The entry is cut to 200 bytes, which leaves room for 13 whole dashes, while the reader takes
    // 12 of the claimed 20. NEXT is found just when the reader steps by the entry size and not by
    // the dashes it read or the count it saw.
    d.LType("LONG", 20, dashes);
    d.LType("NEXT", 1, {0.5});
    auto l = LoadDwg12(d.F.Build());
    TkwDXFEntity* lineType = l->Section(csLTypes)->FindEntByName("LONG");
    ASSERT_NE(lineType, nullptr);
    ASSERT_EQ(lineType->Lines()->ElementsCount(), 12);
    EXPECT_EQ(lineType->Lines()->GetElement(11)->Dash, 12);
    TkwDXFEntity* next = l->Section(csLTypes)->FindEntByName("NEXT");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Lines()->GetElement(0)->Dash, 0.5);
}

TEST(Dwg12Records, TextWithoutStyleTakesStandardWhenThereIsOne) {
    for (bool standard : {true, false}) {
        SCOPED_TRACE(standard);
        Dwg12Drawing d = EmptyDwg12("AC1009");
        // OTHER stands at index 0, so a text without a style index must not simply fall back to
        // the first entry of the table.
        d.Style(standard ? "STANDARD" : "OTHER", "txt");
        d.F.Entities = {d.E(7, Dwg12Writer().P2(0, 0).D(1).Str("t").Data()).Build()};
        auto l = LoadDwg12(d.F.Build());
        auto* text = Dwg12Nth<TkwDXFText>(l->Layout(0), 0);
        ASSERT_NE(text, nullptr);
        TkwDXFEntity* style = text->Style();
        if (standard) {
            EXPECT_EQ(style, l->Section(csStyles)->FindEntByName("STANDARD"));
        } else {
            EXPECT_NE(style, l->Section(csStyles)->FindEntByName("OTHER"));
        }
    }
}

// Every optional field of a TEXT, in its order: the extrusion stands between the alignment
// point and the vertical alignment from R10 on, and is not there in R9.
TEST(Dwg12Records, TextReadsEveryOptionalFieldInOrder) {
    for (const Dwg12Version& v : kDwg12Versions) {
        SCOPED_TRACE(v.Text);
        Dwg12Drawing d = EmptyDwg12(v.Text);
        const bool extrusion = v.Value >= acR10;
        Dwg12Writer body;
        body.P2(3, 4).D(2.0).Str("Hi").D(M_PI / 6).D(0.75).D(M_PI / 12);
        body.U8(4).U8(1).P2(7, 8);
        if (extrusion) body.P3(0, 0.6, 0.8);
        body.U8(2);
        Dwg12Ent text = d.E(7, body.Data());
        // Announces the optional fields except the style index, bit 0x8. Bit 0x80 stands for the
        // extrusion and is set for R9 too, where no bytes are written for it: reading them anyway
        // would take the vertical alignment from the wrong place.
        text.Options = 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100;
        d.F.Entities = {text.Build(), d.E(1, d.LinePoints({{1, 2, 0}, {4, 5, 0}})).Build()};
        auto l = LoadDwg12(d.F.Build());
        auto* t = Dwg12Nth<TkwDXFText>(l->Layout(0), 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Text(), "Hi");
        EXPECT_NEAR(t->Rotation(), 30, 1e-4);
        EXPECT_NEAR(t->Scale(), 0.75, 1e-6);
        EXPECT_NEAR(t->ObliqueAngle(), 15, 1e-4);
        EXPECT_EQ(t->Generation(), 4);
        EXPECT_EQ(t->HAlign(), 1);
        EXPECT_EQ(t->VAlign(), 2);
        const TFPoint normal = t->Extrusion();
        EXPECT_NEAR(normal.X, 0, 1e-12);
        // (0, 0.6, 0.8) is a unit vector away from the default, so a normal that was not read
        // shows. R9 keeps the default (0, 0, 1).
        EXPECT_NEAR(normal.Y, extrusion ? 0.6 : 0, 1e-12);
        EXPECT_NEAR(normal.Z, extrusion ? 0.8 : 1, 1e-12);
        // The record after it reads whole.
        auto* line = Dwg12Nth<TkwDXFLine>(l->Layout(0), 1);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Point1(), (TFPoint{4, 5, 0}));
    }
}

TEST(Dwg12Records, BlockRecordNoEntryClaimsIsSkippedWithItsEntities) {
    Dwg12Drawing d = EmptyDwg12("AC1009");
    const Bytes stray = d.E(12, Dwg12Writer().P2(0, 0).Data()).Build();
    const Bytes strayLine = d.E(1, Dwg12Writer().P3(0, 0, 0).P3(1, 1, 1).Data()).Build();
    // Skips the unclaimed block: 24 bytes for its head, 56 for the line and 4 for the end record
    // put B at 84. The stray line must turn up neither in B nor in the model space.
    d.Block(0, "B", uint32_t(stray.size() + strayLine.size() + 4));
    d.F.BlockRecords = {stray,
                        strayLine,
                        Dwg12EndRecord(13),
                        d.E(12, Dwg12Writer().P2(0, 0).Data()).Build(),
                        d.E(2, Dwg12Writer().P3(0, 0, 0).Data()).Build(),
                        Dwg12EndRecord(13)};
    auto l = LoadDwg12(d.F.Build());
    EXPECT_EQ(Dwg12Classes(l->Conv->BlockByName("B")), std::vector<std::string>{"TkwDXFPoint"});
    EXPECT_EQ(Dwg12Classes(l->Layout(0)), std::vector<std::string>{});
}

// Groups read what follows them, further groups included: nesting is bounded and a file that
// nests deeper fails to load instead of overrunning the elevation stack or the call stack.
TEST(Dwg12Records, DeepNestingIsAReadErrorNotACrash) {
    for (bool elevation : {false, true}) {
        SCOPED_TRACE(elevation);
        Dwg12Drawing d = EmptyDwg12("AC1009");
        // No end record follows, so a polyline takes the next one as its item and the depth grows
        // to 100. The run with elevations also loads the stack that holds them.
        for (int i = 0; i < 100; ++i) {
            Dwg12Ent pline = d.E(19, Dwg12Writer().Data());
            pline.Flags = kEntItems | (elevation ? kEntElevation : 0);
            pline.Elevation = i;
            d.F.Entities.push_back(pline.Build());
        }
        EXPECT_EQ(Dwg12LoadError(d.F.Build()), "DWG records nested too deep");
    }
    // Nesting as deep as real drawings go loads.
    Dwg12Drawing d = EmptyDwg12("AC1009");
    // B holds an insert of C, which is entry 1. The elevated block, insert and attribute make
    // three levels, closed from the inside out by the records 17 and 13.
    d.Block(0, "B", 0);
    d.Block(0, "C", 0xFFFF);
    Dwg12Ent insert = d.E(14, Dwg12Writer().U16(1).P2(0, 0).Data());
    insert.Flags = kEntItems | kEntElevation;
    Dwg12Ent attrib = d.E(16, Dwg12Writer().P2(0, 0).D(1).Str("v").Str("T").U8(0).Data());
    attrib.Flags = kEntElevation;
    attrib.Elevation = 4;
    Dwg12Ent block = d.E(12, Dwg12Writer().P2(0, 0).Data());
    block.Flags = kEntElevation;
    d.F.BlockRecords = {block.Build(), insert.Build(), attrib.Build(), Dwg12EndRecord(17),
                        Dwg12EndRecord(13)};
    auto l = LoadDwg12(d.F.Build());
    EXPECT_EQ(Dwg12Classes(l->Conv->BlockByName("B")), std::vector<std::string>{"TkwDXFInsert"});
}

// ----- values as real drawings of each release store them

class Dwg12ValuesTest : public ::testing::TestWithParam<Dwg12Version> {};

TEST_P(Dwg12ValuesTest, EntitiesWithoutLineTypeOrWeightTakeTheirLayers) {
    Dwg12Drawing d = EmptyDwg12(GetParam().Text);
    d.LType("DASHED", 2, {0.5, -0.25});
    Dwg12Ent byBlock = d.E(1, d.LinePoints({{0, 0, 0}, {1, 0, 0}}));
    byBlock.Flags = kEntLType;
    // The index that stands for by block depends on the width of the field: 0x7FFE in two bytes
    // for AC1009 and 0xFF in one byte before it.
    byBlock.LType = d.R12() ? 0x7FFE : 0xFF;
    Dwg12Ent dashed = d.E(1, d.LinePoints({{0, 0, 0}, {1, 0, 0}}));
    // LType stays 0, which is DASHED here. Set against the first line, it shows that a stored
    // index 0 differs from no index at all, which means by layer.
    dashed.Flags = kEntLType;
    d.F.Entities = {d.E(1, d.LinePoints({{0, 0, 0}, {1, 0, 0}})).Build(), byBlock.Build(),
                    dashed.Build(), d.E(7, Dwg12Writer().P2(0, 0).D(1).Str("t").Data()).Build()};
    auto l = LoadDwg12(d.F.Build());
    TkwDXFEntity* model = l->Layout(0);
    ASSERT_EQ(Dwg12Classes(model).size(), 4u);
    const auto lineTypeName = [&](int32_t i) {
        const TkwDXFEntity* lt = model->GetEntity(i)->LineType();
        return lt ? lt->Name() : std::string("(none)");
    };
    EXPECT_EQ(lineTypeName(0), "BYLAYER");
    EXPECT_EQ(lineTypeName(1), "BYBLOCK");
    EXPECT_EQ(lineTypeName(2), "DASHED");
    EXPECT_EQ(lineTypeName(3), "BYLAYER");
    EXPECT_EQ(Dwg12Nth<TkwDXFText>(model, 3)->LineWeight(), fLineWeightByLayer);
}

TEST_P(Dwg12ValuesTest, LinesAndPointsAreFlatInR9AndFullAfterItUnlessFlagBit2) {
    Dwg12Drawing d = EmptyDwg12(GetParam().Text);
    // Flag bit 2: an elevation and flat points in R9, flat points without an elevation after it.
    Dwg12Ent flat = d.E(1, Dwg12Writer().P2(2, 3).P2(3, 4).Data());
    flat.Flags = kEntElevation | kEntColor;
    flat.Color = 2;
    flat.Elevation = 5;
    // Build writes the elevation just for R9. In the later releases the same flag leaves two flat
    // points and no elevation, and 8 extra bytes would be taken as coordinates.
    flat.ElevationStored = d.R9();
    Dwg12Ent flatPoint = d.E(2, Dwg12Writer().P2(7, 8).Data());
    flatPoint.Flags = kEntElevation;
    flatPoint.Elevation = 6;
    flatPoint.ElevationStored = d.R9();
    d.F.Entities = {d.E(1, d.LinePoints({{2, 3, 1}, {3, 4, 1}})).Build(), flat.Build(),
                    d.E(2, d.LinePoints({{1, 2, 3}})).Build(), flatPoint.Build()};
    auto l = LoadDwg12(d.F.Build());
    TkwDXFEntity* model = l->Layout(0);
    ASSERT_EQ(Dwg12Classes(model),
              (std::vector<std::string>{"TkwDXFLine", "TkwDXFLine", "TkwDXFPoint", "TkwDXFPoint"}));
    const double z = d.R9() ? 0 : 1;
    ExpectDwg12Point(Dwg12Nth<TkwDXFLine>(model, 0)->Point(), 2, 3, z);
    ExpectDwg12Point(Dwg12Nth<TkwDXFLine>(model, 0)->Point1(), 3, 4, z);
    // R9 takes Z from the stored elevation 5. After it nothing is stored, so the flat line lies at
    // 0.
    const double elevation = d.R9() ? 5 : 0;
    ExpectDwg12Point(Dwg12Nth<TkwDXFLine>(model, 1)->Point(), 2, 3, elevation);
    ExpectDwg12Point(Dwg12Nth<TkwDXFLine>(model, 1)->Point1(), 3, 4, elevation);
    EXPECT_EQ(Dwg12Nth<TkwDXFLine>(model, 1)->ColorCAD().Color, 2u);
    ExpectDwg12Point(Dwg12Nth<TkwDXFPoint>(model, 2)->Point(), 1, 2, d.R9() ? 0 : 3);
    ExpectDwg12Point(Dwg12Nth<TkwDXFPoint>(model, 3)->Point(), 7, 8, d.R9() ? 6 : 0);
}

TEST_P(Dwg12ValuesTest, ElevationAndThicknessInTheirReleasesOrder) {
    Dwg12Drawing d = EmptyDwg12(GetParam().Text);
    Dwg12Ent circle = d.E(3, Dwg12Writer().P2(1, 1).D(3).Data());
    // Two different values, 10 and 2, make a swapped order visible: the center would get Z 2 and
    // the thickness would become 10. E() has already picked the order for the release.
    circle.Flags = kEntElevation | kEntThickness;
    circle.Elevation = 10;
    circle.Thickness = 2;
    // A 2-D polyline keeps the elevation its record gives, as its vertices do.
    Dwg12Ent pline = d.E(19);
    pline.Flags = kEntItems | kEntElevation;
    pline.Elevation = 2;
    Dwg12Ent vertex = d.E(20, Dwg12Writer().P2(5, 7).Data());
    vertex.Flags = kEntElevation;
    vertex.Elevation = 2;
    d.F.Entities = {circle.Build(), pline.Build(), vertex.Build(), Dwg12EndRecord(17)};
    auto l = LoadDwg12(d.F.Build());
    TkwDXFEntity* model = l->Layout(0);
    auto* c = Dwg12Nth<TkwDXFCircle>(model, 0);
    ASSERT_NE(c, nullptr);
    ExpectDwg12Point(c->Point(), 1, 1, 10);
    EXPECT_EQ(c->ZThick(), 2);
    EXPECT_EQ(c->Radius(), 3);
    auto* poly = Dwg12Nth<TkwDXFPolyline>(model, 1);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->Elevation(), 2);
    ASSERT_EQ(poly->VertexCount(), 1);
    ExpectDwg12Point(poly->GetVertex(0)->Point(), 5, 7, 2);
}

TEST_P(Dwg12ValuesTest, ShapesAnd3DLines) {
    Dwg12Drawing d = EmptyDwg12(GetParam().Text);
    d.Style("STANDARD", "txt");
    d.Style("", "ltypeshp.shx");
    Dwg12Ent shape = d.E(4, Dwg12Writer().P2(6, 6).D(1.5).U8(131).D(M_PI / 6).U8(1).Data());
    // The options announce the rotation and the style index, which follow the shape number in that
    // order. Style 1 is the entry with the shape font, so the test can tell it from STANDARD at 0.
    shape.Options = 0x1 | 0x2;
    Dwg12Ent line3d = d.E(21);
    if (d.R9()) {  // Z values where the options say
        // Option 0x2 puts a Z after the second point alone; the first one keeps 0. The later form
        // holds the same line as two full points, so the expectations below need no split by
        // release.
        line3d.Options = 0x2;
        line3d.Body = Dwg12Writer().P2(5, 9).P2(6, 10).D(1).Data();
    } else {
        line3d.Body = Dwg12Writer().P3(5, 9, 0).P3(6, 10, 1).Data();
    }
    d.F.Entities = {shape.Build(), line3d.Build()};
    auto l = LoadDwg12(d.F.Build());
    TkwDXFEntity* model = l->Layout(0);
    ASSERT_EQ(Dwg12Classes(model), (std::vector<std::string>{"TkwDXFShape", "TkwDXFLine"}));
    auto* s = Dwg12Nth<TkwDXFShape>(model, 0);
    ExpectDwg12Point(s->Point(), 6, 6, 0);
    EXPECT_EQ(s->Height(), 1.5);
    EXPECT_EQ(s->ShapeNumber(), 131);
    EXPECT_FLOAT_EQ(s->Rotation(), 30.0f);
    ASSERT_NE(s->Style(), nullptr);
    EXPECT_EQ(dynamic_cast<TkwDXFStyle*>(s->Style())->PrimaryFont(), "ltypeshp.shx");
    auto* line = Dwg12Nth<TkwDXFLine>(model, 1);
    ExpectDwg12Point(line->Point(), 5, 9, 0);
    ExpectDwg12Point(line->Point1(), 6, 10, 1);
}

// A drawing of two polylines, the second of type 18 closed by its options: both keep their
// vertices, none is left loose in the model space.
TEST_P(Dwg12ValuesTest, TwoPolylinesOfBothTypesKeepTheirVertices) {
    Dwg12Drawing d = EmptyDwg12(GetParam().Text);
    std::vector<Bytes>& e = d.F.Entities;
    for (uint8_t type : {19, 18}) {
        Dwg12Ent pline = d.E(type);
        // Type 19 needs the items flag to collect its vertices, while type 18 is written without
        // it and still has to take them.
        if (type == 19) pline.Flags = kEntItems;
        if (type == 18) pline.Options = 0x8000;
        e.push_back(pline.Build());
        for (double x : {5.0, 6.0, 7.0})
            e.push_back(d.E(20, Dwg12Writer().P2(x, 7).Data()).Build());
        // An end record with the 8-byte common header and 4 more bytes, 12 in all as its length
        // says. It covers the longer form beside the 4-byte one of Dwg12EndRecord.
        e.push_back(Dwg12Writer().U8(17).U8(0).U16(12).U16(0).U16(0).I32(0).Data());
    }
    auto l = LoadDwg12(d.F.Build());
    TkwDXFEntity* model = l->Layout(0);
    ASSERT_EQ(Dwg12Classes(model), (std::vector<std::string>{"TkwDXFPolyline", "TkwDXFPolyline"}));
    for (int32_t i = 0; i < 2; ++i) {
        auto* poly = Dwg12Nth<TkwDXFPolyline>(model, i);
        EXPECT_EQ(poly->VertexCount(), 3) << i;
        EXPECT_EQ(poly->Closed(), i == 1) << i;
    }
}

TEST_P(Dwg12ValuesTest, DimensionTypeAndDefinitionPoints) {
    struct Case {
        uint8_t type;
        // Bits of the optional fields, all of which include 0x2 for the type byte: 0x1 insertion
        // point, 0x4 text, 0x8 and 0x10 the linear definition points, 0x20 the radial one, 0x100
        // the dimension angle and 0x800 the text rotation.
        uint16_t options;
    } cases[] = {{1, 0x1e}, {4, 0x2 | 0x4 | 0x20}, {0, 0x1 | 0x2 | 0x8 | 0x10 | 0x100 | 0x800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Dwg12Drawing d = EmptyDwg12(GetParam().Text);
        d.Block(1, "*D", 0xFFFF);
        Dwg12Writer w;
        d.DimPoint(w.U16(0), {8, 8, 0}).P2(7.5, 8.5);
        // The fields have to be written in the order of reading, and this point stands ahead of
        // the type byte. Like the text point it is flat in each release, while those written by
        // DimPoint carry a Z after R9.
        if (c.options & 0x1) w.P2(1, 1);
        w.U8(c.type);
        if (c.options & 0x4) w.Str("<>");
        if (c.options & 0x8) d.DimPoint(w, {6, 8, 0});
        if (c.options & 0x10) d.DimPoint(w, {7, 7, 0});
        if (c.options & 0x20) d.DimPoint(w, {3, 4, 0});
        if (c.options & 0x100) w.D(M_PI / 2);
        if (c.options & 0x800) w.D(M_PI / 4);
        Dwg12Ent dim = d.E(23, w.Data());
        dim.Options = c.options;
        d.F.Entities = {dim.Build()};
        auto l = LoadDwg12(d.F.Build());
        auto* dimension = Dwg12Nth<TkwDXFDimension>(l->Layout(0), 0);
        ASSERT_NE(dimension, nullptr);
        EXPECT_EQ(dimension->Flags(), c.type);
        ExpectDwg12Point(dimension->DefPoint(), 8, 8, 0);
        ExpectDwg12Point(dimension->MiddlePoint(), 7.5, 8.5, 0);
        if (c.options & 0x1) ExpectDwg12Point(dimension->Point(), 1, 1, 0);
        if (c.options & 0x4) {
            EXPECT_EQ(dimension->TextOverride(), "<>");
        }
        if (c.options & 0x8) ExpectDwg12Point(dimension->LinDefPoint1(), 6, 8, 0);
        if (c.options & 0x10) ExpectDwg12Point(dimension->LinDefPoint2(), 7, 7, 0);
        if (c.options & 0x20) ExpectDwg12Point(dimension->RadDefPoint(), 3, 4, 0);
        if (c.options & 0x100) {
            EXPECT_DOUBLE_EQ(dimension->Dimangle, 90);
        }
        if (c.options & 0x800) {
            EXPECT_DOUBLE_EQ(dimension->TextRotation(), 45);
        }
    }
}

// The prefix Versions may repeat the one above because it belongs to another suite; within one
// suite it has to be unique.
INSTANTIATE_TEST_SUITE_P(Versions, Dwg12ValuesTest, ::testing::ValuesIn(kDwg12Versions),
                         [](const auto& info) { return std::string(info.param.Text); });
