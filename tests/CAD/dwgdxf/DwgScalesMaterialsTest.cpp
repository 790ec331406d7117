// Annotation scales, context data, materials and spatial filters of small files built here, in
// the layouts of R14, R2000 and R2010.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgPropsContainer.h"
#include "CAD/model/ContextData.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Materials.h"
#include "CAD/model/Scales.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/XRecords.h"
#include "DwgEntityFiles.h"
#include "DwgObjectFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// Type numbers written into the object records. The tests expect the reader to make a scale, a
// material, context data or a spatial filter from them.
constexpr int32_t kScaleType = 95;
constexpr int32_t kMaterialType = 96;
constexpr int32_t kContextDataType = 97;
constexpr int32_t kSpatialFilterType = 98;

// Writes a text where the version keeps it: in the data before R2007, else in the string stream.
using TextOut = std::function<void(const std::string&)>;
using FieldsOut = std::function<void(TkwDWGBits&, const TextOut&)>;
using HandlesOut = std::function<void(TkwDWGBits&)>;

// Describes one object independently of the file around it. Fields and Handles are functions that
// run when the record is built, so they write straight into the bit streams of that record.
struct NamedObjectSpec {
    int32_t Type;
    uint64_t Handle;
    FieldsOut Fields;    // behind the common object fields
    HandlesOut Handles;  // every handle of the object
};

// One object record of version V: the common object fields, the fields, then the handles.
Bytes NamedObjectRecord(TkwDWGVersion v, const NamedObjectSpec& s) {
    // Shared by the two callbacks below, which hold it by reference. That works because
    // VersionedRecord is called before this function returns.
    std::vector<std::string> texts;
    VersionedParts p;
    p.Type = s.Type;
    p.Handle = s.Handle;
    p.Data = [&](TkwDWGBits& d, uint32_t dataEnd) {
        // Should the callback run again for the same record, it starts without the texts of the
        // run before, which would otherwise stand twice in the string stream.
        texts.clear();
        // Up to R14 the end of the data comes first, ahead of the common fields.
        if (v <= acR14) d.WriteRL(dataEnd);
        // With a count of zero, no reactor handles have to follow in the handle part.
        d.WriteBL(0);                         // reactors
        // This bit replaces the null handle that OwnerHandles writes before R2004. The two
        // conditions must stay opposite, or the handles behind would be read one place off.
        if (v >= acR2004) d.WriteBit(true);   // no extension dictionary
        if (v >= acR2013) d.WriteBit(false);  // no binary data
        s.Fields(d, [&](const std::string& t) {
            if (v >= acR2007)
                texts.push_back(t);
            else
                d.WriteT(t, 1252, false);
        });
    };
    // Relies on the data callback having filled texts. Each text is its length followed by one
    // 16-bit unit per character, so "1:2" becomes 3 and three units. The bytes are merely widened,
    // which is right for the plain ASCII used in these tests.
    p.Strings = [&](TkwDWGBits& strings) {
        for (const std::string& t : texts) {
            strings.WriteBS(int32_t(t.size()));
            for (char ch : t) strings.WriteRS(uint8_t(ch));
        }
    };
    p.Handles = s.Handles;
    return VersionedRecord(v, p);
}

Bytes NamedObjectFile(TkwDWGVersion v, const std::vector<NamedObjectSpec>& objects) {
    // The file frame is at most R2000, while the records inside have the layout of v. A test for a
    // later version therefore has to tell the reader the version with ReadAs.
    return FileOfSpecs(std::min(v, acR2000), objects,
                       [v](const NamedObjectSpec& o) { return NamedObjectRecord(v, o); });
}

// Owner, then the reactors and the extension dictionary as the version stores them.
HandlesOut OwnerHandles(TkwDWGVersion v, uint64_t owner, const HandlesOut& more = {}) {
    // Everything is captured by value, since the returned function runs long after the arguments
    // of this call are gone. The handles in more come last, behind owner and extension dictionary.
    return [v, owner, more](TkwDWGBits& b) {
        b.WriteHandle(owner, 4);
        // A null extension dictionary handle; from R2004 the bit in the data says the same and no
        // handle is stored.
        if (v < acR2004) b.WriteHandle(0, 3);
        if (more) more(b);
    };
}

