#pragma once
// The pairs of a DXF twin, text or binary, with every value as text, for the tests that compare
// a DWG file with its DXF twin. A binary file's numbers are written out in full, so a comparison
// that parses them sees at least the precision of a text file.
#include <charconv>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DxfValueStream.h"

namespace qeltest {

class DxfTwinPairs {
public:
    // The bytes must outlive the reader.
    explicit DxfTwinPairs(const std::vector<uint8_t>& bytes) {
        int32_t width = 0;
        if (ravlin::IsBinaryDXF(bytes, width)) {
            binary_ = true;
            reader_ = std::make_unique<ravlin::TdxfBinReader>(
                std::span<const uint8_t>(bytes).subspan(ravlin::kBinaryDXFSentinel.size()), width);
        } else {
            reader_ = std::make_unique<ravlin::TdxfReader>(bytes);
        }
    }

    // Reads the next pair; false at the end of the file.
    bool Next() {
        reader_->Next();
        return !reader_->AtEnd();
    }
    int32_t Code() const { return reader_->Code(); }
    std::string Value() const {
        if (!binary_) return std::string(reader_->Value());
        switch (ravlin::GroupCodeKindOf(reader_->Code())) {
            case 1:
                return std::to_string(reader_->IntValue());
            case 2: {
                char text[32];
                const auto end = std::to_chars(text, text + sizeof text, reader_->FloatValue());
                return std::string(text, end.ptr);
            }
            default:
                return std::string(reader_->Value());
        }
    }
    bool Binary() const { return binary_; }

private:
    std::unique_ptr<ravlin::TdxfReader> reader_;
    bool binary_ = false;
};

}  // namespace qeltest
