/*
 * Loads documents from strings, bytes and streams and checks the resulting tree, the text written
 * from it and the behaviour on damaged or very large input. Loading is lenient: unclosed or
 * mismatched markup still succeeds, and the loads expected to fail are those with runaway entities
 * or extreme nesting, which leave a message in LastError. A parser can be used again, each load
 * replacing the tree and the table of node references. Declarations, DOCTYPEs and comments are
 * top-level nodes too, so the root element's index depends on what precedes it.
 */
#include <gtest/gtest.h>

#include "CAD/base/XmlParser.h"

using namespace ravlin;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

TkwNode* Root(TkwParser& p, int32_t i = 0) {
    // Null if the node at that index is of another kind, such as a comment, so callers must pass
    // the element's own index.
    return dynamic_cast<TkwNode*>(p.ROOT().GetNode(i));
}

// The written text without its byte-order mark.
std::string Written(const TkwParser& p) {
    std::string s = p.SaveToBytes();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function returning a string.
    EXPECT_EQ(s.substr(0, 3), kBom);
    return s.substr(3);
}

TEST(XmlParser, AttributesInSingleQuotes) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<a x='1' y='2'/>"));
    ASSERT_EQ(p.ROOT().Count(), 1);
    TkwNode* a = Root(p);
    EXPECT_EQ(a->Name(), "a");
    ASSERT_EQ(a->AttributeNodesCount(), 2);
    EXPECT_EQ(a->GetAttributeNode(0)->Name(), "x");
    EXPECT_EQ(a->GetAttributeNode(1)->ValueAsStr(), "2");
    EXPECT_FALSE(a->HasChildNodes());
    EXPECT_EQ(a->TextAsStr(), "");
    EXPECT_TRUE(a->IsSelfClosed());
    // Writing normalises the source: double quotes, self-closing form for an empty element and
    // CRLF after each top-level node.
    EXPECT_EQ(Written(p), "<a x=\"1\" y=\"2\"/>\r\n");
}

TEST(XmlParser, NodeValueAttributeIsTheElementValue) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<a NodeValue='v'><b/></a>"));
    TkwNode* a = Root(p);
    EXPECT_EQ(a->ValueAsStr(), "v");
    // The attribute is taken out of the list and becomes the element's value; the writer turns it
    // back into an attribute.
    EXPECT_EQ(a->AttributeNodesCount(), 0);
    EXPECT_EQ(a->ChildNodesCount(), 1);
    EXPECT_EQ(Written(p), "<a NodeValue=\"v\">\r\n  <b/>\r\n</a>\r\n");
}

TEST(XmlParser, EntitiesInText) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<a>x &amp; y</a>"));
    EXPECT_EQ(Root(p)->TextAsStr(), "x & y");
    EXPECT_EQ(Written(p), "<a>x &amp; y</a>\r\n");
}

TEST(XmlParser, ContentDropsControlCharactersAndKeepsBlanks) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<a>\r\n  <b/>\r\n</a>"));
    TkwNode* a = Root(p);
    // The line breaks around <b/> are control characters and vanish, while the two blanks of the
    // indentation stay as text.
    EXPECT_EQ(a->TextAsStr(), "  ");
    EXPECT_EQ(a->ChildNodesCount(), 1);
}

TEST(XmlParser, EndTagsNeedNotMatch) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<a><b></a><c/>"));
    TkwNode* a = Root(p);
    // The end of the text closes "a", so <c/> becomes its second child and not a second root.
    ASSERT_EQ(p.ROOT().Count(), 1);
    ASSERT_EQ(a->ChildNodesCount(), 2);  // b ends at </a>, a reads on
    EXPECT_EQ(a->GetChildNode(0)->Name(), "b");
    EXPECT_EQ(a->GetChildNode(1)->Name(), "c");
}

