// Wipeouts, images, image definitions, their drawing-wide settings, OLE frames and draw-order
// tables of R13 to R2018 files, on records built here: both frame layouts, clip boundaries, and
// counts and lengths that do not fit their object.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgImages.h"
#include "CAD/model/ImageVariables.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/SortEntsTable.h"
#include "DwgEntityFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// The class numbers the test files give IMAGE and IMAGEDEF; the other kinds have types of
// their own below 500.
constexpr int32_t kImageClass = 505;
constexpr int32_t kImageDefClass = 506;
constexpr int32_t kWipeoutType = 85;
constexpr int32_t kOle2FrameType = 74;
constexpr int32_t kWipeoutVarsType = 86;
constexpr int32_t kRasterVarsType = 91;
constexpr int32_t kSortEntsType = 58;

// The plain frame fields up to the clip boundary type.
void WritePictureFrame(TkwDWGBits& b, TkwDWGVersion v, bool clipping, int32_t boundary) {
    b.WriteBL(0);  // class version
    // Point, U vector, V vector, size and flags follow in this order. The wipeout test expects
    // these same numbers back, so changing one here means changing its checks too.
    b.Write3BD({1, 2, 0});
    b.Write3BD({0.5, 0, 0});
    b.Write3BD({0, 0.5, 0});
    b.Write2RD(TF2DPoint{40, 30});
    b.WriteBS(7);
    b.WriteBit(clipping);
    // No test here reads these three bytes back, but they must take up their 24 bits or all fields
    // behind them would be read from the wrong place.
    for (int i = 0; i < 3; ++i) b.WriteRC(uint8_t(50));
    // The bit exists only from R2010 on. Written for an older version, it would shift the boundary
    // type and the clip points by one bit.
    if (v >= acR2010) b.WriteBit(true);  // clip mode
    // The boundary type comes last because it decides what the caller has to add: nothing for 0,
    // two corners for 1, a count and that many points for 2.
    b.WriteBS(boundary);
}

// An object record of R13 to R2004 (strings inline): head, the object's fields, owner and
// extension dictionary, then its own handles.
Bytes PictureObjectRecord(TkwDWGVersion v, int32_t type, uint64_t handle, const ObjectBody& fields,
                          const ObjectBody& handles = {}) {
    return PlainObjectRecord(v, type, handle, [&](TkwDWGBits& b) {
        // This bit and the dictionary handle further down replace each other: from R2004 the set
        // bit says that there is no dictionary and the handle is left out, while older records
        // have no bit and carry a null handle.
        if (v >= acR2004) b.WriteBit(true);  // no extension dictionary
        fields(b);
        // The null owner handle comes before the object's own handles, which have to stay last for
        // the reader to match them to their fields.
        b.WriteHandle(0, 4);
        if (v < acR2004) b.WriteHandle(0, 3);
        // The default argument holds no function, and calling it would throw, so objects without
        // handles of their own pass this by.
        if (handles) handles(b);
    });
}

// A file of entities of version V and then R2000 objects, read as V.
struct PictureFile {
    // Kept as descriptions and encoded by Build, so they follow the version it is given.
    std::vector<EntitySpec> Entities;
    // Finished records, each beside its handle. Build cannot re-encode them, so the caller must
    // have made them for the version it passes to Build, and with the same handle.
    std::vector<std::pair<uint64_t, Bytes>> Objects;

    Bytes Build(TkwDWGVersion v) const {
        // The two lists run in parallel: the handle at an index belongs to the record at that
        // index, so they must always grow together.
        std::vector<Bytes> records;
        std::vector<uint64_t> handles;
        for (const EntitySpec& e : Entities) {
            records.push_back(EntityRecord(v, e));
            handles.push_back(e.Handle);
        }
        for (const auto& [h, record] : Objects) {
            records.push_back(record);
            handles.push_back(h);
        }
        // The file around the records is never newer than R2000: records of R2004 are put into an
        // R2000 file, and R14 stays R14. That is why the tests call ReadAs with the version of the
        // records and do not rely on the one the file states.
        return ObjectFile(std::min(v, acR2000), records, handles);
    }
};

}  // namespace

