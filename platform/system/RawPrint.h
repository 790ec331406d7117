#pragma once
// Raw print jobs: files already in the printer's own language (plot files) go to a print queue
// byte for byte, without a driver rendering them. The steps of a job go through a sink: CUPS is
// the real one, and tests put a recording one in its place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// One print queue of the printer list.
struct TPrinterQueue {
    std::string Name;    // what the user reads
    std::string Device;  // the queue jobs go to
    bool IsDefault = false;
};

// The steps of one job, each answered with success or failure, in the order SendRawFile runs
// them: OpenPrinter, StartDoc, WritePrinter as often as the data needs, EndDoc, ClosePrinter.
class TRawPrintSink {
public:
    virtual ~TRawPrintSink() = default;
    virtual std::vector<TPrinterQueue> Queues() = 0;
    virtual bool OpenPrinter(const std::string& device) = 0;
    // A job of raw data under that document name.
    virtual bool StartDoc(const std::string& documentName) = 0;
    virtual bool WritePrinter(std::span<const uint8_t> bytes) = 0;
    virtual bool EndDoc() = 0;
    // Drops the job of a failed step with what it received.
    virtual void AbortDoc() = 0;
    virtual bool ClosePrinter() = 0;
};

// Where a job stopped; Done when every step went.
enum class TRawJobStep : uint8_t {
    Done,
    OpenPrinter,
    StartDoc,
    WritePrinter,
    EndDoc,
    ClosePrinter
};

inline constexpr size_t RawChunkSize = 32768;

// Sends the file as one job named by its path, in chunks of RawChunkSize. A failed start, write
// (also a file that cannot be read) or end aborts the job; the printer is closed after any step
// that opened it.
TRawJobStep SendRawFile(TRawPrintSink& sink, const std::string& device, const std::string& path);

// The queues and jobs of the CUPS server.
std::unique_ptr<TRawPrintSink> MakeCupsPrintSink();

}  // namespace platform