TEST(XmlParser, CommentAndCDATA) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<!-- note --><r><![CDATA[a]b]]>tail</r>"));
    ASSERT_EQ(p.ROOT().Count(), 2);
    EXPECT_EQ(p.ROOT().GetNode(0)->NodeType(), ntComment);
    EXPECT_EQ(p.ROOT().GetNode(0)->ValueAsStr(), " note ");
    TkwNode* r = Root(p, 1);
    ASSERT_EQ(r->ChildNodesCount(), 1);
    EXPECT_EQ(r->GetChildNode(0)->NodeType(), ntCData);
    // A lone "]" does not end the section; only the full terminator does.
    EXPECT_EQ(r->GetChildNode(0)->ValueAsStr(), "a]b");
    EXPECT_EQ(r->TextAsStr(), "tail");
    // An element keeps its text as one string apart from its children, and the writer puts it
    // first. "tail" therefore moves ahead of the section it followed in the source.
    EXPECT_EQ(Written(p), "<!-- note -->\r\n<r>tail\r\n  <![CDATA[a]b]]>\r\n</r>\r\n");
}

TEST(XmlParser, CDATAHoldingItsOwnTerminatorIsWrittenSplit) {
    TkwParser p;
    TkwNode* r = p.CreateRootNode("r", false);
    auto c = std::make_unique<TkwNodeCDATA>();
    c->SetValueAsStr("x]]>y");
    r->AddChild(std::move(c));
    std::string text = Written(p);
    // The writer cuts between "]]" and ">", so neither section contains the terminator. Reading
    // gives two nodes, "x]]" and ">y", whose values join to the original.
    EXPECT_EQ(text, "<r>\r\n  <![CDATA[x]]]]><![CDATA[>y]]>\r\n</r>\r\n");
    TkwParser q;
    ASSERT_TRUE(q.LoadFromString(text));
    ASSERT_EQ(Root(q)->ChildNodesCount(), 2);
    EXPECT_EQ(Root(q)->GetChildNode(0)->ValueAsStr() + Root(q)->GetChildNode(1)->ValueAsStr(),
              "x]]>y");
}

TEST(XmlParser, DocTypeEntityInContentAndAttributes) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString(
        "<!DOCTYPE a [<!ENTITY e \"x\"><!ENTITY f 'y&e;'>]><a t='&f;'>&e;&amp;e;&unknown;</a>"));
    ASSERT_EQ(p.ROOT().Count(), 2);
    auto* dt = dynamic_cast<TkwNodeDocType*>(p.ROOT().GetNode(0));
    ASSERT_NE(dt, nullptr);
    ASSERT_NE(dt->Values(), nullptr);
    ASSERT_EQ(dt->Values()->Count(), 2);
    EXPECT_EQ(dt->Values()->GetNode(0)->Name(), "e");
    EXPECT_EQ(dt->Values()->GetNode(0)->ValueAsStr(), "x");
    TkwNode* a = Root(p, 1);
    // The first reference becomes "x". "&amp;" yields a plain ampersand that is not scanned again,
    // so "&e;" survives as text, and the undeclared name is left as it stands.
    EXPECT_EQ(a->TextAsStr(), "x&e;&unknown;");
    // Expansion is nested: f gives "y&e;", and its inner reference gives "x". The declaration
    // itself keeps the unexpanded text, as the written DOCTYPE shows.
    EXPECT_EQ(a->GetAttributeByName("t")->ValueAsStr(), "yx");
    // A real DOCTYPE comes back, with the declarations of its entities.
    EXPECT_EQ(Written(p),
              "<!DOCTYPE a [\r\n  <!ENTITY e \"x\">\r\n  <!ENTITY f \"y&e;\">\r\n]>\r\n"
              "<a t=\"yx\">x&amp;e;&amp;unknown;</a>\r\n");
}

TEST(XmlParser, EntitiesDoNotBecomeMarkup) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>"));
    TkwNode* a = Root(p, 1);
    // Replacement text goes in as characters and is not parsed for tags, so no child "b" appears.
    EXPECT_EQ(a->ChildNodesCount(), 0);
    EXPECT_EQ(a->TextAsStr(), "<b/>");
}

