#pragma once
// Writes a node tree as UTF-8 XML text: indented by depth, names and values escaped, element
// values as a "NodeValue" attribute, lines ending with CR LF.
#include <string>

namespace ravlin {

class TkwNodeSample;
class TkwNodeComment;
class TkwNodeAttrib;
class TkwNodeCDATA;
class TkwNodeDocument;
class TkwNodeDocType;
class TkwNodeEntity;

class TkwXMLWriter {
public:
    // Text is appended to out.
    explicit TkwXMLWriter(std::string& out) : FOut(out) {}

    void Write(const TkwNodeSample& node);

    void WriteElementLike(const TkwNodeSample& node);
    void WriteAttribute(const TkwNodeAttrib& node);
    void WriteComment(const TkwNodeComment& node);
    void WriteCDATA(const TkwNodeCDATA& node);
    void WriteDeclaration(const TkwNodeDocument& node);
    void WriteDocType(const TkwNodeDocType& node);
    void WriteEntity(const TkwNodeEntity& node);

private:
    void Indent(const TkwNodeSample& node);
    void AttributeText(const std::string& name, const std::string& escapedValue);

    std::string& FOut;
};

}  // namespace ravlin
