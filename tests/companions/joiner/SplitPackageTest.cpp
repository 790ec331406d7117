/*
 * Checks how the plan of a split package is read from its trailer, how part files are named and
 * which part sizes are accepted. The packages are built in memory as a stub, N, the payload and a
 * closing X, and ReadPlan hands them to the reader through a callback, so nothing touches the
 * disk.
 */
#include "companions/joiner/SplitPackage.h"

#include <gtest/gtest.h>

#include "tests/companions/joiner/SplitFixtures.h"

#include <cstring>
#include <string>

namespace {

bool ReadPlan(const std::string& file, joiner::TSplitPlan& plan, std::string& problem) {
    auto readAt = [&file](uint64_t offset, uint8_t* out, size_t size) {
        // The offset is tested first so that the unsigned subtraction cannot wrap; adding offset
        // and size instead could overflow.
        if (offset > file.size() || file.size() - offset < size) return false;
        std::memcpy(out, file.data() + offset, size);
        return true;
    };
    return joiner::ReadSplitPlan(file.size(), readAt, plan, problem);
}

TEST(SplitPackageTest, TrailerChecks) {
    const std::string stub(100, 'S');
    // X is the offset of N, so the payload begins at X + 4 and ends 4 bytes before the end of the
    // file. With X = 102 in a file of 109 bytes it would begin at 106, past its end at 105.
    struct Case {
        const char* what;
        std::string file;
        bool ok;
    } cases[] = {
        {"sound", stub + Le32(3) + "payload" + Le32(100), true},
        {"empty payload", stub + Le32(1) + Le32(100), true},
        {"X at 0", Le32(2) + "p" + Le32(0), true},
        {"X beyond the file", stub + Le32(3) + "payload" + Le32(5000), false},
        {"X negative", stub + Le32(3) + "payload" + Le32(-4), false},
        {"X over the trailer", stub + Le32(3) + "p" + Le32(102), false},
        {"X at the most negative", stub + Le32(3) + "p" + Le32(INT32_MIN), false},
        {"N of 0", stub + Le32(0) + "payload" + Le32(100), false},
        {"N negative", stub + Le32(-2) + "payload" + Le32(100), false},
        {"N of 10^9", stub + Le32(1000000000) + "payload" + Le32(100), false},
        {"too short", "abc", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        joiner::TSplitPlan plan;
        std::string problem;
        EXPECT_EQ(ReadPlan(c.file, plan, problem), c.ok) << c.what;
        EXPECT_EQ(problem.empty(), c.ok) << c.what << ": " << problem;
        if (c.ok) {
            EXPECT_LE(plan.PayloadBegin(), plan.PayloadEnd()) << c.what;
            EXPECT_EQ(plan.PayloadEnd(), c.file.size() - 4) << c.what;
        }
    }
    joiner::TSplitPlan plan;
    std::string problem;
    ASSERT_TRUE(ReadPlan(stub + Le32(3) + "payload" + Le32(100), plan, problem));
    EXPECT_EQ(plan.X, 100);
    EXPECT_EQ(plan.N, 3);
    EXPECT_EQ(plan.PayloadBegin(), 104u);
}

TEST(SplitPackageTest, PartNames) {
    // A literal 0 goes before the plain decimal number, which is not the same as padding to two
    // digits: 9 gives .09, but 10 gives .010. Only a dot in the last path component starts an
    // extension.
    struct Case {
        const char* first;
        int32_t part;
        const char* name;
    } cases[] = {
        {"/out/set.exe", 1, "/out/set.01"},
        {"/out/set.exe", 9, "/out/set.09"},
        {"/out/set.exe", 10, "/out/set.010"},
        {"/out/set.exe", 11, "/out/set.011"},
        {"/out/a.b.exe", 2, "/out/a.b.02"},
        {"/out.d/set", 1, "/out.d/set.01"},
        {"set.exe", 3, "set.03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joiner::SplitPartName(c.first, c.part), c.name) << c.first << " " << c.part;
}

TEST(SplitPackageTest, PartSizes) {
    joiner::TSplitPlan plan;
    plan.X = 10;
    plan.N = 4;
    plan.FirstSize = 50;
    // Part 1 must match FirstSize exactly; part 3, with N of 4, may have any size from 1 to 50.
    struct Case {
        int32_t part;
        uint64_t size;
        bool ok;
    } cases[] = {
        {1, 50, true}, {1, 49, false}, {1, 51, false}, {2, 0, false},
        {3, 1, true},  {3, 50, true},  {3, 51, false}, {3, 0, false},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(joiner::CheckSplitPartSize(plan, c.part, "p", c.size, problem), c.ok)
            << c.part << " " << c.size;
        EXPECT_EQ(problem.empty(), c.ok);
    }
}

}  // namespace
