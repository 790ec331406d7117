#pragma once
// The summary information of documents kept in compound files: the "\005SummaryInformation"
// stream, an OLE property set whose first section holds the title, author and the other
// document properties.
#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct TSummaryProperties {
    std::string Title, Subject, Author, Keywords, Comments, Template, LastAuthor, RevisionNumber;
    // File times (100-ns ticks); the editing time is a duration.
    uint64_t EditingTime = 0, LastPrinted = 0, Created = 0, LastSaved = 0;
    int32_t PageCount = 0, WordCount = 0, CharCount = 0;
};

// Reads the first section of a property set stream into Props, property by property. Every
// offset and byte count is checked against the section and the stream: a damaged set raises
// EReadError and leaves what was read before the fault.
void ReadSummaryPropertySet(std::span<const uint8_t> stream, TSummaryProperties& props);

// The summary information of a compound file's bytes: 1 read, 0 when the file has no summary
// stream, -1 when it is no compound file or the stream is damaged (Props then holds what was
// read before the fault).
int32_t ReadDocumentSummary(std::span<const uint8_t> file, TSummaryProperties& props);

}  // namespace platform