// The versions lie on different sides of the layout changes in NamedObjectRecord: R14 stores the
// end of the data, R2000 does not, R2004 has the dictionary bit and R2010 the string stream.
const std::vector<TkwDWGVersion>& ScaleMaterialVersions() {
    static const std::vector<TkwDWGVersion> versions = {acR14, acR2000, acR2004, acR2010};
    return versions;
}

// ----- scales and context data

NamedObjectSpec ScaleObject(TkwDWGVersion v, uint64_t handle, const std::string& name, double paper,
                            double drawing) {
    // The test reads name, paper and drawing back as Description, LayoutScale and ModelScale, so
    // "1:2" goes with 1 and 2. The lambda copies its arguments because it runs after this function
    // has returned.
    return {kScaleType, handle,
            [=](TkwDWGBits& b, const TextOut& text) {
                b.WriteBS(0);
                text(name);
                b.WriteBD(paper);
                b.WriteBD(drawing);
                b.WriteBit(true);
            },
            OwnerHandles(v, 0)};
}

// Context data whose own fields the reader skips: a few values of no interest.
NamedObjectSpec ContextDataObject(TkwDWGVersion v, uint64_t handle, uint64_t scale) {
    // The reference to the scale is in the handle part, behind owner and extension dictionary. It
    // can be found even though the reader does not interpret the values in the data.
    return {kContextDataType, handle,
            [](TkwDWGBits& b, const TextOut&) {
                b.WriteBS(4);
                b.WriteBit(true);
                b.WriteBD(12.5);
                b.Write3BD({1, 2, 3});
            },
            OwnerHandles(v, 0, [scale](TkwDWGBits& b) { b.WriteHandle(scale, 5); })};
}

