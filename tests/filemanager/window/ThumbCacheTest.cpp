// The per-folder thumbnail cache files: names, what comes back after a save, and damaged or
// interrupted files that are discarded and made anew.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "TestSupport.h"
#include "filemanager/window/LzrwCodec.h"
#include "filemanager/window/ThumbCache.h"
#include "platform/core/Streams.h"
#include "platform/graphics/DibBitmap.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Saves thumbnail pairs into per-folder cache files in a private directory, reopens them with new
// cache objects, and spoils the files byte by byte to see what is refused. A file holds the
// compressed blobs, then the index, then a 12-byte trailer with the index offset and a tag. Damage
// to the index or trailer is found when the folder is opened, damage to a blob only when that
// entry is read; both cost the whole file. A cache has one folder open at a time and keeps its
// file locked until a save.
constexpr platform::TColor Red = platform::RGBColor(255, 0, 0);
constexpr platform::TColor Green = platform::RGBColor(0, 160, 0);
constexpr platform::TColor Blue = platform::RGBColor(0, 0, 255);
constexpr platform::TColor Yellow = platform::RGBColor(255, 255, 0);

// Gives the bytes of a bitmap file in one colour except for its top left pixel, so colour checks
// have to look elsewhere, as at (5, 5).
std::vector<uint8_t> BitmapFile(int32_t w, int32_t h, platform::TColor color) {
    platform::Bitmap bitmap(w, h, platform::pf24bit);
    bitmap.Fill(color);
    bitmap.SetPixel(0, 0, platform::TColor(0x123456));
    platform::TkwBitmap file;
    file.Assign(bitmap);
    platform::TMemoryStream out;
    file.SaveToStream(out);
    // The range is copied into the returned vector, because the stream that owns the memory ends
    // with this function.
    return {out.Memory(), out.Memory() + out.Size()};
}

TThumbPair Pair(platform::TColor color) {
    return {BitmapFile(70, 52, color), BitmapFile(180, 113, color)};
}

// Copies the four bytes instead of casting the pointer, since an offset in the file need not be
// aligned. The value is taken in the host's byte order.
uint32_t Get32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class ThumbCacheTest : public qeltest::PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        CacheDir = (Root / "thumbs").native();
    }
    // A new object has nothing in memory, so what it reports about a folder must have come from
    // the file.
    std::unique_ptr<TThumbCache> Make() { return std::make_unique<TThumbCache>(CacheDir); }
    std::string CachePath(const std::string& folder) const {
        return CacheDir + "/" + CacheFileName(folder);
    }
    std::string Bytes(const std::string& folder) const {
        return qeltest::ReadFile(CachePath(folder));
    }
    // The offset of the index, from the trailer of a saved file.
    uint32_t IndexOffset(const std::string& folder) const {
        // Works only on a file with its trailer in place: with fewer than 8 bytes the first substr
        // below would throw.
        std::string b = Bytes(folder);
        EXPECT_EQ(b.substr(b.size() - 8), "QELCACHE");
        // The offset takes the four bytes just before the 8-byte tag, hence 12 from the end.
        return Get32(b, b.size() - 12);
    }
    // A saved cache of three files in Folder.
    void SaveThree() {
        auto cache = Make();
        cache->CacheAddEntry(Folder, "a.png", Pair(Red), 100);
        cache->CacheAddEntry(Folder, "b.png", Pair(Green), 200);
        cache->CacheAddEntry(Folder, "c.png", Pair(Blue), 300);
        cache->CacheSave();
    }

    std::string CacheDir;
    const std::string Folder = "/home/u/Plans/";
};

// The characters that lead a name show which replacement was used for the slashes. In "/a#b/" the
// lead "##" is followed by "##", "a#b" and "##", which gives "####a#b##". The empty folder and "/"
// give an empty name.
TEST(CacheFileNames, FoldersWithSlashesAndHashes) {
    struct Case {
        const char* Folder;
        const char* Name;
    } cases[] = {
        {"", ""},
        {"/", ""},
        {"/home/u/Work/Sub/", "#home#u#Work#Sub#"},
        {"/srv/A B/", "#srv#A B#"},
        // One "#": each "/" becomes "##", and "##" leads.
        {"/a#b/", "####a#b##"},
        {"/x/c#/d/", "####x##c###d##"},
        // "##" anywhere: each "/" becomes "_#", and "_#" leads.
        {"/a##b/", "_#_#a##b_#"},
        {"/p/q###/", "_#_#p_#q###_#"},
        {"/Plans/", "#Plans#"},
        {"/plans/", "#plans#"},
    };
    for (const Case& c : cases) EXPECT_EQ(CacheFileName(c.Folder), c.Name) << c.Folder;
}

