#pragma once
// A list of plain values that most often holds no more than N of them, kept in the list object
// itself: a hatch pattern's line holds two to four dash lengths, and a drawing holds hundreds of
// lines, each of which would take a block from the heap for its few numbers (and give it back at
// the teardown). Past N the values move to a block of their own, growing as a std::vector's do.
// T must be trivially copyable: values are copied as they lie.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace ravlin {

template <class T, size_t N>
class TkwInlineVector {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;

    TkwInlineVector() = default;
    TkwInlineVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    template <class It>
    TkwInlineVector(It first, It last) {
        assign(first, last);
    }
    TkwInlineVector(const TkwInlineVector& other) { assign(other.begin(), other.end()); }
    TkwInlineVector(TkwInlineVector&& other) noexcept { Take(other); }
    TkwInlineVector& operator=(const TkwInlineVector& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    TkwInlineVector& operator=(TkwInlineVector&& other) noexcept {
        if (this != &other) {
            FHeap.reset();
            Take(other);
        }
        return *this;
    }
    TkwInlineVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    size_t capacity() const { return FHeap ? FCapacity : N; }
    T* data() { return FHeap ? FHeap.get() : FInline; }
    const T* data() const { return FHeap ? FHeap.get() : FInline; }
    T* begin() { return data(); }
    T* end() { return data() + FSize; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + FSize; }
    T& operator[](size_t index) { return data()[index]; }
    const T& operator[](size_t index) const { return data()[index]; }

    // The room stays, as a std::vector's does.
    void clear() { FSize = 0; }
    void reserve(size_t n) {
        if (n > capacity()) Regrow(n);
    }
    // New values are T{}.
    void resize(size_t n) {
        reserve(n);
        if (n > FSize) std::fill(data() + FSize, data() + n, T{});
        FSize = n;
    }
    void push_back(T value) {
        if (FSize == capacity()) Regrow(2 * FSize);
        data()[FSize++] = value;
    }
    template <class It>
    void assign(It first, It last) {
        const auto n = static_cast<size_t>(std::distance(first, last));
        FSize = 0;
        reserve(n);
        std::copy(first, last, data());
        FSize = n;
    }

    friend bool operator==(const TkwInlineVector& a, const TkwInlineVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void Regrow(size_t n) {
        auto block = std::make_unique_for_overwrite<T[]>(n);
        std::copy_n(data(), FSize, block.get());
        FHeap = std::move(block);
        FCapacity = n;
    }
    // Other's values, other left empty; this holds no block of its own.
    void Take(TkwInlineVector& other) noexcept {
        if (other.FHeap) {
            FHeap = std::move(other.FHeap);
            FCapacity = other.FCapacity;
        } else {
            std::copy_n(other.FInline, other.FSize, FInline);
        }
        FSize = std::exchange(other.FSize, 0);
    }

    std::unique_ptr<T[]> FHeap;  // none while the values fit in FInline
    size_t FCapacity = 0;        // of FHeap
    size_t FSize = 0;
    T FInline[N]{};
};

// A hatch pattern line's dash lengths: two to four on nearly every line.
using TkwDashLengths = TkwInlineVector<double, 4>;

}  // namespace ravlin