// A rectangle boundary stores two corners and no count. They must be read even when the clipping
// bit is off, because they take up room in the record either way; the bit only shows in
// UseClipping.
TEST(DwgImages, WipeoutRectangleHasTwoCornersWhateverTheClippingBit) {
    for (TkwDWGVersion v : EntityVersions()) {
        for (bool clipping : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(v) << (clipping ? " clipped" : " unclipped"));
            EntitySpec e{kWipeoutType,
                         0x100,
                         {},
                         [clipping](TkwDWGBits& b, TkwDWGVersion v) {
                             WritePictureFrame(b, v, clipping, 1);
                             // The corners lie half a unit outside the first and last pixel
                             // centre: -0.5 to 39.5 spans the width of 40 and -0.5 to 29.5 the
                             // height of 30.
                             b.Write2RD(TF2DPoint{-0.5, -0.5});
                             b.Write2RD(TF2DPoint{39.5, 29.5});
                         },
                         LayerOnlyHandles};
            // The line behind the wipeout is a probe: if reading the wipeout upset the reader, the
            // line would be missing.
            const Bytes file = EntityFile(v, {e, UnitLineEntity(0x101)});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            EXPECT_EQ(reader.StoredError(), "");
            auto* wipeout = reader.Object<TkwCADWipeout>(0x100);
            ASSERT_NE(wipeout, nullptr);
            EXPECT_EQ(wipeout->UseClipping(), clipping);
            EXPECT_EQ(wipeout->ClippingBoundaryType(), 1);
            ASSERT_EQ(wipeout->ClipPointsCount(), 2);
            EXPECT_DOUBLE_EQ(wipeout->GetClipPoint(0).X, -0.5);
            EXPECT_DOUBLE_EQ(wipeout->GetClipPoint(1).Y, 29.5);
            EXPECT_DOUBLE_EQ(wipeout->Point().Y, 2);
            EXPECT_DOUBLE_EQ(wipeout->UVector().X, 0.5);
            EXPECT_DOUBLE_EQ(wipeout->VVector().Y, 0.5);
            EXPECT_DOUBLE_EQ(wipeout->Size().X, 40);
            // The size is stored as two numbers only, so its Z has to be filled in as zero.
            EXPECT_DOUBLE_EQ(wipeout->Size().Z, 0);
            EXPECT_EQ(wipeout->Flags(), 7);
            // The next object is read where this one ends.
            EXPECT_NE(reader.Object<TkwDXFLine>(0x101), nullptr);
        }
    }
}

