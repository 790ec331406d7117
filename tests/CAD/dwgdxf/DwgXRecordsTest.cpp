// An XRecord's run of items kept by the load and read into the record's pairs when they are
// first asked for: the pairs are those the run's description reads, a run that cannot be read
// fails the load as it always has, and a record copied, replaced, freed or asked from two threads
// before its first ask still gives its own items.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CAD/dwgdxf/DwgDictionaries.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/model/XRecords.h"
#include "tests/CAD/dwgdxf/DwgFieldsRoundTrip.h"
#include "tests/CAD/dwgdxf/XRecordItemChecks.h"

using namespace ravlin;
using namespace ravlin::dwgfields;

namespace {

using TItems = std::vector<TdwgXRecordItem>;

// A cursor's object whose own texts are in CodePage: the one an 8-bit text's code-page index of
// no code page stands for.
class TCodePageObject : public TFieldsObject {
public:
    TCodePageObject(TkwBitCursor* c, TkwDWGVersion v, uint16_t codePage) : TFieldsObject(c, v) {
        FStringReader.Make(acR2004, c, codePage, false);
    }
};

struct TWritten {
    std::vector<uint8_t> Bytes;
    uint64_t End = 0;  // the bit where the record's fields end
};

// The record's fields in V, LEAD bits into the data, with more data behind; its 8-bit texts in
// code page 1251.
TWritten WriteRecord(TkwDWGVersion v, const TItems& items, unsigned lead = 0) {
    auto bits = BitsOf(v);
    for (unsigned i = 0; i < lead; ++i) bits->WriteBit(i % 2 == 1);
    TdwgFieldOut out(*bits, v, 1251);
    TdwgXRecordData<> d;
    d.Items = items;
    DwgFields(out, d);
    const uint64_t end = uint64_t(bits->Position());
    bits->WriteBytes(uint8_t(0xA5), 16);
    return {{bits->Bytes().begin(), bits->Bytes().end()}, end};
}

// The fields read into RECORD (kept, not yet read) from BYTES, the object's texts in CODEPAGE;
// the bit where the reading ended.
uint64_t Load(TkwDWGVersion v, const std::vector<uint8_t>& bytes, TkwDXFXRecord* record,
              unsigned lead = 0, uint16_t codePage = 1252) {
    TkwBitCursor c = MakeBitCursor(bytes);
    c.Pos = lead;
    TCodePageObject object(&c, v, codePage);
    DwgReadXRecord(c, v, object, record);
    return c.Pos;
}

// The items the run's description reads from BYTES into plain items, as a whole or not at all.
std::optional<TItems> DescribedItems(TkwDWGVersion v, const std::vector<uint8_t>& bytes) {
    TkwBitCursor c = MakeBitCursor(bytes);
    TCodePageObject object(&c, v, 1252);
    TdwgFieldIn in(c, v, object);
    TdwgXRecordData<> d;
    try {
        DwgFields(in, d);
    } catch (const EdwgError&) {
        return std::nullopt;
    }
    return d.Items;
}

// The first 255 characters of a UTF-8 text.
std::string First255(const std::string& s) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((s[i] & 0xC0) != 0x80 && chars++ == 255) return s.substr(0, i);
    return s;
}

// The pairs' items as plain items: those of no value are not kept, and a text keeps its first
// 255 characters.
void ExpectPairs(const TkwCADExtendedData& data, const TItems& written) {
    TItems kept;
    for (const TdwgXRecordItem& item : written)
        if (DwgXRecordValue(item.Code) != dxvNone) {
            kept.push_back(item);
            if (DwgXRecordValue(item.Code) == dxvText) kept.back().Text = First255(item.Text);
        }
    xrecordtest::ExpectItems(data, kept);
}

const std::string kCyrillic = "\xD0\x96\xD0\xB0\xD1\x80 \xD0\xBF\xD1\x82\xD0\xB8\xD1\x86\xD0\xB0";

