#include "CAD/model/XRecords.h"

#include <mutex>

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFXRecord, TkwDXFOwneredItem, {})

void TkwDXFXRecord::KeepRun(std::unique_ptr<uint8_t[]> run, size_t size,
                            TkwXRecordRunReader reader) {
    Data();  // a run kept before is read first, so that the pairs keep the order read
    FRun = std::move(run);
    FRunSize = size;
    FRunReader = reader;
    FRunKept.store(true, std::memory_order_release);
}

void TkwDXFXRecord::ReadRun() const {
    // One lock for all records: a run is read once, and few ever are.
    static std::mutex reading;
    const std::lock_guard lock(reading);
    if (!FRunKept.load(std::memory_order_relaxed)) return;
    if (FData) FRunReader.Read({FRun.get(), FRunSize}, FRunReader.How, *FData);
    FRun.reset();
    FRunKept.store(false, std::memory_order_release);
}

void TkwDXFXRecord::DropRun() {
    FRun.reset();
    FRunKept.store(false, std::memory_order_release);
}

void TkwDXFXRecord::BeforeFree() {
    TkwDXFOwneredItem::BeforeFree();
    DropRun();
    if (FData) FData->Clear();
}

void TkwDXFXRecord::ReleaseItems() {
    TkwDXFOwneredItem::ReleaseItems();
    DropRun();
    FData.reset();
}

void TkwDXFXRecord::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFXRecord*>(source);
    if (!s || s == this) return;
    if (const TkwCADExtendedData* data = s->Data()) SetExtData(*data);
}

bool TkwDXFXRecord::GetExtData(TkwCADExtendedData&, std::string_view) {
    return false;
}

void TkwDXFXRecord::SetExtData(const TkwCADExtendedData& data) {
    if (&data == FData.get()) return;
    DropRun();
    if (FData) FData->AssignData(data);
}

}  // namespace ravlin
