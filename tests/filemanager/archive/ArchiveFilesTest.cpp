// The archive layer under the panel: what is packed comes back with its names, folders, times,
// sizes and CRCs; hostile entries are refused and never written outside the target; a damaged
// archive raises and loses nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "ArchiveFixtures.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using platform::TArchiveEntry;
using platform::TArchiveType;
using qeltest::ReadFile;
using qeltest::WriteFile;

// The expected checksum is computed with zlib straight from the source bytes, independently of the
// archive layer. The inner call with a null buffer returns the start value of the checksum.
uint32_t Crc(const std::string& data) {
    return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                          uInt(data.size())));
}

// Stored is both the path below the source folder and the name expected in the archive, with
// forward slashes.
struct TSourceFile {
    const char* Stored;
    std::string Data;
};

// The set covers a file at the top, a nested one, an empty one and a large binary one. Tests pick
// entries by position, [1] for the notes and [3] for the mixed file, so the order must stay. The
// length 5 of the binary prefix is needed because the text begins with a zero byte, which would
// otherwise end the string at once.
const std::vector<TSourceFile>& SourceFiles() {
    static const std::vector<TSourceFile> files = {
        {"plan.dwg", std::string(3000, 'p')},
        {"sub/notes.txt", "a few words\r\n"},
        {"sub/deeper/empty.bin", ""},
        {"sub/deeper/mixed.bin", std::string("\0\1\2\3\xff", 5) + std::string(70000, 'x')},
    };
    return files;
}

class ArchiveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = Temp.Path();
        for (const TSourceFile& file : SourceFiles()) {
            WriteFile(Dir / "src" / file.Stored, file.Data);
            // The files are dated 30 hours back, so an archive that stamped its entries with the
            // time of packing would fail the time check.
            fs::last_write_time(Dir / "src" / file.Stored,
                                fs::file_time_type::clock::now() - std::chrono::hours(30));
        }
    }
    qeltest::TempFolder Temp{"qel-archive"};
    fs::path Dir;
};

TEST_F(ArchiveFiles, PackedFolderListsBackWithFoldersTimesSizesAndCrcs) {
    const struct {
        TArchiveType Type;
        const char* Name;
    } cases[] = {{TArchiveType::ZIP, "a.zip"},
                 {TArchiveType::TAR, "a.tar"},
                 {TArchiveType::GZ, "a.GZ"},
                 {TArchiveType::JAR, "a.jar"}};
    // The same source folder goes through each packer, and one set of expectations holds for all
    // four. The upper-case extension of "a.GZ" checks that reading back does not depend on case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path archive = Dir / c.Name;
        std::vector<std::pair<uint64_t, uint64_t>> progress;
        // An empty list of names collects the whole source folder.
        platform::WriteArchive(archive.string(), c.Type,
                               platform::CollectPackItems((Dir / "src").string(), {}),
                               [&](uint64_t done, uint64_t total) {
                                   progress.push_back({done, total});
                               });
        ASSERT_FALSE(progress.empty());
        // The last report must have reached the total, so a progress bar fed from it ends full.
        EXPECT_EQ(progress.back().first, progress.back().second);
        std::vector<TArchiveEntry> entries = platform::TArchiveReader(archive.string()).List();
        // Equal counts mean that the folders get no rows of their own: "sub" and "sub/deeper" show
        // up only through the files in them.
        ASSERT_EQ(entries.size(), SourceFiles().size());
        for (const TSourceFile& file : SourceFiles()) {
            // Entries are found by name, because the order of the listing is not part of what this
            // test demands.
            auto it = std::find_if(entries.begin(), entries.end(), [&](const TArchiveEntry& e) {
                return e.StoredName() == file.Stored;
            });
            ASSERT_NE(it, entries.end()) << file.Stored;
            // A folder carries a trailing slash, as in "sub/deeper/", while an entry at the top
            // has an empty folder and not "/".
            EXPECT_EQ(it->Folder, fs::path(file.Stored).has_parent_path()
                                      ? fs::path(file.Stored).parent_path().string() + "/"
                                      : "");
            EXPECT_EQ(it->Size, int64_t(file.Data.size()));
            EXPECT_EQ(it->Crc, Crc(file.Data));
            struct stat st {};
            ASSERT_EQ(::stat((Dir / "src" / file.Stored).c_str(), &st), 0);
            // The time must match to the second; the two-second steps of the plain ZIP time field
            // would miss it for odd seconds.
            EXPECT_EQ(it->Time, int64_t(st.st_mtime));
            EXPECT_TRUE(it->Refusal.empty());
        }
    }
}

