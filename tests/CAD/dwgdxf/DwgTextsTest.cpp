// The text entities of R13 to R2018 on records built here: texts with and without their
// optional fields, attributes, shapes, multi-line texts and tolerances with their
// dimension-style overrides.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "CAD/dwgdxf/DwgStringReader.h"
#include "CAD/dwgdxf/DwgTexts.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/MText.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Text.h"
#include "DwgEntityFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// Writes the count, then one byte per character, with no terminator of its own. "VAL" gives a
// count of 3 and three bytes. A caller whose record needs a closing NUL puts it into the string,
// where it is counted like any other character.
void WriteText8(TkwDWGBits& b, std::string_view s) {
    b.WriteBS(int32_t(s.size()));
    for (char ch : s) b.WriteRC(ch);
}

// The common handles of the records here, then the style (or dimension style) handle.
void LayerAndStyle(TkwDWGBits& b, TkwDWGVersion v) {
    // Versions before R2004 carry one more handle, a null one with code 3, ahead of the layer.
    // Leaving it out would make the layer be read in its place and shift the style as well.
    if (v < acR2004) b.WriteHandle(0, 3);
    b.WriteHandle(0x10, 5);
    b.WriteHandle(0, 5);
}

// An R2000 text whose data flags say which fields follow.
void WriteText2000(TkwDWGBits& b, uint8_t flags, std::string_view text) {
    // A set bit means that its field is left out. 0xFF therefore leaves just the insertion point,
    // extrusion, thickness, height and text, while 0x00 writes the whole record. The tests below
    // use these two extremes.
    b.WriteRC(flags);
    if (!(flags & 1)) b.WriteRD(7);  // elevation
    b.WriteRD(1);
    b.WriteRD(2);
    if (!(flags & 2)) {
        // The second argument is the default that the stored double is relative to, here the
        // insertion point's 1 and 2 written above. If those coordinates change, these defaults
        // must change with them, or the alignment point decodes wrongly.
        b.WriteDD(5, 1);
        b.WriteDD(6, 2);
    }
    b.WriteBit(true);  // extrusion 0, 0, 1
    b.WriteBit(true);  // thickness 0
    // Angles are stored in radians and read back in degrees: pi / 12 is the oblique angle of 15,
    // and pi / 2 on the next line the rotation of 90.
    if (!(flags & 4)) b.WriteRD(std::numbers::pi / 12);
    if (!(flags & 8)) b.WriteRD(std::numbers::pi / 2);
    b.WriteRD(2.5);
    if (!(flags & 16)) b.WriteRD(0.75);
    WriteText8(b, text);
    // Generation value 2 is what the test sees as Backward(). The two values after it are the
    // horizontal and vertical alignment, 1 and 3.
    if (!(flags & 32)) b.WriteBS(2);
    if (!(flags & 64)) b.WriteBS(1);
    if (!(flags & 128)) b.WriteBS(3);
}

// Builds the bytes of a whole file from the records. The reading itself is done by the
// EntityReader that each test sets up on the result.
Bytes ReadFile(TkwDWGVersion v, const std::vector<EntitySpec>& specs) {
    return EntityFile(v, specs);
}

TEST(DwgTexts, TextFieldsFollowTheirDataFlags) {
    const Bytes file = ReadFile(
        acR2000, {EntitySpec{1,
                             0x100,
                             {},
                             [](TkwDWGBits& b, TkwDWGVersion) { WriteText2000(b, 0xFF, "a\\Pb"); },
                             LayerAndStyle},
                  EntitySpec{1,
                             0x101,
                             {},
                             [](TkwDWGBits& b, TkwDWGVersion) { WriteText2000(b, 0x00, "x^Jy"); },
                             LayerAndStyle}});
    EntityReader reader(nullptr, file);
    // The version passed here has to match the one the file was built for, and objects can be
    // looked up by handle only after this call.
    reader.ReadAs(acR2000);
    EXPECT_EQ(reader.StoredError(), "");
    auto* bare = reader.Object<TkwDXFText>(0x100);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Text(), "a\\Pb");  // control sequences stay as written
    EXPECT_EQ(bare->Height(), 2.5);
    // The width factor was left out of this record, so the expected 1 is the reader's default. The
    // zero elevation, alignment point and rotation around it are defaults too.
    EXPECT_EQ(bare->Scale(), 1);
    EXPECT_EQ(bare->Point(), (TFPoint{1, 2, 0}));
    EXPECT_EQ(bare->Point1(), (TFPoint{0, 0, 0}));
    EXPECT_EQ(bare->Rotation(), 0);
    auto* full = reader.Object<TkwDXFText>(0x101);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Text(), "x^Jy");
    EXPECT_EQ(full->Point(), (TFPoint{1, 2, 7}));
    // Only x and y are stored for the alignment point. Its z of 7 comes from the elevation, which
    // both points share.
    EXPECT_EQ(full->Point1(), (TFPoint{5, 6, 7}));
    EXPECT_EQ(full->Scale(), 0.75);
    EXPECT_NEAR(full->ObliqueAngle(), 15, 1e-5);
    EXPECT_NEAR(full->Rotation(), 90, 1e-5);
    EXPECT_TRUE(full->Backward());
    EXPECT_EQ(full->HAlign(), 1);
    EXPECT_EQ(full->VAlign(), 3);
}

