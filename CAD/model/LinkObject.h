#pragma once
// A reference a reader cannot resolve yet: the target named by name, handle, child index or
// dimension-arrow number, looked up among an owner's children when references are resolved.
#include <cstdint>
#include <string>
#include <string_view>

namespace ravlin {

class TkwDXFEntity;

enum TkwLinkObjectDataType : uint8_t { lodtName, lodtHandle, lodtIndex, lodtDimArrow };

class TkwLinkObject {
public:
    TkwLinkObject() = default;
    explicit TkwLinkObject(std::string_view name) : FName(name) {}
    // lodtHandle keeps the value as a handle, lodtIndex as an index, lodtDimArrow as an arrow.
    TkwLinkObject(uint64_t value, TkwLinkObjectDataType linkType);
    static TkwLinkObject Arrow(int8_t arrowType) {
        return TkwLinkObject(static_cast<uint64_t>(arrowType), lodtDimArrow);
    }

    TkwLinkObjectDataType LinkType() const { return FLinkType; }
    uint64_t Handle() const { return FLinkType == lodtHandle ? FValue : 0; }
    int32_t Index() const { return FLinkType == lodtIndex ? static_cast<int32_t>(FValue) : -1; }
    int8_t ArrowType() const { return static_cast<int8_t>(FValue); }
    // The stored name, the arrow's block name, or empty.
    std::string Name() const;
    // Makes the link a name link.
    void SetName(std::string_view value);
    // The cached target, else the lookup among owner's children (cached when found).
    TkwDXFEntity* GetObject(const TkwDXFEntity* owner);

private:
    TkwLinkObjectDataType FLinkType = lodtName;
    uint64_t FValue = 0;
    std::string FName;
    TkwDXFEntity* FObject = nullptr;
};

// The link's name; empty without a link.
std::string LinkObjectName(const TkwLinkObject* link);

}  // namespace ravlin
