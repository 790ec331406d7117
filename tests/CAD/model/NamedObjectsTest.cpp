/*
 * Checks small named model objects: a copied record keeps pairs of its own, a scale writes and
 * reads its XML, context data counts its reference to a scale, and fresh image variables and
 * spatial filters answer known defaults. Each test builds its objects with MakeEntity and shares
 * none of them with another test. XML is written under a local parent node, or parsed from a
 * literal whose first node under the root is handed to FromXML.
 */
#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"
#include "CAD/model/ContextData.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Scales.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/XRecords.h"

namespace ravlin {
namespace {

TEST(XRecord, AssignCopiesTheData) {
    auto a = MakeEntity<TkwDXFXRecord>();
    a->Data()->AddString(1, "first");
    a->Data()->AddInt(90, 7);
    auto b = MakeEntity<TkwDXFXRecord>();
    b->Data()->AddString(1, "old");
    b->AssignEntity(a.get());
    ASSERT_EQ(b->Data()->DataCount(), 2);
    EXPECT_EQ(b->Data()->GetDataString(0), "first");
    // The source is edited and then emptied, so pairs shared between the two records would show in
    // b. The count of 2 above also proves that b's "old" pair was replaced, not appended to.
    a->Data()->SetDataString(0, "changed");
    a->Data()->Clear();
    EXPECT_EQ(b->Data()->GetDataString(0), "first");
    EXPECT_EQ(b->Data()->GetDataInt(1), 7);
}

TEST(XRecord, ServesNoApplicationData) {
    auto x = MakeEntity<TkwDXFXRecord>();
    x->Data()->AddString(1, "kept");
    TkwCADExtendedData target;
    target.AddString(1000, "untouched");
    // A refusal must also leave the caller's target as it was, hence the single "untouched" pair
    // checked below.
    EXPECT_FALSE(x->GetExtData(target, "ACAD"));
    EXPECT_FALSE(x->GetExtData(target, ""));
    ASSERT_EQ(target.DataCount(), 1);
    EXPECT_EQ(target.GetDataString(0), "untouched");
    x->SetExtData(target);  // the pairs become a copy of the given ones
    ASSERT_EQ(x->Data()->DataCount(), 1);
    EXPECT_EQ(x->Data()->GetDataString(0), "untouched");
}

TEST(Scale, NewObjectAndXml) {
    auto s = MakeEntity<TkwDXFScale>();
    EXPECT_EQ(s->Description(), "1:1");
    EXPECT_DOUBLE_EQ(s->ModelScale(), 1.0);
    EXPECT_DOUBLE_EQ(s->LayoutScale(), 1.0);
    s->SetName("1:50");
    s->SetDescription("1:50");
    // Only the model scale changes, so the XML shows 50 next to a layout scale still at its
    // default of 1. Both are doubles, yet whole values are written without decimals.
    s->SetModelScale(50);
    TkwNode parent;
    TkwNode* n = s->ToXML(&parent, {});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetAttributeByName("Description")->ValueAsStr(), "1:50");
    EXPECT_EQ(n->GetAttributeByName("ModelScale")->ValueAsStr(), "50");
    EXPECT_EQ(n->GetAttributeByName("LayoutScale")->ValueAsStr(), "1");

    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString(
        "<dvlScale Name='1:20' Description='One to twenty' ModelScale='20' LayoutScale='2'/>"));
    auto t = MakeEntity<TkwDXFScale>();
    // The 0 returned means success. Each attribute differs from what a new scale holds, so a
    // skipped one would show: a layout scale that wasn't read would still be 1, not 2.
    EXPECT_EQ(t->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
    EXPECT_EQ(t->Name(), "1:20");
    EXPECT_EQ(t->Description(), "One to twenty");
    EXPECT_DOUBLE_EQ(t->ModelScale(), 20);
    EXPECT_DOUBLE_EQ(t->LayoutScale(), 2);
}

TEST(ContextData, HoldsItsScaleAndWritesItsName) {
    auto scale = MakeEntity<TkwDXFScale>();
    scale->SetName("1:2");
    auto data = MakeEntity<TkwDXFObjectContextData>();
    TkwNode parent;
    // Without a scale the attribute is left out, so the lookup gives null and there is no value to
    // read.
    EXPECT_EQ(data->ToXML(&parent, {})->GetAttributeByName("Scale"), nullptr);
    data->SetScale(scale.get());
    EXPECT_EQ(data->Scale(), scale.get());
    EXPECT_EQ(data->ToXML(&parent, {})->GetAttributeByName("Scale")->ValueAsStr(), "1:2");
    EXPECT_EQ(scale->GetOwneredItem()->RefCount(), 1);
    // The holder is the scale's only reference: freeing the data releases it, and the scale
    // stays its creator's to free.
    data.reset();
    EXPECT_EQ(scale->GetOwneredItem()->RefCount(), 0);
}

TEST(ImageVariables, NamesAndDefaults) {
    auto w = MakeEntity<TkwCADWipeoutVariables>();
    EXPECT_EQ(w->Name(), "WIPEOUTVARIABLES");
    EXPECT_TRUE(w->DisplayImageFrame());
    auto r = MakeEntity<TkwCADRasterVariables>();
    EXPECT_EQ(r->Name(), "RASTERVARIABLES");
    EXPECT_TRUE(r->DisplayImageFrame());
    EXPECT_FALSE(r->ImageDisplayQuality());
    EXPECT_EQ(r->UnitsForInsertingImages(), 0);
}

TEST(SpatialFilter, Defaults) {
    auto f = MakeEntity<TkwCADSpatialFilter>();
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(f->Extrusion(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(f->Clip().EX, (TFPoint{1, 0, 0}));
    EXPECT_EQ(f->InvBlkTransform().EZ, (TFPoint{0, 0, 1}));
    // The bounds list exists from the start, only empty. ASSERT ends the test on null, before the
    // next line would dereference it.
    ASSERT_NE(f->Bounds(), nullptr);
    EXPECT_EQ(f->Bounds()->Count(), 0);
    EXPECT_FALSE(f->FrontClip());
    EXPECT_FALSE(f->BackClip());
    EXPECT_FALSE(f->DisplayBounds());
}

}  // namespace
}  // namespace ravlin
