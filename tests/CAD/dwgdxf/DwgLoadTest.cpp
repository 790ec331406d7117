// Loading a DWG file into its drawing database: the version check, the empty and short files,
// stopping, and objects that fail without emptying the drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <iterator>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/ExtendedDataItem.h"
#include "DwgObjectFiles.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// GoogleTest builds a new fixture object for each test, so conv starts as a fresh database every
// time. Within one test the same database serves several loads, which is what the checks for
// leftovers between loads depend on.
class DwgLoadTest : public RecordDecoderTest {
protected:
    TkwConverterRef<TkwDWGConverter> conv = MakeConverter<TkwDWGConverter>();
};

// Returns the text of the EdwgError that f raises, or an empty string when f returns normally. Any
// other exception passes through and fails the calling test, so a wrong exception type cannot pass
// for a matching text.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EdwgError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(DwgLoadTest, VersionTexts) {
    struct Case {
        const char* text;
        const char* error;
        TkwDWGVersion version;
    } cases[] = {
        {"AC1000", "Unsupported old DWG version ID: \"AC1000\"", acR09},
        {"ABCDEF", "Unsupported old DWG version ID: \"ABCDEF\"", acR09},
        {"AC1040", "Unsupported new DWG version ID: \"AC1040\"", acR09},
        {"AC1015", "", acR2000},
        {"AC1032", "", acR2018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorOf([&] { DwgVersionFromText(c.text); }), c.error);
        // The refused texts carry acR09 just to fill the field, since a case with an error text
        // skips the version comparison.
        if (!*c.error) {
            EXPECT_EQ(DwgVersionFromText(c.text), c.version);
            EXPECT_EQ(conv->VersionFromString(c.text), 0);
        }
    }
}

TEST_F(DwgLoadTest, EmptyShortAndOldFiles) {
    EXPECT_NO_THROW(LoadDwg(*conv, {}));
    EXPECT_EQ(conv->Status(), stDefault);
    // Three bytes cannot hold a six-character version text such as AC1040, so this ends in a read
    // error and not in a version error.
    const uint8_t shortFile[] = {'A', 'C', '1'};
    EXPECT_THROW(LoadDwg(*conv, shortFile), platform::EReadError);
    const std::string newer = "AC1040 and more";
    EXPECT_EQ(ErrorOf([&] {
                  LoadDwg(*conv, {reinterpret_cast<const uint8_t*>(newer.data()), newer.size()});
              }),
              "Unsupported new DWG version ID: \"AC1040\"");
    // A file before R13 goes to its own reader, which finds this one shorter than its header.
    const std::string r12 = "AC1009 and more";
    EXPECT_THROW(LoadDwg(*conv, {reinterpret_cast<const uint8_t*>(r12.data()), r12.size()}),
                 platform::EReadError);
    // Three loads have raised on this same database by now, and its status must be back at the
    // default all the same.
    EXPECT_EQ(conv->Status(), stDefault);
}

TEST_F(DwgLoadTest, FailedObjectLeavesTheRestAndAWarning) {
    const Bytes file = FileOf(acR2000, {{kRecordType, 0x2F, "raises", 1},
                                        {kRecordType, 0x30, "kept"},
                                        {kRecordType, 0x31, "raises too", 1}});
    TdwgLoadResult result;
    ASSERT_NO_THROW(result = LoadDwg(*conv, file));
    // Objects 0x2F and 0x31 both fail, but the warning names the first alone; ObjectsFailed tells
    // how many there were.
    EXPECT_EQ(result.Warning, "EdwgError: Entity handle = $2F.");
    EXPECT_EQ(result.ObjectsFailed, 2);
    EXPECT_EQ(SeenObjects().count(0x30), 1u);
    EXPECT_EQ(conv->Status(), stDefault);
}