TEST(DwgImages, WipeoutPolygonsAndBoundaryCounts) {
    struct Case {
        const char* name;
        int32_t boundary;
        int32_t count;     // written for boundary 2
        int32_t written;   // points actually written
        int32_t expected;  // clip points read; -1: the wipeout is dropped
    };
    // In the last row the count promises 100000 points of 16 bytes, 1.6 million bytes in all,
    // while the record holds a single point. Such a count must cost the wipeout and leave an
    // error, not yield a polygon of made-up points.
    const Case cases[] = {
        {"polygon of five", 2, 5, 5, 5},
        {"no boundary", 0, 0, 0, 0},
        {"count beyond the object", 2, 100000, 1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EntitySpec e{kWipeoutType,
                     0x100,
                     {},
                     [&k](TkwDWGBits& b, TkwDWGVersion v) {
                         WritePictureFrame(b, v, true, k.boundary);
                         // Only a polygon has a count; a record without a boundary ends with its
                         // type.
                         if (k.boundary == 2) b.WriteBL(k.count);
                         // The X of each point is its index, so a lost or shifted point shows in
                         // the last one.
                         for (int32_t i = 0; i < k.written; ++i) b.Write2RD(TF2DPoint{i * 1.0, 2});
                     },
                     LayerOnlyHandles};
        const Bytes file = EntityFile(acR2004, {e});
        EntityReader reader(nullptr, file);
        reader.ReadAs(acR2004);
        auto* wipeout = reader.Object<TkwCADWipeout>(0x100);
        // A dropped wipeout is a null pointer, so the row ends here, before the checks that use
        // it.
        if (k.expected < 0) {
            EXPECT_EQ(wipeout, nullptr);
            EXPECT_NE(reader.StoredError(), "");
            continue;
        }
        ASSERT_NE(wipeout, nullptr);
        ASSERT_EQ(wipeout->ClipPointsCount(), k.expected);
        if (k.expected > 0) {
            // The fifth point has index 4 and therefore X 4. The literal fits only because the
            // polygon of five is the one row with points; another polygon row would need
            // k.expected - 1 here.
            EXPECT_DOUBLE_EQ(wipeout->GetClipPoint(k.expected - 1).X, 4);
        }
    }
}

TEST(DwgImages, ImageTakesItsDefinitionAndItsName) {
    // These versions stop at R2004 because PictureObjectRecord writes its strings inline.
    for (TkwDWGVersion v : {acR14, acR2000, acR2004}) {
        SCOPED_TRACE(int(v));
        PictureFile f;
        f.Entities.push_back(EntitySpec{kImageClass,
                                        0x100,
                                        {},
                                        [](TkwDWGBits& b, TkwDWGVersion v) {
                                            WritePictureFrame(b, v, true, 1);
                                            b.Write2RD(TF2DPoint{-0.5, -0.5});
                                            b.Write2RD(TF2DPoint{39.5, 29.5});
                                        },
                                        [](TkwDWGBits& b, TkwDWGVersion v) {
                                            LayerOnlyHandles(b, v);
                                            // The image's own handle follows the common ones. It
                                            // names the definition 0x200, which stands further on
                                            // in the file, so the link must also work for an
                                            // object that comes after the image.
                                            b.WriteHandle(0x200, 5);
                                        }});
        // An image naming a line has no definition.
        f.Entities.push_back(
            EntitySpec{kImageClass,
                       0x101,
                       {},
                       [](TkwDWGBits& b, TkwDWGVersion v) { WritePictureFrame(b, v, false, 0); },
                       [](TkwDWGBits& b, TkwDWGVersion v) {
                           LayerOnlyHandles(b, v);
                           // 0x102 exists but is a line. The reader has to check the kind of
                           // object it finds and leave the definition null, not treat the line as
                           // an image definition.
                           b.WriteHandle(0x102, 5);
                       }});
        f.Entities.push_back(UnitLineEntity(0x102));
        f.Objects.emplace_back(0x200,
                               PictureObjectRecord(v, kImageDefClass, 0x200, [](TkwDWGBits& b) {
                                   // The leading 0 marks the plain layout in these tests; the
                                   // definition in group-code layout starts with its class number
                                   // in the same place.
                                   b.WriteBL(0);
                                   b.Write2RD(TF2DPoint{40, 30});
                                   b.WriteT("C:\\plans\\site.png", 1252, false);
                                   b.WriteBit(true);
                                   b.WriteRC(uint8_t(2));
                                   b.Write2RD(TF2DPoint{1, 1});
                               }));
        const Bytes file = f.Build(v);
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* image = reader.Object<TkwDXFImageEnt>(0x100);
        ASSERT_NE(image, nullptr);
        TkwDXFImageDef* def = image->ImageDef();
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->FileName(), "C:\\plans\\site.png");
        // The name is not stored in the record. It comes from the file name without folder and
        // extension: C:\plans\site.png gives site.
        EXPECT_EQ(def->Name(), "site");
        EXPECT_EQ(image->ClipPointsCount(), 2);
        auto* other = reader.Object<TkwDXFImageEnt>(0x101);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->ImageDef(), nullptr);
        EXPECT_FALSE(other->UseClipping());
    }
}