TEST(XmlParser, ExponentialEntitiesEndWithAnError) {
    std::string doc = "<!DOCTYPE a [<!ENTITY e0 \"ha\">";
    // Each level repeats the one before ten times: e1 is 10 copies of "ha", e2 is 100, and e30
    // would be 10 to the power of 30. The load has to give up long before that instead of running
    // out of memory.
    for (int i = 1; i <= 30; ++i) {
        doc += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) doc += "&e" + std::to_string(i - 1) + ";";
        doc += "\">";
    }
    doc += "]><a>&e30;</a>";
    TkwParser p;
    EXPECT_FALSE(p.LoadFromString(doc));
    EXPECT_NE(p.LastError().find("Entity"), std::string::npos);
}

TEST(XmlParser, SelfReferringEntityEndsWithAnError) {
    TkwParser p;
    // The expansion would never end by itself; the nesting limit stops it, and the message says
    // so.
    EXPECT_FALSE(p.LoadFromString("<!DOCTYPE a [<!ENTITY e \"x&e;\">]><a>&e;</a>"));
    EXPECT_NE(p.LastError().find("nest"), std::string::npos);
}

TEST(XmlParser, EntitiesOutsideTheFirstDocTypeAreNotDefined) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<!ENTITY e \"x\"><a>&e;</a>"));
    // The stray declaration is kept as node 0, which puts the element at index 1, but it defines
    // nothing and the reference stays text.
    EXPECT_EQ(Root(p, 1)->TextAsStr(), "&e;");
}

TEST(XmlParser, ByteOrderMarkWinsOverDeclaredEncoding) {
    // "Привет" in code page 1251, and in UTF-8.
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";

    TkwParser p;
    // The mark says UTF-8 while the declaration says windows-1251. Following the declaration would
    // turn each two-byte letter into two wrong ones.
    ASSERT_TRUE(p.LoadFromBytes(kBom + decl + "<a>" + utf8 + "</a>"));
    ASSERT_EQ(p.ROOT().Count(), 2);
    EXPECT_EQ(Root(p, 1)->TextAsStr(), utf8);

    // Without a mark the declaration decides, and the single-byte letters come out as the same
    // UTF-8 text.
    ASSERT_TRUE(p.LoadFromBytes(decl + "<a>" + cp1251 + "</a>"));
    ASSERT_EQ(p.ROOT().Count(), 2);
    EXPECT_EQ(p.ROOT().GetNode(0)->NodeType(), ntDocument);
    EXPECT_EQ(Root(p, 1)->TextAsStr(), utf8);

    // A string is text already: the declaration does not re-decode it.
    ASSERT_TRUE(p.LoadFromString(decl + "<a>" + utf8 + "</a>"));
    EXPECT_EQ(Root(p, 1)->TextAsStr(), utf8);
}

TEST(XmlParser, Utf16WithByteOrderMark) {
    std::string bytes = "\xFF\xFE";
    // Looping over a std::string leaves out the terminating NUL that a loop over the literal would
    // include.
    for (char c : std::string("<a x='1'>\xE9</a>")) {  // a Latin-1 byte as one UTF-16 unit
        bytes += c;
        bytes += '\0';
    }
    TkwParser p;
    ASSERT_TRUE(p.LoadFromBytes(bytes));
    // The unit 00E9 becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(Root(p)->TextAsStr(), "\xC3\xA9");
    EXPECT_EQ(Root(p)->GetAttributeByName("x")->ValueAsStr(), "1");
}

TEST(XmlParser, BytesEndAtTheFirstNul) {
    TkwParser p;
    // The explicit length 9 covers both elements and the NUL between them; without it the string
    // would end at the NUL and the test would prove nothing.
    ASSERT_TRUE(p.LoadFromBytes(std::string("<a/>\0<b/>", 9)));
    EXPECT_EQ(p.ROOT().Count(), 1);
}

