/*
 * Reads the document properties of a drawing in two ways. GetDwgAttributes takes AC1015 files,
 * loads the whole drawing and copies the strings of its DWGPROPS record into fixed-size fields.
 * GetDwgSummary takes files from acR2004 on and needs just the file structure. The attribute calls
 * return 0 on success, 1 when an argument is null or the file cannot be read, and 2 when the data
 * gives no properties.
 */
#include "filemanager/tavrel/Tavrel.h"

#include <cstring>
#include <vector>

#include "CAD/base/ExtendedData.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/XRecords.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace tavrel {

using namespace ravlin;

namespace {

// Copies at most N bytes, never cutting a UTF-8 sequence; the rest of the field stays zero.
template <size_t N>
void PutField(char (&field)[N], std::string_view text) {
    size_t n = std::min(text.size(), N);
    // Here text[n] is the first byte left out; while it is a continuation byte, the cut lies
    // inside a character. With N = 80 and a two-byte character at 79 and 80, n drops to 79.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // An empty text may have no storage at all.
    if (n > 0) std::memcpy(field, text.data(), n);
}

// The record under the name "DWGPROPS" in the named-object dictionary, which the reader
// keeps as a dictionary of the objects section.
TkwDXFXRecord* FindDwgProps(TkwDXFEntity* objects) {
    if (!objects) return nullptr;
    if (auto* found = dynamic_cast<TkwDXFXRecord*>(objects->FindEntByName("DWGPROPS")))
        return found;
    // The name may also sit one level down, so each child is searched too. An entry of that name
    // that is no XRecord is passed over.
    for (int32_t i = 0; i < objects->Count(); ++i)
        if (TkwDXFEntity* dictionary = objects->GetEntity(i))
            if (auto* found = dynamic_cast<TkwDXFXRecord*>(dictionary->FindEntByName("DWGPROPS")))
                return found;
    return nullptr;
}

}  // namespace

// Expects a zeroed record, because PutField writes no more than the bytes of the text. Items that
// are not strings are skipped.
void FillDwgAttrRecord(const TkwCADExtendedData& pairs, DwgAttrRecord& record) {
    for (int32_t i = 0; i < pairs.DataCount(); ++i) {
        const TkwExtData& item = pairs.Item(i);
        if (item.EType != edtString) continue;
        const std::string_view text = item.Bytes;
        switch (item.ECode) {
            case 2:
                PutField(record.Title, text);
                break;
            case 3:
                PutField(record.Subject, text);
                break;
            case 4:
                PutField(record.Author, text);
                break;
            case 6:
                PutField(record.Comments, text);
                break;
            case 7:
                PutField(record.Keywords, text);
                break;
            case 9:
                PutField(record.Revision, text);
                break;
            default:
                if (item.ECode >= 300 && item.ECode <= 309) {
                    char(&cell)[80] = record.Custom[item.ECode - 300];
                    // Codes 300 to 309 map to cells 0 to 9, so 303 fills Custom[3]. Clearing first
                    // lets a repeated code replace the earlier text whole.
                    std::memset(cell, 0, sizeof cell);
                    PutField(cell, text);
                }
                break;
        }
    }
}

int32_t GetDwgAttributes(std::span<const uint8_t> file, DwgAttrRecord& record) {
    std::memset(&record, 0, sizeof record);
    if (file.size() < 6 || std::memcmp(file.data(), "AC1015", 6) != 0) return 2;
    try {
        auto conv = MakeConverter<TkwDWGConverter>();
        LoadDwg(*conv, file);
        TkwDXFXRecord* props = FindDwgProps(conv->GetSection(csObjects));
        if (!props || !props->Data()) return 2;
        FillDwgAttrRecord(*props->Data(), record);
        return 0;
    } catch (const platform::Exception&) {
        // A failure can come after some fields were filled, so the record is emptied again.
        std::memset(&record, 0, sizeof record);
        return 2;
    }
}

int32_t GetDwgAttributes(const char* path, DwgAttrRecord* record) {
    if (!record) return 1;
    // Cleared before the path is looked at, so the caller gets an empty record on failure too.
    std::memset(record, 0, sizeof *record);
    if (!path) return 1;
    std::vector<uint8_t> bytes;
    try {
        bytes = platform::ReadFileBytes(path);
    } catch (const platform::Exception&) {
        return 1;
    }
    return GetDwgAttributes(bytes, *record);
}

bool GetDwgSummary(std::span<const uint8_t> file, TkwDWGSummaryInfo& info) {
    info = {};
    try {
        TdwgFileStructure structure;
        structure.Read(file);
        if (structure.Version() < acR2004) return false;
        info = structure.SummaryInfo();
        return true;
    } catch (const platform::Exception&) {
        info = {};
        return false;
    }
}

}  // namespace tavrel
