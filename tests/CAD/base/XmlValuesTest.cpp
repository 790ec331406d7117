/*
 * Exercises TkwData, a value that carries its own type, along with the free functions that parse
 * and write numbers, colours, units, entities, handles, Base64 and delimited lists. Most TkwData
 * tests store a text, read it through a typed getter and then look at ValueType(), because a
 * successful read can replace the stored text with the converted value. A test that reuses one
 * object therefore depends on the order of its calls. The table-driven tests print the input or a
 * label on failure, so the failing row can be found.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "CAD/base/XmlValues.h"

using namespace ravlin;

namespace {

// The first typed read converts in place: after ValueAsInt() the object holds an integer and no
// longer the text "10". That is why the later read as Double throws, although the original text
// would have parsed as one.
TEST(XmlValues, TextConvertsOnceAndKeepsItsType) {
    TkwData d;
    d.SetValueAsStr("10");
    EXPECT_EQ(d.ValueAsInt(), 10);
    EXPECT_EQ(d.ValueType(), dtInteger);
    EXPECT_THROW(d.ValueAsDouble(), EkwConvertError);
    // EXPECT_THROW swallows the exception, so the read is repeated here to get at its message.
    try {
        d.ValueAsDouble();
    } catch (const EkwConvertError& e) {
        EXPECT_STREQ(e.what(), "Incorrect type value!");
    }
}

// Reading 10 out of "10mm" must not replace the text, or the unit would be lost and Measurements()
// could no longer answer umMM. The read as integer does not throw here; it gives 0 and leaves the
// type alone too.
TEST(XmlValues, TextWithUnitStaysText) {
    TkwData d;
    d.SetValueAsStr("10mm");
    EXPECT_EQ(d.ValueAsDouble(), 10);
    EXPECT_EQ(d.ValueType(), dtString);
    EXPECT_EQ(d.Measurements(), umMM);
    EXPECT_EQ(d.ValueAsInt(), 0);  // "10mm" is not a decimal integer
    EXPECT_EQ(d.ValueType(), dtString);
}

TEST(XmlValues, TypeChangeRules) {
    TkwData d;
    d.SetValueAsDouble(1.5);
    // Single and Double may replace each other in both directions, and the stored type follows the
    // last setter. An integer over a Double is refused with an exception.
    d.SetValueAsSingle(2);
    EXPECT_EQ(d.ValueType(), dtSingle);
    EXPECT_FLOAT_EQ(d.ValueAsSingle(), 2);
    d.SetValueAsDouble(1.5);
    EXPECT_THROW(d.SetValueAsInt(1), EkwConvertError);
    EXPECT_EQ(d.ValueAsDouble(), 1.5);         // the old value is kept
    EXPECT_FLOAT_EQ(d.ValueAsSingle(), 1.5f);  // a Single reads from a Double
    d.SetValueAsStr("x");
    EXPECT_EQ(d.ValueType(), dtString);
    d.SetValueAsInt(3);  // from text anything goes
    EXPECT_EQ(d.ValueAsStr(), "3");
}

struct TextFormCase {
    const char* what;
    void (*set)(TkwData&);
    const char* text;
};

TEST(XmlValues, TextFormOfEveryType) {
    // Colours are stored with red in the low byte but written red first and without leading zeros.
    // Blue, stored as 0xFF0000, turns into 0x0000FF and is written "#FF"; black is "#0".
    const TextFormCase cases[] = {
        {"undefined", [](TkwData&) {}, ""},
        {"bool", [](TkwData& d) { d.SetValueAsBool(true); }, "true"},
        {"byte", [](TkwData& d) { d.SetValueAsByte(200); }, "200"},
        {"word", [](TkwData& d) { d.SetValueAsWord(65535); }, "65535"},
        {"integer", [](TkwData& d) { d.SetValueAsInt(-7); }, "-7"},
        {"int64", [](TkwData& d) { d.SetValueAsInt64(-9000000000LL); }, "-9000000000"},
        {"colour red", [](TkwData& d) { d.SetValueAsColor(0x0000FF); }, "#FF0000"},
        {"colour blue", [](TkwData& d) { d.SetValueAsColor(0xFF0000); }, "#FF"},
        {"colour black", [](TkwData& d) { d.SetValueAsColor(0); }, "#0"},
        {"handle", [](TkwData& d) { d.SetValueAsHandle(0x1A2B); }, "$1A2B"},
        {"single", [](TkwData& d) { d.SetValueAsSingle(0.5f); }, "0.5"},
        {"double", [](TkwData& d) { d.SetValueAsDouble(0.1); }, "0.1"},
        {"double large", [](TkwData& d) { d.SetValueAsDouble(1e20); }, "1E20"},
        {"pointer", [](TkwData& d) { d.SetValueAsPointer(0xAB); }, "$000000AB"},
        {"point",
         [](TkwData& d) {
             d.SetValueAsPoint({3, -4});
         },
         "3,-4"},
        {"2d point",
         [](TkwData& d) {
             d.SetValueAsF2DPoint({1.5, 2});
         },
         "1.5,2"},
        {"point z=0",
         [](TkwData& d) {
             // A point with Z equal to 0 is written with two numbers, the same text as a 2D point.
             d.SetValueAsFPoint({1.5, 2, 0});
         },
         "1.5,2"},
        {"point z",
         [](TkwData& d) {
             d.SetValueAsFPoint({1.5, 2, 3});
         },
         "1.5,2,3"},
        {"rect",
         [](TkwData& d) {
             d.SetValueAsRect({1, 2, 3, 4});
         },
         "1,2,3,4"},
        {"2d box",
         [](TkwData& d) {
             d.SetValueAsF2DRect({0, 1, 2.5, 3});
         },
         "0,1,2.5,3"},
        {"box",
         [](TkwData& d) {
             // Unlike a point, a box keeps its zero Z values, so all six numbers are written.
             d.SetValueAsFRect({0, 0, 0, 1, 1, 0});
         },
         "0,0,0,1,1,0"},
        {"version",
         [](TkwData& d) {
             // The parts are two integers joined by a dot: minor version 10 stays "10" and is not
             // shortened like a decimal fraction.
             d.SetValueAsVersion({2, 10});
         },
         "2.10"},
        {"CAD colour rgb",
         [](TkwData& d) {
             // The text has three fields parted by semicolons: colour type, value, name. An RGB
             // value is turned red first and written in hex after "$", so 0xFF0000 gives "$FF"; an
             // index is written in decimal. The last semicolon stays when the name is empty.
             d.SetValueAsColorCAD({acRGBColor, 0xFF0000, ""});
         },
         "1;$FF;"},
        {"CAD colour index",
         [](TkwData& d) {
             d.SetValueAsColorCAD({acIndexColor, 7, "book"});
         },
         "0;7;book"},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, since a value that already has a type can refuse a setter
        // of another type.
        TkwData d;
        c.set(d);
        EXPECT_EQ(d.ValueAsStr(), c.text) << c.what;
    }
}

TEST(XmlValues, TextToStructuredValues) {
    TkwData d;
    d.SetValueAsStr("1.5,2");
    EXPECT_EQ(d.ValueAsFPoint(), (TFPoint{1.5, 2, 0}));
    EXPECT_EQ(d.ValueType(), dtTFPoint);

    // Setting text is accepted whatever type the last read left behind, so one object serves all
    // the cases. Parts that are missing at the end become 0, here the sixth number.
    d.SetValueAsStr("1,2,3,4,5");
    EXPECT_EQ(d.ValueAsFRect(), (TFRect{1, 2, 3, 4, 5, 0}));
    d.SetValueAsStr("1,2,3,4");
    EXPECT_EQ(d.ValueAsF2DRect(), (TF2DRect{1, 2, 3, 4}));
    // A part that is not a number counts as 0 and does not throw.
    d.SetValueAsStr("7,x");
    EXPECT_EQ(d.ValueAsPoint(), (TPoint{7, 0}));
    // An empty part still takes its place: 3 and 4 stay the third and fourth numbers.
    d.SetValueAsStr("1,,3,4");
    EXPECT_EQ(d.ValueAsRect(), (TRect{1, 0, 3, 4}));
    // The text is split at the dot into 3 and 7, not read as the number 3.7.
    d.SetValueAsStr("3.7");
    EXPECT_EQ(d.ValueAsVersion(), (TkwVersion{3, 7}));
    d.SetValueAsStr("1,2,3,4,5,6,7,8");  // more parts than fields
    EXPECT_EQ(d.ValueAsFRect(), (TFRect{1, 2, 3, 4, 5, 6}));
}

TEST(XmlValues, ColourText) {
    TkwData d;
    d.SetValueAsStr("#FF0000");
    EXPECT_EQ(d.ValueAsColor(), 0x0000FFu);
    EXPECT_EQ(d.ValueType(), dtColor);
    // The hex field is red first as well, so "$FF" is blue and is stored as 0xFF0000.
    d.SetValueAsStr("1;$FF;");
    EXPECT_EQ(d.ValueAsColorCAD(), (TkwColorCAD{acRGBColor, 0xFF0000, ""}));
    d.SetValueAsStr("no semicolon");
    EXPECT_EQ(d.ValueAsColorCAD().Color, 256u);
}

TEST(XmlValues, BooleanText) {
    TkwData d;
    d.SetValueAsStr("TRUE");
    EXPECT_TRUE(d.ValueAsBool());
    EXPECT_EQ(d.ValueType(), dtBool);
    // Only the words count as booleans, in any case; "1" throws, and the failed read leaves the
    // text in place.
    d.SetValueAsStr("1");
    EXPECT_THROW(d.ValueAsBool(), EkwConvertError);
    EXPECT_EQ(d.ValueType(), dtString);
}

TEST(XmlValues, HandleText) {
    // The prefix "#" or "$" is optional. A single character reads as 0 even if it is a hex digit,
    // and sixteen digits F fill all 64 bits.
    const std::pair<const char*, uint64_t> cases[] = {
        {"1A", 26}, {"#1A", 26}, {"$1A", 26}, {"A", 0}, {"", 0}, {"FFFFFFFFFFFFFFFF", ~0ull}};
    for (auto [text, value] : cases) {
        TkwData d;
        d.SetValueAsStr(text);
        EXPECT_EQ(d.ValueAsHandle(), value) << text;
    }
    TkwData bad;
    bad.SetValueAsStr("zz");
    EXPECT_THROW(bad.ValueAsHandle(), EkwConvertError);
    bad.SetValueAsStr("10000000000000000");  // 17 digits do not fit
    EXPECT_THROW(bad.ValueAsHandle(), EkwConvertError);
}

TEST(XmlValues, EntitiesInTextForms) {
    TkwData d;
    d.SetValueAsStr("a<b");
    EXPECT_EQ(d.ValueAsText(), "a&lt;b");
    // Decoding makes one pass: "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
    d.SetValueAsText("a&amp;lt;b");
    EXPECT_EQ(d.ValueAsStr(), "a&lt;b");
    // The character reference is resolved before escaping; otherwise its ampersand would come out
    // as "&amp;#65;".
    d.SetValueAsStr("&#65;&\"'>");
    EXPECT_EQ(d.ValueAsText(), "A&amp;&quot;&apos;&gt;");
}

TEST(XmlValues, CopyAndCompare) {
    TkwData a;
    a.SetValueAsFPoint({1, 2, 3});
    TkwData b(a);
    // The source is changed after the copy to show that b does not share its point.
    a.SetValueAsFPoint({4, 5, 6});
    EXPECT_EQ(b.ValueAsFPoint(), (TFPoint{1, 2, 3}));
    TkwData x, y;
    x.SetValueAsStr("ABC");
    y.SetValueAsStr("abc");
    EXPECT_EQ(x.Compare(y, false), 0);
    EXPECT_LT(x.Compare(y, true), 0);
}

TEST(XmlValues, StrToFloatDot) {
    // The longest valid number at the start counts and the rest is ignored: "1e" gives 1 because
    // the exponent has no digits. Two signs give 0, and so does a number too large for a double,
    // such as 1e999.
    const std::pair<const char*, double> cases[] = {
        {" -1.5e3x", -1500}, {"1.2.3", 1.2}, {"--1", 0},    {"+-1", 0},  {"12.5mm", 12.5},
        {"1e", 1},           {"abc", 0},     {"", 0},       {".5", 0.5}, {"-.5e-1", -0.05},
        {"1e999", 0},        {"7 ", 7},      {"1e+2", 100},
    };
    for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(StrToFloatDot(text), value) << text;
}

TEST(XmlValues, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
    TkwData d;
    d.SetValueAsDouble(2.5);
    EXPECT_EQ(d.ValueAsStr(), "2.5");
    EXPECT_EQ(StrToFloatDot("2.5"), 2.5);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XmlValues, EntityEncodingOrder) {
    std::string s = "&<>'\"\xC2\xB0";
    // The ampersand has to be encoded first, or the "&" of a fresh "&lt;" would be escaped again.
    // The bytes C2 B0 are the degree sign in UTF-8.
    ReplaceXMLEntities(false, s, 8);
    EXPECT_EQ(s, "&amp;&lt;&gt;&apos;&quot;&deg;");
    ReplaceXMLEntities(true, s, 8);
    EXPECT_EQ(s, "&<>'\"\xC2\xB0");
    std::string t = "&deg;&amp;";
    ReplaceXMLEntities(true, t, 4);  // only the five
    EXPECT_EQ(t, "&deg;&");
    EXPECT_EQ(DecodeXMLText("&amp;lt;"), "&lt;");
}

TEST(XmlValues, CharacterReferences) {
    // With true the character is written as UTF-8, with false as "\U+" and four hex digits: 65 is
    // 0x41, hence 0041.
    EXPECT_EQ(ConvertCharRefs("&#65;", true), "A");
    EXPECT_EQ(ConvertCharRefs("&#65;", false), "\\U+0041");
    EXPECT_EQ(ConvertCharRefs("&#x3b1;", false), "\\U+03b1");
    EXPECT_EQ(ConvertCharRefs("&#x3b1;", true), "\xCE\xB1");
    EXPECT_EQ(ConvertCharRefs("a&#;b", true), "ab");
    EXPECT_EQ(ConvertCharRefs("x&#66", true), "xB");  // runs to the end
    EXPECT_EQ(ConvertCharRefs("&#128512;", true), "\xF0\x9F\x98\x80");
    // Not numbers or not characters: kept as they are.
    EXPECT_EQ(ConvertCharRefs("&#abc;x", true), "&#abc;x");
    EXPECT_EQ(ConvertCharRefs("&#xZZ;", false), "&#xZZ;");
    // Zero, a surrogate and 1114112 (0x110000, one above the last code point 0x10FFFF) are not
    // usable characters.
    EXPECT_EQ(ConvertCharRefs("&#0;&#xD800;&#1114112;", true), "&#0;&#xD800;&#1114112;");
}

TEST(XmlValues, Units) {
    const std::pair<const char*, TkwUnitsOfMeasurements> cases[] = {
        {"12px", umPX},  {"50%", umPR},     {"3", umUndefined}, {"5em", umEM}, {"10mm", umMM},
        {" 2in ", umIN}, {"", umUndefined}, {"4m", umM},        {"1pt", umPT}};
    for (auto [text, unit] : cases) EXPECT_EQ(StrToUnitsOfMeasurements(text), unit) << text;
}

TEST(XmlValues, ColourValues) {
    const uint32_t red = 0x0000FF;  // red in the low byte
    for (const char* text : {"#f00", "#ff0000", "red", "clred", "rgb(255,0,0)", " Red;"})
        EXPECT_EQ(ParseColorValue(text), red) << text;
    // "none" gives a value beyond 24 bits, so it differs from black; unknown and empty text both
    // give 0, which is black.
    EXPECT_EQ(ParseColorValue("none"), 0x1FFFFFFFu);
    EXPECT_EQ(ParseColorValue("unknowncolour"), 0u);
    EXPECT_EQ(ParseColorValue(""), 0u);
    // Red 0, green 128 in the middle byte and blue 255 in the high byte make 0xFF8000.
    EXPECT_EQ(ParseColorValue("rgb(0, 128, 255)"), 0xFF8000u);
    // ColorByName keeps red in the high byte, the reverse of ParseColorValue.
    EXPECT_EQ(ColorByName("CornflowerBlue"), 0x6495EDu);
    // Every keyword of the SVG list, also the second spellings of one colour.
    const struct {
        const char* name;
        uint32_t rgb;
    } keywords[] = {
        {"cyan", 0x00FFFF},      {"aqua", 0x00FFFF},           {"magenta", 0xFF00FF},
        {"fuchsia", 0xFF00FF},   {"grey", 0x808080},           {"gray", 0x808080},
        {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},      {"darkslategrey", 0x2F4F4F},
        {"dimgrey", 0x696969},   {"bisque", 0xFFE4C4},         {"blanchedalmond", 0xFFEBCD},
        {"slategrey", 0x708090}, {"lightslategrey", 0x778899}, {"darkgrey", 0xA9A9A9},
    };
    for (const auto& k : keywords) EXPECT_EQ(ColorByName(k.name), k.rgb) << k.name;
    EXPECT_EQ(ExpandShortHexColor("#abc"), 0xAABBCCu);
}

TEST(XmlValues, TagNames) {
    EXPECT_EQ(GetTagIDByName("CX"), idCX);
    EXPECT_EQ(GetTagIDByName("stroke-width"), idStrokeWidth);
    EXPECT_EQ(GetTagIDByName("opacity"), idOpacity);
    EXPECT_EQ(GetTagIDByName("nope"), idUndefined);
    EXPECT_EQ(GetTagIDByName(""), idUndefined);
    EXPECT_EQ(TagName(idViewBox), "viewbox");
}

TEST(XmlValues, CharsetNamesAndHexPrefix) {
    int32_t cp = 0;
    EXPECT_TRUE(GetCodePageByCharsetName("Windows-1251", cp));
    EXPECT_EQ(cp, 1251);
    EXPECT_FALSE(GetCodePageByCharsetName("no-such-charset", cp));
    EXPECT_EQ(NormalizeHexPrefix("#1A"), "$1A");
    EXPECT_EQ(NormalizeHexPrefix("1A"), "$1A");
    EXPECT_EQ(NormalizeHexPrefix("$1A"), "$1A");
    EXPECT_EQ(NormalizeHexPrefix("A"), "");
}

TEST(XmlValues, Base64) {
    EXPECT_EQ(DecodeBase64("aGVsbG8gd29ybGQ="), "hello world");
    EXPECT_EQ(DecodeBase64(std::vector<std::string>{"aGVsbG8g", "d29y", "bGQ="}), "hello world");
    EXPECT_EQ(DecodeBase64("aG Vs\r\nbG8="), "hello");
    EXPECT_EQ(DecodeBase64("QQ=="), "A");  // two characters: one byte
    EXPECT_EQ(DecodeBase64("QQ"), "A");
    EXPECT_EQ(DecodeBase64("QUI"), "AB");  // three characters: two bytes
    // 5000 characters are 1250 groups of four, each giving three bytes: 3750.
    std::string big(5000, 'A');
    EXPECT_EQ(DecodeBase64(big).size(), 3750u);
}

}  // namespace

namespace {

std::vector<std::string> Items(const TkwStringList& list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list.Strings(i));
    return v;
}

TEST(XmlValues, DelimiterChoiceAndSplitting) {
    struct Case {
        const char* text;
        const char* delimiter;
        const char* chosen;
        std::vector<std::string> items;
    };
    // The wanted delimiter is used if the text has it, otherwise a comma, then a blank. "1,2 3" is
    // thus cut at the comma only, and empty text keeps the wanted one. Empty items survive between
    // semicolons but not between blanks.
    const Case cases[] = {
        {"1;2;3", ";", ";", {"1", "2", "3"}},  {"1,2 3", ";", ",", {"1", "2 3"}},
        {"1  2 3", ";", " ", {"1", "2", "3"}},  // repeated blanks give no empty items
        {"1  2", ",", " ", {"1", "2"}},        {"", ";", ";", {}},
        {"a;;b", ";", ";", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        TkwStringList list;
        // The choice is kept in the list's LineBreak. SetTextWithDelimiter is given no delimiter
        // of its own, so this call has to come first.
        ChooseDelimiter(list, c.text, c.delimiter);
        EXPECT_EQ(list.LineBreak(), c.chosen) << c.text;
        SetTextWithDelimiter(list, c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
}

}  // namespace