// The file holds one scale and two context data objects: 0x21 names the scale 0x20, while 0x22
// names 0x99, a handle no object in the file has.
TEST(DwgScales, ScaleAndTheContextDataNamingIt) {
    for (TkwDWGVersion v : ScaleMaterialVersions()) {
        SCOPED_TRACE(v);
        const Bytes file =
            NamedObjectFile(v, {ScaleObject(v, 0x20, "1:2", 1, 2), ContextDataObject(v, 0x21, 0x20),
                                ContextDataObject(v, 0x22, 0x99)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* scale = reader.Object<TkwDXFScale>(0x20);
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->Description(), "1:2");
        EXPECT_EQ(scale->LayoutScale(), 1);
        EXPECT_EQ(scale->ModelScale(), 2);
        auto* data = reader.Object<TkwDXFObjectContextData>(0x21);
        ASSERT_NE(data, nullptr);
        // Compares pointers: the context data must refer to the very scale object read from 0x20,
        // not to an equal one.
        EXPECT_EQ(data->Scale(), scale);
        // A scale handle the map does not know leaves the data without a scale.
        auto* lost = reader.Object<TkwDXFObjectContextData>(0x22);
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(lost->Scale(), nullptr);
    }
}

// ----- materials

struct MaterialColorSpec {
    uint8_t Method = 1;
    double Factor = 1;
    uint32_t Value = 0;  // written only for a method with bit 0
};

// The length depends on the method. Method 1 writes the byte, the factor and the value; method 0
// ends after the factor. A reader that expected the value regardless would misread the fields that
// follow.
void PutMaterialColor(TkwDWGBits& b, const MaterialColorSpec& c) {
    b.WriteRC(c.Method);
    b.WriteBD(c.Factor);
    if (c.Method & 1) b.WriteBL(int32_t(c.Value));
}

// The defaults describe a map without a file: source 0 and a transform with 1 on the diagonal.
struct MaterialMapSpec {
    double Blend = 1;
    uint8_t Source = 0;
    std::string File;  // written for source 1 only
    float Scale = 1;   // the transform: this on the diagonal, the row number in column 3
};

void PutMaterialMap(TkwDWGBits& b, const MaterialMapSpec& m, const TextOut& text) {
    b.WriteBD(m.Blend);
    // Three bytes the reader is expected to pass over. They are not zero, so that the check for a
    // Projection of 0 shows they were not taken.
    for (uint8_t skipped : {1, 2, 3}) b.WriteRC(skipped);
    // Sixteen values, row by row. With Scale 2 the rows are 2 0 0 0, 0 2 0 1, 0 0 2 2 and 0 0 0 2;
    // the diagonal wins over the row number in the last one. The uneven column 3 would reveal
    // swapped rows and columns.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) b.WriteBD(i == j ? m.Scale : j == 3 ? i : 0);
    // The source decides what follows: source 1 has a file name, while 0 and 2 have none.
    b.WriteRC(m.Source);
    if (m.Source == 1) text(m.File);
}

// The maps in their order in the object: diffuse, specular, reflection, opacity, bump,
// refraction.
struct MaterialSpec {
    // The defaults give a material that can be read as it stands, so a test sets just the members
    // it is about.
    std::string Name = "Brick";
    // Comes back as index colour 3 with factor 0.5.
    MaterialColorSpec Ambient{1, 0.5, 0xC3000003};
    // Method 0, so PutMaterialColor writes no value and the reader has to keep the colour the
    // model started with.
    MaterialColorSpec Diffuse{0, 0.25, 0};
    std::array<MaterialMapSpec, 6> Maps;
    std::function<void(TkwDWGBits&)> Procedural;  // behind a diffuse map of source 2
    double Gloss = 0.8, Percent = 0.3, Index = 1.5;
};

// Takes no version, unlike the other builders: the texts go through TextOut, which knows where
// they belong, and no handles are written that would depend on it.
NamedObjectSpec MaterialObject(uint64_t handle, const MaterialSpec& m) {
    return {kMaterialType,
            handle,
            [m](TkwDWGBits& b, const TextOut& text) {
                text(m.Name);
                // The tests do not compare this text, but it has to be there to keep the fields
                // behind it in place.
                text("made of clay");
                PutMaterialColor(b, m.Ambient);
                PutMaterialColor(b, m.Diffuse);
                PutMaterialMap(b, m.Maps[0], text);
                // The procedural data belongs to the diffuse map alone and comes directly behind
                // it, before the specular colour. For another source it must not be written, even
                // if the function is set.
                if (m.Maps[0].Source == 2 && m.Procedural) m.Procedural(b);
                PutMaterialColor(b, {1, 1, 0xC1000000});  // specular: by block
                PutMaterialMap(b, m.Maps[1], text);
                // Gloss, percent and index stand between the maps, so the order of these calls is
                // the layout itself. An error in the length of one map shifts the values behind
                // it.
                b.WriteBD(m.Gloss);
                PutMaterialMap(b, m.Maps[2], text);
                b.WriteBD(m.Percent);
                PutMaterialMap(b, m.Maps[3], text);
                PutMaterialMap(b, m.Maps[4], text);
                b.WriteBD(m.Index);
                PutMaterialMap(b, m.Maps[5], text);
            },
            {}};  // handles and anything after the fields are not read
}

// Builds an expected colour with MakeColorCAD, so that the tests compare whole TkwColorCAD values.
TkwColorCAD MaterialTestColor(TkwActiveColor active, uint32_t value) {
    TkwColorCAD c;
    MakeColorCAD(active, value, c);
    return c;
}

TEST(DwgMaterials, ChannelsAndTheProceduralRecord) {
    MaterialSpec spec;
    // The diffuse map is procedural, the specular and bump maps name files, and the other three
    // keep their defaults. Blend and scale differ between these maps, so values taken from the
    // wrong one would show.
    spec.Maps[0] = {0.75, 2, "", 1};
    spec.Maps[1] = {0.5, 1, "tex.png", 2};
    spec.Maps[4] = {0.25, 1, "bump.png", 3};
    spec.Procedural = [](TkwDWGBits& b) {
        // Kind 1 is the one that leads to an Xrecord. Behind it come a byte, two colours and two
        // doubles.
        b.WriteBB(1);
        b.WriteRC(uint8_t(7));
        PutMaterialColor(b, {1, 0.5, 0xC3000001});
        // The three low bytes come back in reverse order: 102030 in the file is expected as
        // 0x302010 in the model.
        PutMaterialColor(b, {1, 1, 0xC2102030});
        b.WriteBD(0.4);
        b.WriteBD(0.6);
    };
    for (TkwDWGVersion v : ScaleMaterialVersions()) {
        SCOPED_TRACE(v);
        const Bytes file = NamedObjectFile(v, {MaterialObject(0x30, spec)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* m = reader.Object<TkwDXFMaterial>(0x30);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Name(), "Brick");
        EXPECT_EQ(m->Ambient()->MaterialColor().Color(), MaterialTestColor(acIndexColor, 3));
        EXPECT_EQ(m->Ambient()->MaterialColor().Factor(), 0.5);
        // Method 0: no colour stored, the colour as it was.
        EXPECT_EQ(m->Diffuse()->MaterialColor().Method(), 0);
        EXPECT_EQ(m->Diffuse()->MaterialColor().Factor(), 0.25);
        // Index 256 is the colour the model had before reading, as the file stores none for method
        // 0.
        EXPECT_EQ(m->Diffuse()->MaterialColor().Color(), MaterialTestColor(acIndexColor, 256));
        EXPECT_EQ(m->Diffuse()->Blend(), 0.75);
        EXPECT_EQ(m->Diffuse()->MapSource(), 2);
        EXPECT_EQ(m->Diffuse()->FileName(), "");

        const TkwDXFXRecord* record = m->Diffuse()->Xrecord();
        ASSERT_NE(record, nullptr);
        const TkwCADExtendedData& data = *record->Data();
        ASSERT_EQ(data.DataCount(), 3);
        // The byte 7 and the doubles 0.4 and 0.6 become three items, the byte too as a double. The
        // two colours are not among them; they arrive in Normal1 and Normal2.
        const std::pair<int16_t, double> want[] = {{277, 7}, {466, 0.4}, {467, 0.6}};
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(data.Item(i).ECode, want[i].first);
            EXPECT_EQ(data.Item(i).EType, edtDouble);
            EXPECT_EQ(data.Item(i).Double, want[i].second);
        }
        EXPECT_EQ(m->Diffuse()->Normal1().Color(), MaterialTestColor(acIndexColor, 1));
        EXPECT_EQ(m->Diffuse()->Normal1().Factor(), 0.5);
        EXPECT_EQ(m->Diffuse()->Normal2().Color(), MaterialTestColor(acRGBColor, 0x302010));

        EXPECT_EQ(m->Specular()->MaterialColor().Color(), MaterialTestColor(acIndexColor, 0));
        EXPECT_EQ(m->Specular()->FileName(), "tex.png");
        EXPECT_EQ(m->Specular()->Mapper().Transform()[1][1], 2.0f);
        // Row 2, column 3 holds the row number, which here happens to equal the scale of 2 checked
        // on the diagonal above.
        EXPECT_EQ(m->Specular()->Mapper().Transform()[2][3], 2.0f);
        EXPECT_EQ(m->Specular()->Mapper().Projection(), 0);  // skipped
        EXPECT_EQ(m->Specular()->Gloss(), 0.8);
        EXPECT_EQ(m->Reflection()->MapSource(), 0);
        EXPECT_EQ(m->Reflection()->FileName(), "");
        EXPECT_EQ(m->Opacity()->Percent(), 0.3);
        EXPECT_EQ(m->Bump()->FileName(), "bump.png");
        EXPECT_EQ(m->Bump()->Blend(), 0.25);
        // The last diagonal element is the scale 3, since PutMaterialMap tests the diagonal before
        // column 3.
        EXPECT_EQ(m->Bump()->Mapper().Transform()[3][3], 3.0f);
        EXPECT_EQ(m->Refraction()->Index(), 1.5);
        // The refraction map is the last thing written, so a correct transform here shows that the
        // fields before it were read with their right lengths.
        EXPECT_EQ(m->Refraction()->Mapper().Transform()[0][0], 1.0f);
    }
}

TEST(DwgMaterials, ProceduralKindsOtherThanTheRecord) {
    struct Case {
        uint8_t Kind;
        std::function<void(TkwDWGBits&)> Data;
        // Expected value: the last of the three doubles for kind 2, and 0 for kinds that store
        // nothing.
        double Luminance;
    };
    // Kind 2 writes two colours and then 0.1, 0.2 and 0.3, which are expected as Bleed,
    // IndirectDump, ReflectanceScale, TransmittanceScale and Luminance. Kinds 0 and 3 end after
    // the two bits of the kind.
    const Case cases[] = {
        {2,
         [](TkwDWGBits& b) {
             PutMaterialColor(b, {1, 1, 0xC3000004});
             PutMaterialColor(b, {0, 0.5, 0});
             b.WriteBD(0.1);
             b.WriteBD(0.2);
             b.WriteBD(0.3);
         },
         0.3},
        {0, {}, 0},  // nothing more
        {3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        MaterialSpec spec;
        spec.Maps[0].Source = 2;
        // Holding c by reference is enough, as the record is built within the same turn of the
        // loop.
        spec.Procedural = [&c](TkwDWGBits& b) {
            b.WriteBB(c.Kind);
            // Calling an empty std::function throws, so the kinds without data are tested for
            // first.
            if (c.Data) c.Data(b);
        };
        const Bytes file = NamedObjectFile(acR2000, {MaterialObject(0x30, spec)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(acR2000);
        EXPECT_EQ(reader.StoredError(), "");
        auto* m = reader.Object<TkwDXFMaterial>(0x30);
        ASSERT_NE(m, nullptr);
        // Kinds other than 1 must leave the diffuse map without an Xrecord.
        EXPECT_EQ(m->Diffuse()->Xrecord(), nullptr);
        EXPECT_EQ(m->Diffuse()->Luminance(), c.Luminance);
        EXPECT_EQ(m->Refraction()->Index(), 1.5);  // the fields behind were found
        if (c.Kind == 2) {
            EXPECT_EQ(m->Diffuse()->Bleed().Color(), MaterialTestColor(acIndexColor, 4));
            EXPECT_EQ(m->Diffuse()->IndirectDump().Factor(), 0.5);
            EXPECT_EQ(m->Diffuse()->ReflectanceScale(), 0.1);
            EXPECT_EQ(m->Diffuse()->TransmittanceScale(), 0.2);
        }
    }
}

// A dictionary with one entry; before R2004 its owner and extension dictionary.
NamedObjectSpec DictionaryObject(uint64_t handle, uint64_t owner, const std::string& entry,
                                 uint64_t entryHandle) {
    // The null handle for the extension dictionary is written for whatever version the file has,
    // so this builder fits versions before R2004 only. The entry handle comes last and belongs to
    // the one name in the data.
    return {42, handle,
            [entry](TkwDWGBits& b, const TextOut& text) {
                b.WriteBL(1);
                b.WriteBS(0);
                b.WriteRC(uint8_t(0));
                text(entry);
            },
            [owner, entryHandle](TkwDWGBits& b) {
                b.WriteHandle(owner, 4);
                b.WriteHandle(0, 3);
                b.WriteHandle(entryHandle, 2);
            }};
}

// The reader sees the named-objects dictionary the test names, as the header would give it.
class MaterialDrawingReader : public TdwgReader {
public:
    using TdwgReader::TdwgReader;
    // The handle is set between the two steps: the structure has been read by then, and
    // BuildDrawing finds the value in the header when it looks for the dictionary.
    void Load(uint64_t namedObjects) {
        ReadStructure();
        FHeader.NamedObjects = namedObjects;
        BuildDrawing();
    }
};

TEST(DwgMaterials, TheMaterialsDictionaryOwnsItsMaterials) {
    auto conv = MakeConverter<TkwDWGConverter>();
    // A chain of three objects: the named-objects dictionary 0xC lists ACAD_MATERIAL as 0x40, and
    // that dictionary lists Brick as 0x41.
    const Bytes file = NamedObjectFile(acR2000, {DictionaryObject(0xC, 0, "ACAD_MATERIAL", 0x40),
                                                 DictionaryObject(0x40, 0xC, "Brick", 0x41),
                                                 MaterialObject(0x41, MaterialSpec{})});
    // The converter is put into its loading state by hand here, as the test drives the reader
    // directly instead of calling LoadDwg. The calls after the block undo both steps in reverse
    // order.
    conv->BeginRead();
    conv->SetLoading(true);
    {
        // The reader lives in a block of its own, so it is destroyed before loading is turned off
        // and EndRead is called.
        MaterialDrawingReader reader(conv.get(), file);
        reader.Load(0xC);
        EXPECT_EQ(reader.StoredError(), "");
        EXPECT_EQ(reader.Handles().MaterialDict, 0x40u);
    }
    conv->SetLoading(false);
    conv->EndRead();
    // The drawing keeps the materials dictionary among its own under a short name.
    TkwDXFEntity* materials = conv->GetSection(csObjects)->FindEntByName("MATERIALS");
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->Handle(), 0x40u);
    // Searching below the dictionary, not in the whole drawing, shows that the material was put
    // into it.
    auto* brick = dynamic_cast<TkwDXFMaterial*>(materials->FindEntByHandle(0x41, false, false));
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->Name(), "Brick");
    // MaterialObject writes no owner handle, so this owner can come only from the dictionary
    // entry.
    EXPECT_EQ(brick->Owner(), materials);
}

// ----- spatial filters

NamedObjectSpec SpatialFilterObject(TkwDWGVersion v, uint64_t handle, int32_t front, int32_t back,
                                    int32_t pointCount = 2, int32_t on = 1) {
    return {kSpatialFilterType, handle,
            [=](TkwDWGBits& b, const TextOut&) {
                // The count is written as given, but two points follow whatever it says. With the
                // default of 2 the object is sound; another count makes the data contradict
                // itself.
                b.WriteBS(pointCount);
                b.Write2RD(TF2DPoint{1, 2});
                b.Write2RD(TF2DPoint{3, 4});
                b.Write3BD({0, 0, -1});
                b.Write3BD({5, 6, 0});
                b.WriteBS(on);  // the clip turned on or off
                b.WriteBS(front);
                // The distance is stored for the value 1 alone. With 0 or 2 the next field follows
                // at once, so a reader that took any nonzero value as on would lose its place.
                if (front == 1) b.WriteBD(7);
                b.WriteBS(back);
                if (back == 1) b.WriteBD(4.5);
                // The inverse block transform moves by (10, 20, 30); the clip scales by 2.
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 4; ++col)
                        b.WriteBD(col == row ? 1 : col == 3 ? 10 * (row + 1) : 0);
                // The second matrix has 2 on the diagonal and zeros in column 3, so it scales
                // without moving. It differs from the first one, which would show if the two were
                // swapped.
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 4; ++col) b.WriteBD(col == row ? 2 : 0);
            },
            OwnerHandles(v, 0)};
}