TEST_F(ThumbCacheTest, SavedEntriesComeBackAfterReopening) {
    SaveThree();
    auto cache = Make();
    ASSERT_TRUE(cache->CacheHasEntry(Folder, "b.png"));
    EXPECT_EQ(cache->EntryCount(), 3);
    EXPECT_EQ(cache->CacheEntryTime(Folder, "a.png"), 100);
    EXPECT_EQ(cache->CacheEntryTime(Folder, "c.png"), 300);
    TThumbPair green = cache->CacheReadEntry(Folder, "b.png");
    TThumbPair expected = Pair(Green);
    // Whole files are compared, so the compression must give back each byte and not just a similar
    // picture.
    EXPECT_EQ(green.Small, expected.Small);
    EXPECT_EQ(green.Large, expected.Large);
    platform::Bitmap decoded;
    ASSERT_TRUE(decoded.LoadFromMemory(green.Large.data(), green.Large.size()));
    EXPECT_EQ(decoded.Width(), 180);
    EXPECT_EQ(decoded.Pixel(5, 5), Green);
    EXPECT_FALSE(cache->CacheHasEntry(Folder, "d.png"));
    // A look at the file: blobs, then the index, its offset and the tag.
    cache->CacheSave();
    std::string bytes = Bytes(Folder);
    uint32_t index = IndexOffset(Folder);
    EXPECT_LT(index, bytes.size());
    // The length that opens an entry leaves out its own two bytes. It covers the name length (2),
    // the name (5 for "a.png"), the time (8), the blob offset (4) and the blob size (4), so 23
    // here.
    EXPECT_EQ(uint16_t(bytes[index]) | uint16_t(bytes[index + 1]) << 8, 5 + 18);
}

TEST_F(ThumbCacheTest, NamesAndFoldersKeepTheirLetterCase) {
    auto cache = Make();
    cache->CacheAddEntry(Folder, "A.dwg", Pair(Red), 1);
    cache->CacheAddEntry(Folder, "a.dwg", Pair(Blue), 2);
    // Moves the cache to another folder before the first one was saved explicitly. The first
    // folder's entries are found again below, so the switch itself has to write them.
    cache->CacheAddEntry("/home/u/plans/", "A.dwg", Pair(Green), 3);
    cache->CacheSave();
    EXPECT_NE(CachePath(Folder), CachePath("/home/u/plans/"));
    EXPECT_EQ(cache->CacheEntryTime(Folder, "A.dwg"), 1);
    EXPECT_EQ(cache->CacheEntryTime(Folder, "a.dwg"), 2);
    EXPECT_EQ(cache->CacheReadEntry(Folder, "a.dwg").Small, Pair(Blue).Small);
    EXPECT_EQ(cache->CacheEntryTime("/home/u/plans/", "A.dwg"), 3);
    EXPECT_EQ(cache->OpenFolder(), "/home/u/plans/");
    // Counts the open folder alone: one entry here, although the other folder's file holds two.
    EXPECT_EQ(cache->EntryCount(), 1);
}

TEST_F(ThumbCacheTest, ReplacingAppendsOneBlobAndKeepsTheEntries) {
    SaveThree();
    const uint32_t before = IndexOffset(Folder);
    auto cache = Make();
    ASSERT_TRUE(cache->CacheHasEntry(Folder, "b.png"));
    cache->CacheReplaceEntry(Folder, "b.png", Pair(Yellow), 250);
    EXPECT_EQ(cache->EntryCount(), 3);
    cache->CacheSave();
    const uint32_t after = IndexOffset(Folder);
    // The new blob is written where the old index began, which pushes the index further into the
    // file.
    EXPECT_GT(after, before);
    auto again = Make();
    EXPECT_EQ(again->CacheEntryTime(Folder, "b.png"), 250);
    EXPECT_EQ(again->CacheReadEntry(Folder, "b.png").Large, Pair(Yellow).Large);
    EXPECT_EQ(again->CacheReadEntry(Folder, "a.png").Large, Pair(Red).Large);
    EXPECT_EQ(again->EntryCount(), 3);
}

TEST_F(ThumbCacheTest, AFileCutShortIsMadeAnew) {
    SaveThree();
    std::string bytes = Bytes(Folder);
    // Losing one byte breaks the tag at the end. All the blobs are still whole, but without a
    // valid trailer the index can't be trusted.
    qeltest::WriteFile(CachePath(Folder), bytes.substr(0, bytes.size() - 1));
    auto cache = Make();
    EXPECT_FALSE(cache->CacheHasEntry(Folder, "a.png"));
    EXPECT_EQ(fs::file_size(CachePath(Folder)), 0u) << "the damaged file is emptied";
    cache->CacheAddEntry(Folder, "a.png", Pair(Red), 100);
    cache->CacheSave();
    auto again = Make();
    EXPECT_TRUE(again->CacheHasEntry(Folder, "a.png"));
    EXPECT_EQ(again->EntryCount(), 1);
}

