/*
 * Keeps one bit per enumerator in a single 64-bit word, so union, difference and intersection are
 * plain bitwise operations. The constructor, Contains, Include and Exclude turn a member into its
 * bit through Bit, while the operators combine whole words and build their result with FromBits.
 */
#pragma once
// A small set over an enumeration of at most 64 members, like the class library's sets.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace platform {

template <typename E>
class Set {
    static_assert(std::is_enum_v<E>, "Set<E> needs an enumeration");

public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> members) {
        for (E m : members) bits_ |= Bit(m);
    }
    static constexpr Set FromBits(uint64_t bits) {
        Set s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Contains(E m) const { return (bits_ & Bit(m)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint64_t Bits() const { return bits_; }

    constexpr Set& Include(E m) {
        bits_ |= Bit(m);
        return *this;
    }
    constexpr Set& Exclude(E m) {
        bits_ &= ~Bit(m);
        return *this;
    }

    constexpr Set operator+(Set o) const { return FromBits(bits_ | o.bits_); }
    constexpr Set operator-(Set o) const { return FromBits(bits_ & ~o.bits_); }
    constexpr Set operator*(Set o) const { return FromBits(bits_ & o.bits_); }
    constexpr Set& operator+=(Set o) { return *this = *this + o; }
    constexpr Set& operator-=(Set o) { return *this = *this - o; }
    constexpr bool operator==(const Set&) const = default;

private:
    // The member's own value is the bit number, so it must lie in 0 to 63: value 3 gives 8, and a
    // shift by 64 or more is undefined.
    static constexpr uint64_t Bit(E m) { return uint64_t{1} << static_cast<unsigned>(m); }
    uint64_t bits_ = 0;
};

}  // namespace platform
