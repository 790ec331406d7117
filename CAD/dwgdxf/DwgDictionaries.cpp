#include "CAD/dwgdxf/DwgDictionaries.h"

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgMaterials.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/dwgdxf/DwgStringReader.h"
#include "CAD/dwgdxf/DwgThreadSlots.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DictionaryVariables.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/XRecords.h"

namespace ravlin {

namespace {

struct TdwgWellKnownDictionary {
    const char* Name;
    uint64_t TdwgDrawingHandles::*Handle;
};

// In the order the named-objects dictionary gives them and names are matched.
constexpr TdwgWellKnownDictionary kWellKnown[] = {
    {"ACAD_LAYOUT", &TdwgDrawingHandles::LayoutsDict},
    {"ACAD_MLINESTYLE", &TdwgDrawingHandles::MLStylesDict},
    {"ACAD_IMAGE_DICT", &TdwgDrawingHandles::ImageDefDict},
    {"AcDbVariableDictionary", &TdwgDrawingHandles::VariableDict},
    {"ACAD_COLOR", &TdwgDrawingHandles::Colors},
    {"ACAD_MATERIAL", &TdwgDrawingHandles::MaterialDict},
    {"ACAD_PLOTSETTINGS", &TdwgDrawingHandles::PlotSettingsDict},
};

TkwDXFEntity* ObjectsSection(TdwgReader* reader) {
    return reader->Conv() ? reader->Conv()->GetSection(csObjects) : nullptr;
}

// An XRecord item as the reader reads it: its value where the extended data keeps it, its text
// or chunk read straight into the end of the record's store and named by where it starts there.
struct TdwgXRecordItemIn {
    // Room at the end of the store.
    class TRoom final : public TdwgTextRoom {
    public:
        TRoom(TkwCADExtendedData& data, size_t bound) : FData(data), FBound(bound) {}
        char* Take(size_t n) override {
            return reinterpret_cast<char*>(FData.TakeStore(n, FBound, At));
        }

        size_t At = 0;

    private:
        TkwCADExtendedData& FData;
        size_t FBound;
    };

    struct TStored {
        TkwCADExtendedData* Data = nullptr;
        size_t At = 0;
        uint32_t Size = 0;

        size_t size() const { return Size; }
        // The store is made room for once a record: the run's bytes left bound what its texts
        // and chunks take (a code page's text that grows as UTF-8 grows the store again).
        void ReadXText(TdwgStringReader& reader) {
            TRoom room(*Data, BitCursorRemaining(*reader.Cursor()) / 8);
            Size = uint32_t(reader.ReadXText(room).size());
            At = room.At;
        }
        void ReadRaw(std::span<const uint8_t> bytes, size_t left) {
            uint8_t* block = Data->TakeStore(1 + bytes.size(), 1 + bytes.size() + left, At);
            block[0] = uint8_t(bytes.size());
            // memmove, for the C library's copy: the compiler copies a size it knows to be under
            // 256 with a string instruction, slow to start, that took twice the time for the
            // chunks of a drawing (some 128 bytes each).
            std::memmove(block + 1, bytes.data(), bytes.size());
            Size = uint32_t(bytes.size());
        }
    };

    int16_t Code = 0;
    TdwgXValue Value = dxvNone;
    // Laid out as the extended data's item holds its value.
    union {
        uint8_t Byte;
        int16_t Short;
        int32_t Long;
        int64_t Long64;
        double Real;
        TFPoint Point{};
    };
    TStored Text;
};

// The extended data's type of each kind of item value.
constexpr TkwExtDataType kXRecordExtTypes[] = {edtUndefined, edtByte,   edtInt16,
                                               edtInt,       edtInt64,  edtDouble,
                                               edtF3DPoint,  edtString, edtBinary};

// An XRecord's items as the reader keeps them: read into slots the thread keeps from record to
// record, their texts and chunks into the record's store, then added to its extended data at
// once. A record that raises while read keeps no item: it is dropped.
class TdwgXRecordSink {
public:
    using value_type = TdwgXRecordItemIn;

