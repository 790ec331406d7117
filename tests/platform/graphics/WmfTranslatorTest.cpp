/*
 * Builds Windows metafiles in memory, has TranslateWmf turn them into enhanced metafiles, and
 * examines the result either record by record through EmfReader or as pixels after playing it
 * through Metafile. The Wmf class collects records and adds the headers, sizes and end record when
 * its bytes are requested. Objects need care in the order of records: a WMF object has no number
 * in its record but takes the lowest free slot, and the EMF handle expected for it is that slot
 * plus one. The later tests cover the picture frame, map modes with y upwards, double-byte text
 * and damaged input.
 */
#include "platform/graphics/base/WmfTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/base/DrawingTools.h"
#include "platform/graphics/base/EmfReader.h"
#include "platform/graphics/base/EmfWriter.h"

using namespace platform;

namespace {

using Words = std::vector<uint16_t>;

uint16_t Lo(uint32_t v) {
    return uint16_t(v);
}
uint16_t Hi(uint32_t v) {
    return uint16_t(v >> 16);
}
// Negative coordinates are stored in two's complement: -5 becomes 0xFFFB.
uint16_t W(int v) {
    return uint16_t(int16_t(v));
}

// Bytes as 16-bit words, the last one padded with a zero.
Words Packed(const std::vector<uint8_t>& bytes) {
    Words w;
    // The first byte goes into the low half, so writing the words low byte first gives back the
    // original byte order.
    for (size_t i = 0; i < bytes.size(); i += 2)
        w.push_back(uint16_t(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0)));
    return w;
}

Words Join(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A Windows metafile built record by record.
class Wmf {
public:
    explicit Wmf(bool placeable, TRect box = {0, 0, 100, 80}, uint16_t inch = 96)
        : placeable_(placeable), box_(box), inch_(inch) {}
    // A record's size is counted in words and includes its own three header words, two for the
    // size and one for the function. The largest size is remembered for the file header.
    void Add(uint16_t function, const Words& params) {
        uint32_t size = uint32_t(3 + params.size());
        Word(Lo(size));
        Word(Hi(size));
        Word(function);
        for (uint16_t p : params) Word(p);
        maxRecord_ = std::max(maxRecord_, size);
    }
    // Assembles a new file on each call and leaves the records untouched, so one Wmf can be both
    // translated and played.
    std::vector<uint8_t> Bytes(uint16_t objects = 8) {
        std::vector<uint8_t> out;
        auto word = [&](uint16_t v) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        };
        if (placeable_) {
            Words head = {Lo(WMF_PLACEABLE_KEY),
                          Hi(WMF_PLACEABLE_KEY),
                          0,
                          W(box_.Left),
                          W(box_.Top),
                          W(box_.Right),
                          W(box_.Bottom),
                          inch_,
                          0,
                          0};
            // The checksum of the placeable head is the exclusive-or of its ten preceding words,
            // so it can be added only once they are final.
            uint16_t sum = 0;
            for (uint16_t w : head) sum ^= w;
            head.push_back(sum);
            for (uint16_t w : head) word(w);
        }
        // The size in words: 9 for the header, the records (body_ holds bytes, hence the halving)
        // and 3 for the end record. The placeable head stands before the header and is not
        // counted.
        uint32_t total = uint32_t(9 + body_.size() / 2 + 3);
        // Type 1, a header of 9 words and version 0x300, then the file size, the number of object
        // slots, the largest record and an unused word.
        for (uint16_t w :
             Words{1, 9, 0x300, Lo(total), Hi(total), objects, Lo(maxRecord_), Hi(maxRecord_), 0})
            word(w);
        out.insert(out.end(), body_.begin(), body_.end());
        for (uint16_t w : Words{3, 0, 0}) word(w);  // META_EOF
        return out;
    }

private:
    void Word(uint16_t v) {
        body_.push_back(uint8_t(v));
        body_.push_back(uint8_t(v >> 8));
    }
    bool placeable_;
    TRect box_;
    uint16_t inch_;
    std::vector<uint8_t> body_;
    // Starts at the size of the end record, which Bytes writes without going through Add.
    uint32_t maxRecord_ = 3;
};

const std::vector<uint8_t> kWmfInfo = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                       24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
                                       0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kWmfBits = {0, 0, 255, 255, 0, 0, 0, 0};  // red, blue

// A WMF record carries the bitmap's header and pixels in one piece; the EMF side holds them as
// two, which is why the constants are separate.
std::vector<uint8_t> Dib() {
    std::vector<uint8_t> d = kWmfInfo;
    d.insert(d.end(), kWmfBits.begin(), kWmfBits.end());
    return d;
}

