/*
 * Checks the XML reader and writer from both ends. Reader tests parse short strings into a node
 * tree and look at kinds, names, values and order; writer tests compare the exact bytes produced,
 * and the last one feeds written text back to the reader. Attributes are child nodes in the same
 * list as elements, while text is gathered in the value of the element around it, which is why the
 * child counts below look the way they do.
 */
#include "filemanager/drawings/StoreXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Streams.h"

using namespace qeldesk;

namespace {

// Callers pass temporary strings, so the tree must hold its own copies of names and values: text
// and reader are both gone once this returns.
std::unique_ptr<TXMLNode> Read(std::string_view text) {
    return TXMLStringReader(text).ReadDocument();
}

// The root element, which the test expects to be there.
const TXMLNode& Root(const TXMLNode& document) {
    // The declaration is a child of the document too, so the root need not be the first item.
    // Without a root the document itself is returned, which keeps the reference valid after the
    // failure is recorded.
    for (int32_t i = 0; i < document.Count(); ++i)
        if (document.Items(i)->Kind == xnElement) return *document.Items(i);
    ADD_FAILURE() << "no root element";
    return document;
}

// "name=value" for every child of a node, in order; elements as "<name>value".
std::vector<std::string> Children(const TXMLNode& node) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < node.Count(); ++i) {
        const TXMLNode& c = *node.Items(i);
        // Anything that is not an attribute is shown as an element, processing instructions
        // included.
        out.push_back(c.Kind == xnAttribute ? c.Name + "=" + c.Value
                                            : "<" + c.Name + ">" + c.Value);
    }
    return out;
}

// A writer that keeps what it is handed.
class StringWriter : public TXMLWriter {
public:
    // Unbuffered, the bytes arrive in Written as the calls are made; buffered, they arrive at
    // Flush.
    explicit StringWriter(bool buffered) : TXMLWriter(buffered) {}
    std::string Written;

protected:
    void WriteBytes(std::string_view bytes) override { Written += bytes; }
};

TEST(StoreXmlReader, AttributesInBothQuotesComeBeforeTheChildren) {
    auto doc = Read("<a one='x y' two=\"z\"><b/><c>t</c></a>");
    EXPECT_EQ(Children(Root(*doc)), (std::vector<std::string>{"one=x y", "two=z", "<b>", "<c>t"}));
}

TEST(StoreXmlReader, ElementTextLosesBlanksAndLineBreaksAtBothEnds) {
    auto doc = Read("<a>  two words\r\n</a>");
    EXPECT_EQ(Root(*doc).Value, "two words");
    // Text split by a child joins, and only its ends are trimmed.
    EXPECT_EQ(Root(*Read("<a> x <b/> y </a>")).Value, "x  y");
}

TEST(StoreXmlReader, References) {
    struct Case {
        const char* Value;
        // A std::string and not a char pointer, because some results contain a zero byte, at which
        // a pointer comparison would stop.
        std::string Expected;
    };
    // Unknown names, bad digits, an empty name and a number too large each yield one zero byte
    // rather than an error. The number 233 comes out as the two UTF-8 bytes of that character.
    const Case cases[] = {
        {"A&amp;B", "A&B"},
        {"&lt;&gt;&quot;", "<>\""},
        {"&apos;", "'"},
        {"&#39;", "'"},
        {"&#x41;", "A"},
        {"&#321;", "A"},  // the low eight bits of 321
        {"&#233;", "\xC3\xA9"},
        {"a&nbsp;b", std::string("a\0b", 3)},
        {"&#xZZ;", std::string(1, '\0')},
        {"&#99999999999;", std::string(1, '\0')},
        {"x&;y", std::string("x\0y", 3)},
    };
    for (const Case& c : cases) {
        auto doc = Read(std::string("<a v=\"") + c.Value + "\">" + c.Value + "</a>");
        const TXMLNode& a = Root(*doc);
        // Each value is read as an attribute and as element text. The count is 1 because only the
        // attribute is a node.
        ASSERT_EQ(a.Count(), 1) << c.Value;
        EXPECT_EQ(a.Items(0)->Value, c.Expected) << c.Value;
        EXPECT_EQ(a.Value, c.Expected) << c.Value;
    }
}