TEST(DwgTexts, R14TextsAttributesAndShapes) {
    // R14 has no data flags, so each field is written, in the same order as in WriteText2000.
    // Attributes begin with the same fields, so this part is shared and the callers append the tag
    // and what follows it.
    const auto r14Text = [](TkwDWGBits& b) {
        b.WriteBD(3);  // elevation
        b.WriteRD(1);
        b.WriteRD(2);
        b.WriteRD(4);
        b.WriteRD(5);
        b.Write3BD({0, 0, 1});
        // Thickness, oblique angle and rotation are all zero; height 2 and width factor 1 come
        // next.
        b.WriteBD(0);
        b.WriteBD(0);
        b.WriteBD(0);
        b.WriteBD(2);
        b.WriteBD(1);
        WriteText8(b, "VAL");
        b.WriteBS(0);
        b.WriteBS(0);
        b.WriteBS(2);
    };
    const Bytes file = ReadFile(
        acR14,
        {EntitySpec{1, 0x100, {}, [&](TkwDWGBits& b, TkwDWGVersion) { r14Text(b); }, LayerAndStyle},
         EntitySpec{3,
                    0x101,
                    {},
                    [&](TkwDWGBits& b, TkwDWGVersion) {
                        r14Text(b);
                        WriteText8(b, "TAG");
                        b.WriteBS(0);
                        // Flag value 8 is read back as Preset(). The prompt that follows belongs
                        // to the definition alone; the attribute record below ends with its flags.
                        b.WriteRC(uint8_t(8));
                        WriteText8(b, "prompt");
                    },
                    LayerAndStyle},
         EntitySpec{2,
                    0x102,
                    {},
                    [&](TkwDWGBits& b, TkwDWGVersion) {
                        r14Text(b);
                        WriteText8(b, "TAG");
                        b.WriteBS(0);
                        // Flag value 1 is read back as NotAppear().
                        b.WriteRC(uint8_t(1));
                    },
                    LayerAndStyle},
         EntitySpec{33,
                    0x103,
                    {},
                    [](TkwDWGBits& b, TkwDWGVersion) {
                        b.Write3BD({1, 2, 0});
                        b.WriteBD(3);
                        b.WriteBD(std::numbers::pi);
                        b.WriteBD(0.5);
                        b.WriteBD(0);
                        b.WriteBD(0);
                        // The number does not fit in 16 bits on purpose: of 0x10005 only the low
                        // half, 5, is expected back as the shape number.
                        b.WriteBS(0x10005);
                        b.Write3BD({0, 0, 1});
                    },
                    LayerAndStyle}});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR14);
    EXPECT_EQ(reader.StoredError(), "");
    auto* text = reader.Object<TkwDXFText>(0x100);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Point(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(text->Point1(), (TFPoint{4, 5, 3}));
    EXPECT_EQ(text->VAlign(), 2);
    auto* attdef = reader.Object<TkwDXFAttdef>(0x101);
    ASSERT_NE(attdef, nullptr);
    EXPECT_EQ(attdef->Tag(), "TAG");
    EXPECT_EQ(attdef->Value(), "VAL");
    // A definition shows its tag as its text and keeps the stored text as its value, whereas the
    // attribute below shows "VAL" itself.
    EXPECT_EQ(attdef->Text(), "TAG");
    EXPECT_TRUE(attdef->Preset());
    auto* attrib = reader.Object<TkwDXFAttrib>(0x102);
    ASSERT_NE(attrib, nullptr);
    EXPECT_EQ(attrib->Tag(), "TAG");
    EXPECT_EQ(attrib->Text(), "VAL");
    EXPECT_TRUE(attrib->NotAppear());
    auto* shape = reader.Object<TkwDXFShape>(0x103);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Height(), 3);
    EXPECT_EQ(shape->Scale(), 0.5);
    EXPECT_NEAR(shape->Rotation(), 180, 1e-5);
    EXPECT_EQ(shape->ShapeNumber(), 5);
}

