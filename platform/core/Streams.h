#pragma once
// Stream classes with the class library's behaviour: a position that may be moved from the
// beginning, the current position or the end; Read answers how much it read; ReadBuffer and
// WriteBuffer raise when the whole count cannot be moved; file errors raise.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/StreamErrors.h"

namespace platform {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes, answers how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes count bytes, answers how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; a position before the start raises EStreamError. Answers the new
    // position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size);

    // Exactly count bytes or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBytes(std::span<const uint8_t> bytes) {
        WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    void WriteString(std::string_view bytes) {
        WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }

    // Little-endian values.
    template <typename T>
    T ReadValue() {
        static_assert(std::is_arithmetic_v<T>);
        T v;
        ReadBuffer(&v, sizeof v);
        return v;
    }
    template <typename T>
    void WriteValue(T v) {
        static_assert(std::is_arithmetic_v<T>);
        WriteBuffer(&v, sizeof v);
    }

    // Copies count bytes from source's position; count 0 copies all of source from its start.
    // Answers the number of bytes copied; raises when source runs short.
    int64_t CopyFrom(TStream& source, int64_t count);

protected:
    TStream() = default;
};

// A stream over a block of memory that it does not own; reading and seeking only here.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;  // raises EWriteError
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }

    const uint8_t* Memory() const { return memory_; }
    std::span<const uint8_t> Bytes() const { return {memory_, static_cast<size_t>(size_)}; }

    void SaveToStream(TStream& target) const;
    void SaveToFile(const std::filesystem::path& fileName) const;

protected:
    TCustomMemoryStream() = default;
    void SetPointer(const uint8_t* memory, int64_t size) {
        memory_ = memory;
        size_ = size;
    }
    int64_t position_ = 0;

private:
    const uint8_t* memory_ = nullptr;
    int64_t size_ = 0;
};

// A read-only stream over memory that outlives it.
class TMemoryViewStream : public TCustomMemoryStream {
public:
    explicit TMemoryViewStream(std::span<const uint8_t> bytes) {
        SetPointer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
};

// A growable stream in memory it owns. Writing past the end grows it; a gap left by seeking
// beyond the end reads as zeros.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;
    void Clear();

    void LoadFromStream(TStream& source);  // the whole of source, from its start
    void LoadFromFile(const std::filesystem::path& fileName);
    // Takes the bytes over without copying; the position goes to 0.
    void Assign(std::vector<uint8_t> bytes);

    uint8_t* Memory() { return data_.data(); }
    const uint8_t* Memory() const { return data_.data(); }

private:
    void Sync() { SetPointer(data_.data(), static_cast<int64_t>(data_.size())); }
    std::vector<uint8_t> data_;
};

// Open modes: one of these; fmCreate makes (or empties) the file and opens it for reading and
// writing.
enum TFileMode : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
};

// A stream over a file. Only regular files open; anything else (a folder, a FIFO, a device)
// raises EFOpenError, so a stray pipe can never block a load.
class TFileStream : public TStream {
public:
    TFileStream(const std::filesystem::path& fileName, uint16_t mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;  // raises EWriteError on failure
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;

    const std::filesystem::path& FileName() const { return fileName_; }

private:
    std::filesystem::path fileName_;
    int fd_ = -1;
};

// The whole content of a regular file. Raises EFOpenError when it cannot be opened (or is not a
// regular file) and EReadError when reading fails.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& fileName);
// Creates or replaces a file with the bytes. Raises EFCreateError or EWriteError.
void WriteFileBytes(const std::filesystem::path& fileName, std::span<const uint8_t> bytes);

}  // namespace platform
