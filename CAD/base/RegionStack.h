#pragma once
// The renderer's stack of clipping regions around nested clipping; the stack owns the regions
// it holds.
#include <cstdint>
#include <memory>
#include <vector>

namespace ravlin {

template <typename Region>
class TkwStackRegions {
public:
    void Push(std::unique_ptr<Region> RGN) { FItems.push_back(std::move(RGN)); }
    // The top region, handed to the caller; empty when the stack is.
    std::unique_ptr<Region> Pop() {
        if (FItems.empty()) return nullptr;
        std::unique_ptr<Region> top = std::move(FItems.back());
        FItems.pop_back();
        return top;
    }
    // Deletes every region held.
    void Clear() { FItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

private:
    std::vector<std::unique_ptr<Region>> FItems;
};

}  // namespace ravlin
