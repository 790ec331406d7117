// Any bytes as a description import file, its lines stored into a folder's store the way the
// import does for the listed files they name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filemanager/drawings/DescriptionFields.h"
#include "filemanager/drawings/DescriptionImport.h"
#include "filemanager/drawings/DescriptionStore.h"
#include "filemanager/drawings/TextFiles.h"

// The first byte sets how many fields are visible and the rest is the import file, so an empty
// input has nothing to run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    qeldesk::TFieldConfig config;
    config.FieldConfigLoaded = true;
    config.FieldCount = 4;
    config.FieldNames = {"A", "B", "C", "D"};
    config.FieldDefs.resize(4);
    // Gives 0 to 4, never more than the four fields defined. A first byte of 7 gives 2, and the
    // order below is cut to {3, 0}.
    config.VisibleFieldCount = data[0] % 5;
    config.VisibleFieldOrder = {3, 0, 2, 1};
    config.VisibleFieldOrder.resize(static_cast<size_t>(config.VisibleFieldCount));
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> listed = {"a.dwg", "A.DWG", "plan.dwg"};
    qeldesk::tprops store("/nonexistent-qel-fuzz/");
    for (const qeldesk::TImportLine& line : qeldesk::ParseDescriptionImport(
             qeldesk::DecodeUserText(bytes), config.VisibleFieldCount)) {
        int32_t target = qeldesk::FindImportTarget(listed, line.Name);
        // A negative index means no listed file has that name; it must be dropped before the cast
        // to size_t turns it into a huge index.
        if (target < 0) continue;
        const std::string& name = listed[static_cast<size_t>(target)];
        qeldesk::StoreDescription(config, store, name, qeldesk::JoinLines(line.Values),
                                  store.GetMemo(name));
        // The text is read back only to run that path over what was just stored.
        qeldesk::GetDescriptionText(config, store, name);
    }
    return 0;
}
