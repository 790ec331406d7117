/*
 * Checks how a field's evaluator, expression and format are joined into one code string and taken
 * apart again, and how fields that refer to each other behave when one is assigned or removed. A
 * container owns the fields, while child lists hold plain pointers to them, so copying and
 * deleting both have to involve the container.
 */
#include "CAD/model/Field.h"

#include <gtest/gtest.h>

#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::TestContainer;

TEST(Field, CodeIsBuiltAndTakenBack) {
    struct Case {
        const char* evaluator;
        const char* expression;
        bool format;
        const char* overflow;
        const char* code;
    } cases[] = {
        {"AcVar", "Date", true, "M/d/yyyy", "\\AcVar Date \\f \"M/d/yyyy\""},
        {"AcExpr", "1+2", false, "", "\\AcExpr (1+2)"},
        {"AcVar", "Filename", false, "", "\\AcVar Filename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto f = MakeEntity<TkwDXFField>();
        f->SetEvaluatorID(c.evaluator);
        f->SetExpression(c.expression);
        f->SetFormat2Digits(c.format);
        f->SetOverflowFieldCode(c.overflow);
        f->AfterLoad(nullptr);
        EXPECT_EQ(f->FieldCode(), c.code);

        // This field gets neither expression nor format, so both must come out of the code:
        // "\\AcExpr (1+2)" has to give 1+2 without its brackets and leave the format flag false.
        auto back = MakeEntity<TkwDXFField>();
        back->SetEvaluatorID(c.evaluator);
        back->SetOverflowFieldCode(c.overflow);
        back->SetFieldCode(c.code);
        back->AfterLoad(nullptr);
        EXPECT_EQ(back->Expression(), c.expression);
        EXPECT_EQ(back->Format2Digits(), c.format);
    }
}

TEST(Field, AssignCopiesChildrenIntoTheSameFieldList) {
    auto list = MakeEntity<TestContainer>();
    auto madeSrc = MakeEntity<TkwDXFField>();
    auto madeChild = MakeEntity<TkwDXFField>();
    TkwDXFField* src = madeSrc.get();
    TkwDXFField* child = madeChild.get();
    src->SetOwner(list.get());
    child->SetOwner(list.get());
    AddOwnedEntity(list.get(), std::move(madeSrc));
    AddOwnedEntity(list.get(), std::move(madeChild));
    child->SetFieldCode("\\AcVar Date");
    src->ChildFields().push_back(child);
    src->Cache().AddString(301, "shown");
    src->ObjectIDs().push_back(0x2A);
    src->SetName("F");
    src->SetFieldCode("\\AcExpr (1)");

    // The test sets no owner on the copy, so the list can be reached only through the source and
    // its child. The copy itself does not join it: the 3 counted below are source, child and the
    // child's copy.
    auto copy = MakeEntity<TkwDXFField>();
    copy->AssignEntity(src);
    EXPECT_EQ(copy->Name(), "F");
    EXPECT_EQ(copy->Cache().GetDataString(0), "shown");
    EXPECT_EQ(copy->ObjectIDs().size(), 1u);
    ASSERT_EQ(copy->ChildFields().size(), 1u);
    EXPECT_NE(copy->ChildFields()[0], child);
    EXPECT_EQ(copy->ChildFields()[0]->FieldCode(), "\\AcVar Date");
    EXPECT_EQ(list->Count(), 3);  // the child's copy joined the list
    EXPECT_EQ(copy->EntName(), "F \\AcExpr (1)");
}

TEST(Field, AFieldLeavingTheFieldListLeavesTheOtherFieldsChildLists) {
    auto list = MakeEntity<TkwDXFFieldList>();
    TkwDXFField* fields[3];
    for (TkwDXFField*& f : fields) {
        auto made = MakeEntity<TkwDXFField>();
        f = made.get();
        ASSERT_GE(AddOwnedEntity(list.get(), std::move(made)), 0);
    }
    fields[0]->ChildFields() = {fields[1], fields[2]};
    fields[2]->ChildFields() = {fields[1]};

    // fields[1] stands in both of the other child lists, so one removal has to clean two lists.
    // Only its address was needed up to here; nothing below uses it.
    FreeChild(*list, list->DeleteEntity(list->IndexOfEntity(fields[1])));

    EXPECT_EQ(fields[0]->ChildFields(), (std::vector<TkwDXFField*>{fields[2]}));
    EXPECT_TRUE(fields[2]->ChildFields().empty());
}

}  // namespace
}  // namespace ravlin
