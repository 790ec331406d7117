#include "CAD/model/NameIndex.h"

#include <atomic>

#include "CAD/base/TextCompare.h"

namespace ravlin {

namespace {

uint64_t NextStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void TkwNameIndex::Add(std::string_view AName, TkwDXFEntity* AEntity) {
    FLines[FoldedTextHash(AName)].push_back({std::string(AName), AEntity});
    ++FCount;
    FStamp = NextStamp();
}

bool TkwNameIndex::Remove(std::string_view AName, const TkwDXFEntity* AEntity) {
    auto take = [this](std::unordered_map<size_t, std::vector<TkwNameLine>>::iterator bucket,
                       size_t at) {
        std::vector<TkwNameLine>& lines = bucket->second;
        lines.erase(lines.begin() + std::ptrdiff_t(at));
        if (lines.empty()) FLines.erase(bucket);
        --FCount;
        FStamp = NextStamp();
    };
    if (auto bucket = FLines.find(FoldedTextHash(AName)); bucket != FLines.end()) {
        const std::vector<TkwNameLine>& lines = bucket->second;
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].Entity == AEntity && IsEqualText(lines[i].Name, AName)) {
                take(bucket, i);
                return true;
            }
    }
    // Renamed behind the index's back: found by the entity alone.
    for (auto bucket = FLines.begin(); bucket != FLines.end(); ++bucket)
        for (size_t i = 0; i < bucket->second.size(); ++i)
            if (bucket->second[i].Entity == AEntity) {
                take(bucket, i);
                return true;
            }
    return false;
}

TkwDXFEntity* TkwNameIndex::Find(std::string_view AName) const {
    const auto bucket = FLines.find(FoldedTextHash(AName));
    if (bucket == FLines.end()) return nullptr;
    const std::vector<TkwNameLine>& lines = bucket->second;
    for (size_t i = lines.size(); i-- > 0;)
        if (IsEqualText(lines[i].Name, AName)) return lines[i].Entity;
    return nullptr;
}

void TkwNameIndex::Clear() {
    FLines.clear();
    FCount = 0;
    FStamp = NextStamp();
}

}  // namespace ravlin