TEST(StoreXmlReader, AnyEndTagClosesTheElement) {
    // The mismatched end tag closes b, so d becomes its sibling and not its child.
    auto doc = Read("<a><b>x</c><d/></a>");
    EXPECT_EQ(Children(Root(*doc)), (std::vector<std::string>{"<b>x", "<d>"}));
}

TEST(StoreXmlReader, CommentsCDataAndProcessingInstructions) {
    auto doc = Read(
        "<?xml version=\"1.0\"?><!-- head --><a><!-- x ---><![CDATA[<raw>]]>"
        "<?pi some text?>t</a>");
    // The two are the declaration and the root; comments leave no node. Inside the root, CDATA is
    // taken literally and joined with the text after it, so the instruction is the only child.
    ASSERT_EQ(doc->Count(), 2);
    EXPECT_EQ(doc->Items(0)->Kind, xnDeclaration);
    EXPECT_EQ(Children(*doc->Items(0)), (std::vector<std::string>{"version=1.0"}));
    const TXMLNode& a = Root(*doc);
    EXPECT_EQ(a.Value, "<raw>t");
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Items(0)->Kind, xnProcessingInstruction);
    EXPECT_EQ(a.Items(0)->Name, "pi");
    EXPECT_EQ(a.Items(0)->Value, "some text");
}

TEST(StoreXmlReader, DocumentTypeLeavesNoRoot) {
    auto doc = Read("<!DOCTYPE files><files><dir>x</dir></files>");
    // Reading ends at the document type: what stood before it is kept, and the elements after it
    // are not read.
    EXPECT_EQ(doc->Count(), 0);
    auto declared = Read("<?xml version=\"1.0\"?>\r\n<!DOCTYPE files>\r\n<files/>");
    ASSERT_EQ(declared->Count(), 1);
    EXPECT_EQ(declared->Items(0)->Kind, xnDeclaration);
}

TEST(StoreXmlReader, NodeLookups) {
    auto doc = Read("<a><fd i='1'/><FD i='2'/><fd i='3'/></a>");
    const TXMLNode& a = Root(*doc);
    EXPECT_EQ(a.Find("fd")->Find("i")->Value, "1");
    // The index starts at 0 and counts only nodes of exactly that name, so FD is passed over and
    // index 1 is the third element. FindText ignores case and takes the first match.
    EXPECT_EQ(a.FindNth("fd", 1)->Find("i")->Value, "3");
    EXPECT_EQ(a.FindNth("fd", 2), nullptr);
    EXPECT_EQ(a.Find("Fd"), nullptr);
    EXPECT_EQ(a.FindText("Fd")->Find("i")->Value, "1");
}

TEST(StoreXmlReader, AsIntegerRaisesNamingTheNode) {
    auto doc = Read("<a i='12' j='-3' k='x1' l=''/>");
    const TXMLNode& a = Root(*doc);
    EXPECT_EQ(a.Find("i")->AsInteger(), 12);
    EXPECT_EQ(a.Find("j")->AsInteger(), -3);
    // An empty value raises just as one with a stray letter does; it is not read as 0.
    for (const char* name : {"k", "l"}) {
        try {
            a.Find(name)->AsInteger();
            ADD_FAILURE() << name;
        } catch (const EXMLNodeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Node \"" + std::string(name) + "\" does not contain a valid integer");
        }
    }
}

TEST(StoreXmlReader, DeepNestingIsReadFlatBelowTheLimit) {
    std::string text;
    const int depth = TXMLStringReader::MaxDepth * 4;
    for (int i = 0; i < depth; ++i) text += "<e>";
    auto doc = Read(text);
    int levels = 0;
    // Follows the first child down from the document, in a loop. The text opens four times as many
    // elements as the limit and closes none, yet the chain must stop at MaxDepth.
    for (const TXMLNode* n = doc.get(); n->Count() > 0; n = n->Items(0)) ++levels;
    EXPECT_EQ(levels, TXMLStringReader::MaxDepth);
}