TEST(DwgSpatialFilters, BoundaryClipsAndTransforms) {
    // Front and Back are the numbers written to the file, the other members what the filter must
    // report. A clip that is off has the distance 0.
    struct Case {
        int32_t Front, Back;
        bool FrontClip, BackClip;
        double FrontDist, BackDist;
    };
    // Only 1 turns a clip on, and only then is its distance stored.
    const Case cases[] = {
        {2, 1, false, true, 0, 4.5},
        {1, 0, true, false, 7, 0},
        {0, 2, false, false, 0, 0},
    };
    for (TkwDWGVersion v : {acR2000, acR2010}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << v << " front " << c.Front << " back " << c.Back);
            const Bytes file = NamedObjectFile(v, {SpatialFilterObject(v, 0x50, c.Front, c.Back)});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            EXPECT_EQ(reader.StoredError(), "");
            auto* f = reader.Object<TkwCADSpatialFilter>(0x50);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(f->Bounds()->Count(), 2);
            // The boundary is stored as 2D points; the model keeps them with a Z of 0.
            EXPECT_EQ(f->Bounds()->GetItem(0), (TFPoint{1, 2, 0}));
            EXPECT_EQ(f->Bounds()->GetItem(1), (TFPoint{3, 4, 0}));
            EXPECT_EQ(f->Extrusion(), (TFPoint{0, 0, -1}));
            EXPECT_EQ(f->Clipbdorg(), (TFPoint{5, 6, 0}));
            EXPECT_TRUE(f->ClipEnabled());
            // One stored value feeds both properties: with 1 written, ClipEnabled and
            // DisplayBounds are true, and the next test expects both to be false for 0.
            EXPECT_TRUE(f->DisplayBounds());
            EXPECT_EQ(f->FrontClip(), c.FrontClip);
            EXPECT_EQ(f->FrontDist(), c.FrontDist);
            EXPECT_EQ(f->BackClip(), c.BackClip);
            EXPECT_EQ(f->BackDist(), c.BackDist);
            // Just the origin is set, so the comparison relies on a new TFMatrix being the unit
            // matrix. Column 3 of the stored rows, 10, 20 and 30, has to arrive in E0.
            TFMatrix inverse;
            inverse.E0 = {10, 20, 30};
            EXPECT_EQ(f->InvBlkTransform(), inverse);
            EXPECT_EQ(f->Clip().EX, (TFPoint{2, 0, 0}));
            EXPECT_EQ(f->Clip().EZ, (TFPoint{0, 0, 2}));
            EXPECT_EQ(f->Clip().E0, (TFPoint{0, 0, 0}));
        }
    }
}