    explicit TdwgXRecordSink(TkwCADExtendedData& data) : FData(data) {}

    TdwgXRecordItemIn& emplace_back() {
        TdwgXRecordItemIn& item = FSlots.Next();
        FSlots.Take();
        // The code and kind are read first, and a text or chunk sets all of Text: only the value
        // is cleared, so that a kept item holds nothing of the one before.
        item.Point = {};
        item.Text.Data = &FData;
        return item;
    }
    void pop_back() { FSlots.Drop(); }

    // Items of no value are not kept.
    void Keep() {
        const std::span<const TdwgXRecordItemIn> read = FSlots.Items();
        TkwExtData* const first = FData.AddItems(read.size()).data();
        TkwExtData* to = first;
        for (const TdwgXRecordItemIn& from : read) {
            if (from.Value == dxvNone) continue;
            TkwExtData& d = *to++;
            d.EType = kXRecordExtTypes[from.Value];
            d.ECode = from.Code;
            std::memcpy(&d.Point, &from.Point, sizeof d.Point);
            if (from.Value == dxvText)
                d.Bytes = FData.StoredText(from.Text.At, from.Text.Size);
            else if (from.Value == dxvBinary)
                d.Block = int64_t(from.Text.At);
        }
        FData.TakeBackItems(read.size() - size_t(to - first));
    }

private:
    TkwCADExtendedData& FData;
    TdwgThreadSlots<TdwgXRecordItemIn, 4096> FSlots;
};

// A kept run's word for how it was written: the version, and the code page of its texts.
constexpr uint32_t XRecordRunHow(TkwDWGVersion v, uint16_t codePage) {
    return uint32_t(v) << 16 | codePage;
}

// Reads a kept run's items into a record's pairs when they are first asked for.
[[gnu::flatten]] void ReadXRecordRun(std::span<const uint8_t> run, uint32_t how,
                                     TkwCADExtendedData& into) {
    TdwgRunIn in(run, TkwDWGVersion(how >> 16), uint16_t(how));
    TdwgXRecordSink sink(into);
    in.Items(sink, [](auto& r, auto& item) { DwgXRecordItemFields(r, item); });
    sink.Keep();
}

// The kind of value of each code of the table of group codes, for the walk of a run, which asks
// for every item's.
using TdwgXRecordValues = std::array<TdwgXValue, kGroupCodeKindsLast - kGroupCodeKindsFirst + 1>;
const TdwgXRecordValues& XRecordValues() {
    static const TdwgXRecordValues values = [] {
        TdwgXRecordValues t{};
        for (int32_t c = kGroupCodeKindsFirst; c <= kGroupCodeKindsLast; ++c)
            t[size_t(c - kGroupCodeKindsFirst)] = DwgXRecordValue(c);
        return t;
    }();
    return values;
}

// Passes over a run's items as reading them would, raising where it would: each item's code and
// the length of its value, nothing read into anything.
void WalkXRecordRun(std::span<const uint8_t> run, TkwDWGVersion v) {
    const TdwgXRecordValues& values = XRecordValues();
    // The bytes of the values of fixed size, by kind.
    constexpr uint8_t kFixed[] = {0, 1, 2, 4, 8, 8, 24, 0, 0};
    // A text's count of characters, then before R2007 its code page, each character one byte,
    // from R2007 two.
    const bool wide = v >= acR2007;
    const size_t textHead = wide ? 2 : 3, charBytes = wide ? 2 : 1;
    const uint8_t* at = run.data();
    const uint8_t* const end = at + run.size();
    const auto need = [&](size_t n) {
        if (n > size_t(end - at)) [[unlikely]]
            DwgThrowPastEnd();
    };
    while (at < end) {
        need(2);
        const auto code = int16_t(at[0] | at[1] << 8);
        at += 2;
        size_t n = 0;
        const auto k = size_t(int32_t(code) - kGroupCodeKindsFirst);
        switch (const TdwgXValue value = k < values.size() ? values[k] : DwgXRecordValue(code)) {
            case dxvText: {
                need(textHead);
                const auto count = int16_t(at[0] | at[1] << 8);
                at += textHead;
                if (count > 0) n = size_t(count) * charBytes;
                break;
            }
            case dxvBinary:
                need(1);
                n = *at++;
                break;
            default:
                n = kFixed[value];
        }
        need(n);
        at += n;
    }
}

// An XRecord's run as the load keeps it: copied into a block of its own for a record, and walked
// through, nothing of its items read.
class TdwgXRecordRun {
public:
    explicit TdwgXRecordRun(bool keep) : FKeep(keep) {}

