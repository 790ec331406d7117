#pragma once
// The archive kinds the file manager knows, what reads and writes each here, and the kind of a
// file by its extension. Reading and writing go through libarchive; a kind it cannot write has
// no packer, one nothing here reads has no unpacker.
#include <cstdint>
#include <string_view>

namespace platform {

enum class TArchiveType : uint8_t {
    None,
    ACE,
    ARC,
    ARJ,
    BH,
    CAB,
    GZ,
    JAR,
    LHA,
    LZH,
    RAR,
    TAR,
    UUE,
    ZIP,
    ZOO
};

struct TArchiveKind {
    TArchiveType Type;
    const char* Extension;  // upper case with its dot
    bool Readable;
    bool Writable;
};

// The kind of a file by its extension, any letter case, with or without the dot; None when the
// extension names no archive.
const TArchiveKind* ArchiveKindOfExtension(std::string_view extension);
// The packer's kind for a target file name: None when nothing here writes that extension.
TArchiveType PackerOfFile(std::string_view path);
bool CanReadArchive(TArchiveType type);
bool CanWriteArchive(TArchiveType type);

}  // namespace platform