// Every kind of item: texts of ASCII, of code page 1251 and of 300 characters, chunks empty, with
// zeros and at their longest, numbers at their edges, a point and an item of no value.
const TItems kMixed = {
    {.Code = 1, .Text = "Wand"},
    {.Code = 300, .Text = kCyrillic},
    {.Code = 310, .Text = std::string(255, '\x5A')},
    {.Code = 70, .Short = -2},
    {.Code = 160},
    {.Code = 330, .Long64 = int64_t(0x8000000100000002ULL)},
    {.Code = 10, .Point = {1, -2, 3.5}},
    {.Code = 302, .Text = ""},
    {.Code = 311, .Text = std::string("\0\xFF", 2)},
    {.Code = 1004, .Text = ""},
    {.Code = 280, .Byte = 0xFE},
    {.Code = 90, .Long = -70000},
    {.Code = 40, .Real = -1.5e10},
    {.Code = 1, .Text = std::string(300, 'a')},
};

}  // namespace

// The pairs asked after the load are those the description reads, in every version, from a run
// on a byte boundary or off it, whose file is gone by the ask; the record's data ends where the
// writer's did. 8-bit texts come back from their code page, UTF-16 ones from theirs.
TEST(DwgXRecordRuns, PairsAskedAfterTheLoadAreTheItemsWritten) {
    struct TCase {
        const char* Name;
        TItems Items;
    };
    TItems many;
    for (int i = 0; i < 1200; ++i)
        many.push_back({.Code = int16_t(310 + i % 2), .Text = std::string(1 + i % 255, char(i))});
    const TCase cases[] = {
        {"mixed", kMixed},
        {"many chunks", many},
        {"empty", {}},
        {"items of no value only", {{.Code = 160}, {.Code = -1}}},
    };
    for (const TCase& c : cases)
        for (TkwDWGVersion v : kVersions)
            for (unsigned lead : {0u, 3u}) {
                SCOPED_TRACE(testing::Message()
                             << c.Name << ", version " << int(v) << ", " << lead << " bits before");
                TkwDXFXRecord record;
                {
                    TWritten w = WriteRecord(v, c.Items, lead);
                    EXPECT_EQ(Load(v, w.Bytes, &record, lead), w.End);
                    std::fill(w.Bytes.begin(), w.Bytes.end(), uint8_t(0xEE));
                }
                ASSERT_NE(record.Data(), nullptr);
                ExpectPairs(*record.Data(), c.Items);
            }
}

// An 8-bit text whose code-page index names none is in the code page of the object's texts,
// handed over with the run: the ask, long after, reads it in that one.
TEST(DwgXRecordRuns, TextOfNoCodePageIsReadInTheObjectsCodePage) {
    const std::string cp1251 = "\xC6\xE0\xF0";  // the first word of kCyrillic, in code page 1251
    for (TkwDWGVersion v : {acR13, acR2000, acR2004}) {
        SCOPED_TRACE(int(v));
        TkwDWGBits run;
        run.WriteRS(1);
        run.WriteRS(int16_t(cp1251.size()));
        run.WriteRC(uint8_t(0xFF));  // no code page's index
        run.WriteBytes(cp1251.data(), uint32_t(cp1251.size()));
        auto bits = BitsOf(v);
        bits->WriteBL(int32_t(run.Size()));
        bits->WriteBytes(run.Bytes().data(), run.Size());
        bits->WriteBS(1);
        const std::vector<uint8_t> bytes(bits->Bytes().begin(), bits->Bytes().end());
        TkwDXFXRecord record;
        Load(v, bytes, &record, 0, 1251);
        ASSERT_EQ(record.Data()->DataCount(), 1);
        EXPECT_EQ(record.Data()->Item(0).Bytes, kCyrillic.substr(0, 6));
    }
}