// An R14 tolerance of height 2.5 and gap 0.625 with an overall scale in its DSTYLE data.
EntitySpec Tolerance14(uint64_t handle, double scale) {
    return EntitySpec{46,
                      handle,
                      {},
                      [](TkwDWGBits& b, TkwDWGVersion) {
                          b.WriteBS(0);
                          b.WriteBD(2.5);
                          b.WriteBD(0.625);
                          b.Write3BD({1, 2, 0});
                          b.Write3BD({1, 0, 0});
                          b.Write3BD({0, 0, 1});
                          // The NUL is added separately because building a string from a literal
                          // stops at the first NUL. The stored count is 9: eight characters and
                          // the terminator, which must not turn up in the text read back.
                          WriteText8(b, std::string("a\tb\r\nc\nd") + '\0');
                      },
                      LayerAndStyle,
                      [scale](TkwDWGBits& b) {
                          // The items go into a buffer of their own because their size in bytes is
                          // written before them. Here it comes to 32: 10 for the name, 2 for each
                          // brace, 9 for the three 16-bit items and 9 for the scale.
                          TkwDWGBits items;
                          items.WriteRC(uint8_t(0));  // "DSTYLE"
                          items.WriteRS(6);
                          items.WriteRC(uint8_t(30));
                          items.WriteBytes("DSTYLE", 6);
                          items.WriteRC(uint8_t(2));  // "{"
                          items.WriteRC(uint8_t(0));
                          items.WriteRC(uint8_t(70));
                          // Overrides come in pairs, a dimension variable's number and then its
                          // value, each behind a byte giving its type. 176 with 5 sets the
                          // dimension line colour, and 40 with the double sets the overall scale.
                          items.WriteRS(176);
                          items.WriteRC(uint8_t(70));
                          items.WriteRS(5);
                          items.WriteRC(uint8_t(70));
                          items.WriteRS(40);
                          items.WriteRC(uint8_t(40));
                          items.WriteRD(scale);
                          items.WriteRC(uint8_t(2));  // "}"
                          items.WriteRC(uint8_t(1));
                          b.WriteBS(static_cast<int32_t>(items.Size()));
                          // The application that owns the data. It has to be the handle the test
                          // passes to UseACAD, or the overrides are not taken as ACAD's.
                          b.WriteHandle(0x12, 5);
                          b.WriteBytes(items.Bytes().data(), items.Size());
                          // A size of zero ends the list of extended data.
                          b.WriteBS(0);
                      }};
}

// Lets a test state the handle of the ACAD application directly, so that extended data stored
// under that handle is recognised.
class ToleranceReader : public EntityReader {
public:
    using EntityReader::EntityReader;
    void UseACAD(uint64_t handle) { SetACADAppID(handle); }
};

TEST(DwgTexts, R14ToleranceSizesDivideByTheScale) {
    struct Case {
        double scale, height, gap;
    };
    // A scale of 0 divides by 1.
    for (const Case& c : {Case{2, 1.25, 0.3125}, Case{0, 2.5, 0.625}, Case{1, 2.5, 0.625}}) {
        SCOPED_TRACE(c.scale);
        const Bytes file = ReadFile(acR14, {Tolerance14(0x100, c.scale)});
        ToleranceReader reader(nullptr, file);
        // Must come before ReadAs, since the overrides are interpreted while the record is read.
        reader.UseACAD(0x12);
        reader.ReadAs(acR14);
        EXPECT_EQ(reader.StoredError(), "");
        auto* t = reader.Object<TkwDXFTolerance>(0x100);
        ASSERT_NE(t, nullptr);
        // With a scale of 2, the stored 2.5 becomes 1.25 and the gap of 0.625 becomes 0.3125.
        EXPECT_DOUBLE_EQ(t->Height(), c.height);
        EXPECT_DOUBLE_EQ(t->GAP(), c.gap);
        EXPECT_EQ(t->DimlineColor().Color, 5u);
        EXPECT_EQ(t->Text(), "a^Ib\\Pc^Jd");
        EXPECT_EQ(t->Point1(), (TFPoint{1, 0, 0}));
    }
}

