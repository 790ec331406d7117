// Reads arbitrary bytes as a drawing's properties through tavrel: as a whole DWG file (the
// summary section of R2004 and later, the DWGPROPS record of R2000) and as a summary section
// of each version. Every fault must come back as an empty result.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "CAD/dwgdxf/DwgFileLayout.h"
#include "filemanager/tavrel/Tavrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    const std::span<const uint8_t> bytes(data, size);
    TkwDWGSummaryInfo info;
    if (!tavrel::GetDwgSummary(bytes, info) && info.Read) abort();
    tavrel::DwgAttrRecord record;
    if (tavrel::GetDwgAttributes(bytes, record) != 0 && tavrel::FieldText(record.Title).size())
        abort();
    for (TkwDWGVersion version : {acR2004, acR2007, acR2010, acR2018}) {
        ReadDWGSummaryInfo(bytes, version, info);
        if (!info.Read && !info.Title.empty()) abort();
    }
    return 0;
}