TEST(XmlParser, InvalidUtf8IsRepaired) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromBytes("<a>\xFF</a>"));
    // FF cannot occur in UTF-8 and is replaced by U+FFFD, whose encoding is EF BF BD.
    EXPECT_EQ(Root(p)->TextAsStr(), "\xEF\xBF\xBD");
}

TEST(XmlParser, EmptyText) {
    TkwParser p;
    EXPECT_TRUE(p.LoadFromString(""));
    EXPECT_EQ(p.ROOT().Count(), 0);
    // Text outside an element makes no node and is no error.
    EXPECT_TRUE(p.LoadFromString("just text, no markup"));
    EXPECT_EQ(p.ROOT().Count(), 0);
}

TEST(XmlParser, CreateRootNodeWithDeclaration) {
    TkwParser p;
    TkwNode* root = p.CreateRootNode("root", true);
    EXPECT_EQ(root->Name(), "root");
    EXPECT_EQ(p.SaveToString(),
              kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<root/>\r\n");
    std::vector<std::string> lines = p.SaveToStrings();
    // The line break after the root element does not produce an extra empty line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "<root/>");
}

TEST(XmlParser, PositionsByLineAndColumn) {
    TkwParser p;
    p.SetDebugInfo(true);
    ASSERT_TRUE(p.LoadFromString("<r>\r\n <x/>\r\n<ab c='1'>\r\n</ab></r>"));
    TkwNode* r = Root(p);
    // A position is column, then line, both counted from 1, and it marks the first letter of the
    // name: "r" follows "<" and so stands in column 2.
    EXPECT_EQ(r->Position(), (TkwNodeSamplePosition{2, 1}));
    TkwNodeSample* ab = r->GetChildNode(1);
    EXPECT_EQ(ab->Name(), "ab");
    EXPECT_EQ(ab->Position(), (TkwNodeSamplePosition{2, 3}));
    EXPECT_EQ(ab->GetAttributeNode(0)->Position(), (TkwNodeSamplePosition{5, 3}));
    // The blank and "<" come first, so the name is in column 3; CRLF counts as a single line
    // break.
    EXPECT_EQ(r->GetChildNode(0)->Position(), (TkwNodeSamplePosition{3, 2}));

    // One-character line breaks count the same way.
    ASSERT_TRUE(p.LoadFromString("<r>\n\n<ab/></r>"));
    EXPECT_EQ(Root(p)->GetChildNode(0)->Position(), (TkwNodeSamplePosition{2, 3}));

    p.SetDebugInfoMode(1);
    ASSERT_TRUE(p.LoadFromString("  <ab/>"));
    // Mode 1 gives one offset into the text and leaves the second field 0. Two blanks, "<" and
    // "ab" make five characters, and 6 is the one after the name.
    EXPECT_EQ(Root(p)->Position(), (TkwNodeSamplePosition{6, 0}));

    p.SetDebugInfo(false);
    ASSERT_TRUE(p.LoadFromString("<ab/>"));
    EXPECT_FALSE(Root(p)->HasPosition());
}

TEST(XmlParser, WriterKeepsPrefixes) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString(
        "<svg:svg xmlns:xlink='http://www.w3.org/1999/xlink'><use xlink:href='#a'/></svg:svg>"));
    TkwNode* svg = Root(p);
    EXPECT_EQ(svg->Prefix(), "svg");
    EXPECT_EQ(svg->Name(), "svg");
    // Name and prefix are stored apart, so the writer has to join them again for elements and
    // attributes alike.
    EXPECT_EQ(Written(p),
              "<svg:svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
              "  <use xlink:href=\"#a\"/>\r\n</svg:svg>\r\n");
}

TEST(XmlParser, WriterKeepsMalformedCharacterReferences) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<a v='&#65;&#zz;'>&#x42;&#99999999999;</a>"));
    EXPECT_EQ(Root(p)->TextAsStr(), "&#x42;&#99999999999;");  // stored as read
    // On writing, valid references become characters: 65 is "A" and hexadecimal 42 is "B". The
    // ones that name no character get their ampersand escaped, so they read back as the same text.
    EXPECT_EQ(Written(p), "<a v=\"A&amp;#zz;\">B&amp;#99999999999;</a>\r\n");
}