// Of the six names two count: "plan.dwg" stands for itself, and "sub/deeper" is opened up into its
// two files, whose stored names still start at the source folder and not at the chosen one.
TEST_F(ArchiveFiles, SelectedNamesPackTheirFilesAndFoldersRelativeToTheSourceFolder) {
    // "..", the parent's row of a listing, and names leading out are left out.
    auto items = platform::CollectPackItems(
        (Dir / "src").string(), {"..", "plan.dwg", ".", "sub/deeper", "../other", "/etc"});
    std::vector<std::string> stored;
    for (const auto& item : items) stored.push_back(item.Stored);
    // The vectors are compared whole, so the order of the collected items matters here too.
    EXPECT_EQ(stored, (std::vector<std::string>{"plan.dwg", "sub/deeper/empty.bin",
                                                "sub/deeper/mixed.bin"}));
}

TEST_F(ArchiveFiles, ExtractingWritesSelectedEntriesWithOrWithoutTheirFolders) {
    const fs::path archive = Dir / "a.zip";
    platform::WriteArchive(archive.string(), TArchiveType::ZIP,
                           platform::CollectPackItems((Dir / "src").string(), {}));
    fs::create_directories(Dir / "kept");
    fs::create_directories(Dir / "flat");
    // A file of the same name waits in the target, so the test also shows that extracting
    // overwrites it.
    WriteFile(Dir / "kept" / "sub" / "notes.txt", "old text");
    platform::TArchiveReader reader(archive.string());
    // With the last argument true the entries keep their folders below the target, and
    // "sub/deeper", which is not there yet, is created on the way.
    auto kept =
        reader.Extract({"sub/notes.txt", "sub/deeper/mixed.bin"}, (Dir / "kept").string(), true);
    EXPECT_EQ(kept.Written.size(), 2u);
    EXPECT_EQ(ReadFile(Dir / "kept" / "sub" / "notes.txt"), SourceFiles()[1].Data);
    EXPECT_EQ(ReadFile(Dir / "kept" / "sub" / "deeper" / "mixed.bin"), SourceFiles()[3].Data);
    // With false the folder part is dropped, so "sub/notes.txt" lands as "notes.txt". The same
    // reader serves both calls, so extracting does not use it up.
    reader.Extract({"sub/notes.txt"}, (Dir / "flat").string(), false);
    EXPECT_EQ(qeltest::FilesBelow(Dir / "flat"), std::vector<std::string>{"notes.txt"});
}

// An entry leading out of its folder, an absolute one and a link are refused and named; nothing
// is written outside the target, and the good entry beside them still arrives.
TEST_F(ArchiveFiles, HostileEntriesAreRefusedAndNothingLandsOutsideTheTarget) {
    const fs::path outside = Dir / "outside";
    // The target lies two levels down so that an escape would still land inside the test's own
    // folder, where the final listing sees it: "../../x" would become Dir/x, and the backslashed
    // name, read as a path, would end at Dir/y.
    const fs::path target = Dir / "deep" / "target";
    fs::create_directories(target);
    const fs::path archive = Dir / "evil.zip";
    ASSERT_TRUE(qeltest::MakeArchive(archive, {{"../../x", "escaped", ""},
                                               {(outside / "abs.txt").string(), "absolute", ""},
                                               {"link", "", outside.string()},
                                               {"sub\\..\\..\\..\\y", "backslashed", ""},
                                               {"ok.txt", "fine", ""}}));
    // Refusals are known from listing alone: the four bad entries stay in the list with a reason
    // set, so a user can see them before extracting.
    platform::TArchiveReader reader(archive.string());
    const auto listed = reader.List();
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const TArchiveEntry& e) { return !e.Refusal.empty(); }),
              4);
    // An empty selection extracts every entry that is not refused; the refused ones are returned
    // by name and do not raise.
    const auto result = reader.Extract({}, target.string(), true);
    EXPECT_EQ(result.Written, std::vector<std::string>{(target / "ok.txt").string()});
    ASSERT_EQ(result.Refused.size(), 4u);
    for (const char* part : {"../../x", "abs.txt", "link", "y"})
        EXPECT_TRUE(
            std::any_of(result.Refused.begin(), result.Refused.end(),
                        [&](const std::string& r) { return r.find(part) != std::string::npos; }))
            << part;
    // The source files are removed first, so the listing of the whole test folder can be compared
    // exactly and a stray file anywhere below it would show.
    fs::remove_all(Dir / "src");
    EXPECT_EQ(qeltest::FilesBelow(Dir),
              (std::vector<std::string>{"deep/target/ok.txt", "evil.zip"}));
}

