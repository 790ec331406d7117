#include "CAD/model/XRecords.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFXRecord, TkwDXFOwneredItem, {})

void TkwDXFXRecord::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    if (FData) FData->Clear();
}

void TkwDXFXRecord::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    FData.reset();
}

void TkwDXFXRecord::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFXRecord*>(source);
    if (s && s != this && s->FData) SetExtData(*s->FData);
}

bool TkwDXFXRecord::GetExtData(TkwCADExtendedData&, std::string_view) {
    return false;
}

void TkwDXFXRecord::SetExtData(const TkwCADExtendedData& data) {
    if (FData && &data != FData.get()) FData->AssignData(data);
}

}  // namespace ravlin
