/*
 * Pulls document properties out of an OLE property set. ReadDocumentSummary clears the result,
 * finds the summary stream in the compound file and hands it to ReadSummaryPropertySet, which
 * walks the first section's table of ids and offsets. A value's type tag decides how it is read,
 * and TextField, TimeField or CountField turn its id into the member to fill.
 */
#include "platform/core/PropertySet.h"

#include "platform/core/ByteCursor.h"
#include "platform/core/CompoundFile.h"
#include "platform/core/Exception.h"
#include "platform/core/TextConversion.h"

namespace platform {

namespace {

enum : uint32_t { VT_I2 = 2, VT_I4 = 3, VT_LPSTR = 30, VT_FILETIME = 64 };
enum : uint32_t {
    PID_CODEPAGE = 1,
    PID_TITLE = 2,
    PID_SUBJECT = 3,
    PID_AUTHOR = 4,
    PID_KEYWORDS = 5,
    PID_COMMENTS = 6,
    PID_TEMPLATE = 7,
    PID_LASTAUTHOR = 8,
    PID_REVNUMBER = 9,
    PID_EDITTIME = 10,
    PID_LASTPRINTED = 11,
    PID_CREATE_DTM = 12,
    PID_LASTSAVE_DTM = 13,
    PID_PAGECOUNT = 14,
    PID_WORDCOUNT = 15,
    PID_CHARCOUNT = 16
};

// The section count is the last four of these bytes: 2 are read, 22 skipped, and the count stands
// at offset 24.
constexpr size_t HeaderSize = 28;
constexpr size_t SectionEntrySize = 20;

// Null means the id is no text property; the caller then drops the value.
std::string* TextField(TSummaryProperties& p, uint32_t id) {
    switch (id) {
        case PID_TITLE:
            return &p.Title;
        case PID_SUBJECT:
            return &p.Subject;
        case PID_AUTHOR:
            return &p.Author;
        case PID_KEYWORDS:
            return &p.Keywords;
        case PID_COMMENTS:
            return &p.Comments;
        case PID_TEMPLATE:
            return &p.Template;
        case PID_LASTAUTHOR:
            return &p.LastAuthor;
        case PID_REVNUMBER:
            return &p.RevisionNumber;
        default:
            return nullptr;
    }
}

uint64_t* TimeField(TSummaryProperties& p, uint32_t id) {
    switch (id) {
        case PID_EDITTIME:
            return &p.EditingTime;
        case PID_LASTPRINTED:
            return &p.LastPrinted;
        case PID_CREATE_DTM:
            return &p.Created;
        case PID_LASTSAVE_DTM:
            return &p.LastSaved;
        default:
            return nullptr;
    }
}

int32_t* CountField(TSummaryProperties& p, uint32_t id) {
    switch (id) {
        case PID_PAGECOUNT:
            return &p.PageCount;
        case PID_WORDCOUNT:
            return &p.WordCount;
        case PID_CHARCOUNT:
            return &p.CharCount;
        default:
            return nullptr;
    }
}

}  // namespace

void ReadSummaryPropertySet(std::span<const uint8_t> stream, TSummaryProperties& props) {
    ByteCursor header(stream);
    if (header.ReadU16() != 0xFFFE) throw EReadError("Property set byte order");
    header.Skip(HeaderSize - 2 - 4);
    if (header.ReadU32() == 0) return;  // no section
    header.Skip(16);                    // the section's format id
    const size_t start = header.ReadU32();
    if (start > stream.size()) throw EReadError("Property set section offset");
    ByteCursor head(stream.subspan(start));
    // The section's own size bounds every offset in it.
    const size_t size = head.ReadU32();
    // Eight bytes hold the section's size and its property count, so no section can be shorter.
    if (size < 8 || size > head.Size()) throw EReadError("Property set section size");
    const std::span<const uint8_t> section = stream.subspan(start, size);
    ByteCursor table(section);
    table.Skip(4);
    const uint32_t count = table.ReadU32();
    // A table entry takes 8 bytes, an id and an offset. Dividing the rest instead of multiplying
    // count cannot overflow: a 48-byte section leaves 40 bytes, so at most 5 entries.
    if (count > table.Remaining() / 8) throw EReadError("Property set count");
    // A text is decoded with the page in force when its entry comes up, CP_ACP until one has been
    // read.
    int32_t codePage = CP_ACP;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = table.ReadU32();
        ByteCursor value(section);
        // Value offsets count from the section's start, so each value gets its own cursor and the
        // table cursor keeps its place.
        value.Seek(table.ReadU32());
        const uint32_t type = value.ReadU32();
        if (type == VT_I2 && id == PID_CODEPAGE) {
            const uint16_t cp = value.ReadU16();
            // 1200 announces UTF-16 texts, which a summary stream never stores as single bytes.
            if (cp != 0 && cp != 1200) codePage = cp;
        } else if (type == VT_I4) {
            const int32_t n = value.ReadI32();
            if (int32_t* field = CountField(props, id)) *field = n;
        } else if (type == VT_LPSTR) {
            const uint32_t bytes = value.ReadU32();
            value.Require(bytes);
            std::string_view text(reinterpret_cast<const char*>(value.Rest().data()), bytes);
            // The count may take in a terminating zero; without one, find gives npos and the whole
            // text stays.
            text = text.substr(0, text.find('\0'));
            if (std::string* field = TextField(props, id)) *field = CodePageToUtf8(text, codePage);
        } else if (type == VT_FILETIME) {
            const uint64_t time = value.ReadU64();
            if (uint64_t* field = TimeField(props, id)) *field = time;
        }
    }
}

int32_t ReadDocumentSummary(std::span<const uint8_t> file, TSummaryProperties& props) {
    // ReadSummaryPropertySet sets only the members it meets, so the others would keep an earlier
    // document's values without this.
    props = {};
    try {
        CompoundFile storage(file);
        const auto stream = storage.ReadRootStream("\005SummaryInformation");
        if (!stream) return 0;
        ReadSummaryPropertySet(*stream, props);
        return 1;
    } catch (const Exception&) {
        return -1;
    }
}

}  // namespace platform
