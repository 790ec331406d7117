/*
 * Drives the common export frame through a small exporter that writes a fixed text instead of a
 * drawing. The exporter notes each hook as the frame calls it, and a listener collects the save
 * notices, so the tests can compare the order of steps with what reached the stream. Further tests
 * check the progress handler and the class and text of raised errors. The last ones save into a
 * temporary folder and read it back, to see that a failed save keeps the old file and leaves no
 * other file behind.
 */
#include "CAD/export/CADExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "CAD/base/Constants.h"
#include "tests/support/TempFolder.h"

namespace ravlin {
namespace {

// Differs from its base only in type, so that typeid can tell which class the frame raised.
class EOwnExportError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Writes a fixed text, or raises halfway through when asked; records the frame's steps.
class TFrameExport : public TkwCADExport {
public:
    TFrameExport() : TkwCADExport(nullptr) {}
    std::string Text = "new contents";
    bool RaiseInPass = false;
    bool OwnClass = false;
    std::vector<std::string> Steps;
    std::filesystem::path SeenTarget;

    TkwExceptClass GetExceptionClass() const override {
        // The exception class is given as a pointer to a function that makes the exception, hence
        // the address of a template instance.
        return OwnClass ? &MakeExportException<EOwnExportError> : TkwCADExport::GetExceptionClass();
    }
    void Progress(TProgressStage AStage, uint8_t APercent) { DoProgress(AStage, APercent); }

protected:
    void BeginExport(platform::TStream&) override { Steps.push_back("begin"); }
    void ExportToStream(platform::TStream& S) override {
        Steps.push_back("pass");
        // Noted before anything is written or raised, so it is set for a failing pass too.
        SeenTarget = OutputFileName(S);
        S.WriteString(Text.substr(0, Text.size() / 2));
        // Does nothing while RaiseInPass is false. Otherwise the second half is never written and
        // the stream is left with "new co", the first 6 of 12 characters.
        RaiseExportError(RaiseInPass, "Export failed");
        S.WriteString(Text.substr(Text.size() / 2));
    }
    void LogObject(const void* Obj) override {
        Steps.push_back("log");
        // Calls on to the base so that recording the step does not replace what the frame does
        // here.
        TkwCADExport::LogObject(Obj);
    }
};

// Registered by its own address for exactly as long as it lives, so it must be declared before the
// export whose notices it should see, and must not be copied.
class TSaveListener : public TkwLogListener {
public:
    TSaveListener() { AddLogListener(this); }
    ~TSaveListener() override { RemoveLogListener(this); }
    void LogParam(const TkwLogParam& AParam) override {
        // Other operations are passed over. The pointers are kept only to be compared, not
        // followed.
        if (AParam.Operation == loSave) Objects.push_back(AParam.Obj);
    }
    std::vector<const void*> Objects;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string ReadText(const std::filesystem::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::filesystem::path& APath, const std::string& AText) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read or replaced by the next one.
    std::ofstream(APath, std::ios::binary) << AText;
}

// The order of a directory listing is not specified; the callers compare against one name or none,
// so the names are not sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& AFolder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(AFolder))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(CADExportFrame, RunsBeginPassAndOneSaveNoticeAlsoWhenThePassRaises) {
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        TFrameExport exporter;
        exporter.RaiseInPass = raise;
        TSaveListener listener;
        platform::TMemoryStream stream;
        if (raise)
            EXPECT_THROW(exporter.SaveToStream(stream), platform::Exception);
        else
            exporter.SaveToStream(stream);
        // The same three steps are expected in both rounds: the log step must follow even when the
        // pass raises.
        EXPECT_EQ(exporter.Steps, (std::vector<std::string>{"begin", "pass", "log"}));
        ASSERT_EQ(listener.Objects.size(), 1u);
        EXPECT_EQ(listener.Objects[0], &stream);
        EXPECT_EQ(stream.Size(), raise ? 6 : 12);
    }
}

