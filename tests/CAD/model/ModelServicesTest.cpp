/*
 * Tests services around the entity model that do not depend on each other: the class registry,
 * handle aliases, the buffered stream, the aligned data reader and the emptying of entity lists.
 * There is no common fixture, so each test builds what it needs on the stack. The class registry
 * and TestEntry::Frees outlive a single test, which is why the tests using them reset them first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CAD/model/AlignedDataReader.h"
#include "CAD/model/BufferedStream.h"
#include "CAD/model/ConverterExtented.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/Table.h"
#include "ModelFakes.h"
#include "platform/core/StreamErrors.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::TestEntry;

// Keeps the first string of the extended data it is given, which lets the test see that the
// registry passed the data on to the new entity.
class SvgFirst : public TkwDXFObjectEntity {
public:
    std::string App;
    void SetExtData(const TkwCADExtendedData& d) override { App = d.GetDataString(0); }
};
class SvgSecond : public TkwDXFObjectEntity {};

TEST(EntityClassRegistry, FirstClassOfAKeyStays) {
    // Clears what an earlier test may have registered, so the next line really meets an empty
    // registry.
    FreeEntityClassRegistry();
    EXPECT_EQ(CreateRegisteredEntity("SVG", 3, nullptr, nullptr), nullptr);  // no registry
    RegisterEntityClass("SVG", 3, [] { return TkwOwned<>(MakeEntity<SvgFirst>()); });
    RegisterEntityClass("SVG", 3, [] { return TkwOwned<>(MakeEntity<SvgSecond>()); });
    FakeConverter conv;
    TkwCADExtendedData ext;
    ext.AddString(1001, "APP");
    // The lower-case name must find the class registered in upper case, while the number has to
    // match exactly, as the look-up with 4 below shows.
    TkwOwned<> e = CreateRegisteredEntity("svg", 3, &conv, &ext);
    auto* first = dynamic_cast<SvgFirst*>(e.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->App, "APP");
    EXPECT_EQ(e->Converter(), &conv);
    EXPECT_EQ(CreateRegisteredEntity("SVG", 4, &conv, nullptr), nullptr);
    EXPECT_EQ(CreateRegisteredEntity("CGM", 3, &conv, nullptr), nullptr);
    e.reset();
    FreeEntityClassRegistry();
    EXPECT_EQ(CreateRegisteredEntity("SVG", 3, nullptr, nullptr), nullptr);
}

TEST(ConverterExtented, AliasSlots) {
    EXPECT_THROW(TkwConverterExtented(nullptr), platform::Exception);
    // EXPECT_THROW checks only the type, so the object is built once more to read the message.
    try {
        TkwConverterExtented none(nullptr);
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "Does not have owner!");
    }
    FakeConverter conv;
    TkwConverterExtented aliases(&conv);
    auto e = MakeEntity<TkwDXFObjectEntity>();
    aliases.SaveHandle("new@5", e.get());
    EXPECT_NE(e->Handle(), 0u);
    EXPECT_EQ(aliases.RestoreHandle("new@5"), e->Handle());
    // A slot nothing was saved in gives 0.
    EXPECT_EQ(aliases.RestoreHandle("@6"), 0u);

    auto other = MakeEntity<TkwDXFObjectEntity>();
    aliases.SaveHandle("x@250", other.get());
    EXPECT_EQ(other->Handle(), 0u);  // ignored: no such slot
    EXPECT_EQ(aliases.RestoreHandle("x@250"), 0u);
    // Text without '@' is read as a number, decimal or, after '$', hexadecimal: "$1F" gives 31.
    // Text that is no number gives 0.
    EXPECT_EQ(aliases.RestoreHandle("1234"), 1234u);
    EXPECT_EQ(aliases.RestoreHandle("$1F"), 0x1Fu);
    EXPECT_EQ(aliases.RestoreHandle("junk"), 0u);
    EXPECT_EQ(TkwConverterExtented::SlotOf("a"), -1);
    EXPECT_EQ(TkwConverterExtented::SlotOf("@199"), 199);
    // Up to 199 the slot equals the number in the text; 200 gives 201, and text without '@' gives
    // -1.
    EXPECT_EQ(TkwConverterExtented::SlotOf("@200"), 201);
}

// A memory stream that refuses writes beyond a limit.
class LimitedStream : public platform::TMemoryStream {
public:
    int64_t Limit = INT64_MAX;
    int64_t Write(const void* buffer, int64_t count) override {
        // Refuses the whole write and reports 0 bytes, so nothing is stored in part.
        if (Size() + count > Limit) return 0;
        return TMemoryStream::Write(buffer, count);
    }
};

// Sizes are rounded up to a multiple of 4096, with 4096 as the least: 4097 gives 8192, while 0 and
// -3 give 4096.
TEST(BufferedStream, BufferSizes) {
    platform::TMemoryStream m;
    struct Case {
        int32_t asked, used;
    } cases[] = {{5000, 8192}, {0, 4096}, {4096, 4096}, {4097, 8192}, {-3, 4096}};
    for (const Case& c : cases) EXPECT_EQ(TBufferedStream(&m, c.asked).BufSize(), c.used);
}

TEST(BufferedStream, PositionIsTheLogicalOne) {
    platform::TMemoryStream m;
    std::string data(10000, '\0');
    // Neighbouring bytes differ, so a read from a wrong offset close by is noticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    m.WriteString(data);
    m.SetPosition(0);
    TBufferedStream b(&m, 0);
    char got[10];
    EXPECT_EQ(b.Read(got, 10), 10);
    EXPECT_EQ(std::memcmp(got, data.data(), 10), 0);
    EXPECT_EQ(b.Position(), 10);  // not the 4096 read ahead
    EXPECT_EQ(b.Seek(5, platform::soCurrent), 15);
    EXPECT_EQ(b.Read(got, 1), 1);
    EXPECT_EQ(got[0], data[15]);
    // Writing after reading goes where the reader stood.
    b.Write("AB", 2);
    // One byte read at 15 left the position at 16, and the two bytes written bring it to 18.
    EXPECT_EQ(b.Position(), 18);
    b.Flush();
    // The stream below had been read ahead, so the buffer must move it back to 16 before writing;
    // otherwise 'A' would land behind the read-ahead block.
    EXPECT_EQ(m.Position(), 18);
    EXPECT_EQ(reinterpret_cast<const char*>(m.Memory())[16], 'A');
    // Reading past the end stops at the end.
    b.SetPosition(9995);
    char tail[20];
    // Of the 20 bytes asked for, only 10000 - 9995 = 5 are left.
    EXPECT_EQ(b.Read(tail, 20), 5);
}

TEST(BufferedStream, WritesReachTheStreamAndFailuresRaise) {
    platform::TMemoryStream m;
    {
        TBufferedStream b(&m, 4096);
        std::string big(5000, 'x');
        EXPECT_EQ(b.Write(big.data(), 5000), 5000);
        EXPECT_EQ(m.Size(), 4096);  // the full buffer went out first
    }
    EXPECT_EQ(m.Size(), 5000);  // the rest on destruction

    // Declared before the buffered stream so that it outlives it, as a buffered stream may still
    // write on destruction.
    LimitedStream small;
    small.Limit = 10;
    TBufferedStream b(&small, 0);
    // The 13 bytes fit into the buffer, so the write itself raises nothing; the limit of 10 is met
    // only when they are flushed.
    b.Write("0123456789ABC", 13);
    EXPECT_THROW(b.Flush(), platform::EWriteError);
}

TEST(AlignedDataReader, ValuesAndBounds) {
    // Little-endian: a 32-bit 1, the word 0x1234 and the byte 7, seven bytes in all.
    std::vector<uint8_t> data = {1, 0, 0, 0, 0x34, 0x12, 7};
    TCustomAlignedDataReader r(data, acR2000);
    EXPECT_EQ(r.ReadInt32(), 1);
    r.SavePosition();
    EXPECT_EQ(r.ReadWord(), 0x1234);
    r.RestorePosition();
    EXPECT_EQ(r.ReadWord2(), 0x1234);
    EXPECT_EQ(r.ReadByte(), 7);
    EXPECT_EQ(r.Position(), 7u);
    EXPECT_THROW(r.ReadByte(), EAlignedDataError);
    // A read that fails leaves the position where it was.
    EXPECT_EQ(r.Position(), 7u);
    TCustomAlignedDataReader s(data, acR2000);
    EXPECT_THROW(s.ReadDouble(), EAlignedDataError);
    EXPECT_THROW(s.Skip(8), EAlignedDataError);
    EXPECT_THROW(s.Skip(-1), EAlignedDataError);
    // Skipping exactly to the end is allowed, and succeeds only because the three failed calls
    // before it moved nothing.
    s.Skip(7);
    uint8_t sink[4];
    EXPECT_THROW(s.ReadBytes(sink, 1), EAlignedDataError);
}

// The text and its terminating zero together fill whole groups of four bytes: "ABC" takes 3 + 1 =
// 4, "ABCD" takes 4 + 1 = 5, rounded up to 8, and the empty text still takes 4.
TEST(AlignedDataReader, PaddedAnsi) {
    struct Case {
        const char* text;
        size_t consumed;
    } cases[] = {{"AB", 4}, {"ABC", 4}, {"ABCD", 8}, {"", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> data(c.text, c.text + std::strlen(c.text));
        data.resize(12, 0);
        TCustomAlignedDataReader r(data, acR2000);
        EXPECT_EQ(r.ReadPaddedAnsi(), c.text);
        EXPECT_EQ(r.Position(), c.consumed);
    }
    std::vector<uint8_t> unterminated = {'A', 'B'};
    TCustomAlignedDataReader r(unterminated, acR2000);
    EXPECT_THROW(r.ReadPaddedAnsi(), EAlignedDataError);
}

TEST(AlignedDataReader, TextByVersion) {
    std::vector<uint8_t> old = {3, 0, 30, 'a', 'b', 'c'};
    EXPECT_EQ(TCustomAlignedDataReader(old, acR2000).ReadText(), "abc");
    // The count is in 16-bit characters here, so 2 stands for four bytes.
    std::vector<uint8_t> wide = {2, 0, 'h', 0, 'i', 0};
    EXPECT_EQ(TCustomAlignedDataReader(wide, acR2007).ReadText(), "hi");
    // The count says 16 characters, but only one follows.
    std::vector<uint8_t> tooLong = {0x10, 0, 'h', 0};
    EXPECT_THROW(TCustomAlignedDataReader(tooLong, acR2010).ReadText(), EAlignedDataError);
    // As a signed word the count is -1, which gives an empty text and no error.
    std::vector<uint8_t> negative = {0xFF, 0xFF, 30};
    EXPECT_EQ(TCustomAlignedDataReader(negative, acR14).ReadText(), "");
}

// Emptying a list frees, through the owner's loose store, what no holder counts; a counted
// entry stays with its owner until that goes, since a count frees nothing, and an entry the
// owner was never handed is its creator's.
TEST(ClearEntityList, FreesThroughTheOwnerWhatNoHolderCounts) {
    TestEntry::Frees = 0;
    TkwOwned<TkwDXFTable> owner = MakeEntity<TkwDXFTable>();
    TkwLooseObjects* store = owner->LooseObjects(true);
    ASSERT_NE(store, nullptr);
    auto list = TListNotify::CreateList(nullptr);
    int passedOn = 0;
    list->SetOnNotify([&](void*, TListNotification) { ++passedOn; });
    // Makes an entry owned by the store and returns a plain pointer, which is valid only until the
    // store frees the entry.
    auto hand = [&]() {
        TkwOwned<TestEntry> made = MakeEntity<TestEntry>();
        TestEntry* raw = made.get();
        store->Take(std::move(made));
        return raw;
    };
    TestEntry* held = hand();
    TestEntry* loose = hand();
    TkwOwned<TestEntry> foreign = MakeEntity<TestEntry>();
    TkwTableItem holder;
    holder.SetItem(held);
    list->Add(held);
    list->Add(loose);
    list->Add(foreign.get());
    // Adding to the list notifies as well, so the counter starts again to see the removals alone.
    passedOn = 0;
    ClearEntityList(*owner, list.get(), true);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(passedOn, 3);
    EXPECT_EQ(TestEntry::Frees, 1);  // loose; held is still counted, foreign is not the owner's
    EXPECT_TRUE(store->Holds(held));
    EXPECT_FALSE(store->Holds(loose));
    list->Add(held);
    ClearEntityList(*owner, list.get(), false);  // only emptied
    EXPECT_EQ(TestEntry::Frees, 1);
    // Three from the first clearing, one for adding the held entry again and one for clearing it
    // out.
    EXPECT_EQ(passedOn, 5);
    holder.Release();
    // Releasing the last holder frees nothing; the entry waits in the store until the owner goes,
    // which gives the third free at the end.
    EXPECT_EQ(TestEntry::Frees, 1);
    foreign.reset();
    EXPECT_EQ(TestEntry::Frees, 2);
    owner.reset();
    EXPECT_EQ(TestEntry::Frees, 3);
}

}  // namespace
}  // namespace ravlin
