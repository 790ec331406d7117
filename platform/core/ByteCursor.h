#pragma once
// The one way binary readers walk a file in memory: a position over a byte span, every read
// checked against what is left. A read past the end raises EReadError and moves nothing.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/StreamErrors.h"

namespace platform {

static_assert(std::endian::native == std::endian::little,
              "ByteCursor reads little-endian by copying");

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const uint8_t> data) : data_(data.data()), size_(data.size()) {}
    explicit ByteCursor(std::string_view data)
        : data_(reinterpret_cast<const uint8_t*>(data.data())), size_(data.size()) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }
    std::span<const uint8_t> Data() const { return {data_, size_}; }
    // The bytes from the position to the end.
    std::span<const uint8_t> Rest() const { return {data_ + pos_, size_ - pos_}; }

    // Position may be Size() (at the end) but no further.
    void Seek(size_t position) {
        if (position > size_) Overrun();
        pos_ = position;
    }
    void Skip(size_t count) {
        Require(count);
        pos_ += count;
    }
    // Raises unless count more bytes can be read.
    void Require(size_t count) const {
        if (count > size_ - pos_) Overrun();
    }
    bool CanRead(size_t count) const { return count <= size_ - pos_; }

    uint8_t ReadU8() {
        Require(1);
        return data_[pos_++];
    }
    uint16_t ReadU16() { return Read<uint16_t>(); }
    uint32_t ReadU32() { return Read<uint32_t>(); }
    uint64_t ReadU64() { return Read<uint64_t>(); }
    int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
    int16_t ReadI16() { return Read<int16_t>(); }
    int32_t ReadI32() { return Read<int32_t>(); }
    int64_t ReadI64() { return Read<int64_t>(); }
    float ReadFloat() { return Read<float>(); }
    double ReadDouble() { return Read<double>(); }

    // Big-endian values, for the formats that store them so.
    uint16_t ReadU16BE() { return __builtin_bswap16(ReadU16()); }
    uint32_t ReadU32BE() { return __builtin_bswap32(ReadU32()); }
    int16_t ReadI16BE() { return static_cast<int16_t>(ReadU16BE()); }
    int32_t ReadI32BE() { return static_cast<int32_t>(ReadU32BE()); }

    uint8_t PeekU8() const {
        Require(1);
        return data_[pos_];
    }

    // A view of the next count bytes (valid while the underlying data lives).
    std::span<const uint8_t> ReadBytes(size_t count) {
        Require(count);
        std::span<const uint8_t> s{data_ + pos_, count};
        pos_ += count;
        return s;
    }
    void ReadInto(void* target, size_t count) {
        Require(count);
        if (count) std::memcpy(target, data_ + pos_, count);
        pos_ += count;
    }
    // The next count bytes as they are.
    std::string ReadString(size_t count) {
        Require(count);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return s;
    }
    // Bytes up to a zero byte, which is consumed; raises when the data ends first.
    std::string ReadZString() {
        const void* z = pos_ < size_ ? std::memchr(data_ + pos_, 0, size_ - pos_) : nullptr;
        if (!z) Overrun();
        size_t len = static_cast<const uint8_t*>(z) - (data_ + pos_);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), len);
        pos_ += len + 1;
        return s;
    }
    // A field of exactly count bytes holding text padded with zeros: the bytes before the first
    // zero.
    std::string ReadFixedString(size_t count) {
        std::span<const uint8_t> field = ReadBytes(count);
        const void* z = count ? std::memchr(field.data(), 0, count) : nullptr;
        size_t len = z ? static_cast<const uint8_t*>(z) - field.data() : count;
        return std::string(reinterpret_cast<const char*>(field.data()), len);
    }
    // UTF-16LE units up to a zero unit, which is consumed; raises when the data ends first.
    std::u16string ReadZString16() {
        size_t p = pos_;
        while (p + 2 <= size_ && (data_[p] | data_[p + 1]) != 0) p += 2;
        if (p + 2 > size_) Overrun();
        std::u16string s((p - pos_) / 2, u'\0');
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char16_t>(data_[pos_ + 2 * i] | (data_[pos_ + 2 * i + 1] << 8));
        pos_ = p + 2;
        return s;
    }

    // A cursor over count bytes from offset (absolute), checked against this data.
    ByteCursor Sub(size_t offset, size_t count) const {
        if (offset > size_ || count > size_ - offset) Overrun();
        ByteCursor c;
        c.data_ = data_ + offset;
        c.size_ = count;
        return c;
    }

    [[noreturn, gnu::cold, gnu::noinline]] static void Overrun() {
        throw EReadError("Read beyond the end of the data");
    }

private:
    template <typename T>
    T Read() {
        Require(sizeof(T));
        T v;
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

}  // namespace platform
