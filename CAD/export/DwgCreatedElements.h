#pragma once
// The DWG writer's registry of objects by handle: what it wrote into the objects section (with
// location and size, for the object map) and what it made itself (control objects, dictionaries,
// layouts, application ids), found again by handle, owner, type code or name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwObject;

struct TkwDWGCreatedElement {
    uint64_t Handle = 0;
    uint64_t OwnerHandle = 0;
    int32_t Location = -1;  // byte position in the objects section
    uint16_t DWGObjCode = 0;
    TkwObject* Obj = nullptr;  // not owned here
    int32_t Size = 0;
    std::string Name;
    TkwDWGHandleArray Handles;
};

enum TkwSortElemBy : uint8_t {
    seHandle,
    seLocation,
    seDWGObjCode,
    seObject,
    seOwnerHandle,
    seName
};

class TkwDWGCreatedElements {
public:
    TkwDWGCreatedElements();

    int32_t Count() const { return static_cast<int32_t>(FElements.size()); }
    // Whether AddElement looks for an element of the same handle first (and adds none then).
    bool FindBeforeAdd() const { return FFindBeforeAdd; }
    void SetFindBeforeAdd(bool AValue) { FFindBeforeAdd = AValue; }
    TkwSortElemBy SortBy() const { return FSortBy; }
    // Re-sorts a list that is sorted by another key.
    void SetSortBy(TkwSortElemBy AValue);

    // The list goes back to handle order; answers the element's index.
    int32_t AddElement(const TkwDWGCreatedElement& AValue);
    int32_t AddElement(uint64_t AHandle, int32_t ALocation, uint16_t ADWGObjCode,
                       std::string_view AName, uint64_t AOwnerHandle, TkwObject* AObject,
                       int32_t ASize);
    // At the end, whatever the order: the list is sorted by handle when next asked. For a
    // long list filled in an order of its own, where AddElement would move the tail each time.
    void Append(TkwDWGCreatedElement&& AValue);
    void Clear();
    void Reserve(size_t ACount) { FElements.reserve(ACount); }
    // Sorts by code; AIndex is the first element of the code (-1 for none), the result how many
    // follow it with that code.
    int32_t CountOf(uint16_t ADWGObjCode, int32_t& AIndex);
    // Each sorts by its key and answers the first equal element, -1 when none. Names compare
    // without regard to case.
    int32_t IndexOf(std::string_view AName, TkwDWGCreatedElement* AElem = nullptr);
    int32_t IndexOf(uint64_t AHandle, bool AOwnerHandle, TkwDWGCreatedElement* AElem = nullptr);
    int32_t IndexOfCode(uint16_t ADWGObjCode, TkwDWGCreatedElement* AElem = nullptr);
    void Sort();
    const TkwDWGCreatedElement& GetElement(int32_t AIndex) const { return FElements[AIndex]; }
    TkwDWGCreatedElement& Element(int32_t AIndex) { return FElements[AIndex]; }

private:
    // Negative, zero or positive by the current key.
    int Compare(const TkwDWGCreatedElement& A, const TkwDWGCreatedElement& B) const;
    // The first element not below AKey by the current key (the list sorted).
    int32_t LowerBound(const TkwDWGCreatedElement& AKey) const;
    int32_t FindFirst(TkwSortElemBy AKey, const TkwDWGCreatedElement& AProbe,
                      TkwDWGCreatedElement* AElem);

    std::vector<TkwDWGCreatedElement> FElements;
    bool FFindBeforeAdd = true;
    bool FSorted = true;
    TkwSortElemBy FSortBy = seHandle;
};

}  // namespace ravlin
