/*
 * Exercises the wrappers round a mesher library that is loaded at run time, using fake builds of
 * it from two folders. A case picks a folder through Use, asks IsTolvaneAvailable or calls a
 * wrapper, which loads the library on demand, and then reads the result and sometimes the fake's
 * log of calls. A wrapper whose entry is not bound answers -1. The loaded library, its folder and
 * the process switch are shared by the whole process, and the thread switch lasts as long as the
 * thread, so each case has to leave them as it found them.
 */
#include "CAD/base/TolvaneWrapper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace ravlin;

// Ends in a slash because the helpers below append the library name directly.
const std::string kComplete = std::string(QEL_FAKE_TOLVANE_DIR) + "/complete/";
const std::string kNoParser = std::string(QEL_FAKE_TOLVANE_DIR) + "/noparser/";

// Each test chooses the folder the mesher loads from and forgets it afterwards.
class TolvaneWrapper : public ::testing::Test {
protected:
    void Use(const std::string& folder) {
        // The outcome of a load, even a failed one, is remembered, so a new folder has no effect
        // until the library is unloaded.
        UnloadTolvaneLibrary();
        SetTolvaneFolder(folder);
    }
    void TearDown() override {
        // The cases run on the same thread, so a switch left off here would hide the library from
        // the next one.
        EnableTolvaneInThread();
        UnloadTolvaneLibrary();
        SetTolvaneFolder("");
    }
    static void ResetLog(const std::string& folder) {
        // RTLD_NOLOAD gives a handle only if the library is already in memory, so looking at it
        // never loads it.
        void* module = dlopen((folder + kTolvaneLibraryName).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module) return;
        if (auto reset = reinterpret_cast<void (*)()>(dlsym(module, "kwFakeTolvaneReset"))) reset();
        // The handle raised the library's reference count; without this the later unload would
        // leave it in memory.
        dlclose(module);
    }
    // The fake's own log, reached through a second handle of the loaded library.
    static std::string Log(const std::string& folder) {
        void* module = dlopen((folder + kTolvaneLibraryName).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module) return "<not loaded>";
        auto log = reinterpret_cast<const char* (*)()>(dlsym(module, "kwFakeTolvaneLog"));
        // Copied into a string before the handle is closed, because the characters belong to the
        // library.
        std::string text = log ? log() : "<no log>";
        dlclose(module);
        return text;
    }
};

// Every wrapper once, with harmless arguments.
std::vector<std::pair<const char*, std::function<int32_t()>>> AllWrappers(TkwContext& ctx) {
    // Static, since the calls returned below run after this function has ended. The context
    // belongs to the caller and has to outlive the list.
    static TkwTolvanePlane plane{};
    static TkwTolvaneCone cone{};
    static TkwTolvaneSphere sphere{};
    static TkwTolvaneTorus torus{};
    static TkwTolvaneSplineSurface spline{};
    static TkwTolvaneEllipse ellipse{};
    static TkwTolvaneStraight straight{};
    static TkwTolvaneBSpline bspline{};
    static TkwTolvaneShapeBegin begin{};
    static TkwTolvaneWireEnd wireEnd{};
    return {{"InitContext", [&] { return SafeInitContext(&ctx); }},
            {"InitParser", [&] { return SafeInitParser(&ctx, 1); }},
            {"BeginMakeShape", [&] { return SafeBeginMakeShape(&ctx, &begin); }},
            {"Plane", [&] { return SafeAddPlaneSurface(&ctx, &plane); }},
            {"Cone", [&] { return SafeAddConeSurface(&ctx, &cone); }},
            {"Sphere", [&] { return SafeAddSphereSurface(&ctx, &sphere); }},
            {"Torus", [&] { return SafeAddTorusSurface(&ctx, &torus); }},
            {"SplineSurface", [&] { return SafeAddSplineSurface(&ctx, &spline); }},
            {"BeginWire", [&] { return SafeBeginWire(&ctx); }},
            {"Ellipse", [&] { return SafeAddEllipse(&ctx, &ellipse); }},
            {"Straight", [&] { return SafeAddStraight(&ctx, &straight); }},
            {"BSpline", [&] { return SafeAddBSpline(&ctx, &bspline); }},
            {"EndWire", [&] { return SafeEndWire(&ctx, &wireEnd); }},
            {"EndMakeShape", [&] { return SafeEndMakeShape(&ctx, nullptr); }},
            {"File3DVectFile", [&] { return SafeFile3DVectFile(&ctx, nullptr, nullptr); }},
            {"FreeContext", [&] { return SafeFreeContext(&ctx); }}};
}