// Here a definition is a list of group codes, each followed by a value whose type depends on the
// code. The codes may repeat, and the later file name wins.
TEST(DwgImages, ImageDefinitionInGroupCodeLayoutTakesTheLastFileName) {
    for (TkwDWGVersion v : {acR2000, acR2004}) {
        SCOPED_TRACE(int(v));
        PictureFile f;
        f.Entities.push_back(
            EntitySpec{kImageClass,
                       0x100,
                       {},
                       [](TkwDWGBits& b, TkwDWGVersion v) { WritePictureFrame(b, v, false, 0); },
                       [](TkwDWGBits& b, TkwDWGVersion v) {
                           LayerOnlyHandles(b, v);
                           b.WriteHandle(0x200, 5);
                       }});
        f.Objects.emplace_back(0x200,
                               PictureObjectRecord(v, kImageDefClass, 0x200, [](TkwDWGBits& b) {
                                   // The object's own class number in the first field, where the
                                   // plain layout has 0, is what sets this layout apart in these
                                   // tests.
                                   b.WriteBL(kImageDefClass);
                                   // Filler between the class number and the first code. The tests
                                   // fill these 103 bits with different patterns, so the reader
                                   // must pass over them whatever they hold.
                                   for (int i = 0; i < 103; ++i) b.WriteBit(i % 2 == 0);
                                   b.WriteBS(90);
                                   b.WriteBL(0);
                                   b.WriteBS(1);
                                   b.WriteT("C:\\scan\\first.tif", 1252, false);
                                   b.WriteBS(10);
                                   b.Write3BD({640, 480, 0});
                                   // This code is followed by two strings, a class name and an
                                   // empty one. Reading only one would take the second string for
                                   // the next code and lose the rest of the list.
                                   b.WriteBS(100);
                                   b.WriteT("AcDbRasterImageDef", 1252, false);
                                   b.WriteT("", 1252, false);
                                   // Code 1 for the second time: its file name replaces first.tif,
                                   // and the definition's name has to change along with it, from
                                   // first to last.
                                   b.WriteBS(1);
                                   b.WriteT("C:\\scan\\last.tif", 1252, false);
                                   b.WriteBS(280);
                                   b.WriteBS(1);
                                   // Code 0 ends the list.
                                   b.WriteBS(0);
                               }));
        const Bytes file = f.Build(v);
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* image = reader.Object<TkwDXFImageEnt>(0x100);
        ASSERT_NE(image, nullptr);
        TkwDXFImageDef* def = image->ImageDef();
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->FileName(), "C:\\scan\\last.tif");
        EXPECT_EQ(def->Name(), "last");
    }
}