// A link already in the target is replaced as a name, never written through.
TEST_F(ArchiveFiles, ExistingLinksInTheTargetAreNotFollowed) {
    const fs::path target = Dir / "target";
    fs::create_directories(target);
    WriteFile(Dir / "victim.txt", "precious");
    // Two links wait in the target: a file link under an entry's own name, and a folder link that
    // an entry's path would have to pass through.
    fs::create_symlink(Dir / "victim.txt", target / "ok.txt");
    fs::create_directory_symlink(Dir, target / "sub");
    const fs::path archive = Dir / "a.zip";
    ASSERT_TRUE(
        qeltest::MakeArchive(archive, {{"ok.txt", "new", ""}, {"sub/victim.txt", "bad", ""}}));
    // The two cases end differently. The link "ok.txt" is replaced by a real file, but
    // "sub/victim.txt" needs the linked folder as its parent, and that raises. The good entry
    // comes first in the archive, so it has arrived by then.
    EXPECT_THROW(platform::TArchiveReader(archive.string()).Extract({}, target.string(), true),
                 platform::EArchiveError);
    EXPECT_EQ(ReadFile(Dir / "victim.txt"), "precious");
    EXPECT_EQ(ReadFile(target / "ok.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(target / "ok.txt"));
}

TEST_F(ArchiveFiles, DamagedArchiveRaisesAndLosesNothing) {
    const fs::path archive = Dir / "a.zip";
    platform::WriteArchive(archive.string(), TArchiveType::ZIP,
                           platform::CollectPackItems((Dir / "src").string(), {}));
    std::string bytes = ReadFile(archive);
    // Inside the compressed data of the big entry: its CRC or its inflation fails.
    const size_t at = bytes.find("mixed.bin") + 200;
    // XOR with a nonzero value changes every byte it touches for certain, and the length stays the
    // same.
    for (size_t i = at; i < at + 64 && i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0x5a);
    const fs::path damaged = Dir / "damaged.zip";
    WriteFile(damaged, bytes);
    const fs::path target = Dir / "target";
    // An older version of the damaged entry is already in place; it may be replaced only once the
    // new data has proved complete.
    WriteFile(target / "sub" / "deeper" / "mixed.bin", "the old file");
    // Listing has to raise as well, so the damage shows before anyone tries to extract.
    EXPECT_THROW(platform::TArchiveReader(damaged.string()).List(), platform::EArchiveError);
    EXPECT_THROW(platform::TArchiveReader(damaged.string()).Extract({}, target.string(), true),
                 platform::EArchiveError);
    EXPECT_EQ(ReadFile(target / "sub" / "deeper" / "mixed.bin"), "the old file");
    // No half-written file with ".part" in its name may stay behind after the failure.
    for (const std::string& name : qeltest::FilesBelow(target))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    // Adding to or deleting from a damaged archive leaves it as it was.
    EXPECT_THROW(platform::DeleteFromArchive(damaged.string(), TArchiveType::ZIP, {"plan.dwg"}),
                 platform::EArchiveError);
    // The archive is compared byte for byte, so a rewrite that failed halfway would be noticed.
    EXPECT_EQ(ReadFile(damaged), bytes);
    EXPECT_EQ(qeltest::FilesBelow(Dir / "src").size(), SourceFiles().size());
}

TEST_F(ArchiveFiles, FilesThatAreNoArchivesAreRefused) {
    // The samples are short text, a run of zero bytes and a ZIP signature with nothing usable
    // after it. All carry the extension .zip, so the refusal comes from the content, and it is an
    // exception rather than an empty list.
    for (const std::string& bytes : {std::string("just some text\n"), std::string("hello\n"),
                                     std::string(100, '\0'), std::string("PK\3\4 truncated")}) {
        WriteFile(Dir / "x.zip", bytes);
        EXPECT_THROW(platform::TArchiveReader((Dir / "x.zip").string()).List(),
                     platform::EArchiveError);
    }
}

TEST_F(ArchiveFiles, AGzippedSingleFileIsOneEntryNamedAfterIt) {
    const std::string data = "drawing text";
    const fs::path path = Dir / "plan.dxf.gz";
    // gzopen writes no file name into the gzip header, so the entry's name can come only from the
    // path, with ".gz" taken off.
    gzFile gz = gzopen(path.c_str(), "wb");
    gzwrite(gz, data.data(), unsigned(data.size()));
    gzclose(gz);
    const auto entries = platform::TArchiveReader(path.string()).List();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].StoredName(), "plan.dxf");
    // Size and checksum are those of the unpacked text, 12 bytes, and not of the compressed file.
    EXPECT_EQ(entries[0].Size, int64_t(data.size()));
    EXPECT_EQ(entries[0].Crc, Crc(data));
}