TEST(XmlParser, DocTypeWithoutRootNameIsNotWritten) {
    TkwParser p;
    p.ROOT().Add(std::make_unique<TkwNodeDocType>());
    p.CreateRootNode("r", false);
    // A DOCTYPE added by hand has no root name, and writing it would give a declaration without
    // its required name; it is skipped.
    EXPECT_EQ(Written(p), "<r/>\r\n");
    ASSERT_TRUE(p.LoadFromString("<!DOCTYPE html><html/>"));
    EXPECT_EQ(Written(p), "<!DOCTYPE html>\r\n<html/>\r\n");
}

TEST(XmlParser, RoundTripKeepsTheTree) {
    const char* doc =
        "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'v'>]>"
        "<r a='1 &lt; 2' b=\"q&quot;'\"><c NodeValue='7'>t&amp;t</c><!--x<y--><d/></r>";
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString(doc));
    TkwParser q;
    ASSERT_TRUE(q.LoadFromBytes(p.SaveToBytes()));
    ASSERT_EQ(q.ROOT().Count(), p.ROOT().Count());
    // Index 0 is the XML declaration, 1 the DOCTYPE and 2 the element. The comparison includes
    // children.
    for (int32_t i = 0; i < p.ROOT().Count(); ++i) {
        if (i == 1) continue;  // the DOCTYPE's value is its subset text, rewritten
        EXPECT_EQ(p.ROOT().GetNode(i)->Compare(q.ROOT().GetNode(i), true), 0) << i;
    }
    auto* dt = dynamic_cast<TkwNodeDocType*>(q.ROOT().GetNode(1));
    ASSERT_NE(dt, nullptr);
    ASSERT_NE(dt->Values(), nullptr);
    EXPECT_EQ(dt->Values()->GetNode(0)->ValueAsStr(), "v");
    // Compare does not look at text, so the text and the unescaped attribute values are checked
    // one by one.
    TkwNode* r = Root(q, 2);
    EXPECT_EQ(r->GetAttributeByName("a")->ValueAsStr(), "1 < 2");
    EXPECT_EQ(r->GetAttributeByName("b")->ValueAsStr(), "q\"'");
    EXPECT_EQ(r->GetChildNode(0)->TextAsStr(), "t&t");
    EXPECT_EQ(r->GetChildNode(1)->ValueAsStr(), "x<y");
}

TEST(XmlParser, RegisteredClassesByLocalName) {
    TkwParser p;
    // Registration decides which class the parser creates for an element. The prefix is ignored,
    // so "svg:circle" matches, and so is case, which makes the second registration a duplicate
    // that is dropped.
    p.RegisterClass("circle", [] { return std::make_unique<TkwNodeHTML>(); });
    p.RegisterClass("CIRCLE", [] { return std::make_unique<TkwNode>(); });  // first one stays
    ASSERT_TRUE(p.LoadFromString("<g><svg:circle r='1'/><rect/></g>"));
    TkwNode* g = Root(p);
    EXPECT_EQ(g->GetChildNode(0)->ClassID(), 2u);
    EXPECT_EQ(g->GetChildNode(0)->GetAttributeByName("r")->ValueAsInt(), 1);
    // An element without a registered class falls back to the plain node with class id 0.
    EXPECT_EQ(g->GetChildNode(1)->ClassID(), 0u);
    TkwParser copy;
    // Assign carries the registrations over, so the copy also creates the registered class.
    copy.Assign(p);
    ASSERT_TRUE(copy.LoadFromString("<Circle/>"));
    EXPECT_EQ(copy.ROOT().GetNode(0)->ClassID(), 2u);
}

