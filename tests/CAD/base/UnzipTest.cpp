/*
 * Checks the ZIP reader and the gzip unpacker against archives assembled byte by byte in memory,
 * so that any single field can be made wrong while the rest stays valid. Member and BuildZip
 * produce ZIP data and GzipHeader and BuildGzip produce gzip data; both share Deflate, Crc and the
 * little-endian writers. Fill turns the bytes into a stream, and Text takes the unpacked result
 * back out for comparison. The output limit is shared by the whole library, so tests change it
 * only through LimitScope, which restores it.
 */
#include "CAD/base/Unzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/StreamErrors.h"

using namespace ravlin;

namespace {

std::string Deflate(const std::string& data) {
    z_stream z{};
    // Negative window bits make zlib write a bare deflate stream without its own header and
    // checksum, since ZIP and gzip each supply their own framing.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // With room for the worst case, a single call with Z_FINISH must reach Z_STREAM_END; the
    // string is cut to the real length afterwards.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Writes the low byte first whatever the byte order of the machine. Put32 builds on it: 0x04034B50
// comes out as 50 4B 03 04, which begins with the letters PK.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Describes one archive entry. The overrides change only what the headers declare, never the data,
// and are optional so that 0 can be declared as well. Method 8 packs the data; any other number
// stores it as it is.
struct Member {
    std::string Name;
    std::string Data;
    uint16_t Method = 8;
    std::string LocalExtra;
    std::string CentralExtra;
    std::optional<uint32_t> CrcOverride;
    std::optional<uint32_t> SizeOverride;  // the declared unpacked size
    uint32_t Attr = 0;

    // Returning the member itself lets calls be chained on a temporary from M; the result is
    // copied into its table before that temporary ends.
    Member& WithMethod(uint16_t method) {
        Method = method;
        return *this;
    }
    Member& WithLocalExtra(std::string extra) {
        LocalExtra = std::move(extra);
        return *this;
    }
    Member& WithCrc(uint32_t crc) {
        CrcOverride = crc;
        return *this;
    }
    Member& WithSize(uint32_t size) {
        SizeOverride = size;
        return *this;
    }
    Member& WithAttr(uint32_t attr) {
        Attr = attr;
        return *this;
    }
};

// A deflated member; the With... calls change it.
Member M(std::string name, std::string data) {
    Member m;
    m.Name = std::move(name);
    m.Data = std::move(data);
    return m;
}

// A ZIP archive as a packer writes it: local headers with data, the central directory, the end
// record with an optional comment.
std::string BuildZip(const std::vector<Member>& members, const std::string& comment = {},
                     bool breakDirectory = false) {
    std::string zip, directory;
    for (const Member& m : members) {
        const std::string packed = m.Method == 8 ? Deflate(m.Data) : m.Data;
        // The checksum covers the data before packing, as the format requires, so a reader can
        // verify it only on its output.
        const uint32_t crc = m.CrcOverride.value_or(Crc(m.Data));
        const uint32_t size = m.SizeOverride.value_or(static_cast<uint32_t>(m.Data.size()));
        // Taken before the header is appended, because the directory entry has to point at the
        // header's signature.
        const uint32_t localOffset = static_cast<uint32_t>(zip.size());
        Put32(zip, 0x04034B50);
        Put16(zip, 20);
        Put16(zip, 0);
        Put16(zip, m.Method);
        Put32(zip, 0);  // time and date
        Put32(zip, crc);
        Put32(zip, static_cast<uint32_t>(packed.size()));
        Put32(zip, size);
        // The packed data has no marker of its own: it starts 30 bytes plus these two lengths
        // after the signature.
        Put16(zip, static_cast<uint32_t>(m.Name.size()));
        Put16(zip, static_cast<uint32_t>(m.LocalExtra.size()));
        zip += m.Name + m.LocalExtra + packed;

        // A wrong signature leaves all lengths and offsets intact, so the reader still arrives at
        // the directory and fails on the entry itself.
        Put32(directory, breakDirectory ? 0x12345678 : 0x02014B50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, m.Method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(packed.size()));
        Put32(directory, size);
        // The lengths here describe the directory's own copy of the name and extra field; the
        // extra field may differ from the local one.
        Put16(directory, static_cast<uint32_t>(m.Name.size()));
        Put16(directory, static_cast<uint32_t>(m.CentralExtra.size()));
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, m.Attr);
        Put32(directory, localOffset);
        directory += m.Name + m.CentralExtra;
    }
    // Must be read before the directory is appended, since the end record stores where it begins.
    const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
    zip += directory;
    Put32(zip, 0x06054B50);
    // Two disk numbers come first, then the entry count twice, for this disk and in total. With
    // sizes, offset and comment length the record takes 22 bytes, a number the tests below count
    // back with.
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(members.size()));
    Put16(zip, static_cast<uint32_t>(members.size()));
    Put32(zip, static_cast<uint32_t>(directory.size()));
    Put32(zip, directoryOffset);
    Put16(zip, static_cast<uint32_t>(comment.size()));
    return zip + comment;
}