// Five words come first: height, width, escapement, orientation and weight. Then follow eight
// single bytes, the fourth being the character set, and the face name padded with zeros to 32
// bytes. The angles are in tenths of a degree, so 900 is a quarter turn.
Words FontWords(int16_t height, uint8_t charset, const std::string& face) {
    std::vector<uint8_t> bytes = {1, 0, 0, charset, 0, 0, 0, 0};
    bytes.insert(bytes.end(), face.begin(), face.end());
    bytes.resize(8 + 32, 0);
    return Join({{W(height), 0, W(900), W(900), W(700)}, Packed(bytes)});
}

template <typename T>
std::function<void(const EmfRecord&)> Is(T expected, T (*read)(const EmfRecord&)) {
    // The expected value and the reader are captured by copy, because the check runs long after
    // the table row that made it was built.
    return [=](const EmfRecord& r) { EXPECT_TRUE(read(r) == expected) << EmfRecordName(r.Type); };
}

}  // namespace

TEST(WmfTranslator, RecordsBecomeTheirEmfRecords) {
    EmfBlit stretch;
    stretch.Dest = {4, 3};
    stretch.DestSize = {20, 10};
    stretch.SrcSize = {2, 1};
    stretch.Rop = 0xCC0020;
    stretch.Bitmap = {kWmfInfo, kWmfBits};
    // Starts as a copy of the stretched blit, so the raster operation and the bitmap are shared
    // and only the geometry differs.
    EmfBlit dibBlt = stretch;
    dibBlt.Dest = {7, 8};
    dibBlt.Src = {1, 0};
    dibBlt.DestSize = dibBlt.SrcSize = {1, 1};
    EmfBlit patBlt;
    patBlt.Dest = {1, 2};
    patBlt.DestSize = patBlt.SrcSize = {30, 40};
    patBlt.Rop = 0xF00021;
    EmfLogFont font{-20, 0, 900, 900, 700, 1, 0, 0, 204, 0, 0, 0, 0, "Arial"};
    auto text = [](const EmfRecord& r, EmfText expected) {
        EmfText t = ReadEmfExtTextOut(r).Text;
        EXPECT_EQ(t.Reference, expected.Reference);
        EXPECT_EQ(t.Text, expected.Text);
        EXPECT_EQ(t.Dx, expected.Dx);
        // The no-rectangle flag belongs to the EMF form, so it is masked out and the rest compared
        // with the options of the WMF record.
        EXPECT_EQ(t.Options & ~ETO_NO_RECT, expected.Options);
        EXPECT_EQ(t.Rect, expected.Rect);
    };
    // The rows form a single file and depend on those before them. Deleting the brush frees slot 1
    // for the next one, the moved window origin starts from the one set earlier, and the second
    // text is decoded with the font selected near the top. Inserting or reordering rows can
    // therefore change what later ones should expect.
    struct Row {
        const char* what;
        uint16_t function;
        // Parameters mostly stand in reverse: y before x, and a rectangle as bottom, right, top,
        // left, so {40, 30, 20, 10} is the rectangle from (10, 20) to (30, 40). WMF moves the
        // window origin by an offset, but the EMF record sets it outright: (10, 5) moved by (10,
        // -5) becomes (20, 0).
        Words params;
        uint32_t type;  // 0: no EMF record
        std::function<void(const EmfRecord&)> check;
    } rows[] = {
        {"pen into slot 0",
         0x02FA,
         {PS_DASH, 3, 0, Lo(0xFF), Hi(0xFF)},
         EMR_CREATEPEN,
         Is(EmfCreatePen{1, PS_DASH, {3, 0}, 0xFF}, ReadEmfCreatePen)},
        {"brush into slot 1",
         0x02FC,
         {BS_HATCHED, Lo(0xFF00), Hi(0xFF00), HS_CROSS},
         EMR_CREATEBRUSHINDIRECT,
         Is(EmfCreateBrush{2, {BS_HATCHED, 0xFF00, HS_CROSS}}, ReadEmfCreateBrush)},
        {"font into slot 2", 0x02FB, FontWords(-20, 204, "Arial"), EMR_EXTCREATEFONTINDIRECTW,
         Is(EmfCreateFont{3, font}, ReadEmfCreateFont)},
        {"select the pen", 0x012D, {0}, EMR_SELECTOBJECT, Is(1u, ReadEmfValue)},
        {"select the brush", 0x012D, {1}, EMR_SELECTOBJECT, Is(2u, ReadEmfValue)},
        {"select the font", 0x012D, {2}, EMR_SELECTOBJECT, Is(3u, ReadEmfValue)},
        {"delete the brush", 0x01F0, {1}, EMR_DELETEOBJECT, Is(2u, ReadEmfValue)},
        {"a new brush takes the lowest free slot",
         0x02FC,
         {BS_SOLID, Lo(0xFF), Hi(0xFF), 0},
         EMR_CREATEBRUSHINDIRECT,
         Is(EmfCreateBrush{2, {BS_SOLID, 0xFF, 0}}, ReadEmfCreateBrush)},
        {"map mode", 0x0103, {MM_ANISOTROPIC}, EMR_SETMAPMODE, Is(MM_ANISOTROPIC, ReadEmfValue)},
        {"window origin", 0x020B, {5, 10}, EMR_SETWINDOWORGEX, Is(TPoint{10, 5}, ReadEmfPoint)},
        {"window extent", 0x020C, {80, 100}, EMR_SETWINDOWEXTEX, Is(TPoint{100, 80}, ReadEmfPoint)},
        {"viewport origin", 0x020D, {2, 1}, EMR_SETVIEWPORTORGEX, Is(TPoint{1, 2}, ReadEmfPoint)},
        {"viewport extent",
         0x020E,
         {40, 50},
         EMR_SETVIEWPORTEXTEX,
         Is(TPoint{50, 40}, ReadEmfPoint)},
        {"window origin moved",
         0x020F,
         {W(-5), 10},
         EMR_SETWINDOWORGEX,
         Is(TPoint{20, 0}, ReadEmfPoint)},
        {"scaled window extent",
         0x0410,
         {1, 2, 3, 1},
         EMR_SCALEWINDOWEXTEX,
         Is(EmfScaleExtent{1, 3, 2, 1}, ReadEmfScaleExtent)},
        {"save", 0x001E, {}, EMR_SAVEDC, nullptr},
        {"restore", 0x0127, {W(-1)}, EMR_RESTOREDC, Is(uint32_t(-1), ReadEmfValue)},
        {"background colour",
         0x0201,
         {Lo(0x123456), Hi(0x123456)},
         EMR_SETBKCOLOR,
         Is(0x123456u, ReadEmfValue)},
        {"text colour",
         0x0209,
         {Lo(0x654321), Hi(0x654321)},
         EMR_SETTEXTCOLOR,
         Is(0x654321u, ReadEmfValue)},
        {"background mode", 0x0102, {TRANSPARENT}, EMR_SETBKMODE, Is(TRANSPARENT, ReadEmfValue)},
        {"ROP2", 0x0104, {7}, EMR_SETROP2, Is(7u, ReadEmfValue)},
        {"fill mode", 0x0106, {2}, EMR_SETPOLYFILLMODE, Is(2u, ReadEmfValue)},
        {"text alignment", 0x012E, {24}, EMR_SETTEXTALIGN, Is(24u, ReadEmfValue)},
        {"move", 0x0214, {7, 6}, EMR_MOVETOEX, Is(TPoint{6, 7}, ReadEmfPoint)},
        {"line", 0x0213, {9, 8}, EMR_LINETO, Is(TPoint{8, 9}, ReadEmfPoint)},
        {"polyline",
         0x0325,
         {3, 1, 2, 3, 4, W(-5), 6},
         EMR_POLYLINE16,
         [](const EmfRecord& r) {
             // Points in a polyline are stored x first, unlike the single points of other records,
             // and follow their count.
             EXPECT_EQ(ReadEmfPoly(r).Points, (std::vector<TPoint>{{1, 2}, {3, 4}, {-5, 6}}));
         }},
        {"polygon",
         0x0324,
         {3, 0, 0, 10, 0, 10, 10},
         EMR_POLYGON16,
         [](const EmfRecord& r) {
             EXPECT_EQ(ReadEmfPoly(r).Points, (std::vector<TPoint>{{0, 0}, {10, 0}, {10, 10}}));
         }},
        {"polypolygon",
         0x0538,
         {2, 3, 2, 0, 0, 4, 0, 4, 4, 9, 9, 8, 8},
         EMR_POLYPOLYGON16,
         [](const EmfRecord& r) {
             // The counts of both polygons come before any point, so the last point shows that the
             // points were read from the right place.
             EmfPolyPoly p = ReadEmfPolyPoly(r);
             EXPECT_EQ(p.Counts, (std::vector<int32_t>{3, 2}));
             EXPECT_EQ(p.Points.back(), (TPoint{8, 8}));
         }},
        {"rectangle",
         0x041B,
         {40, 30, 20, 10},
         EMR_RECTANGLE,
         Is(TRect{10, 20, 30, 40}, ReadEmfRect)},
        {"round rectangle",
         0x061C,
         {6, 8, 40, 30, 20, 10},
         EMR_ROUNDRECT,
         Is(EmfRoundRect{{10, 20, 30, 40}, {8, 6}}, ReadEmfRoundRect)},
        {"ellipse", 0x0418, {40, 30, 20, 10}, EMR_ELLIPSE, Is(TRect{10, 20, 30, 40}, ReadEmfRect)},
        {"arc",
         0x0817,
         {1, 2, 3, 4, 40, 30, 20, 10},
         EMR_ARC,
         Is(EmfArc{{10, 20, 30, 40}, {4, 3}, {2, 1}}, ReadEmfArc)},
        {"chord",
         0x0830,
         {1, 2, 3, 4, 40, 30, 20, 10},
         EMR_CHORD,
         Is(EmfArc{{10, 20, 30, 40}, {4, 3}, {2, 1}}, ReadEmfArc)},
        {"pie",
         0x081A,
         {1, 2, 3, 4, 40, 30, 20, 10},
         EMR_PIE,
         Is(EmfArc{{10, 20, 30, 40}, {4, 3}, {2, 1}}, ReadEmfArc)},
        {"text", 0x0521, Join({{3}, Packed({'A', 'b', 'c'}), {12, 11}}), EMR_EXTTEXTOUTW,
         [&](const EmfRecord& r) {
             // In this record the position follows the string. Three characters take two words, so
             // the padding byte must be skipped for y = 12 and x = 11 to be found.
             text(r, {{11, 12}, 3, 0, {}, "Abc", {}});
         }},
        {"text in the font's character set, with its box and advances", 0x0A32,
         Join({{12, 11, 2, ETO_OPAQUE, 1, 2, 30, 40}, Packed({0xCF, 0xF0}), {7, 8}}),
         EMR_EXTTEXTOUTW,
         [&](const EmfRecord& r) {
             // The two bytes are Cyrillic letters in character set 204, which the selected font
             // has, and come out as two UTF-8 characters of two bytes each. The length stays 2 and
             // each keeps its own advance.
             text(r, {{11, 12}, 2, ETO_OPAQUE, {1, 2, 30, 40}, "\xD0\x9F\xD1\x80", {7, 8}});
         }},
        {"intersect clip",
         0x0416,
         {40, 30, 20, 10},
         EMR_INTERSECTCLIPRECT,
         Is(TRect{10, 20, 30, 40}, ReadEmfRect)},
        {"exclude clip",
         0x0415,
         {4, 3, 2, 1},
         EMR_EXCLUDECLIPRECT,
         Is(TRect{1, 2, 3, 4}, ReadEmfRect)},
        {"clip offset", 0x0220, {W(-2), 3}, EMR_OFFSETCLIPRGN, Is(TPoint{3, -2}, ReadEmfPoint)},
        {"StretchDIB", 0x0F43,
         Join({{Lo(0xCC0020), Hi(0xCC0020), 0, 1, 2, 0, 0, 10, 20, 3, 4}, Packed(Dib())}),
         EMR_STRETCHDIBITS,
         [&](const EmfRecord& r) {
             // Source and destination sizes come height first: 1, 2 is a source 2 wide and 1 high,
             // and 10, 20 a destination 20 wide and 10 high.
             EmfBlit b = ReadEmfBlit(r);
             EXPECT_EQ(b.Dest, stretch.Dest);
             EXPECT_EQ(b.DestSize, stretch.DestSize);
             EXPECT_EQ(b.SrcSize, stretch.SrcSize);
             EXPECT_EQ(b.Rop, stretch.Rop);
             EXPECT_EQ(b.Bitmap, stretch.Bitmap);
         }},
        {"DIBBitBlt", 0x0940, Join({{Lo(0xCC0020), Hi(0xCC0020), 0, 1, 1, 1, 8, 7}, Packed(Dib())}),
         EMR_BITBLT,
         [&](const EmfRecord& r) {
             EmfBlit b = ReadEmfBlit(r);
             EXPECT_EQ(b.Dest, dibBlt.Dest);
             EXPECT_EQ(b.Src, dibBlt.Src);
             EXPECT_EQ(b.DestSize, dibBlt.DestSize);
             EXPECT_EQ(b.Bitmap, dibBlt.Bitmap);
         }},
        {"pattern blit",
         0x061D,
         {Lo(0xF00021), Hi(0xF00021), 40, 30, 2, 1},
         EMR_BITBLT,
         [&](const EmfRecord& r) {
             EmfBlit b = ReadEmfBlit(r);
             EXPECT_EQ(b.Dest, patBlt.Dest);
             EXPECT_EQ(b.DestSize, patBlt.DestSize);
             EXPECT_EQ(b.Rop, patBlt.Rop);
             // A pattern blit paints with the brush alone, so no bitmap may appear in a record
             // type that could carry one.
             EXPECT_TRUE(b.Bitmap.Empty());
         }},
        {"pixel",
         0x041F,
         {Lo(0xFF), Hi(0xFF), 5, 4},
         EMR_SETPIXELV,
         Is(EmfPixel{{4, 5}, 0xFF}, ReadEmfPixel)},
        {"an escape has no EMF form", 0x0626, {15, 0}, 0, nullptr},
        {"a region into slot 3",
         0x06FF,
         {0, 6, 0, 0, 34, 1, 2, 5, 10, 15, 20, 2, 10, 20, 5, 15, 2},
         0,
         nullptr},
        {"the region selected as the clip",
         0x012C,
         {3},
         EMR_EXTSELECTCLIPRGN,
         [](const EmfRecord& r) {
             // Creating the region wrote nothing; its shape appears here, when it is selected. One
             // scan from y 10 to 20 with a span from x 5 to 15 gives the rectangle, and mode 5
             // replaces the current clip.
             EmfSelectClipRegion c = ReadEmfSelectClipRegion(r);
             EXPECT_EQ(c.Mode, 5u);
             EXPECT_EQ(c.Region.Rects, (std::vector<TRect>{{5, 10, 15, 20}}));
         }},
        {"deleting a region leaves no EMF record", 0x01F0, {3}, 0, nullptr},
        {"its slot is free again",
         0x02FA,
         {PS_SOLID, 1, 0, 0, 0},
         EMR_CREATEPEN,
         Is(EmfCreatePen{4, PS_SOLID, {1, 0}, 0}, ReadEmfCreatePen)},
        {"selecting an empty slot is passed over", 0x012D, {7}, 0, nullptr},
    };
    Wmf wmf(true);
    for (const Row& row : rows) wmf.Add(row.function, row.params);
    WmfTranslation t = TranslateWmf(wmf.Bytes());
    EXPECT_EQ(t.Error, "");
    // Four rows expect no EMF record, yet the count is 2: leaving no record of its own is not the
    // same as being skipped.
    EXPECT_EQ(t.Skipped, 2u);
    EmfReader emf(t.Emf);
    EXPECT_EQ(emf.DamagedCount(), 0u);
    const std::vector<EmfRecord>& recs = emf.Records();
    // The header, then the placeable box mapped onto device units, then the records.
    ASSERT_GT(recs.size(), 6u);
    // Record 0 is the header. Five records of mapping follow, of which the mode and the two
    // extents are checked here, so the translated rows begin at index 6.
    EXPECT_EQ(ReadEmfValue(recs[1]), MM_ANISOTROPIC);
    EXPECT_EQ(ReadEmfPoint(recs[3]), (TPoint{100, 80}));
    EXPECT_EQ(ReadEmfPoint(recs[5]), (TPoint{100, 80}));
    size_t at = 6;
    for (const Row& row : rows) {
        // Rows without an EMF record must not advance the index, or each later row would be
        // compared with its neighbour.
        if (!row.type) continue;
        SCOPED_TRACE(row.what);
        ASSERT_LT(at, recs.size());
        EXPECT_EQ(recs[at].Type, row.type) << EmfRecordName(recs[at].Type);
        // The reader is called only for a matching type, since it would misread the fields of
        // another record.
        if (recs[at].Type == row.type && row.check) row.check(recs[at]);
        ++at;
    }
    // The end record directly after the last row shows that no surplus records were written.
    EXPECT_EQ(recs[at].Type, EMR_EOF);
}

