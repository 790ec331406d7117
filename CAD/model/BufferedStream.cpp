/*
 * Serves small reads and writes from one buffer that holds either read-ahead or pending output,
 * never both; FWriting tells which. Read and Write switch direction through Flush, which also
 * brings the underlying stream to the logical position, so that stream must not be moved by others
 * in between.
 */
#include "CAD/model/BufferedStream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/StreamErrors.h"

namespace ravlin {

using platform::soCurrent;

TBufferedStream::TBufferedStream(platform::TStream* stream, int32_t bufSize) : FStream(stream) {
    // A bufSize of 5000 gives 8192 bytes; zero or a negative one leaves 4096.
    size_t size = 4096;
    while (bufSize > 0 && size < static_cast<size_t>(bufSize)) size *= 2;
    FBuffer.resize(size);
}

TBufferedStream::~TBufferedStream() {
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report it; Flush is there for callers who need to know.
    }
}

void TBufferedStream::Flush() {
    if (FWriting) {
        size_t pending = FBufPtr;
        // The state is reset before the write, so after a failure the bytes are dropped and the
        // destructor does not try them again.
        FBufPtr = FBufEnd = 0;
        FWriting = false;
        if (pending > 0 && FStream->Write(FBuffer.data(), int64_t(pending)) != int64_t(pending))
            throw platform::EWriteError();
        return;
    }
    size_t ahead = FBufEnd - FBufPtr;
    FBufPtr = FBufEnd = 0;
    // After reading 4096 bytes ahead and using 100, the stream steps back 3996.
    if (ahead > 0) FStream->Seek(-int64_t(ahead), soCurrent);
}

int64_t TBufferedStream::Read(void* buffer, int64_t count) {
    if (FWriting) Flush();
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (FBufPtr == FBufEnd) {
            FBufPtr = FBufEnd = 0;
            int64_t got = FStream->Read(FBuffer.data(), int64_t(FBuffer.size()));
            // The end of the stream or an error ends the loop, and the caller gets the shorter
            // count.
            if (got <= 0) break;
            FBufEnd = size_t(got);
        }
        size_t n = std::min(FBufEnd - FBufPtr, size_t(count - done));
        std::memcpy(out + done, FBuffer.data() + FBufPtr, n);
        FBufPtr += n;
        done += int64_t(n);
    }
    return done;
}

int64_t TBufferedStream::Write(const void* buffer, int64_t count) {
    if (!FWriting) {
        Flush();  // drops read-ahead
        FWriting = true;
    }
    auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (FBufPtr == FBuffer.size()) {
            Flush();
            // Flush has cleared the flag, and without setting it again the next bytes would be
            // taken for read-ahead.
            FWriting = true;
        }
        size_t n = std::min(FBuffer.size() - FBufPtr, size_t(count - done));
        std::memcpy(FBuffer.data() + FBufPtr, in + done, n);
        FBufPtr += n;
        done += int64_t(n);
    }
    return done;
}

int64_t TBufferedStream::Seek(int64_t offset, platform::TSeekOrigin origin) {
    // Asking for the position leaves the buffer alone.
    if (origin == soCurrent && offset == 0) {
        int64_t base = FStream->Seek(0, soCurrent);
        return FWriting ? base + int64_t(FBufPtr) : base - int64_t(FBufEnd - FBufPtr);
    }
    // Flushing first makes a relative offset count from the logical position.
    Flush();
    return FStream->Seek(offset, origin);
}

}  // namespace ravlin
