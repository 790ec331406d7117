// Texts and colours of DWG objects, on bit streams built here.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgColorReader.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgStringReader.h"
#include "DwgTestFiles.h"

using namespace ravlin;
using dwgtest::WriteWide;

namespace {

// Keeps the writer, the frozen bytes and the cursor together, so the bytes live as long as the
// cursor made over them. Write first and call Cursor() afterwards: bits written later are not in
// the frozen copy.
struct Stream {
    TkwDWGBits bits;
    std::vector<uint8_t> bytes;
    TkwBitCursor cursor;
    // Freezes what was written into a cursor that ends exactly at the last bit written.
    TkwBitCursor& Cursor() {
        bytes.assign(bits.Bytes().begin(), bits.Bytes().end());
        cursor = MakeBitCursor(bytes);
        // The bytes come in whole eights, so the end is set from the bit position. A BS of 0 and
        // an RC take 2 + 8 = 10 bits in two bytes: End is 10, not 16, and tests can compare Pos
        // with it to the bit.
        cursor.End = static_cast<uint64_t>(bits.Position());
        return cursor;
    }
};

// Rooms of their own for each text taken, kept to see where a text was read.
struct Rooms final : TdwgTextRoom {
    // A deque does not move its strings when it grows at the end, so pointers handed out earlier
    // stay valid; a vector could move short strings together with their characters.
    std::deque<std::string> Taken;
    // Filled with '?', so that a byte the reader failed to write shows in the compared text.
    char* Take(size_t n) override { return Taken.emplace_back(n, '?').data(); }
};

}  // namespace