TEST(XmlParser, ProgressAndStop) {
    std::string doc = "<r>";
    for (int i = 0; i < 2000; ++i) doc += "<item n='" + std::to_string(i) + "'/>";
    doc += "</r>";
    TkwParser p;
    int running = 0, starting = 0, ending = 0;
    p.OnProgress = [&](TProgressStage s, int32_t, int32_t) {
        // Each comparison adds 0 or 1, so the counters record how often a stage was reported.
        starting += s == psStarting;
        running += s == psRunning;
        ending += s == psEnding;
    };
    ASSERT_TRUE(p.LoadFromString(doc));
    EXPECT_EQ(starting, 1);
    EXPECT_EQ(ending, 1);
    EXPECT_GE(running, 10);
    // Progress is reported in coarse steps and not per element: 2000 items may cause at most 21
    // calls.
    EXPECT_LE(running, 21);

    int calls = 0;
    // Asks to stop from the 51st call on. Stopping is not a failure: the load returns true and
    // leaves the part read so far.
    p.StopRead = [&] { return ++calls > 50; };
    ASSERT_TRUE(p.LoadFromString(doc));
    EXPECT_LT(Root(p)->ChildNodesCount(), 2000);
}

TEST(XmlParser, DeepNestingEndsWithAnError) {
    std::string doc;
    for (int i = 0; i < 100000; ++i) doc += "<a>";
    TkwParser p;
    // Nesting has a limit somewhere between 500 and 100000 levels, and going beyond it is reported
    // as an error. The missing end tags are not the cause, since the 500 open elements below load.
    EXPECT_FALSE(p.LoadFromString(doc));
    EXPECT_FALSE(p.LastError().empty());
    std::string fine;
    for (int i = 0; i < 500; ++i) fine += "<a>";
    EXPECT_TRUE(p.LoadFromString(fine));
}

TEST(XmlParser, LenientScanning) {
    struct Case {
        const char* text;
        int32_t rootCount;
    };
    // An unterminated construct still gives a node, while stray brackets and end tags give none:
    // in "<a/></b><c/>" the end tag is skipped and two roots remain.
    const Case cases[] = {
        {"<a x='unterminated", 1}, {"<!-- never closed", 1}, {"<![CDATA[open", 1}, {"<<<<>>>>", 0},
        {"</a></b>", 0},           {"<a/></b><c/>", 2},      {"<!DOCTYPE [[[", 1}, {"<?", 0},
        {"<a b c d='1' e>", 1},
    };
    for (const auto& c : cases) {
        TkwParser p;
        EXPECT_TRUE(p.LoadFromString(c.text)) << c.text;
        EXPECT_EQ(p.ROOT().Count(), c.rootCount) << c.text;
    }
}

TEST(XmlParser, NodeReferencesAreTableIndexes) {
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString("<t>ab<s>x</s></t>"));
    TkwNodeSample* s = Root(p)->GetChildNode(0);
    // Asking for a reference enters the node in the parser's table, and the first entry gets index
    // 0. The outer \x01 marks separate the reference from surrounding text.
    std::string ref = p.NodeToRefStr(s);
    EXPECT_EQ(ref, std::string("\x01\x02") + "0\x01");
    // The literal is split because a hexadecimal escape takes in all following hex digits: written
    // together, \x02 and 0 would become one character.
    EXPECT_EQ(p.RefStrToNode("\x02"
                             "0"),
              s);
    EXPECT_TRUE(
        TkwParser::IsNodeRefStr("\x02"
                                "0"));
    // Anything that does not name an entry stays text; addresses are never read.
    const std::string forged[] = {
        "\x02"
        "1",
        "\x02"
        "7ffe12345678",
        "\x02",
        "\x02zz",
        "\x02"
        "-1",
        "0"};
    // Index 1 is refused because the table has one entry; the others are too long, empty, not a
    // number, negative or lack the leading mark.
    for (const auto& f : forged) EXPECT_EQ(p.RefStrToNode(f), nullptr);
    std::vector<std::string> items = {"ab",
                                      "\x02"
                                      "0",
                                      "\x02"
                                      "deadbeef",
                                      "cd"};
    // The valid reference is replaced by the text "x" of its node, the forged one is copied
    // unchanged, and all items are joined.
    EXPECT_EQ(p.ExpandNodeRefs(items),
              "abx\x02"
              "deadbeefcd");
    // A new load forgets the table.
    ASSERT_TRUE(p.LoadFromString("<t/>"));
    EXPECT_EQ(p.RefStrToNode("\x02"
                             "0"),
              nullptr);
}

