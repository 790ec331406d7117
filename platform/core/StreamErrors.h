#pragma once
// Errors of reading and writing data: byte cursors, streams and files.
#include <string>

#include "platform/core/Exception.h"

namespace platform {

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// Reading past the end of the data, or data that cannot be what it claims to be.
// Readers raise it with their own fixed messages.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
    using EStreamError::EStreamError;
};

// A file that cannot be opened for reading, or created for writing. The message names the file
// and the system's reason.
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

}  // namespace platform
