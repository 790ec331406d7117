#pragma once
// The document properties under the file list: a DWG's drawing properties (R2004 and later
// from its summary section, R2000 from its DWGPROPS record through tavrel) and the summary
// information of Word and Excel documents; the one-text forms of the DWG properties that the
// list shows as descriptions; and what the Properties, Comments and Custom tabs show of each.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DwgFileLayout.h"
#include "filemanager/tavrel/Tavrel.h"
#include "platform/core/PropertySet.h"

namespace qeldesk {

// At most this many custom properties of a summary section are kept.
inline constexpr size_t MaxSummaryCustom = 40;

// 18 when the file is AC1018 to AC1032 and its summary was read (a drawing without one reads
// empty); 15 for AC1015; -1 for any other file; 0 when opening or reading fails.
int32_t ReadDwgSummary(const std::string& path, ravlin::TkwDWGSummaryInfo& summary);
// Title, subject, author, keywords, last saved by, revision number, hyperlink base and the
// custom values, each followed by LF CR; empty on any failure.
std::string ReadDwgSummaryText(const std::string& path);
std::string DwgSummaryText(const ravlin::TkwDWGSummaryInfo& summary);
// Title, subject, author, keywords and revision, then the ten custom cells ("=" as an empty
// line), each followed by LF CR; false when tavrel cannot read the file.
bool DwgAttributesToText(const std::string& path, std::string& text);
std::string DwgAttributesText(const tavrel::DwgAttrRecord& record);

// What the Properties ("Title", "Subject", "Author", "Keywords", "Revision"), Comments and
// Custom tabs show; a row left unset keeps what the grid holds.
struct TPropertyView {
    std::array<std::optional<std::string>, 5> Rows;
    std::optional<std::string> Comments;
    std::optional<std::vector<std::pair<std::string, std::string>>> Custom;
};
// None when title, subject, author, keywords and comments are all empty.
std::optional<TPropertyView> DwgSummaryView(const ravlin::TkwDWGSummaryInfo& summary);
std::optional<TPropertyView> DwgAttributesView(const tavrel::DwgAttrRecord& record);
std::optional<TPropertyView> DocumentView(const platform::TSummaryProperties& info);

// The view of a focused file: a DWG by its version (R2004 and later the summary, R2000
// tavrel), a ".DOC" or ".XLS" by its summary information; none when it shows nothing.
std::optional<TPropertyView> FilePropertyView(const std::string& path);

// The summary information of a Word or Excel document: 0 when the file is missing, 1 when it
// cannot be read as a compound file with a summary stream, -1 when it was read.
int32_t GetDocInfo(const std::string& path, platform::TSummaryProperties& info);

}  // namespace qeldesk
