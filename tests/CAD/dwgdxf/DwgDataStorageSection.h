#pragma once
// Data-storage sections built for the tests: the file header, a segment index of four entries
// (none, the data index, one data segment, one blob segment), and the entries' data kept in the
// data segment or in pages of the blob segment.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dwgtest {

struct DataStorageEntry {
    uint64_t Handle = 0;
    std::vector<uint8_t> Data;
    int32_t BlobPages = 0;  // above 0: the data is kept in that many blob pages
    int64_t SizeDelta = 0;  // added to the data size written (the bytes stay as they are)
};

struct DataStorageSection {
    std::vector<DataStorageEntry> Entries;
    uint32_t SegIdxOffset = 64;
    bool BadDataAlignment = false;  // one alignment byte of the data segment is not 0x55
    int64_t DataSegmentSizeDelta = 0;

    std::vector<uint8_t> Build() const {
        Out.assign(64, 0);
        const size_t segIdx = Segment("segidx", 0);
        const size_t entries = Out.size();
        Out.resize(Out.size() + 4 * 12, 0);
        Finish(segIdx);
        // The data index: every entry lies in segment 2.
        const size_t datIdx = Segment("datidx", 0);
        U32(uint32_t(Entries.size()));
        U32(0);
        for (size_t i = 0; i < Entries.size(); ++i) {
            U32(2);
            U32(uint32_t(i * 20));
            U32(0);
        }
        Finish(datIdx);
        // The data segment: entry headers behind the segment header, the data from a 16-byte
        // boundary.
        const uint32_t align = uint32_t((48 + 20 * Entries.size() + 15) / 16);
        const size_t data = Segment("_data_", align, BadDataAlignment);
        const size_t dataStart = data + align * 16;
        std::vector<size_t> headers;
        for (const DataStorageEntry& e : Entries) {
            headers.push_back(Out.size());
            U32(0);
            U32(0);
            U64(e.Handle);
            U32(0);  // local offset, set below
        }
        Out.resize(dataStart, 0);
        for (size_t i = 0; i < Entries.size(); ++i) {
            const DataStorageEntry& e = Entries[i];
            Put32(headers[i] + 16, uint32_t(Out.size() - dataStart));
            if (e.BlobPages == 0) {
                U32(uint32_t(int64_t(e.Data.size()) + e.SizeDelta));
                Out.insert(Out.end(), e.Data.begin(), e.Data.end());
                continue;
            }
            U32(0xBB106BB1);
            U64(e.Data.size());
            U32(uint32_t(e.BlobPages));
            for (int k = 0; k < 5; ++k) U32(0);
            for (int32_t p = 0; p < e.BlobPages; ++p) {
                U32(3);  // the blob segment's entry
                U32(uint32_t(e.Data.size()));
            }
        }
        Finish(data, DataSegmentSizeDelta);
        // The blob segment: the pages of the first entry kept in blobs.
        const size_t blob = Segment("blob01", 0);
        for (const DataStorageEntry& e : Entries) {
            if (e.BlobPages == 0) continue;
            const size_t pageSize = (e.Data.size() + size_t(e.BlobPages) - 1) / size_t(e.BlobPages);
            for (int32_t p = 0; p < e.BlobPages; ++p) {
                const size_t from = std::min(e.Data.size(), size_t(p) * pageSize);
                const size_t to = std::min(e.Data.size(), from + pageSize);
                U64(e.Data.size());
                U64(from);
                U32(uint32_t(p));
                U32(uint32_t(e.BlobPages));
                U64(to - from);
                Out.insert(Out.end(), e.Data.begin() + long(from), e.Data.begin() + long(to));
            }
            break;
        }
        Finish(blob);
        const uint64_t offsets[4] = {0, datIdx, data, blob};
        for (size_t i = 0; i < 4; ++i) {
            std::memcpy(Out.data() + entries + 12 * i, &offsets[i], 8);
            Put32(entries + 12 * i + 8, 0);
        }
        // The file header: signature, then SegIdxOffset, its entry count and the data index.
        Put32(0, 0x6472616A);
        Put32(4, 56);
        Put32(24, SegIdxOffset);
        Put32(32, 4);
        Put32(40, 1);
        Put32(52, uint32_t(Out.size()));
        return Out;
    }

private:
    void U32(uint32_t v) const {
        Out.resize(Out.size() + 4);
        Put32(Out.size() - 4, v);
    }
    void U64(uint64_t v) const {
        Out.resize(Out.size() + 8);
        std::memcpy(Out.data() + Out.size() - 8, &v, 8);
    }
    void Put32(size_t at, uint32_t v) const { std::memcpy(Out.data() + at, &v, 4); }
    size_t Segment(const char* name, uint32_t objAlign, bool badAlignment = false) const {
        const size_t at = Out.size();
        Out.push_back(0xAC);
        Out.push_back(0xD5);
        Out.insert(Out.end(), name, name + 6);
        for (int k = 0; k < 7; ++k) U32(0);
        U32(objAlign);
        for (int k = 0; k < 8; ++k) Out.push_back(badAlignment && k == 5 ? 0x54 : 0x55);
        return at;
    }
    // The segment's size, from its start to the end of what was written.
    void Finish(size_t at, int64_t delta = 0) const {
        Put32(at + 16, uint32_t(int64_t(Out.size() - at) + delta));
    }

    mutable std::vector<uint8_t> Out;
};

}  // namespace dwgtest
