/*
 * Loads the field configuration from an ini file, keeps which fields are shown and in what order,
 * and converts texts between field order and visible order. Loading and a new user choice both end
 * in Place, which rebuilds the order and position tables together so that they agree.
 * SaveVisibleFields writes those positions as signed numbers counted from one, the form
 * LoadFieldConfiguration reads back. The text functions rely on VisibleFieldOrder to find the
 * field behind each visible position.
 */
#include "filemanager/drawings/DescriptionFields.h"

#include <algorithm>
#include <filesystem>

#include "filemanager/drawings/DescriptionStore.h"
#include "filemanager/drawings/RightToLeftText.h"
#include "filemanager/drawings/TextFiles.h"
#include "platform/core/ConvertError.h"
#include "platform/core/IniFile.h"
#include "platform/core/NumberText.h"

namespace qeldesk {

namespace {

// A field with the key it sorts by in its list; ties keep file order.
struct TPlaced {
    // Wide enough for INT64_MAX as a key behind all others, and for negating the smallest 32-bit
    // number without overflow.
    int64_t Key;
    int32_t Field;
};

// The sort must be stable: if fields 0 and 3 both ask for position 2, field 0 stays ahead.
void SortPlaced(std::vector<TPlaced>& placed) {
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TPlaced& a, const TPlaced& b) { return a.Key < b.Key; });
}

// Fills the positions and the display tables from the two lists in their final order.
void Place(TFieldConfig& config, const std::vector<int32_t>& hidden,
           const std::vector<int32_t>& visible) {
    // Each field has to be in exactly one of the lists, or its Visible and Position keep old
    // values. Positions count from 0 in each list separately: visible {2, 0} and hidden {1} give
    // FieldDisplayPos {1, -1, 0}, with -1 for a field that is not shown.
    config.VisibleFieldCount = static_cast<int32_t>(visible.size());
    config.VisibleFieldOrder = visible;
    config.FieldDisplayPos.assign(static_cast<size_t>(config.FieldCount), -1);
    for (size_t p = 0; p < visible.size(); ++p) {
        tdfields& field = config.FieldDefs[static_cast<size_t>(visible[p])];
        field.Visible = true;
        field.Position = static_cast<int32_t>(p);
        config.FieldDisplayPos[static_cast<size_t>(visible[p])] = static_cast<int32_t>(p);
    }
    for (size_t p = 0; p < hidden.size(); ++p) {
        tdfields& field = config.FieldDefs[static_cast<size_t>(hidden[p])];
        field.Visible = false;
        field.Position = static_cast<int32_t>(p);
    }
}

std::vector<int32_t> FieldsOf(const std::vector<TPlaced>& placed) {
    std::vector<int32_t> fields;
    for (const TPlaced& p : placed) fields.push_back(p.Field);
    return fields;
}

}  // namespace

// The position is a row among the visible fields, not a field number, and must be below
// VisibleFieldCount; it is not checked.
std::string TFieldConfig::Caption(int32_t position) const {
    return "   " +
           FieldNames[static_cast<size_t>(VisibleFieldOrder[static_cast<size_t>(position)])];
}

// The hidden order has no table of its own, so it is rebuilt from the Position values.
std::vector<int32_t> TFieldConfig::HiddenFields() const {
    std::vector<TPlaced> placed;
    for (int32_t i = 0; i < FieldCount; ++i)
        if (!FieldDefs[static_cast<size_t>(i)].Visible)
            placed.push_back({FieldDefs[static_cast<size_t>(i)].Position, i});
    SortPlaced(placed);
    return FieldsOf(placed);
}

// A missing file gives the defaults, and a file without a Fields section gives only the direction
// and XML settings, with FieldConfigLoaded not set. Callers tell the cases apart by FileFound and
// FieldConfigLoaded.
TFieldConfig LoadFieldConfiguration(const std::string& fileName) {
    TFieldConfig config;
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return config;
    config.FileFound = true;
    // Names written by the Windows program are in its ANSI code page.
    platform::TIniFile ini = platform::TIniFile::FromText(ReadUserTextFile(fileName));
    // Just the value 1 switches either setting on; when the line is missing, right-to-left is off
    // and XML is on.
    config.RightToLeftText = ini.ReadInteger("Language", "RightToLeft", -1) == 1;
    config.XmlDescriptions = ini.ReadInteger("Filetype", "XML", 1) == 1;
    auto fields = ini.ReadSectionLines("Fields");
    if (fields.empty()) return config;
    config.FieldConfigLoaded = true;
    config.FieldCount = static_cast<int32_t>(fields.size());
    for (const auto& [key, name] : fields) {
        config.FieldNames.push_back(name);
        // Position and visibility are placeholders here; Place sets both at the end.
        config.FieldDefs.push_back({name, 0, true});
    }
    auto lines = ini.ReadSectionLines("VisibleFields");
    std::vector<TPlaced> visible, hidden;
    const int64_t count = config.FieldCount;
    // Line i of VisibleFields belongs to field i by its place in the section; the key is not
    // looked at.
    for (int32_t i = 0; i < config.FieldCount; ++i) {
        if (lines.empty() || static_cast<size_t>(i) >= lines.size()) {
            // The key lies past every listed position: with three fields and one line, fields 1
            // and 2 get 4 and 5.
            visible.push_back({count + i, i});  // no line: shown after the others
            continue;
        }
        int32_t p = 0;
        const std::string& value = lines[static_cast<size_t>(i)].second;
        // A value that is no number ends the loading with an exception, so the caller gets no
        // half-read configuration.
        if (!platform::TryParseInt(value, p)) throw platform::EConvertError::InvalidInteger(value);
        // Positive values are places among the visible fields, negative ones among the hidden. For
        // three fields the values 2, -1 and 1 show field 2, then field 0, and hide field 1.
        if (p > 0 && p <= count)
            visible.push_back({p, i});
        else if (p < 0)
            hidden.push_back({-static_cast<int64_t>(p) - 1, i});
        else
            hidden.push_back({INT64_MAX, i});  // no place a list has: hidden after the others
    }
    SortPlaced(visible);
    SortPlaced(hidden);
    Place(config, FieldsOf(hidden), FieldsOf(visible));
    return config;
}