TEST(XmlParser, DocumentCharactersCannotForgeReferences) {
    TkwParser p;
    ASSERT_TRUE(
        p.LoadFromString("<t v='\x01\x02"
                         "0\x01'>\x01\x02"
                         "0\x01</t>"));
    // The document contains exactly the characters of a reference to entry 0, but NodeToRefStr has
    // not been called since loading, so the table is empty.
    TkwNode* t = Root(p);
    EXPECT_EQ(t->TextAsStr(), "0");  // control characters leave content
    std::vector<std::string> items = {
        "\x02"
        "0"};
    EXPECT_EQ(p.ExpandNodeRefs(items), std::string("\x02"
                                                   "0"));  // no table entry yet
}

}  // namespace

namespace {

TEST(XmlParser, StreamsInAndOut) {
    platform::TMemoryStream in;
    in.WriteString("<?xml version='1.0' encoding='windows-1251'?><a>\xE0</a>");
    in.SetPosition(5);  // loading reads from the start whatever the position
    TkwParser p;
    ASSERT_TRUE(p.LoadFromStream(in));
    // E0 is a Cyrillic letter in windows-1251 and becomes D0 B0 in UTF-8, so the stream goes
    // through the same decoding as bytes.
    EXPECT_EQ(dynamic_cast<TkwNode*>(p.ROOT().GetNode(1))->TextAsStr(), "\xD0\xB0");
    platform::TMemoryStream out;
    ASSERT_TRUE(p.SaveToStream(out));
    EXPECT_EQ(out.Size(), static_cast<int64_t>(p.SaveToBytes().size()));
    TkwStringList items;
    items.Add("x");
    EXPECT_EQ(p.ExpandNodeRefs(items), "x");
}

}  // namespace

namespace {

// Each of these once rescanned the rest of the text per construct.
TEST(XmlParser, UnterminatedConstructsStayLinear) {
    std::string comments = "<r>";
    std::string sections = "<r>";
    // Neither string contains a proper terminator. Each construct must still end on its own,
    // giving 100000 children, instead of the first one swallowing the rest.
    for (int i = 0; i < 100000; ++i) {
        comments += "<!--a>";
        sections += "<![CDATA[x]]";
    }
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString(comments));
    EXPECT_EQ(dynamic_cast<TkwNode*>(p.ROOT().GetNode(0))->ChildNodesCount(), 100000);
    ASSERT_TRUE(p.LoadFromString(sections));
    EXPECT_EQ(dynamic_cast<TkwNode*>(p.ROOT().GetNode(0))->ChildNodesCount(), 100000);
    EXPECT_EQ(dynamic_cast<TkwNode*>(p.ROOT().GetNode(0))->GetChildNode(5)->ValueAsStr(), "x");
}

}  // namespace

namespace {

TEST(XmlParser, ManyAmpersandsWithDeclaredEntities) {
    // If each ampersand searched ahead to the next semicolon, about a million of them would cost
    // some 500 billion steps.
    std::string doc = "<!DOCTYPE a [<!ENTITY e 'x'>]><a>" + std::string(1 << 20, '&') + ";&e;</a>";
    TkwParser p;
    ASSERT_TRUE(p.LoadFromString(doc));
    std::string text = dynamic_cast<TkwNode*>(p.ROOT().GetNode(1))->TextAsStr();
    // The ampersands stay as they are, 1048576 of them, and ";" and the expanded "x" add two more
    // characters.
    EXPECT_EQ(text.size(), (1u << 20) + 2);
    EXPECT_EQ(text.substr(text.size() - 2), ";x");
}

}  // namespace
