/*
 * Turns the properties stored in drawings and office documents into the text and tab views of the
 * file list. FilePropertyView picks the route by extension: a DWG goes through ReadDwgSummary,
 * whose code 18 or 15 decides between the summary section and the tavrel record, while the other
 * documents go through GetDocInfo. Each source has its own view builder, and a source whose main
 * texts are all empty gives no view at all. The readers clear their output first, so a failed read
 * doesn't leave values of an earlier file.
 */
#include "filemanager/common/DocumentProperties.h"

#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace qeldesk {

namespace {

constexpr const char* LineEnd = "\n\r";

// Turns a platform exception into false, so that the callers can answer a failed read with a
// result code.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    try {
        bytes = platform::ReadFileBytes(path);
        return true;
    } catch (const platform::Exception&) {
        return false;
    }
}

bool AllEmpty(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts)
        if (!t.empty()) return false;
    return true;
}

// The head must be exactly one of these six-character codes; AC1015 isn't among them because
// ReadDwgSummary answers it before asking here.
bool IsSummaryVersion(std::string_view head) {
    for (const char* v : {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
        if (head == v) return true;
    return false;
}

}  // namespace

int32_t ReadDwgSummary(const std::string& path, ravlin::TkwDWGSummaryInfo& summary) {
    summary = {};
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return 0;
    // The version code takes six bytes. A shorter file can't be a drawing and gives -1; one of
    // exactly six bytes has a code but nothing behind it and counts as a failed read, 0.
    if (bytes.size() < 7) return bytes.size() < 6 ? -1 : 0;
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), 6);
    // For this version the summary stays empty; the caller has to fetch the properties through
    // tavrel.
    if (head == "AC1015") return 15;
    if (!IsSummaryVersion(head)) return -1;
    if (!tavrel::GetDwgSummary(bytes, summary)) return 0;
    if (summary.Custom.size() > MaxSummaryCustom) summary.Custom.resize(MaxSummaryCustom);
    return 18;
}

std::string DwgSummaryText(const ravlin::TkwDWGSummaryInfo& s) {
    std::string text;
    for (const std::string* t : {&s.Title, &s.Subject, &s.Author, &s.Keywords, &s.LastSavedBy,
                                 &s.RevisionNumber, &s.HyperlinkBase})
        text += *t + LineEnd;
    // Only the values go into the text; the names of the custom properties are left out.
    for (const auto& [name, value] : s.Custom) text += value + LineEnd;
    return text;
}

std::string ReadDwgSummaryText(const std::string& path) {
    ravlin::TkwDWGSummaryInfo summary;
    return ReadDwgSummary(path, summary) == 18 ? DwgSummaryText(summary) : std::string();
}

std::string DwgAttributesText(const tavrel::DwgAttrRecord& r) {
    std::string text;
    for (std::string_view t :
         {tavrel::FieldText(r.Title), tavrel::FieldText(r.Subject), tavrel::FieldText(r.Author),
          tavrel::FieldText(r.Keywords), tavrel::FieldText(r.Revision)})
        (text += t) += LineEnd;
    for (const auto& cell : r.Custom) {
        const std::string_view t = tavrel::FieldText(cell);
        // A cell holding just "=" adds no text but still gets its line end, so later cells keep
        // their line positions.
        if (t != "=") text += t;
        text += LineEnd;
    }
    return text;
}

bool DwgAttributesToText(const std::string& path, std::string& text) {
    text.clear();
    tavrel::DwgAttrRecord record;
    if (tavrel::GetDwgAttributes(path.c_str(), &record) != 0) return false;
    text = DwgAttributesText(record);
    return true;
}

std::optional<TPropertyView> DwgSummaryView(const ravlin::TkwDWGSummaryInfo& s) {
    // The revision number, custom properties and the rest don't count here: a drawing with only a
    // revision number gives no view.
    if (AllEmpty({s.Title, s.Subject, s.Author, s.Keywords, s.Comments})) return std::nullopt;
    TPropertyView view;
    // An empty title or revision leaves its row unset, so the grid keeps its text, whereas an
    // empty subject, author or keywords is set and blanks its row.
    if (!s.Title.empty()) view.Rows[0] = s.Title;
    view.Rows[1] = s.Subject;
    view.Rows[2] = s.Author;
    view.Rows[3] = s.Keywords;
    if (!s.RevisionNumber.empty()) view.Rows[4] = s.RevisionNumber;
    view.Comments = s.Comments;
    // An engaged but empty list differs from an unset one: it says that the file has no custom
    // properties to show.
    view.Custom.emplace();
    // The limit counts positions, not pairs shown: if two of the first ten pairs are blank, eight
    // are shown and the eleventh is still left out.
    for (size_t i = 0; i < s.Custom.size() && i < 10; ++i)
        if (!s.Custom[i].first.empty() || !s.Custom[i].second.empty())
            view.Custom->push_back(s.Custom[i]);
    return view;
}

std::optional<TPropertyView> DwgAttributesView(const tavrel::DwgAttrRecord& r) {
    using tavrel::FieldText;
    if (AllEmpty({FieldText(r.Title), FieldText(r.Subject), FieldText(r.Author),
                  FieldText(r.Keywords), FieldText(r.Comments)}))
        return std::nullopt;
    TPropertyView view;
    view.Rows = {std::string(FieldText(r.Title)), std::string(FieldText(r.Subject)),
                 std::string(FieldText(r.Author)), std::string(FieldText(r.Keywords)),
                 std::string(FieldText(r.Revision))};
    view.Comments = std::string(FieldText(r.Comments));
    view.Custom.emplace();
    for (const auto& cell : r.Custom) {
        const std::string_view t = FieldText(cell);
        if (t == "=") continue;
        // The first "=" splits the cell, so "A=B=C" gives the name "A" and the value "B=C"; a cell
        // without one becomes a value with an empty name.
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            view.Custom->push_back({std::string(), std::string(t)});
        else
            view.Custom->push_back({std::string(t.substr(0, eq)), std::string(t.substr(eq + 1))});
    }
    return view;
}

std::optional<TPropertyView> DocumentView(const platform::TSummaryProperties& d) {
    if (AllEmpty({d.Title, d.Subject, d.Author, d.Keywords, d.Comments})) return std::nullopt;
    TPropertyView view;
    // This source fills neither the revision row nor Custom, and both stay unset.
    view.Rows = {d.Title, d.Subject, d.Author, d.Keywords, std::nullopt};
    view.Comments = d.Comments;
    return view;
}

int32_t GetDocInfo(const std::string& path, platform::TSummaryProperties& info) {
    info = {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return 1;
    return platform::ReadDocumentSummary(bytes, info) == 1 ? -1 : 1;
}

std::optional<TPropertyView> FilePropertyView(const std::string& path) {
    const std::string ext = UpperExtension(path);
    if (ext == ".DWG") {
        ravlin::TkwDWGSummaryInfo summary;
        const int32_t version = ReadDwgSummary(path, summary);
        if (version == 18) return DwgSummaryView(summary);
        if (version == 15) {
            tavrel::DwgAttrRecord record;
            if (tavrel::GetDwgAttributes(path.c_str(), &record) == 0)
                return DwgAttributesView(record);
        }
        return std::nullopt;
    }
    if (!ext.empty() && ExtensionInList(ext, " .DOC .XLS")) {
        platform::TSummaryProperties info;
        // The result code can be ignored: a missing or unreadable file leaves info cleared, which
        // DocumentView turns into no view.
        GetDocInfo(path, info);
        return DocumentView(info);
    }
    return std::nullopt;
}

}  // namespace qeldesk
