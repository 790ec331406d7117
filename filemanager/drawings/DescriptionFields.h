#pragma once
// The custom description fields the user defines in QELcfg.ini: which fields there are, which
// of them show and in what order, and the description texts assembled from a folder's store.
//
// QELcfg.ini: [Fields] one line per field in file order, the field's name after the first "="
// (keys are not used); [VisibleFields] the i-th line for the i-th field, p > 0 shown at position
// p, p < 0 hidden at position -p - 1 of the hidden list; [Language] RightToLeft = 1 shows
// descriptions right to left; [Filetype] XML = 1 (the default) keeps descriptions in the
// folders' stores.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qeldesk {

class tprops;

inline constexpr const char* FieldConfigFileName = "QELcfg.ini";

struct tdfields {
    std::string Name;
    int32_t Position = 0;  // display position when visible, place in the hidden list when not
    bool Visible = true;
};

struct TFieldConfig {
    bool FileFound = false;  // the configuration file exists
    bool FieldConfigLoaded = false;
    int32_t FieldCount = 0;
    std::vector<tdfields> FieldDefs;
    std::vector<std::string> FieldNames;
    int32_t VisibleFieldCount = 0;
    std::vector<int32_t> VisibleFieldOrder;  // field index at each display position
    std::vector<int32_t> FieldDisplayPos;    // display position of each field, -1 when hidden
    bool RightToLeftText = false;
    bool XmlDescriptions = false;

    // The list-column caption of the field at a display position: three blanks and its name.
    std::string Caption(int32_t position) const;
    // Hidden field indexes in the order of their places in the hidden list.
    std::vector<int32_t> HiddenFields() const;
};

// Reads the configuration; a missing file gives FileFound false and no fields. A
// [VisibleFields] value that is no integer raises EConvertError. Positions 0 or beyond the field
// count hide their fields after the other hidden ones, a field without a line shows after the
// others, and gaps and repeats in the positions close up in file order.
TFieldConfig LoadFieldConfiguration(const std::string& fileName);
// The two-list choice: the hidden fields and the visible ones, each list in its order.
void ApplyVisibleFieldChoice(TFieldConfig& config, const std::vector<int32_t>& hidden,
                             const std::vector<int32_t>& visible);
// Replaces [VisibleFields] of the file with keys 1..FieldCount: Position + 1 for a visible
// field, -(Position + 1) for a hidden one.
void SaveVisibleFields(const TFieldConfig& config, const std::string& fileName);

// The visible fields' values of name in display order, one line each (CR LF after each).
std::string GetVisibleFieldText(const TFieldConfig& config, const tprops& store,
                                std::string_view name);
// The same lines followed by those of the comment.
std::string GetDescriptionText(const TFieldConfig& config, const tprops& store,
                               std::string_view name);
// Replaces the entry of name by the visible values (lines in display order, at most one per
// visible field) and the comment. The store is not saved.
void StoreDescription(const TFieldConfig& config, tprops& store, const std::string& name,
                      std::string_view visibleValues, std::string_view comment);
// What a description text puts into the description columns of a list row, first column first:
// with fields, one line per visible field; without, the first line.
std::vector<std::string> DescriptionCells(const TFieldConfig& config, std::string_view text);

}  // namespace qeldesk
