#pragma once
// What the batch plot writes for AutoCAD: the AutoLISP program that plots one drawing with one
// plot definition, the macro that loads it, the lines of a saved script; and the two list files
// of the batch features, plot sets (".PLS": a path, then ";" and a definition name) and drawing
// lists (a path a line, anything after a tab a comment). Every string goes into the program
// between double quotes with its quotes and backslashes escaped, so no name can add code; paths
// keep their own forward slashes (a backslash is a character of a name here).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qeldesk {

enum TLayoutMode : uint8_t { lmLayoutNumbers, lmLayoutNames, lmModelSpace, lmAllLayouts };

// A named plot definition, in its stored field order.
struct tplotlayout {
    std::string Name;
    std::string Pc3;        // device, overriding the page setup's; optional
    std::string PageSetup;  // page setup name
    std::string Container;  // drawing holding the page setup; blank: the plotted drawing's own
    uint8_t LayoutMode = lmLayoutNumbers;
    std::string Layouts = "1";  // numbers or names separated by ";" or ","
    std::string Before;         // AutoLISP files loaded before and after the plot; optional
    std::string After;
    bool operator==(const tplotlayout&) const = default;
};

// Why the definition cannot plot the drawing into the folder: layout numbers that are not whole
// numbers, or a line break in a name (it would end a script line or macro early); "" when it
// can.
std::string PlotDefinitionProblem(const tplotlayout& definition, const std::string& drawing,
                                  const std::string& plotFolder);

// The program's lines for one drawing. toFile plots into plotFolder (blank: AutoCAD's current
// folder). Call only for a definition without a problem.
std::vector<std::string> PlotProgramLines(const tplotlayout& definition, const std::string& drawing,
                                          bool toFile, const std::string& plotFolder);
// Lines joined with CR LF after each.
std::string JoinCrLf(const std::vector<std::string>& lines);

// The optional before-load, the program's load and the optional after-load, each ending in CR.
std::string PlotLoadMacro(const tplotlayout& definition, const std::string& programPath);
// One drawing's lines of a saved script: open it, load the files, close it.
std::vector<std::string> PlotScriptLines(const tplotlayout& definition, const std::string& drawing,
                                         const std::string& programPath);

struct TPlotSetItem {
    std::string File;
    std::string Definition;  // empty for none
    bool operator==(const TPlotSetItem&) const = default;
};
std::string PlotSetText(const std::vector<TPlotSetItem>& items);
std::vector<TPlotSetItem> ParsePlotSet(std::string_view text);

// A drawing list's entries: each line up to its first tab, empty lines skipped.
std::vector<std::string> ParseDrawingList(std::string_view text);

}  // namespace qeldesk
