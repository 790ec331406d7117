/*
 * Writes a typed list into the attributes of an XML element and fills a list from such an element.
 * Both directions start from ListXMLTypeName, whose empty answer rules a list type out. Reading
 * first takes the "Values" text through the list's FromStr and then adds one item for each child
 * node that holds a usable value, with AddFromNode choosing the conversion by the list's type.
 */
#include "CAD/base/TypedListXml.h"

#include <algorithm>

namespace ravlin {

namespace {

// Folds ASCII letters alone, by adding 32 ('A' 65 to 'a' 97); other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

template <typename T, TkwListType LT>
bool AddItem(TkwBaseList& list, const T& item) {
    // Both the item type and the list type tag must fit the list's class; on a mismatch the item
    // is dropped and the result is false.
    auto* typed = dynamic_cast<TkwTypedList<T, LT>*>(&list);
    if (!typed) return false;
    typed->Add(item);
    return true;
}

// One item from the value of the child's first attribute.
void AddFromNode(TkwBaseList& list, TkwNodeSample* child) {
    // A child without attributes carries no item.
    if (child->AttributeNodesCount() == 0) return;
    TkwData* v = child->GetAttributeNode(0)->ValueData();
    if (!v) return;
    TkwData value(*v);  // reading converts; the document keeps its text
    try {
        switch (list.ListType()) {
            case ltFPoint:
                AddItem<TFPoint, ltFPoint>(list, value.ValueAsFPoint());
                break;
            case ltF2DPoint:
                AddItem<TF2DPoint, ltF2DPoint>(list, value.ValueAsF2DPoint());
                break;
            case ltDouble:
                AddItem<double, ltDouble>(list, value.ValueAsDouble());
                break;
            case ltFloat:
                // ltFloat items are doubles like those of ltDouble, but the tag makes it a
                // different class, so the cast in AddItem needs its own case.
                AddItem<double, ltFloat>(list, value.ValueAsDouble());
                break;
            case ltSingle:
                AddItem<float, ltSingle>(list, value.ValueAsSingle());
                break;
            case ltInt64:
                AddItem<int64_t, ltInt64>(list, value.ValueAsInt64());
                break;
            case ltInteger:
                AddItem<int32_t, ltInteger>(list, value.ValueAsInt());
                break;
            case ltPointer:
                AddItem<void*, ltPointer>(list, reinterpret_cast<void*>(value.ValueAsPointer()));
                break;
            default:
                break;
        }
    } catch (const EkwConvertError&) {
        // A value that is not of the list's type gives no item.
    }
}

}  // namespace

std::string_view ListXMLTypeName(TkwListType type) {
    switch (type) {
        case ltFPoint:
            return "FPoint";
        case ltF2DPoint:
            return "F2DPoint";
        case ltDouble:
            return "Double";
        case ltSingle:
            return "Single";
        case ltFloat:
            return "Float";
        case ltInt64:
            return "Int64";
        case ltInteger:
            return "Int";
        case ltPointer:
            return "Pointer";
        default:
            return {};
    }
}

bool ListToXML(const TkwBaseList& list, TkwNodeSample* node, std::string_view) {
    std::string_view typeName = ListXMLTypeName(list.ListType());
    // The cast also gives null for a null node, so the test below covers that, and it stands
    // before the first attribute is written.
    auto* element = dynamic_cast<TkwNode*>(node);
    if (typeName.empty() || !element || element->NodeType() != ntElement) return false;
    element->AddAttribNV("Type", typeName);
    element->AddAttribNV("Count", std::to_string(list.Count()));
    element->AddAttribNV("Values", list.ToStr());
    return true;
}

bool ListFromXML(TkwBaseList& list, TkwNodeSample* node) {
    std::string_view typeName = ListXMLTypeName(list.ListType());
    if (typeName.empty() || !node) return false;
    // A missing "Type" is accepted. The check comes before SetCount(0) so that a refused node
    // leaves the items in place.
    if (TkwNodeSample* type = node->GetAttributeByName("Type"))
        if (!EqualsIgnoreCase(type->ValueAsStr(), typeName)) return false;
    list.SetCount(0);
    int32_t capacity = node->ChildNodesCount();
    if (TkwNodeSample* count = node->GetAttributeByName("Count")) {
        TkwData c(*count->ValueData());
        int32_t n = 0;
        try {
            n = c.ValueAsInt();
        } catch (const EkwConvertError&) {
        }
        // A count read from a file only sizes the list up to what its text can hold.
        std::string values;
        if (TkwNodeSample* v = node->GetAttributeByName("Values")) values = v->ValueAsStr();
        // Items in the text are split by single bars, so n characters hold at most n + 1 of them,
        // and each child adds at most one. A "Count" of 1000000 with the values "1|2|3" and no
        // children reserves 6.
        int32_t limit = static_cast<int32_t>(
            std::min<size_t>(INT32_MAX / 2, values.size() + 1 + static_cast<size_t>(capacity)));
        capacity = std::clamp(n, 0, limit);
    }
    list.SetCapacity(capacity);
    // The text must be read before the children: FromStr sets the count and writes from item 0, so
    // items added earlier would be overwritten.
    if (TkwNodeSample* values = node->GetAttributeByName("Values"))
        list.FromStr(values->ValueAsStr());
    for (int32_t i = 0, n = node->ChildNodesCount(); i < n; ++i)
        AddFromNode(list, node->GetChildNode(i));
    return true;
}

}  // namespace ravlin