// An object's extended data reaches the drawing under its handle and each application's; an
// object no owner took is dropped with the load, and leaves none behind under its handle.
TEST_F(DwgLoadTest, ExtendedDataOfPlacedObjectsReachesTheDrawing) {
    // Writes one block per application: its size, the application's handle, then the data. The
    // size is 3 because the data is one byte for the code 70 and two for the value; a size of 0
    // ends the blocks. Application 0x14 is written before 0x12, while the expected list has 0x12
    // first, so the keys must come back in ascending order.
    const auto eed = [](TkwDWGBits& b) {
        for (const auto& [app, value] : {std::pair<uint64_t, int16_t>{0x14, 6}, {0x12, 5}}) {
            b.WriteBS(3);
            b.WriteHandle(app, 5);
            b.WriteRC(uint8_t(70));
            b.WriteRS(value);
        }
        b.WriteBS(0);
    };
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<std::pair<uint64_t, int16_t>> kept;
    };
    const std::vector<Case> cases = {
        {"placed", 4, {{0x12, 5}, {0x14, 6}}},
        {"without an owner", 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenObjects().clear();
        const Bytes file = FileOf(acR2000, {{kRecordType, 0x30, "with data", c.mode, eed}});
        ASSERT_NO_THROW(LoadDwg(*conv, file));
        // The object is decoded in both cases, so an empty list in the second one means that its
        // data was dropped, not that the object was missed. Clearing SeenObjects before each load
        // keeps the first case from satisfying this check for the second.
        ASSERT_EQ(SeenObjects().count(0x30), 1u);
        std::vector<std::pair<uint64_t, int16_t>> kept;
        for (const uint64_t app : conv->EEDItemKeys(0x30)) {
            const auto* item =
                dynamic_cast<const TkwExtendedDataItem*>(conv->GetEEDItem(0x30, app));
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(item->Data().DataCount(), 2);
            EXPECT_EQ(uint64_t(item->Data().GetDataInt64(0)), app) << "the application first";
            kept.emplace_back(app, item->Data().GetDataInt16(1));
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(DwgLoadTest, StopEndsTheLoadAndALaterLoadStartsAfresh) {
    std::vector<ObjectSpec> objects;
    for (uint64_t h = 0x10; h < 0x18; ++h) objects.push_back({kRecordType, h, "o"});
    const Bytes file = FileOf(acR2000, objects);
    int32_t read = 0;
    // Stops the load from inside its own progress callback, at the third psRunning call. Three of
    // the eight objects are then seen, and the stop shows up neither as an exception nor as a
    // warning.
    const TdwgProgressEvent progress = [&](TProgressStage stage, int32_t, int32_t) {
        if (stage == psRunning && ++read == 3) conv->StopLoading();
    };
    TdwgLoadResult result;
    ASSERT_NO_THROW(result = LoadDwg(*conv, file, progress));
    EXPECT_EQ(result.Warning, "");
    EXPECT_EQ(SeenObjects().size(), 3u);
    EXPECT_TRUE(conv->Stopped());

    // The next load into the same database reads the whole file.
    SeenObjects().clear();
    // The callback is used again and would stop this load too if its count reached 3. Starting at
    // -100 keeps it well below that for a file of eight objects.
    read = -100;
    LoadDwg(*conv, file, progress);
    EXPECT_EQ(SeenObjects().size(), 8u);
}

TEST(DwgLoadCorpus, SamplesLoadIntoTheDatabase) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        auto conv = MakeConverter<TkwDWGConverter>();
        TdwgLoadResult result;
        // A file for which the helper returns false is left out of the checks below and out of the
        // printed tally.
        if (!qeltest::LoadsOrIsRefused(path, [&] { result = LoadDwg(*conv, file); })) continue;
        EXPECT_EQ(result.Warning, "");
        checked.Add(qeltest::DwgVersionText(path));
        // Files before R13 have no handle section and their own header: checked on their own.
        if (qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        EXPECT_EQ(conv->HeadVarStruct().Version, result.Version);
        EXPECT_GT(conv->MaxHandle(), 0u);
        EXPECT_GT(conv->HeadVarStruct().TextSize, 0.0);
        EXPECT_EQ(conv->Status(), stDefault);
    }
    std::cout << "[ corpus   ] DWG " << checked.Text() << "\n";
}