TEST_F(TolvaneWrapper, WithoutTheLibraryNothingIsAvailableAndEveryWrapperAnswersMinusOne) {
    Use("/nonexistent-folder/");
    EXPECT_FALSE(IsTolvaneAvailable());
    TkwContext ctx;
    for (auto& [name, call] : AllWrappers(ctx)) EXPECT_EQ(call(), -1) << name;
    // A wrapper without its entry must leave the context untouched as well.
    EXPECT_EQ(ctx.Context, nullptr);
}

TEST_F(TolvaneWrapper, CompleteLibraryIsBoundByName) {
    Use(kComplete);
    ASSERT_TRUE(IsTolvaneAvailable());
    // Works only after the check above has loaded the library; before that it would find nothing
    // to reset.
    ResetLog(kComplete);
    TkwContext ctx;
    EXPECT_EQ(SafeInitContext(&ctx), 0);
    EXPECT_NE(ctx.Context, nullptr);
    EXPECT_EQ(SafeInitParser(&ctx, 3), 0);
    EXPECT_EQ(SafeFreeContext(&ctx), 0);
    EXPECT_EQ(ctx.Context, nullptr);
    TkwTolvaneSplineSurface spline{};
    // A refusal of the library comes through as it is.
    EXPECT_EQ(SafeAddSplineSurface(&ctx, &spline), -1);
    // The fake's refusal is -1, the same value a missing entry gives, so only the log proves that
    // the last call reached the library.
    EXPECT_EQ(Log(kComplete), "InitContext InitParser FreeContext SplineSurface");
}

TEST_F(TolvaneWrapper, LibraryWithoutParserEntryCountsAsAbsent) {
    Use(kNoParser);
    EXPECT_FALSE(IsTolvaneAvailable());
    TkwContext ctx;
    EXPECT_EQ(SafeInitParser(&ctx, 1), -1);
    // The other entries are bound all the same.
    EXPECT_EQ(SafeInitContext(&ctx), 0);
    SafeFreeContext(&ctx);
}

TEST_F(TolvaneWrapper, ThreadSwitchHidesTheLibraryOnThatThreadOnly) {
    Use(kComplete);
    // Switched off before anything has asked for the library, so the first load is the one being
    // prevented.
    DisableTolvaneInThread();
    EXPECT_TRUE(IsTolvaneDisabled());
    EXPECT_FALSE(IsTolvaneAvailable());
    // Not even loaded: no entry is bound.
    TkwContext ctx;
    EXPECT_EQ(SafeInitContext(&ctx), -1);
    bool other = false;
    // The join has to come before the result is read. This thread does load the library, and the
    // calling thread must still be refused afterwards.
    std::thread([&] { other = IsTolvaneAvailable(); }).join();
    EXPECT_TRUE(other);
    EXPECT_FALSE(IsTolvaneAvailable());
    EnableTolvaneInThread();
    EXPECT_TRUE(IsTolvaneAvailable());
}

TEST_F(TolvaneWrapper, ProcessSwitchStopsTheLoad) {
    Use(kComplete);
    // TearDown does not undo this switch, so the case has to clear it itself.
    SetTolvaneDisabledInProcess(true);
    EXPECT_FALSE(IsTolvaneAvailable());
    std::thread([] { EXPECT_TRUE(IsTolvaneDisabled()); }).join();
    SetTolvaneDisabledInProcess(false);
    // Being refused while switched off does not count as a failed load, so no unload is needed
    // before this succeeds.
    EXPECT_TRUE(IsTolvaneAvailable());
}

// Loading once made the library's folder the current directory while other loads could run.
TEST_F(TolvaneWrapper, LoadingLeavesTheCurrentDirectoryAlone) {
    const auto before = std::filesystem::current_path();
    // The wrapper has to add the missing slash itself, or the library name would run into the
    // folder name.
    Use(kComplete.substr(0, kComplete.size() - 1));  // without the delimiter
    ASSERT_TRUE(IsTolvaneAvailable());
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(TolvaneWrapper, FailedLoadIsNotRetried) {
    Use("/nonexistent-folder/");
    EXPECT_FALSE(IsTolvaneAvailable());
    // A correct folder alone does not help: the failed attempt stays remembered until the library
    // is unloaded, which Use does first.
    SetTolvaneFolder(kComplete);
    EXPECT_FALSE(IsTolvaneAvailable());
}

}  // namespace
