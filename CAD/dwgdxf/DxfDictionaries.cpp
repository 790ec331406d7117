/*
 * Links the objects of a drawing's OBJECTS section into their dictionaries, whichever of the two
 * is read first. While a dictionary is applied, each usable entry handle is matched to a known
 * placeholder, dictionary or child, and gets a new placeholder when nothing matches. An object
 * looks for its placeholder once its handle is known, and again through its owner handle when
 * applied; it takes over the placeholder's name and owner. TdxfDictionaryLinks holds the handle
 * maps that the readers share, and its Finish clears up what was left unmatched. The remaining
 * readers fill extended records, dictionary variables, fields and field lists from their group
 * codes.
 */
#include "CAD/dwgdxf/DxfDictionaries.h"

#include <algorithm>

#include "CAD/dwgdxf/DxfSections.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/Field.h"
#include "CAD/model/Table.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADItem, TkwDXFOwneredItem, {})

namespace {

// Owner chains are short; the bound keeps a damaged chain from looping.
constexpr int32_t kMaxOwnerDepth = 1024;

// An entity counts as within itself, so callers that refuse a nesting also refuse putting an
// entity directly into itself. Null as the entity gives false.
bool IsWithin(const TkwDXFEntity* AEntity, const TkwDXFEntity* AAncestor) {
    const TkwDXFEntity* e = AEntity;
    for (int32_t i = 0; e && i < kMaxOwnerDepth; ++i, e = e->Owner())
        if (e == AAncestor) return true;
    return false;
}

// A character that is no hexadecimal digit counts as 0, so a damaged value still gives bytes.
int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool InRange(int32_t c, int32_t lo, int32_t hi) {
    return c >= lo && c <= hi;
}

bool IsRealCode(int32_t c) {
    return InRange(c, 10, 59) || InRange(c, 110, 149) || InRange(c, 210, 239) ||
           InRange(c, 460, 469) || InRange(c, 1010, 1059);
}

bool IsIntegerCode(int32_t c) {
    return InRange(c, 60, 99) || InRange(c, 160, 179) || InRange(c, 270, 299) ||
           InRange(c, 370, 389) || InRange(c, 400, 409) || InRange(c, 420, 429) ||
           InRange(c, 440, 459) || InRange(c, 1060, 1071);
}

// A narrower choice inside IsIntegerCode. For example 1070 is stored in 16 bits and 1071 in 32;
// 280 and 281 are left out of the 270 to 289 run because IsByteCode takes them.
bool IsInt16Code(int32_t c) {
    return InRange(c, 60, 79) || InRange(c, 170, 179) || InRange(c, 270, 279) ||
           InRange(c, 282, 289) || InRange(c, 370, 389) || InRange(c, 400, 409) ||
           InRange(c, 1060, 1070);
}

bool IsByteCode(int32_t c) {
    return c == 280 || c == 281 || InRange(c, 290, 299);
}

bool IsHandleCode(int32_t c) {
    return c == 5 || c == 105 || InRange(c, 320, 369) || InRange(c, 390, 399) || c == 480 ||
           c == 481 || c == 1005;
}

bool IsStringCode(int32_t c) {
    return InRange(c, 0, 9) || c == 100 || c == 102 || InRange(c, 300, 309) ||
           InRange(c, 410, 419) || InRange(c, 430, 439) || InRange(c, 470, 479) || c == 999 ||
           InRange(c, 1000, 1003);
}

bool IsCADItem(const TkwDXFEntity* AEntity) {
    return dynamic_cast<const TkwCADItem*>(AEntity) != nullptr;
}

}  // namespace