    uint8_t* Room(size_t n) {
        if (!FKeep) return nullptr;
        FBytes = std::make_unique_for_overwrite<uint8_t[]>(n);
        FSize = n;
        return FBytes.get();
    }
    void Walk(std::span<const uint8_t> run, TkwDWGVersion v) { WalkXRecordRun(run, v); }

    void HandTo(TkwDXFXRecord& record, TkwDWGVersion v, uint16_t codePage) {
        if (FBytes)
            record.KeepRun(std::move(FBytes), FSize, {&ReadXRecordRun, XRecordRunHow(v, codePage)});
    }

private:
    std::unique_ptr<uint8_t[]> FBytes;
    size_t FSize = 0;
    bool FKeep;
};

}  // namespace

[[gnu::flatten]] void DwgReadXRecord(TkwBitCursor& c, TkwDWGVersion v, TdwgObject& object,
                                     TkwDXFXRecord* record) {
    TdwgFieldIn in(c, v, object);
    TdwgXRecordData<TdwgXRecordRun> d{TdwgXRecordRun(record != nullptr)};
    DwgFields(in, d);
    if (record) d.Items.HandTo(*record, v, in.TextCodePage());
}

// ----- dictionaries

void TdwgDictionary::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    TdwgDictionaryData d;
    ReadObjectFields(c, d);
    FNames = std::move(d.Names);
    FSubEnts = static_cast<int32_t>(FNames.size());
    ReadOwnerAndReactors(c);
    ReadChildHandles(c, 0);
    if (FHandle != 0 && FHandle == FReader->Handles().NamedObjects) TakeWellKnownHandles();
    NameWellKnown();
}

void TdwgDictionary::ReadChildHandles(TkwBitCursor&, int32_t) {
    CheckCount(*FPHnds, FSubEnts, 8);
    FChildren.reserve(static_cast<size_t>(FSubEnts));
    for (int32_t i = 0; i < FSubEnts; ++i) FChildren.push_back(ReadHandleRef());
}

void TdwgDictionary::TakeWellKnownHandles() {
    TdwgDrawingHandles& h = FReader->Handles();
    for (const TdwgWellKnownDictionary& row : kWellKnown) {
        uint64_t& slot = h.*row.Handle;
        if (slot != 0) continue;
        for (size_t i = 0; i < FNames.size(); ++i)
            if (FNames[i] == row.Name) {
                slot = FChildren[i];
                break;
            }
    }
}

void TdwgDictionary::NameWellKnown() {
    if (!FEntityPtr) return;
    const TdwgDrawingHandles& h = FReader->Handles();
    for (const TdwgWellKnownDictionary& row : kWellKnown)
        if (FHandle != 0 && FHandle == h.*row.Handle) {
            FEntityPtr->SetName(row.Name);
            return;
        }
    if (FEntityPtr->Name().empty()) FEntityPtr->SetName("DICTIONARY");
}

void TdwgDictionary::ReadChildren(TdwgReader* reader) {
    ReadChildList(reader);
}

