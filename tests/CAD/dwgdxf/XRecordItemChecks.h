#pragma once
// The check that an XRecord's pairs, as the reader gives them, are the items written, which the
// XRecord and object reader tests share.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/ExtendedData.h"
#include "CAD/dwgdxf/DwgObjectFields.h"

namespace ravlin::xrecordtest {

// DATA holds one pair for each of KEPT, in order: its code, the type of the code's kind and the
// value; a binary chunk comes back behind its length.
inline void ExpectItems(const TkwCADExtendedData& data, const std::vector<TdwgXRecordItem>& kept) {
    ASSERT_EQ(data.DataCount(), int32_t(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        const TkwExtData& got = data.Item(int32_t(i));
        const TdwgXRecordItem& want = kept[i];
        EXPECT_EQ(got.ECode, want.Code);
        switch (DwgXRecordValue(want.Code)) {
            case dxvByte:
                EXPECT_EQ(got.EType, edtByte);
                EXPECT_EQ(got.Byte, want.Byte);
                break;
            case dxvShort:
                EXPECT_EQ(got.EType, edtInt16);
                EXPECT_EQ(got.Int16, want.Short);
                break;
            case dxvLong:
                EXPECT_EQ(got.EType, edtInt);
                EXPECT_EQ(got.Int, want.Long);
                break;
            case dxvLong64:
                EXPECT_EQ(got.EType, edtInt64);
                EXPECT_EQ(got.Int64, want.Long64);
                break;
            case dxvReal:
                EXPECT_EQ(got.EType, edtDouble);
                EXPECT_EQ(got.Double, want.Real);
                break;
            case dxvPoint:
                EXPECT_EQ(got.EType, edtF3DPoint);
                EXPECT_EQ(got.Point, want.Point);
                break;
            case dxvText:
                EXPECT_EQ(got.EType, edtString);
                EXPECT_EQ(got.Bytes, want.Text);
                break;
            case dxvBinary: {
                EXPECT_EQ(got.EType, edtBinary);
                const std::span<const uint8_t> block = data.BinaryOf(got);
                EXPECT_EQ(std::string(block.begin(), block.end()),
                          char(want.Text.size()) + want.Text);
                break;
            }
            case dxvNone:
                ADD_FAILURE() << "an item of no value kept";
        }
    }
}

}  // namespace ravlin::xrecordtest
