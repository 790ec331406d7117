/*
 * Turns a node tree into XML text by a walk that runs through the nodes: each element or
 * declaration calls WriteToStream on its attributes and children and hands over this writer, so
 * the whole tree appends to the one string FOut. Output goes out strictly in call order and is not
 * revisited, so every method must leave the text ready for the next one. Names pass through
 * Escaped, while values rely on the text form of TkwData.
 */
#include "CAD/base/XmlWriter.h"

#include "CAD/base/XmlDocument.h"

namespace ravlin {

namespace {

constexpr const char* kLineBreak = "\r\n";

// Character references become characters first; a malformed one stays as text and is escaped.
std::string Escaped(const std::string& s) {
    if (s.empty()) return s;
    // The order matters: &#60; first becomes < and then goes out as &lt;, whereas escaping first
    // would turn the reference's own ampersand into text.
    return EncodeXMLText(ConvertCharRefs(s, true));
}

// The result is appended without another pass, so the escaping rests on ValueAsText; a node
// without value data gives an empty string.
std::string EscapedValue(const TkwNodeSample& node) {
    const TkwData* d = node.FindValueData();
    return d ? d->ValueAsText() : std::string();
}

}  // namespace

void TkwXMLWriter::Write(const TkwNodeSample& node) {
    node.WriteToStream(*this);
}

// Two blanks for each owner above the node: a root gets none, its grandchild four.
void TkwXMLWriter::Indent(const TkwNodeSample& node) {
    size_t depth = 0;
    for (const TkwNodeSample* o = node.Owner(); o; o = o->Owner()) ++depth;
    FOut.append(2 * depth, ' ');
}

// Both strings must arrive escaped. The leading blank separates the attribute from the tag name or
// the attribute before it.
void TkwXMLWriter::AttributeText(const std::string& name, const std::string& escapedValue) {
    FOut += ' ';
    FOut += name;
    FOut += "=\"";
    FOut += escapedValue;
    FOut += '"';
}

void TkwXMLWriter::WriteAttribute(const TkwNodeAttrib& node) {
    AttributeText(Escaped(node.FullName()), EscapedValue(node));
}

// A node without text and children closes itself as <a/>, one with text alone stays on one line as
// <a>text</a>, and one with children spreads over several lines.
void TkwXMLWriter::WriteElementLike(const TkwNodeSample& node) {
    const std::string name = Escaped(node.FullName());
    Indent(node);
    FOut += '<';
    FOut += name;
    std::string value = EscapedValue(node);
    if (!value.empty()) AttributeText("NodeValue", value);
    for (int32_t i = 0, n = node.GetAttributeNodesCount(); i < n; ++i)
        node.GetAttributeNode(i)->WriteToStream(*this);
    const TkwData* textData = node.FindTextData();
    std::string text = textData ? textData->ValueAsText() : std::string();
    int32_t childCount = node.GetChildNodesCount();
    if (childCount > 0 || !text.empty()) {
        FOut += '>';
        FOut += text;
        // The closing tag is indented only after children; after plain text, blanks here would
        // become part of the content.
        if (childCount > 0) {
            FOut += kLineBreak;
            for (int32_t i = 0; i < childCount; ++i) node.GetChildNode(i)->WriteToStream(*this);
            Indent(node);
        }
        FOut += "</";
        FOut += name;
        FOut += '>';
        FOut += kLineBreak;
    } else {
        FOut += "/>";
        FOut += kLineBreak;
    }
}

void TkwXMLWriter::WriteComment(const TkwNodeComment& node) {
    FOut += "<!--";
    FOut += EscapedValue(node);
    FOut += "-->";
    FOut += kLineBreak;
}

void TkwXMLWriter::WriteCDATA(const TkwNodeCDATA& node) {
    const TkwData* d = node.FindValueData();
    // Raw text, because a CDATA section is not searched for entities and escaped ones would be
    // read back literally.
    std::string value = d ? d->ValueAsStr() : std::string();
    Indent(node);
    FOut += "<![CDATA[";
    // "]]>" cannot stand inside a section: split it over two.
    size_t start = 0;
    // The cut falls after the two brackets: a]]>b goes out as <![CDATA[a]]]]><![CDATA[>b]]>, which
    // reads back as the same text.
    for (size_t p; (p = value.find("]]>", start)) != std::string::npos; start = p + 2) {
        FOut.append(value, start, p + 2 - start);
        FOut += "]]><![CDATA[";
    }
    FOut.append(value, start, std::string::npos);
    FOut += "]]>";
    FOut += kLineBreak;
}

void TkwXMLWriter::WriteDeclaration(const TkwNodeDocument& node) {
    const std::string& name = node.GetName();
    if (name.empty()) return;
    Indent(node);
    FOut += '<';
    // A name stored as xml or as ?xml both start the declaration with a single question mark.
    if (name.front() != '?') FOut += '?';
    FOut += Escaped(node.FullName());
    for (int32_t i = 0, n = node.GetAttributeNodesCount(); i < n; ++i)
        node.GetAttributeNode(i)->WriteToStream(*this);
    FOut += "?>";
    FOut += kLineBreak;
}

// Only the root name and external identifier, and the entity declarations, are kept; without a
// root name there is nothing sound to write.
void TkwXMLWriter::WriteDocType(const TkwNodeDocType& node) {
    // Cutting at the first bracket drops an internal subset, which is rebuilt below from the
    // entity nodes. The trimming casts to unsigned char so that UTF-8 bytes above 127 do not count
    // as blanks.
    std::string decl = node.Declaration();
    size_t cut = decl.find_first_of("<>[]");
    if (cut != std::string::npos) decl.resize(cut);
    while (!decl.empty() && static_cast<unsigned char>(decl.back()) <= ' ') decl.pop_back();
    while (!decl.empty() && static_cast<unsigned char>(decl.front()) <= ' ') decl.erase(0, 1);
    if (decl.empty()) return;
    FOut += "<!DOCTYPE ";
    FOut += decl;
    // The bracket opens at the first entity found, so a list without entities leaves no empty
    // subset.
    bool subset = false;
    if (const TkwNodeList* values = node.Values()) {
        for (const auto& v : *values) {
            if (v->NodeType() != ntEntity) continue;
            if (!subset) {
                FOut += " [";
                FOut += kLineBreak;
                subset = true;
            }
            FOut += "  ";
            v->WriteToStream(*this);
        }
    }
    if (subset) FOut += "]";
    FOut += '>';
    FOut += kLineBreak;
}

// The value keeps its references to other entities; only the quote is escaped.
void TkwXMLWriter::WriteEntity(const TkwNodeEntity& node) {
    FOut += "<!ENTITY ";
    FOut += Escaped(node.FullName());
    FOut += " \"";
    const TkwData* d = node.FindValueData();
    for (char c : d ? d->ValueAsStr() : std::string()) {
        if (c == '"')
            FOut += "&quot;";
        else
            FOut += c;
    }
    FOut += "\">";
    FOut += kLineBreak;
}

}  // namespace ravlin