TEST(DwgSpatialFilters, AClipTurnedOffKeepsItsBoundary) {
    for (TkwDWGVersion v : {acR2000, acR2010}) {
        SCOPED_TRACE(int(v));
        // The last two arguments are the point count 2 and the clip turned off. Front and back are
        // 0, so no distances are stored.
        const Bytes file = NamedObjectFile(v, {SpatialFilterObject(v, 0x50, 0, 0, 2, 0)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* f = reader.Object<TkwCADSpatialFilter>(0x50);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->ClipEnabled());
        EXPECT_FALSE(f->DisplayBounds());
        EXPECT_EQ(f->Bounds()->Count(), 2);
        EXPECT_EQ(f->Clip().EX, (TFPoint{2, 0, 0}));  // the fields after it are still in place
    }
}

// A point count far beyond the object fails the object before anything is allocated.
TEST(DwgSpatialFilters, PointCountBeyondTheObjectFailsIt) {
    // The object claims 30000 points but holds two. At 16 bytes a point that would be 480000
    // bytes, far more than the record has. The number still fits a signed 16-bit value, so it is
    // not read as negative.
    const Bytes file = NamedObjectFile(acR2000, {SpatialFilterObject(acR2000, 0x50, 0, 0, 30000)});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    // The failure is kept as text with the handle in hexadecimal, and ReadAs returns normally
    // instead of passing on an exception.
    EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $50.");
    EXPECT_EQ(reader.Object<TkwCADSpatialFilter>(0x50), nullptr);
}

// ----- values kept for objects not made yet

TEST(DwgPropsContainer, KeepsTheLastValueOfAName) {
    TdwgPropsContainer props;
    // Given a value beforehand, so the failed lookup below can show that it does not overwrite the
    // caller's variable.
    TdwgVariant v = int64_t(5);
    EXPECT_FALSE(props.GetValue("Name", v));
    EXPECT_EQ(v, TdwgVariant(int64_t(5)));  // untouched
    props.SetValue("Name", std::string("first"));
    props.SetValue("Width", 2.5);
    props.SetValue("Name", std::string("second"));
    ASSERT_TRUE(props.GetValue("Name", v));
    // The second value set for "Name" replaces the first, and setting "Width" in between does not
    // disturb it.
    EXPECT_EQ(v, TdwgVariant(std::string("second")));
    ASSERT_TRUE(props.GetValue("Width", v));
    EXPECT_EQ(v, TdwgVariant(2.5));
}

TEST(DwgPropsContainer, ReaderKeepsTextsPerHandle) {
    // No objects are needed: the values are put into the reader and taken out again without any
    // reading.
    const Bytes file = NamedObjectFile(acR2000, {});
    EntityReader reader(nullptr, file);
    reader.SetProp(0x10, "Name", "A");
    reader.SetProp(0x10, "Name", "B");
    reader.SetProp(0x11, "Name", "C");
    std::string value = "unset";
    // Two ways to miss: a handle nothing was set for, and a known handle with an unknown name.
    // Both return false and leave value as it was.
    EXPECT_FALSE(reader.GetProp(0x12, "Name", value));
    EXPECT_FALSE(reader.GetProp(0x10, "Other", value));
    EXPECT_EQ(value, "unset");
    ASSERT_TRUE(reader.GetProp(0x10, "Name", value));
    EXPECT_EQ(value, "B");
    // The same name under another handle is a separate entry, so "C" did not replace the "B" of
    // 0x10.
    ASSERT_TRUE(reader.GetProp(0x11, "Name", value));
    EXPECT_EQ(value, "C");
}

}  // namespace