// Each case is read over an old text, and the cursor must end on the last bit written. The cases
// marked extended are then read again into rooms, where the place of the text is checked too.
TEST(DwgStringReader, TextsOfEachKind) {
    struct Case {
        const char* what;
        TkwDWGVersion version;
        // parse picks the reader that decodes escapes; extended picks ReadXText, whose count is an
        // RS, over ReadText.
        bool parse, extended;
        uint16_t codePage;
        std::function<void(TkwDWGBits&)> write;
        std::string expected;
    };
    const Case cases[] = {
        {"8-bit text drops its NUL", acR2000, false, false, 1252,
         [](TkwDWGBits& b) {
             // The count includes the NUL: three bytes are consumed for a text of two letters.
             b.WriteBS(3);
             b.WriteRC('A');
             b.WriteRC('B');
             b.WriteRC(uint8_t(0));
         },
         "AB"},
        {"8-bit text in the drawing's code page", acR2004, false, false, 1251,
         [](TkwDWGBits& b) {
             // These two bytes are Cyrillic letters in 1251. The extended-data case below has the
             // same bytes in 1252, where they are accented Latin letters, so a wrong code page
             // shows.
             b.WriteBS(2);
             b.WriteRC(uint8_t(0xC0));
             b.WriteRC(uint8_t(0xE1));
         },
         "\xD0\x90\xD0\xB1"},
        {"extended-data text in its own code page", acR2000, false, true, 1251,
         [](TkwDWGBits& b) {
             // An RS count, one byte of code-page index, then the characters. The reader is given
             // 1251 here, so the Latin result shows that the index in the text wins.
             b.WriteRS(2);
             b.WriteRC(uint8_t(30));  // 1252
             b.WriteRC(uint8_t(0xC0));
             b.WriteRC(uint8_t(0xE1));
         },
         "\xC3\x80\xC3\xA1"},
        {"extended-data text drops its NUL", acR2000, false, true, 1252,
         [](TkwDWGBits& b) {
             b.WriteRS(3);
             b.WriteRC(uint8_t(30));
             b.WriteRC('A');
             b.WriteRC('B');
             b.WriteRC(uint8_t(0));
         },
         "AB"},
        {"empty extended-data text", acR2000, false, true, 1252,
         [](TkwDWGBits& b) {
             // The index byte is there even for a count of 0 and must be passed as well: Pos has
             // to reach 24, not 16.
             b.WriteRS(0);
             b.WriteRC(uint8_t(30));
         },
         ""},
        {"extended-data text of a NUL alone", acR2000, false, true, 1252,
         [](TkwDWGBits& b) {
             b.WriteRS(1);
             b.WriteRC(uint8_t(30));
             b.WriteRC(uint8_t(0));
         },
         ""},
        {"extended-data text of a negative count", acR2004, false, true, 1252,
         [](TkwDWGBits& b) {
             // 0xFFFF is -1 as a signed 16-bit count. It gives an empty text and consumes the
             // count and the index, instead of asking for 65535 characters.
             b.WriteRS(0xFFFF);
             b.WriteRC(uint8_t(30));
         },
         ""},
        {"extended-data text with a NUL inside and a character past a long ASCII run", acR2004,
         false, true, 1252,
         [](TkwDWGBits& b) {
             // The length is given because the NUL would end the view early: 11 characters, the
             // NUL, 5 more and 0xE9 make 18. The result has 19 bytes, as 0xE9 becomes two.
             const std::string_view text("sixteen and\0 more\xE9", 18);
             b.WriteRS(uint16_t(text.size()));
             b.WriteRC(uint8_t(30));
             for (char ch : text) b.WriteRC(uint8_t(ch));
         },
         std::string("sixteen and\0 more\xC3\xA9", 19)},
        {"code-page index above 60 is the reader's", acR2000, false, true, 1251,
         [](TkwDWGBits& b) {
             b.WriteRS(2);
             // Index 61 selects no page of its own, so the reader's 1251 applies and the bytes
             // give Cyrillic letters again.
             b.WriteRC(uint8_t(61));
             b.WriteRC(uint8_t(0xC0));
             b.WriteRC(uint8_t(0xE1));
         },
         "\xD0\x90\xD0\xB1"},
        {"8-bit text with a character past its first eight ASCII ones", acR2000, false, false, 1252,
         [](TkwDWGBits& b) {
             b.WriteBS(9);
             for (char ch : std::string_view("abcdefgh\xE9")) b.WriteRC(uint8_t(ch));
         },
         "abcdefgh\xC3\xA9"},
        {"escapes decoded by the parse reader", acR2000, true, false, 1252,
         [](TkwDWGBits& b) { b.WriteT("5\\U+00B0", 1252, false); }, "5\xC2\xB0"},
        {"escapes kept by the plain reader", acR2000, false, false, 1252,
         [](TkwDWGBits& b) { b.WriteT("5\\U+00B0", 1252, false); }, "5\\U+00B0"},
        {"wide text drops its NUL", acR2007, false, false, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"x\u00e9\0"); }, "x\xC3\xA9"},
        {"wide ASCII text drops its NUL", acR2007, false, false, 0,
         [](TkwDWGBits& b) { WriteWide(b, std::u16string_view(u"ok\0", 3)); }, "ok"},
        {"wide text with other characters between ASCII runs", acR2010, false, false, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"ab\u00e9\u4e2dcd"); },
         "ab\xC3\xA9\xE4\xB8\xAD"
         "cd"},
        {"wide text that ends in another character", acR2013, false, true, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"a\u00e9", true); }, "a\xC3\xA9"},
        {"wide extended-data text counts with an RS", acR2010, false, true, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"ok", true); }, "ok"},
        {"wide extended-data text drops its NUL", acR2018, false, true, 0,
         [](TkwDWGBits& b) { WriteWide(b, std::u16string_view(u"ok\0", 3), true); }, "ok"},
        {"wide extended-data text of a NUL alone", acR2018, false, true, 0,
         [](TkwDWGBits& b) { WriteWide(b, std::u16string_view(u"\0", 1), true); }, ""},
        {"empty wide extended-data text", acR2018, false, true, 0,
         [](TkwDWGBits& b) { b.WriteRS(0); }, ""},
        {"wide extended-data text of a negative count", acR2018, false, true, 0,
         [](TkwDWGBits& b) { b.WriteRS(0xFFFF); }, ""},
        {"wide extended-data text with other characters after a long ASCII run", acR2018, false,
         true, 0, [](TkwDWGBits& b) { WriteWide(b, u"sixteen and more\u00e9\u4e2d ok", true); },
         "sixteen and more\xC3\xA9\xE4\xB8\xAD ok"},
        {"wide extended-data text with a NUL inside", acR2018, false, true, 0,
         [](TkwDWGBits& b) { WriteWide(b, std::u16string_view(u"a\0b", 3), true); },
         std::string("a\0b", 3)},
        {"wide parse reader decodes escapes", acR2018, true, false, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"\\U+00B0"); }, "\xC2\xB0"},
        {"wide parse reader keeps a text without escapes", acR2018, true, false, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"a text of more than sixteen bytes"); },
         "a text of more than sixteen bytes"},
        {"wide parse reader decodes a multibyte escape after a long run", acR2018, true, false, 0,
         [](TkwDWGBits& b) { WriteWide(b, u"a run of more than sixteen bytes \\M+1814C"); },
         "a run of more than sixteen bytes \xC2\xB4"},
        {"parse reader decodes a multibyte escape alone", acR2000, true, false, 1252,
         [](TkwDWGBits& b) { b.WriteT("\\M+1814C", 1252, false); }, "\xC2\xB4"},
        {"parse reader joins an escaped surrogate pair", acR2000, true, false, 1252,
         [](TkwDWGBits& b) { b.WriteT("x\\U+D83D\\U+DE00", 1252, false); }, "x\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream s;
        c.write(s.bits);
        TkwBitCursor& cur = s.Cursor();
        auto reader = MakeDwgStringReader(c.version, &cur, c.codePage, c.parse);
        // Not empty, so that a reader that returns early on a count of 0 without clearing the text
        // is caught.
        std::string text = "old";
        if (c.extended)
            reader->ReadXText(text);
        else
            reader->ReadText(text);
        EXPECT_EQ(text, c.expected);
        // A text may come out shorter than its count, but the whole count has to be consumed, or
        // the next field would be read from the wrong bit.
        EXPECT_EQ(cur.Pos, cur.End);
        if (!c.extended) continue;
        // The same text read into rooms of a keeper's, on a byte boundary and off one: it lies
        // in the last room taken.
        for (const bool offByte : {false, true}) {
            SCOPED_TRACE(offByte ? "off a byte boundary" : "on a byte boundary");
            Stream again;
            // Two bits in front put the text at bit 2, so its characters straddle the bytes of the
            // stream and cannot be copied straight out of it.
            if (offByte) again.bits.WriteBB(0);
            c.write(again.bits);
            TkwBitCursor& cur2 = again.Cursor();
            cur2.Pos = offByte ? 2 : 0;
            auto reader2 = MakeDwgStringReader(c.version, &cur2, c.codePage, c.parse);
            Rooms rooms;
            const std::string_view kept = reader2->ReadXText(rooms);
            EXPECT_EQ(kept, c.expected);
            EXPECT_EQ(cur2.Pos, cur2.End);
            // An empty text need not lie in a room, and none may have been taken for it.
            if (!kept.empty()) {
                ASSERT_FALSE(rooms.Taken.empty());
                // Bounds rather than equality, since a room may be larger than the text it ends up
                // holding, as with a dropped NUL.
                EXPECT_GE(kept.data(), rooms.Taken.back().data());
                EXPECT_LE(kept.data() + kept.size(),
                          rooms.Taken.back().data() + rooms.Taken.back().size());
            }
        }
    }
}

