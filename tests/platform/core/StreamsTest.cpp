/*
 * Runs one shared list of position checks on a memory stream and on a file stream, then tests what
 * is particular to each kind: zero-filled gaps, the read-only view, copying, the whole-file
 * helpers and the exception type for each failure. Tests that touch the disk make their own
 * temporary folder and declare it before the streams in it, so a stream is destroyed before its
 * folder is removed.
 */
#include "platform/core/Streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "qel-streams-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not
        // a literal.
        path_ = mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        // The error_code overload does not report file system errors by throwing, which in a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string Contents(TStream& s) {
    // Rewinds first, so the result does not depend on the position, and leaves the stream at its
    // end; the last check of CheckPositionRules counts on that.
    s.SetPosition(0);
    std::string out(static_cast<size_t>(s.Size()), '\0');
    s.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
    return out;
}

// The class library's position rules, checked on every stream kind that can write.
void CheckPositionRules(TStream& s) {
    s.WriteString("hello world");
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Seek(-5, soEnd), 6);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 5);  // short read at the end answers what it got
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(s.Read(buf, 8), 0);
    // The reads stopped at 11, so six back is 5, the space that the underscore then overwrites.
    EXPECT_EQ(s.Seek(-6, soCurrent), 5);
    s.WriteString("_");
    EXPECT_EQ(Contents(s), "hello_world");
    EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
    s.SetPosition(8);
    // Three bytes are left from 8 to 11. Read would answer 3, but ReadBuffer must fill the whole
    // request or throw.
    EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
    s.SetPosition(0);
    // The value is stored low byte first, as "abcd": its first two bytes read back as 0x6261, and
    // a size of 3 cuts it to "abc".
    s.WriteValue<uint32_t>(0x64636261);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadValue<uint16_t>(), 0x6261);
    s.SetSize(3);
    EXPECT_EQ(Contents(s), "abc");
    EXPECT_EQ(s.Position(), 3);
}

TEST(Streams, MemoryStreamPositionRules) {
    TMemoryStream m;
    CheckPositionRules(m);
}

TEST(Streams, FileStreamPositionRules) {
    TempFolder dir;
    TFileStream f(dir.Path() / "a.bin", fmCreate);
    CheckPositionRules(f);
}

TEST(Streams, MemoryStreamGapsReadAsZeros) {
    TMemoryStream m;
    m.Seek(4, soBeginning);
    m.WriteString("x");
    // The length is given because a plain literal would end at its first zero.
    EXPECT_EQ(Contents(m), std::string("\0\0\0\0x", 5));
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
}

TEST(Streams, ViewStreamIsReadOnly) {
    const uint8_t data[] = {1, 2, 3};
    TMemoryViewStream v(data);
    EXPECT_EQ(v.Size(), 3);
    EXPECT_EQ(v.ReadValue<uint8_t>(), 1);
    EXPECT_THROW(v.WriteString("x"), EWriteError);
    EXPECT_THROW(v.SetSize(1), EStreamError);
    // The view points at the caller's array itself, so that array has to outlive it.
    EXPECT_EQ(v.Memory(), data);
}

TEST(Streams, CopyFromAndLoadSave) {
    TempFolder dir;
    TMemoryStream src;
    src.WriteString("0123456789");
    TMemoryStream dst;
    EXPECT_EQ(dst.CopyFrom(src, 0), 10);  // 0: all of it, from the start
    EXPECT_EQ(Contents(dst), "0123456789");
    // Only three bytes remain after position 7, one fewer than the copy asks for.
    src.SetPosition(7);
    EXPECT_THROW(dst.CopyFrom(src, 4), EReadError);

    const fs::path file = dir.Path() / "m.bin";
    src.SaveToFile(file);
    TMemoryStream loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(Contents(loaded), "0123456789");
    TFileStream f(file, fmOpenRead);
    TMemoryStream fromFile;
    f.Seek(3, soBeginning);
    fromFile.LoadFromStream(f);  // from the start whatever the position
    EXPECT_EQ(Contents(fromFile), "0123456789");
}

TEST(Streams, WholeFiles) {
    TempFolder dir;
    const fs::path file = dir.Path() / "w.bin";
    const std::vector<uint8_t> bytes = {0, 1, 2, 255};
    WriteFileBytes(file, bytes);
    EXPECT_EQ(ReadFileBytes(file), bytes);
    // Writing nothing must still empty the file, not leave the four earlier bytes.
    WriteFileBytes(file, std::span<const uint8_t>{});
    EXPECT_TRUE(ReadFileBytes(file).empty());
}

TEST(Streams, OpenFailuresRaise) {
    TempFolder dir;
    EXPECT_THROW(ReadFileBytes(dir.Path() / "missing"), EFOpenError);
    EXPECT_THROW(ReadFileBytes(dir.Path()), EFOpenError);  // a folder
    EXPECT_THROW(TFileStream(dir.Path() / "no" / "such" / "x", fmCreate), EFCreateError);
    try {
        ReadFileBytes(dir.Path() / "missing");
    } catch (const EFOpenError& e) {
        // The message must hold the file name, its closing quote and a full stop with a space.
        EXPECT_NE(std::string(e.what()).find("missing\". "), std::string::npos) << e.what();
    }
    // A FIFO neither opens nor blocks, for reading or for writing.
    const fs::path fifo = dir.Path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ReadFileBytes(fifo), EFOpenError);
    EXPECT_THROW(TFileStream(fifo, fmOpenReadWrite), EFOpenError);
    EXPECT_THROW(TFileStream(fifo, fmCreate), EFCreateError);
}

TEST(Streams, WriteErrorsRaise) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    // /dev/full is not a regular file, so it does not open as a stream at all.
    EXPECT_THROW(TFileStream("/dev/full", fmOpenWrite), EFOpenError);
    // A file opened for reading refuses writes.
    TempFolder dir;
    const fs::path file = dir.Path() / "r.bin";
    WriteFileBytes(file, std::vector<uint8_t>{1});
    TFileStream f(file, fmOpenRead);
    EXPECT_THROW(f.WriteString("x"), EWriteError);
}

}  // namespace