void ApplyVisibleFieldChoice(TFieldConfig& config, const std::vector<int32_t>& hidden,
                             const std::vector<int32_t>& visible) {
    // Shared by both lists, so a field is taken once; repeats and indexes out of range are
    // dropped.
    std::vector<bool> seen(static_cast<size_t>(config.FieldCount), false);
    auto valid = [&](const std::vector<int32_t>& list) {
        std::vector<int32_t> out;
        for (int32_t f : list)
            if (f >= 0 && f < config.FieldCount && !seen[static_cast<size_t>(f)]) {
                seen[static_cast<size_t>(f)] = true;
                out.push_back(f);
            }
        return out;
    };
    // Hidden goes first, so a field in both lists ends up hidden. With three fields, hidden {1}
    // and visible {1, 2} give the visible order {2, 0}.
    std::vector<int32_t> hiddenFields = valid(hidden);
    std::vector<int32_t> visibleFields = valid(visible);
    // A field in neither list is not hidden: it shows after the others.
    for (int32_t f = 0; f < config.FieldCount; ++f)
        if (!seen[static_cast<size_t>(f)]) visibleFields.push_back(f);
    Place(config, hiddenFields, visibleFields);
}

void SaveVisibleFields(const TFieldConfig& config, const std::string& fileName) {
    platform::TIniFile ini(fileName);
    // Lines are matched to fields by place, so old ones must not remain in the section.
    ini.EraseSection("VisibleFields");
    for (int32_t k = 0; k < config.FieldCount; ++k) {
        const tdfields& field = config.FieldDefs[static_cast<size_t>(k)];
        // Adding one before the sign is set keeps position 0 distinct: the first visible field is
        // written as 1, the first hidden one as -1.
        ini.WriteInteger("VisibleFields", std::to_string(k + 1),
                         field.Visible ? field.Position + 1 : -(field.Position + 1));
    }
}

std::string GetVisibleFieldText(const TFieldConfig& config, const tprops& store,
                                std::string_view name) {
    // Line c is the value of field c. Lines A, B, C with the visible order {2, 0} come out as C,
    // A.
    std::vector<std::string> lines = SplitLines(store.GetFieldValues(name, config.FieldCount - 1));
    std::vector<std::string> shown;
    for (int32_t p = 0; p < config.VisibleFieldCount; ++p) {
        size_t c = static_cast<size_t>(config.VisibleFieldOrder[static_cast<size_t>(p)]);
        if (c < static_cast<size_t>(config.FieldCount) && c < lines.size())
            shown.push_back(lines[c]);
    }
    return JoinLines(shown);
}

std::string GetDescriptionText(const TFieldConfig& config, const tprops& store,
                               std::string_view name) {
    return GetVisibleFieldText(config, store, name) + JoinLines(SplitLines(store.GetMemo(name)));
}

void StoreDescription(const TFieldConfig& config, tprops& store, const std::string& name,
                      std::string_view visibleValues, std::string_view comment) {
    // Reverses the visible order: lines C and A with order {2, 0} become the values A, empty, C.
    // Hidden fields are passed as empty, and lines beyond the visible count are ignored.
    std::vector<std::string> lines = SplitLines(visibleValues);
    std::vector<std::string> values(static_cast<size_t>(config.FieldCount)), indexTexts;
    for (size_t p = 0; p < lines.size() && p < static_cast<size_t>(config.VisibleFieldCount); ++p)
        values[static_cast<size_t>(config.VisibleFieldOrder[p])] = lines[p];
    // Index texts count from 0, unlike the keys in VisibleFields, which start at 1.
    for (int32_t k = 0; k < config.FieldCount; ++k) indexTexts.push_back(std::to_string(k));
    store.AddFileEntry(name, indexTexts, SplitLines(comment), values, config.FieldNames);
}

std::vector<std::string> DescriptionCells(const TFieldConfig& config, std::string_view text) {
    std::vector<std::string> lines = SplitLines(text);
    size_t count = config.FieldConfigLoaded ? static_cast<size_t>(config.VisibleFieldCount) : 1;
    // Pads a short text with empty cells and cuts what follows the visible values, such as the
    // comment. Without configured fields only the first line remains.
    lines.resize(count);
    // Every description display shows a line after the screen's and the canvas's reordering.
    if (config.RightToLeftText)
        for (std::string& line : lines)
            line = ReorderBiDiTextOnCanvas(config.RightToLeftText, ReorderBiDiText(line));
    return lines;
}

}  // namespace qeldesk