// Two characters make a byte, the high digit first: "1F" gives 1 * 16 + 15 = 31. Blanks are not
// skipped, so callers trim the value before passing it.
std::vector<uint8_t> HexBytes(std::string_view AHex) {
    std::vector<uint8_t> bytes(AHex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(HexValue(AHex[2 * i]) * 16 + HexValue(AHex[2 * i + 1]));
    return bytes;
}

void AddBinaryItems(TkwCADExtendedData& AData, int16_t ACode, const uint8_t* ABytes,
                    size_t ACount) {
    // A binary item counts its bytes in one byte.
    constexpr size_t kMax = TkwCADExtendedData::MaxBinaryLength;
    // The body runs at least once, so an empty value still leaves one item of length 0. A value
    // one byte longer than kMax gives two items, a full one and one holding the last byte.
    do {
        const size_t n = std::min(ACount, kMax);
        AData.AddBinary(ACode, uint8_t(n), ABytes);
        ABytes += n;
        ACount -= n;
    } while (ACount > 0);
}

// ---- dictionaries and placeholders of the read ----

TdxfDictionaryLinks::~TdxfDictionaryLinks() {
    // A read that broke off before Finish: what no owner adopted goes.
    TkwDropBatch batch(FStore.Store());
    for (TkwDXFEntity* orphan : FOrphans) FStore.Drop(orphan);
}

TkwDXFEntity* TdxfDictionaryLinks::FindDictionary(uint64_t AHandle) const {
    const auto it = FDictionaries.find(AHandle);
    return it != FDictionaries.end() ? it->second : nullptr;
}

// Handle 0 stands for no handle, so a dictionary without one stays unlisted. The key is read from
// the entity, which must therefore have its handle set before the call.
void TdxfDictionaryLinks::AddDictionary(TkwDXFEntity* ADictionary) {
    if (ADictionary && ADictionary->Handle() != 0)
        FDictionaries.emplace(ADictionary->Handle(), ADictionary);
}

// When the handle is already listed, that dictionary is returned as it is and AName is ignored.
// Callers can therefore ask for the same handle twice without creating a second dictionary.
TkwDXFEntity* TdxfDictionaryLinks::NewDictionary(std::string_view AName, uint64_t AHandle) {
    if (TkwDXFEntity* listed = FindDictionary(AHandle)) return listed;
    TkwDXFEntity* result = FStore.Keep(MakeEntity<TkwDXFDictionary>());
    result->SetName(AName);
    result->SetHandle(AHandle);
    if (FConv) FConv->DoCreate(result);
    AddDictionary(result);
    // The read counts one reference of its own, so that a record letting go of the dictionary
    // before an owner adopts it does not free it.
    if (TkwOwneredItem* counted = result->GetOwneredItem()) counted->ObjAddRef();
    FOrphans.insert(result);
    return result;
}

bool TdxfDictionaryLinks::Adopt(TkwDXFEntity* AOwner, TkwDXFEntity* ADictionary) {
    if (!ADictionary) return false;
    // True here means that it has some owner, not that AOwner is the one; it is not moved.
    if (ADictionary->Owner()) return true;
    // A dictionary never goes inside itself.
    if (!AOwner || IsWithin(AOwner, ADictionary)) return false;
    // A refused dictionary remains among the orphans with the read's reference still counted, so a
    // later owner may take it, or else Finish deals with it.
    if (AOwner->AddEntity(ADictionary) < 0) return false;
    // The read's own reference is given back after the owner has accepted the dictionary, not
    // before, as the count could otherwise reach zero in between. Dictionaries read from the file
    // were never orphans and have no such reference to return.
    if (FOrphans.erase(ADictionary) != 0)
        if (TkwOwneredItem* counted = ADictionary->GetOwneredItem()) counted->ObjRelease();
    return true;
}

TkwDXFEntity* TdxfDictionaryLinks::ReplaceByDictionary(TkwDXFEntity* AItem) {
    // Owner, name and handle are taken while the placeholder still exists: ReleaseCADItem removes
    // it from its owner and may free it.
    TkwDXFEntity* owner = AItem->Owner();
    TkwDXFEntity* dictionary = NewDictionary(AItem->Name(), AItem->Handle());
    ReleaseCADItem(AItem);
    Adopt(owner, dictionary);
    return dictionary;
}

// Works by following owner links up from the listed entities, so it has to run while AEntity and
// those below it are still alive and connected.
void TdxfDictionaryLinks::Forget(TkwDXFEntity* AEntity) {
    auto forgetIn = [AEntity](std::map<uint64_t, TkwDXFEntity*>& list) {
        std::erase_if(list, [AEntity](const auto& item) { return IsWithin(item.second, AEntity); });
    };
    forgetIn(FDictionaries);
    forgetIn(FCADItems);
    if (FFieldList && IsWithin(FFieldList, AEntity)) FFieldList = nullptr;
}

TkwDXFEntity* TdxfDictionaryLinks::FindCADItem(uint64_t AHandle) const {
    const auto it = FCADItems.find(AHandle);
    return it != FCADItems.end() ? it->second : nullptr;
}

TkwDXFEntity* TdxfDictionaryLinks::NewCADItem(TkwDXFEntity* AOwner, uint64_t AHandle,
                                              std::string_view AName) {
    // One placeholder at most stands for a handle. A second request for the same handle gives null
    // and leaves the first where it is, under its present owner and name.
    if (!AOwner || AHandle == 0 || FindCADItem(AHandle)) return nullptr;
    TkwDXFEntity* item = FStore.Keep(MakeEntity<TkwCADItem>());
    item->SetHandle(AHandle);
    item->SetName(AName);
    if (AOwner->AddEntity(item) < 0) {
        FStore.Drop(item);
        return nullptr;
    }
    // Listed after the owner has accepted it, so that the map holds no pointer to a placeholder
    // just dropped.
    FCADItems.emplace(AHandle, item);
    return item;
}

void TdxfDictionaryLinks::ReleaseCADItem(TkwDXFEntity* AItem) {
    if (!AItem || !IsCADItem(AItem)) return;
    const auto it = FCADItems.find(AItem->Handle());
    // The map must hold this very item under its handle. A listed placeholder's handle therefore
    // must not change: the item would no longer be found here, and the loop in Finish, which
    // relies on the erase below, would not end.
    if (it == FCADItems.end() || it->second != AItem) return;
    FCADItems.erase(it);
    if (TkwDXFEntity* owner = AItem->Owner()) owner->RemoveEntity(AItem);
    // Whoever still counts it keeps it.
    TkwOwneredItem* record = AItem->GetOwneredItem();
    if (!AItem->Owner() && (!record || record->RefCount() == 0)) FStore.Drop(AItem);
}

// The order matters: placeholders are taken out of their owners while those owners still exist,
// and orphan dictionaries are dropped last.
void TdxfDictionaryLinks::Finish(const std::function<void(TkwDXFEntity*)>& AForget) {
    while (!FCADItems.empty()) ReleaseCADItem(FCADItems.begin()->second);
    FDictionaries.clear();
    // What was read into a dictionary nobody adopted goes with it.
    std::function<void(TkwDXFEntity*, int32_t)> forgetTree = [&](TkwDXFEntity* e, int32_t depth) {
        AForget(e);
        if (depth < kMaxOwnerDepth)
            for (int32_t i = 0; i < e->Count(); ++i)
                if (TkwDXFEntity* child = e->GetEntity(i)) forgetTree(child, depth + 1);
    };
    TkwDropBatch batch(FStore.Store());
    for (TkwDXFEntity* orphan : FOrphans) {
        // The callback visits the parent before its children, and the whole tree before the drop,
        // while the child links can still be followed.
        forgetTree(orphan, 0);
        // An extension dictionary never read stays, in the store, with the records naming it.
        TkwOwneredItem* counted = orphan->GetOwneredItem();
        // Returns the reference NewDictionary counted. The dictionary is dropped when that was the
        // last one; a count above zero means a record still refers to it.
        if (!counted || counted->ObjRelease() == 0) FStore.Drop(orphan);
    }
    FOrphans.clear();
}

// ---- objects of dictionaries ----

TkwDXFEntity* TdxfCustomDictionaryItem::ObjectsSection() const {
    TkwDXFConverter* conv = GetConverter();
    return conv ? conv->GetSection(csObjects) : nullptr;
}

bool TdxfCustomDictionaryItem::InObjects() const {
    return dynamic_cast<const TdxfObjects*>(Owner()) != nullptr;
}

void TdxfCustomDictionaryItem::ReadProperties(TdxfReader& AReader) {
    // Moves on before looking, because the pair current on entry is already used. The loop stops
    // at group 0, which begins the next object, and leaves that pair current for the caller.
    do {
        AReader.Next();
        if (AReader.Code() != 0) ReadProperty(AReader);
    } while (AReader.Code() != 0);
}

void TdxfCustomDictionaryItem::TakePlaceOf(TdxfDictionaryLinks& ALinks, TkwDXFEntity* AItem) {
    if (FEnt) FEnt->SetName(AItem->Name());
    // The owner has to be read before the release, which takes the placeholder out of it.
    // AddToOwner later puts the object into this same owner.
    FSoftOwner = AItem->Owner();
    ALinks.ReleaseCADItem(AItem);
}

void TdxfCustomDictionaryItem::ApplyHandle(TdxfReader& AReader) {
    TdxfObject::ApplyHandle(AReader);
    if (!InObjects() || FHandle == 0) return;
    TdxfDictionaryLinks& links = AReader.Dictionaries();
    // The dictionary came first: its entry left a placeholder under this handle, which supplies
    // both the entry name and the owner.
    if (TkwDXFEntity* item = links.FindCADItem(FHandle)) TakePlaceOf(links, item);
}

void TdxfCustomDictionaryItem::Apply(TdxfReader& AReader) {
    TdxfObject::Apply(AReader);
    // An owner found through the placeholder in ApplyHandle takes precedence over the owner handle
    // in the file. Otherwise the first soft owner handle decides.
    if (FSoftOwner || !InObjects() || FSoftOwnerIDs.empty() || FSoftOwnerIDs[0] == 0) return;
    TdxfDictionaryLinks& links = AReader.Dictionaries();
    const uint64_t owner = FSoftOwnerIDs[0];
    if (TkwDXFEntity* dictionary = links.FindDictionary(owner)) {
        FSoftOwner = dictionary;
        if (FHandle != 0)
            if (TkwDXFEntity* entry = dictionary->FindEntByHandle(FHandle, false, false))
                if (IsCADItem(entry)) TakePlaceOf(links, entry);
    } else if (TkwDXFEntity* item = links.FindCADItem(owner)) {
        // The owner is itself still a placeholder. Say object 2A names owner 1F, known so far from
        // an entry of the root dictionary: 1F becomes a real dictionary at the same place, 2A goes
        // into it, and the DICTIONARY with handle 1F, when read, fills that one through
        // ReuseListedDictionary.
        FSoftOwner = links.ReplaceByDictionary(item);
    }
}

int32_t TdxfCustomDictionaryItem::AddToOwner() {
    if (!FEnt) return -1;
    // Without a known dictionary the object goes directly into the OBJECTS section. A result of -1
    // means that nothing took it.
    TkwDXFEntity* owner = FSoftOwner ? FSoftOwner : ObjectsSection();
    // The object never goes inside itself.
    if (!owner || IsWithin(owner, FEnt)) return -1;
    return owner->AddEntity(FEnt);
}

// ---- DICTIONARY ----

TdxfDictionary::~TdxfDictionary() {
    // Still ours: it is freed with this reader.
    if (Ent() && !Reused()) Forgotten();
}

void TdxfDictionary::Forgotten() {
    // FListedBy is null for a dictionary that was not listed, and then no reader needs to be told.
    // The entity must still be alive here, since Forget walks owner links.
    if (!FListedBy) return;
    FListedBy->Dictionaries().Forget(FEnt);
    if (FListedBy->NamedObjects() == FEnt) FListedBy->SetNamedObjects(nullptr);
}

void TdxfDictionary::ListDictionary(TdxfReader& AReader) {
    if (!InObjects()) return;
    FListedBy = &AReader;
    // A dictionary taken from the list is in it already.
    if (!FFromDictionaryList) AReader.Dictionaries().AddDictionary(FEnt);
}

void TdxfDictionary::PlaceListedDictionary(TdxfReader& AReader) {
    // Such a dictionary was kept as an orphan, so it has to go through Adopt, which also returns
    // the read's reference; a plain AddEntity would leave that reference counted.
    if (FFromDictionaryList && !FEnt->Owner())
        AReader.Dictionaries().Adopt(FSoftOwner ? FSoftOwner : ObjectsSection(), FEnt);
}

void TdxfDictionary::ReuseListedDictionary(TdxfReader& AReader) {
    if (!InObjects() || FHandle == 0) return;
    TkwDXFEntity* listed = AReader.Dictionaries().FindDictionary(FHandle);
    if (!listed || listed == FEnt) return;
    UseModelEntity(listed);
    FFromDictionaryList = true;
}

void TdxfDictionary::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 5:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            // The handle must have been stored by the base first, since the list is searched by
            // it. From here on, values go to the listed dictionary if there is one.
            ReuseListedDictionary(AReader);
            break;
        case 280:
            FHandlesIsHardOwner = AReader.IntValue() == 1;
            break;
        case 281:
            if (FEnt) FEnt->SetFlags(AReader.IntValue());
            break;
        case 350:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            // An entry's name, group 3, precedes its handle, so the last text read belongs to this
            // handle. The sequence 3 "A", 350 1F, 3 "B", 350 2A gives the names A and B in step
            // with the handles 1F and 2A.
            FSoftNames.push_back(Text(3));
            break;
        case 360: {
            // Noted before the base handles the pair. A 360 met while this flag is set is not a
            // dictionary entry, so no name is stored for it.
            const bool reactor = FReactorsRead;
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            if (!reactor) FHardNames.push_back(Text(3));
            break;
        }
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

void TdxfDictionary::ApplyHandle(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::ApplyHandle(AReader);
    ListDictionary(AReader);
}

void TdxfDictionary::Apply(TdxfReader& AReader) {
    // Goes first because it settles FSoftOwner, which both TakeDictionary and
    // PlaceListedDictionary consult.
    TdxfCustomDictionaryItem::Apply(AReader);
    if (!FEnt) return;
    if (FEnt->Name().empty()) FEnt->SetName("DICTIONARY");
    if (!InObjects()) return;
    // The first dictionary applied in the section becomes the root of the named objects; later
    // ones leave it in place.
    if (!AReader.NamedObjects()) AReader.SetNamedObjects(FEnt);
    LinkEntries(AReader);
    PlaceListedDictionary(AReader);
}

void TdxfDictionary::LinkEntries(TdxfReader& AReader) {
    TdxfDictionaryLinks& links = AReader.Dictionaries();
    const std::vector<uint64_t>& handles = FHandlesIsHardOwner ? FHardOwnerIDs : FLinkSoftIDs;
    const std::vector<std::string>& names = FHandlesIsHardOwner ? FHardNames : FSoftNames;
    // Names and handles are paired by position, so a surplus on either side is ignored.
    const size_t count = std::min(handles.size(), names.size());
    for (size_t i = 0; i < count; ++i) {
        const uint64_t handle = handles[i];
        const std::string& name = names[i];
        // An empty handle names nothing, and an entry naming its own dictionary would put it
        // inside itself.
        if (handle == 0 || handle == FHandle) continue;
        if (TkwDXFEntity* item = links.FindCADItem(handle)) {
            // Someone already holds a placeholder for this handle. It takes the entry's name but
            // stays with its present owner.
            item->SetName(name);
        } else if (TkwDXFEntity* dictionary = links.FindDictionary(handle)) {
            TakeDictionary(links, dictionary, name);
        } else if (TkwDXFEntity* inside = FFromDictionaryList
                                              ? FEnt->FindEntByHandle(handle, false, false)
                                              : nullptr) {
            // A dictionary made ahead of its own record may already contain objects that named it
            // as their owner. They were added without an entry name and get it now.
            inside->SetName(name);
        } else {
            links.NewCADItem(FEnt, handle, name);
        }
    }
}

void TdxfDictionary::TakeDictionary(TdxfDictionaryLinks& ALinks, TkwDXFEntity* ADictionary,
                                    const std::string& AName) {
    // A dictionary another dictionary holds stays there; none goes inside itself, nor inside
    // the one it is to be placed in: that one would be dropped with it, refused.
    TkwDXFEntity* from = ADictionary->Owner();
    if ((from && from != ObjectsSection()) || IsWithin(FEnt, ADictionary) ||
        (FSoftOwner && IsWithin(FSoftOwner, ADictionary)))
        return;
    ADictionary->SetName(AName);
    if (!from) {
        // A dictionary without owner may be an orphan, and Adopt is what takes it off that list
        // and settles its reference.
        ALinks.Adopt(FEnt, ADictionary);
        return;
    }
    from->RemoveEntity(ADictionary);
    // If this dictionary refuses it, it goes back to the section, so that it does not end up
    // without an owner.
    if (FEnt->AddEntity(ADictionary) < 0) from->AddEntity(ADictionary);
}

int32_t TdxfDictionary::AddToOwner() {
    if (!FEnt) return -1;
    // It was placed earlier, by Adopt or as an existing entity, so its position is reported and it
    // is not added a second time.
    if (TkwDXFEntity* owner = FEnt->Owner()) return owner->IndexOfEntity(FEnt);
    const int32_t index = TdxfCustomDictionaryItem::AddToOwner();
    if (index < 0) Forgotten();
    return index;
}

// ---- XRECORD ----

void TdxfXRecord::ReadProperty(TdxfReader& AReader) {
    // The flag right after the data marker is the record's cloning flag, not data.
    while (AReader.Code() == 100) {
        FStartData = Trimmed(AReader.Value()) == "AcDbXrecord";
        if (!FStartData) return;
        AReader.Next();
        // A group 0 is left current, so that the loop in ReadProperties sees it and ends. For 100
        // "AcDbXrecord", 280, 1 "text", the 280 is skipped and the data begins with the text;
        // without a 280, the pair just read is already data and is handled below.
        if (AReader.Code() == 280 || AReader.Code() == 0) return;
    }
    // Group 1001 begins the extended data of the object, which the base reads even after the data
    // marker.
    if (FStartData && AReader.Code() != 1001)
        ReadDataItem(AReader);
    else
        TdxfCustomDictionaryItem::ReadProperty(AReader);
}

void TdxfXRecord::ReadDataItem(TdxfReader& AReader) {
    auto* record = dynamic_cast<TkwDXFXRecord*>(FEnt);
    if (!record) return;
    TkwCADExtendedData& data = *record->Data();
    const int32_t code = AReader.Code();
    const auto c = int16_t(code);
    // Handles are tested before strings because group 5 falls in both sets: as a string its value
    // would not be stored as a handle number. A code outside these ranges adds nothing.
    if (IsIntegerCode(code)) {
        if (IsInt16Code(code))
            data.AddInt16(c, int16_t(AReader.IntValue()));
        else if (IsByteCode(code))
            data.AddByte(c, uint8_t(AReader.IntValue()));
        else
            data.AddInt(c, AReader.IntValue());
    } else if (IsRealCode(code)) {
        data.AddDouble(c, AReader.FloatValue());
    } else if (IsHandleCode(code)) {
        data.AddInt64(c, int64_t(AReader.HandleValue()));
    } else if (code >= 310 && code <= 319) {
        const std::vector<uint8_t> bytes = HexBytes(Trimmed(AReader.Value()));
        AddBinaryItems(data, c, bytes.data(), bytes.size());
    } else if (IsStringCode(code)) {
        data.AddString(c, AReader.UValue());
    }
}

// ---- DICTIONARYVAR ----

void TdxfDictionaryVar::ReadProperty(TdxfReader& AReader) {
    if (AReader.Code() == 1) {
        if (auto* variable = dynamic_cast<TkwDXFDictionary*>(FEnt))
            variable->SetValue(AReader.UValue());
        return;
    }
    TdxfCustomDictionaryItem::ReadProperty(AReader);
}

// ---- FIELD ----

TkwCADExtendedData* TdxfField::Values() {
    auto* field = dynamic_cast<TkwDXFField*>(FEnt);
    if (!field) return nullptr;
    // The cache is asked first, so it wins if both flags are set. Null tells the caller that no
    // value list is open, and that a group such as 1 belongs to the field itself.
    if (FReadCache) return &field->Cache();
    if (FReadDataSet) return &field->DataSet();
    return nullptr;
}

void TdxfField::ReadProperty(TdxfReader& AReader) {
    auto* field = dynamic_cast<TkwDXFField*>(FEnt);
    if (!field) {
        TdxfCustomDictionaryItem::ReadProperty(AReader);
        return;
    }
    const int32_t code = AReader.Code();
    const auto c = int16_t(code);
    switch (code) {
        case 1:
            // The same group has two meanings: before a value list opens it is the evaluator's
            // identifier, afterwards a string value of that list.
            if (TkwCADExtendedData* values = Values())
                values->AddString(c, AReader.StrValue());
            else
                field->SetEvaluatorID(AReader.StrValue());
            break;
        case 2:
            field->SetFieldCode(Trimmed(AReader.StrValue()));
            break;
        case 3:
        case 4:
            field->SetOverflowFieldCode(AReader.StrValue());
            break;
        case 6:
            field->DataSet().AddString(c, AReader.UValue());
            break;
        case 7:
            // Opens the cache and closes the data set, so the value groups that follow go to the
            // cache.
            FReadCache = true;
            FReadDataSet = false;
            field->Cache().AddString(c, AReader.UValue());
            break;
        case 9:
        case 301:
            if (FReadCache) field->Cache().AddString(c, AReader.UValue());
            break;
        case 90:
        case 91:
            if (TkwCADExtendedData* values = Values()) values->AddInt(c, AReader.IntValue());
            break;
        case 98:
            field->Cache().AddInt(c, AReader.IntValue());
            break;
        case 140:
            if (TkwCADExtendedData* values = Values()) values->AddDouble(c, AReader.FloatValue());
            break;
        case 92:
            if (Values()) {
                // A negative size counts as 0. Bytes left from an unfinished value are discarded.
                FBuffSize = size_t(std::max(AReader.IntValue(), 0));
                FData.clear();
            }
            break;
        case 93:
            // A count of zero leaves the data set closed, so following value groups are not taken
            // for its items.
            FReadDataSet = AReader.IntValue() > 0;
            break;
        case 100:
            FReadFieldObject = Trimmed(AReader.Value()) == "AcDbField";
            break;
        case 310: {
            // The value comes in chunks; it is complete at the announced size.
            const std::vector<uint8_t> chunk = HexBytes(Trimmed(AReader.Value()));
            FData.insert(FData.end(), chunk.begin(), chunk.end());
            TkwCADExtendedData* values = FReadCache ? &field->Cache() : &field->DataSet();
            // With 300 announced and chunks of 254 and 46 bytes, the first is kept back and the
            // second completes the value. With no size announced, a chunk is stored as soon as it
            // arrives.
            if (FData.size() >= FBuffSize) {
                AddBinaryItems(*values, c, FData.data(), FData.size());
                FData.clear();
                FBuffSize = 0;
            }
            break;
        }
        case 330: {
            // Read before the base call, which processes the pair and may change the flag. Outside
            // that state, a 330 after the "AcDbField" marker is an object handle stored as a
            // value.
            const bool reactor = FReactorsRead;
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            if (reactor)
                FDictionary = AReader.HandleValue();
            else if (FReadFieldObject)
                if (TkwCADExtendedData* values = Values())
                    values->AddInt64(c, int64_t(AReader.HandleValue()));
            break;
        }
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

void TdxfField::Apply(TdxfReader& AReader) {
    TdxfCustomDictionaryItem::Apply(AReader);
    auto* field = dynamic_cast<TkwDXFField*>(FEnt);
    if (!field) return;
    if (field->Name().empty()) field->SetName("FIELD");
    // Replaces the whole list, so applying again does not double the handles.
    field->ObjectIDs().assign(FPointerIDs.begin(), FPointerIDs.end());
}

// ---- FIELDLIST ----

void TdxfFieldList::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 5:
            // Goes through the dictionary's reader so that a list created earlier under this
            // handle is reused. The other groups bypass it, since fields are given by handle
            // alone, without entry names.
            TdxfDictionary::ReadProperty(AReader);
            break;
        case 100:
            // The owner handles after this marker name the fields.
            if (!FAcDbIdSet && Trimmed(AReader.Value()) == "AcDbIdSet") {
                FAcDbIdSet = true;
                // Handles collected so far, such as the list's own owner, are not fields. With one
                // owner handle before the marker this is 1, and Apply starts at the second.
                FStartSoftHandles = FSoftOwnerIDs.size();
            }
            break;
        default:
            TdxfCustomDictionaryItem::ReadProperty(AReader);
            break;
    }
}

void TdxfFieldList::Apply(TdxfReader& AReader) {
    // Bypasses the dictionary's Apply on purpose of order: a field list must not become the root
    // of the named objects, and it has no named entries to link.
    TdxfCustomDictionaryItem::Apply(AReader);
    if (!FEnt) return;
    if (FEnt->Name().empty()) FEnt->SetName("ACAD_FIELDLIST");
    if (!InObjects()) return;
    TdxfDictionaryLinks& links = AReader.Dictionaries();
    if (!links.FieldList()) links.SetFieldList(FEnt);
    if (FAcDbIdSet)
        for (size_t i = FStartSoftHandles; i < FSoftOwnerIDs.size(); ++i)
            links.NewCADItem(FEnt, FSoftOwnerIDs[i], "FIELD");
    PlaceListedDictionary(AReader);
}

}  // namespace ravlin