TEST(DwgTexts, TextStringsAreReadAsWrittenInEachVersion) {
    // R2007 and later: UTF-16 from the string stream; before: 8-bit in the code page.
    TkwDWGBits wide;
    wide.WriteBS(3);
    for (char16_t ch : std::u16string(u"\\P\u00E9")) wide.WriteRS(uint16_t(ch));
    TkwDWGBits narrow;
    narrow.WriteBS(3);
    // 0xE9 is the same accented letter in the Windows-1252 code page as U+00E9 in the wide text,
    // so both cases must give one and the same string.
    for (uint8_t ch : {uint8_t('\\'), uint8_t('P'), uint8_t(0xE9)}) narrow.WriteRC(ch);
    struct Case {
        TkwDWGVersion v;
        const TkwDWGBits* bits;
    };
    for (const Case& c : {Case{acR2007, &wide}, Case{acR2004, &narrow}}) {
        SCOPED_TRACE(int(c.v));
        // The cursor starts at the count, so ReadText has to consume the length as well as the
        // characters.
        TkwBitCursor cursor = MakeBitCursor(c.bits->Bytes());
        TdwgText text;
        TdwgStringReader& strings = text.CreateStringReader(&cursor, c.v);
        std::string s;
        strings.ReadText(s);
        EXPECT_EQ(s, "\\P\u00E9");
    }
}

TEST(DwgTexts, R2018AttributesSkipTheirKindAndReadTextsAsUtf16) {
    const Bytes file = ReadFile(
        acR2018, {EntitySpec{2,
                             0x100,
                             {},
                             [](TkwDWGBits& b, TkwDWGVersion) {
                                 b.WriteRC(uint8_t(0xFF));  // only the fields that are always there
                                 b.WriteRD(1);
                                 b.WriteRD(2);
                                 b.WriteBit(true);  // extrusion 0, 0, 1
                                 b.WriteBit(true);  // thickness 0
                                 b.WriteRD(2.5);
                                 b.WriteRC(uint8_t(0));  // version
                                 // This byte has to be consumed even though nothing checks its
                                 // value. Otherwise the field length and flags after it would be
                                 // read from the wrong place, and Preset() and LockPosition()
                                 // would fail.
                                 b.WriteRC(uint8_t(1));  // attribute kind: single line
                                 b.WriteBS(0);           // field length
                                 b.WriteRC(uint8_t(8));  // flags
                                 b.WriteBit(true);       // lock position
                             },
                             LayerAndStyle,
                             {},
                             [](TkwDWGBits& b, TkwDWGVersion) {
                                 // The texts are written apart from the other fields, in the order
                                 // they are read: the value first, then the tag.
                                 WriteWide(b, u"\\P\u00E9");
                                 WriteWide(b, u"TAG");
                             }}});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2018);
    EXPECT_EQ(reader.StoredError(), "");
    auto* a = reader.Object<TkwDXFAttrib>(0x100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value(), "\\P\u00E9");
    EXPECT_EQ(a->Tag(), "TAG");
    EXPECT_TRUE(a->Preset());
    EXPECT_TRUE(a->LockPosition());
    EXPECT_EQ(a->Height(), 2.5);
}

// The fields of an MTEXT up to its text; the text itself goes where the version keeps it.
void WriteMTextHead(TkwDWGBits& b, TkwDWGVersion v) {
    b.Write3BD({1, 2, 0});
    b.Write3BD({0, 0, 1});
    // The text direction, which the tests read back as Point1().
    b.Write3BD({0, 1, 0});
    b.WriteBD(40);  // rectangle width
    // From R2007 on, one more double stands between the rectangle width and the text height.
    if (v >= acR2007) b.WriteBD(9);
    b.WriteBD(2.5);
    b.WriteBS(5);  // attachment
    b.WriteBS(1);
    b.WriteBD(3);
    b.WriteBD(17.5);  // extents width
}

void WriteMTextTail(TkwDWGBits& b, TkwDWGVersion v) {
    if (v >= acR2000) {
        // Line spacing style and factor. Earlier versions do not store them, and the reader is
        // then expected to give 1 and 1.0.
        b.WriteBS(2);
        b.WriteBD(1.5);
        b.WriteBit(false);
    }
    if (v >= acR2004) {
        b.WriteBL(1);  // background on: scale, colour, transparency follow
        b.WriteBD(1.5);
        b.WriteBS(0);  // colour: a true colour without names
        b.WriteBL(0);
        b.WriteRC(uint8_t(0));
        // The transparency; the three values before it together make up the colour.
        b.WriteBL(0);
    }
}