TEST_F(ThumbCacheTest, AnInterruptedRunLeavesAFileTheNextOpenDiscards) {
    SaveThree();
    {
        auto cache = Make();
        ASSERT_TRUE(cache->CacheHasEntry(Folder, "a.png"));
        // A small blob over the start of the old index, then the program ends without a save.
        cache->CacheReplaceEntry(Folder, "a.png", Pair(platform::clBlack), 101);
    }
    std::string bytes = Bytes(Folder);
    // Blobs are written at once but the index and trailer only by a save, so a missing tag is the
    // sign of a run that never finished.
    EXPECT_NE(bytes.substr(bytes.size() - 8), "QELCACHE");
    auto cache = Make();
    EXPECT_FALSE(cache->CacheHasEntry(Folder, "b.png"));
    EXPECT_EQ(cache->EntryCount(), 0);
}

TEST_F(ThumbCacheTest, DamagedIndexesAreDiscarded) {
    SaveThree();
    const std::string good = Bytes(Folder);
    const uint32_t index = IndexOffset(Folder);
    // Where the trailer starts, which is also where the index stops. An index offset of end + 1
    // therefore lies just outside the allowed range.
    const size_t end = good.size() - 12;
    auto put16 = [](std::string& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    auto put32 = [](std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // The first entry: [L][N]["a.png"][time][offset][size].
    struct Case {
        const char* Name;
        // Each change is meant to break one rule. The index is 3 * 25 = 75 bytes long, so an entry
        // length of 2000 overruns it while staying under the limit of 2048, and 4000 exceeds the
        // limit too. A name length of 4 disagrees with 23 - 18 = 5. The last case keeps 11 bytes,
        // one fewer than a trailer needs, with the tag still intact.
        std::function<void(std::string&)> Spoil;
    } cases[] = {
        {"no tag", [](std::string& b) { b[b.size() - 1] = 'X'; }},
        {"index offset past the end", [&](std::string& b) { put32(b, end, uint32_t(end + 1)); }},
        {"entry length too short", [&](std::string& b) { put16(b, index, 3); }},
        {"entry length past the index", [&](std::string& b) { put16(b, index, 2000); }},
        {"entry length beyond 2048", [&](std::string& b) { put16(b, index, 4000); }},
        {"name length not the entry's", [&](std::string& b) { put16(b, index + 2, 4); }},
        {"empty name",
         [&](std::string& b) {
             // A length of 18 with a name length of 0 adds up correctly, so only the rule against
             // empty names can reject this entry.
             put16(b, index, 18);
             put16(b, index + 2, 0);
         }},
        {"blob past the index", [&](std::string& b) { put32(b, index + 4 + 5 + 8, index); }},
        {"blob size past the index",
         [&](std::string& b) { put32(b, index + 4 + 5 + 12, index + 1); }},
        {"file shorter than its trailer", [](std::string& b) { b = b.substr(b.size() - 11); }},
    };
    for (const Case& c : cases) {
        // Starts from the undamaged bytes each time, so the cases don't add up.
        std::string spoilt = good;
        c.Spoil(spoilt);
        qeltest::WriteFile(CachePath(Folder), spoilt);
        auto cache = Make();
        EXPECT_FALSE(cache->CacheHasEntry(Folder, "a.png")) << c.Name;
        // One bad entry discards its sound neighbours as well.
        EXPECT_FALSE(cache->CacheHasEntry(Folder, "b.png")) << c.Name;
        EXPECT_EQ(fs::file_size(CachePath(Folder)), 0u) << c.Name;
    }
}

TEST_F(ThumbCacheTest, DamagedBlobsAreReportedAndTheFileIsMadeAnew) {
    SaveThree();
    const std::string good = Bytes(Folder);
    // The first blob starts the file: [chunk length][chunk]...
    auto put16 = [](std::string& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    // All of these leave the index alone. Byte 2, right after the chunk length, tells how the
    // chunk is packed: 0x40 compressed, 0x80 stored, and 0x41 neither.
    struct Case {
        const char* Name;
        std::function<void(std::string&)> Spoil;
    } cases[] = {
        {"chunk longer than the blob", [&](std::string& b) { put16(b, 0, 0xFFFF); }},
        {"chunk of an unknown kind", [](std::string& b) { b[2] = 0x41; }},
        {"copy from before the start",
         [](std::string& b) {
             // A first item coded as a copy from 4080 bytes back.
             b[2] = 0x40;
             b[3] = char(0x80);
             // As the upper eight bits of a twelve-bit distance, 0xFF gives 0xFF0 = 4080. Nothing
             // has been unpacked yet at the first item, so there is nothing to copy from.
             b[5] = char(0xFF);
         }},
        {"small picture longer than the data",
         [&](std::string& b) {
             // Stored chunk: the data follows the marker; S1 after the 4-byte link.
             b[2] = char(0x80);
             // Skips the chunk length and marker (3) and the link (4) to reach the highest byte of
             // S1. With 0x7F there, S1 claims more than two billion bytes.
             b[3 + 4 + 3] = char(0x7F);
         }},
    };
    for (const Case& c : cases) {
        std::string spoilt = good;
        c.Spoil(spoilt);
        qeltest::WriteFile(CachePath(Folder), spoilt);
        auto cache = Make();
        // Opening succeeds because only the index is checked then; the read below is the first to
        // unpack the blob.
        ASSERT_TRUE(cache->CacheHasEntry(Folder, "a.png")) << c.Name;
        EXPECT_TRUE(cache->CacheHasEntry(Folder, "c.png")) << c.Name;
        EXPECT_THROW(cache->CacheReadEntry(Folder, "a.png"), ECacheError) << c.Name;
        EXPECT_FALSE(cache->CacheHasEntry(Folder, "c.png")) << c.Name << ": started anew";
        cache->CacheAddEntry(Folder, "c.png", Pair(Red), 9);
        cache->CacheSave();
        EXPECT_EQ(Make()->CacheEntryTime(Folder, "c.png"), 9) << c.Name;
    }
}

TEST_F(ThumbCacheTest, BlobOfExactly65536BytesHasThreeChunks) {
    // Data = link, S1, small, S2, large: 12 + 2 * 32762 bytes.
    std::mt19937 gen(5);
    TThumbPair pair;
    for (auto* side : {&pair.Small, &pair.Large}) {
        *side = BitmapFile(4, 4, platform::clWhite);
        while (side->size() < 32762) side->push_back(uint8_t(gen()));
    }
    auto cache = Make();
    cache->CacheAddEntry(Folder, "x.png", pair, 1);
    cache->CacheSave();
    std::string bytes = Bytes(Folder);
    const uint32_t index = IndexOffset(Folder);
    std::vector<size_t> produced;
    size_t at = 0;
    // LzrwDecompress is given no buffer size, so there must be room for a full chunk.
    std::vector<uint8_t> out(LzrwChunkSize);
    // With a single entry, everything before the index is one blob, and stepping over its chunks
    // must end exactly at the index.
    while (at < index) {
        uint16_t length = 0;
        std::memcpy(&length, bytes.data() + at, 2);
        std::vector<uint8_t> chunk(bytes.begin() + long(at) + 2,
                                   bytes.begin() + long(at) + 2 + length);
        produced.push_back(*LzrwDecompress(chunk, out.data()));
        at += 2 + length;
    }
    // 65536 is exactly 2 * 32768, and the blob still ends with a chunk that unpacks to nothing.
    // The read that follows checks that the reader copes with it.
    EXPECT_EQ(produced, (std::vector<size_t>{32768, 32768, 0}));
    TThumbPair back = Make()->CacheReadEntry(Folder, "x.png");
    EXPECT_EQ(back.Small, pair.Small);
    EXPECT_EQ(back.Large, pair.Large);
}

TEST_F(ThumbCacheTest, AnOpenFileIsLockedAgainstOtherWriters) {
    SaveThree();
    auto first = Make();
    ASSERT_TRUE(first->CacheHasEntry(Folder, "a.png"));
    auto second = Make();
    EXPECT_THROW(second->CacheHasEntry(Folder, "a.png"), ECacheError);
    // The save gives up the lock although the object lives on, and the second cache can then open
    // the folder despite its earlier failure.
    first->CacheSave();
    EXPECT_TRUE(second->CacheHasEntry(Folder, "a.png"));
}

TEST_F(ThumbCacheTest, DeletingAFolderFile) {
    SaveThree();
    auto cache = Make();
    ASSERT_TRUE(cache->CacheHasEntry(Folder, "a.png"));
    // The file is deleted while this same cache has it open. A second call finds no file and
    // returns false, and a later lookup reports a missing entry instead of throwing.
    EXPECT_TRUE(cache->CacheDeleteFolder(Folder));
    EXPECT_FALSE(fs::exists(CachePath(Folder)));
    EXPECT_FALSE(cache->CacheDeleteFolder(Folder));
    EXPECT_FALSE(cache->CacheHasEntry(Folder, "a.png"));
}

}  // namespace