// A count of 0 is a BS of two bits, and the byte behind it belongs to the next field. Pos must
// stop at 2 for 8-bit and wide text alike.
TEST(DwgStringReader, EmptyCountMovesPastTheCountOnly) {
    for (TkwDWGVersion v : {acR2000, acR2007}) {
        Stream s;
        s.bits.WriteBS(0);
        s.bits.WriteRC(uint8_t(7));
        TkwBitCursor& cur = s.Cursor();
        auto reader = MakeDwgStringReader(v, &cur, 1252, false);
        std::string text = "old";
        reader->ReadText(text);
        EXPECT_EQ(text, "");
        EXPECT_EQ(cur.Pos, 2u);
    }
}

// A count has to be checked against the bits left before room is made. For ReadXText the empty
// Taken proves that no room was asked for.
TEST(DwgStringReader, CountsPastTheEndRaiseBeforeAllocating) {
    for (TkwDWGVersion v : {acR2000, acR2007}) {
        Stream s;
        s.bits.WriteBS(30000);
        s.bits.WriteRC(uint8_t('a'));
        TkwBitCursor& cur = s.Cursor();
        auto reader = MakeDwgStringReader(v, &cur, 1252, false);
        std::string text;
        EXPECT_THROW(reader->ReadText(text), EdwgError);
    }
    // An extended-data text, on a byte boundary and off one, and its count itself cut short.
    for (TkwDWGVersion v : {acR2000, acR2007})
        for (const bool offByte : {false, true})
            for (const bool countCut : {false, true}) {
                Stream s;
                if (offByte) s.bits.WriteBB(0);
                if (countCut) {
                    // One byte where the count needs the two of an RS, so reading the count itself
                    // has to raise.
                    s.bits.WriteRC(uint8_t(1));
                } else if (v == acR2007) {
                    WriteWide(s.bits, u"ab", true);
                } else {
                    s.bits.WriteRS(2);
                    s.bits.WriteRC(uint8_t(30));
                    s.bits.WriteRC('a');
                    s.bits.WriteRC('b');
                }
                TkwBitCursor& cur = s.Cursor();
                cur.Pos = offByte ? 2 : 0;
                // Cuts off the last byte of the text: one of two characters is left in R2000,
                // three of four bytes in R2007. The count stays whole.
                if (!countCut) cur.End -= 8;
                auto reader = MakeDwgStringReader(v, &cur, 1252, false);
                Rooms rooms;
                EXPECT_THROW(reader->ReadXText(rooms), EdwgError);
                EXPECT_TRUE(rooms.Taken.empty());
            }
}

