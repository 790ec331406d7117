#pragma once
// A read-ahead and write-behind buffer over another stream (not owned). Its position is the
// logical one, what the caller has read or written, whatever sits in the buffer.
#include <cstdint>
#include <vector>

#include "platform/core/Streams.h"

namespace ravlin {

class TBufferedStream : public platform::TStream {
public:
    // The buffer is 4096 bytes doubled until it holds bufSize.
    TBufferedStream(platform::TStream* stream, int32_t bufSize);
    // Flushes, but cannot report a failure: call Flush before to see one.
    ~TBufferedStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;
    // Writes pending bytes (EWriteError when the stream takes fewer) and drops read-ahead,
    // leaving the underlying stream at the logical position.
    void Flush();
    int32_t BufSize() const { return static_cast<int32_t>(FBuffer.size()); }

private:
    platform::TStream* FStream;
    std::vector<uint8_t> FBuffer;
    size_t FBufPtr = 0;  // next byte to read or write
    size_t FBufEnd = 0;  // end of the valid read-ahead
    bool FWriting = false;
};

}  // namespace ravlin
