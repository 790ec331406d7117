// Reads arbitrary text as a batch plot set (".PLS") and as a batch drawing list: every item
// written again reads back the same, and no entry holds a line end or a drawing list's tab.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filemanager/window/PlotScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qeldesk;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<TPlotSetItem> items = ParsePlotSet(text);
    for (const TPlotSetItem& item : items)
        if (item.File.find_first_of(";\n") != std::string::npos ||
            item.Definition.find('\n') != std::string::npos)
            abort();
    if (ParsePlotSet(PlotSetText(ParsePlotSet(PlotSetText(items)))) !=
        ParsePlotSet(PlotSetText(items)))
        abort();
    for (const std::string& entry : ParseDrawingList(text))
        if (entry.empty() || entry.find_first_of("\t\n") != std::string::npos) abort();
    return 0;
}