TEST(CADExportFrame, ProgressReachesTheHandlerOnlyWhenOneIsSet) {
    TFrameExport exporter;
    exporter.Progress(psRunning, 40);  // nothing to call
    std::vector<int> seen;
    exporter.OnProgress = [&](TkwCADExport* Sender, TProgressStage Stage, uint8_t Percent,
                              bool RedrawNow, const platform::TRect&, const std::string& Msg) {
        EXPECT_EQ(Sender, &exporter);
        EXPECT_FALSE(RedrawNow);
        EXPECT_TRUE(Msg.empty());
        // Packs stage and percent into one number, so that 2100 below stands for stage 2 at 100
        // percent.
        seen.push_back(int(Stage) * 1000 + Percent);
    };
    exporter.Progress(psStarting, 0);
    exporter.Progress(psEnding, 100);
    EXPECT_EQ(seen, (std::vector<int>{0, 2100}));
}

TEST(CADExportFrame, RaisesExactlyTheClassTheExporterNames) {
    TFrameExport exporter;
    EXPECT_NO_THROW(exporter.RaiseExportError(false, "x"));
    EXPECT_NO_THROW(exporter.RaiseExportErrorFmt(false, "x %d", 1));
    for (const bool own : {false, true}) {
        exporter.OwnClass = own;
        // The handlers catch by the base class, which would accept either type; typeid on the
        // caught reference gives the exact one.
        const std::type_info& wanted = own ? typeid(EOwnExportError) : typeid(platform::Exception);
        try {
            exporter.RaiseExportError(true, "x");
            ADD_FAILURE() << "nothing raised";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(typeid(e), wanted);
            EXPECT_STREQ(e.what(), "x");
        }
        try {
            exporter.RaiseExportErrorFmt(true, "Entity %s at %d%% of %d", "LINE", 50, 7);
            ADD_FAILURE() << "nothing raised";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(typeid(e), wanted);
            EXPECT_STREQ(e.what(), "Entity LINE at 50% of 7");
        }
    }
}

TEST(CADExportFrame, SaveToFileReplacesTheTargetOnlyWhenThePassSucceeds) {
    qeltest::TempFolder folder;
    const std::filesystem::path target = folder.Path() / "plan.dxf";
    // Longer than the new text on purpose: if the file were overwritten in place without being
    // cut, the old tail would show in the comparison.
    WriteText(target, "the user's previous drawing, longer than the new one");
    // A mode set explicitly, so the last check can tell that the replaced file keeps the
    // permissions of the old one.
    std::filesystem::permissions(target, std::filesystem::perms(0640));

    TFrameExport failing;
    failing.RaiseInPass = true;
    EXPECT_THROW(failing.SaveToFile(target), platform::Exception);
    EXPECT_EQ(ReadText(target), "the user's previous drawing, longer than the new one");
    // Only the target may remain, so the half-written temporary file must be gone after the
    // failure.
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"plan.dxf"});

    TFrameExport exporter;
    exporter.SaveToFile(target);
    // The pass sees the file it writes for, not the temporary one.
    EXPECT_EQ(exporter.SeenTarget, target);
    EXPECT_EQ(ReadText(target), "new contents");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"plan.dxf"});
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
}

TEST(CADExportFrame, SaveToFileWhereNoFileCanBeMadeRaisesAndLeavesNothing) {
    qeltest::TempFolder folder;
    TFrameExport exporter;
    EXPECT_THROW(exporter.SaveToFile(folder.Path() / "missing" / "plan.dxf"),
                 platform::EFCreateError);
    // The file is created before the first hook runs, so a failure there leaves no steps.
    EXPECT_TRUE(exporter.Steps.empty());
    EXPECT_TRUE(FolderNames(folder.Path()).empty());

    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop the superuser";
    const std::filesystem::path target = folder.Path() / "plan.dxf";
    WriteText(target, "old");
    // Takes away the right to add files to the folder while plan.dxf itself stays writable, so the
    // save must fail at making its new file.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0555));
    EXPECT_THROW(exporter.SaveToFile(target), platform::EFCreateError);
    // Reached even if the check above fails, since EXPECT_THROW does not end the test; the folder
    // needs write permission again before its files can be removed.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"plan.dxf"});
}

}  // namespace
}  // namespace ravlin
