/*
 * Checks a container of typed items, each with a group code and a value, read by position or, on
 * request, by code. Getters and setters are strict about type: a mismatch or a missing item gives
 * an empty value or changes nothing. Texts and binary blocks lie in a store owned by the
 * container, which may move as it grows. Several tests therefore add data taken from the container
 * itself, or copy and move containers, and then read earlier items again. Sorting, paired items
 * and the search for an entity type build on the same item list.
 */
#include "CAD/base/ExtendedData.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ravlin {
namespace {

// A missing position is never an error: reading gives the type's empty value, with -1 as the code,
// and setting or deleting does nothing.
TEST(ExtendedData, EmptyContainerAnswersEmptyValues) {
    TkwCADExtendedData d;
    EXPECT_EQ(d.DataCount(), 0);
    EXPECT_EQ(d.GetDataCode(0), -1);
    EXPECT_EQ(d.GetDataType(0), edtUndefined);
    EXPECT_EQ(d.GetDataDouble(0), 0.0);
    EXPECT_EQ(d.GetDataString(3), "");
    EXPECT_EQ(d.GetDataBinary(0), nullptr);
    EXPECT_EQ(d.GetData(0).EType, edtUndefined);
    d.SetDataString(0, "x");
    d.Delete(0);
    EXPECT_EQ(d.DataCount(), 0);
}

// Numbers are not converted between types, not even to a wider one: the Int16 item gives 0 when
// read as Int. A caller must choose the getter that fits the stored type.
TEST(ExtendedData, TypedGettersCheckTheType) {
    TkwCADExtendedData d;
    d.AddByte(280, 0xFF);
    d.AddInt16(1070, -5);
    d.AddDouble(1040, 2.5);
    d.AddString(1000, "text");
    EXPECT_EQ(d.GetDataByte(0), 0xFF);
    EXPECT_EQ(d.GetDataDouble(0), 0.0);  // a 1-byte item read as a Double
    EXPECT_EQ(d.GetDataInt64(0), 0);
    EXPECT_EQ(d.GetDataInt16(1), -5);
    EXPECT_EQ(d.GetDataInt(1), 0);
    EXPECT_EQ(d.GetDataDouble(2), 2.5);
    EXPECT_EQ(d.GetDataSingle(2), 0.0f);
    EXPECT_EQ(d.GetDataString(2), "");
    EXPECT_EQ(d.GetDataString(3), "text");
    EXPECT_EQ(d.GetDataPoint(3), (TFPoint{0, 0, 0}));
    d.SetDataInt64(0, 7);  // not an Int64 item: unchanged
    EXPECT_EQ(d.GetDataByte(0), 0xFF);
}

TEST(ExtendedData, EachAdderMakesAnItemOfItsTypeAndCode) {
    TkwCADExtendedData d;
    TkwObject* object = reinterpret_cast<TkwObject*>(&d);  // only compared, never used
    d.AddByte(280, 200);
    d.AddInt16(1070, -300);
    // -70000 does not fit 16 bits and 1 << 40 below does not fit 32, so an item kept in too narrow
    // a field would show.
    d.AddInt(1071, -70000);
    d.AddInt64(160, int64_t(1) << 40);
    d.AddSingle(1041, 1.5f);
    d.AddDouble(1040, -2.25);
    d.AddPoint(1010, {1, 2, 3});
    d.AddPoint2D(1011, {4, 5});
    d.AddObject(1005, object);
    const struct {
        TkwExtDataType type;
        int32_t code;
    } expected[] = {{edtByte, 280},      {edtInt16, 1070},    {edtInt, 1071},
                    {edtInt64, 160},     {edtSingle, 1041},   {edtDouble, 1040},
                    {edtF3DPoint, 1010}, {edtF2DPoint, 1011}, {edtObject, 1005}};
    ASSERT_EQ(d.DataCount(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < d.DataCount(); ++i) {
        EXPECT_EQ(d.GetDataType(i), expected[i].type) << i;
        EXPECT_EQ(d.GetDataCode(i), expected[i].code) << i;
    }
    EXPECT_EQ(d.GetDataByte(0), 200);
    EXPECT_EQ(d.GetDataInt16(1), -300);
    EXPECT_EQ(d.GetDataInt(2), -70000);
    EXPECT_EQ(d.GetDataInt64(3), int64_t(1) << 40);
    EXPECT_EQ(d.GetDataSingle(4), 1.5f);
    EXPECT_EQ(d.GetDataDouble(5), -2.25);
    EXPECT_EQ(d.GetDataPoint(6), (TFPoint{1, 2, 3}));
    EXPECT_EQ(d.GetDataPoint2D(7).X, 4);
    EXPECT_EQ(d.GetDataPoint2D(7).Y, 5);
    EXPECT_EQ(d.GetDataObject(8), object);
    // Read as another type, or past the end, an item gives that type's empty value.
    for (int32_t i : {7, 9}) {
        EXPECT_EQ(d.GetDataByte(i), 0);
        EXPECT_EQ(d.GetDataInt16(i), 0);
        EXPECT_EQ(d.GetDataInt(i), 0);
        EXPECT_EQ(d.GetDataInt64(i), 0);
        EXPECT_EQ(d.GetDataSingle(i), 0.0f);
        EXPECT_EQ(d.GetDataDouble(i), 0.0);
        EXPECT_EQ(d.GetDataString(i), "");
        EXPECT_EQ(d.GetDataPoint(i), (TFPoint{0, 0, 0}));
        EXPECT_EQ(d.GetDataObject(i), nullptr);
    }
    // Tested on the object at 8 because position 7, used in the loop, holds a 2D point and would
    // answer properly.
    EXPECT_EQ(d.GetDataPoint2D(8).X, 0);
    EXPECT_EQ(d.GetDataPoint2D(8).Y, 0);
}

// The adder and the setter share the limit, and longer text is cut without an error.
TEST(ExtendedData, StringsKeep255Characters) {
    TkwCADExtendedData d;
    d.AddString(1000, std::string(300, 'x'));
    EXPECT_EQ(d.GetDataString(0).size(), 255u);
    d.SetDataString(0, std::string(400, 'y'));
    EXPECT_EQ(d.GetDataString(0), std::string(255, 'y'));
    // Characters, not bytes: a two-byte letter is never split.
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";
    d.SetDataString(0, wide);
    // 255 letters of two bytes each.
    EXPECT_EQ(d.GetDataString(0).size(), 510u);
}

TEST(ExtendedData, BinaryBlocks) {
    TkwCADExtendedData d;
    const uint8_t bytes[] = {1, 2, 3};
    // A block is kept with its length in the first byte, so this one reads 3, 1, 2, 3 and BinaryOf
    // gives four bytes. Without source data, as in the next call, the block is filled with zeros.
    d.AddBinary(310, 3, bytes);
    d.AddBinary(310, 2, nullptr);
    d.AddBinary(310, "0aFF7");
    // 600 hex digits stand for 300 bytes, more than the length byte can express.
    d.AddBinary(310, std::string(600, 'A'));
    const uint8_t* b = d.GetDataBinary(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[3], 3);
    b = d.GetDataBinary(1);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    b = d.GetDataBinary(2);
    EXPECT_EQ(b[0], 2);  // the odd last digit is ignored
    EXPECT_EQ(b[1], 0x0A);
    EXPECT_EQ(b[2], 0xFF);
    b = d.GetDataBinary(3);
    EXPECT_EQ(b[0], 255);  // capped, not wrapped to 300 mod 256
    EXPECT_EQ(b[255], 0xAA);
    EXPECT_EQ(d.BinaryOf(d.Item(0)).size(), 4u);
    d.AddString(1000, "text");
    EXPECT_TRUE(d.BinaryOf(d.Item(4)).empty());
    // Blocks stay with their items when others go or move.
    d.Delete(0);
    EXPECT_EQ(d.GetDataBinary(1)[1], 0x0A);
    d.SetSorted(true);
    // Code 10 sorts to the front and moves the others up by one, so the block from hex digits goes
    // from position 1 to 2.
    d.AddBinary(10, 1, bytes);
    EXPECT_EQ(d.GetDataCode(0), 10);
    EXPECT_EQ(d.GetDataBinary(0)[1], 1);
    EXPECT_EQ(d.GetDataBinary(2)[2], 0xFF);
    // A block copied from the container itself, as the store grows under it.
    ASSERT_EQ(d.AddBinary(20, 255, d.GetDataBinary(3) + 1), 1);
    // The source began one past the length byte, so its 255 data bytes end at index 255 here as
    // well.
    EXPECT_EQ(d.GetDataBinary(1)[255], 0xAA);
}

// Texts share the store with the blocks: each must still read as added however often the store
// moves, whether it grows by texts, by blocks, by a reservation or by a copy of its own text.
TEST(ExtendedData, TextsStayAsAddedWhileTheStoreGrows) {
    TkwCADExtendedData d;
    std::vector<std::string> texts;
    const uint8_t bytes[] = {7, 8, 9};
    for (int i = 0; i < 200; ++i) {
        texts.push_back("text number " + std::to_string(i) + std::string(size_t(i % 40), 'z'));
        d.AddString(1000, texts.back());
        if (i % 3 == 0) d.AddBinary(1004, 3, bytes);
        // Asks for room in the middle of the run, at i = 0, 50, 100 and 150, with texts already in
        // the store.
        if (i % 50 == 0) d.Reserve(10, 1000);
        if (i % 7 == 0) {
            // The view points into the store that the next call may move, so the adder must not
            // lose its source while growing. When a block was added just before, as at i = 0, the
            // last item is no text and the one before it supplies the view.
            const std::string_view own = d.Item(d.DataCount() - 1).Bytes;
            d.AddString(1000, own.empty() ? d.Item(d.DataCount() - 2).Bytes : own);
            texts.push_back(texts.back());
        }
    }
    // The setter gets the same test. The last round adds neither a block nor a copy, so the last
    // item is a text.
    d.SetDataString(0, d.Item(d.DataCount() - 1).Bytes);
    texts[0] = texts.back();
    // Counts texts only, passing over the blocks between them. The 200 rounds and 29 copies, made
    // at i = 0, 7 and so on up to 196, give 229; the check after the loop catches texts missing at
    // the end.
    size_t next = 0;
    for (int32_t i = 0; i < d.DataCount(); ++i) {
        if (d.GetDataType(i) != edtString) continue;
        ASSERT_LT(next, texts.size());
        EXPECT_EQ(d.Item(i).Bytes, texts[next]) << i;
        ++next;
    }
    EXPECT_EQ(next, texts.size());
    // A copy keeps its own texts when its source is gone.
    auto copy = std::make_unique<TkwCADExtendedData>();
    {
        // The source is changed and then destroyed at the end of this block, so a copy that still
        // pointed into its store would fail below.
        TkwCADExtendedData source;
        source.AddString(1001, "APPLICATION NAME OF SOME LENGTH");
        source.AddString(1000, "");
        copy->AssignData(source);
        source.SetDataString(0, "changed after the copy was made");
    }
    EXPECT_EQ(copy->Item(0).Bytes, "APPLICATION NAME OF SOME LENGTH");
    EXPECT_EQ(copy->Item(1).Bytes, "");
    copy->AddString(1000, copy->Item(0).Bytes);
    EXPECT_EQ(copy->Item(2).Bytes, "APPLICATION NAME OF SOME LENGTH");
}

// With the switch off an argument is a position; with it on, it is a group code and means the
// first item carrying it. Deleting 1071 thus removes 42 and leaves 43 to be found next, and an
// unknown code deletes nothing.
TEST(ExtendedData, UseCodeAddressesByGroupCode) {
    TkwCADExtendedData d;
    d.AddString(1001, "APP");
    d.AddInt(1071, 42);
    d.AddInt(1071, 43);
    EXPECT_EQ(d.GetDataInt(1071), 0);  // position 1071: absent
    d.SetUseCode(true);
    EXPECT_TRUE(d.UseCode());
    EXPECT_EQ(d.GetDataInt(1071), 42);
    EXPECT_EQ(d.GetDataCode(1), 1071);  // always a position
    d.Delete(1071);
    EXPECT_EQ(d.GetDataInt(1071), 43);
    EXPECT_EQ(d.DataCount(), 2);
    d.Delete(999);
    EXPECT_EQ(d.DataCount(), 2);
}

TEST(ExtendedData, SortedKeepsCodeOrderAndFindsFirst) {
    TkwCADExtendedData d;
    // Each new item goes behind those with a lower or equal code: 30, then 10 30, then 10 30 30,
    // then 10 20 30 30. The first 30 is therefore at position 2 and still holds 1.
    d.SetSorted(true);
    d.AddInt(30, 1);
    d.AddInt(10, 2);
    d.AddInt(30, 3);
    d.AddInt(20, 4);
    ASSERT_EQ(d.DataCount(), 4);
    EXPECT_EQ(d.GetDataCode(0), 10);
    EXPECT_EQ(d.GetDataCode(3), 30);
    EXPECT_EQ(d.IndexOfCode(30), 2);
    EXPECT_EQ(d.GetDataInt(2), 1);  // equal codes keep insertion order
    int32_t at = -1;
    EXPECT_TRUE(d.HasCode(20, &at));
    EXPECT_EQ(at, 1);
    EXPECT_FALSE(d.HasCode(5, &at));
}

TEST(ExtendedData, ListsAndComplexPairs) {
    TkwCADExtendedData d;
    EXPECT_EQ(d.AddListPoints(70, 10, {}), -1);
    EXPECT_EQ(d.DataCount(), 0);
    // A list is a count item followed by its points, and the result is the position of the count.
    // This one fills 0 to 2, so the next list starts at 3 with its point at 4. An empty list adds
    // not even a count.
    EXPECT_EQ(d.AddListPoints(70, 10, {{1, 2, 3}, {4, 5, 6}}), 0);
    EXPECT_EQ(d.GetDataInt(0), 2);
    EXPECT_EQ(d.GetDataPoint(2), (TFPoint{4, 5, 6}));
    EXPECT_EQ(d.AddListPoints2D(71, 11, {{7, 8}}), 3);
    EXPECT_EQ(d.GetDataPoint2D(4), (TF2DPoint{7, 8}));
    // The code 41 goes into an Int16 item of its own, and the value follows under the general code
    // for its type, 1040. The returned position is that of the value, which lets GetInt16Before
    // find the code just ahead of it.
    int32_t i = d.AddComplexDouble(41, 0.5);
    EXPECT_EQ(d.GetDataCode(i), 1040);
    int16_t code = 0;
    EXPECT_TRUE(d.GetInt16Before(i, code));
    EXPECT_EQ(code, 41);
    EXPECT_FALSE(d.GetInt16Before(0, code));
    i = d.AddComplexInt32(271, 3);
    EXPECT_EQ(d.GetDataCode(i), 1071);
    i = d.AddComplexString(3, "s");
    EXPECT_EQ(d.GetDataCode(i), 1000);
    i = d.AddComplexPoint(10, {1, 1, 1});
    EXPECT_EQ(d.GetDataCode(i), 1010);
    i = d.AddComplexInt16(77, 1);
    // Both halves of this pair are Int16 items, so reading 1 and not 77 proves that the position
    // is that of the value.
    EXPECT_EQ(d.GetDataInt16(i), 1);
}

TEST(ExtendedData, DeleteOfTheLastItemEmptiesAndAddStillWorks) {
    TkwCADExtendedData d;
    d.AddInt(1, 1);
    d.Delete(0);
    EXPECT_EQ(d.DataCount(), 0);
    EXPECT_EQ(d.AddInt(2, 2), 0);
    EXPECT_EQ(d.GetDataInt(0), 2);
}

// Changing the type discards the value instead of converting it. For a binary item that means no
// block at all, not one of length 0.
TEST(ExtendedData, ChangeTypeMakesAnEmptyValue) {
    TkwCADExtendedData d;
    d.AddString(1000, "abc");
    d.ChangeType(0, edtDouble);
    EXPECT_EQ(d.GetDataType(0), edtDouble);
    EXPECT_EQ(d.GetDataDouble(0), 0.0);
    d.ChangeType(0, edtObject);
    EXPECT_EQ(d.GetDataObject(0), nullptr);
    d.ChangeType(0, edtBinary);
    EXPECT_EQ(d.GetDataBinary(0), nullptr);
    d.ChangeType(0, edtString);
    EXPECT_EQ(d.GetDataString(0), "");
}

TEST(ExtendedData, AssignCopiesFlagsAndItems) {
    TkwCADExtendedData src;
    src.SetSorted(true);
    src.SetUseCode(true);
    src.AddString(1001, "A");
    src.AddBinary(1004, "0102");
    src.AddObject(1005, nullptr);
    TkwCADExtendedData dst;
    // Must be gone after the assignment, which replaces the items and does not append: three
    // remain, not four.
    dst.AddInt(5, 5);
    dst.AssignData(src);
    EXPECT_TRUE(dst.Sorted());
    EXPECT_TRUE(dst.UseCode());
    ASSERT_EQ(dst.DataCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(dst.GetDataCode(i), src.GetDataCode(i));
    // Found by code because the switch was copied too; index 2 is the second data byte, after the
    // length.
    EXPECT_EQ(dst.GetDataBinary(1004)[2], 2);
    auto fresh = src.Create();
    EXPECT_EQ(fresh->DataCount(), 0);
}

TEST(ExtendedData, MoveTakesItemsAndStoreAndLeavesTheSourceEmptyAndUsable) {
    TkwCADExtendedData src;
    src.SetUseCode(true);
    src.Reserve(4, 64);
    src.AddString(1001, "APPLICATION");
    src.AddBinary(1004, "0A0B0C");
    src.AddDouble(1040, 2.5);
    // Only the address is compared later, to show that the move hands over the store itself and
    // does not copy the texts.
    const std::string_view kept = src.Item(0).Bytes;
    TkwCADExtendedData moved(std::move(src));
    EXPECT_TRUE(moved.UseCode());
    ASSERT_EQ(moved.DataCount(), 3);
    // The texts stay where they lay: a view taken before the move still reads them.
    EXPECT_EQ(moved.Item(0).Bytes.data(), kept.data());
    EXPECT_EQ(moved.Item(0).Bytes, "APPLICATION");
    EXPECT_EQ(moved.GetDataBinary(1004)[0], 3);
    EXPECT_EQ(moved.GetDataBinary(1004)[3], 0x0C);
    EXPECT_EQ(moved.GetDataDouble(1040), 2.5);
    // The source holds no room it no longer owns: what it is given next goes into a new store.
    EXPECT_EQ(src.DataCount(), 0);
    src.AddString(1000, "after the move");
    src.AddBinary(1004, 2, nullptr);
    ASSERT_EQ(src.DataCount(), 2);
    EXPECT_EQ(src.Item(0).Bytes, "after the move");
    // Two zero bytes and the length byte.
    EXPECT_EQ(src.BinaryOf(src.Item(1)).size(), 3u);
    // Read again after the source was refilled: had both still shared a store, the new text could
    // have overwritten this one.
    EXPECT_EQ(moved.Item(0).Bytes, "APPLICATION");
}

TEST(ExtendedData, NamesAndEntityTypeMarker) {
    TkwCADExtendedData d;
    d.AddString(1001, "APP");
    d.AddString(1000, "WALL");
    d.AddString(1002, "{");
    d.AddInt16(1070, 70);
    d.AddInt16(1070, 12);
    d.AddInt16(1070, 99);
    // Both name checks ignore case; the first looks at the text under 1001, the second at the one
    // under 1000.
    EXPECT_TRUE(d.IsEqualName("app"));
    EXPECT_TRUE(d.IsEqualSubName("wall"));
    EXPECT_FALSE(d.IsEqualSubName("door"));
    std::string group;
    int32_t type = 0;
    // The item holding 70 marks that the type comes next, so 12 is taken and 99 is not. The result
    // is the position after the last item used: 5 here, and 4 below, where the limit 3 ends the
    // search right after the marker.
    EXPECT_EQ(d.ExtractEEDType(group, 100, type), 5);
    EXPECT_EQ(group, "WALL");
    EXPECT_EQ(type, 12);
    // Stopping before the number leaves it unset.
    EXPECT_EQ(d.ExtractEEDType(group, 3, type), 4);
    EXPECT_EQ(type, -1);
}

}  // namespace
}  // namespace ravlin
