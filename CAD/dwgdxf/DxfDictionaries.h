#pragma once
// The dictionaries of the OBJECTS section and the objects that live in them. A dictionary names
// its entries by handle, and an entry usually comes before the object it names (an object may
// also come before its dictionary): an entry without its object is held by a placeholder that
// the object replaces when it is read, and an owner dictionary not read yet is made from the
// placeholder that stands for it.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/dwgdxf/ReaderStore.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

// A named, handled stand-in for a dictionary entry whose object has not been read yet.
class TkwCADItem : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
};

// The reader's dictionaries and placeholders, both by handle. Dictionaries are only listed
// (their owners own them), except those made here, which are kept until an owner adopts them.
class TdxfDictionaryLinks {
public:
    TdxfDictionaryLinks(TkwDXFConverter* AConv, TkwReaderStore& AStore)
        : FConv(AConv), FStore(AStore) {}
    ~TdxfDictionaryLinks();
    TdxfDictionaryLinks(const TdxfDictionaryLinks&) = delete;
    TdxfDictionaryLinks& operator=(const TdxfDictionaryLinks&) = delete;

    TkwDXFEntity* FindDictionary(uint64_t AHandle) const;
    // Lists a dictionary read from the file; the first one of a handle stays listed.
    void AddDictionary(TkwDXFEntity* ADictionary);
    // A dictionary of that name and handle, listed and kept here until it is adopted.
    TkwDXFEntity* NewDictionary(std::string_view AName, uint64_t AHandle);
    // Puts a listed dictionary without owner into AOwner; true when it has an owner after.
    bool Adopt(TkwDXFEntity* AOwner, TkwDXFEntity* ADictionary);
    // The dictionary that takes a placeholder's place: same name, handle and owner; the
    // placeholder goes.
    TkwDXFEntity* ReplaceByDictionary(TkwDXFEntity* AItem);
    // An entity about to be freed before it reached the drawing: it and everything listed
    // below it are forgotten.
    void Forget(TkwDXFEntity* AEntity);

    TkwDXFEntity* FindCADItem(uint64_t AHandle) const;
    // A new placeholder named and added to AOwner; null when AOwner refuses it.
    TkwDXFEntity* NewCADItem(TkwDXFEntity* AOwner, uint64_t AHandle, std::string_view AName);
    // Takes a listed placeholder out of its owner and frees it; anything else stays.
    void ReleaseCADItem(TkwDXFEntity* AItem);

    // The end of the read: the placeholders still held leave their dictionaries, and
    // dictionaries nobody adopted are freed; AForget is told of each entity freed with them.
    void Finish(const std::function<void(TkwDXFEntity*)>& AForget);

    TkwDXFConverter* Conv() const { return FConv; }
    // The first FIELDLIST read.
    TkwDXFEntity* FieldList() const { return FFieldList; }
    void SetFieldList(TkwDXFEntity* AList) { FFieldList = AList; }

private:
    TkwDXFConverter* FConv;
    TkwReaderStore& FStore;
    std::map<uint64_t, TkwDXFEntity*> FDictionaries;
    std::map<uint64_t, TkwDXFEntity*> FCADItems;
    // Dictionaries made here that no owner adopted yet.
    std::set<TkwDXFEntity*> FOrphans;
    TkwDXFEntity* FFieldList = nullptr;
};

// The base of the objects that live in dictionaries. Their pairs have no special groups 66
// and 67.
class TdxfCustomDictionaryItem : public TdxfObject {
public:
    void ApplyHandle(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;
    int32_t AddToOwner() override;
    void ReadProperties(TdxfReader& AReader) override;

protected:
    // Only objects of the OBJECTS section take part in the linking of dictionaries.
    bool InObjects() const;
    // The OBJECTS section of the drawing being read.
    TkwDXFEntity* ObjectsSection() const;
    // Takes a placeholder's name and drops the placeholder.
    void TakePlaceOf(TdxfDictionaryLinks& ALinks, TkwDXFEntity* AItem);

    // The dictionary that owns the object.
    TkwDXFEntity* FSoftOwner = nullptr;
};

class TdxfDictionary : public TdxfCustomDictionaryItem {
public:
    ~TdxfDictionary() override;
    void ReadProperty(TdxfReader& AReader) override;
    void ApplyHandle(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;
    int32_t AddToOwner() override;

protected:
    // Lists the dictionary and keeps the reader to forget it should it never reach the model.
    void ListDictionary(TdxfReader& AReader);
    // A dictionary listed before under the handle just read is filled in place of a new one.
    void ReuseListedDictionary(TdxfReader& AReader);
    // A dictionary made before it was read is placed by its reader.
    void PlaceListedDictionary(TdxfReader& AReader);

    bool FFromDictionaryList = false;

private:
    void LinkEntries(TdxfReader& AReader);
    // Moves a dictionary of the OBJECTS section, or one without owner, in under a name.
    void TakeDictionary(TdxfDictionaryLinks& ALinks, TkwDXFEntity* ADictionary,
                        const std::string& AName);
    // This dictionary is freed without reaching the drawing.
    void Forgotten();

    TdxfReader* FListedBy = nullptr;

    bool FHandlesIsHardOwner = false;
    // Entry names in the order of their soft (350) and hard (360) handles.
    std::vector<std::string> FSoftNames;
    std::vector<std::string> FHardNames;
};

class TdxfXRecord : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;

private:
    void ReadDataItem(TdxfReader& AReader);

    bool FStartData = false;
};

class TdxfDictionaryVar : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
};

class TdxfField : public TdxfCustomDictionaryItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // The cache while it is read, else the data set.
    TkwCADExtendedData* Values();

    size_t FBuffSize = 0;
    std::vector<uint8_t> FData;
    bool FReadCache = false;
    bool FReadDataSet = false;
    bool FReadFieldObject = false;
    uint64_t FDictionary = 0;
};

class TdxfFieldList : public TdxfDictionary {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    bool FAcDbIdSet = false;
    size_t FStartSoftHandles = 0;
};

// Binary values longer than a binary item holds become several items of the same code.
void AddBinaryItems(TkwCADExtendedData& AData, int16_t ACode, const uint8_t* ABytes, size_t ACount);
// The bytes of a hexadecimal value; an odd last digit is dropped.
std::vector<uint8_t> HexBytes(std::string_view AHex);

}  // namespace ravlin