// One reader object serves two streams: after Create it must read from the second cursor and keep
// nothing of the first text.
TEST(DwgStringReader, RetargetMovesTheReader) {
    Stream a, b;
    a.bits.WriteT("one", 1252, false);
    b.bits.WriteT("two", 1252, false);
    TkwBitCursor& ca = a.Cursor();
    TkwBitCursor& cb = b.Cursor();
    TdwgAnsiStringReader reader(&ca, 1252);
    std::string text;
    reader.ReadText(text);
    EXPECT_EQ(text, "one");
    reader.Create(&cb, 1252);
    reader.ReadText(text);
    EXPECT_EQ(text, "two");
}

namespace {

// A decoder whose texts are 8-bit and inline on one cursor, to serve the colour reader.
class InlineTextObject : public TdwgObject {
public:
    // Names must come from the very cursor the colour is read from, because in these streams they
    // lie inline behind the colour's flags byte.
    explicit InlineTextObject(TkwBitCursor* c) { FStringReader.Make(acR2004, c, 1252, false); }
    void ReadData(TkwBitCursor&) override {}
};

}  // namespace

TEST(DwgColorReader, ColoursOfEachVersion) {
    struct Case {
        const char* what;
        TkwDWGVersion version;
        bool entity;
        std::function<void(TkwDWGBits&)> write;
        TkwColorCAD expected;
    };
    // Before R2004 the colour is a single BS: 0x205 gives index 5, so the 0x200 bit is dropped,
    // while 256 stays 256 for an entity.
    const Case cases[] = {
        {"index colour before R2004",
         acR2000,
         false,
         [](TkwDWGBits& b) { b.WriteBS(0x205); },
         {acIndexColor, 5, ""}},
        {"entity colour before R2004",
         acR2000,
         true,
         [](TkwDWGBits& b) { b.WriteBS(256); },
         {acIndexColor, 256, ""}},
        {"R2004 index colour reads nothing more",
         acR2004,
         false,
         [](TkwDWGBits& b) { b.WriteBS(5); },
         {acIndexColor, 5, ""}},
        {"R2004 true colour with a name",
         acR2004,
         false,
         [](TkwDWGBits& b) {
             // In R2004 a BS of 0 brings a BL and a flags byte. Top byte 0xC2 marks a true colour
             // with red highest, and the result has red lowest: FF8000 becomes 0x0080FF. Flag 1
             // announces a name.
             b.WriteBS(0);
             b.WriteBL(static_cast<int32_t>(0xC2FF8000u));
             b.WriteRC(uint8_t(1));
             b.WriteT("Sunset", 1252, false);
         },
         {acRGBColor, 0x0080FF, "Sunset"}},
        {"R2004 colour with name and book name",
         acR2004,
         false,
         [](TkwDWGBits& b) {
             b.WriteBS(0);
             // Top byte 0xC3 marks an index, here 7. Flags 3 announce two texts; the first becomes
             // AlbumString, and the book name is read past.
             b.WriteBL(static_cast<int32_t>(0xC3000007u));
             b.WriteRC(uint8_t(3));
             b.WriteT("Sky", 1252, false);
             b.WriteT("Book", 1252, false);
         },
         {acIndexColor, 7, "Sky"}},
        {"R2004 entity colour with a value and a transparency",
         acR2004,
         true,
         [](TkwDWGBits& b) {
             // 0xA003 is 0x8000 | 0x2000 | 3. The 0x8000 bit brings a BL value, which overrides
             // index 3, and 0x2000 a BL of transparency behind it.
             b.WriteBS(0xA003);
             b.WriteBL(static_cast<int32_t>(0xC2010203u));
             b.WriteBL(0x020000FF);
         },
         {acRGBColor, 0x030201, ""}},
        {"R2004 entity index colour with a transparency",
         acR2004,
         true,
         [](TkwDWGBits& b) {
             // Without 0x8000 no value follows: the index is 1, and the one BL is the
             // transparency.
             b.WriteBS(0x2001);
             b.WriteBL(0x02000010);
         },
         {acIndexColor, 1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream s;
        c.write(s.bits);
        TkwBitCursor& cur = s.Cursor();
        InlineTextObject obj(&cur);
        auto colors = MakeDwgColorReader(c.version);
        colors->SetObject(&obj);
        const TkwColorCAD color = c.entity ? colors->ReadENC(&cur) : colors->ReadColor(&cur);
        EXPECT_EQ(color.Active, c.expected.Active);
        EXPECT_EQ(color.Color, c.expected.Color);
        EXPECT_EQ(color.AlbumString, c.expected.AlbumString);
        EXPECT_EQ(cur.Pos, cur.End);
    }
}

// The bits are those of a named true colour, but without SetObject there is no string reader for
// the name. Raising keeps the colour from being returned with its name still unread in the stream.
TEST(DwgColorReader, NameWithoutAnObjectRaises) {
    Stream s;
    s.bits.WriteBS(0);
    s.bits.WriteBL(static_cast<int32_t>(0xC2FF8000u));
    s.bits.WriteRC(uint8_t(1));
    s.bits.WriteT("x", 1252, false);
    TkwBitCursor& cur = s.Cursor();
    TdwgR18ColorReader colors;
    EXPECT_THROW(colors.ReadColor(&cur), EdwgError);
}
