#pragma once
// The load of a DXF file, text or binary, into a drawing database.
#include <functional>
#include <string>

#include "platform/core/Streams.h"

namespace ravlin {

class TkwDXFConverter;

// Reads the rest of Stream as a DXF file into Conv. The reader parses the database's copy of
// the bytes, so the database can tell how far the read has come; the copy is released when
// the read ends. AfterRead runs once the file is read, before the database hears the end of
// the read. FileInfo receives the file's comment however the read ends; a read error reaches
// the caller, and the database keeps what was read, with loading ended.
void LoadDxf(TkwDXFConverter& Conv, platform::TStream& Stream, std::string& FileInfo,
             const std::function<void()>& AfterRead = {});

}  // namespace ravlin
