/*
 * Checks the defaults, single writes and copies of a material's seven texture channels. The small
 * helpers build expected values and let one loop walk all channels, and FillMaterial gives each
 * channel values unlike the defaults, so a field that a copy forgets shows up. Tests that count
 * references or watch an object being freed make their objects through a converter, because they
 * ask it or the object itself who is still held. The others work on free-standing materials and
 * maps.
 */
#include "CAD/model/Materials.h"

#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/XRecords.h"

namespace ravlin {
namespace {

// Compares exactly, without a tolerance, so it suits matrices whose elements were stored as given
// and not computed.
bool IsIdentity(const TkwTexMatrix4f& m) {
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            if (m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    return true;
}

TkwColorCAD MaterialIndexColor(uint32_t index) {
    TkwColorCAD c;
    c.Active = acIndexColor;
    c.Color = index;
    return c;
}

// The copy test compares two of these arrays position by position and traces the index, so the
// order tells which channel failed: 0 is ambient, 6 is refraction. FillMaterial numbers the
// channels in the same order, starting from 1. The pointers belong to the material and must not
// outlive it.
std::array<const TkwMaterialMap*, 7> AllMaps(const TkwDXFMaterial& m) {
    return {m.Ambient(), m.Diffuse(), m.Specular(),  m.Reflection(),
            m.Opacity(), m.Bump(),    m.Refraction()};
}

TEST(Material, NewMaterialDefaults) {
    auto m = MakeEntity<TkwDXFMaterial>();
    EXPECT_DOUBLE_EQ(m->Specular()->Gloss(), 0.5);
    EXPECT_DOUBLE_EQ(m->Opacity()->Percent(), 1.0);
    EXPECT_DOUBLE_EQ(m->Refraction()->Index(), 0.0);
    EXPECT_DOUBLE_EQ(m->Diffuse()->ReflectanceScale(), 0.0);
    for (const TkwMaterialMap* map : AllMaps(*m)) {
        // An assertion that ends the test, since the checks below dereference the pointer.
        ASSERT_NE(map, nullptr);
        EXPECT_DOUBLE_EQ(map->Blend(), 1.0);
        EXPECT_TRUE(IsIdentity(map->Mapper().Transform()));
        EXPECT_EQ(map->MapSource(), 0);
        EXPECT_EQ(map->FileName(), "");
        EXPECT_EQ(map->Xrecord(), nullptr);
        EXPECT_EQ(map->MaterialColor().Color(), MaterialIndexColor(256));
        EXPECT_DOUBLE_EQ(map->MaterialColor().Factor(), 1.0);
        EXPECT_EQ(map->MaterialColor().Method(), 0);
    }
    EXPECT_EQ(m->Diffuse()->Normal2().Color(), MaterialIndexColor(256));
}

TEST(Material, SetMatrixChangesOneElement) {
    TkwMaterialMapper mapper;
    mapper.SetMatrix(3, 3, 7.0f);
    mapper.SetMatrix(4, 0, 9.0f);  // outside: ignored
    // A negative index must be ignored too; comparing the whole matrix below shows that neither
    // stray write landed in another element.
    mapper.SetMatrix(0, -1, 9.0f);
    TkwTexMatrix4f expected{};
    for (size_t i = 0; i < 4; ++i) expected[i][i] = 1.0f;
    expected[3][3] = 7.0f;
    EXPECT_EQ(mapper.Transform(), expected);
    // An off-diagonal element tells row from column: if the indices were swapped, the value would
    // appear at [2][0], which has to stay 0.
    mapper.SetMatrix(0, 2, -2.5f);
    EXPECT_FLOAT_EQ(mapper.Transform()[0][2], -2.5f);
    EXPECT_FLOAT_EQ(mapper.Transform()[2][0], 0.0f);
}

TEST(Material, ChannelsWithoutColourIgnoreWrites) {
    auto m = MakeEntity<TkwDXFMaterial>();
    // The accessors return pointers to different map classes, while a braced list needs one
    // element type, hence the casts to the base.
    for (TkwMaterialMap* map :
         {static_cast<TkwMaterialMap*>(m->Reflection()), static_cast<TkwMaterialMap*>(m->Opacity()),
          static_cast<TkwMaterialMap*>(m->Bump()), static_cast<TkwMaterialMap*>(m->Refraction())}) {
        // Kept as a reference, so the checks after each write read the channel's own colour and
        // not a copy taken earlier.
        TkwCustomMaterialColor& c = map->MaterialColor();
        c.SetColor(MaterialIndexColor(5));
        c.SetFactor(0.25);
        c.SetMethod(1);
        EXPECT_EQ(c.Color(), MaterialIndexColor(256));
        EXPECT_DOUBLE_EQ(c.Factor(), 1.0);
        EXPECT_EQ(c.Method(), 0);
        TkwMaterialColor given;
        given.SetColor(MaterialIndexColor(3));
        map->SetMaterialColor(given);  // nothing to hold it
        EXPECT_EQ(c.Color(), MaterialIndexColor(256));
    }
    // The coloured channels keep what they are given.
    m->Ambient()->MaterialColor().SetColor(MaterialIndexColor(5));
    EXPECT_EQ(m->Ambient()->MaterialColor().Color(), MaterialIndexColor(5));
}

// Gives every channel of a material values unlike the defaults, the shared XRecord included.
void FillMaterial(TkwDXFMaterial& m, TkwDXFXRecord* record) {
    // Makes the values of each channel distinct, so channels mixed up in a copy are noticed. The
    // third one, specular, gets blend 0.3, file name "tex3.png", matrix element [0][3] = 3,
    // projection 3 and colour index 3.
    int32_t n = 1;
    for (TkwMaterialMap* map :
         {static_cast<TkwMaterialMap*>(m.Ambient()), static_cast<TkwMaterialMap*>(m.Diffuse()),
          static_cast<TkwMaterialMap*>(m.Specular()), static_cast<TkwMaterialMap*>(m.Reflection()),
          static_cast<TkwMaterialMap*>(m.Opacity()), static_cast<TkwMaterialMap*>(m.Bump()),
          static_cast<TkwMaterialMap*>(m.Refraction())}) {
        map->SetBlend(0.1 * n);
        map->SetFileName("tex" + std::to_string(n) + ".png");
        map->SetMapSource(1);
        map->Mapper().SetMatrix(0, 3, float(n));
        map->Mapper().SetProjection(uint8_t(n));
        map->Mapper().SetTiling(2);
        map->Mapper().SetAutoTransform(4);
        map->MaterialColor().SetColor(MaterialIndexColor(uint32_t(n)));
        map->MaterialColor().SetFactor(0.5);
        map->MaterialColor().SetMethod(1);
        ++n;
    }
    // Each extra colour of the diffuse map has a different property set, or a different index (11
    // and 12), so that exchanging two of them in a copy cannot pass.
    m.Diffuse()->Bleed().SetColor(MaterialIndexColor(11));
    m.Diffuse()->IndirectDump().SetFactor(0.75);
    m.Diffuse()->Normal1().SetMethod(1);
    m.Diffuse()->Normal2().SetColor(MaterialIndexColor(12));
    m.Diffuse()->SetReflectanceScale(2);
    m.Diffuse()->SetTransmittanceScale(3);
    m.Diffuse()->SetLuminance(4);
    m.Diffuse()->SetXrecord(record);
    // These three values exist on one kind of map each, so the loop over the base class cannot set
    // them.
    m.Specular()->SetGloss(0.9);
    m.Opacity()->SetPercent(0.3);
    m.Refraction()->SetIndex(1.33);
}

TEST(Material, CopyTakesAllSevenChannels) {
    auto conv = MakeConverter<>();
    auto* record = conv->MakeObject<TkwDXFXRecord>();
    record->Data()->AddDouble(466, 0.5);
    auto* source = conv->MakeObject<TkwDXFMaterial>();
    source->SetName("Brick");
    FillMaterial(*source, record);
    // Read after the material was filled, so the count already includes the source's diffuse map
    // and the copy must add exactly one.
    const int32_t refsBefore = record->GetOwneredItem()->RefCount();

    auto* copy = conv->MakeObject<TkwDXFMaterial>();
    copy->AssignEntity(source);
    EXPECT_EQ(copy->Name(), "Brick");
    const auto from = AllMaps(*source), to = AllMaps(*copy);
    for (size_t i = 0; i < to.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(to[i]->Blend(), from[i]->Blend());
        EXPECT_EQ(to[i]->FileName(), from[i]->FileName());
        EXPECT_EQ(to[i]->MapSource(), 1);
        EXPECT_EQ(to[i]->Mapper().Transform(), from[i]->Mapper().Transform());
        EXPECT_EQ(to[i]->Mapper().Projection(), from[i]->Mapper().Projection());
        EXPECT_EQ(to[i]->Mapper().Tiling(), 2);
        EXPECT_EQ(to[i]->Mapper().AutoTransform(), 4);
        EXPECT_EQ(to[i]->MaterialColor().Color(), from[i]->MaterialColor().Color());
        EXPECT_DOUBLE_EQ(to[i]->MaterialColor().Factor(), from[i]->MaterialColor().Factor());
    }
    EXPECT_EQ(copy->Diffuse()->Bleed().Color(), MaterialIndexColor(11));
    EXPECT_DOUBLE_EQ(copy->Diffuse()->IndirectDump().Factor(), 0.75);
    EXPECT_EQ(copy->Diffuse()->Normal1().Method(), 1);
    EXPECT_EQ(copy->Diffuse()->Normal2().Color(), MaterialIndexColor(12));
    EXPECT_DOUBLE_EQ(copy->Diffuse()->ReflectanceScale(), 2);
    EXPECT_DOUBLE_EQ(copy->Diffuse()->TransmittanceScale(), 3);
    EXPECT_DOUBLE_EQ(copy->Diffuse()->Luminance(), 4);
    EXPECT_DOUBLE_EQ(copy->Specular()->Gloss(), 0.9);
    EXPECT_DOUBLE_EQ(copy->Opacity()->Percent(), 0.3);
    EXPECT_DOUBLE_EQ(copy->Refraction()->Index(), 1.33);
    // The same record, counted once more.
    EXPECT_EQ(copy->Diffuse()->Xrecord(), record);
    EXPECT_EQ(record->GetOwneredItem()->RefCount(), refsBefore + 1);

    // A copy, not a view: later changes of the source stay there.
    source->Specular()->SetGloss(0.1);
    // The changes touch a plain number, a colour, a colour only the diffuse map has and a matrix,
    // so any of these parts shared between the two materials would show in the copy.
    source->Ambient()->MaterialColor().SetColor(MaterialIndexColor(99));
    source->Diffuse()->Normal2().SetColor(MaterialIndexColor(98));
    source->Bump()->Mapper().SetMatrix(1, 1, 5.0f);
    EXPECT_DOUBLE_EQ(copy->Specular()->Gloss(), 0.9);
    // Index 1 is what FillMaterial gave the ambient map, the first channel in its loop.
    EXPECT_EQ(copy->Ambient()->MaterialColor().Color(), MaterialIndexColor(1));
    EXPECT_EQ(copy->Diffuse()->Normal2().Color(), MaterialIndexColor(12));
    // FillMaterial wrote only element [0][3], so the diagonal still holds the 1 of the identity
    // matrix.
    EXPECT_FLOAT_EQ(copy->Bump()->Mapper().Transform()[1][1], 1.0f);
}

// The record of a procedural map has no owner: it lives as long as a map holds it.
TEST(Material, RecordGoesWithTheLastMapHoldingIt) {
    auto conv = MakeConverter<>();
    auto* record = conv->MakeObject<TkwDXFXRecord>();
    auto* a = conv->MakeObject<TkwDXFMaterial>();
    auto* b = conv->MakeObject<TkwDXFMaterial>();
    a->Diffuse()->SetXrecord(record);
    // The copy has to be made before the first material goes; otherwise that material's map would
    // be the last holder and take the record with it.
    b->AssignEntity(a);
    a->Free();
    ASSERT_TRUE(conv->Holds(record));
    EXPECT_EQ(b->Diffuse()->Xrecord(), record);
    b->Free();
    EXPECT_FALSE(conv->Holds(record));
}

// Assigning between different kinds of map carries over the fields they share, such as the blend,
// and leaves the target's own fields alone.
TEST(Material, MapKindsTakeOnlyTheirOwnFieldsFromOtherKinds) {
    TkwSpecularMaterialMap specular;
    specular.SetGloss(0.8);
    TkwOpacityMaterialMap opacity;
    opacity.SetBlend(0.4);
    opacity.SetPercent(0.2);
    specular.Assign(opacity);
    EXPECT_DOUBLE_EQ(specular.Gloss(), 0.8);  // an opacity map has no gloss
    EXPECT_DOUBLE_EQ(specular.Blend(), 0.4);
    // A coloured channel given a valueless colour takes the values it reports.
    specular.MaterialColor().SetColor(MaterialIndexColor(7));
    // The colour was set to 7 just before so that the assignment has something to replace: the
    // opacity map stores no colour and reports 256, and that reported value is what arrives.
    specular.Assign(opacity);
    EXPECT_EQ(specular.MaterialColor().Color(), MaterialIndexColor(256));
}

}  // namespace
}  // namespace ravlin
