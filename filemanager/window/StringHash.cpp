/*
 * Holds keys in buckets chosen by hash, each key with an index into the values a derived class
 * keeps. FAdded changes whenever a key is added or the table is cleared; Restart stores it so that
 * Next and CurrentKey can refuse a walk that no longer fits.
 */
#include "filemanager/window/StringHash.h"

namespace qeldesk {

uint32_t THash::HashOf(const std::string& key) {
    uint32_t h = 0x12345670;
    for (unsigned char b : key) {
        h = (h << 4) + b;
        // The top four bits are folded into bits 4 to 7 before the next shift drops them. "A" and
        // "a" both give 0x23456761, bucket 97, so Find must compare the key as well as the hash.
        if (uint32_t top = h & 0xF0000000u) h = h | (top >> 24) | top;
    }
    return h;
}

void THash::CheckKey(const std::string& key) {
    if (key.empty()) throw EHashError("Key cannot be an empty string");
}

bool THash::Find(const std::string& key, int32_t& bucket, int32_t& position) const {
    CheckKey(key);
    uint32_t h = HashOf(key);
    bucket = int32_t(h % BucketCount);
    const std::vector<TItem>& items = FBuckets[size_t(bucket)];
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Hash == h && items[i].Key == key) {
            position = int32_t(i);
            return true;
        }
    }
    position = -1;
    return false;
}

bool THash::Exists(const std::string& key) const {
    int32_t bucket = 0, position = 0;
    return Find(key, bucket, position);
}

int32_t THash::ValueIndexOf(const std::string& key) const {
    int32_t bucket = 0, position = 0;
    if (!Find(key, bucket, position)) return -1;
    return FBuckets[size_t(bucket)][size_t(position)].ValueIndex;
}

int32_t THash::AddKey(const std::string& key) {
    CheckKey(key);
    uint32_t h = HashOf(key);
    FBuckets[h % BucketCount].push_back({h, FCount, key});
    ++FAdded;
    return FCount++;
}

void THash::Restart() {
    FWalkAdded = FAdded;
    FWalkBucket = 0;
    // One before the first place, as Next steps before it looks.
    FWalkPosition = -1;
    FWalkStarted = false;
}

bool THash::Next() {
    if (FWalkAdded != FAdded)
        throw EHashError("Cannot get Next as the hash has been modified since Restart was called");
    FWalkStarted = true;
    ++FWalkPosition;
    while (FWalkBucket < BucketCount &&
           FWalkPosition >= int32_t(FBuckets[size_t(FWalkBucket)].size())) {
        ++FWalkBucket;
        FWalkPosition = 0;
    }
    return FWalkBucket < BucketCount;
}

const std::string& THash::CurrentKey() const {
    if (FWalkAdded != FAdded)
        throw EHashError(
            "Cannot find CurrentKey as the hash has been modified since Restart was called");
    // The position is still -1 here and would index outside the bucket.
    if (!FWalkStarted)
        throw EHashError("Cannot find CurrentKey as Next has not yet been called after Restart");
    if (FWalkBucket >= BucketCount) throw EHashError("Cannot find CurrentKey past the last key");
    // The reference points into the bucket, so adding a key or calling Clear can end its life.
    return FBuckets[size_t(FWalkBucket)][size_t(FWalkPosition)].Key;
}

void THash::Clear() {
    for (auto& bucket : FBuckets) bucket.clear();
    FCount = 0;
    // Clearing spoils a walk too; otherwise CurrentKey would read a key that is gone.
    ++FAdded;
    ClearValues();
}

}  // namespace qeldesk
