/*
 * Keeps a field's code text and the parts it is made of in step, without evaluating anything.
 * After a load, an empty code is composed from evaluator, expression, format flag and overflow
 * text, while a code that is present is taken apart to recover the expression. Child fields are
 * plain pointers to fields owned elsewhere, so copying a field places new children with the
 * source's owner, and the field list removes a departing field from the children of those that
 * remain.
 */
#include "CAD/model/Field.h"

#include <algorithm>

namespace ravlin {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
std::string TrimLeft(std::string s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}
std::string TrimRight(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    return s;
}
std::string StripParentheses(std::string s) {
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') return s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

KW_DEFINE_OBJECT_CLASS(TkwDXFField, TkwDXFOwneredItem, {})

void TkwDXFField::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    FChildFields.clear();
    FCache.Clear();
    FDataSet.Clear();
    FObjectIDs.clear();
}

// The evaluator is written only when its name starts with "Ac": "AcVar" with "Title" gives "\AcVar
// Title", and "AcExpr" with "1+2" gives "\AcExpr (1+2)". AfterLoad takes the parts off again from
// the end, so a change of their order here needs one there.
void TkwDXFField::BuildFieldCode() {
    std::string code;
    if (FEvaluatorID.rfind("Ac", 0) == 0) code = "\\" + FEvaluatorID;
    if (!code.empty()) code += ' ';
    if (FEvaluatorID != "AcExpr")
        code += FExpression;
    else
        code += "(" + FExpression + ")";
    if (FFormat2Digits) code += " \\f";
    if (!FOverflowFieldCode.empty()) code += " \"" + FOverflowFieldCode + "\"";
    FFieldCode = code;
}

void TkwDXFField::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFOwneredItem::AfterLoad(converter);
    if (FFieldCode.empty()) {
        BuildFieldCode();
        return;
    }
    // For evaluator "AcExpr", the code "\AcExpr (1+2) \f" loses "\f" and sets the flag, then loses
    // all up to the evaluator's end, leaving "(1+2)" and finally "1+2".
    std::string expr = TrimRight(TrimLeft(FFieldCode));
    if (!FOverflowFieldCode.empty()) {
        size_t at = expr.find("\"" + FOverflowFieldCode + "\"");
        if (at != std::string::npos) expr = TrimRight(expr.substr(0, at));
    }
    if (expr.size() >= 2 && expr.compare(expr.size() - 2, 2, "\\f") == 0) {
        expr = TrimRight(expr.substr(0, expr.size() - 2));
        FFormat2Digits = true;
    }
    if (!FEvaluatorID.empty()) {
        size_t at = expr.find(FEvaluatorID);
        if (at != std::string::npos) expr = TrimLeft(expr.substr(at + FEvaluatorID.size()));
    }
    FExpression = StripParentheses(expr);
}

void TkwDXFField::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFField*>(source);
    // Assigning to itself must stop here, because clearing the children below would empty the list
    // being copied.
    if (!s || s == this) return;
    FCache.AssignData(s->FCache);
    FDataSet.AssignData(s->FDataSet);
    FChildFields.clear();
    // Copies of the children live where the source's children live, in its owner's field
    // list; without an owner nobody would own them, so none are made.
    if (TkwDXFEntity* owner = s->Owner()) {
        for (const TkwDXFField* child : s->FChildFields) {
            if (!child) continue;
            auto copy = MakeEntity<TkwDXFField>();
            // Recursive: the child's own children are copied too, into the owner of that child.
            copy->AssignEntity(child);
            TkwDXFField* raw = copy.get();
            if (AddOwnedEntity(owner, std::move(copy)) < 0) continue;
            FChildFields.push_back(raw);
        }
    }
    FEvaluatorID = s->FEvaluatorID;
    FExpression = s->FExpression;
    FFieldCode = s->FFieldCode;
    FFormat2Digits = s->FFormat2Digits;
    FObjectIDs = s->FObjectIDs;
    FOverflowFieldCode = s->FOverflowFieldCode;
}

std::string TkwDXFField::EntName() const {
    return Name() + " " + FFieldCode;
}

KW_DEFINE_OBJECT_CLASS(TkwDXFFieldList, TkwDXFDictionary, {})

void TkwDXFFieldList::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    TkwDXFDictionary::ChildListNotify(entity, action);
    // An added entity cannot yet be a stale child, so only the other notifications need the walk
    // over the list.
    if (action == lnAdded || !entity) return;
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (auto* field = dynamic_cast<TkwDXFField*>(GetEntity(i)))
            std::erase(field->ChildFields(), entity);
}

}  // namespace ravlin
