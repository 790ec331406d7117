#pragma once
// The root of every exporter: created for a drawing image, optionally given a parameter block,
// then asked to save to a stream or a file. The save runs as a fixed frame (begin, main pass,
// one log notification), progress goes out through one event, and every descendant raises its
// errors with the exception class it names.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CAD/base/XmlParser.h"
#include "CAD/export/ExportParams.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwConverterOwner;
class TkwDXFConverter;

// An exception class: makes an exception of the class with a message.
using TkwExceptClass = std::exception_ptr (*)(const std::string& AMessage);
template <class E>
std::exception_ptr MakeExportException(const std::string& AMessage) {
    return std::make_exception_ptr(E(AMessage));
}

class TkwCADExport {
public:
    using TProgressEvent =
        std::function<void(TkwCADExport* Sender, TProgressStage Stage, uint8_t PercentDone,
                           bool RedrawNow, const platform::TRect& R, const std::string& Msg)>;

    // The image is not owned; descendants say what they keep of it.
    explicit TkwCADExport(TkwConverterOwner* ACADImage) { (void)ACADImage; }
    TkwCADExport(const TkwCADExport&) = delete;
    TkwCADExport& operator=(const TkwCADExport&) = delete;
    virtual ~TkwCADExport() = default;

    virtual bool CanExportSeveralLayouts() const { return true; }
    // The drawing database every shared routine reaches; none in the base.
    virtual TkwDXFConverter* GetConverter() const { return nullptr; }
    virtual TkwExceptClass GetExceptionClass() const {
        return &MakeExportException<platform::Exception>;
    }
    virtual void LoadFromStream(platform::TStream& S) { (void)S; }
    // Copies the fields of the block this exporter understands; optional, before saving.
    virtual void ApplyParams(const TkwExportParams& AExportParams) { (void)AExportParams; }
    // Writes the whole export into S from its position: BeginExport, ExportToStream, then one
    // save notification, also when the main pass raised (the exception then goes on).
    virtual void SaveToStream(platform::TStream& S);
    // Writes into a new file beside the target and puts it in the target's place only when the
    // save succeeded: a failed export leaves an existing target as it was and no file behind.
    virtual void SaveToFile(const std::filesystem::path& AFileName);

    // Raises an exception of the class GetExceptionClass names when ACondition holds.
    void RaiseExportError(bool ACondition, const std::string& AMsg) const;
    // The same with the message formatted: each %s or %d takes the next argument, %% is a %.
    template <class... Args>
    void RaiseExportErrorFmt(bool ACondition, std::string_view AMsg, const Args&... AArgs) const {
        if (ACondition) RaiseExportError(true, FormatExportMessage(AMsg, {ArgText(AArgs)...}));
    }

    TProgressEvent OnProgress;

protected:
    // The main pass.
    virtual void ExportToStream(platform::TStream& S) = 0;
    // Sends the save notification of the object (the target stream from the save frame).
    virtual void LogObject(const void* Obj);
    virtual void BeginExport(platform::TStream& S) { (void)S; }
    virtual void DoProgress(TProgressStage Stage, uint8_t Percent);

    // The file a stream writes to: the target of SaveToFile for its own stream, a file
    // stream's name, else empty.
    std::filesystem::path OutputFileName(platform::TStream& S) const;

private:
    static std::string FormatExportMessage(std::string_view AFormat,
                                           const std::vector<std::string>& AArgs);
    static std::string ArgText(std::string_view AValue) { return std::string(AValue); }
    static std::string ArgText(const char* AValue) { return AValue; }
    template <class T>
    requires std::is_arithmetic_v<T>
    static std::string ArgText(T AValue) { return std::to_string(AValue); }

    const platform::TStream* FTargetStream = nullptr;
    std::filesystem::path FTargetFile;
};

}  // namespace ravlin
