#include "CAD/dwgdxf/DwgDictionaries.h"

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgMaterials.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgReader.h"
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

// An XRecord's items as the reader keeps them: read into slots the thread keeps from record to
// record (their texts keep their room), then added to the record's extended data at once, with
// room made once for all of them. A record that raises while read keeps none: it is dropped.
class TdwgXRecordSink {
public:
    using value_type = TdwgXRecordItem;

    explicit TdwgXRecordSink(TkwCADExtendedData& data) : FData(data) {}
    TdwgXRecordSink(const TdwgXRecordSink&) = delete;
    TdwgXRecordSink& operator=(const TdwgXRecordSink&) = delete;
    // Slots are made only for items read, so their number is bounded by the file; a large
    // record's, read whole or not, are not kept for the rest of the thread.
    ~TdwgXRecordSink() {
        if (Slots().size() > kSlotsKept) std::vector<TdwgXRecordItem>().swap(Slots());
    }

    TdwgXRecordItem& emplace_back() {
        std::vector<TdwgXRecordItem>& slots = Slots();
        if (FCount == slots.size()) slots.emplace_back();
        return slots[FCount++];
    }
    void pop_back() { --FCount; }

    void Keep() {
        std::vector<TdwgXRecordItem>& slots = Slots();
        size_t storeBytes = 0;
        for (size_t i = 0; i < FCount; ++i)
            if (slots[i].Value == dxvBinary)
                storeBytes += 1 + slots[i].Text.size();
            else if (slots[i].Value == dxvText)
                storeBytes += slots[i].Text.size();
        FData.Reserve(FCount, storeBytes);
        for (size_t i = 0; i < FCount; ++i) Add(slots[i]);
    }

private:
    static constexpr size_t kSlotsKept = 4096;

    static std::vector<TdwgXRecordItem>& Slots() {
        thread_local std::vector<TdwgXRecordItem> slots;
        return slots;
    }

    void Add(const TdwgXRecordItem& item) {
        const int16_t code = item.Code;
        switch (item.Value) {
            case dxvByte:
                FData.AddByte(code, item.Byte);
                break;
            case dxvShort:
                FData.AddInt16(code, item.Short);
                break;
            case dxvLong:
                FData.AddInt(code, item.Long);
                break;
            case dxvLong64:
                FData.AddInt64(code, item.Long64);
                break;
            case dxvReal:
                FData.AddDouble(code, item.Real);
                break;
            case dxvPoint:
                FData.AddPoint(code, item.Point);
                break;
            case dxvText:
                FData.AddString(code, item.Text);
                break;
            case dxvBinary:
                FData.AddBinary(code, uint8_t(item.Text.size()),
                                reinterpret_cast<const uint8_t*>(item.Text.data()));
                break;
            case dxvNone:
                break;
        }
    }

    TkwCADExtendedData& FData;
    size_t FCount = 0;
};

}  // namespace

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

// XRecord items are a good part of a small drawing's load: the run is read in one loop, with
// the description and the sink inlined into it.
[[gnu::flatten]] void TdwgXRecord::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    auto* record = dynamic_cast<TkwDXFXRecord*>(FEntityPtr);
    TkwCADExtendedData scratch;
    TdwgXRecordData<TdwgXRecordSink> d{
        TdwgXRecordSink(record && record->Data() ? *record->Data() : scratch)};
    ReadObjectFields(c, d);
    d.Items.Keep();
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
