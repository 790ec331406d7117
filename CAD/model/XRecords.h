#pragma once
// The XRECORD object: group-code/value pairs kept for whoever wrote them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/OwneredItem.h"

namespace ravlin {

// What reads a record's run of items into its pairs, handed over by the file's reader with the
// run: the reader's function and a word of its own (how the run was written).
struct TkwXRecordRunReader {
    void (*Read)(std::span<const uint8_t> run, uint32_t how, TkwCADExtendedData& into) = nullptr;
    uint32_t How = 0;
};

class TkwDXFXRecord : public TkwDXFOwneredItem {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFXRecord() : FData(std::make_unique<TkwCADExtendedData>()) {}

    // The pairs; a run kept by the load is read into them at the first ask, from any thread.
    TkwCADExtendedData* Data() const {
        if (FRunKept.load(std::memory_order_acquire)) [[unlikely]]
            ReadRun();
        return FData.get();
    }
    // Keeps a run of items, checked by the reader, to be read by READER after the pairs already
    // held: nearly nobody asks for a record's pairs after a load.
    void KeepRun(std::unique_ptr<uint8_t[]> run, size_t size, TkwXRecordRunReader reader);

    void BeforeFree() override;
    void ReleaseItems() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // A record serves no application's extended data: always False, the target untouched.
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    // The record's pairs become a copy of the given ones.
    void SetExtData(const TkwCADExtendedData& data) override;

private:
    void ReadRun() const;
    // A kept run not read yet is forgotten: the pairs are about to be replaced or freed.
    void DropRun();

    std::unique_ptr<TkwCADExtendedData> FData;
    mutable std::unique_ptr<uint8_t[]> FRun;
    size_t FRunSize = 0;
    TkwXRecordRunReader FRunReader;
    mutable std::atomic<bool> FRunKept{false};
};

}  // namespace ravlin
