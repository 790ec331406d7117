/*
 * Checks an entity that holds one named dictionary value. The tests cover the name it reports with
 * and without one set, reading the value through the dictionary base class, copying text and
 * integer with AssignEntity, and passing the value through the DictValue attribute in both
 * directions.
 */
#include "CAD/model/DictionaryVariables.h"

#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"

namespace ravlin {
namespace {

TEST(DictionaryVar, NameValueAndCopy) {
    auto v = MakeEntity<TkwDXFDictionaryVar>();
    EXPECT_EQ(v->Name(), "DICTIONARYVAR");
    v->SetName("");
    EXPECT_EQ(v->EntName(), "DICTIONARYVAR");  // the class's name while it has none
    v->SetName("CANNOSCALE");
    v->SetValue("1:1");
    v->SetIntVal(3);
    EXPECT_EQ(v->EntName(), "CANNOSCALE");
    // The upcast shows that code holding a plain dictionary pointer reads the same value.
    TkwDXFDictionary* asDictionary = v.get();
    EXPECT_EQ(asDictionary->Value(), "1:1");
    auto w = MakeEntity<TkwDXFDictionaryVar>();
    w->AssignEntity(v.get());
    EXPECT_EQ(w->Value(), "1:1");
    EXPECT_EQ(w->IntVal(), 3);
}

TEST(DictionaryVar, XmlValue) {
    auto v = MakeEntity<TkwDXFDictionaryVar>();
    v->SetValue("ISO A1");
    TkwNode parent;
    TkwNode* n = v->ToXML(&parent, {});
    ASSERT_NE(n->GetAttributeByName("DictValue"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("DictValue")->ValueAsStr(), "ISO A1");
    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString("<dvlDictionaryVar DictValue='metric'/>"));
    auto w = MakeEntity<TkwDXFDictionaryVar>();
    EXPECT_EQ(w->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
    EXPECT_EQ(w->Value(), "metric");
}

}  // namespace
}  // namespace ravlin