void TdwgDictionary::CreateObjectForType(int32_t type, std::unique_ptr<TdwgObject>& object,
                                         uint64_t handle) {
    TdwgObject::CreateObjectForType(type, object, handle);
    if (!object || !object->Entity()) return;
    if (FHandle != 0 && FHandle == FReader->Handles().MaterialDict)
        if (auto* material = dynamic_cast<TdwgMaterial*>(object.get()))
            material->SetOwnerDictionary(this, FEntityPtr, FHandle);
    // The entry being read is the one whose handle was asked for.
    if (FChildIndex >= 0 && size_t(FChildIndex) < FNames.size() &&
        FChildren[size_t(FChildIndex)] == handle)
        object->Entity()->SetName(FNames[size_t(FChildIndex)]);
}

void TdwgDictionary::Finish(TdwgReader* reader) {
    TdwgObject::Finish(reader);
    if (FEntityPtr && FHandle != reader->Handles().LayoutsDict) {
        for (size_t i = 0; i < FNames.size(); ++i) {
            if (TkwDXFEntity* entry = FEntityPtr->FindEntByHandle(FChildren[i], false, false))
                entry->SetName(FNames[i]);
            else
                reader->SetProp(FChildren[i], "Name", FNames[i]);
        }
    }
    NameWellKnown();
}

TkwDXFEntity* TdwgDictionary::GetOwnerEntity(TdwgReader* reader) {
    const TdwgDrawingHandles& h = reader->Handles();
    if (!FOwnerObject) {
        TkwDXFEntity* first = FReactors.empty() ? nullptr : reader->FindObject(FReactors.front());
        return first ? first : ObjectsSection(reader);
    }
    if (ObjectAs<TkwDXFBlockRecord>(FOwnerObject) || ObjectAs<TkwDXFLayout>(FOwnerObject) ||
        ObjectAs<TkwDXFLayer>(FOwnerObject) || FOwner == h.LayoutsDict ||
        FOwner == reader->Header().LayerControl)
        return ObjectsSection(reader);
    return FOwnerObject;
}

int32_t TdwgDictionary::AddToOwner(TkwDXFEntity* group) {
    const int32_t index = PlaceInOwner(group);
    // Only a placed dictionary becomes its object's record: one left to the reader goes with it.
    TkwDXFConverter* conv = FReader->Conv();
    if (index >= 0 && FOwnerObject && FOwner != FReader->Handles().NamedObjects && conv)
        conv->SetEntityDictionary(FOwnerObject, FEntityPtr);
    return index;
}

int32_t TdwgDictionary::PlaceInOwner(TkwDXFEntity* group) {
    if (!FEntityPtr) return -1;
    const TdwgDrawingHandles& h = FReader->Handles();
    const uint64_t at = group->Handle();
    const bool table = ObjectAs<TkwDXFTable>(group) != nullptr;
    if (!table ||
        (at != 0 && (at == h.MLStylesDict || at == h.PlotSettingsDict || at == h.VPortControl))) {
        TkwDXFEntity* objects = ObjectsSection(FReader);
        return objects ? objects->AddEntity(FEntityPtr) : -1;
    }
    return group->AddEntity(FEntityPtr);
}

// ----- XRecords

// XRecord items are a good part of a small drawing's load, and nearly nobody asks for them
// after it: a record keeps its run, read when its items are first asked for.
void TdwgXRecord::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    DwgReadXRecord(c, ReaderVersion(), *this, ObjectAs<TkwDXFXRecord>(FEntityPtr));
    ReadOwnerAndReactors(c);
}

// ----- dictionary variables and colours

void TdwgDictionaryVar::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* var = dynamic_cast<TkwDXFDictionaryVar*>(FEntityPtr);
    TdwgDictionaryVarData d;
    ReadObjectFields(c, d);
    if (var) {
        var->SetIntVal(d.IntVal);
        var->SetValue(d.Value);
    }
    ReadOwnerAndReactors(c);
}

TkwDXFEntity* TdwgDbColor::GetOwnerEntity(TdwgReader* reader) {
    return FOwnerObject ? FOwnerObject : ObjectsSection(reader);
}

void TdwgDbColor::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    TdwgDbColorData d;
    ReadObjectFields(c, d);
    if (FEntityPtr) FEntityPtr->SetColorCAD(d.Color);
    ReadOwnerAndReactors(c);
}

}  // namespace ravlin
