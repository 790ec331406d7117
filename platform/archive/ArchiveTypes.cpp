/*
 * Answers what can be done with an archive kind from one constant table, searched by kind or by
 * extension. A kind with no row, None among them, is not found and so counts as neither readable
 * nor writable.
 */
#include "platform/archive/ArchiveTypes.h"

#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"

namespace platform {

namespace {

using T = TArchiveType;

// BH, ACE, ARC, ARJ and ZOO have no reader here; libarchive writes ZIP, JAR, TAR and GZ only.
constexpr TArchiveKind kKinds[] = {
    {T::ZIP, ".ZIP", true, true},   {T::GZ, ".GZ", true, true},     {T::BH, ".BH", false, false},
    {T::LHA, ".LHA", true, false},  {T::LZH, ".LZH", true, false},  {T::RAR, ".RAR", true, false},
    {T::JAR, ".JAR", true, true},   {T::CAB, ".CAB", true, false},  {T::ARJ, ".ARJ", false, false},
    {T::ARC, ".ARC", false, false}, {T::ACE, ".ACE", false, false}, {T::ZOO, ".ZOO", false, false},
    {T::TAR, ".TAR", true, true},   {T::UUE, ".UUE", true, false},
};

const TArchiveKind* KindOf(TArchiveType type) {
    for (const TArchiveKind& kind : kKinds)
        if (kind.Type == type) return &kind;
    return nullptr;
}

}  // namespace

const TArchiveKind* ArchiveKindOfExtension(std::string_view extension) {
    if (extension.starts_with('.')) extension.remove_prefix(1);
    // Skips the table's own dot, as the argument's was dropped above: "zip" and ".ZIP" both meet
    // "ZIP". An empty extension matches no row.
    for (const TArchiveKind& kind : kKinds)
        if (SameText(extension, kind.Extension + 1)) return &kind;
    return nullptr;
}

TArchiveType PackerOfFile(std::string_view path) {
    const TArchiveKind* kind = ArchiveKindOfExtension(ExtractFileExt(path));
    // A known kind may still have no packer: "a.rar" finds the RAR row, but its Writable is false,
    // so the result is None.
    return kind && kind->Writable ? kind->Type : T::None;
}

bool CanReadArchive(TArchiveType type) {
    const TArchiveKind* kind = KindOf(type);
    return kind && kind->Readable;
}

bool CanWriteArchive(TArchiveType type) {
    const TArchiveKind* kind = KindOf(type);
    return kind && kind->Writable;
}

}  // namespace platform
