#pragma once
// A table from text keys to owned values in 128 buckets, walked bucket by bucket in the order
// keys were added (the order the thumbnail cache writes its index in). A walk started by
// Restart is spoilt by adding a key; replacing a value does not spoil it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exception.h"

namespace qeldesk {

class EHashError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class THash {
public:
    static constexpr int32_t BucketCount = 128;
    // The key's hash; its low 7 bits choose the bucket.
    static uint32_t HashOf(const std::string& key);

    THash() = default;
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;
    virtual ~THash() = default;

    int32_t Count() const { return FCount; }
    bool Exists(const std::string& key) const;
    // The key's bucket and its position there; false when the key is absent.
    bool Find(const std::string& key, int32_t& bucket, int32_t& position) const;
    void Restart();
    // Moves to the next key; false after the last.
    bool Next();
    const std::string& CurrentKey() const;
    void Clear();

protected:
    // The key's value index, -1 when absent.
    int32_t ValueIndexOf(const std::string& key) const;
    // Adds a key that is not there yet under the next value index, which it returns.
    int32_t AddKey(const std::string& key);
    virtual void ClearValues() = 0;

private:
    struct TItem {
        uint32_t Hash;
        int32_t ValueIndex;
        std::string Key;
    };
    static void CheckKey(const std::string& key);

    std::array<std::vector<TItem>, BucketCount> FBuckets;
    int32_t FCount = 0;
    uint64_t FAdded = 0;  // keys added so far: a walk is spoilt when it changes
    uint64_t FWalkAdded = 0;
    int32_t FWalkBucket = 0;
    int32_t FWalkPosition = -1;
    bool FWalkStarted = false;
};

template <typename T>
class TPointerHash : public THash {
public:
    using THash::Find;
    // Raises EHashError when the key is absent.
    T& Get(const std::string& key) const {
        int32_t index = ValueIndexOf(key);
        if (index < 0) throw EHashError("Key \"" + key + "\" not found");
        return *FValues[size_t(index)];
    }
    // The value of the key, null when absent.
    T* Find(const std::string& key) const {
        int32_t index = ValueIndexOf(key);
        return index < 0 ? nullptr : FValues[size_t(index)].get();
    }
    // Stores the value under the key, freeing one stored before; returns it.
    T& Set(const std::string& key, std::unique_ptr<T> value) {
        int32_t index = ValueIndexOf(key);
        if (index < 0) {
            index = AddKey(key);
            FValues.resize(size_t(index) + 1);
        }
        FValues[size_t(index)] = std::move(value);
        return *FValues[size_t(index)];
    }

protected:
    void ClearValues() override { FValues.clear(); }

private:
    std::vector<std::unique_ptr<T>> FValues;
};

}  // namespace qeldesk
