/*
 * Copies a file unchanged to a print queue in chunks, and supplies the sink that does so through
 * CUPS. The copying code knows only the sink's steps (open, start, write, end, close) and returns
 * the step that failed. The CUPS sink keeps the queue list, the connection and the job from one
 * step to the next, so the steps must come in that order.
 */
#include "platform/system/RawPrint.h"

#include <cups/cups.h>

#include <fstream>

namespace platform {

TRawJobStep SendRawFile(TRawPrintSink& sink, const std::string& device, const std::string& path) {
    if (!sink.OpenPrinter(device)) return TRawJobStep::OpenPrinter;
    auto abort = [&sink](TRawJobStep step) {
        // Also reached when StartDoc itself failed, so a sink must accept AbortDoc with no
        // document under way.
        sink.AbortDoc();
        sink.ClosePrinter();
        return step;
    };
    if (!sink.StartDoc(path)) return abort(TRawJobStep::StartDoc);
    std::ifstream file(path, std::ios::binary);
    if (!file) return abort(TRawJobStep::WritePrinter);
    std::vector<uint8_t> chunk(RawChunkSize);
    for (;;) {
        file.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size()));
        const auto got = static_cast<size_t>(file.gcount());
        // Written before the stream state is looked at, because the last read usually comes up
        // short and still brings bytes. An empty file writes nothing but still starts and ends a
        // document.
        if (got > 0 && !sink.WritePrinter({chunk.data(), got}))
            return abort(TRawJobStep::WritePrinter);
        // Must be tested before the failure check: a short read at the end sets the fail bit as
        // well, and would pass for an error.
        if (file.eof()) break;
        if (!file) return abort(TRawJobStep::WritePrinter);
    }
    if (!sink.EndDoc()) return abort(TRawJobStep::EndDoc);
    return sink.ClosePrinter() ? TRawJobStep::Done : TRawJobStep::ClosePrinter;
}

namespace {

// A queue's name and instance as CUPS keeps them: "name" or "name/instance".
std::string DeviceOf(const cups_dest_t& dest) {
    std::string device = dest.name;
    if (dest.instance) device.append("/").append(dest.instance);
    return device;
}

class TCupsPrintSink final : public TRawPrintSink {
public:
    ~TCupsPrintSink() override { Release(); }

    std::vector<TPrinterQueue> Queues() override {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        std::vector<TPrinterQueue> queues;
        for (int i = 0; i < count; ++i) {
            const cups_dest_t& dest = dests[i];
            const char* info = cupsGetOption("printer-info", dest.num_options, dest.options);
            std::string device = DeviceOf(dest);
            // Shows the printer-info text when it is there and not empty, otherwise the device
            // name.
            queues.push_back({info && *info ? info : device, device, dest.is_default != 0});
        }
        cupsFreeDests(count, dests);
        return queues;
    }

    bool OpenPrinter(const std::string& device) override {
        Release();
        FCount = cupsGetDests2(CUPS_HTTP_DEFAULT, &FDests);
        // "office/duplex" splits into the name "office" and the instance "duplex"; without a slash
        // the whole text is the name.
        const size_t slash = device.find('/');
        const std::string name = device.substr(0, slash);
        const std::string instance = slash == std::string::npos ? "" : device.substr(slash + 1);
        // The result points into FDests, so the list must live as long as FDest is used.
        FDest = cupsGetDest(name.c_str(), instance.empty() ? nullptr : instance.c_str(), FCount,
                            FDests);
        if (!FDest) return false;
        FHttp = cupsConnectDest(FDest, CUPS_DEST_FLAGS_NONE, 30000, nullptr, nullptr, 0, nullptr,
                                nullptr);
        if (FHttp) FInfo = cupsCopyDestInfo(FHttp, FDest);
        // After a failure halfway, what was obtained stays in the fields until the next
        // OpenPrinter, ClosePrinter or the destructor frees it.
        return FInfo != nullptr;
    }

    // Creates the job and then starts its document. If only the second fails, FJob is already set
    // and AbortDoc can cancel the job.
    bool StartDoc(const std::string& documentName) override {
        if (cupsCreateDestJob(FHttp, FDest, FInfo, &FJob, documentName.c_str(), 0, nullptr) !=
            IPP_STATUS_OK)
            return false;
        FSending = cupsStartDestDocument(FHttp, FDest, FInfo, FJob, documentName.c_str(),
                                         CUPS_FORMAT_RAW, 0, nullptr, 1) == HTTP_STATUS_CONTINUE;
        return FSending;
    }

    bool WritePrinter(std::span<const uint8_t> bytes) override {
        return cupsWriteRequestData(FHttp, reinterpret_cast<const char*>(bytes.data()),
                                    bytes.size()) == HTTP_STATUS_CONTINUE;
    }

    bool EndDoc() override {
        FSending = false;
        const bool done = cupsFinishDestDocument(FHttp, FDest, FInfo) == IPP_STATUS_OK;
        // A finished job is forgotten so that AbortDoc cannot cancel it; after a failure the
        // number stays for just that purpose.
        if (done) FJob = 0;
        return done;
    }

    void AbortDoc() override {
        // The document request must end before the connection takes another.
        if (FSending) cupsFinishDestDocument(FHttp, FDest, FInfo);
        FSending = false;
        if (FJob > 0) cupsCancelDestJob(FHttp, FDest, FJob);
        FJob = 0;
    }

    bool ClosePrinter() override {
        Release();
        return true;
    }

private:
    // Frees what is held and resets every field, so it can run again, as when the destructor
    // follows ClosePrinter. FDest is only reset, since it belongs to the list.
    void Release() {
        if (FInfo) cupsFreeDestInfo(FInfo);
        if (FHttp) httpClose(FHttp);
        if (FDests) cupsFreeDests(FCount, FDests);
        FInfo = nullptr;
        FHttp = nullptr;
        FDests = nullptr;
        FDest = nullptr;
        FCount = 0;
        FJob = 0;
        FSending = false;
    }

    cups_dest_t* FDests = nullptr;
    int FCount = 0;
    cups_dest_t* FDest = nullptr;
    http_t* FHttp = nullptr;
    cups_dinfo_t* FInfo = nullptr;
    int FJob = 0;
    bool FSending = false;
};

}  // namespace

std::unique_ptr<TRawPrintSink> MakeCupsPrintSink() {
    return std::make_unique<TCupsPrintSink>();
}

}  // namespace platform