// The same list of codes for an image. Point, size, flags and clipping must arrive as they do from
// the plain layout, and the list ends without a closing 0 because the announced clip points have
// all been read.
TEST(DwgImages, ImageInGroupCodeLayout) {
    for (TkwDWGVersion v : {acR2000, acR2004}) {
        SCOPED_TRACE(int(v));
        EntitySpec e{kImageClass,
                     0x100,
                     {},
                     [](TkwDWGBits& b, TkwDWGVersion) {
                         b.WriteBL(kImageClass);
                         for (int i = 0; i < 103; ++i) b.WriteBit(i % 3 == 0);
                         // Code 10 brings the point and 13 the size, the latter as three numbers
                         // although an image is flat.
                         b.WriteBS(10);
                         b.Write3BD({3, 4, 0});
                         b.WriteBS(13);
                         b.Write3BD({64, 48, 0});
                         b.WriteBS(999);  // unknown: nothing but the code
                         b.WriteBS(70);
                         b.WriteBS(3);
                         b.WriteBS(280);
                         b.WriteBS(1);
                         b.WriteBS(71);
                         b.WriteBS(1);
                         // Announces how many clip points follow; each code 14 then brings one of
                         // them. With 2 announced, the corners (-0.5, -0.5) and (63.5, 47.5) use
                         // up the count.
                         b.WriteBS(91);
                         b.WriteBL(2);
                         b.WriteBS(14);
                         b.Write3BD({-0.5, -0.5, 0});
                         b.WriteBS(14);
                         b.Write3BD({63.5, 47.5, 0});
                         // The count is spent: what follows is not read as codes.
                         b.WriteBS(14);
                         // Read as a code, this would add a third clip point (9, 9), and the count
                         // check below would see 3 where it expects 2.
                         b.Write3BD({9, 9, 0});
                     },
                     [](TkwDWGBits& b, TkwDWGVersion v) {
                         LayerOnlyHandles(b, v);
                         // A null handle means that the image has no definition, which is no
                         // error.
                         b.WriteHandle(0, 5);
                     }};
        const Bytes file = EntityFile(v, {e, UnitLineEntity(0x101)});
        EntityReader reader(nullptr, file);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* image = reader.Object<TkwDXFImageEnt>(0x100);
        ASSERT_NE(image, nullptr);
        EXPECT_DOUBLE_EQ(image->Point().X, 3);
        EXPECT_DOUBLE_EQ(image->Size().Y, 48);
        EXPECT_EQ(image->Flags(), 3);
        EXPECT_TRUE(image->UseClipping());
        ASSERT_EQ(image->ClipPointsCount(), 2);
        EXPECT_DOUBLE_EQ(image->GetClipPoint(1).X, 63.5);
        EXPECT_EQ(image->ImageDef(), nullptr);
        // Part of the image record was left unread, yet the next object must still be found.
        EXPECT_NE(reader.Object<TkwDXFLine>(0x101), nullptr);
    }
}

// The counterpart of the spent count: the list ends at code 0 even when fewer points have come
// than were announced.
TEST(DwgImages, ImageGroupCodeZeroEndsTheList) {
    EntitySpec e{kImageClass,
                 0x100,
                 {},
                 [](TkwDWGBits& b, TkwDWGVersion) {
                     b.WriteBL(kImageClass);
                     for (int i = 0; i < 103; ++i) b.WriteBit(false);
                     b.WriteBS(91);
                     // Four points are announced, but only one stands before the 0 and a second
                     // one after it. One clip point is the right result: neither the 4 nor the
                     // point behind the end may count.
                     b.WriteBL(4);
                     b.WriteBS(14);
                     b.Write3BD({1, 1, 0});
                     b.WriteBS(0);
                     b.WriteBS(14);
                     b.Write3BD({2, 2, 0});
                 },
                 [](TkwDWGBits& b, TkwDWGVersion v) {
                     LayerOnlyHandles(b, v);
                     b.WriteHandle(0, 5);
                 }};
    const Bytes file = EntityFile(acR2004, {e});
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2004);
    auto* image = reader.Object<TkwDXFImageEnt>(0x100);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ClipPointsCount(), 1);
}

