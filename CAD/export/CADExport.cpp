/*
 * Runs the save frame shared by the exporters and their error and progress reporting. SaveToFile
 * makes a temporary sibling, opens a stream on it and goes through SaveToStream, which calls
 * BeginExport, ExportToStream and LogObject in that order; a rename then publishes the result.
 * While that stream is open, FTargetStream and FTargetFile let OutputFileName answer the final
 * name instead of the temporary one.
 */
#include "CAD/export/CADExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "CAD/base/Constants.h"

namespace ravlin {

namespace {

// A new empty file in the target's folder, named after the target so that a leftover is
// recognisable; the target's permissions when it exists, else the usual ones of a new file.
std::filesystem::path CreateSiblingFile(const std::filesystem::path& ATarget) {
    // Shared by all exporters of the process and atomic, so parallel saves draw different numbers.
    // For out.dxf in process 42 the first name is ".out.dxf.42.0.tmp".
    static std::atomic<uint32_t> counter{0};
    const std::filesystem::path folder = ATarget.parent_path();
    std::string stem(1, '.');
    stem.append(ATarget.filename().string()).append(1, '.').append(std::to_string(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = folder / (stem + "." + std::to_string(counter++) + ".tmp");
        // O_EXCL makes the call fail on an existing name instead of opening someone else's file.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // Copying the permissions is best effort: an error here does not stop the export.
            std::error_code ec;
            const auto status = std::filesystem::status(ATarget, ec);
            if (!ec && std::filesystem::is_regular_file(status))
                std::filesystem::permissions(name, status.permissions(), ec);
            return name;
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, would
        // repeat.
        if (errno != EEXIST)
            throw platform::EFCreateError("Cannot create file \"" + ATarget.string() + "\". " +
                                          std::strerror(errno));
    }
    throw platform::EFCreateError("Cannot create file \"" + ATarget.string() + "\".");
}

}  // namespace

void TkwCADExport::SaveToStream(platform::TStream& S) {
    try {
        BeginExport(S);
        ExportToStream(S);
    } catch (...) {
        LogObject(&S);
        throw;
    }
    LogObject(&S);
}

void TkwCADExport::SaveToFile(const std::filesystem::path& AFileName) {
    const std::filesystem::path temporary = CreateSiblingFile(AFileName);
    try {
        {
            // The inner block ends the stream's life before the rename below.
            platform::TFileStream stream(temporary, platform::fmCreate);
            FTargetStream = &stream;
            FTargetFile = AFileName;
            try {
                SaveToStream(stream);
            } catch (...) {
                // OutputFileName compares addresses, so a pointer left behind could match a later
                // stream at the same place.
                FTargetStream = nullptr;
                throw;
            }
            FTargetStream = nullptr;
        }
        std::error_code ec;
        // Both names are in one folder, so this is a replacement within the file system, not a
        // copy.
        std::filesystem::rename(temporary, AFileName, ec);
        if (ec)
            throw platform::EFCreateError("Cannot create file \"" + AFileName.string() + "\". " +
                                          ec.message());
    } catch (...) {
        // Also reached when the rename fails. A removal error is swallowed so that the first
        // exception goes on.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

void TkwCADExport::RaiseExportError(bool ACondition, const std::string& AMsg) const {
    // Rethrowing the pointer keeps the concrete class the descendant chose, so callers can catch
    // by it.
    if (ACondition) std::rethrow_exception(GetExceptionClass()(AMsg));
}

void TkwCADExport::LogObject(const void* Obj) {
    TkwLogParam param;
    param.Operation = loSave;
    param.Obj = Obj;
    param.Id = uint64_t(reinterpret_cast<uintptr_t>(GetConverter()));
    BroadcastLogParam(param);
}

void TkwCADExport::DoProgress(TProgressStage Stage, uint8_t Percent) {
    if (OnProgress) OnProgress(this, Stage, Percent, false, platform::TRect{}, std::string());
}

std::filesystem::path TkwCADExport::OutputFileName(platform::TStream& S) const {
    // Tested first, because the stream's own name would be the temporary file.
    if (&S == FTargetStream) return FTargetFile;
    if (const auto* file = dynamic_cast<const platform::TFileStream*>(&S)) return file->FileName();
    return {};
}

std::string TkwCADExport::FormatExportMessage(std::string_view AFormat,
                                              const std::vector<std::string>& AArgs) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < AFormat.size(); ++i) {
        const char c = AFormat[i];
        // "%d of %s, 5%%" with 3 and A gives "3 of A, 5%". An unknown kind such as %x, or a lone %
        // at the end, is copied as it stands.
        if (c == '%' && i + 1 < AFormat.size()) {
            const char kind = AFormat[i + 1];
            if (kind == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (kind == 's' || kind == 'd') {
                // A placeholder without an argument left vanishes; surplus arguments are ignored.
                if (next < AArgs.size()) out += AArgs[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace ravlin