// Cut at every byte, a store file reads to its end and never holds more than the whole does.
TEST(StoreXmlReader, TextCutAnywhereIsReadWithoutLooping) {
    const std::string text =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<files>\r\n  <dir>a &amp; b</dir>\r\n"
        "  <file name=\"x&apos;.dwg\">\r\n    <fd i=\"0\" n=\"Title\">T</fd>\r\n"
        "    <memo>m<![CDATA[c]]></memo><!-- c --><?p q?>\r\n  </file>\r\n"
        "  <DWG name='x.dwg' keywords=\"k1,k2\"/>\r\n</files>";
    auto whole = Read(text);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        auto doc = Read(std::string_view(text).substr(0, cut));
        // Compares nodes at the top of the document, of which the whole text has two. Cut 0 is the
        // empty text, and the last cut is the whole.
        EXPECT_LE(doc->Count(), whole->Count()) << cut;
    }
}

TEST(StoreXmlWriter, FilesAndDirGoldenBytes) {
    StringWriter w(true);
    w.Reset();
    w.WriteDeclaration();
    w.WriteTag("files", tkOpen);
    w.WriteElement("dir", "a<b");
    w.WriteTag("files", tkClose);
    EXPECT_EQ(w.Written, "");  // buffered until flushed
    w.Flush();
    // Each tag brings its own line break and indent in front, so nothing follows the last one.
    EXPECT_EQ(w.Written,
              "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<files>\r\n  <dir>a&lt;b</dir>\r\n"
              "</files>");
    EXPECT_EQ(w.Level, 0);
}

TEST(StoreXmlWriter, TagsAttributesAndEscaping) {
    StringWriter w(false);
    // An element with an empty value is left out altogether.
    w.WriteElement("none", "");
    EXPECT_EQ(w.Written, "");
    // The true leaves the tag unfinished so that attributes can follow; CloseTag or CloseEmpty
    // must then end it. CloseEmpty also steps the level back, as the closing file tag below has no
    // indent.
    w.WriteTag("file", tkOpen, true);
    w.WriteAttribute("name", "<a & 'b' \"c\">\xC3\xA9");
    w.CloseTag(tkOpen);
    w.WriteTag("DWG", tkOpen, true);
    w.WriteAttribute("name", "d");
    w.CloseEmpty();
    w.WriteTag("x", 7);  // no kind of tag: the name alone
    w.WriteTag("file", tkClose);
    EXPECT_EQ(w.Written,
              "\r\n<file name=\"&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;\xC3\xA9\">"
              "\r\n  <DWG name=\"d\"/><x>\r\n</file>");
}

TEST(StoreXmlWriter, StreamWriterWritesAtFlush) {
    platform::TMemoryStream stream;
    TXMLStreamWriter w(stream, true);
    w.WriteDeclaration();
    EXPECT_EQ(stream.Size(), 0);
    w.Flush();
    // The declaration alone is 38 bytes, with no line break after it.
    EXPECT_EQ(stream.Size(), 38);
}

// What the writer writes reads back as the same tree.
TEST(StoreXmlWriter, WrittenTextReadsBack) {
    StringWriter w(false);
    w.WriteDeclaration();
    w.WriteTag("files", tkOpen);
    w.WriteTag("file", tkOpen, true);
    w.WriteAttribute("name", "a&b \"q\".dwg");
    w.CloseTag(tkOpen);
    w.WriteElement("memo", "l1 <x>\r\nl2\r\n");
    w.WriteTag("file", tkClose);
    w.WriteTag("files", tkClose);
    auto doc = Read(w.Written);
    const TXMLNode& files = Root(*doc);
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Items(0)->Find("name")->Value, "a&b \"q\".dwg");
    // The line break inside the text survives, but the one at its end is lost, because the reader
    // trims both ends.
    EXPECT_EQ(files.Items(0)->Find("memo")->Value, "l1 <x>\r\nl2");
}

}  // namespace