TEST(DwgImages, Ole2FrameDataLength) {
    struct Case {
        const char* name;
        int32_t length;   // as stored
        int32_t written;  // bytes actually behind it
        int32_t kept;     // bytes of the object kept; -1: the frame is not in the drawing
    };
    // The first 128 bytes of the data are a header and only the rest is kept: 200 - 128 = 72
    // bytes. Exactly 128 leaves no object, 100 does not even fill the header, and 100000 goes
    // beyond the 200 bytes written; all three must drop the frame.
    const Case cases[] = {
        {"header only", 128, 128, -1},
        {"shorter than its header", 100, 100, -1},
        {"header and 72 bytes", 200, 200, 72},
        {"length beyond the object", 100000, 200, -1},
    };
    for (TkwDWGVersion v : {acR14, acR2000, acR2010}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << int(v) << " " << k.name);
            EntitySpec e{kOle2FrameType,
                         0x100,
                         {},
                         [&k](TkwDWGBits& b, TkwDWGVersion v) {
                             b.WriteBS(0);
                             // From R2000 on, the frame has this extra number ahead of the length
                             // and one more byte behind the data. Both depend on the version, or
                             // the length would be read from the wrong bits.
                             if (v >= acR2000) b.WriteBS(1);
                             b.WriteBL(k.length);
                             // The filler is not zero, so a field read from the wrong offset gives
                             // a wrong value and not a harmless 0.
                             std::vector<uint8_t> data(size_t(k.written), 0x5A);
                             const double first[3] = {1, 2, 0}, second[3] = {6, 4, 0};
                             // The block of 100 bytes has no byte 110 or 120, so the header fields
                             // are set only where the whole header fits.
                             if (data.size() >= 128) {
                                 // Each corner is three doubles, 24 bytes: the first fills bytes 2
                                 // to 25, the second bytes 50 to 73. They come back as Point and
                                 // Point1.
                                 std::memcpy(data.data() + 2, first, sizeof first);
                                 std::memcpy(data.data() + 50, second, sizeof second);
                                 // Object type and aspect. The bytes next to them keep 0x5A, so
                                 // reading more than one byte would not give the expected 2 and 1.
                                 data[110] = 2;
                                 data[120] = 1;
                             }
                             // Behind the header each byte holds its own index, 128 to 199 for the
                             // block of 200. The first kept byte being 128 thus proves that the
                             // cut is at the right place.
                             for (size_t i = 128; i < data.size(); ++i) data[i] = uint8_t(i);
                             b.WriteBytes(data.data(), uint32_t(data.size()));
                             if (v >= acR2000) b.WriteRC(uint8_t(0));
                         },
                         LayerOnlyHandles};
            const Bytes file = EntityFile(v, {e, UnitLineEntity(0x101)});
            EntityReader reader(nullptr, file);
            reader.ReadAs(v);
            auto* frame = reader.Object<TkwDXFOle2Frame>(0x100);
            // Asked before the row can end early: the line behind the frame must be there whether
            // the frame was kept or dropped.
            EXPECT_NE(reader.Object<TkwDXFLine>(0x101), nullptr);
            if (k.kept < 0) {
                EXPECT_EQ(frame, nullptr);
                continue;
            }
            EXPECT_EQ(reader.StoredError(), "");
            ASSERT_NE(frame, nullptr);
            ASSERT_EQ(frame->BinaryData().size(), size_t(k.kept));
            EXPECT_EQ(uint8_t(frame->BinaryData()[0]), 128);
            EXPECT_DOUBLE_EQ(frame->Point().Y, 2);
            EXPECT_DOUBLE_EQ(frame->Point1().X, 6);
            EXPECT_EQ(frame->OLEObjectType(), 2);
            EXPECT_EQ(frame->Aspect(), 1);
        }
    }
}

