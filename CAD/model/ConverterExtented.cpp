/*
 * Turns the handle texts of a script into numbers. SlotOf sorts a text first, and by its answer
 * RestoreHandle parses the text or reads the slot array that SaveHandle fills. A slot nothing was
 * saved to reads as 0, the same answer as for malformed text.
 */
#include "CAD/model/ConverterExtented.h"

#include <charconv>

#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "platform/core/Exception.h"

namespace ravlin {

namespace {

// Decimal, or hexadecimal after "$"; 0 for anything else.
uint64_t ParseHandle(std::string_view s) {
    uint64_t v = 0;
    int base = 10;
    if (!s.empty() && s[0] == '$') {
        s.remove_prefix(1);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The end check refuses trailing characters: "$1F" gives 31, but "12x" gives 0 and not 12.
    return (ec == std::errc() && end == s.data() + s.size()) ? v : 0;
}

}  // namespace

TkwConverterExtented::TkwConverterExtented(TkwDXFConverter* owner) : FOwner(owner) {
    if (!owner) throw platform::Exception("Does not have owner!");
}

int32_t TkwConverterExtented::SlotOf(std::string_view text) {
    size_t at = text.find('@');
    if (at == std::string_view::npos) return -1;
    std::string_view digits = text.substr(at + 1);
    int32_t slot = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
    // What stands before "@" is ignored. "@199" gives 199, while "@200", "@-1" and "@" give 201,
    // which both callers' range checks stop before the array is indexed.
    if (ec != std::errc() || end != digits.data() + digits.size() || slot < 0 || slot >= SlotCount)
        return SlotCount + 1;
    return slot;
}

uint64_t TkwConverterExtented::RestoreHandle(std::string_view extendHandle) const {
    int32_t slot = SlotOf(extendHandle);
    if (slot == -1) return ParseHandle(extendHandle);
    return slot < SlotCount ? FHandleArray[size_t(slot)] : 0;
}

void TkwConverterExtented::SaveHandle(std::string_view value, TkwDXFEntity* entity) {
    int32_t slot = SlotOf(value);
    if (slot < 0 || slot >= SlotCount || !entity) return;
    FOwner->RegisterHandle(entity);
    FHandleArray[size_t(slot)] = entity->Handle();
}

}  // namespace ravlin
