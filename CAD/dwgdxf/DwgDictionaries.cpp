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

// 280 to 289 are single bytes in the files, 283 to 289 included.
bool IsByteInteger(int32_t code) {
    return (code >= 280 && code <= 289) || (code >= 290 && code <= 299);
}

bool IsShortInteger(int32_t code) {
    return (code >= 60 && code <= 79) || (code >= 170 && code <= 179) ||
           (code >= 270 && code <= 279) || (code >= 370 && code <= 389) ||
           (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070);
}

void AddBinaryChunk(TkwBitCursor& run, int16_t code, TkwCADExtendedData& data) {
    const uint8_t n = DwgReadRC(run);
    uint8_t bytes[255];
    DwgReadRaw(run, bytes, n);
    data.AddBinary(code, n, bytes);
}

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
    if (dynamic_cast<TkwDXFBlockRecord*>(FOwnerObject) ||
        dynamic_cast<TkwDXFLayout*>(FOwnerObject) || dynamic_cast<TkwDXFLayer*>(FOwnerObject) ||
        FOwner == h.LayoutsDict || FOwner == reader->Header().LayerControl)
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
    const bool table = dynamic_cast<TkwDXFTable*>(group) != nullptr;
    if (!table ||
        (at != 0 && (at == h.MLStylesDict || at == h.PlotSettingsDict || at == h.VPortControl))) {
        TkwDXFEntity* objects = ObjectsSection(FReader);
        return objects ? objects->AddEntity(FEntityPtr) : -1;
    }
    return group->AddEntity(FEntityPtr);
}

// ----- XRecords

void DwgReadXRecordItems(TkwBitCursor& run, TdwgStringReader& texts, TkwCADExtendedData& data) {
    std::string s;
    while (run.Pos < run.End) {
        const int16_t code = DwgReadRS(run);
        switch (GroupCodeKindOf(code)) {
            case 1:
                if (IsByteInteger(code))
                    data.AddByte(code, DwgReadRC(run));
                else if (IsShortInteger(code))
                    data.AddInt16(code, DwgReadRS(run));
                else
                    data.AddInt(code, DwgReadRL(run));
                break;
            case 2:
                if (code >= 10 && code <= 13) {
                    TFPoint p;
                    DwgRead3RD(run, p);
                    data.AddPoint(code, p);
                } else {
                    data.AddDouble(code, DwgReadRD(run));
                }
                break;
            case 4:
                if (code == 1004) {
                    AddBinaryChunk(run, code, data);
                } else {
                    texts.ReadXText(s);
                    data.AddString(code, s);
                }
                break;
            case 8: {
                const uint64_t low = static_cast<uint32_t>(DwgReadRL(run));
                const uint64_t high = static_cast<uint32_t>(DwgReadRL(run));
                data.AddInt64(code, static_cast<int64_t>(low | (high << 32)));
                break;
            }
            default:
                if (code >= 310 && code <= 319) AddBinaryChunk(run, code, data);
                break;  // a code without a value: the next code follows at once
        }
    }
}

void TdwgXRecord::ReadData(TkwBitCursor& c) {
    ReadObjectCommon(c);
    const int32_t bytes = DwgReadBL(c);
    CheckCount(c, bytes, 8);
    auto* record = dynamic_cast<TkwDXFXRecord*>(FEntityPtr);
    if (bytes > 0) {
        TkwBitCursor run = BitCursorLimited(c, c.Pos + uint64_t(bytes) * 8);
        auto texts = MakeDwgStringReader(FReader->Version(), &run, FReader->CodePage(), false);
        TkwCADExtendedData scratch;
        TkwCADExtendedData& data = record && record->Data() ? *record->Data() : scratch;
        // A large record's binary chunks take no more than its bytes: room once, not grown
        // chunk by chunk.
        const bool large = bytes > 4096;
        if (large) data.ReserveBlocks(size_t(bytes));
        DwgReadXRecordItems(run, *texts, data);
        if (large) data.FitBlocks();
        c.Pos = run.End;
    }
    if (FReader->Version() >= acR2000) DwgReadBS(c);  // cloning flag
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