TEST(DwgImages, DrawingWideSettings) {
    PictureFile f;
    // The settings for wipeouts are a single number, where 2 is expected to mean that frames are
    // shown.
    f.Objects.emplace_back(0x200, PictureObjectRecord(acR2000, kWipeoutVarsType, 0x200,
                                                      [](TkwDWGBits& b) { b.WriteBL(2); }));
    f.Objects.emplace_back(0x201,
                           PictureObjectRecord(acR2000, kRasterVarsType, 0x201, [](TkwDWGBits& b) {
                               b.WriteBL(0);
                               // Frame, quality and units in this order. The frame value is 2 as
                               // for the wipeouts, yet here it is expected to read as not shown,
                               // so the two kinds of settings cannot share one conversion.
                               b.WriteBS(2);
                               b.WriteBS(1);
                               b.WriteBS(5);
                           }));
    const Bytes file = f.Build(acR2000);
    EntityReader reader(nullptr, file);
    reader.ReadAs(acR2000);
    EXPECT_EQ(reader.StoredError(), "");
    auto* wipeouts = reader.Object<TkwCADWipeoutVariables>(0x200);
    ASSERT_NE(wipeouts, nullptr);
    // Both kinds answer DisplayImageFrame, so the check makes sure that the wipeout settings do
    // not come back as the raster class.
    EXPECT_EQ(dynamic_cast<TkwCADRasterVariables*>(wipeouts), nullptr);
    EXPECT_TRUE(wipeouts->DisplayImageFrame());
    auto* raster = reader.Object<TkwCADRasterVariables>(0x201);
    ASSERT_NE(raster, nullptr);
    EXPECT_FALSE(raster->DisplayImageFrame());
    EXPECT_TRUE(raster->ImageDisplayQuality());
    EXPECT_EQ(raster->UnitsForInsertingImages(), 5);
}

// A pair is split over the record: the new handles stand with the fields behind the count, the old
// ones among the handles at the end. One count serves both lists, so it has to be checked before
// either is filled.
TEST(DwgImages, SortTableCountsMustFitTheObject) {
    struct Case {
        const char* name;
        int32_t count;  // as stored
        int32_t pairs;  // written
    };
    // A handle takes at least one byte, so 5000 of them cannot fit a record with a single pair.
    // That table must be dropped with an error, while a count of zero gives a valid, empty table.
    const Case cases[] = {
        {"two pairs", 2, 2}, {"none", 0, 0}, {"count beyond the object", 5000, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PictureFile f;
        // The object whose drawing order the table describes; it must be in the file for the
        // table's reference to 0x1F to resolve.
        f.Entities.push_back(UnitLineEntity(0x1F));
        f.Objects.emplace_back(0x200, PictureObjectRecord(
                                          acR2000, kSortEntsType, 0x200,
                                          [&k](TkwDWGBits& b) {
                                              b.WriteBL(k.count);
                                              for (int32_t i = 0; i < k.pairs; ++i)
                                                  b.WriteHandle(uint64_t(0x300 + i), 0);
                                          },
                                          [&k](TkwDWGBits& b) {
                                              // The sorted object comes ahead of the old handles.
                                              // Swapping them would make 0x40 the sorted object
                                              // and shift the whole list.
                                              b.WriteHandle(0x1F, 4);
                                              for (int32_t i = 0; i < k.pairs; ++i)
                                                  b.WriteHandle(uint64_t(0x40 + i), 5);
                                          }));
        const Bytes file = f.Build(acR2000);
        EntityReader reader(nullptr, file);
        reader.ReadAs(acR2000);
        auto* table = reader.Object<TkwDXFSortEntsTable>(0x200);
        if (k.count != k.pairs) {
            EXPECT_EQ(table, nullptr);
            EXPECT_NE(reader.StoredError(), "");
            continue;
        }
        ASSERT_NE(table, nullptr);
        // This reference becomes a pointer to the line itself, while the handles in the two lists
        // stay numbers: no object in the file has handle 0x300 or 0x40.
        EXPECT_EQ(table->SortObject(), reader.Object<TkwDXFEntity>(0x1F));
        ASSERT_EQ(table->HandlesNew().Count(), k.pairs);
        ASSERT_EQ(table->HandlesOld().Count(), k.pairs);
        for (int32_t i = 0; i < k.pairs; ++i) {
            // Both lists must keep the stored order, since a pair is matched by its index: at
            // index 1 the new handle 0x301 belongs to the old handle 0x41.
            EXPECT_EQ(table->HandlesNew()[i], 0x300 + i);
            EXPECT_EQ(table->HandlesOld()[i], 0x40 + i);
        }
    }
}