// A run that cannot be read fails the load, and the record keeps nothing of it; one that can is
// kept whole. Damaged copies of a run, each count from none to past the run and each byte of it
// set to 0xFF (texts' and chunks' lengths among them), raise exactly where the description's
// reading of the whole run raises, and otherwise give the items it reads.
TEST(DwgXRecordRuns, DamagedRunFailsTheLoadWhereTheDescriptionRaises) {
    for (TkwDWGVersion v : {acR2000, acR2007, acR2018}) {
        SCOPED_TRACE(int(v));
        const TWritten whole = WriteRecord(v, kMixed);
        TkwBitCursor head = MakeBitCursor(whole.Bytes);
        std::vector<uint8_t> run(size_t(DwgReadBL(head)));
        DwgReadRaw(head, run.data(), run.size());
        const auto record = [v](int32_t count, const std::vector<uint8_t>& bytes) {
            auto bits = BitsOf(v);
            bits->WriteBL(count);
            bits->WriteBytes(bytes.data(), uint32_t(bytes.size()));
            bits->WriteBS(1);
            bits->WriteBytes(uint8_t(0xA5), 16);
            return std::vector<uint8_t>(bits->Bytes().begin(), bits->Bytes().end());
        };
        std::vector<std::vector<uint8_t>> damaged;
        for (size_t count = 0; count <= run.size() + 8; ++count)
            damaged.push_back(record(int32_t(count), run));
        for (size_t at = 0; at < run.size(); ++at) {
            std::vector<uint8_t> bytes = run;
            bytes[at] = 0xFF;
            damaged.push_back(record(int32_t(bytes.size()), bytes));
        }
        size_t raised = 0;
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(i);
            const std::optional<TItems> described = DescribedItems(v, damaged[i]);
            TkwDXFXRecord record;
            bool raises = false;
            try {
                Load(v, damaged[i], &record);
            } catch (const EdwgError&) {
                raises = true;
            }
            ASSERT_EQ(raises, !described.has_value());
            if (raises) {
                ++raised;
                EXPECT_EQ(record.Data()->DataCount(), 0);
            } else {
                ExpectPairs(*record.Data(), *described);
            }
            // Without a record the run is only walked: it raises all the same.
            EXPECT_EQ(described.has_value(), [&] {
                try {
                    Load(v, damaged[i], nullptr);
                    return true;
                } catch (const EdwgError&) {
                    return false;
                }
            }());
        }
        EXPECT_GT(raised, 0u);  // the sweep reaches the raising cases at all
    }
}

// Whatever comes to a record before its first ask leaves it its own items: a copy made from it
// reads them, a record read twice keeps both runs in order, pairs given to it replace the run,
// and freeing it drops the run unread.
TEST(DwgXRecordRuns, RecordChangedBeforeItsFirstAsk) {
    const TItems first = {{.Code = 1, .Text = "first"}, {.Code = 310, .Text = "\x01\x02"}};
    const TItems second = {{.Code = 70, .Short = 9}, {.Code = 300, .Text = kCyrillic}};
    const TWritten a = WriteRecord(acR2007, first), b = WriteRecord(acR2000, second);

    TkwDXFXRecord source, copy;
    Load(acR2007, a.Bytes, &source);
    copy.AssignEntity(&source);
    ExpectPairs(*copy.Data(), first);
    ExpectPairs(*source.Data(), first);

    TkwDXFXRecord twice;
    Load(acR2007, a.Bytes, &twice);
    Load(acR2000, b.Bytes, &twice);
    TItems both = first;
    both.insert(both.end(), second.begin(), second.end());
    ExpectPairs(*twice.Data(), both);

    TkwDXFXRecord given;
    Load(acR2007, a.Bytes, &given);
    TkwCADExtendedData other;
    other.AddInt16(70, 9);
    given.SetExtData(other);
    ASSERT_EQ(given.Data()->DataCount(), 1);
    EXPECT_EQ(given.Data()->GetDataInt16(0), 9);

    TkwDXFXRecord cleared;
    Load(acR2007, a.Bytes, &cleared);
    cleared.BeforeFree();
    EXPECT_EQ(cleared.Data()->DataCount(), 0);

    TkwDXFXRecord released;
    Load(acR2007, a.Bytes, &released);
    released.ReleaseItems();
    EXPECT_EQ(released.Data(), nullptr);
}

// Two threads asking a record first at once: the run is read once, and each sees all of it.
TEST(DwgXRecordRuns, FirstAskFromTwoThreadsAtOnce) {
    TItems items;
    for (int i = 0; i < 2000; ++i) {
        items.push_back({.Code = 310, .Text = std::string(200, char(i))});
        items.push_back({.Code = 1, .Text = "text " + std::to_string(i)});
    }
    const TWritten w = WriteRecord(acR2018, items);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        TkwDXFXRecord record;
        Load(acR2018, w.Bytes, &record);
        std::atomic<int> ready{0};
        const TkwCADExtendedData* seen[2] = {};
        int32_t counts[2] = {};
        const auto ask = [&](int k) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            seen[k] = record.Data();
            counts[k] = seen[k]->DataCount();
        };
        std::thread other(ask, 1);
        ask(0);
        other.join();
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(counts[0], int32_t(items.size()));
        EXPECT_EQ(counts[1], int32_t(items.size()));
        ExpectPairs(*record.Data(), items);
    }
}
