/*
 * Binds the mesher's shared library at run time and forwards calls to its entries.
 * IsTolvaneAvailable is the way in: it checks the two off switches, loads the library on demand
 * and so fills one process-wide table of entry addresses. The Safe functions look their address up
 * in that table through CallEntry and load nothing themselves, so a call made before a load
 * answers -1. The thread switch changes what IsTolvaneDisabled and IsTolvaneAvailable answer; the
 * process switch also holds back the load itself.
 */
#include "CAD/base/TolvaneWrapper.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>

namespace ravlin {

namespace {

// The entries by name; those the engine never calls are bound all the same.
enum TkwTolvaneEntry {
    teInitContext,
    teFreeContext,
    teEndMakeShape,
    teOuterShape,
    teFailureMakeShape,
    teFile3DVectFile,
    teBeginMakeShape,
    teInvertMatrix,
    teEndWire,
    teBeginWire,
    teAddConeSurface,
    teAddPlaneSurface,
    teAddTorusSurface,
    teAddSphereSurface,
    teAddSplineSurface,
    teAddEllipse,
    teAddArc,
    teAddLine,
    teAddStraight,
    teAddBSpline,
    teInitParser,
    teCount
};

// Names and enumerators pair up by position: teFile3DVectFile is 5 and must find its name at index
// 5. A list that is too short still compiles and ends in null names, so add to both together.
constexpr std::array<const char*, teCount> kEntryNames = {
    "kwInitContext",      "kwFreeContext",      "kwEndMakeShape",     "kwOuterShape",
    "kwFailureMakeShape", "kwFile3DVectFile",   "kwBeginMakeShape",   "kwInvertMatrix",
    "kwEndWire",          "kwBeginWire",        "kwAddConeSurface",   "kwAddPlaneSurface",
    "kwAddTorusSurface",  "kwAddSphereSurface", "kwAddSplineSurface", "kwAddEllipse",
    "kwAddArc",           "kwAddLine",          "kwAddStraight",      "kwAddBSpline",
    "kwInitParser"};

struct TkwTolvaneState {
    // Loads on several threads try the library once; what they read after it is settled.
    std::mutex Lock;
    void* Module = nullptr;
    // Stays set after a failed load as well, so a missing library is not searched for again until
    // UnloadTolvaneLibrary clears it.
    bool LoadTried = false;
    std::string Folder;
    std::array<void*, teCount> Entries{};
};

TkwTolvaneState& TolvaneState() {
    static TkwTolvaneState state;
    return state;
}

std::atomic<bool> gDisabledInProcess{false};
thread_local bool tDisabledInThread = false;

// Calls a bound entry; -1 when it is missing or throws.
template <class... Args>
int32_t CallEntry(TkwTolvaneEntry entry, Args... args) {
    void* address = TolvaneState().Entries[entry];
    if (!address) return -1;
    try {
        // The signature is built from the argument types of the calling wrapper, so those must
        // match the library's entry exactly; no compiler check stands behind the cast.
        return reinterpret_cast<int32_t (*)(Args...)>(address)(args...);
    } catch (...) {
        return -1;
    }
}

}  // namespace

void LoadTolvaneLibrary(const std::string& folder) {
    TkwTolvaneState& state = TolvaneState();
    const std::lock_guard hold(state.Lock);
    // The process switch is tested before LoadTried is set, so a load refused here can still take
    // place once the switch is off.
    if (state.LoadTried || gDisabledInProcess) return;
    state.LoadTried = true;
    std::string path = folder;
    // An empty folder adds no slash, and dlopen searches the system's library paths for a name
    // without one.
    if (!path.empty() && path.back() != '/') path += '/';
    // A full path, so nothing depends on the current directory other loads may be using.
    path += kTolvaneLibraryName;
    state.Module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!state.Module) return;
    for (size_t i = 0; i < kEntryNames.size(); ++i)
        state.Entries[i] = dlsym(state.Module, kEntryNames[i]);
}

void UnloadTolvaneLibrary() {
    TkwTolvaneState& state = TolvaneState();
    const std::lock_guard hold(state.Lock);
    // The addresses go before the module is closed, since they point into code that dlclose may
    // unmap.
    state.Entries.fill(nullptr);
    if (state.Module) dlclose(state.Module);
    state.Module = nullptr;
    state.LoadTried = false;
}

// Read when IsTolvaneAvailable asks for a load; after a load has been tried, a new folder counts
// only once UnloadTolvaneLibrary has run.
void SetTolvaneFolder(const std::string& folder) {
    TolvaneState().Folder = folder;
}

bool IsTolvaneDisabled() {
    return tDisabledInThread || gDisabledInProcess;
}

bool IsTolvaneAvailable() {
    if (IsTolvaneDisabled()) return false;
    LoadTolvaneLibrary(TolvaneState().Folder);
    // The parser entry stands for the whole library: without it the mesher counts as unavailable,
    // even if the module did open.
    return TolvaneState().Entries[teInitParser] != nullptr;
}

void DisableTolvaneInThread() {
    tDisabledInThread = true;
}

void EnableTolvaneInThread() {
    tDisabledInThread = false;
}

void SetTolvaneDisabledInProcess(bool value) {
    gDisabledInProcess = value;
}

int32_t SafeInitContext(PkwContext context) {
    return CallEntry(teInitContext, context);
}
int32_t SafeFreeContext(PkwContext context) {
    return CallEntry(teFreeContext, context);
}
int32_t SafeEndMakeShape(PkwContext context, TkwInitTolvaneData* record) {
    return CallEntry(teEndMakeShape, context, record);
}
int32_t SafeFile3DVectFile(PkwContext context, void* data, void* param) {
    return CallEntry(teFile3DVectFile, context, data, param);
}
int32_t SafeBeginMakeShape(PkwContext context, TkwTolvaneShapeBegin* record) {
    return CallEntry(teBeginMakeShape, context, record);
}
int32_t SafeEndWire(PkwContext context, TkwTolvaneWireEnd* record) {
    return CallEntry(teEndWire, context, record);
}
int32_t SafeBeginWire(PkwContext context) {
    return CallEntry(teBeginWire, context);
}
int32_t SafeAddConeSurface(PkwContext context, TkwTolvaneCone* record) {
    return CallEntry(teAddConeSurface, context, record);
}
int32_t SafeAddPlaneSurface(PkwContext context, TkwTolvanePlane* record) {
    return CallEntry(teAddPlaneSurface, context, record);
}
int32_t SafeAddTorusSurface(PkwContext context, TkwTolvaneTorus* record) {
    return CallEntry(teAddTorusSurface, context, record);
}
int32_t SafeAddSphereSurface(PkwContext context, TkwTolvaneSphere* record) {
    return CallEntry(teAddSphereSurface, context, record);
}
int32_t SafeAddSplineSurface(PkwContext context, TkwTolvaneSplineSurface* record) {
    return CallEntry(teAddSplineSurface, context, record);
}
int32_t SafeAddEllipse(PkwContext context, TkwTolvaneEllipse* record) {
    return CallEntry(teAddEllipse, context, record);
}
int32_t SafeAddStraight(PkwContext context, TkwTolvaneStraight* record) {
    return CallEntry(teAddStraight, context, record);
}
int32_t SafeAddBSpline(PkwContext context, TkwTolvaneBSpline* record) {
    return CallEntry(teAddBSpline, context, record);
}
int32_t SafeInitParser(PkwContext context, int32_t param) {
    return CallEntry(teInitParser, context, param);
}

}  // namespace ravlin
