// This program links every reader. The mesher's handle of a B-rep face has a name short enough to
// recur (the CGM reader's attribute context had it): unoptimised code calls a constructor by its
// linker name, which must lead to the right class.
#include <gtest/gtest.h>

#include <memory>

#include "CAD/acis/BrepModel.h"

namespace ravlin {
namespace {

TEST(LinkedNames, BrepFaceStartsWithAnEmptyMesherHandle) {
    auto face = std::make_unique<TkwBrepFace>();
    const TkwContext& handle = *face->GetContex();
    EXPECT_EQ(handle.MagicBegin, 0);
    EXPECT_EQ(handle.Context, nullptr);
    EXPECT_EQ(handle.MagicEnd, 0);
    EXPECT_EQ(face->Sufface(), nullptr);
    EXPECT_TRUE(face->Loops().empty());
}

}  // namespace
}  // namespace ravlin
