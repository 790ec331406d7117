/*
 * Keeps one table of format numbers by name and one of byte blocks by number, both in a single
 * static state behind one mutex. Each function holds the lock for its whole run, and blocks go out
 * as copies, so no reference escapes the lock.
 */
#include "platform/graphics/Clipboard.h"

#include <map>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct TClipboardState {
    std::mutex Lock;
    std::map<std::string, uint16_t, std::less<>> Formats;
    std::map<uint16_t, std::vector<uint8_t>> Data;
};

TClipboardState& State() {
    static TClipboardState state;
    return state;
}

constexpr uint16_t kFirstRegisteredFormat = 0xC000;

}  // namespace

uint16_t RegisterClipboardFormat(std::string_view AName) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> hold(s.Lock);
    if (auto it = s.Formats.find(AName); it != s.Formats.end()) return it->second;
    // No name is ever removed, so the count gives the next number: the third name gets 0xC002.
    // After 16384 names the sum would be 0x10000, which wraps to 0 in 16 bits.
    if (s.Formats.size() >= 0x10000u - kFirstRegisteredFormat) return 0;  // none left
    const uint16_t format = uint16_t(kFirstRegisteredFormat + s.Formats.size());
    s.Formats.emplace(std::string(AName), format);
    return format;
}

void TClipboard::SetAsHandle(uint16_t AFormat, std::vector<uint8_t> AData) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> hold(s.Lock);
    s.Data[AFormat] = std::move(AData);
}

std::vector<uint8_t> TClipboard::GetAsHandle(uint16_t AFormat) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> hold(s.Lock);
    auto it = s.Data.find(AFormat);
    return it == s.Data.end() ? std::vector<uint8_t>{} : it->second;
}

bool TClipboard::HasFormat(uint16_t AFormat) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> hold(s.Lock);
    return s.Data.count(AFormat) != 0;
}

void TClipboard::Clear() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> hold(s.Lock);
    // Registered names stay, so numbers already handed out keep their meaning.
    s.Data.clear();
}

}  // namespace platform