TEST(WmfTranslator, ThePictureBoxBecomesTheFrame) {
    // The frame is in hundredths of a millimetre, so an inch is 2540. A box from -100 to 1340 is
    // 1440 units wide, one inch at 1440 an inch, and its frame still starts at 0. Without a box
    // the window is taken at 96 units an inch: 96 x 48 gives 2540 x 1270.
    struct {
        const char* what;
        bool placeable;
        TRect box;
        uint16_t inch;
        Words window;  // SETWINDOWORG and SETWINDOWEXT parameters, when set
        TRect frame;
        TSize device;
    } cases[] = {
        {"placeable, 1440 units an inch",
         true,
         {-100, 0, 1340, 720},
         1440,
         {},
         {0, 0, 2540, 1270},
         {1440, 720}},
        {"placeable at 96 an inch", true, {0, 0, 96, 48}, 96, {}, {0, 0, 2540, 1270}, {96, 48}},
        {"without a box the window is the picture",
         false,
         {},
         0,
         {0, 0, 48, 96},
         {0, 0, 2540, 1270},
         {96, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Wmf wmf(c.placeable, c.box, c.inch);
        // Both pairs are stored y first, so {0, 0, 48, 96} is a window 96 wide and 48 high.
        if (!c.window.empty()) {
            wmf.Add(0x020B, {c.window[0], c.window[1]});
            wmf.Add(0x020C, {c.window[2], c.window[3]});
        }
        // A small rectangle that does not fill the picture: the frame must come from the box or
        // window and not from what is drawn.
        wmf.Add(0x041B, {10, 10, 0, 0});
        WmfTranslation t = TranslateWmf(wmf.Bytes());
        EmfReader emf(t.Emf);
        EXPECT_EQ(emf.Header().Frame, c.frame);
        EXPECT_EQ(emf.Header().Device, c.device);
        EXPECT_EQ(EmfPictureBox(emf.Header()), (TRect{0, 0, c.device.cx, c.device.cy}));
    }
    // Without box or window, what was drawn is the picture, in the file's own units.
    Wmf bare(false);
    bare.Add(0x041B, {40, 30, 20, 10});
    EmfReader emf(TranslateWmf(bare.Bytes()).Emf);
    // Right and bottom are one past the rectangle's own 30 and 40, because the box excludes its
    // far edges.
    EXPECT_EQ(EmfPictureBox(emf.Header()), (TRect{10, 20, 31, 41}));
}

TEST(WmfTranslator, AWmfPlaysToThePictureOfItsEmfTwin) {
    Wmf wmf(true, {0, 0, 100, 80}, 96);
    EmfWriter twin;
    // Adds a WMF record and writes its hand-made EMF counterpart in one step, so that the two
    // pictures stay in the same order.
    auto both = [&](uint16_t function, const Words& params, const std::function<void()>& emf) {
        wmf.Add(function, params);
        emf();
    };
    both(0x02FA, {PS_SOLID, 3, 0, Lo(0x0000C0), Hi(0x0000C0)}, [&] {
        twin.CreatePen({1, PS_SOLID, {3, 0}, 0x0000C0});
    });
    both(0x02FC, {BS_SOLID, Lo(0x00C000), Hi(0x00C000), 0}, [&] {
        twin.CreateBrush({2, {BS_SOLID, 0x00C000, 0}});
    });
    // WMF selects by slot, counted from 0, and EMF by handle, here counted from 1, hence 0 against
    // 1.
    both(0x012D, {0}, [&] { twin.Value(EMR_SELECTOBJECT, 1); });
    both(0x012D, {1}, [&] { twin.Value(EMR_SELECTOBJECT, 2); });
    both(0x041B, {40, 50, 10, 5}, [&] { twin.Rect(EMR_RECTANGLE, {5, 10, 50, 40}); });
    // The clip lies between save and restore, so it cuts the ellipse but not the polyline, bitmap
    // and text that follow.
    both(0x001E, {}, [&] { twin.Empty(EMR_SAVEDC); });
    both(0x0416, {80, 100, 30, 30}, [&] { twin.Rect(EMR_INTERSECTCLIPRECT, {30, 30, 100, 80}); });
    both(0x0418, {75, 95, 35, 45}, [&] { twin.Rect(EMR_ELLIPSE, {45, 35, 95, 75}); });
    both(0x0127, {W(-1)}, [&] { twin.Value(EMR_RESTOREDC, uint32_t(-1)); });
    both(0x0325, {3, 0, 79, 50, 60, 99, 79}, [&] {
        twin.Poly(EMR_POLYLINE16, {{}, {{0, 79}, {50, 60}, {99, 79}}});
    });
    both(0x0F43, Join({{Lo(0xCC0020), Hi(0xCC0020), 0, 1, 2, 0, 0, 10, 20, 2, 70}, Packed(Dib())}),
         [&] {
             EmfBlit b;
             b.Dest = {70, 2};
             b.DestSize = {20, 10};
             b.SrcSize = {2, 1};
             b.Rop = 0xCC0020;
             b.Bitmap = {kWmfInfo, kWmfBits};
             twin.Blit(EMR_STRETCHDIBITS, b);
         });
    both(0x0209, {Lo(0x800000), Hi(0x800000)}, [&] { twin.Value(EMR_SETTEXTCOLOR, 0x800000); });
    both(0x0102, {TRANSPARENT}, [&] { twin.Value(EMR_SETBKMODE, TRANSPARENT); });
    both(0x02FB, FontWords(-14, 0, "DejaVu Sans"), [&] {
        twin.CreateFont({3, {-14, 0, 900, 900, 700, 1, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans"}});
    });
    both(0x012D, {2}, [&] { twin.Value(EMR_SELECTOBJECT, 3); });
    both(0x0521, Join({{2}, Packed({'Q', 'e'}), {70, 20}}), [&] {
        twin.ExtTextOut(EMR_EXTTEXTOUTW, {{}, GM_COMPATIBLE, 0, 0, {{20, 70}, 2, 0, {}, "Qe", {}}});
    });

    Metafile fromWmf, fromEmf;
    fromWmf.LoadFromBytes(wmf.Bytes());
    // The twin gets a picture of 100 x 80, the same as the default box of the WMF, so both are
    // drawn at the same scale.
    fromEmf.LoadFromBytes(twin.Finish(EmfPictureHeader({100, 80})));
    EXPECT_EQ(fromWmf.SkippedRecords(), 0u);
    Bitmap a(100, 80), b(100, 80);
    // Both start white, so pixels that neither picture touches compare equal.
    a.Fill(clWhite);
    b.Fill(clWhite);
    fromWmf.Draw(a.GetCanvas(), {0, 0, 100, 80});
    fromEmf.Draw(b.GetCanvas(), {0, 0, 100, 80});
    int differences = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) differences += a.Pixel(x, y) != b.Pixel(x, y);
    EXPECT_EQ(differences, 0);
    // Two pictures that drew nothing would also match, so known colours are checked as well. The
    // point (20, 20) lies inside the rectangle, away from its 3-wide outline.
    EXPECT_EQ(a.Pixel(20, 20), RGBColor(0, 0xC0, 0)) << "the rectangle's fill";
    // The two-pixel bitmap is stretched from x 70 to 90, so its red pixel covers 70 to 80.
    EXPECT_EQ(a.Pixel(75, 5), RGBColor(255, 0, 0)) << "the bitmap's left half";
}

// In the metric and English map modes y grows upwards: a picture drawn below its origin comes
// out upright, filling its box.
TEST(WmfTranslator, MetricMapModesTurnYUpwards) {
    struct Case {
        uint32_t mode;
        int16_t inch;  // the mode's units an inch
    } cases[] = {{MM_LOMETRIC, 254},
                 {MM_HIMETRIC, 2540},
                 {MM_LOENGLISH, 100},
                 {MM_HIENGLISH, 1000},
                 {MM_TWIPS, 1440}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Wmf wmf(false);
        wmf.Add(0x0103, {uint16_t(c.mode)});
        wmf.Add(0x02FC, {BS_SOLID, Lo(0x00C000), Hi(0x00C000), 0});
        wmf.Add(0x012D, {0});
        // With a null pen the outline paints nothing, so the green tested below can come only from
        // the fill.
        wmf.Add(0x02FA, {PS_NULL, 0, 0, 0, 0});
        wmf.Add(0x012D, {1});
        // One inch wide and half an inch high, below the origin; 96 units an inch on the device.
        wmf.Add(0x041B, {W(-c.inch / 2), W(c.inch), 0, 0});
        WmfTranslation t = TranslateWmf(wmf.Bytes());
        EXPECT_EQ(t.Error, "");
        EmfReader emf(t.Emf);
        // One inch by half an inch at 96 an inch is 96 x 48, and the far edges are excluded, which
        // adds one to each: 97 x 49.
        EXPECT_EQ(EmfPictureBox(emf.Header()), (TRect{0, 0, 97, 49}));
        Metafile picture;
        picture.LoadFromBytes(wmf.Bytes());
        Bitmap b(97, 49);
        b.Fill(clWhite);
        picture.Draw(b.GetCanvas(), {0, 0, 97, 49});
        EXPECT_EQ(b.Pixel(48, 24), RGBColor(0, 0xC0, 0));
        // A point near the bottom left as well as the centre: if y still grew downwards, or the
        // scale were wrong, the fill would miss part of the box.
        EXPECT_EQ(b.Pixel(10, 40), RGBColor(0, 0xC0, 0));
    }
}

// Texts in a Shift-JIS font: lead bytes 81..9F and E0..FC each take the byte after them, and the
// advances of both bytes make the character's.
TEST(WmfTranslator, DoubleByteTextJoinsLeadAndTrailBytes) {
    Wmf wmf(true);
    // Character set 128 is what makes the text double-byte; the font must also be selected before
    // the text is drawn.
    wmf.Add(0x02FB, FontWords(-20, 128, "Gothic"));
    wmf.Add(0x012D, {0});
    // Nine bytes make five characters: E0 40, 88 9F, A, FC 40 and EA 9F. They take leads from both
    // ranges, including the last one, FC, and the trail byte 9F, which would itself be a lead if
    // pairs were split wrongly.
    const std::vector<uint8_t> bytes = {0xE0, 0x40, 0x88, 0x9F, 'A', 0xFC, 0x40, 0xEA, 0x9F};
    Words dx;
    // The advances 1 to 9 are all different, so each sum shows which bytes were joined.
    for (int i = 1; i <= int(bytes.size()); ++i) dx.push_back(W(i));
    wmf.Add(0x0A32, Join({{12, 11, uint16_t(bytes.size()), 0}, Packed(bytes), dx}));
    WmfTranslation t = TranslateWmf(wmf.Bytes());
    EXPECT_EQ(t.Error, "");
    EmfReader emf(t.Emf);
    // Points into the reader's records, so emf must stay alive while it is used.
    const EmfRecord* text = nullptr;
    for (const EmfRecord& r : emf.Records())
        if (r.Type == EMR_EXTTEXTOUTW) text = &r;
    ASSERT_NE(text, nullptr);
    const EmfText got = ReadEmfExtTextOut(*text).Text;
    EXPECT_EQ(got.Text,
              "\u6F3E\u4E9C"
              "A\u9ADC\u582F");
    EXPECT_EQ(got.Dx, (std::vector<int32_t>{1 + 2, 3 + 4, 5, 6 + 7, 8 + 9}));
}

TEST(WmfTranslator, DamagedRecordsArePassedOverAndBrokenSizesEndTheFile) {
    Wmf wmf(false);
    wmf.Add(0x0325, {50, 1, 2});              // a polyline counting more points than it has
    wmf.Add(0x02FA, {PS_SOLID});              // a pen cut short still takes its slot
    wmf.Add(0x02FA, {PS_SOLID, 1, 0, 0, 0});  // so this one is slot 1
    wmf.Add(0x0521, {200, 0x4141});           // text longer than its record
    wmf.Add(0x0F43, {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 40, 0});  // a bitmap cut short
    std::vector<uint8_t> bytes = wmf.Bytes();
    WmfTranslation t = TranslateWmf(bytes);
    // The four incomplete records are counted as skipped, but they are no error: translation goes
    // on with the next record, because their sizes are still right.
    EXPECT_EQ(t.Skipped, 4u);
    EXPECT_EQ(t.Error, "");
    EmfReader emf(t.Emf);
    // The header, the complete pen and the end record. The pen has handle 2, one more than slot 1,
    // since the short pen kept slot 0 occupied; otherwise later selections would reach the wrong
    // object.
    ASSERT_EQ(emf.Records().size(), 3u);
    EXPECT_EQ(ReadEmfCreatePen(emf.Records()[1]).Index, 2u);

    // A record size past the end of the file ends the records there.
    std::vector<uint8_t> cut = bytes;
    // Without a placeable head the file header takes 18 bytes, so bytes 18 and 19 are the low word
    // of the first record's size. It now claims at least 65535 words.
    cut[18] = 0xFF;
    cut[19] = 0xFF;
    WmfTranslation c = TranslateWmf(cut);
    EXPECT_NE(c.Error, "");
    // The error is reported beside an EMF that can still be read: just its header and end record,
    // as the very first record was broken.
    EXPECT_EQ(EmfReader(c.Emf).Records().size(), 2u);

    std::vector<uint8_t> junk(100, 0x55);
    EXPECT_FALSE(IsWmfData(junk));
    // Data that is not a WMF at all raises an exception, unlike a broken record, which is reported
    // in Error.
    EXPECT_THROW(TranslateWmf(junk), EMetafileError);
}