void Fill(platform::TMemoryStream& s, const std::string& bytes) {
    s.Assign(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string Text(platform::TMemoryStream& s) {
    // Takes all bytes by size, whatever the stream position, and keeps zero bytes.
    return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// A drawing-like text long enough to compress well.
std::string Body(size_t lines) {
    std::string s;
    // Gives lines such as PD0,40; and PD7,40; which differ a little but repeat enough to pack
    // well.
    for (size_t i = 0; i < lines; ++i) s += "PD" + std::to_string(i * 7) + "," + "40;\n";
    return s;
}

// Lowers the library-wide output limit for one test.
class LimitScope {
public:
    // The old limit is saved before the new one is set, and the destructor puts it back even when
    // an ASSERT leaves the test early.
    explicit LimitScope(int64_t bytes) : old_(UnpackOutputLimit()) { SetUnpackOutputLimit(bytes); }
    ~LimitScope() { SetUnpackOutputLimit(old_); }

private:
    int64_t old_;
};

}  // namespace

TEST(Unzip, ListsMembersAndExtractsStoredAndDeflated) {
    const std::string plot = Body(300);
    const std::string zip = BuildZip(
        {M("plot.plt", plot), M("readme.txt", "not packed").WithMethod(0),
         // Packers often give the local header a longer extra field than the central entry.
         M("sheet.plt", plot + "SP0;").WithLocalExtra(std::string(37, 'x')),
         M("sub/", "").WithMethod(0).WithAttr(16)},
        "an archive comment with PK in it");
    platform::TMemoryStream source;
    Fill(source, zip);
    TkwUnzipFile unzip;
    unzip.LoadFromStream(source);
    ASSERT_EQ(unzip.Contents().size(), 4u);
    EXPECT_EQ(unzip.GetFileName(0), "plot.plt");
    EXPECT_EQ(unzip.GetFileName(1), "readme.txt");
    EXPECT_EQ(unzip.GetFileAttr(3), 16u);
    EXPECT_EQ(unzip.Contents()[1]->ComprMethod, 0);
    // The 4 is the length of the added SP0; text.
    EXPECT_EQ(unzip.Contents()[2]->UncomprSize, static_cast<int64_t>(plot.size() + 4));

    platform::TMemoryStream out;
    ASSERT_TRUE(unzip.ExtractFile(0, out));
    EXPECT_EQ(Text(out), plot);
    EXPECT_EQ(out.Position(), 0);
    // After extraction CurrentSize tells the packed size, not the size of the output.
    EXPECT_EQ(unzip.CurrentSize(), unzip.Contents()[0]->ComprSize);
    EXPECT_LT(unzip.CurrentSize(), static_cast<int64_t>(plot.size()));

    // The same output stream is used again, so each extraction has to replace the earlier content.
    ASSERT_TRUE(unzip.ExtractFile(1, out));
    EXPECT_EQ(Text(out), "not packed");

    ASSERT_TRUE(unzip.ExtractFile(2, out));
    EXPECT_EQ(Text(out), plot + "SP0;");

    // A folder has no content to give.
    EXPECT_FALSE(unzip.ExtractFile(3, out));
    // Index 4 is one past the last member. ExtractFile answers a bad index with false, while
    // GetFileName throws.
    EXPECT_FALSE(unzip.ExtractFile(4, out));
    EXPECT_FALSE(unzip.ExtractFile(-1, out));
    EXPECT_THROW(unzip.GetFileName(4), std::out_of_range);
}

TEST(Unzip, MembersThatFailTheirChecks) {
    const std::string data = Body(100);
    struct Case {
        const char* what;
        Member member;
    };
    // In each case the archive structure is intact, so loading succeeds and lists the member; the
    // mismatch shows only when it is extracted.
    const Case cases[] = {
        {"stored, wrong CRC", M("a", data).WithMethod(0).WithCrc(1)},
        {"deflated, wrong CRC", M("a", data).WithCrc(1)},
        {"deflated, more output than declared",
         M("a", data).WithSize(static_cast<uint32_t>(data.size() - 1))},
        {"stored, more bytes than declared", M("a", data).WithMethod(0).WithSize(10)},
        {"a method that is not deflate", M("a", data).WithMethod(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TMemoryStream source;
        Fill(source, BuildZip({c.member}));
        TkwUnzipFile unzip;
        unzip.LoadFromStream(source);
        ASSERT_EQ(unzip.Contents().size(), 1u);
        platform::TMemoryStream out;
        EXPECT_FALSE(unzip.ExtractFile(0, out));
    }
}

TEST(Unzip, DataCutShortOrMisplacedFails) {
    std::string zip = BuildZip({M("a.plt", Body(200))});
    // The local header is no longer where the directory says.
    std::string moved = zip;
    // Offset 0 is the P of the first local signature. Loading still lists the member, but marks it
    // with offset -1, and extraction then fails.
    moved[0] = 'Q';
    platform::TMemoryStream source;
    Fill(source, moved);
    TkwUnzipFile unzip;
    unzip.LoadFromStream(source);
    ASSERT_EQ(unzip.Contents().size(), 1u);
    EXPECT_EQ(unzip.Contents()[0]->OffsetInZip, -1);
    platform::TMemoryStream out;
    EXPECT_FALSE(unzip.ExtractFile(0, out));

    // A compressed size that runs past the end of the archive.
    std::string longer = zip;
    // Counts back from the end: 22 bytes of end record, 46 fixed bytes of the directory entry and
    // 5 for the name a.plt.
    const size_t directory = zip.size() - 22 - 46 - 5;
    // The packed size sits 20 bytes into the entry. Setting its two low bytes declares 65,535
    // bytes, far more than this archive holds.
    longer[directory + 20] = '\xFF';
    longer[directory + 21] = '\xFF';
    Fill(source, longer);
    // Loading into the same object replaces the earlier members, so one is listed, not two.
    unzip.LoadFromStream(source);
    ASSERT_EQ(unzip.Contents().size(), 1u);
    EXPECT_FALSE(unzip.ExtractFile(0, out));
}

TEST(Unzip, InputWithoutADirectoryHasNoMembers) {
    // None of these has an end record. The 100,000 bytes are longer than the farthest such a
    // record can lie from the end, which is 22 bytes plus a comment of 65,535.
    for (const std::string& bytes :
         {std::string(), std::string("PK"), std::string(100000, 'a'), Body(50)}) {
        platform::TMemoryStream source;
        Fill(source, bytes);
        TkwUnzipFile unzip;
        EXPECT_NO_THROW(unzip.LoadFromStream(source));
        EXPECT_TRUE(unzip.Contents().empty());
    }
}

TEST(Unzip, DamagedDirectoryRaisesAndLeavesNoMembers) {
    // Notes the calls a subclass receives while loading: EntryRead with the index of each entry in
    // order, then DirectoryRead once with the outcome.
    class Recording : public TkwUnzipFile {
    public:
        std::vector<int> Entries;
        std::vector<bool> Results;

    protected:
        void EntryRead(int32_t index, TkwZIPLocalFileInfo&) override { Entries.push_back(index); }
        void DirectoryRead(bool success) override { Results.push_back(success); }
    };
    const std::vector<Member> members = {M("a", "one"), M("b", "two")};
    Recording unzip;
    platform::TMemoryStream good;
    Fill(good, BuildZip(members));
    unzip.LoadFromStream(good);
    EXPECT_EQ(unzip.Entries, (std::vector<int>{0, 1}));
    EXPECT_EQ(unzip.Results, std::vector<bool>{true});

    struct Case {
        const char* what;
        std::string zip;
    };
    // The end record is the last 22 bytes, and 8 bytes into it is the low byte of the entry count
    // for this disk. Two entries thus become 50.
    std::string truncatedDirectory = BuildZip(members);
    // An end record whose directory claims more entries than the archive holds.
    truncatedDirectory[truncatedDirectory.size() - 22 + 8] = 50;
    const Case cases[] = {
        {"entries without their signature", BuildZip(members, {}, true)},
        {"more entries than bytes", truncatedDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TMemoryStream source;
        Fill(source, c.zip);
        // Drops the outcome of the previous load, since the object is shared by the cases. That
        // also shows that members of an earlier good load do not survive a failed one.
        unzip.Results.clear();
        try {
            unzip.LoadFromStream(source);
            ADD_FAILURE() << "no exception";
        } catch (const EkwUnzipFile& e) {
            EXPECT_STREQ(e.what(), "Cannot unpack stream");
        }
        EXPECT_TRUE(unzip.Contents().empty());
        // The subclass is told of the failure as well, although the caller gets an exception.
        EXPECT_EQ(unzip.Results, std::vector<bool>{false});
    }
}

TEST(Unzip, OutputStopsAtTheLibraryLimit) {
    // 2 MB of zeros pack into a few kilobytes.
    const std::string zeros(2 << 20, '\0');
    platform::TMemoryStream source;
    Fill(source, BuildZip({M("bomb", zeros), M("stored", zeros).WithMethod(0)}));
    TkwUnzipFile unzip;
    unzip.LoadFromStream(source);
    platform::TMemoryStream out;
    {
        // The limit is 262,144 bytes against 2,097,152 of content. Unpacking may overshoot by up
        // to 16,384 bytes before it stops, which the size check allows for.
        LimitScope limit(256 << 10);
        EXPECT_FALSE(unzip.ExtractFile(0, out));
        EXPECT_LE(out.Size(), (256 << 10) + 16384);
        EXPECT_FALSE(unzip.ExtractFile(1, out));
    }
    // The same member unpacks once the old limit is back, so the limit alone caused the failure.
    EXPECT_TRUE(unzip.ExtractFile(0, out));
    EXPECT_EQ(out.Size(), static_cast<int64_t>(zeros.size()));
}

namespace {

// Flags decides which fields are written; a string whose bit is not set is left out of the header.
struct GzipHeader {
    uint8_t Flags = 0;
    std::string Extra;
    std::string Name;
    std::string Comment;
};

GzipHeader H(uint8_t flags, std::string extra = {}, std::string name = {},
             std::string comment = {}) {
    return {flags, std::move(extra), std::move(name), std::move(comment)};
}

std::string BuildGzip(const std::string& data, const GzipHeader& h = {},
                      std::optional<uint32_t> crc = {}) {
    // The ten fixed bytes: two of magic, the method, the flags, four for the time and two more.
    // Listing them as characters keeps the zeros, at which a string literal would end.
    std::string gz = {'\x1F', '\x8B', '\x08', static_cast<char>(h.Flags), 0, 0, 0, 0, 0, 3};
    // The optional fields follow in the order gzip prescribes, which is not the order of their
    // bits: extra field, name, comment, header checksum.
    if (h.Flags & 4) {
        Put16(gz, static_cast<uint32_t>(h.Extra.size()));
        gz += h.Extra;
    }
    if (h.Flags & 8) gz += h.Name + '\0';
    if (h.Flags & 16) gz += h.Comment + '\0';
    // Not a computed checksum. The case with every field still has to succeed, so this value is
    // not verified.
    if (h.Flags & 2) Put16(gz, 0xBEEF);
    gz += Deflate(data);
    Put32(gz, crc.value_or(Crc(data)));
    Put32(gz, static_cast<uint32_t>(data.size()));
    return gz;
}

}  // namespace

TEST(Gunzip, HeadersOfEveryKindGiveTheNameAndTheBody) {
    const std::string body = Body(400);
    struct Case {
        const char* what;
        GzipHeader header;
        const char* name;
    };
    // Names are stored as Latin-1 and returned as UTF-8, so byte E4 becomes C3 A4. The extra field
    // holds a zero byte, so its length of 6 is given explicitly.
    const Case cases[] = {
        {"plain", {}, ""},
        {"name", H(8, "", "drawing.plt"), "drawing.plt"},
        {"latin-1 name", H(8, "", "pl\xE4n.plt"), "pl\xC3\xA4n.plt"},
        {"every field", H(2 | 4 | 8 | 16, std::string("AB\x02\x00xy", 6), "a.svg", "c"), "a.svg"},
        // Longer than any one input buffer of the inflater.
        {"40,000-byte extra field", H(4 | 8, std::string(40000, 'e'), "x"), "x"},
        {"long comment", H(16, "", "", std::string(70000, 'c')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TMemoryStream source;
        Fill(source, BuildGzip(body, c.header));
        platform::TMemoryStream target;
        // An old value must not survive: a header without a name has to give an empty one.
        std::string name = "stale";
        ASSERT_EQ(GUnzipStream(source, target, name), 1);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(Text(target), body);
        EXPECT_EQ(target.Position(), 0);
    }
}

TEST(Gunzip, OnlyTheFirstMemberIsRead) {
    platform::TMemoryStream source;
    // Whatever follows the first trailer is ignored, be it another member or stray bytes, and does
    // not count as an error.
    Fill(source, BuildGzip("first member") + BuildGzip("second member") + "junk");
    platform::TMemoryStream target;
    std::string name;
    ASSERT_EQ(GUnzipStream(source, target, name), 1);
    EXPECT_EQ(Text(target), "first member");
}

TEST(Gunzip, DamagedInputFails) {
    const std::string body = Body(200);
    const std::string good = BuildGzip(body);
    std::string wrongLength = good;
    // The last eight bytes are the checksum and then the length, so this changes the lowest length
    // byte and makes the length wrong by one.
    wrongLength[wrongLength.size() - 4] ^= 1;
    std::string badMethod = good;
    badMethod[2] = 7;
    std::string badFlags = good;
    badFlags[3] = 32;
    std::string badData = good;
    // Deflate data starts after the ten header bytes, so these are its third and fourth bytes.
    badData[12] = '\xFF';
    badData[13] = '\xFF';
    struct Case {
        const char* what;
        std::string gz;
    };
    // The cut at 11 bytes falls inside the two-byte length of the extra field. The last case is
    // well formed but holds no data, and that also counts as failure.
    const Case cases[] = {
        {"wrong trailer CRC", BuildGzip(body, {}, 0x12345678)},
        {"wrong trailer length", wrongLength},
        {"no trailer", good.substr(0, good.size() - 8)},
        {"body cut short", good.substr(0, good.size() / 2)},
        {"header cut short", good.substr(0, 6)},
        {"extra field past the end", BuildGzip(body, H(4)).substr(0, 11)},
        {"not deflate", badMethod},
        {"reserved flags", badFlags},
        {"damaged deflate data", badData},
        {"not gzip", body},
        {"empty body", BuildGzip("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TMemoryStream source;
        Fill(source, c.gz);
        platform::TMemoryStream target;
        std::string name;
        EXPECT_EQ(GUnzipStream(source, target, name), 0);
    }
}

TEST(Gunzip, BombStopsAtTheLimit) {
    platform::TMemoryStream source;
    Fill(source, BuildGzip(std::string(2 << 20, 'z')));
    platform::TMemoryStream target;
    std::string name;
    {
        LimitScope limit(256 << 10);
        EXPECT_EQ(GUnzipStream(source, target, name), 0);
        EXPECT_LE(target.Size(), (256 << 10) + 16384);
    }
    // The source is not rewound in between, so the function itself has to start from the
    // beginning.
    EXPECT_EQ(GUnzipStream(source, target, name), 1);
}

TEST(Gunzip, MagicTestRewinds) {
    platform::TMemoryStream gz;
    Fill(gz, BuildGzip("x"));
    EXPECT_TRUE(GZipMagicPresent(gz));
    EXPECT_EQ(gz.Position(), 0);
    platform::TMemoryStream other;
    Fill(other, "PK\x03\x04");
    other.SetPosition(0);
    EXPECT_FALSE(GZipMagicPresent(other));
    EXPECT_EQ(other.Position(), 0);
    platform::TMemoryStream one;
    Fill(one, "\x1F");
    // The magic takes two bytes; a shorter stream raises a read error instead of answering false.
    EXPECT_THROW(GZipMagicPresent(one), platform::EReadError);
}