TEST_F(ArchiveFiles, AddingReplacesSameNamesAndDeletingTheLastEntryRemovesTheArchive) {
    const fs::path archive = Dir / "a.tar";
    platform::WriteArchive(archive.string(), TArchiveType::TAR,
                           platform::CollectPackItems((Dir / "src").string(), {"plan.dwg"}));
    // The new content is 7 bytes against the 3000 packed before, so the sizes tell which version
    // the archive holds.
    WriteFile(Dir / "src" / "plan.dwg", "changed");
    platform::AddToArchive(
        archive.string(), TArchiveType::TAR,
        platform::CollectPackItems((Dir / "src").string(), {"plan.dwg", "sub/notes.txt"}));
    auto entries = platform::TArchiveReader(archive.string()).List();
    ASSERT_EQ(entries.size(), 2u);
    // The sum avoids relying on the order of the entries: 7 bytes of the changed plan and 13 of
    // the notes make 20. A kept old plan would give a third entry or a far larger sum.
    EXPECT_EQ(entries[0].Size + entries[1].Size, int64_t(7 + SourceFiles()[1].Data.size()));
    // A name that is not in the archive deletes nothing and gives 0; it is no error.
    EXPECT_EQ(platform::DeleteFromArchive(archive.string(), TArchiveType::TAR, {"none"}), 0);
    EXPECT_EQ(platform::DeleteFromArchive(archive.string(), TArchiveType::TAR, {"sub/notes.txt"}),
              1);
    EXPECT_EQ(platform::TArchiveReader(archive.string()).List().size(), 1u);
    // Taking out the last entry removes the file itself instead of leaving an empty archive.
    EXPECT_EQ(platform::DeleteFromArchive(archive.string(), TArchiveType::TAR, {"plan.dwg"}), 1);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(qeltest::FilesBelow(Dir).size(), SourceFiles().size());  // no temporary left
}

// Passwords reach libarchive through its passphrase callback: asked until one fits or the
// user gives up, which ends as a damaged archive does.
TEST_F(ArchiveFiles, EncryptedEntriesAskForTheirPassword) {
    const fs::path archive = Dir / "secret.zip";
    ASSERT_TRUE(
        qeltest::MakeArchive(archive, {{"plan.txt", "hidden text", ""}}, false, "open sesame"));
    platform::TArchiveReader reader(archive.string());
    // The first password is wrong on purpose, so the reader has to ask a second time.
    std::vector<std::string> tries = {"wrong", "open sesame"};
    int asked = 0;
    // After the last try the callback returns nothing, which means giving up; a callback that kept
    // answering wrongly could be asked without end.
    reader.OnPassword = [&]() -> std::optional<std::string> {
        return asked < int(tries.size()) ? std::optional<std::string>(tries[size_t(asked++)])
                                         : std::nullopt;
    };
    const auto entries = reader.List();
    ASSERT_EQ(entries.size(), 1u);
    // The checksum is that of the plain text, and the count of two shows that no further question
    // follows once a password fits.
    EXPECT_EQ(entries[0].Crc, Crc("hidden text"));
    EXPECT_EQ(asked, 2);
    // A fresh reader is used because the first one has already been given the right password.
    platform::TArchiveReader refused(archive.string());
    refused.OnPassword = []() -> std::optional<std::string> { return std::nullopt; };
    EXPECT_THROW(refused.List(), platform::EArchiveError);
}

// Writing and reading are separate questions. RAR, CAB, LZH and BH are known archive kinds without
// a packer, so they can be recognised but not made. Case does not matter, as "a.GZ" and "b.Jar"
// show. In "dir.zip/file" the dot belongs to the folder, so the file has no extension and is no
// archive.
TEST(ArchiveKinds, PackersAndReadersByExtension) {
    const struct {
        const char* Path;
        TArchiveType Packer;
        bool Known;
    } cases[] = {
        {"a.zip", TArchiveType::ZIP, true},          {"a.GZ", TArchiveType::GZ, true},
        {"b.Jar", TArchiveType::JAR, true},          {"c.tar", TArchiveType::TAR, true},
        {"d.rar", TArchiveType::None, true},         {"e.cab", TArchiveType::None, true},
        {"f.lzh", TArchiveType::None, true},         {"g.bh", TArchiveType::None, true},
        {"h.zi", TArchiveType::None, false},         {"i.exe", TArchiveType::None, false},
        {"dir.zip/file", TArchiveType::None, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PackerOfFile(c.Path), c.Packer) << c.Path;
        // The lookup takes the extension with its leading dot, as the path class returns it, and
        // gives null for an unknown one.
        EXPECT_EQ(
            platform::ArchiveKindOfExtension(fs::path(c.Path).extension().string()) != nullptr,
            c.Known)
            << c.Path;
    }
}

}  // namespace