// Reactors first (R2000 and earlier mark them with code 4), then the common handles and the style.
EntitySpec MTextSpec(uint64_t handle, int32_t reactors, std::string_view written = "a\tb\r\nc\nd") {
    // An owned copy, because the lambdas below capture it and run after this function has
    // returned. The NUL counts as part of the stored text.
    const std::string text = std::string(written) + '\0';
    EntityCommon common;
    // This count must equal the number of reactor handles written below, or the layer and style
    // handles would be read from the wrong position.
    common.Reactors = reactors;
    return EntitySpec{44,
                      handle,
                      common,
                      [text](TkwDWGBits& b, TkwDWGVersion ver) {
                          WriteMTextHead(b, ver);
                          // Before R2007 the text stands between the head and the tail. Later
                          // versions leave it out here and take it from the string stream written
                          // by the last lambda.
                          if (ver < acR2007) WriteText8(b, text);
                          WriteMTextTail(b, ver);
                      },
                      [reactors](TkwDWGBits& b, TkwDWGVersion ver) {
                          for (int32_t i = 0; i < reactors; ++i) b.WriteHandle(0x300, 4);
                          LayerAndStyle(b, ver);
                      },
                      {},
                      [text](TkwDWGBits& b, TkwDWGVersion) {
                          // Widens character by character, which is correct for the ASCII texts
                          // used in these tests.
                          std::u16string wide(text.begin(), text.end());
                          WriteWide(b, wide);
                      }};
}

TEST(DwgTexts, MTextFieldsAndBreaksInEachVersion) {
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        const Bytes file = ReadFile(v, {MTextSpec(0x100, 0)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* m = reader.Object<TkwDXFMText>(0x100);
        // A failed ASSERT leaves the whole test function, so the remaining versions are not tried.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Text(), "a^Ib\\Pc^Jd");
        EXPECT_EQ(m->Point(), (TFPoint{1, 2, 0}));
        EXPECT_EQ(m->Point1(), (TFPoint{0, 1, 0}));
        EXPECT_EQ(m->RectWidth(), 40);
        EXPECT_EQ(m->Height(), 2.5);
        EXPECT_EQ(m->Align(), 5);
        EXPECT_EQ(m->LineSpacingStyle(), v >= acR2000 ? 2 : 1);
        EXPECT_EQ(m->LineSpacingFactor(), v >= acR2000 ? 1.5f : 1.0f);
    }
}

// Tabs, line feeds and CR LF pairs become the formatted text's codes wherever they stand; a
// lone CR stays as it is.
TEST(DwgTexts, MTextBreaksAtEitherEndAndSideBySide) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\t", "^I"},
        {"\r\n", "\\P"},
        {"\r", "\r"},
        {"a\r", "a\r"},
        {"\ta\n", "^Ia^J"},
        {"\r\r\n\n\t\t", "\r\\P^J^I^I"},
        {"\n\r\nab\rc\r\n", "^J\\Pab\rc\\P"},
    };
    // One version with the 8-bit text inside the record and one with UTF-16 in the string stream,
    // so both ways of reading go through the same conversions.
    for (TkwDWGVersion v : {acR2000, acR2007}) {
        for (const auto& [written, read] : cases) {
            SCOPED_TRACE(std::to_string(int(v)) + " " + written);
            const Bytes file = ReadFile(v, {MTextSpec(0x100, 0, written)});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            auto* m = reader.Object<TkwDXFMText>(0x100);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->Text(), read);
        }
    }
    std::string paragraph;
    // Gives six lines of 50 words, 1506 characters in all, with a CR LF after words 50, 100 and so
    // on up to the very end.
    for (int i = 0; i < 300; ++i) paragraph += i % 50 == 49 ? "word\r\n" : "word ";
    const Bytes file = ReadFile(acR2007, {MTextSpec(0x100, 0, paragraph)});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2007);
    auto* m = reader.Object<TkwDXFMText>(0x100);
    ASSERT_NE(m, nullptr);
    std::string expected = paragraph;
    // The loop ends because the replacement never contains a CR LF itself. Both are two characters
    // long, so the expected text keeps the length of the paragraph.
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;)
        expected.replace(at, 2, "\\P");
    EXPECT_EQ(m->Text(), expected);
}

TEST(DwgTexts, MTextWithReactorsLeavesItsWidthForItsLeader) {
    for (TkwDWGVersion v : {acR2000, acR2010}) {
        for (int32_t reactors : {0, 1}) {
            SCOPED_TRACE(testing::Message() << int(v) << " reactors " << reactors);
            const Bytes file = ReadFile(v, {MTextSpec(0x100, reactors)});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            EXPECT_EQ(reader.StoredError(), "");
            ASSERT_NE(reader.Object<TkwDXFMText>(0x100), nullptr);
            std::string width;
            // GetProp reports whether the property was stored at all. Without reactors it must be
            // absent; with one it holds the extents width from WriteMTextHead, as text.
            const bool stored = reader.GetProp(0x100, TdwgMText::AnnotationWidthProp, width);
            EXPECT_EQ(stored, reactors > 0);
            if (stored) {
                EXPECT_EQ(width, "17.5");
            }
        }
    }
}

}  // namespace
